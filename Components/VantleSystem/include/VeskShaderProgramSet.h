#pragma once
// The vertex and fragment program models of one pass, with the GPU programs created from them.

#include "VeskShaderPrerequisites.h"

#include "VeskMemoryAllocatorConfig.h"

namespace Vesk::Vantle
{
class ProgramSet : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    ProgramSet();
    /// Destroys both CPU programs, then releases the GPU programs.
    ~ProgramSet();

    ProgramSet(const ProgramSet&) = delete;
    ProgramSet& operator=(const ProgramSet&) = delete;

    /// Takes ownership; a program set before is not deleted.
    void setCpuVertexProgram(Program* vsCpuProgram) { mVSCpuProgram = vsCpuProgram; }
    Program* getCpuVertexProgram() const { return mVSCpuProgram; }
    /// Takes ownership; a program set before is not deleted.
    void setCpuFragmentProgram(Program* psCpuProgram) { mPSCpuProgram = psCpuProgram; }
    Program* getCpuFragmentProgram() const { return mPSCpuProgram; }

    void setGpuVertexProgram(GpuProgramPtr vsGpuProgram) { mVSGpuProgram = vsGpuProgram; }
    const GpuProgramPtr& getGpuVertexProgram() const { return mVSGpuProgram; }
    void setGpuFragmentProgram(GpuProgramPtr psGpuProgram) { mPSGpuProgram = psGpuProgram; }
    const GpuProgramPtr& getGpuFragmentProgram() const { return mPSGpuProgram; }

private:
    Program* mVSCpuProgram;
    Program* mPSCpuProgram;
    GpuProgramPtr mVSGpuProgram;
    GpuProgramPtr mPSGpuProgram;
};
} // namespace Vesk::Vantle
