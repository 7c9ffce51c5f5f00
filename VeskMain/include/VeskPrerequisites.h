/*
 * Fixes the engine's scalar, string and container aliases in one place, with Real as
 * single-precision float, and names the main classes without defining them, so that headers can
 * point to each other's types without circular includes.
 */
#pragma once
// Basic types and forward declarations shared by every engine core header.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vesk
{
using Real = float;
using String = std::string;
using StringVector = std::vector<String>;
using NameValuePairList = std::map<String, String>;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using ushort = unsigned short;

// These incomplete types suffice for pointers and references; deriving from one, storing it by
// value or calling its members needs its full header.
class Any;
class AutoParamDataSource;
class Camera;
class ControllerManager;
class ColourValue;
class Exception;
class Frustum;
class GpuProgram;
class GpuProgramManager;
class GpuProgramParameters;
class HighLevelGpuProgram;
class HighLevelGpuProgramFactory;
class HighLevelGpuProgramManager;
class Light;
class Log;
class LogManager;
class Material;
class MaterialManager;
class MaterialSerializer;
class Matrix3;
class Matrix4;
class Pass;
class Renderable;
class Resource;
class ResourceManager;
class RenderSystem;
class ResourceGroupManager;
class SceneManager;
class ScriptCompiler;
class Technique;
class Texture;
class TextureManager;
// Pass keeps its units as pointers in a vector, so its header compiles with this declaration
// alone.
class TextureUnitState;
// Pass and Renderable hold this by value, so their headers include VeskUserObjectBindings.h as
// well.
class UserObjectBindings;
class Vector2;
class Vector3;
class Vector4;
class Viewport;
} // namespace Vesk
