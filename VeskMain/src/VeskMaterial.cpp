/*
 * Keeps an ordered list of owned techniques and picks the one to draw with: the first supported
 * technique of the active scheme, then one supplied by a listener of the material manager, then
 * the first supported one of the default scheme. Removed techniques are parked in a second list
 * and deleted at the next creation or removal, so a pointer taken before a removal outlives that
 * removal itself. Loading state is left to the Resource base, with loadImpl and unloadImpl passing
 * the work on to the techniques.
 */
#include "VeskMaterial.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskTechnique.h"

namespace Vesk
{
Material::Material(ResourceManager* creator, const String& name, ResourceHandle handle,
                   const String& group, bool isManual)
    : Resource(creator, name, handle, group, isManual)
{
}

Material::~Material()
{
    // The first call parks the live techniques, the second deletes them.
    removeAllTechniques();
    freeRemovedTechniques();
}

Technique* Material::createTechnique()
{
    freeRemovedTechniques();
    auto* technique = new Technique(this);
    mTechniques.push_back(technique);
    return technique;
}

Technique* Material::getTechnique(unsigned short index) const
{
    if (index >= mTechniques.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Technique index " + std::to_string(index) + " is out of range: material '" +
                        mName + "' has " + std::to_string(mTechniques.size()) + " techniques",
                    "Material::getTechnique");
    return mTechniques[index];
}

Technique* Material::getTechnique(const String& name) const
{
    for (Technique* technique : mTechniques)
        if (technique->getName() == name)
            return technique;
    return nullptr;
}

void Material::removeTechnique(unsigned short index)
{
    if (index >= mTechniques.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Technique index " + std::to_string(index) + " is out of range: material '" +
                        mName + "' has " + std::to_string(mTechniques.size()) + " techniques",
                    "Material::removeTechnique");
    // Has to run before the push below, or it would delete the technique being removed now.
    freeRemovedTechniques();
    mRemovedTechniques.push_back(mTechniques[index]);
    // Later techniques move down one index: removing 0 of three leaves the old 1 and 2 at 0 and 1.
    mTechniques.erase(mTechniques.begin() + index);
}

void Material::removeAllTechniques()
{
    freeRemovedTechniques();
    mRemovedTechniques = std::move(mTechniques);
    // Move assignment need not leave its source empty, so the list is cleared explicitly.
    mTechniques.clear();
}

void Material::freeRemovedTechniques()
{
    for (Technique* technique : mRemovedTechniques)
        delete technique;
    mRemovedTechniques.clear();
}

Technique* Material::getBestTechnique(unsigned short /*lodIndex*/, const Renderable* rend) const
{
    const MaterialManager* materials = MaterialManager::getSingletonPtr();
    // Without a manager there is neither an active scheme nor a listener to ask.
    if (!materials)
        return getBestTechniqueForScheme(MaterialManager::DEFAULT_SCHEME_NAME);
    const String& scheme = materials->getActiveScheme();
    if (Technique* technique = firstSupportedOf(scheme))
        return technique;
    // The material is drawn in a scheme it has nothing for: an extension may supply or explain.
    if (scheme != MaterialManager::DEFAULT_SCHEME_NAME)
        if (Technique* technique = materials->_arbitrateMissingTechnique(scheme, *this, rend))
            return technique;
    // Null when the default scheme has no supported technique either, so callers must check the
    // result.
    return firstSupportedOf(MaterialManager::DEFAULT_SCHEME_NAME);
}

Technique* Material::getBestTechniqueForScheme(const String& schemeName) const
{
    if (Technique* technique = firstSupportedOf(schemeName))
        return technique;
    return firstSupportedOf(MaterialManager::DEFAULT_SCHEME_NAME);
}

Technique* Material::firstSupportedOf(const String& schemeName) const
{
    for (Technique* technique : mTechniques)
        if (technique->getSchemeName() == schemeName && technique->isSupported())
            return technique;
    return nullptr;
}

void Material::touch()
{
    Resource::touch();
}

SharedPtr<Material> Material::clone(const String& newName, const String& newGroup) const
{
    MaterialManager& materials = MaterialManager::getSingleton();
    MaterialPtr copy = materials.create(newName, newGroup.empty() ? mGroup : newGroup);
    copyDetailsTo(*copy);
    return copy;
}

void Material::copyDetailsTo(Material& other) const
{
    // Copying onto itself would empty the list that is about to be read.
    if (&other == this)
        return;
    other.removeAllTechniques();
    // Pushed directly rather than through createTechnique(), which would free the target's just
    // removed techniques.
    for (const Technique* technique : mTechniques)
        other.mTechniques.push_back(new Technique(&other, *technique));
    other.mReceiveShadows = mReceiveShadows;
    other.mTransparencyCastsShadows = mTransparencyCastsShadows;
}

void Material::loadImpl()
{
    for (Technique* technique : mTechniques)
        technique->_load();
}

void Material::unloadImpl()
{
    for (Technique* technique : mTechniques)
        technique->_unload();
}
} // namespace Vesk
