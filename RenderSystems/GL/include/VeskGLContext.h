#pragma once
// A headless OpenGL context: Mesa's EGL surfaceless platform, an OpenGL 4.5 compatibility
// profile context with no window and no default framebuffer. Drawing goes into framebuffer
// objects (GLRenderTexture). Software rendering (llvmpipe) is selected unless the environment
// already sets LIBGL_ALWAYS_SOFTWARE, so images are the same on machines with and without a GPU.

#include "VeskPrerequisites.h"

namespace Vesk
{
class GLContext
{
public:
    struct Info
    {
        String eglVendor;
        String eglVersion;
        String glVendor;
        String glRenderer;
        String glVersion;
        int major = 0;
        int minor = 0;
        bool compatibilityProfile = false;
    };

    /// Opens the surfaceless display, creates the context and makes it current. Throws
    /// RenderingAPIException with one message naming what is missing (EGL display, the
    /// surfaceless platform, desktop GL, the 4.5 compatibility profile) when it cannot.
    GLContext();
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    void makeCurrent();
    /// Makes the context current unless it already is (two render systems may coexist).
    void ensureCurrent();
    const Info& getInfo() const { return mInfo; }

    /// The version the renderer needs.
    static constexpr int RequiredMajor = 4;
    static constexpr int RequiredMinor = 5;

private:
    void release();

    void* mDisplay = nullptr;
    void* mContext = nullptr;
    Info mInfo;
};

} // namespace Vesk
