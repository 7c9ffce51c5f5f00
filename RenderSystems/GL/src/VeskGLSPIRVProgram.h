#pragma once
// The "spirv" high-level program of the GL render system (core contexts with GL_ARB_gl_spirv).
// Its source is GLSL 4.50 text; loading compiles it to a SPIR-V module (GLSPIRVCompiler:
// glslang, then spirv-val), hands the module to GL with glShaderBinary and glSpecializeShader
// and links it as a separable program. Parameters bind by the module's reflection: uniform
// names from its OpName, their locations, the vertex inputs' locations (GL cannot look up
// names in a SPIR-V program). A stage is one module: no library is attached. A compile or
// validation failure leaves hasCompileError() true with the compiler's message, naming the
// program.

#include "VeskGLSLProgram.h"
#include "VeskGLSPIRVCompiler.h"

namespace Vesk
{
class SPIRVProgram : public GLSLProgram
{
public:
    SPIRVProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                 const String& group, bool isManual);

    /// The module last handed to GL (empty before loading or after a failure).
    const SPIRVModule& getModule() const { return mModule; }

protected:
    std::unique_ptr<GLSLShaderObject> createShaderObject(const String& glslSource,
                                                         String& log) override;
    bool linksOneObjectPerStage() const override { return true; }

private:
    SPIRVModule mModule;
};

} // namespace Vesk
