#include "VeskGLSLProgram.h"

#include "VeskHighLevelGpuProgramManager.h"
#include "VeskStringUtil.h"

#include <regex>

namespace Vesk
{
namespace
{
bool definesMain(const String& source)
{
    static const std::regex mainFunction(R"(\bvoid\s+main\s*\(\s*(void\s*)?\))");
    return std::regex_search(source, mainFunction);
}
} // namespace

GLSLProgram::GLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                         const String& group, bool isManual)
    : HighLevelGpuProgram(creator, name, handle, group, isManual)
{
    mSyntaxCode = "glsl";
}

GLSLProgram::~GLSLProgram() = default;

void GLSLProgram::setAttach(const String& attach)
{
    const bool changed = attach != mAttach;
    HighLevelGpuProgram::setAttach(attach);
    if (!changed || !isLoaded())
        return;
    // A loaded program given another list (the generator names a program's libraries before
    // loading it, so its programs link once): the compiled shader object stays, only the link
    // is made again. A program whose own source did not compile is loaded again in full.
    if (!mShader)
    {
        reload();
        return;
    }
    if (!mLinkable)
        return;
    String log;
    const bool linked = link(log);
    finishCompile(linked, log);
}

bool GLSLProgram::prepareGlslSource(String& glslSource, String&)
{
    glslSource = mSource;
    return true;
}

bool GLSLProgram::compileImpl(String& log)
{
    mProgram.reset();
    mShader.reset();
    mPendingLinkLog.clear();
    mGlslSource.clear();
    mUniformNaming = GLSLUniformNaming();
    String glslSource;
    if (!prepareGlslSource(glslSource, log))
        return false;
    mGlslSource = glslSource;
    mShader = createShaderObject(glslSource, log);
    if (!mShader)
        return false;
    mLinkable = definesMain(glslSource);
    return !mLinkable || link(log);
}

std::unique_ptr<GLSLShaderObject> GLSLProgram::createShaderObject(const String& glslSource,
                                                                  String& log)
{
    auto shader = std::make_unique<GLSLShaderObject>(mType, mName, glslSource);
    if (!shader->hasCompileError())
        return shader;
    log = shader->getLog();
    return nullptr;
}

bool GLSLProgram::linksOneObjectPerStage() const
{
    return getLanguage() == "glsles300" || getLanguage() == "glsles100";
}

bool GLSLProgram::link(String& log)
{
    mProgram.reset();
    mPendingLinkLog.clear();
    std::vector<const GLSLShaderObject*> shaders{mShader.get()};
    HighLevelGpuProgramManager* manager = HighLevelGpuProgramManager::getSingletonPtr();
    const std::vector<String> attachNames = StringUtil::split(mAttach, " \t\n");
    // Programs of these languages carry their library functions themselves.
    if (!attachNames.empty() && linksOneObjectPerStage())
    {
        log = "linking program '" + mName + "' failed: a " + getLanguage() +
              " program cannot attach '" + attachNames.front() +
              "' (its stage is one shader object)";
        return false;
    }
    for (const String& attachName : attachNames)
    {
        HighLevelGpuProgramPtr attached = manager ? manager->getByName(attachName) : nullptr;
        auto* library = dynamic_cast<GLSLProgram*>(attached.get());
        if (!library)
        {
            log = "linking program '" + mName + "' failed: the attached program '" + attachName +
                  "' is not a loaded glsl program";
            return false;
        }
        if (!library->isLoaded())
            library->load();
        if (library->hasCompileError() || !library->getShaderObject())
        {
            log = "linking program '" + mName + "' failed: the attached program '" + attachName +
                  "' does not compile:\n" + library->getCompileLog();
            return false;
        }
        if (library->getShaderObject()->getType() != mType)
        {
            log = "linking program '" + mName + "' failed: the attached program '" + attachName +
                  "' is of another program type";
            return false;
        }
        shaders.push_back(library->getShaderObject());
    }
    mProgram = std::make_unique<GLSLSeparableProgram>(mType, mName, shaders, mUniformNaming);
    if (mProgram->hasLinkError())
    {
        // A program loaded before its library programs are named: without an attach list an
        // unresolved link waits for setAttach, and a draw before that reports this log.
        if (mAttach.empty())
        {
            mPendingLinkLog = mProgram->getLog();
            mProgram.reset();
            return true;
        }
        log = mProgram->getLog();
        mProgram.reset();
        return false;
    }
    return true;
}

void GLSLProgram::buildConstantDefinitions()
{
    clearConstantDefinitions();
    if (!mProgram)
        return;
    // The introspected map is in name order; the engine lays the constants out in call order.
    for (const auto& [name, definition] : mProgram->getNamedConstants()->map)
        addConstantDefinition(name, definition.constType, definition.arraySize);
    mProgram->useLayout(mConstantDefs);
}

void GLSLProgram::unloadProgramImpl()
{
    mProgram.reset();
    mShader.reset();
    mLinkable = false;
}

void GLSLProgram::uploadParameters(const GpuProgramParameters& params)
{
    if (mProgram)
        mProgram->upload(params);
}

} // namespace Vesk
