/*
 * Loads images into immutable RGBA8 textures with their mipmaps. loadImpl gathers one image, or
 * six for a cube map, and upload replaces the GL object and fills it through storeByDirectAccess
 * on desktop GL or storeByBinding on ES. Unsuitable types and mismatched faces are refused before
 * upload, so the former GL object is still there at that point. Each upload takes a new serial, by
 * which GLSamplerBank notices that a texture's contents moved to another GL object.
 */
#include "VeskGLTexture.h"

#include "VeskException.h"
#include "VeskGLError.h"
#include "VeskGLPrerequisites.h"
#include "VeskResourceGroupManager.h"

#include <algorithm>
#include <iterator>

namespace Vesk
{
namespace
{
const char* const kCubeFaceSuffixes[] = {"_px", "_nx", "_py", "_ny", "_pz", "_nz"};
// The order matters: an image's position in this list becomes its cube map layer or face target in
// the store methods.
static_assert(std::size(kCubeFaceSuffixes) == 6, "one suffix per cube face, in GL face order");

// Counts the levels below the base one, halving the longer side down to 1: 256x64 gives 8, 5x3
// gives 2 (5, 2, 1) and 1x1 gives 0. GL's storage calls count the base level too, hence the
// `mipmaps + 1` there.
int fullChainLevels(uint32 width, uint32 height)
{
    int levels = 0;
    for (uint32 size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}
} // namespace

GLTexture::GLTexture(ResourceManager* creator, const String& name, ResourceHandle handle,
                     const String& group, bool isManual, bool es)
    : Texture(creator, name, handle, group, isManual), mES(es)
{
}

GLTexture::~GLTexture()
{
    deleteHandle();
}

void GLTexture::deleteHandle()
{
    // Can be called repeatedly, as the handle is zeroed and a zero handle is skipped. The deletion
    // is passed to mOwner, the owner recorded when the handle was made, rather than being issued
    // directly.
    if (mHandle)
        mOwner.destroy([&] { glDeleteTextures(1, &mHandle); });
    mHandle = 0;
}

unsigned int GLTexture::getGLTarget() const
{
    switch (mTextureType)
    {
    case TEX_TYPE_1D:
        return GL_TEXTURE_1D;
    case TEX_TYPE_2D:
        return GL_TEXTURE_2D;
    case TEX_TYPE_3D:
        return GL_TEXTURE_3D;
    case TEX_TYPE_CUBE_MAP:
        return GL_TEXTURE_CUBE_MAP;
    }
    return GL_TEXTURE_2D;
}

std::array<String, 6> GLTexture::getCubeFaceNames(const String& name)
{
    // A dot counts as the start of an extension when it comes after the last slash. "sky/dusk.png"
    // gives "sky/dusk_px.png" and so on, while "v1.2/dusk" has its dot in the folder and gives
    // "v1.2/dusk_px".
    const String::size_type dot = name.find_last_of('.');
    const String::size_type slash = name.find_last_of('/');
    const bool hasExtension = dot != String::npos && (slash == String::npos || dot > slash);
    const String base = hasExtension ? name.substr(0, dot) : name;
    const String extension = hasExtension ? name.substr(dot) : String();
    std::array<String, 6> faces;
    for (std::size_t i = 0; i < faces.size(); ++i)
        faces[i] = base + kCubeFaceSuffixes[i] + extension;
    return faces;
}

// Procedural names are generated without touching the resource group. Other names are read from
// this texture's group and decoded as PNG, with the dimension limit lowered to what the driver
// allows for this texture type.
Image GLTexture::readImage(const String& name) const
{
    if (Image::isProceduralName(name))
        return Image::createProcedural(name);
    const String bytes = ResourceGroupManager::getSingleton().openResourceAsString(name, mGroup);
    // An image GL cannot hold is refused from its header, before it is decoded.
    GLint maxSize = 0;
    glGetIntegerv(mTextureType == TEX_TYPE_CUBE_MAP ? GL_MAX_CUBE_MAP_TEXTURE_SIZE
                                                    : GL_MAX_TEXTURE_SIZE,
                  &maxSize);
    Image::Limits limits;
    // If the query yields nothing, maxSize stays 0 and the default limit applies.
    if (maxSize > 0)
        limits.maxDimension = std::min(limits.maxDimension, uint32(maxSize));
    return Image::decodePNG(bytes.data(), bytes.size(), name, limits);
}

void GLTexture::loadImpl()
{
    std::vector<Image> faces;
    switch (mTextureType)
    {
    case TEX_TYPE_1D:
        if (mES)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "texture '" + mName + "': OpenGL ES has no 1D textures",
                        "GLTexture::loadImpl");
        faces.push_back(readImage(mName));
        break;
    case TEX_TYPE_2D:
        faces.push_back(readImage(mName));
        break;
    case TEX_TYPE_CUBE_MAP:
        if (Image::isProceduralName(mName))
            faces.assign(6, Image::createProcedural(mName));
        else
            for (const String& face : getCubeFaceNames(mName))
                faces.push_back(readImage(face));
        // Comparing with the first face and testing each face for squareness covers the whole set,
        // because GL needs square faces of one size in a cube map's storage. A procedural image is
        // copied to all six faces and has to be square as well.
        for (const Image& face : faces)
            if (face.getWidth() != faces[0].getWidth() ||
                face.getHeight() != faces[0].getHeight() || face.getWidth() != face.getHeight())
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "the six faces of cube map '" + mName +
                                "' must be square and of one size",
                            "GLTexture::loadImpl");
        break;
    case TEX_TYPE_3D:
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "texture '" + mName +
                        "': 3D textures are not supported by the GL render system",
                    "GLTexture::loadImpl");
    }
    upload(faces);
}

