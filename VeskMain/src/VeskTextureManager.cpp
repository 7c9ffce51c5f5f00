/*
 * Creates textures, finds them by name and loads them on request. Loading reuses a texture that
 * already exists under the name and otherwise creates and configures one first.
 */
#include "VeskTextureManager.h"

namespace Vesk
{
TextureManager::TextureManager()
{
    mResourceType = "Texture";
}

TextureManager::~TextureManager()
{
    removeAll();
}

TexturePtr TextureManager::create(const String& name, const String& group, TextureType type)
{
    // The cast is unchecked, so a custom factory used by createImpl must build objects derived
    // from Texture.
    auto texture = std::static_pointer_cast<Texture>(createResource(name, group));
    texture->setTextureType(type);
    return texture;
}

TexturePtr TextureManager::load(const String& name, const String& group, TextureType type,
                                int numMipmaps)
{
    // The group, type and mipmap count take effect only when the texture is created here; an
    // existing one keeps its own settings.
    TexturePtr texture = getByName(name);
    if (!texture)
    {
        texture = create(name, group, type);
        texture->setNumMipmaps(numMipmaps == MIP_DEFAULT ? mDefaultNumMipmaps : numMipmaps);
    }
    texture->load();
    return texture;
}

TexturePtr TextureManager::getByName(const String& name, const String& groupName) const
{
    return std::static_pointer_cast<Texture>(getResourceByName(name, groupName));
}

Resource* TextureManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                     bool isManual, const NameValuePairList* /*createParams*/)
{
    if (mFactory)
        return mFactory->create(this, name, handle, group, isManual);
    return new Texture(this, name, handle, group, isManual);
}
} // namespace Vesk
