/*
 * Owns a depth-only framebuffer and the square depth texture behind it. The constructor builds
 * both or throws, bindAndClear makes the framebuffer the current target for the draws that follow,
 * and readDepth copies the stored depths back to the CPU. Nothing here restores the earlier
 * framebuffer, viewport or other GL state, so rendering to another target afterwards has to set
 * its own.
 */
#include "VeskGLShadowTexture.h"

#include "VeskException.h"
#include "VeskGLPrerequisites.h"

#include <iterator>

namespace Vesk
{
namespace
{
// Indexed by ShadowTextureFormat.
const GLenum kDepthFormats[] = {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT24};
static_assert(std::size(kDepthFormats) == STF_DEPTH24 + 1, "one GL format per shadow format");
} // namespace

GLShadowTexture::GLShadowTexture(const ShadowTextureConfig& config) : mConfig(config)
{
    const GLsizei size = GLsizei(config.size);
    glCreateTextures(GL_TEXTURE_2D, 1, &mTexture);
    glTextureStorage2D(mTexture, 1, kDepthFormats[config.format], size, size);
    glTextureParameteri(mTexture, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glCreateFramebuffers(1, &mFramebuffer);
    glNamedFramebufferTexture(mFramebuffer, GL_DEPTH_ATTACHMENT, mTexture, 0);
    glNamedFramebufferDrawBuffer(mFramebuffer, GL_NONE);
    glNamedFramebufferReadBuffer(mFramebuffer, GL_NONE);
    const GLenum status = glCheckNamedFramebufferStatus(mFramebuffer, GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        // A constructor that throws gets no destructor call, so both objects are deleted here.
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
    // glClear obeys the scissor box and the depth mask; either one left over from earlier drawing
    // could keep old depths in the texture.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
}

std::vector<float> GLShadowTexture::readDepth() const
{
    const size_t size = mConfig.size;
    std::vector<float> depth(size * size);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // With a pixel pack buffer bound, GL would take the pointer below as an offset into it.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGetTextureImage(mTexture, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                      GLsizei(depth.size() * sizeof(float)), depth.data());
    return depth;
}
} // namespace Vesk
