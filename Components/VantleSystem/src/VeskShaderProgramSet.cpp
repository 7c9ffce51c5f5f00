#include "VeskShaderProgramSet.h"

#include "VeskShaderProgram.h"
#include "VeskShaderProgramManager.h"

namespace Vesk::Vantle
{
// The one place a program set gives its CPU programs back: to the program manager, which made
// them and reuses them. A program the manager did not make belongs to the set alone.
void ProgramSet::CpuProgramRelease::operator()(Program* program) const
{
    ProgramManager* programManager = ProgramManager::getSingletonPtr();
    if (programManager && programManager->isCpuProgram(program))
        programManager->destroyCpuProgram(program);
    else
        delete program;
}

void ProgramSet::replaceCpuProgram(CpuProgramPtr& slot, Program* program)
{
    // Resetting a unique pointer to the pointer it holds would destroy the program it keeps.
    if (slot.get() != program)
        slot.reset(program);
}

ProgramSet::ProgramSet() = default;

void ProgramSet::setCpuVertexProgram(Program* vsCpuProgram)
{
    replaceCpuProgram(mVSCpuProgram, vsCpuProgram);
}

void ProgramSet::setCpuFragmentProgram(Program* psCpuProgram)
{
    replaceCpuProgram(mPSCpuProgram, psCpuProgram);
}

ProgramSet::~ProgramSet()
{
    // The CPU programs go first, then the GPU programs.
    mVSCpuProgram.reset();
    mPSCpuProgram.reset();
    mVSGpuProgram.reset();
    mPSGpuProgram.reset();
}
} // namespace Vesk::Vantle
