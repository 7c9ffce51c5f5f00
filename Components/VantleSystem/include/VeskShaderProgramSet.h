#pragma once
// The vertex and fragment program models of one pass, with the GPU programs created from them.

#include "VeskShaderPrerequisites.h"

#include "VeskMemoryAllocatorConfig.h"

#include <utility>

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

    /// Takes ownership; a different program set before is destroyed (given back to the program
    /// manager that created it), so replacing a program never leaks the old one.
    void setCpuVertexProgram(Program* vsCpuProgram);
    Program* getCpuVertexProgram() const { return mVSCpuProgram; }
    /// Takes ownership; a different program set before is destroyed, as for the vertex program.
    void setCpuFragmentProgram(Program* psCpuProgram);
    Program* getCpuFragmentProgram() const { return mPSCpuProgram; }
    /// Gives up ownership of the program without destroying it; the set holds none after.
    Program* releaseCpuVertexProgram() { return std::exchange(mVSCpuProgram, nullptr); }
    Program* releaseCpuFragmentProgram() { return std::exchange(mPSCpuProgram, nullptr); }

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
