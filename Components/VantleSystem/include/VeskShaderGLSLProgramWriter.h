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

#include <map>
#include <sstream>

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
    void writeSourceCode(std::ostream& os, Program* program) override;
    const String& getTargetLanguage() const override { return TargetLanguage; }

    // The steps of writeSourceCode.

    /// One prototype per distinct signature of the called library functions, sorted.
    void writeForwardDeclarations(std::ostream& os, Program* program);
    /// Varyings (fragment), attributes (vertex) or uniforms, and the names they replace.
    void writeInputParameters(std::ostream& os, Function* function, GpuProgramType programType);
    /// Varyings of the vertex program; built-in outputs are only renamed.
    void writeOutParameters(std::ostream& os, Function* function, GpuProgramType programType);
    /// Type word, tab, name.
    void writeLocalParameter(std::ostream& os, const ParameterPtr& parameter);

private:
    void initializeStringMaps();

    /// The invocation with renamed operands; inputs and uniforms it writes are first copied
    /// into locals.
    void writeFunctionInvocation(std::ostream& os, const FunctionInvocation& invocation,
                                 Program* program);

    /// The type word of a GPU type; throws naming the parameter when the type has none.
    const String& getTypeWord(GpuConstantType type, const Parameter& parameter,
                              const char* operation) const;

    /// GLSL type words by GPU type.
    std::map<GpuConstantType, String> mGpuConstTypeMap;
    /// Parameter name to the text written in its place; emptied for every function.
    std::map<String, String> mInputToGLStatesMap;
    /// Vertex attribute that carries each content.
    std::map<Parameter::Content, String> mContentToPerVertexAttributes;
    int mGLSLVersion;
    /// Fragment inputs that have not been turned into locals; emptied for every program.
    StringVector mFragInputParams;
    /// The program being written has flat colour varyings (Program::hasFlatColours).
    bool mFlatColours = false;
    /// Emptied and reused for the text of every call and prototype: setting up a new stream costs
    /// more than the text written into it.
    std::ostringstream mScratch;
    std::ostringstream& emptyScratch();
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
