/*
 * Keeps each resource in two maps, one by name and one by handle, and hands out shared pointers to
 * them. The maps must hold the same resources, so createResource fills both and removal empties
 * both in one place, the remove overload that takes a pointer. The overloads for a name or a
 * handle look the resource up and pass it on, and removeAll goes the same way. Names are unique
 * across groups; a group only narrows a lookup.
 */
#include "VeskResourceManager.h"

#include "VeskException.h"

namespace Vesk
{
ResourceManager::~ResourceManager()
{
    removeAll();
}

ResourcePtr ResourceManager::createResource(const String& name, const String& group, bool isManual,
                                            const NameValuePairList* createParams)
{
    if (mResources.count(name))
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    mResourceType + " with the name '" + name + "' already exists (group '" +
                        mResources.at(name)->getGroup() + "'); cannot create it in group '" +
                        group + "'",
                    "ResourceManager::createResource");
    // The handle is used up even if createImpl throws, so handles may have gaps but are not given
    // out twice.
    ResourceHandle handle = mNextHandle++;
    ResourcePtr resource(createImpl(name, handle, group, isManual, createParams));
    mResources.emplace(name, resource);
    mResourcesByHandle.emplace(handle, resource);
    return resource;
}

ResourcePtr ResourceManager::getResourceByName(const String& name, const String& group) const
{
    auto it = mResources.find(name);
    if (it == mResources.end())
        return nullptr;
    // A resource in group "A" is not found when group "B" is asked for, though no other resource
    // can have its name.
    if (group != ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME &&
        it->second->getGroup() != group)
        return nullptr;
    return it->second;
}

ResourcePtr ResourceManager::getByHandle(ResourceHandle handle) const
{
    auto it = mResourcesByHandle.find(handle);
    return it == mResourcesByHandle.end() ? nullptr : it->second;
}

bool ResourceManager::resourceExists(const String& name, const String& group) const
{
    return static_cast<bool>(getResourceByName(name, group));
}

void ResourceManager::remove(const String& name, const String& group)
{
    if (ResourcePtr resource = getResourceByName(name, group))
        remove(resource);
}

void ResourceManager::remove(const ResourcePtr& resource)
{
    if (!resource)
        return;
    // Comparing the pointers as well keeps a removed resource that someone still holds from taking
    // out a newer one created under its name.
    auto it = mResources.find(resource->getName());
    if (it == mResources.end() || it->second != resource)
        return;
    // Hold the resource while it leaves both indexes, so unloading runs on a live object.
    ResourcePtr keep = resource;
    mResources.erase(it);
    mResourcesByHandle.erase(keep->getHandle());
    keep->unload();
}

void ResourceManager::remove(ResourceHandle handle)
{
    if (ResourcePtr resource = getByHandle(handle))
        remove(resource);
}

void ResourceManager::removeAll()
{
    // Each call erases an entry, so the loop starts again from begin() instead of keeping an
    // iterator.
    while (!mResources.empty())
        remove(ResourcePtr(mResources.begin()->second));
}

void ResourceManager::unloadAll()
{
    for (auto& [name, resource] : mResources)
        resource->unload();
}
} // namespace Vesk
