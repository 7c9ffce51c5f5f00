/*
 * Creates headless OpenGL or OpenGL ES contexts on EGL's surfaceless platform and tracks which one
 * is current on the calling thread. The constructor runs from platform check to display, API,
 * configuration, context and a check of what the driver really gave, undoing its work through
 * release() before it throws. Contexts share one EGL display, kept alive by gLiveContexts, while
 * the thread-local gCurrent lets getCurrent() name the owning object and not just the EGL handle.
 * GLContextScope switches contexts for a block, and GLObjectOwner records the context that is
 * current when it is built.
 */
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
// Matches whole space-separated names only. Looking for "EGL_KHR_image" in "EGL_KHR_image_base
// EGL_KHR_image", the first hit is followed by '_' and rejected; the search moves on 13 characters
// and accepts the second. A null list, which EGL returns when the query fails, counts as having no
// extensions.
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

// EGL's error codes are listed in hexadecimal, so 12297 reads "EGL error 0x3009".
String eglErrorText(EGLint error)
{
    std::ostringstream os;
    os << "EGL error 0x" << std::hex << error;
    return os.str();
}

// Throws out of the constructor, so ~GLContext() does not run: once mDisplay is set, release() has
// to come before this call.
[[noreturn]] void fail(const String& what)
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "headless OpenGL is not available: " + what,
                "GLContext::GLContext");
}

// EGL keeps one display per platform and process; it is terminated when its last context goes.
int gLiveContexts = 0;

// What makeCurrent last made current on this thread (EGL's current context is per thread too).
thread_local std::weak_ptr<GLContext> gCurrent;

// glGetString returns null on an error, and building a String from null is undefined behaviour.
const char* safeString(const GLubyte* text)
{
    return text ? reinterpret_cast<const char*>(text) : "";
}

// What one kind asks of EGL and what its error messages say. renderableBit matters only when a
// configuration has to be chosen.
struct ContextKindEntry
{
    const char* name;
    EGLenum api;
    const char* apiName;
    EGLint renderableBit;
    EGLint major;
    EGLint minor;
    /// EGL_CONTEXT_OPENGL_PROFILE_MASK's value; 0 for ES, which has no profiles.
    EGLint profileBit;
    const char* description;
};

// Indexed by GLContextKind.
const ContextKindEntry kContextKinds[] = {
    {"compatibility", EGL_OPENGL_API, "desktop OpenGL", EGL_OPENGL_BIT, GLContext::RequiredMajor,
     GLContext::RequiredMinor, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
     "an OpenGL 4.5 compatibility profile"},
    {"core", EGL_OPENGL_API, "desktop OpenGL", EGL_OPENGL_BIT, GLContext::RequiredMajor,
     GLContext::RequiredMinor, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, "an OpenGL 4.5 core profile"},
    {"es", EGL_OPENGL_ES_API, "OpenGL ES", EGL_OPENGL_ES3_BIT, 3, 2, 0, "an OpenGL ES 3.2"},
};
// Checks the length only; entries must be kept in the enumerators' order by hand.
static_assert(std::size(kContextKinds) == std::size_t(GLContextKind::ES) + 1,
              "one entry per context kind");

} // namespace

const char* getGLContextKindName(GLContextKind kind)
{
    return kContextKinds[std::size_t(kind)].name;
}

