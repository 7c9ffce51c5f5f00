#include "VeskShaderProgramSet.h"

#include "VeskShaderCpuProgramPool.h"
#include "VeskShaderProgram.h"

namespace Vesk::Vantle
{
// The one place a program set gives its CPU programs back: to the pool, which made them and
// reuses them. A program the pool did not make belongs to the set alone.
void ProgramSet::CpuProgramRelease::operator()(Program* program) const
{
    if (!pool || !pool->giveBack(program))
        delete program;
}

void ProgramSet::replaceCpuProgram(CpuProgramPtr& slot, Program* program)
{
    // Resetting a unique pointer to the pointer it holds would destroy the program it keeps.
    if (slot.get() != program)
        slot.reset(program);
}

ProgramSet::ProgramSet() = default;

ProgramSet::ProgramSet(std::shared_ptr<CpuProgramPool> pool, const GenerationContext* context)
    : mVSCpuProgram(nullptr, CpuProgramRelease{pool}),
      mPSCpuProgram(nullptr, CpuProgramRelease{std::move(pool)}), mContext(context)
{
}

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
