#pragma once
// Writes a program model as source of one GLSL target, as its profile (VeskShaderGLSLProfile.h)
// says: GLSL 1.20 for "glsl", whose shader library is linked as separate shader objects, so the
// writer declares a prototype for every library function the program calls; the targets without
// a fixed function get the called library functions themselves, generic vertex inputs at fixed
// locations and a declared fragment output. Vertex inputs become named attributes, the
// projective position and fragment colours become built-in or declared outputs, fragment inputs
// take the names of the vertex outputs that feed them, and inputs and uniforms that a call
// writes are copied into locals first. All of this is done by renaming parameters while the
// invocations are written.

#include "VeskShaderGLSLProfile.h"
#include "VeskShaderParameter.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderProgramWriter.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vesk
{
namespace Vantle
{
class GLSLLibrarySource;

class GLSLProgramWriter : public ProgramWriter
{
public:
    /// "glsl"
    static const String TargetLanguage;

    /// A writer of "glsl".
    GLSLProgramWriter();
    /// A writer of the profile's language; the profile outlives the writer.
    explicit GLSLProgramWriter(const GLSLProfile& profile);
    ~GLSLProgramWriter() override;

    /// Throws UnimplementedException for geometry programs, InvalidParametersException for flat
    /// colours in a version without `flat`.
    void appendSourceCode(String& out, Program* program) override;
    const String& getTargetLanguage() const override { return mLanguage; }
    const GLSLProfile& getProfile() const { return *mProfile; }

    // The steps of appendSourceCode.

    /// One prototype per distinct signature of the called library functions, sorted.
    void writeForwardDeclarations(String& out, Program* program);
    /// The definitions of the called library functions and of those they call, for the
    /// profiles without separate library objects.
    void writeLibraryFunctions(String& out, Program* program);
    /// Varyings (fragment), attributes (vertex) or uniforms, and the names they replace.
    void writeInputParameters(String& out, Function* function, GpuProgramType programType);
    /// Varyings of the vertex program; built-in outputs are only renamed.
    void writeOutParameters(String& out, Function* function, GpuProgramType programType);
    /// Type word, tab, name.
    void writeLocalParameter(String& out, const ParameterPtr& parameter);

private:
    /// The invocation with renamed operands; inputs and uniforms it writes are first copied
    /// into locals.
    void writeFunctionInvocation(String& out, const FunctionInvocation& invocation,
                                 Program* program);

    /// The prototype line of the invocation's library function, made the first time its
    /// signature is met and kept by the writer from then on.
    const String& getPrototype(const FunctionInvocation& invocation);

    /// The type word of a GPU type; throws naming the parameter when the type has none.
    const char* getTypeWord(GpuConstantType type, const Parameter& parameter,
                            const char* operation) const;

    /// The qualifiers of a varying ("varying\t", "flat out\t", "layout(location = 2) in\t").
    void appendVaryingQualifiers(String& out, const Parameter& varying, bool isOutput) const;
    /// "uniform\t" and the layout qualifier an explicit layout gives the uniform.
    void appendUniformQualifiers(String& out, const Parameter& uniform);

    const GLSLProfile* mProfile;
    String mLanguage;
    /// The target's version line, prologue and library definitions.
    std::unique_ptr<GLSLLibrarySource> mLibrary;
    GpuProgramType mProgramType = GPT_VERTEX_PROGRAM;
    /// The location the next loose uniform of an explicit layout takes.
    int mNextUniformLocation = 0;
    /// The uniform locations of the vertex program written last, and the location after its
    /// last, for the fragment program written next; emptied by that fragment program.
    std::unordered_map<String, int> mVertexUniformLocations;
    int mVertexUniformEnd = 0;

    /// Parameter name to the text written in its place; emptied for every function. The names
    /// are those of the parameters being written, which outlive the writing.
    std::unordered_map<std::string_view, String> mInputToGLStatesMap;
    /// Fragment inputs that have not been turned into locals; emptied for every program.
    std::unordered_set<std::string_view> mFragInputParams;
    /// The program being written has flat colour varyings (Program::hasFlatColours).
    bool mFlatColours = false;
    /// The text of the call being written: the locals it needs are written before it.
    String mCall;
    /// Prototype lines by signature: function name, return type, then a direction and a GPU
    /// type per operand. The library has a bounded number of signatures, so this stays small.
    std::unordered_map<String, String> mPrototypes;
    /// The signature being looked up, and the prototypes of the program being written.
    String mSignature;
    std::vector<const String*> mProgramPrototypes;
};

/// Makes GLSLProgramWriter objects for one GLSL target language ("glsl" by default).
class ShaderProgramWriterGLSLFactory : public ProgramWriterFactory
{
public:
    ShaderProgramWriterGLSLFactory();
    /// The profile outlives the factory.
    explicit ShaderProgramWriterGLSLFactory(const GLSLProfile& profile);

    const String& getTargetLanguage() const override { return mLanguage; }
    ProgramWriter* create() override;

private:
    const GLSLProfile* mProfile;
    String mLanguage;
};

} // namespace Vantle
} // namespace Vesk
