/*
 * Turns a target render state into engine vertex and fragment programs for a pass and takes them
 * away again. Acquisition has the CPU programs built, lets the language's processor adjust them,
 * has the language's writer emit source, and then creates and compiles an engine program under a
 * name hashed from that source. Compiled programs are kept in two maps, so that a release can tell
 * by reference count whether others still use them. Processors and writer factories are registered
 * on construction and must be unregistered before they are destroyed.
 */
#include "VeskShaderProgramManager.h"

#include "VeskShaderCGProgramProcessor.h"
#include "VeskShaderCGProgramWriter.h"
#include "VeskShaderCpuProgramPool.h"
#include "VeskShaderFunction.h"
#include "VeskShaderGLSLProgramProcessor.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderHLSLProgramProcessor.h"
#include "VeskShaderHLSLProgramWriter.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramCache.h"
#include "VeskShaderProgramCompile.h"
#include "VeskShaderProgramNaming.h"
#include "VeskShaderProgramProcessor.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderProgramWriter.h"
#include "VeskShaderProgramWriterManager.h"
#include "VeskShaderRenderState.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskStringUtil.h"

namespace Vesk::Vantle
{
ProgramManager::ProgramManager() : ProgramManager(GenerationSettings()) {}

ProgramManager::ProgramManager(const GenerationSettings& settings)
    : mSettings(settings), mCpuPrograms(std::make_shared<CpuProgramPool>())
{
    createDefaultProgramProcessors();
    createDefaultProgramWriterFactories();
}

ProgramManager::~ProgramManager()
{
    // Programs go first, while the maps still name them. Processors and factories are then
    // unregistered and destroyed, and the writers this object owns go last.
    flushGpuProgramsCache(mVertexShaderMap);
    flushGpuProgramsCache(mFragmentShaderMap);
    destroyDefaultProgramWriterFactories();
    destroyDefaultProgramProcessors();
    destroyProgramWriters();
}

void ProgramManager::acquirePrograms(Pass* pass, TargetRenderState* targetRenderState,
                                     const GenerationSettings& settings)
{
    // The fixed text first; a reason follows it in parentheses, one that a stage or processor
    // gave with the pass it refused.
    const auto refusal = [pass](const String& reason)
    {
        // For pass index 2 and the reason "too many floats" this gives "(pass 2: too many
        // floats)".
        return reason.empty() ? String()
                              : "(pass " + std::to_string(pass->getIndex()) + ": " + reason + ")";
    };
    if (!targetRenderState->createCpuPrograms(mCpuPrograms))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Could not apply render state " +
                        refusal(targetRenderState->getCreationFailure()),
                    "ProgramManager::acquireGpuPrograms");

    ProgramSet* programSet = targetRenderState->getProgramSet();
    // Cleared because createGpuPrograms fills it only when the processor refuses the set;
    // otherwise a later compile failure would report the reason of an earlier call.
    mCreationRefusal.clear();
    if (!createGpuPrograms(programSet, settings))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Could not create gpu programs from render state " + refusal(mCreationRefusal),
                    "ProgramManager::acquireGpuPrograms");

    // The pass takes the programs by name, so the engine must already know them under it. The
    // uniforms are bound afterwards because their parameter objects come from the pass.
    pass->setVertexProgram(programSet->getGpuVertexProgram()->getName(), true);
    pass->setFragmentProgram(programSet->getGpuFragmentProgram()->getName(), true);

    bindUniformParameters(programSet->getCpuVertexProgram(), pass->getVertexProgramParameters());
    bindUniformParameters(programSet->getCpuFragmentProgram(),
                          pass->getFragmentProgramParameters());
}

