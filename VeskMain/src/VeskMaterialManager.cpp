/*
 * Creates and looks up materials through the resource manager base, and asks its listeners in turn
 * for a technique when a material has none for a scheme. The casts to Material rely on createImpl
 * building nothing else.
 */
#include "VeskMaterialManager.h"

#include <algorithm>

namespace Vesk
{
MaterialManager::MaterialManager()
{
    mResourceType = "Material";
}

MaterialManager::~MaterialManager()
{
    removeAll();
}

MaterialPtr MaterialManager::create(const String& name, const String& group, bool isManual)
{
    return std::static_pointer_cast<Material>(createResource(name, group, isManual));
}

MaterialPtr MaterialManager::getByName(const String& name, const String& groupName) const
{
    return std::static_pointer_cast<Material>(getResourceByName(name, groupName));
}

void MaterialManager::addListener(Listener* listener)
{
    // Null and repeated listeners are ignored, so each one is asked at most once per look-up.
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void MaterialManager::removeListener(Listener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

Technique* MaterialManager::_arbitrateMissingTechnique(const String& schemeName,
                                                       const Material& material,
                                                       const Renderable* rend) const
{
    // Registration order decides: the first listener to return a technique ends the search.
    // Listeners must not be added or removed from inside the callback, as that would disturb this
    // loop.
    for (Listener* listener : mListeners)
        if (Technique* technique = listener->handleSchemeNotFound(schemeName, material, rend))
            return technique;
    return nullptr;
}

Resource* MaterialManager::createImpl(const String& name, ResourceHandle handle,
                                      const String& group, bool isManual,
                                      const NameValuePairList* /*createParams*/)
{
    return new Material(this, name, handle, group, isManual);
}
} // namespace Vesk
