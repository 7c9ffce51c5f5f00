#pragma once
// The program processor of one GLSL target language (VeskShaderGLSLProfile.h). "glsl" programs
// carry only prototypes of the shader library functions they call; every library file a program
// depends on is created once as a GLSL program of the same program type (a library sub-program
// named after the file with "_VS" or "_FS") and attached to the generated program through its
// "attach" parameter. The other targets carry their library functions and attach nothing; the
// processor refuses the passes that ask for what their version cannot do (flat shading without
// `flat`, 1D or 3D textures where the version has none), naming the feature. Sampler uniforms
// get their texture units here too.

#include "VeskShaderGLSLProfile.h"
#include "VeskShaderProgramProcessor.h"

namespace Vesk::Vantle
{
class GLSLProgramProcessor : public ProgramProcessor
{
public:
    /// "glsl"
    static const String TargetLanguage;

    /// The processor of "glsl".
    GLSLProgramProcessor();
    /// The processor of the profile's language; the profile outlives the processor.
    explicit GLSLProgramProcessor(const GLSLProfile& profile);
    /// Removes every library sub-program this processor created from the engine, also those that
    /// other programs still attach.
    ~GLSLProgramProcessor() override;

    const String& getTargetLanguage() const override { return mLanguage; }
    /// The refusals of the profile, then the vertex output compaction of the set's entry
    /// functions.
    bool preCreateGpuPrograms(ProgramSet* programSet) override;
    /// Names the program's library sub-programs (bindSubShaders) before it is loaded, where the
    /// target links them as objects of their own, so that its first link has them.
    void preLoadGpuProgram(Program* program, const GpuProgramPtr& gpuProgram) override;
    /// Library sub-programs, then auto-parameters, then samplers, vertex program before fragment
    /// program each time; always true.
    bool postCreateGpuPrograms(ProgramSet* programSet) override;

    /// Creates the library sub-programs the program depends on that the engine does not know
    /// yet, and attaches those the GPU program's "attach" value does not list. Throws when a new
    /// library sub-program does not compile.
    void bindSubShaders(Program* program, GpuProgramPtr gpuProgram);
    /// Sets every sampler uniform the GPU program declares to its texture unit (the uniform's
    /// index).
    void bindTextureSamplers(Program* program, GpuProgramPtr gpuProgram);

    /// Names of the library sub-programs this processor created, in creation order.
    const StringVector& getCreatedSubPrograms() const { return mLibraryPrograms; }

private:
    /// Creates, compiles and records the library sub-program of one library file; a sub-program
    /// that does not compile is removed again and raises the compile error.
    void createLibraryProgram(const String& subProgramName, const String& libraryName,
                              GpuProgramType type);

    /// What the profile's version cannot do that the program asks for, or empty.
    String findMissingFeature(const Program& program) const;

    const GLSLProfile* mProfile;
    String mLanguage;
    StringVector mLibraryPrograms;
};
} // namespace Vesk::Vantle
