#pragma once
// The vertex and fragment program models of one pass, with the GPU programs created from them,
// and the generation context the stages build them with.

#include "VeskShaderPrerequisites.h"

#include "VeskMemoryAllocatorConfig.h"

#include <memory>

namespace Vesk::Vantle
{
class CpuProgramPool;
struct GenerationContext;

class ProgramSet : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    ProgramSet();
    /// CPU programs of the pool go back to it; the context (not owned) is what the stages read
    /// while they build, and may be null.
    ProgramSet(std::shared_ptr<CpuProgramPool> pool, const GenerationContext* context);
    /// Destroys both CPU programs, then releases the GPU programs.
    ~ProgramSet();

    ProgramSet(const ProgramSet&) = delete;
    ProgramSet& operator=(const ProgramSet&) = delete;

    /// Takes ownership; a different program set before is destroyed (given back to the pool
    /// that created it), so replacing a program never leaks the old one.
    void setCpuVertexProgram(Program* vsCpuProgram);
    Program* getCpuVertexProgram() const { return mVSCpuProgram.get(); }
    /// Takes ownership; a different program set before is destroyed, as for the vertex program.
    void setCpuFragmentProgram(Program* psCpuProgram);
    Program* getCpuFragmentProgram() const { return mPSCpuProgram.get(); }
    /// Gives up ownership of the program without destroying it; the set holds none after.
    Program* releaseCpuVertexProgram() { return mVSCpuProgram.release(); }
    Program* releaseCpuFragmentProgram() { return mPSCpuProgram.release(); }

    void setGpuVertexProgram(GpuProgramPtr vsGpuProgram) { mVSGpuProgram = vsGpuProgram; }
    const GpuProgramPtr& getGpuVertexProgram() const { return mVSGpuProgram; }
    void setGpuFragmentProgram(GpuProgramPtr psGpuProgram) { mPSGpuProgram = psGpuProgram; }
    const GpuProgramPtr& getGpuFragmentProgram() const { return mPSGpuProgram; }

    /// The context of the pass being built, or null for a set made outside a target render state.
    const GenerationContext* getGenerationContext() const { return mContext; }

private:
    /// Gives a program back to the pool that made it, or deletes one it did not. The pool is
    /// shared: it outlives the program manager while a set still holds its programs.
    struct CpuProgramRelease
    {
        std::shared_ptr<CpuProgramPool> pool;
        void operator()(Program* program) const;
    };
    using CpuProgramPtr = std::unique_ptr<Program, CpuProgramRelease>;

    /// Puts the program in the slot, destroying what the slot held unless it is the same one.
    static void replaceCpuProgram(CpuProgramPtr& slot, Program* program);

    CpuProgramPtr mVSCpuProgram;
    CpuProgramPtr mPSCpuProgram;
    GpuProgramPtr mVSGpuProgram;
    GpuProgramPtr mPSGpuProgram;
    const GenerationContext* mContext = nullptr;
};
} // namespace Vesk::Vantle
