#pragma once
// A shadow texture: a square depth texture (32-bit float or 24-bit depth) behind a framebuffer
// object without colour, rendered by the casters and sampled by the receivers as a plain 2D
// texture whose first channel is the depth (no comparison mode; receivers filter and compare
// themselves).

#include "VeskRenderSystem.h"

namespace Vesk
{
class GLShadowTexture
{
public:
    /// Needs a current context (`es`: an OpenGL ES one, which has no direct state access).
    /// Raises RenderingAPIException if the framebuffer is incomplete.
    explicit GLShadowTexture(const ShadowTextureConfig& config, bool es = false);
    ~GLShadowTexture();
    GLShadowTexture(const GLShadowTexture&) = delete;
    GLShadowTexture& operator=(const GLShadowTexture&) = delete;

    const ShadowTextureConfig& getConfig() const { return mConfig; }
    unsigned int getGLHandle() const { return mTexture; }

    /// Makes it the draw framebuffer with a viewport over all of it and clears the depth to 1.
    void bindAndClear();
    /// Reads the depth back as floats, row 0 = the top of the picture (v = 0). ES reads it
    /// through GL_NV_read_depth (RenderingAPIException without it).
    std::vector<float> readDepth() const;

private:
    ShadowTextureConfig mConfig;
    bool mES;
    unsigned int mTexture = 0;
    unsigned int mFramebuffer = 0;
};
} // namespace Vesk
