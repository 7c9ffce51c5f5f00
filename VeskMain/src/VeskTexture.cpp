/*
 * Estimates a texture's memory from its dimensions at four bytes per texel, counting six faces for
 * a cube map and leaving mipmaps out.
 */
#include "VeskTexture.h"

namespace Vesk
{
Texture::Texture(ResourceManager* creator, const String& name, ResourceHandle handle,
                 const String& group, bool isManual)
    : Resource(creator, name, handle, group, isManual)
{
}

Texture::~Texture() = default;

size_t Texture::calculateSize() const
{
    const size_t faces = mTextureType == TEX_TYPE_CUBE_MAP ? 6 : 1;
    return size_t(mWidth) * mHeight * mDepth * faces * 4;
}
} // namespace Vesk
