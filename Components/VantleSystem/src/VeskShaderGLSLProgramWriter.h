#pragma once
// Writes a program model as GLSL 1.20 source. The shader library is linked as separate shader
// objects, so the writer declares a prototype for every library function the program calls.
// Vertex inputs become named attributes, the projective position and fragment colours become
// built-in variables, fragment inputs take the names of the vertex outputs that feed them, and
// inputs and uniforms that a call writes are copied into locals first. All of this is done by
// renaming parameters while the invocations are written.

#include "VeskShaderParameter.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderProgramWriter.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vesk
{
namespace Vantle
{
class GLSLProgramWriter : public ProgramWriter
{
public:
    /// "glsl"
    static const String TargetLanguage;

    GLSLProgramWriter();
    ~GLSLProgramWriter() override;

    /// Throws UnimplementedException for geometry programs.
    void appendSourceCode(String& out, Program* program) override;
    const String& getTargetLanguage() const override { return TargetLanguage; }

    // The steps of appendSourceCode.

    /// One prototype per distinct signature of the called library functions, sorted.
    void writeForwardDeclarations(String& out, Program* program);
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

    /// Parameter name to the text written in its place; emptied for every function. The names
    /// are those of the parameters being written, which outlive the writing.
    std::unordered_map<std::string_view, String> mInputToGLStatesMap;
    int mGLSLVersion;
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

/// Makes GLSLProgramWriter objects for the language "glsl".
class ShaderProgramWriterGLSLFactory : public ProgramWriterFactory
{
public:
    ShaderProgramWriterGLSLFactory();

    const String& getTargetLanguage() const override { return mLanguage; }
    ProgramWriter* create() override;

private:
    String mLanguage;
};

} // namespace Vantle
} // namespace Vesk
