#include "VeskGLRenderTexture.h"

#include "VeskException.h"
#include "VeskGLPrerequisites.h"

namespace Vesk
{
GLRenderTexture::GLRenderTexture(uint32 width, uint32 height, bool es)
    : mWidth(width), mHeight(height)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width == 0 || height == 0 || width > uint32(maxSize) || height > uint32(maxSize))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "render target size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is outside 1.." + std::to_string(maxSize),
                    "GLRenderTexture::GLRenderTexture");

    GLenum status = 0;
    if (es)
    {
        // The framebuffer stays bound: bind() follows.
        glGenRenderbuffers(1, &mColour);
        glBindRenderbuffer(GL_RENDERBUFFER, mColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
        glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(width),
                              GLsizei(height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    else
    {
        glCreateRenderbuffers(1, &mColour);
        glNamedRenderbufferStorage(mColour, GL_RGBA8, GLsizei(width), GLsizei(height));
        glCreateRenderbuffers(1, &mDepth);
        glNamedRenderbufferStorage(mDepth, GL_DEPTH_COMPONENT24, GLsizei(width), GLsizei(height));
        glCreateFramebuffers(1, &mFramebuffer);
        glNamedFramebufferRenderbuffer(mFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       mColour);
        glNamedFramebufferRenderbuffer(mFramebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
        status = glCheckNamedFramebufferStatus(mFramebuffer, GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        glDeleteFramebuffers(1, &mFramebuffer);
        glDeleteRenderbuffers(1, &mColour);
        glDeleteRenderbuffers(1, &mDepth);
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "framebuffer " + std::to_string(width) + "x" + std::to_string(height) +
                        " is incomplete (status " + std::to_string(status) + ")",
                    "GLRenderTexture::GLRenderTexture");
    }
}

GLRenderTexture::~GLRenderTexture()
{
    glDeleteFramebuffers(1, &mFramebuffer);
    glDeleteRenderbuffers(1, &mColour);
    glDeleteRenderbuffers(1, &mDepth);
}

void GLRenderTexture::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    // glDrawBuffers: ES has no glDrawBuffer.
    const GLenum colour = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &colour);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, GLsizei(mWidth), GLsizei(mHeight));
}

Image GLRenderTexture::readPixels()
{
    Image image(mWidth, mHeight);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // RGBA and unsigned bytes are the one read format ES guarantees for a normalised RGBA8
    // buffer, and the one the desktop kinds read too.
    glReadPixels(0, 0, GLsizei(mWidth), GLsizei(mHeight), GL_RGBA, GL_UNSIGNED_BYTE,
                 image.getData());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    // GL's row 0 is the bottom of the picture.
    image.flipVertically();
    return image;
}

} // namespace Vesk
