#pragma once
// GPU program manager: answers which shader syntaxes the active render system runs.
// The render system fills the syntax set when it starts; tests may set it directly.
// Programs themselves are created and kept by the HighLevelGpuProgramManager.

#include "VeskPrerequisites.h"
#include "VeskResourceGroupManager.h"
#include "VeskSharedPtr.h"
#include "VeskSingleton.h"

#include <set>

namespace Vesk
{
class GpuProgramManager : public Singleton<GpuProgramManager>
{
public:
    using SyntaxCodes = std::set<String>;

    GpuProgramManager() = default;
    virtual ~GpuProgramManager() = default;

    bool isSyntaxSupported(const String& syntaxCode) const
    {
        return mSyntaxCodes.count(syntaxCode) > 0;
    }
    void _addSupportedSyntax(const String& code) { mSyntaxCodes.insert(code); }
    void _removeSupportedSyntax(const String& code) { mSyntaxCodes.erase(code); }

    /// The program of that name. Every program of the engine is a high-level program, so this
    /// asks the HighLevelGpuProgramManager; null when it has none or does not exist.
    SharedPtr<GpuProgram>
    getByName(const String& name,
              const String& group = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME) const;

private:
    SyntaxCodes mSyntaxCodes;
};
} // namespace Vesk
