#pragma once
// Base of the managers that own resources of one type, by unique name.
//
// A manager keeps each resource in two indexes, by name and by handle; those are the
// ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS (2) shared references the resource
// system holds. Names are unique within one manager across all groups. Look-ups that miss
// return a null pointer; creating a name that exists raises ItemIdentityException.

#include "VeskResource.h"
#include "VeskResourceGroupManager.h"

namespace Vesk
{
class ResourceManager : public AllocatedObject<MEMCATEGORY_RESOURCE>
{
public:
    using ResourceMap = std::map<String, ResourcePtr>;
    using ResourceHandleMap = std::map<ResourceHandle, ResourcePtr>;

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    /// Removes every resource (users that still hold one keep a valid object).
    virtual ~ResourceManager();

    /// Creates and registers a new, unloaded resource. A name already registered raises
    /// ItemIdentityException naming the resource type, the name and the group.
    ResourcePtr createResource(const String& name, const String& group, bool isManual = false,
                               const NameValuePairList* createParams = nullptr);
    /// The resource of that name in the group, or null. AUTODETECT_RESOURCE_GROUP_NAME (the
    /// default) matches any group.
    ResourcePtr getResourceByName(
        const String& name,
        const String& group = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME) const;
    ResourcePtr getByHandle(ResourceHandle handle) const;
    bool resourceExists(
        const String& name,
        const String& group = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME) const;

    /// Unregisters the resource of that name (if any); it is unloaded first. Users that hold it
    /// keep a valid, unloaded object.
    void remove(const String& name,
                const String& group = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    void remove(const ResourcePtr& resource);
    void remove(ResourceHandle handle);
    void removeAll();
    void unloadAll();

    const ResourceMap& getResources() const { return mResources; }
    size_t getNumResources() const { return mResources.size(); }
    /// "Material", "HighLevelGpuProgram", "Texture", ...
    const String& getResourceType() const { return mResourceType; }

protected:
    /// Builds the resource object of the manager's type; the manager registers it.
    virtual Resource* createImpl(const String& name, ResourceHandle handle, const String& group,
                                 bool isManual, const NameValuePairList* createParams) = 0;

    String mResourceType;

private:
    ResourceMap mResources;
    ResourceHandleMap mResourcesByHandle;
    ResourceHandle mNextHandle = 1;
};
} // namespace Vesk
