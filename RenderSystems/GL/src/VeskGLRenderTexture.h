#pragma once
// An off-screen render target: a framebuffer object with an RGBA8 colour and a 24-bit depth
// renderbuffer, of any size the driver allows, read back into an Image (top row first).
// Desktop contexts make it by direct state access; OpenGL ES, which has none, by binding.

#include "VeskImage.h"
#include "VeskPrerequisites.h"

namespace Vesk
{
class GLRenderTexture
{
public:
    /// Needs a current GLContext. Throws InvalidParametersException for a zero size or one
    /// beyond GL_MAX_RENDERBUFFER_SIZE, RenderingAPIException if the framebuffer is incomplete.
    /// `es`: the current context is OpenGL ES.
    GLRenderTexture(uint32 width, uint32 height, bool es = false);
    ~GLRenderTexture();
    GLRenderTexture(const GLRenderTexture&) = delete;
    GLRenderTexture& operator=(const GLRenderTexture&) = delete;

    uint32 getWidth() const { return mWidth; }
    uint32 getHeight() const { return mHeight; }

    /// Makes this the draw and read framebuffer and sets the viewport to all of it.
    void bind();
    /// Reads the colour buffer back; row 0 of the image is the top of the picture.
    Image readPixels();

private:
    uint32 mWidth;
    uint32 mHeight;
    unsigned int mFramebuffer = 0;
    unsigned int mColour = 0;
    unsigned int mDepth = 0;
};

} // namespace Vesk
