#include "VeskGLContext.h"

#include "VeskException.h"
#include "VeskGLPrerequisites.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

namespace Vesk
{
namespace
{
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

String eglErrorText(EGLint error)
{
    std::ostringstream os;
    os << "EGL error 0x" << std::hex << error;
    return os.str();
}

[[noreturn]] void fail(const String& what)
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "headless OpenGL is not available: " + what,
                "GLContext::GLContext");
}

// EGL keeps one display per platform and process; it is terminated when its last context goes.
int gLiveContexts = 0;

const char* safeString(const GLubyte* text)
{
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

GLContext::GLContext()
{
    // llvmpipe unless the caller chose otherwise: reference images must not depend on the GPU.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
        !hasExtension(clientExtensions, "EGL_EXT_platform_base"))
        fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless is missing; install "
             "Mesa's EGL, libegl-mesa0)");
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        fail("eglGetPlatformDisplayEXT is missing from EGL");

    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint eglMajor = 0, eglMinor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &eglMajor, &eglMinor))
        fail("the EGL surfaceless display cannot be initialised (" + eglErrorText(eglGetError()) +
             "; is Mesa's EGL driver, libegl-mesa0, installed?)");
    mDisplay = display;
    ++gLiveContexts;
    mInfo.eglVendor = eglQueryString(display, EGL_VENDOR);
    mInfo.eglVersion = eglQueryString(display, EGL_VERSION);

    if (!eglBindAPI(EGL_OPENGL_API))
    {
        release();
        fail("EGL cannot bind desktop OpenGL (" + eglErrorText(eglGetError()) + ")");
    }

    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    EGLConfig config = nullptr;
    if (!hasExtension(displayExtensions, "EGL_KHR_no_config_context"))
    {
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
        {
            release();
            fail("EGL offers no configuration for desktop OpenGL");
        }
    }

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        RequiredMajor,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        RequiredMinor,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        const EGLint error = eglGetError();
        release();
        fail("the driver cannot create an OpenGL " + std::to_string(RequiredMajor) + "." +
             std::to_string(RequiredMinor) + " compatibility profile context (" +
             eglErrorText(error) +
             "; Mesa 20 or newer with llvmpipe, libgl1-mesa-dri, provides it)");
    }
    mContext = context;
    mConfig = config;
    mAttributes.assign(std::begin(contextAttributes), std::end(contextAttributes));
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        const EGLint error = eglGetError();
        release();
        fail("the context cannot be made current without a surface (" + eglErrorText(error) + ")");
    }

    mInfo.glVendor = safeString(glGetString(GL_VENDOR));
    mInfo.glRenderer = safeString(glGetString(GL_RENDERER));
    mInfo.glVersion = safeString(glGetString(GL_VERSION));
    glGetIntegerv(GL_MAJOR_VERSION, &mInfo.major);
    glGetIntegerv(GL_MINOR_VERSION, &mInfo.minor);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    mInfo.compatibilityProfile = (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    if (mInfo.major * 10 + mInfo.minor < RequiredMajor * 10 + RequiredMinor ||
        !mInfo.compatibilityProfile)
    {
        const String version = mInfo.glVersion;
        release();
        fail("OpenGL " + std::to_string(RequiredMajor) + "." + std::to_string(RequiredMinor) +
             " compatibility profile is required, the driver gives '" + version + "'");
    }
}

GLContext::~GLContext()
{
    release();
}

std::unique_ptr<GLContext> GLContext::createSharedContext() const
{
    static_assert(sizeof(EGLint) == sizeof(int), "the attributes are kept as ints");
    EGLContext context = eglCreateContext(mDisplay, mConfig, mContext, mAttributes.data());
    if (context == EGL_NO_CONTEXT)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "the driver cannot create a context sharing with the render system's (" +
                        eglErrorText(eglGetError()) + ")",
                    "GLContext::createSharedContext");
    std::unique_ptr<GLContext> shared(new GLContext(Shared{}));
    shared->mDisplay = mDisplay;
    shared->mConfig = mConfig;
    shared->mContext = context;
    shared->mAttributes = mAttributes;
    shared->mInfo = mInfo;
    ++gLiveContexts;
    return shared;
}

void GLContext::makeCurrent()
{
    if (!eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "making the context current failed (" + eglErrorText(eglGetError()) + ")",
                    "GLContext::makeCurrent");
}

void GLContext::ensureCurrent()
{
    if (eglGetCurrentContext() != mContext)
        makeCurrent();
}

void GLContext::release()
{
    if (!mDisplay)
        return;
    // A context that shares with another one may go while the other one is current here.
    if (!mContext || eglGetCurrentContext() == mContext)
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (mContext)
        eglDestroyContext(mDisplay, mContext);
    if (--gLiveContexts == 0)
        eglTerminate(mDisplay);
    mContext = nullptr;
    mDisplay = nullptr;
}

} // namespace Vesk
