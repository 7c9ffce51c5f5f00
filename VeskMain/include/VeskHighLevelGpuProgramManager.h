#pragma once
// Creates and keeps high-level GPU programs by name, through the language factories the
// render system registers.

#include "VeskHighLevelGpuProgram.h"
#include "VeskResourceManager.h"
#include "VeskSingleton.h"

namespace Vesk
{
class HighLevelGpuProgramManager : public ResourceManager,
                                   public Singleton<HighLevelGpuProgramManager>
{
public:
    HighLevelGpuProgramManager();
    ~HighLevelGpuProgramManager() override;

    /// Registers the factory of a language; a language that has a factory raises
    /// ItemIdentityException.
    void addFactory(HighLevelGpuProgramFactory* factory);
    /// Unregisters the factory if it is the one registered for its language. Programs it
    /// created stay usable.
    void removeFactory(HighLevelGpuProgramFactory* factory);
    bool isLanguageSupported(const String& language) const;

    /// Creates an unloaded program of the language and type. A language without a factory
    /// raises InvalidParametersException; an existing name raises ItemIdentityException.
    HighLevelGpuProgramPtr createProgram(const String& name, const String& groupName,
                                         const String& language, GpuProgramType type);
    /// The program of that name (any group for "Autodetect", the default), or null.
    HighLevelGpuProgramPtr
    getByName(const String& name,
              const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME) const;

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group,
                         bool isManual, const NameValuePairList* createParams) override;

private:
    std::map<String, HighLevelGpuProgramFactory*> mFactories;
};
} // namespace Vesk