// Unbinds the pass, finds the map entries, destroys the program set and only then compares
// reference counts, since a handle still held by the pass or the set would look like another user.
void ProgramManager::releasePrograms(Pass* pass, TargetRenderState* targetRenderState)
{
    // A null pass belonged to a material the engine has already destroyed: there is nothing to
    // unbind, only the program set and the cached programs to release.
    if (pass)
    {
        pass->setVertexProgram(StringUtil::BLANK, true);
        pass->setFragmentProgram(StringUtil::BLANK, true);
    }

    // Entries are remembered as iterators, not as handles: a copied handle would add a
    // reference and defeat the reference-count test below.
    auto vertexEntry = mVertexShaderMap.end();
    auto fragmentEntry = mFragmentShaderMap.end();
    // A failed acquisition can leave no program set, or one without GPU programs.
    if (ProgramSet* programSet = targetRenderState->getProgramSet())
    {
        // The name is read now because the set gives access to the program only until
        // destroyProgramSet below.
        if (const GpuProgramPtr& vsProgram = programSet->getGpuVertexProgram())
            vertexEntry = mVertexShaderMap.find(vsProgram->getName());
        if (const GpuProgramPtr& psProgram = programSet->getGpuFragmentProgram())
            fragmentEntry = mFragmentShaderMap.find(psProgram->getName());
    }

    targetRenderState->destroyProgramSet();

    // Only the engine's resource system and this cache still hold an unused program.
    const long unusedCount = ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS + 1;
    // The extra one is the map's own handle. When another program set shares the program, its
    // handle raises the count, the test fails and the entry stays for a later release.
    if (vertexEntry != mVertexShaderMap.end() && vertexEntry->second.use_count() == unusedCount)
    {
        destroyGpuProgram(vertexEntry->second);
        mVertexShaderMap.erase(vertexEntry);
    }
    if (fragmentEntry != mFragmentShaderMap.end() &&
        fragmentEntry->second.use_count() == unusedCount)
    {
        destroyGpuProgram(fragmentEntry->second);
        mFragmentShaderMap.erase(fragmentEntry);
    }
}

// Unlike releasePrograms, this makes no reference-count test: cached programs are removed from the
// engine's manager even while a pass still uses them.
void ProgramManager::flushGpuProgramsCache()
{
    flushGpuProgramsCache(mVertexShaderMap);
    flushGpuProgramsCache(mFragmentShaderMap);
}

void ProgramManager::flushGpuProgramsCache(GpuProgramsMap& gpuProgramsMap)
{
    while (!gpuProgramsMap.empty())
    {
        auto it = gpuProgramsMap.begin();
        destroyGpuProgram(it->second);
        gpuProgramsMap.erase(it);
    }
}

Program* ProgramManager::createCpuProgram(GpuProgramType type)
{
    return mCpuPrograms->create(type);
}

void ProgramManager::destroyCpuProgram(Program* program)
{
    mCpuPrograms->giveBack(program);
}

bool ProgramManager::isCpuProgram(Program* program) const
{
    return mCpuPrograms->isOut(program);
}

// The map holds a bare pointer, so the processor must be removed before it is destroyed. A
// language has one processor; a second registration throws and leaves the first in place.
void ProgramManager::addProgramProcessor(ProgramProcessor* processor)
{
    const String& language = processor->getTargetLanguage();
    if (mProgramProcessorsMap.count(language) > 0)
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "A processor for language '" + language + "' already exists.",
                    "ProgramManager::addProgramProcessor");
    mProgramProcessorsMap[language] = processor;
}

void ProgramManager::removeProgramProcessor(ProgramProcessor* processor)
{
    mProgramProcessorsMap.erase(processor->getTargetLanguage());
}

// Runs the whole set through one writer and one processor. False means that the processor refused
// the set or a program did not compile; a language without a processor throws instead.
bool ProgramManager::createGpuPrograms(ProgramSet* programSet, const GenerationSettings& settings)
{
    // Must run before any processor or writer sees the programs.
    if (GpuProgramManager::getSingleton().isSyntaxSupported("vs_4_0"))
        synchronizePixelnToBeVertexOut(programSet);

    const String& language = settings.targetLanguage;

    auto writerIt = mProgramWritersMap.find(language);
    if (writerIt == mProgramWritersMap.end())
    {
        // Made before the entry, so an unknown language leaves no empty one behind.
        std::unique_ptr<ProgramWriter> writer(
            ProgramWriterManager::getSingleton().createProgramWriter(language));
        writerIt = mProgramWritersMap.emplace(language, std::move(writer)).first;
    }
    ProgramWriter* programWriter = writerIt->second.get();

    auto processorIt = mProgramProcessorsMap.find(language);
    if (processorIt == mProgramProcessorsMap.end())
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "Could not find processor for language '" + language,
                    "ProgramManager::createGpuPrograms");
    ProgramProcessor* programProcessor = processorIt->second;

    // Set on each call because the processor is shared by all generations in this language, whose
    // settings may differ.
    programProcessor->setOutputPackingLevel(settings.outputPackingLevel);
    if (!programProcessor->preCreateGpuPrograms(programSet))
    {
        // This refusal carries a reason; when a program merely fails to compile, the text stays
        // empty and the exception shows its fixed part alone.
        mCreationRefusal = programProcessor->takeRefusal();
        return false;
    }

    GpuProgramPtr vsGpuProgram = createGpuProgram(
        programSet->getCpuVertexProgram(), programWriter, programProcessor, language,
        settings.vertexShaderProfiles, settings.vertexShaderProfilesList, settings.shaderCachePath);
    if (!vsGpuProgram)
        return false;
    // Stored before the fragment program is attempted, so that if that one fails, the vertex
    // program is still reachable through the set and releasePrograms can find it.
    programSet->setGpuVertexProgram(vsGpuProgram);

    GpuProgramPtr psGpuProgram =
        createGpuProgram(programSet->getCpuFragmentProgram(), programWriter, programProcessor,
                         language, settings.fragmentShaderProfiles,
                         settings.fragmentShaderProfilesList, settings.shaderCachePath);
    if (!psGpuProgram)
        return false;
    programSet->setGpuFragmentProgram(psGpuProgram);

    return programProcessor->postCreateGpuPrograms(programSet);
}

