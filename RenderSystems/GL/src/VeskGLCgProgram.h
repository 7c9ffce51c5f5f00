#pragma once
// The "cg" high-level program of the GL render system. The Cg toolkit's runtime compiles the
// source to its GLSL profiles (glslv, glslf), and the GLSL is drawn like a "glsl" program:
// - #include files are found through the resource groups (the program's group first);
// - the named constants are the uniforms the compiler's parameter reflection reports, under
//   their Cg names; samplers take the texture unit of their register(sN);
// - the profiles read the vertex from GL's built-in attributes (gl_Vertex, gl_Normal,
//   gl_Color, gl_MultiTexCoordN, ...), which are renamed to the render system's generic
//   attributes; varyings are GL's built-in ones (gl_TexCoord[n], gl_FrontColor, ...), so any
//   vertex program meets any fragment program.
// Compile errors leave hasCompileError() true with the toolkit's listing and the numbered
// source.

#include "VeskGLSLProgram.h"

namespace Vesk
{
class CgProgram : public GLSLProgram
{
public:
    CgProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
              const String& group, bool isManual);

protected:
    bool prepareGlslSource(String& glslSource, String& log) override;
};

} // namespace Vesk
