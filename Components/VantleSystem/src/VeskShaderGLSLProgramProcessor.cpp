/*
 * Fits generated program pairs to one GLSL target, in steps around the creation of the GPU
 * programs. Before creation it turns down a pair that uses something the profile lacks; before
 * loading and again after creation it attaches the library shader objects where the profile keeps
 * them separate; last it binds automatic parameters and texture units. The library programs it
 * compiles are shared by name through the program manager, and the processor removes the ones it
 * made when it is destroyed.
 */
#include "VeskShaderGLSLProgramProcessor.h"

#include "VeskException.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

namespace Vesk::Vantle
{
namespace
{
const String kAttachParameter = "attach";

// A shader object belongs to one stage, so a library used by both stages is compiled twice under
// two names, such as FFPLib_Common_VS and FFPLib_Common_FS.
const char* subProgramSuffix(GpuProgramType type)
{
    switch (type)
    {
    case GPT_VERTEX_PROGRAM:
        return "_VS";
    case GPT_FRAGMENT_PROGRAM:
    case GPT_GEOMETRY_PROGRAM:
        break;
    }
    return "_FS";
}
} // namespace

const String GLSLProgramProcessor::TargetLanguage = "glsl";

GLSLProgramProcessor::GLSLProgramProcessor() : GLSLProgramProcessor(*glslProfilesBegin()) {}

// Keeps a pointer to the profile, not a copy, so the profile must outlive the processor; rows of
// the static table do.
GLSLProgramProcessor::GLSLProgramProcessor(const GLSLProfile& profile)
    : mProfile(&profile), mLanguage(profile.language)
{
}

void GLSLProgramProcessor::createLibraryProgram(const String& subProgramName,
                                                const String& libraryName, GpuProgramType type)
{
    HighLevelGpuProgramManager& programManager = HighLevelGpuProgramManager::getSingleton();
    HighLevelGpuProgramPtr subProgram = programManager.createProgram(
        subProgramName, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TargetLanguage, type);
    // The language name doubles as the file extension: "FFPLib_Common" is read from
    // "FFPLib_Common.glsl".
    const String sourceFile = libraryName + "." + TargetLanguage;

    // A library that does not compile leaves nothing behind: a later program
    // depending on it must fail the same way instead of attaching the broken one
    // it would find by name.
    bool compiled = false;
    try
    {
        subProgram->setSourceFile(sourceFile);
        subProgram->load();
        // Failure can arrive in two ways, as an exception or as an error flag after load returns
        // normally, and both paths below remove the program.
        compiled = !subProgram->hasCompileError();
    }
    catch (...)
    {
        programManager.remove(subProgramName);
        throw;
    }
    if (!compiled)
    {
        programManager.remove(subProgramName);
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Could not compile shader library from the source file: " + sourceFile,
                    "GLSLProgramProcessor::bindSubShaders");
    }
    // Recorded after success alone, so the destructor's list never holds a name that was already
    // removed here.
    mLibraryPrograms.push_back(subProgramName);
}

GLSLProgramProcessor::~GLSLProgramProcessor()
{
    // The pointer form allows for a manager that was destroyed first; its programs then need no
    // removal from here.
    HighLevelGpuProgramManager* programManager = HighLevelGpuProgramManager::getSingletonPtr();
    if (programManager != nullptr)
    {
        for (const String& subProgramName : mLibraryPrograms)
        {
            programManager->remove(subProgramName);
        }
    }
    mLibraryPrograms.clear();
}

// Returns a readable reason for the first feature the target lacks, or an empty string when the
// program fits. Flat colours are tested before textures, so a "glsles100" program with flat
// colours and a 3D texture reports the flat shading.
String GLSLProgramProcessor::findMissingFeature(const Program& program) const
{
    if (program.hasFlatColours() && !mProfile->flat)
        return "flat shading: " + mLanguage + " has no flat interpolation";
    for (const UniformParameterPtr& uniform : program.getParameters())
    {
        if (uniform->getType() == GCT_SAMPLER1D && !mProfile->textures1D)
            return "1D texture <" + uniform->getName() + ">: " + mLanguage + " has no 1D textures";
        if (uniform->getType() == GCT_SAMPLER3D && !mProfile->textures3D)
            return "3D texture <" + uniform->getName() + ">: " + mLanguage + " has no 3D textures";
    }
    return String();
}

