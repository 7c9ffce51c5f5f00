#include "VeskResource.h"

#include "VeskException.h"

namespace Vesk
{
Resource::Resource(ResourceManager* creator, const String& name, ResourceHandle handle,
                   const String& group, bool isManual)
    : mCreator(creator), mName(name), mGroup(group), mHandle(handle), mIsManual(isManual)
{
}

// Derived classes unload in their own destructors: loadImpl/unloadImpl are theirs and must
// not run once their part of the object is gone.
Resource::~Resource() = default;

void Resource::load(bool /*backgroundThread*/)
{
    if (mLoadingState == LOADSTATE_LOADED || mLoadingState == LOADSTATE_LOADING)
        return;
    mLoadingState = LOADSTATE_LOADING;
    try
    {
        loadImpl();
    }
    catch (...)
    {
        mLoadingState = LOADSTATE_UNLOADED;
        throw;
    }
    mSize = calculateSize();
    mLoadingState = LOADSTATE_LOADED;
}

void Resource::unload()
{
    if (mLoadingState != LOADSTATE_LOADED)
        return;
    mLoadingState = LOADSTATE_UNLOADING;
    try
    {
        unloadImpl();
    }
    catch (...)
    {
        mLoadingState = LOADSTATE_UNLOADED;
        throw;
    }
    mSize = 0;
    mLoadingState = LOADSTATE_UNLOADED;
}

void Resource::reload()
{
    unload();
    load();
}

void Resource::touch()
{
    load();
}
} // namespace Vesk
