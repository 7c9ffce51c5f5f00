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
} // namespace

ProgramSet::ProgramSet() : mVSCpuProgram(nullptr), mPSCpuProgram(nullptr) {}

ProgramSet::~ProgramSet()
{
    if (mVSCpuProgram != nullptr)
    {
        destroyCpuProgram(mVSCpuProgram);
        mVSCpuProgram = nullptr;
    }
    if (mPSCpuProgram != nullptr)
    {
        destroyCpuProgram(mPSCpuProgram);
        mPSCpuProgram = nullptr;
    }
    mVSGpuProgram.reset();
    mPSGpuProgram.reset();
}
} // namespace Vesk::Vantle
