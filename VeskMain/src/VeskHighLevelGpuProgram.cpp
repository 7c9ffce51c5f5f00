/*
 * Makes a program's entry point, target, profiles and attach value available as named string
 * parameters, so code that holds only a StringInterface can read and write them through the
 * class's own getters and setters.
 */
#include "VeskHighLevelGpuProgram.h"

namespace Vesk
{
namespace
{
HighLevelGpuProgram& program(StringInterface& object)
{
    // The cast is unchecked. It holds because the lambdas that call it are registered only by the
    // HighLevelGpuProgram constructor.
    return static_cast<HighLevelGpuProgram&>(object);
}
const HighLevelGpuProgram& program(const StringInterface& object)
{
    return static_cast<const HighLevelGpuProgram&>(object);
}
} // namespace

HighLevelGpuProgram::HighLevelGpuProgram(ResourceManager* creator, const String& name,
                                         ResourceHandle handle, const String& group, bool isManual)
    : GpuProgram(creator, name, handle, group, isManual)
{
    // None of these lambdas captures this instance; each works on the object it is handed.
    addParameter(
        "entry_point", [](const StringInterface& o) { return program(o).getEntryPoint(); },
        [](StringInterface& o, const String& v) { program(o).setEntryPoint(v); });
    addParameter(
        "target", [](const StringInterface& o) { return program(o).getTarget(); },
        [](StringInterface& o, const String& v) { program(o).setTarget(v); });
    addParameter(
        "profiles", [](const StringInterface& o) { return program(o).getProfiles(); },
        [](StringInterface& o, const String& v) { program(o).setProfiles(v); });
    addParameter(
        "attach", [](const StringInterface& o) { return program(o).getAttach(); },
        [](StringInterface& o, const String& v) { program(o).setAttach(v); });
}

HighLevelGpuProgram::~HighLevelGpuProgram() = default;
} // namespace Vesk