void ProgramManager::useCacheFile(GpuProgram& program, const String& cachePath,
                                  const String& fileName, const String& source)
{
    const String failure = giveSourceThroughCache(program, cachePath, fileName, source);
    if (failure.empty())
        return;
    // One warning a run reaches the console; the rest go to the log only.
    LogManager::getSingleton().logMessage(
        "ProgramManager: the shader cache is not written, program '" + program.getName() +
            "' keeps its source in memory: " + failure,
        mShaderCacheFailures.empty() ? LML_CRITICAL : LML_NORMAL);
    // Added after the level is chosen: the first failure finds the list empty and logs at
    // LML_CRITICAL, the second finds one entry and logs at LML_NORMAL.
    mShaderCacheFailures.push_back(failure);
}

// Writes the source, claims a name for it and either returns the engine's program of the same
// source or creates, prepares and compiles a new one. Null means that the compile failed; an
// exception from the preparation step is passed on.
GpuProgramPtr ProgramManager::createGpuProgram(Program* shaderProgram, ProgramWriter* programWriter,
                                               ProgramProcessor* programProcessor,
                                               const String& language, const String& profiles,
                                               const StringVector& profilesList,
                                               const String& cachePath)
{
    // The writer's buffer holds the text until it writes the next program, after this one is made.
    const String& source = programWriter->writeSourceCode(shaderProgram);
    const ProgramName named = claimProgramName(source, shaderProgram->getType());
    if (named.existing)
        return named.existing;

    HighLevelGpuProgramPtr gpuProgram = HighLevelGpuProgramManager::getSingleton().createProgram(
        named.name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, language,
        shaderProgram->getType());
    // An empty path turns the file cache off. Otherwise the name 123_VS and the language hlsl give
    // the file 123_VS.hlsl.
    if (cachePath.empty())
        gpuProgram->setSource(source);
    else
        useCacheFile(*gpuProgram, cachePath, named.name + "." + language, source);

    // A program the processor could not prepare must not be found by name either.
    try
    {
        programProcessor->preLoadGpuProgram(shaderProgram, gpuProgram);
    }
    catch (...)
    {
        HighLevelGpuProgramManager::getSingleton().remove(named.name);
        throw;
    }
    // compileProgram has already removed a failed program from the engine, so dropping the handle
    // is enough and nothing reaches the maps.
    if (!compileProgram(*gpuProgram, shaderProgram->getEntryPointFunction()->getName(), profiles,
                        profilesList))
        return GpuProgramPtr();

    GpuProgramsMap& programs =
        gpuProgram->getType() == GPT_FRAGMENT_PROGRAM ? mFragmentShaderMap : mVertexShaderMap;
    programs[named.name] = gpuProgram;
    return gpuProgram;
}

void ProgramManager::destroyGpuProgram(GpuProgramPtr& gpuProgram)
{
    // The caller's handle keeps the program, and so its name, alive while the manager drops its
    // own.
    const String& programName = gpuProgram->getName();
    // After the Root is gone the engine has dropped its programs already.
    HighLevelGpuProgramManager* highLevelManager = HighLevelGpuProgramManager::getSingletonPtr();
    if (highLevelManager && highLevelManager->resourceExists(programName))
        highLevelManager->remove(programName);
}

