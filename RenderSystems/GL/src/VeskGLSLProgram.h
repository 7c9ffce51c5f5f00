#pragma once
// The "glsl" high-level program of the GL render system. Loading compiles the program's own
// shader object; a program with a main function is then linked as a separable program together
// with the shader objects of the programs its "attach" parameter names (library programs such
// as "FFPLib_Common_VS", created through the HighLevelGpuProgramManager and loaded on demand).
// A library program (no main) is only compiled. Compile and link failures leave
// hasCompileError() true with the log; they never throw.

#include "VeskGLSLProgramObject.h"
#include "VeskHighLevelGpuProgram.h"

#include <memory>
#include <utility>

namespace Vesk
{
class GLSLProgram : public HighLevelGpuProgram
{
public:
    GLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                const String& group, bool isManual);
    ~GLSLProgram() override;

    /// Relinks a loaded program with the new list (its shader object is not compiled again).
    void setAttach(const String& attach) override;

    /// The compiled shader object (null before loading or after a compile error).
    const GLSLShaderObject* getShaderObject() const { return mShader.get(); }
    /// The linked separable program (null for library programs and after errors).
    GLSLSeparableProgram* getSeparableProgram() const { return mProgram.get(); }
    /// True when the source defines main and so is linked into a program of its own.
    bool isLinkable() const { return mLinkable; }
    /// The log of a link that failed while no attach list was set; it is retried when one is
    /// set. Empty otherwise.
    const String& getPendingLinkLog() const { return mPendingLinkLog; }

    /// The GLSL text last compiled: the source itself for "glsl", the translation for the
    /// languages translated to GLSL (for tests and reports).
    const String& getGlslSource() const { return mGlslSource; }

    /// Uploads the values of a parameter block made for this program that changed.
    void uploadParameters(const GpuProgramParameters& params);

protected:
    /// The GLSL text to compile. Languages translated to GLSL (Cg, HLSL) override this to turn
    /// mSource into GLSL and to fill mUniformNaming; false with a log entry when the
    /// translation fails.
    virtual bool prepareGlslSource(String& glslSource, String& log);

    /// The compiled shader object of the GLSL text, or null with the log when it does not
    /// compile. Compiles the text; SPIR-V programs make a module of it first.
    virtual std::unique_ptr<GLSLShaderObject> createShaderObject(const String& glslSource,
                                                                 String& log);
    /// True where a stage is one shader object (OpenGL ES, SPIR-V): no library is attached.
    virtual bool linksOneObjectPerStage() const;

    /// Where the translated GLSL keeps the source's uniforms (empty for "glsl" programs).
    GLSLUniformNaming mUniformNaming;

    bool compileImpl(String& log) override;
    void buildConstantDefinitions() override;
    void unloadProgramImpl() override;

private:
    /// Links the compiled shader object with the attached programs' shader objects. A link
    /// that fails while no attach list is set waits for one (getPendingLinkLog) and counts as
    /// done; false with the log otherwise.
    bool link(String& log);

    String mGlslSource;
    std::unique_ptr<GLSLShaderObject> mShader;
    std::unique_ptr<GLSLSeparableProgram> mProgram;
    bool mLinkable = false;
    String mPendingLinkLog;
};

/// Creates the programs of one language the GL render system runs ("glsl", "hlsl", "cg", ...),
/// each with the syntax the context lists for it: "glsl" in the compatibility context, where Cg
/// and HLSL arrive as GLSL; the language itself in a core or ES context, which lists its
/// languages and not "glsl" (a program of "glsl330" claiming "glsl" would count as unsupported
/// there, and its technique would be passed over).
template <class Program> class GLProgramFactory : public HighLevelGpuProgramFactory
{
public:
    GLProgramFactory(String language, String syntax)
        : mLanguage(std::move(language)), mSyntax(std::move(syntax))
    {
    }
    const String& getLanguage() const override { return mLanguage; }
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual) override
    {
        auto* program = new Program(creator, name, handle, group, isManual);
        program->setSyntaxCode(mSyntax);
        return program;
    }

private:
    String mLanguage;
    String mSyntax;
};

} // namespace Vesk
