#pragma once
// Keeps textures by name. The render system supplies the texture objects through a
// TextureFactory (see VeskTexture.h); the manager itself never touches pixels.

#include "VeskResourceManager.h"
#include "VeskSingleton.h"
#include "VeskTexture.h"

namespace Vesk
{
/// Creates the render system's texture objects.
class TextureFactory
{
public:
    virtual ~TextureFactory() = default;
    virtual Texture* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                            const String& group, bool isManual) = 0;
};

class TextureManager : public ResourceManager, public Singleton<TextureManager>
{
public:
    TextureManager();
    ~TextureManager() override;

    /// The render system's factory (null: record-only textures). Existing textures are kept.
    void setTextureFactory(TextureFactory* factory) { mFactory = factory; }
    TextureFactory* getTextureFactory() const { return mFactory; }

    /// Creates an unloaded texture; an existing name raises ItemIdentityException.
    TexturePtr create(const String& name, const String& group, TextureType type = TEX_TYPE_2D);
    /// The texture of that name, created and loaded when needed. A texture that exists keeps
    /// its type. Load errors (missing file, bad image) pass on; the texture stays registered
    /// but unloaded.
    TexturePtr load(const String& name, const String& group, TextureType type = TEX_TYPE_2D,
                    int numMipmaps = MIP_DEFAULT);
    TexturePtr
    getByName(const String& name,
              const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME) const;

    /// Mipmap count used for MIP_DEFAULT requests; engine value MIP_UNLIMITED.
    void setDefaultNumMipmaps(int num) { mDefaultNumMipmaps = num; }
    int getDefaultNumMipmaps() const { return mDefaultNumMipmaps; }

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group,
                         bool isManual, const NameValuePairList* createParams) override;

private:
    TextureFactory* mFactory = nullptr;
    int mDefaultNumMipmaps = MIP_UNLIMITED;
};
} // namespace Vesk
