/*
 * Creates a depth texture with its framebuffer, prepares it for a casters' pass and copies its
 * depth back to memory. The constructor and readDepth each have two paths, direct state access for
 * desktop GL and bind-and-edit for ES, while bindAndClear is the same for both. A finished object
 * owns both GL names until its destructor, which therefore needs the GL context to be current.
 */
#include "VeskGLShadowTexture.h"

#include "VeskException.h"
#include "VeskGLError.h"
#include "VeskGLPrerequisites.h"

#include <iterator>

namespace Vesk
{
namespace
{
// Indexed by ShadowTextureFormat.
const GLenum kDepthFormats[] = {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT24};
// The format is used as an index into the table, so it must cover every value up to STF_DEPTH24.
static_assert(std::size(kDepthFormats) == STF_DEPTH24 + 1, "one GL format per shadow format");
} // namespace

GLShadowTexture::GLShadowTexture(const ShadowTextureConfig& config, bool es)
    : mConfig(config), mES(es)
{
    const GLsizei size = GLsizei(config.size);
    GLenum status = 0;
    if (es)
    {
        // The active unit gets its texture back: the sampler bank remembers what it holds. The
        // framebuffer stays bound: bindAndClear follows.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexStorage2D(GL_TEXTURE_2D, 1, kDepthFormats[config.format], size, size);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, mTexture, 0);
        // There is no colour attachment, so drawing and reading of colour are both turned off.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    else
    {
        glCreateTextures(GL_TEXTURE_2D, 1, &mTexture);
        glTextureStorage2D(mTexture, 1, kDepthFormats[config.format], size, size);
        glTextureParameteri(mTexture, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glCreateFramebuffers(1, &mFramebuffer);
        glNamedFramebufferTexture(mFramebuffer, GL_DEPTH_ATTACHMENT, mTexture, 0);
        glNamedFramebufferDrawBuffer(mFramebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(mFramebuffer, GL_NONE);
        status = glCheckNamedFramebufferStatus(mFramebuffer, GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        // The destructor does not run for an object whose constructor throws, so the two GL names
        // have to be released here.
        glDeleteFramebuffers(1, &mFramebuffer);
        glDeleteTextures(1, &mTexture);
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "shadow texture " + std::to_string(size) + "x" + std::to_string(size) +
                        " is incomplete (status " + std::to_string(status) + ")",
                    "GLShadowTexture::GLShadowTexture");
    }
}

GLShadowTexture::~GLShadowTexture()
{
    glDeleteFramebuffers(1, &mFramebuffer);
    glDeleteTextures(1, &mTexture);
}

void GLShadowTexture::bindAndClear()
{
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glViewport(0, 0, GLsizei(mConfig.size), GLsizei(mConfig.size));
    // The scissor rectangle and the depth mask both apply to glClear. With scissoring on, part of
    // the old depth would remain, and with the mask off nothing would be cleared. Neither state is
    // restored afterwards, nor are the viewport and framebuffer.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
}

std::vector<float> GLShadowTexture::readDepth() const
{
    const size_t size = mConfig.size;
    std::vector<float> depth(size * size);
    glFinish();
    // The result is a tightly packed array, so row padding and a custom row length are turned off.
    // With a pixel pack buffer bound, GL would take the pointer below as an offset into that
    // buffer instead of an address in memory.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!mES)
    {
        // The size is in bytes and bounds what GL may write: a 1024 texture gives 1048576 floats,
        // or 4194304 bytes.
        glGetTextureImage(mTexture, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                          GLsizei(depth.size() * sizeof(float)), depth.data());
        return depth;
    }
    // ES cannot read a texture back; GL_NV_read_depth reads its framebuffer's depth, row 0 at
    // t = 0 as glGetTextureImage does.
    GLint previous = 0;
    // Just the read binding is changed and put back, so a pass that is being drawn keeps its draw
    // framebuffer.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    glReadPixels(0, 0, GLsizei(size), GLsizei(size), GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    checkGLErrors("reading shadow texture depth (OpenGL ES needs GL_NV_read_depth)",
                  "GLShadowTexture::readDepth");
    return depth;
}
} // namespace Vesk
