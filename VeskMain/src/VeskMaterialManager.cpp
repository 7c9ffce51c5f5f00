/*
 * createImpl builds plain Material objects, and that is what lets create and getByName downcast
 * the generic resource pointers of the base manager with static_pointer_cast, which makes no
 * runtime type check of its own, so new resource types must not be built here.
 */
#include "VeskMaterialManager.h"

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

Resource* MaterialManager::createImpl(const String& name, ResourceHandle handle,
                                      const String& group, bool isManual,
                                      const NameValuePairList* /*createParams*/)
{
    return new Material(this, name, handle, group, isManual);
}
} // namespace Vesk
