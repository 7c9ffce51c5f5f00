#pragma once
// A texture resource: its name, type and size. The pixels belong to the render system:
// a render system that draws textures registers a TextureFactory with the TextureManager and
// creates Texture subclasses whose loadImpl reads the image (through the resource groups) and
// uploads it. Without a factory, textures are records only (the no-GPU render system).

#include "VeskResource.h"

namespace Vesk
{
enum TextureType
{
    TEX_TYPE_1D = 1,
    TEX_TYPE_2D = 2,
    TEX_TYPE_3D = 3,
    TEX_TYPE_CUBE_MAP = 4
};

/// Mipmap count request meaning "the manager's default".
static constexpr int MIP_DEFAULT = -1;
/// Mipmap count request meaning "a full chain down to 1x1".
static constexpr int MIP_UNLIMITED = 0x7FFFFFFF;

class Texture : public Resource
{
public:
    Texture(ResourceManager* creator, const String& name, ResourceHandle handle,
            const String& group, bool isManual = false);
    ~Texture() override;

    void setTextureType(TextureType type) { mTextureType = type; }
    TextureType getTextureType() const { return mTextureType; }
    /// Mipmaps below the top level; the value requested before loading, the actual count after.
    void setNumMipmaps(int num) { mNumMipmaps = num; }
    int getNumMipmaps() const { return mNumMipmaps; }
    void setWidth(uint32 width) { mWidth = width; }
    void setHeight(uint32 height) { mHeight = height; }
    void setDepth(uint32 depth) { mDepth = depth; }
    uint32 getWidth() const { return mWidth; }
    uint32 getHeight() const { return mHeight; }
    /// Depth of a 3D texture; 1 otherwise.
    uint32 getDepth() const { return mDepth; }
    bool hasAlpha() const { return mHasAlpha; }

protected:
    /// Nothing to load for a record-only texture; render systems override.
    void loadImpl() override {}
    void unloadImpl() override {}
    size_t calculateSize() const override;

    TextureType mTextureType = TEX_TYPE_2D;
    int mNumMipmaps = MIP_DEFAULT;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    uint32 mDepth = 1;
    bool mHasAlpha = false;
};
using TexturePtr = SharedPtr<Texture>;
} // namespace Vesk
