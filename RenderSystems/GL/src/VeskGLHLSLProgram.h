#pragma once
// The "hlsl" high-level program of the GL render system. HLSL is compiled by glslang's HLSL
// front end to SPIR-V and turned back into GLSL by SPIRV-Cross, then drawn like a "glsl"
// program:
// - #include files are found through the resource groups (the program's group first);
// - the global constant buffer's members keep their HLSL names as the engine's named
//   constants, and matrices go up as HLSL reads them;
// - samplers take the texture unit of their register(sN), fixed at link time;
// - vertex inputs take the render system's attribute slots by semantic (POSITION 0, NORMAL 1,
//   COLOR0 2, COLOR1 3, TANGENT 4, BINORMAL 5, TEXCOORDn 6 + n); a vertex output POSITION is
//   the clip-space position; other vertex outputs and fragment inputs meet at a location given
//   by their semantic, so programs written apart still match; fragment output COLORn goes to
//   draw buffer n.
// Compile errors leave hasCompileError() true with glslang's log and the numbered source.

#include "VeskGLSLProgram.h"

namespace Vesk
{
class HLSLProgram : public GLSLProgram
{
public:
    HLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                const String& group, bool isManual);

protected:
    bool prepareGlslSource(String& glslSource, String& log) override;
};

} // namespace Vesk