// Expects at least one image, all of one size. The members that describe the texture are updated
// after the GL error check, so a failed upload leaves the former size and mipmap count in place,
// but no GL object.
void GLTexture::upload(const std::vector<Image>& faces)
{
    const Image& first = faces.front();
    const uint32 width = first.getWidth();
    // A 1D texture uses the top row of its image, whatever the image's height.
    const uint32 height = mTextureType == TEX_TYPE_1D ? 1 : first.getHeight();
    int requested = mNumMipmaps;
    if (requested == MIP_DEFAULT)
        requested = TextureManager::getSingletonPtr()
                        ? TextureManager::getSingleton().getDefaultNumMipmaps()
                        : MIP_UNLIMITED;
    // Keeps the count within the chain that the size permits: for 256x64, a request of 20 becomes
    // 8, and a negative one becomes 0.
    const int mipmaps = std::clamp(requested, 0, fullChainLevels(width, height));

    // The old handle must go through the old owner before a new owner is recorded for the handle
    // created below.
    deleteHandle();
    mOwner = GLObjectOwner();
    // Serials start at 1 because the sampler bank uses 0 for a unit without a texture.
    static uint64 nextSerial = 1;
    mSerial = nextSerial++;
    // The images are tightly packed in memory. Unpack settings left by other code would skew the
    // rows, and a bound unpack buffer would turn the data pointers into offsets.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (mES)
        storeByBinding(faces, mipmaps, width, height);
    else
        storeByDirectAccess(faces, mipmaps, width, height);
    try
    {
        checkGLErrors("uploading texture '" + mName + "' (" + std::to_string(width) + "x" +
                          std::to_string(height) + ")",
                      "GLTexture::upload");
    }
    catch (const RenderingAPIException&)
    {
        // Without a handle the texture counts as not loaded for GLSamplerBank::bind, so a
        // half-filled object is not sampled.
        deleteHandle();
        throw;
    }

    mWidth = width;
    mHeight = height;
    mDepth = 1;
    // Now holds the real count instead of the requested one; the sampler bank reads it to choose
    // between mipmapped and plain filters.
    mNumMipmaps = mipmaps;
    mHasAlpha = false;
    // Looks at every fourth byte from index 3, the alpha of each RGBA pixel, and stops at the
    // first one that is not fully opaque.
    for (const Image& face : faces)
        for (std::size_t i = 3; i < face.getSize() && !mHasAlpha; i += 4)
            mHasAlpha = face.getData()[i] != 255;
}

