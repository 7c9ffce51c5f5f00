#pragma once
// The CPU programs of the program manager: made empty, lent to program sets and kept for reuse
// when given back, so that rebuilding a pass does not tear down and rebuild the whole program
// model. Shared between the manager and the program sets holding its programs: a set that
// outlives the manager still gives its programs back, and the last holder deletes the pool.

#include "VeskShaderPrerequisites.h"

#include "VeskGpuProgramParams.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace Vesk::Vantle
{
class CpuProgramPool
{
public:
    CpuProgramPool();
    ~CpuProgramPool();

    CpuProgramPool(const CpuProgramPool&) = delete;
    CpuProgramPool& operator=(const CpuProgramPool&) = delete;

    /// A new, empty program: one given back earlier, made empty, or a new one.
    Program* create(GpuProgramType type);
    /// Takes back a program this pool made (kept for reuse or deleted): true. False for any
    /// other pointer, which is left alone.
    bool giveBack(Program* program);
    /// True for a program this pool made that is out, in use.
    bool isOut(const Program* program) const { return mPrograms.count(program) > 0; }

private:
    std::unordered_set<const Program*> mPrograms;
    std::vector<std::unique_ptr<Program>> mSpare;
};
} // namespace Vesk::Vantle
