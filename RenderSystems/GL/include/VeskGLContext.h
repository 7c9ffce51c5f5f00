#pragma once
// A headless OpenGL context: Mesa's EGL surfaceless platform, an OpenGL 4.5 compatibility
// profile context with no window and no default framebuffer. Drawing goes into framebuffer
// objects (GLRenderTexture). Software rendering (llvmpipe) is selected unless the environment
// already sets LIBGL_ALWAYS_SOFTWARE, so images are the same on machines with and without a GPU.

#include "VeskPrerequisites.h"

#include <memory>
#include <vector>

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

    /// A context of the same kind that shares this one's objects (programs, shaders, textures,
    /// buffers; not framebuffers, vertex arrays or pipelines), for work on another thread. It
    /// is current nowhere; makeCurrent on the thread that uses it. Throws
    /// RenderingAPIException when the driver refuses.
    std::unique_ptr<GLContext> createSharedContext() const;

    void makeCurrent();
    /// Makes the context current unless it already is (two render systems may coexist).
    void ensureCurrent();
    const Info& getInfo() const { return mInfo; }

    /// The version the renderer needs.
    static constexpr int RequiredMajor = 4;
    static constexpr int RequiredMinor = 5;

private:
    struct Shared
    {
    };
    explicit GLContext(Shared) {}
    void release();

    void* mDisplay = nullptr;
    void* mConfig = nullptr;
    void* mContext = nullptr;
    /// What the context was created with, for the contexts that share with it.
    std::vector<int> mAttributes;
    Info mInfo;
};

} // namespace Vesk