GLContext::GLContext(GLContextKind kind, const GLContext* shareWith)
{
    const ContextKindEntry& wanted = kContextKinds[std::size_t(kind)];
    mInfo.kind = kind;
    if (shareWith)
        mShareGroup = shareWith->mShareGroup;
    // The handle of shareWith goes to eglCreateContext below, so a mismatch is refused here,
    // before any EGL state exists that would need undoing.
    if (shareWith && shareWith->getKind() != kind)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    String("a ") + wanted.name + " context cannot share the objects of a " +
                        kContextKinds[std::size_t(shareWith->getKind())].name + " context",
                    "GLContext::GLContext");
    // llvmpipe unless the caller chose otherwise: reference images must not depend on the GPU.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    // Without a display this query gives the client extensions, which tell what platforms can be
    // asked for before one is opened.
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
    // From here on release() has work to do: it returns at once while mDisplay is null, so the
    // count goes up only together with it.
    mDisplay = display;
    ++gLiveContexts;
    mInfo.eglVendor = eglQueryString(display, EGL_VENDOR);
    mInfo.eglVersion = eglQueryString(display, EGL_VERSION);

    // eglCreateContext makes a context for the API bound on this thread, so this must come first.
    if (!eglBindAPI(wanted.api))
    {
        release();
        fail(String("EGL cannot bind ") + wanted.apiName + " (" + eglErrorText(eglGetError()) +
             ")");
    }

    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    EGLConfig config = nullptr;
    // With the extension, the null config is a legal argument to eglCreateContext; without it a
    // real configuration is needed.
    if (!hasExtension(displayExtensions, "EGL_KHR_no_config_context"))
    {
        // A surface type mask of 0 demands no window or pbuffer support, as nothing is ever drawn
        // to an EGL surface.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE,
                                           wanted.renderableBit, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
        {
            release();
            fail(String("EGL offers no configuration for ") + wanted.apiName);
        }
    }

    // ES contexts have no profile; the attribute list ends before it.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        wanted.major,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        wanted.minor,
                                        wanted.profileBit ? EGL_CONTEXT_OPENGL_PROFILE_MASK
                                                          : EGL_NONE,
                                        wanted.profileBit,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(
        display, config, shareWith ? shareWith->mContext : EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        // Read before release(), whose own EGL calls would replace the error.
        const EGLint error = eglGetError();
        release();
        fail(String("the driver cannot create ") + wanted.description + " context (" +
             eglErrorText(error) +
             "; Mesa 20 or newer with llvmpipe, libgl1-mesa-dri, provides it)");
    }
    mContext = context;
    // EGL is called directly because weak_from_this() is still empty during construction. gCurrent
    // is left alone, so getCurrent() names this context only after makeCurrent() or
    // ensureCurrent().
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        const EGLint error = eglGetError();
        release();
        fail("the context cannot be made current without a surface (" + eglErrorText(error) + ")");
    }

    mInfo.glVendor = safeString(glGetString(GL_VENDOR));
    mInfo.glRenderer = safeString(glGetString(GL_RENDERER));
    mInfo.glVersion = safeString(glGetString(GL_VERSION));
    mInfo.shadingLanguageVersion = safeString(glGetString(GL_SHADING_LANGUAGE_VERSION));
    glGetIntegerv(GL_MAJOR_VERSION, &mInfo.major);
    glGetIntegerv(GL_MINOR_VERSION, &mInfo.minor);
    // Stays 0 for ES, which leaves compatibilityProfile false.
    GLint profile = 0;
    if (wanted.profileBit)
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    mInfo.compatibilityProfile = (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    GLint extensionCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensionCount);
    for (GLint i = 0; i < extensionCount && !mInfo.spirv; ++i)
        mInfo.spirv =
            std::strcmp(safeString(glGetStringi(GL_EXTENSIONS, GLuint(i))), "GL_ARB_gl_spirv") == 0;
    const bool isES = mInfo.glVersion.compare(0, 9, "OpenGL ES") == 0;
    const bool rightProfile = wanted.profileBit ? (profile & wanted.profileBit) != 0 : isES;
    // Newer versions pass: for ES 3.2 the bound is 32, so 3.1 (31) is refused. The profile is
    // checked apart from the version, since a sufficient version alone does not prove the
    // requested kind.
    if (mInfo.major * 10 + mInfo.minor < wanted.major * 10 + wanted.minor || !rightProfile)
    {
        const String version = mInfo.glVersion;
        release();
        fail(String(wanted.description) + " is required, the driver gives '" + version + "'");
    }
}

GLContext::~GLContext()
{
    release();
}

void GLContext::makeCurrent()
{
    if (!eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "making the context current failed (" + eglErrorText(eglGetError()) + ")",
                    "GLContext::makeCurrent");
    gCurrent = weak_from_this();
}

// Skips the EGL switch when the context is already current, but still repairs gCurrent, for
// instance on the first call after construction.
void GLContext::ensureCurrent()
{
    if (eglGetCurrentContext() != mContext)
        makeCurrent();
    else if (gCurrent.lock().get() != this)
        gCurrent = weak_from_this();
}

// Null when this thread has made no context current through makeCurrent() or ensureCurrent(), when
// that context is gone, or when EGL has another one current.
std::shared_ptr<GLContext> GLContext::getCurrent()
{
    std::shared_ptr<GLContext> current = gCurrent.lock();
    // Current in EGL still (a context made current behind our back is not ours to name).
    if (current && eglGetCurrentContext() != current->mContext)
        return nullptr;
    return current;
}

// The previous state is saved in the initialisers, before ensureCurrent() changes both EGL's
// context and gCurrent.
GLContextScope::GLContextScope(GLContext& context)
    : mPreviousDisplay(eglGetCurrentDisplay()), mPreviousContext(eglGetCurrentContext()),
      mPreviousOwner(gCurrent)
{
    context.ensureCurrent();
}

GLContextScope::~GLContextScope()
{
    // Nothing to switch back, as when the scope was entered with its context already current.
    if (mPreviousContext == eglGetCurrentContext())
        return;
    if (mPreviousContext != EGL_NO_CONTEXT)
        eglMakeCurrent(mPreviousDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mPreviousContext);
    else
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Restored along with EGL's context, so that getCurrent() agrees with it again.
    gCurrent = mPreviousOwner;
}

// Serves the destructor and the constructor's failure paths; clearing mDisplay at the end makes a
// second call do nothing.
void GLContext::release()
{
    if (!mDisplay)
        return;
    // Another context current on this thread stays current.
    if (!mContext || eglGetCurrentContext() == mContext)
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (mContext)
        eglDestroyContext(mDisplay, mContext);
    // eglTerminate would invalidate the other contexts on the shared display: with two alive, the
    // first release counts 2 to 1 and leaves it, the second reaches 0 and terminates.
    if (--gLiveContexts == 0)
        eglTerminate(mDisplay);
    mContext = nullptr;
    mDisplay = nullptr;
}

// Holds the context weakly, so the owner does not prolong its life. With no tracked current
// context, mContext is empty and mShareGroup is not assigned.
GLObjectOwner::GLObjectOwner() : mContext(GLContext::getCurrent())
{
    if (const std::shared_ptr<GLContext> context = mContext.lock())
        mShareGroup = context->getShareGroup();
}

} // namespace Vesk
