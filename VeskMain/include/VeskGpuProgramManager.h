#pragma once
// GPU program manager: answers which shader syntaxes the active render system runs.
// The render system fills the syntax set when it starts; tests may set it directly.

#include "VeskSingleton.h"
#include "VeskPrerequisites.h"

#include <set>

namespace Vesk
{
class GpuProgramManager : public Singleton<GpuProgramManager>
{
public:
    using SyntaxCodes = std::set<String>;

    GpuProgramManager() = default;
    virtual ~GpuProgramManager() = default;

    bool isSyntaxSupported(const String& syntaxCode) const { return mSyntaxCodes.count(syntaxCode) > 0; }
    const SyntaxCodes& getSupportedSyntax() const { return mSyntaxCodes; }
    void _setSupportedSyntax(const SyntaxCodes& codes) { mSyntaxCodes = codes; }
    void _addSupportedSyntax(const String& code) { mSyntaxCodes.insert(code); }
    void _removeSupportedSyntax(const String& code) { mSyntaxCodes.erase(code); }

private:
    SyntaxCodes mSyntaxCodes;
};
} // namespace Vesk
