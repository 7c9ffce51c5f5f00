#include "VeskShaderProgramSet.h"

#include "VeskShaderProgram.h"
#include "VeskShaderProgramManager.h"

namespace Vesk::Vantle
{
namespace
{
// The one place a program set gives its CPU programs back: to the program manager, which owns
// every CPU program. A program the manager did not create belongs to the set.
void destroyCpuProgram(Program* program)
{
    ProgramManager* programManager = ProgramManager::getSingletonPtr();
    if (programManager && programManager->isCpuProgram(program))
        programManager->destroyCpuProgram(program);
    else
        delete program;
}

/// Puts `program` in `slot`, destroying what the slot held unless it is the same program.
void replaceCpuProgram(Program*& slot, Program* program)
{
    if (slot == program)
        return;
    Program* replaced = slot;
    slot = program;
    if (replaced != nullptr)
        destroyCpuProgram(replaced);
}
} // namespace

ProgramSet::ProgramSet() : mVSCpuProgram(nullptr), mPSCpuProgram(nullptr) {}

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
    replaceCpuProgram(mVSCpuProgram, nullptr);
    replaceCpuProgram(mPSCpuProgram, nullptr);
    mVSGpuProgram.reset();
    mPSGpuProgram.reset();
}
} // namespace Vesk::Vantle
