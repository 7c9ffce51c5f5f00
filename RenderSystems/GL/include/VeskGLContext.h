#pragma once
// A headless OpenGL context: Mesa's EGL surfaceless platform, a context with no window and no
// default framebuffer. Drawing goes into framebuffer objects (GLRenderTexture). Software
// rendering (llvmpipe) is selected unless the environment already sets LIBGL_ALWAYS_SOFTWARE,
// so images are the same on machines with and without a GPU.
//
// A context is of one kind (GLContextKind): the OpenGL 4.5 compatibility profile (the
// fixed-function reference), the 4.5 core profile, or OpenGL ES 3.2. A context may share its
// objects (buffers, textures, programs) with an earlier one of the same kind, e.g. one made
// for a worker thread that compiles programs while the first draws.
//
// GL objects belong to the context that made them, and GL names are numbers every context
// reuses: objects that outlive the moment they were made (programs) remember their context
// (getCurrent) and are deleted in it (GLContextScope), never in whichever is current then.

#include "VeskPrerequisites.h"

#include <memory>

namespace Vesk
{
/// The kinds of context the GL render system draws in, and the languages each runs.
enum class GLContextKind
{
    /// OpenGL 4.5 compatibility profile: the fixed-function pipeline, "glsl", "hlsl", "cg".
    Compatibility,
    /// OpenGL 4.5 core profile: "glsl330", and "spirv" through GL_ARB_gl_spirv.
    Core,
    /// OpenGL ES 3.2: "glsles300" and "glsles100".
    ES
};

/// "compatibility", "core" or "es".
const char* getGLContextKindName(GLContextKind kind);

class GLContext : public std::enable_shared_from_this<GLContext>
{
public:
    struct Info
    {
        GLContextKind kind = GLContextKind::Compatibility;
        String eglVendor;
        String eglVersion;
        String glVendor;
        String glRenderer;
        String glVersion;
        String shadingLanguageVersion;
        int major = 0;
        int minor = 0;
        bool compatibilityProfile = false;
        /// GL_ARB_gl_spirv: SPIR-V modules can be handed to glShaderBinary.
        bool spirv = false;
    };

    /// Opens the surfaceless display, creates a context of `kind` and makes it current. With
    /// `shareWith` (of the same kind) the new context shares its objects. Throws
    /// RenderingAPIException with one message naming what is missing (EGL display, the
    /// surfaceless platform, the client API, the version or profile) when it cannot.
    explicit GLContext(GLContextKind kind = GLContextKind::Compatibility,
                       const GLContext* shareWith = nullptr);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    void makeCurrent();
    /// Makes the context current unless it already is (two render systems may coexist).
    void ensureCurrent();
    /// The context this thread last made current through makeCurrent or ensureCurrent, when a
    /// shared_ptr owns it (the render system's does); null otherwise.
    static std::shared_ptr<GLContext> getCurrent();
    /// Contexts sharing objects answer the same group (the first context's address; an
    /// identity only).
    const void* getShareGroup() const { return mShareGroup; }
    const Info& getInfo() const { return mInfo; }
    GLContextKind getKind() const { return mInfo.kind; }
    /// True for OpenGL ES, which lacks direct state access and the desktop-only calls.
    bool isES() const { return mInfo.kind == GLContextKind::ES; }

    /// The version the desktop kinds need (ES needs 3.2).
    static constexpr int RequiredMajor = 4;
    static constexpr int RequiredMinor = 5;

private:
    void release();

    friend class GLContextScope;

    void* mDisplay = nullptr;
    void* mContext = nullptr;
    const void* mShareGroup = this;
    Info mInfo;
};

/// Makes a context current for a scope and the previous one current again after it: objects of
/// one context are deleted in it while another may be drawing.
class GLContextScope
{
public:
    explicit GLContextScope(GLContext& context);
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

private:
    void* mPreviousDisplay;
    void* mPreviousContext;
    std::weak_ptr<GLContext> mPreviousOwner;
};

/// The context a GL object was made in, to delete it there: GL names are numbers each context
/// reuses, so deleting one while another context is current would delete that one's object.
class GLObjectOwner
{
public:
    /// Remembers the current context (GLContext::getCurrent).
    GLObjectOwner();
    /// Runs `destroy` with the owning context current (the previous one current again after),
    /// not at all once that context is gone (its objects went with it), in the current context
    /// when none was known.
    template <class Destroy> void destroy(const Destroy& destroy) const
    {
        if (!mShareGroup)
        {
            destroy();
            return;
        }
        const std::shared_ptr<GLContext> context = mContext.lock();
        if (!context)
            return;
        GLContextScope scope(*context);
        destroy();
    }
    /// False when the object was made in a context that shares no objects with `context`.
    bool isUsableIn(const GLContext& context) const
    {
        return !mShareGroup || mShareGroup == context.getShareGroup();
    }

private:
    std::weak_ptr<GLContext> mContext;
    const void* mShareGroup = nullptr;
};

} // namespace Vesk
