#pragma once
// A material: techniques (each tagged with a material scheme) and the material-wide flags.
//
// The best technique is the first supported technique of the active scheme
// (MaterialManager::getActiveScheme), else the first supported technique of the default
// scheme "Default", else none. Techniques are looked at in creation order.
//
// A removed technique is not deleted at once: its passes stay valid until the material's
// technique list next changes (createTechnique, removeTechnique, removeAllTechniques) or the
// material is destroyed; loading, unloading and touching keep them. Callers that remove a
// technique, touch the material and then release the removed technique's programs rely on that.

#include "VeskResource.h"

namespace Vesk
{
class Material : public Resource
{
public:
    using Techniques = std::vector<Technique*>;

    Material(ResourceManager* creator, const String& name, ResourceHandle handle,
             const String& group, bool isManual = false);
    ~Material() override;

    Technique* createTechnique();
    /// The technique at an index; an index beyond the techniques raises
    /// InvalidParametersException.
    Technique* getTechnique(unsigned short index) const;
    /// The first technique of that name, or null.
    Technique* getTechnique(const String& name) const;
    unsigned short getNumTechniques() const
    {
        return static_cast<unsigned short>(mTechniques.size());
    }
    /// Removes the technique at an index from the list (see the note above on its lifetime).
    void removeTechnique(unsigned short index);
    void removeAllTechniques();
    const Techniques& getTechniques() const { return mTechniques; }

    /// The best technique for the active scheme (see above), or null. Before falling back to
    /// the default scheme, the material manager's listeners are asked (handleSchemeNotFound).
    Technique* getBestTechnique(unsigned short lodIndex = 0,
                                const Renderable* rend = nullptr) const;
    /// The first supported technique of a scheme, falling back to the default scheme, or null.
    Technique* getBestTechniqueForScheme(const String& schemeName) const;

    void setReceiveShadows(bool enabled) { mReceiveShadows = enabled; }
    bool getReceiveShadows() const { return mReceiveShadows; }
    void setTransparencyCastsShadows(bool enabled) { mTransparencyCastsShadows = enabled; }
    bool getTransparencyCastsShadows() const { return mTransparencyCastsShadows; }

    /// Loads the material (its techniques' programs) if it is not loaded.
    void touch() override;
    /// A new material of the manager holding deep copies of every technique and flag.
    SharedPtr<Material> clone(const String& newName, const String& newGroup = String()) const;
    /// Replaces the other material's techniques and flags by copies of this one's.
    void copyDetailsTo(Material& other) const;

protected:
    void loadImpl() override;
    void unloadImpl() override;

private:
    void freeRemovedTechniques();
    /// The first supported technique of exactly that scheme, or null.
    Technique* firstSupportedOf(const String& schemeName) const;

    Techniques mTechniques;
    Techniques mRemovedTechniques;
    bool mReceiveShadows = true;
    bool mTransparencyCastsShadows = false;
};
using MaterialPtr = SharedPtr<Material>;
} // namespace Vesk