bool GLSLProgramProcessor::preCreateGpuPrograms(ProgramSet* programSet)
{
    for (const Program* program :
         {programSet->getCpuVertexProgram(), programSet->getCpuFragmentProgram()})
    {
        String missing = findMissingFeature(*program);
        if (!missing.empty())
        {
            mRefusal = std::move(missing);
            return false;
        }
    }
    // Reached when both programs fit, so a refused pair keeps its entry points unchanged.
    return compactVsOutputs(programSet->getCpuVertexProgram()->getEntryPointFunction(),
                            programSet->getCpuFragmentProgram()->getEntryPointFunction());
}

void GLSLProgramProcessor::preLoadGpuProgram(Program* program, const GpuProgramPtr& gpuProgram)
{
    if (mProfile->separateLibrary)
        bindSubShaders(program, gpuProgram);
}

bool GLSLProgramProcessor::postCreateGpuPrograms(ProgramSet* programSet)
{
    Program* vsCpuProgram = programSet->getCpuVertexProgram();
    Program* fsCpuProgram = programSet->getCpuFragmentProgram();
    const GpuProgramPtr& vsGpuProgram = programSet->getGpuVertexProgram();
    const GpuProgramPtr& fsGpuProgram = programSet->getGpuFragmentProgram();

    if (mProfile->separateLibrary)
    {
        // Libraries that preLoadGpuProgram already put in the attach list are found there and not
        // added a second time.
        bindSubShaders(vsCpuProgram, vsGpuProgram);
        bindSubShaders(fsCpuProgram, fsGpuProgram);
    }

    bindAutoParameters(vsCpuProgram, vsGpuProgram);
    bindAutoParameters(fsCpuProgram, fsGpuProgram);

    bindTextureSamplers(vsCpuProgram, vsGpuProgram);
    bindTextureSamplers(fsCpuProgram, fsGpuProgram);

    return true;
}

void GLSLProgramProcessor::bindSubShaders(Program* program, GpuProgramPtr gpuProgram)
{
    if (program->getDependencyCount() == 0)
    {
        return;
    }

    // The list as it stood before the loop. New names gather in a separate string, so the
    // parameter is set at most once per call, and not at all when nothing is new.
    const String attachedPrograms = gpuProgram->getParameter(kAttachParameter);
    String programsToAttach;
    HighLevelGpuProgramManager& programManager = HighLevelGpuProgramManager::getSingleton();

    for (unsigned int i = 0; i < program->getDependencyCount(); ++i)
    {
        const String& libraryName = program->getDependency(i);
        const String subProgramName = libraryName + subProgramSuffix(program->getType());

        // A library is compiled for the first program that needs it, and later programs of the
        // same stage reuse it by name. One that already existed is not recorded in
        // mLibraryPrograms, so this processor leaves its removal to others.
        if (!programManager.resourceExists(subProgramName))
        {
            createLibraryProgram(subProgramName, libraryName, program->getType());
        }

        if (attachedPrograms.find(subProgramName) == String::npos)
        {
            programsToAttach += subProgramName + " ";
        }
    }

    if (!programsToAttach.empty())
    {
        // The engine's value replaces the whole list, so the programs listed before
        // stay in it.
        String attachValue = attachedPrograms;
        // Names are separated by spaces, so the old list needs one at its end before more follow:
        // "A_VS" and "B_VS " become "A_VS B_VS ", not "A_VSB_VS ".
        if (!attachValue.empty() && attachValue.back() != ' ')
        {
            attachValue += ' ';
        }
        gpuProgram->setParameter(kAttachParameter, attachValue + programsToAttach);
    }
}

void GLSLProgramProcessor::bindTextureSamplers(Program* program, GpuProgramPtr gpuProgram)
{
    GpuProgramParametersSharedPtr gpuParams = gpuProgram->getDefaultParameters();
    if (!gpuParams)
    {
        return;
    }

    for (const UniformParameterPtr& uniform : program->getParameters())
    {
        // A sampler the compiler removed has no unit to set; skipping it keeps the
        // creation from failing over an unused texture.
        if (uniform->isSampler() &&
            gpuParams->_findNamedConstantDefinition(uniform->getName(), false) != nullptr)
        {
            // A GLSL sampler uniform holds the number of its texture unit, so a sampler with index
            // 2 reads the texture bound to unit 2.
            gpuParams->setNamedConstant(uniform->getName(), uniform->getIndex());
        }
    }
}
} // namespace Vesk::Vantle
