#pragma once
// Keeps materials by name and the active material scheme that picks their techniques.

#include "VeskMaterial.h"
#include "VeskResourceManager.h"
#include "VeskSingleton.h"

namespace Vesk
{
class MaterialManager : public ResourceManager, public Singleton<MaterialManager>
{
public:
    static inline const String DEFAULT_SCHEME_NAME = "Default";

    MaterialManager();
    ~MaterialManager() override;

    /// Creates an empty material (no techniques); an existing name raises
    /// ItemIdentityException.
    MaterialPtr create(const String& name, const String& group, bool isManual = false);
    /// The material of that name (any group for "Autodetect", the default), or null.
    MaterialPtr
    getByName(const String& name,
              const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME) const;

    /// The scheme whose techniques materials render with; "Default" at start. The scene
    /// manager sets it from each viewport before rendering it.
    void setActiveScheme(const String& schemeName) { mActiveSchemeName = schemeName; }
    const String& getActiveScheme() const { return mActiveSchemeName; }

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group,
                         bool isManual, const NameValuePairList* createParams) override;

private:
    String mActiveSchemeName = DEFAULT_SCHEME_NAME;
};
} // namespace Vesk