void ProgramManager::bindUniformParameters(Program* cpuProgram,
                                           const GpuProgramParametersSharedPtr& params)
{
    for (const UniformParameterPtr& uniform : cpuProgram->getParameters())
        uniform->bind(params);
}

// Makes the fragment inputs mirror the vertex outputs in content and order. With vertex outputs A,
// B, C and fragment inputs C, A, D, the inputs become A, B, C: B is added from the vertex side and
// D is dropped. Both programs must already contain their main function.
void ProgramManager::synchronizePixelnToBeVertexOut(ProgramSet* programSet)
{
    Function* vsMain = nullptr;
    for (const std::unique_ptr<Function>& function :
         programSet->getCpuVertexProgram()->getFunctions())
    {
        if (function->getFunctionType() == Function::FUNCTION_VS_MAIN)
        {
            vsMain = function.get();
            break;
        }
    }
    Function* psMain = nullptr;
    for (const std::unique_ptr<Function>& function :
         programSet->getCpuFragmentProgram()->getFunctions())
    {
        if (function->getFunctionType() == Function::FUNCTION_PS_MAIN)
        {
            psMain = function.get();
            break;
        }
    }

    // A copy, not a reference, because the next line empties the list that the matching below
    // still searches.
    const ShaderParameterList fragmentInputs = psMain->getInputParameters();
    psMain->deleteAllInputParameters();
    for (const ParameterPtr& vertexOutput : vsMain->getOutputParameters())
    {
        ParameterPtr matching = Function::getParameterBySemantic(
            fragmentInputs, vertexOutput->getSemantic(), vertexOutput->getIndex());
        // Reusing the fragment's own parameter keeps operands that refer to it valid; the vertex
        // output is taken where the fragment had no counterpart.
        psMain->addInputParameter(matching ? matching : vertexOutput);
    }
}

void ProgramManager::createDefaultProgramProcessors()
{
    mDefaultProgramProcessors.push_back(std::make_unique<CGProgramProcessor>());
    for (const GLSLProfile* profile = glslProfilesBegin(); profile != glslProfilesEnd(); ++profile)
        mDefaultProgramProcessors.push_back(std::make_unique<GLSLProgramProcessor>(*profile));
    mDefaultProgramProcessors.push_back(std::make_unique<HLSLProgramProcessor>());
    // The map keeps bare pointers to objects owned by the vector; they stay valid because the
    // vector moves only the owning pointers when it grows.
    for (const std::unique_ptr<ProgramProcessor>& processor : mDefaultProgramProcessors)
        addProgramProcessor(processor.get());
}

void ProgramManager::destroyDefaultProgramProcessors()
{
    // The language is asked of the living processor, so the map entries go before the objects do.
    for (const std::unique_ptr<ProgramProcessor>& processor : mDefaultProgramProcessors)
        mProgramProcessorsMap.erase(processor->getTargetLanguage());
    mDefaultProgramProcessors.clear();
}

void ProgramManager::createDefaultProgramWriterFactories()
{
    mProgramWriterFactories.push_back(std::make_unique<ShaderProgramWriterCGFactory>());
    for (const GLSLProfile* profile = glslProfilesBegin(); profile != glslProfilesEnd(); ++profile)
        mProgramWriterFactories.push_back(
            std::make_unique<ShaderProgramWriterGLSLFactory>(*profile));
    mProgramWriterFactories.push_back(std::make_unique<ShaderProgramWriterHLSLFactory>());
    for (const std::unique_ptr<ProgramWriterFactory>& factory : mProgramWriterFactories)
        ProgramWriterManager::getSingleton().addFactory(factory.get());
}

void ProgramManager::destroyDefaultProgramWriterFactories()
{
    // The writer manager was given bare pointers to these factories, so they must leave it before
    // the clear destroys them.
    for (const std::unique_ptr<ProgramWriterFactory>& factory : mProgramWriterFactories)
        ProgramWriterManager::getSingleton().removeFactory(factory.get());
    mProgramWriterFactories.clear();
}

void ProgramManager::destroyProgramWriters()
{
    mProgramWritersMap.clear();
}

} // namespace Vesk::Vantle
