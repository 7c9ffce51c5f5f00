/*
 * Supplies the shader object of a program whose GLSL goes to GL as SPIR-V, and passes the module's
 * reflection on to the naming data in mUniformNaming.
 */
#include "VeskGLSPIRVProgram.h"

namespace Vesk
{
SPIRVProgram::SPIRVProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                           const String& group, bool isManual)
    : GLSLProgram(creator, name, handle, group, isManual)
{
}

std::unique_ptr<GLSLShaderObject> SPIRVProgram::createShaderObject(const String& glslSource,
                                                                   String& log)
{
    if (!compileGLSLToSPIRV(mType, mName, glslSource, mModule, log))
        return nullptr;
    // GL may still refuse a module that passed validation. The module is then emptied again, and
    // the reflection below is not copied.
    auto shader = std::make_unique<GLSLShaderObject>(mType, mName, mModule.words, glslSource);
    if (shader->hasCompileError())
    {
        log = shader->getLog();
        mModule = SPIRVModule();
        return nullptr;
    }
    mUniformNaming.reflected = true;
    mUniformNaming.reflectedInputs = mModule.inputLocations;
    for (const SPIRVUniform& uniform : mModule.uniforms)
        mUniformNaming.reflectedUniforms.push_back(
            {uniform.name, uniform.type, uniform.location, uniform.arraySize});
    return shader;
}

} // namespace Vesk
