#pragma once
// The program processor of the target language "glsl". Generated GLSL programs carry only
// prototypes of the shader library functions they call; every library file a program depends on
// is created once as a GLSL program of the same program type (a library sub-program named after
// the file with "_VS" or "_FS") and attached to the generated program through its "attach"
// parameter. Sampler uniforms get their texture units here too.

#include "VeskShaderProgramProcessor.h"

namespace Vesk::Vantle
{
class GLSLProgramProcessor : public ProgramProcessor
{
public:
    /// "glsl"
    static const String TargetLanguage;

    GLSLProgramProcessor() = default;
    /// Removes every library sub-program this processor created from the engine, also those that
    /// other programs still attach.
    ~GLSLProgramProcessor() override;

    const String& getTargetLanguage() const override { return TargetLanguage; }
    /// The vertex output compaction of the set's entry functions.
    bool preCreateGpuPrograms(ProgramSet* programSet) override;
    /// Names the program's library sub-programs (bindSubShaders) before it is loaded, so that
    /// its first link has them.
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

    StringVector mLibraryPrograms;
};
} // namespace Vesk::Vantle
