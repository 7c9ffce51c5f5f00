#pragma once
// Forward declarations of the shader generator's classes and the handle and list types the
// program model passes around.

#include "VeskPrerequisites.h"
#include "VeskSharedPtr.h"

#include <memory>
#include <vector>

namespace Vesk
{
// The engine's shared handle of a GPU program. The engine's GPU program header declares the same
// alias; repeating an alias of the same type is harmless.
using GpuProgramPtr = SharedPtr<GpuProgram>;

namespace Vantle
{
class Parameter;
class UniformParameter;
template <class ValueType> class ConstParameter;
class ConstParameterFloat;
class ConstParameterVec2;
class ConstParameterVec3;
class ConstParameterVec4;
class AutoShaderParameter;
class ParameterFactory;
class Operand;
class FunctionAtom;
class FunctionInvocation;
class Function;
class Program;
class ProgramSet;
class ProgramManager;
class ProgramWriter;
class ProgramWriterFactory;
class ProgramWriterManager;
class ProgramProcessor;
class SubRenderState;
class SubRenderStateFactory;
class RenderState;
class TargetRenderState;
class FFPRenderStateBuilder;
class ShaderGenerator;

using ParameterPtr = SharedPtr<Parameter>;
using UniformParameterPtr = SharedPtr<UniformParameter>;
using ShaderParameterList = std::vector<ParameterPtr>;
using UniformParameterList = std::vector<UniformParameterPtr>;
using OperandVector = std::vector<Operand>;
/// Atoms of a function body, owned by the function.
using FunctionAtomInstanceList = std::vector<std::unique_ptr<FunctionAtom>>;
/// Functions of a program, owned by the program.
using ShaderFunctionList = std::vector<std::unique_ptr<Function>>;
} // namespace Vantle
} // namespace Vesk
