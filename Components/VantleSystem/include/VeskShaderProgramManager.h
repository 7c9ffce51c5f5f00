#pragma once
// The program manager turns the CPU program models a target render state builds into GPU
// programs of the engine and binds them to a pass. It makes every CPU program (a program set
// owns the programs it holds and gives them back here), one writer per language, the default
// writer factories and processors, and the caches of the GPU programs it created. Programs given
// back are kept for reuse, so that rebuilding a pass does not tear down and rebuild the whole
// program model. A GPU program is named by the hash of its generated source, so identical programs
// generated for different passes are created, compiled and cached once. A program or cache file
// found by that name is used only when it holds the same source: a different source under the
// same name (the hash collides, or the cache file was changed) gets its own program or a
// rewritten file, with a line in the log.
//
// Everything a creation depends on comes with it as GenerationSettings (language, profiles,
// packing level, cache folder): one manager creates programs of different languages side by
// side. The settings given at construction, or set later, serve the calls that pass none.

#include "VeskShaderGenerationContext.h"
#include "VeskShaderPrerequisites.h"

#include "VeskGpuProgramParams.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskSingleton.h"

#include <map>
#include <memory>
#include <vector>

namespace Vesk::Vantle
{
class CpuProgramPool;
class TargetRenderState;

class ProgramManager : public Singleton<ProgramManager>, public GeneralAllocatedObject
{
public:
    using GpuProgramsMap = std::map<String, GpuProgramPtr>;

    /// Creates and registers the default processors and writer factories; the program writer
    /// manager must exist. The settings serve the acquisitions that pass none.
    ProgramManager();
    explicit ProgramManager(const GenerationSettings& settings);
    /// Flushes both GPU program caches and deletes the defaults and the writers. Programs still
    /// out stay with their program sets, which give them back to the pool they share with the
    /// manager; the last of them deletes the pool and the programs it keeps for reuse.
    ~ProgramManager();

    /// Builds the target render state's programs, creates or reuses their GPU programs and
    /// binds them to the pass. Throws when the CPU or the GPU programs cannot be made; the pass
    /// then keeps its previous programs.
    void acquirePrograms(Pass* pass, TargetRenderState* targetRenderState,
                         const GenerationSettings& settings);
    /// The same with the manager's own settings.
    void acquirePrograms(Pass* pass, TargetRenderState* targetRenderState)
    {
        acquirePrograms(pass, targetRenderState, mSettings);
    }
    /// Unbinds the pass's programs, destroys the program set, and removes a cached GPU program
    /// from the engine once no other pass uses it. A null pass (of a destroyed material) is
    /// not unbound.
    void releasePrograms(Pass* pass, TargetRenderState* targetRenderState);

    /// Removes every cached GPU program from the engine, in use or not.
    void flushGpuProgramsCache();

    /// The settings of the acquisitions that pass none.
    void setGenerationSettings(const GenerationSettings& settings) { mSettings = settings; }
    const GenerationSettings& getGenerationSettings() const { return mSettings; }

    /// A new, empty program: one given back earlier, made empty, or a new one.
    Program* createCpuProgram(GpuProgramType type);
    /// Takes back a CPU program this manager created (it is kept for reuse or deleted); any
    /// other pointer is ignored.
    void destroyCpuProgram(Program* program);
    bool isCpuProgram(Program* program) const;
    /// The pool those programs come from, for the generation contexts of the passes.
    const std::shared_ptr<CpuProgramPool>& getCpuProgramPool() const { return mCpuPrograms; }

    /// Throws when a processor for the processor's language is already registered.
    void addProgramProcessor(ProgramProcessor* processor);
    /// Unregisters whatever processor is registered under the processor's language.
    void removeProgramProcessor(ProgramProcessor* processor);

    /// Every cache file that could not be written since the last clearShaderCacheFailures, one
    /// message each naming the file and the system's reason ("cannot write '<file>': ..."), in
    /// the order they happened. Those programs work from memory; a caller for whom the cache
    /// is an output (a build step) checks this after validating.
    const StringVector& getShaderCacheFailures() const { return mShaderCacheFailures; }
    void clearShaderCacheFailures() { mShaderCacheFailures.clear(); }

    size_t getVertexShaderCount() const { return mVertexShaderMap.size(); }
    size_t getFragmentShaderCount() const { return mFragmentShaderMap.size(); }

    /// "<decimal 32-bit FNV-1a hash of the source>" followed by "_VS" or "_FS".
    static String generateGpuProgramName(const String& source, GpuProgramType type);
    /// The 32-bit FNV-1a hash over the bytes of the text.
    static uint32 hashSource(const String& source);
    /// The name of a source whose hash name is taken by a different source:
    /// "<hash>_<attempt>" followed by "_VS" or "_FS", attempts counting from 2.
    static String generateCollisionProgramName(const String& source, GpuProgramType type,
                                               unsigned int attempt);

protected:
    void flushGpuProgramsCache(GpuProgramsMap& gpuProgramsMap);

    bool createGpuPrograms(ProgramSet* programSet, const GenerationSettings& settings);
    GpuProgramPtr createGpuProgram(Program* shaderProgram, ProgramWriter* programWriter,
                                   ProgramProcessor* programProcessor, const String& language,
                                   const String& profiles, const StringVector& profilesList,
                                   const String& cachePath);
    void destroyGpuProgram(GpuProgramPtr& gpuProgram);

    /// Binds each uniform of the CPU program, in the program's order.
    void bindUniformParameters(Program* cpuProgram, const GpuProgramParametersSharedPtr& params);

    /// Makes the fragment entry's inputs exactly the vertex entry's outputs, in vertex output
    /// order. Devices with "vs_4_0" require the two signatures to match.
    void synchronizePixelnToBeVertexOut(ProgramSet* programSet);

    void createDefaultProgramProcessors();
    void destroyDefaultProgramProcessors();
    void createDefaultProgramWriterFactories();
    void destroyDefaultProgramWriterFactories();
    void destroyProgramWriters();

private:
    /// Gives the program its source through the cache folder (VeskShaderProgramCache.h); a
    /// file that cannot be written is a warning in the log and in getShaderCacheFailures.
    void useCacheFile(GpuProgram& program, const String& cachePath, const String& fileName,
                      const String& source);

    StringVector mShaderCacheFailures;
    /// Why the processor refused the last program creation, when it said why.
    String mCreationRefusal;

    GenerationSettings mSettings;
    /// The CPU programs this manager made, shared with the program sets holding them.
    std::shared_ptr<CpuProgramPool> mCpuPrograms;
    std::map<String, std::unique_ptr<ProgramWriter>> mProgramWritersMap;
    std::map<String, ProgramProcessor*> mProgramProcessorsMap;
    std::vector<std::unique_ptr<ProgramWriterFactory>> mProgramWriterFactories;
    GpuProgramsMap mVertexShaderMap;
    GpuProgramsMap mFragmentShaderMap;
    std::vector<std::unique_ptr<ProgramProcessor>> mDefaultProgramProcessors;
};

} // namespace Vesk::Vantle