void GLTexture::storeByDirectAccess(const std::vector<Image>& faces, int mipmaps, uint32 width,
                                    uint32 height)
{
    glCreateTextures(getGLTarget(), 1, &mHandle);
    // Rows go up in image order: GL's row 0 (t = 0) is the image's top row.
    switch (mTextureType)
    {
    case TEX_TYPE_1D:
        glTextureStorage1D(mHandle, mipmaps + 1, GL_RGBA8, GLsizei(width));
        glTextureSubImage1D(mHandle, 0, 0, GLsizei(width), GL_RGBA, GL_UNSIGNED_BYTE,
                            faces.front().getData());
        break;
    case TEX_TYPE_2D:
        glTextureStorage2D(mHandle, mipmaps + 1, GL_RGBA8, GLsizei(width), GLsizei(height));
        glTextureSubImage2D(mHandle, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA,
                            GL_UNSIGNED_BYTE, faces.front().getData());
        break;
    case TEX_TYPE_CUBE_MAP:
        // One call allocates all six faces. Direct state access then addresses a face as a layer,
        // which is why the upload below uses the 3D variant with the face number as its z offset.
        glTextureStorage2D(mHandle, mipmaps + 1, GL_RGBA8, GLsizei(width), GLsizei(height));
        for (std::size_t face = 0; face < faces.size(); ++face)
            glTextureSubImage3D(mHandle, 0, 0, 0, GLint(face), GLsizei(width), GLsizei(height), 1,
                                GL_RGBA, GL_UNSIGNED_BYTE, faces[face].getData());
        break;
    case TEX_TYPE_3D:
        break;
    }
    glTextureParameteri(mHandle, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits sampling to the levels that exist. Mipmaps are generated last because they are
    // computed from the base level filled above.
    glTextureParameteri(mHandle, GL_TEXTURE_MAX_LEVEL, mipmaps);
    if (mipmaps > 0)
        glGenerateTextureMipmap(mHandle);
}

// Handles 2D and cube textures, as loadImpl refuses the other types on ES. Each cube face has its
// own target, and these follow one another from GL_TEXTURE_CUBE_MAP_POSITIVE_X, so face 3 is the
// negative y side.
void GLTexture::storeByBinding(const std::vector<Image>& faces, int mipmaps, uint32 width,
                               uint32 height)
{
    // Rows go up in image order as above. The active unit gets its texture back: the sampler bank
    // remembers what each unit holds.
    const GLenum target = getGLTarget();
    // The binding must be queried for the same target that is replaced below, since a unit holds a
    // separate binding for each target.
    GLint previous = 0;
    glGetIntegerv(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP
                                                : GL_TEXTURE_BINDING_2D,
                  &previous);
    glGenTextures(1, &mHandle);
    glBindTexture(target, mHandle);
    glTexStorage2D(target, mipmaps + 1, GL_RGBA8, GLsizei(width), GLsizei(height));
    for (std::size_t face = 0; face < faces.size(); ++face)
        glTexSubImage2D(
            target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target,
            0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE,
            faces[face].getData());
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipmaps);
    if (mipmaps > 0)
        glGenerateMipmap(target);
    glBindTexture(target, GLuint(previous));
}

void GLTexture::unloadImpl()
{
    // Size, mipmap count and serial keep their values. The zero handle is what tells the sampler
    // bank that there is nothing to bind.
    deleteHandle();
}

Texture* GLTextureFactory::create(ResourceManager* creator, const String& name,
                                  ResourceHandle handle, const String& group, bool isManual)
{
    // The factory's mES decides for the texture's lifetime which upload path it takes and whether
    // 1D textures are refused.
    return new GLTexture(creator, name, handle, group, isManual, mES);
}

} // namespace Vesk
