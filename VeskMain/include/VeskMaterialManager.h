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

    /// Told when a material is drawn in a scheme it has no technique of, before the material
    /// falls back to its technique of the default scheme.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /// A technique of the material to draw instead, or null to let it fall back.
        virtual Technique* handleSchemeNotFound(const String& schemeName, const Material& material,
                                                const Renderable* rend) = 0;
    };
    /// Listeners are asked in the order they were added, until one answers. Not owned.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    /// What the listeners answer for a material without a technique of the scheme, or null.
    Technique* _arbitrateMissingTechnique(const String& schemeName, const Material& material,
                                          const Renderable* rend) const;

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
    std::vector<Listener*> mListeners;
};
} // namespace Vesk
