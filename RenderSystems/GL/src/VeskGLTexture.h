#pragma once
// Textures of the GL render system. A texture is read as PNG through the resource groups (or
// built from a procedural name: "checker", "gradient", "noise", optionally ":SIZE") and
// uploaded top row first, so texture coordinate v = 0 is the top of the image (the convention
// of Matrix4::CLIPSPACE2DTOIMAGESPACE). Types:
//  - 1D: the first row of the image;
//  - 2D: the image;
//  - cube map: six faces NAME_px, NAME_nx, NAME_py, NAME_ny, NAME_pz, NAME_nz with NAME's
//    extension (sky.png -> sky_px.png ...), all the same size and square; a procedural name
//    gives six equal faces;
//  - 3D is not supported and raises InvalidParametersException on load.
// Mipmaps are generated down to the requested count (the manager's default for MIP_DEFAULT).
// Sampling state (filters, addressing, ...) is not part of the texture: the render system sets
// it per texture unit when it binds the unit (GLSamplerState).
// In an OpenGL ES context (no direct state access) the texture is made by binding it to the
// active unit, whose texture is put back afterwards; ES has no 1D textures, which are refused.

#include "VeskGLContext.h"
#include "VeskImage.h"
#include "VeskTexture.h"
#include "VeskTextureManager.h"

#include <array>

namespace Vesk
{
class GLTexture : public Texture
{
public:
    /// `es`: the textures are made in an OpenGL ES context.
    GLTexture(ResourceManager* creator, const String& name, ResourceHandle handle,
              const String& group, bool isManual, bool es = false);
    ~GLTexture() override;

    /// GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP.
    unsigned int getGLTarget() const;
    /// The texture object (0 while unloaded).
    unsigned int getGLHandle() const { return mHandle; }
    /// Unique per texture object made in this process (GL reuses the names of deleted ones),
    /// so a unit can tell that it still holds this very texture.
    uint64 getGLSerial() const { return mSerial; }

    /// False when the texture object was made in a context that shares no objects with
    /// `context` (another render system's).
    bool isUsableIn(const GLContext& context) const { return mOwner.isUsableIn(context); }
    /// File names of the six faces of a cube map named `name`, in GL face order.
    static std::array<String, 6> getCubeFaceNames(const String& name);

protected:
    void loadImpl() override;
    void unloadImpl() override;

    /// Makes the texture object from the images (one, or six cube faces) as they stand: the
    /// limits of files are checked while they are decoded, not here. When GL refuses the
    /// upload, raises RenderingAPIException "uploading texture '<name>' (<w>x<h>) failed:
    /// GL_..." and keeps no texture object (getGLHandle() is 0), so no unit binds a texture
    /// GL holds no image for.
    void upload(const std::vector<Image>& faces);

private:
    Image readImage(const String& name) const;
    /// Make mHandle and its image levels: desktop GL by direct state access, ES by binding.
    void storeByDirectAccess(const std::vector<Image>& faces, int mipmaps, uint32 width,
                             uint32 height);
    void storeByBinding(const std::vector<Image>& faces, int mipmaps, uint32 width, uint32 height);

    /// Deletes mHandle (in the context that made it) and forgets it.
    void deleteHandle();

    bool mES;
    GLObjectOwner mOwner;
    unsigned int mHandle = 0;
    uint64 mSerial = 0;
};

class GLTextureFactory : public TextureFactory
{
public:
    /// `es`: the render system's context is OpenGL ES.
    explicit GLTextureFactory(bool es = false) : mES(es) {}
    Texture* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                    const String& group, bool isManual) override;

private:
    bool mES;
};

} // namespace Vesk
