#include "VeskShaderProgramSet.h"

#include "VeskShaderProgram.h"

namespace Vesk::Vantle
{
namespace
{
// The one place a program set gives its CPU programs back. The program manager takes this over
// (ProgramManager::destroyCpuProgram) once it owns every CPU program.
void destroyCpuProgram(Program* program)
{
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
