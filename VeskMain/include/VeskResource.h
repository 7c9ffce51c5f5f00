#pragma once
// A named, loadable object owned by a resource manager (materials, GPU programs, textures).
//
// Resources are created by their manager and handed out as SharedPtr. A class that acquires
// something in loadImpl releases it in its own destructor as well: the base destructor cannot
// call unloadImpl once the derived part is gone. The manager keeps
// ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS references on every resource it
// holds; any reference beyond those is a user of the resource.

#include "VeskMemoryAllocatorConfig.h"
#include "VeskSharedPtr.h"
#include "VeskStringInterface.h"

namespace Vesk
{
using ResourceHandle = uint64;

class Resource : public StringInterface, public AllocatedObject<MEMCATEGORY_RESOURCE>
{
public:
    enum LoadingState
    {
        LOADSTATE_UNLOADED = 0,
        LOADSTATE_LOADING = 1,
        LOADSTATE_LOADED = 2,
        LOADSTATE_UNLOADING = 3
    };

    Resource(ResourceManager* creator, const String& name, ResourceHandle handle,
             const String& group, bool isManual = false);
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    ~Resource() override;

    /// Loads the resource if it is not loaded. When loadImpl throws, the resource stays
    /// unloaded and the exception passes on.
    virtual void load(bool backgroundThread = false);
    /// Releases what load acquired; the resource stays registered with its manager.
    virtual void unload();
    virtual void reload();
    /// Marks the resource as used; loads it when it is not loaded.
    virtual void touch();

    bool isLoaded() const { return mLoadingState == LOADSTATE_LOADED; }
    LoadingState getLoadingState() const { return mLoadingState; }
    bool isManuallyLoaded() const { return mIsManual; }
    const String& getName() const { return mName; }
    ResourceHandle getHandle() const { return mHandle; }
    const String& getGroup() const { return mGroup; }
    ResourceManager* getCreator() const { return mCreator; }
    /// Size in bytes of what the resource holds while loaded (an estimate).
    size_t getSize() const { return mSize; }

protected:
    virtual void loadImpl() = 0;
    virtual void unloadImpl() = 0;
    virtual size_t calculateSize() const { return 0; }

    ResourceManager* mCreator;
    String mName;
    String mGroup;
    ResourceHandle mHandle;
    LoadingState mLoadingState = LOADSTATE_UNLOADED;
    bool mIsManual;
    size_t mSize = 0;
};
using ResourcePtr = SharedPtr<Resource>;
} // namespace Vesk
