#include "VeskShaderCpuProgramPool.h"

#include "VeskShaderProgram.h"

namespace Vesk::Vantle
{
CpuProgramPool::CpuProgramPool() = default;

CpuProgramPool::~CpuProgramPool() = default;

Program* CpuProgramPool::create(GpuProgramType type)
{
    std::unique_ptr<Program> program;
    if (mSpare.empty())
    {
        program = std::make_unique<Program>(type);
    }
    else
    {
        program = std::move(mSpare.back());
        mSpare.pop_back();
        program->reset(type);
    }
    mPrograms.insert(program.get());
    return program.release();
}

bool CpuProgramPool::giveBack(Program* program)
{
    auto it = mPrograms.find(program);
    if (it == mPrograms.end())
        return false;
    mPrograms.erase(it);
    std::unique_ptr<Program> given(program);
    // A pass needs two programs at a time; a few more cover passes rebuilt one after the other.
    // Beyond that a program is deleted, so the kept ones never outgrow a handful.
    constexpr size_t kSparePrograms = 8;
    if (mSpare.size() < kSparePrograms)
        mSpare.push_back(std::move(given));
    return true;
}
} // namespace Vesk::Vantle
