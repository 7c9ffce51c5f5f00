#pragma once
// Writes a program model as Cg source. Cg and HLSL share their syntax for everything the
// generator emits, so this writer also carries the HLSL writer (HLSLProgramWriter derives from it
// and changes only what differs). The shader library is included as source, every function
// parameter is bound to a semantic in the entry function's signature, and parameters keep their
// own names.

#include "VeskShaderParameter.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderProgramWriter.h"

namespace Vesk
{
namespace Vantle
{
class CGProgramWriter : public ProgramWriter
{
public:
    /// "cg"
    static const String TargetLanguage;

    CGProgramWriter();
    ~CGProgramWriter() override;

    void appendSourceCode(String& out, Program* program) override;
    const String& getTargetLanguage() const override { return TargetLanguage; }

    // The steps of writeSourceCode.

    /// The dependencies title and one #include line per library file.
    void writeProgramDependencies(String& out, Program* program);
    /// Type word, tab, name; samplers also get their register clause.
    void writeUniformParameter(String& out, const UniformParameterPtr& uniform);
    /// The signature with every input and output. On devices with shader-model-4 vertex
    /// programs a vertex entry function receives each colour input packed in an unsigned
    /// integer; those colour inputs are returned so that the body declares them as locals and
    /// unpacks them first.
    void writeFunctionDeclaration(String& out, Function* function, bool& needColourTranslation,
                                  ShaderParameterList& colourParameters);
    /// Type word, tab, name and the semantic binding.
    void writeFunctionParameter(String& out, const ParameterPtr& parameter);
    /// Type word, tab, name.
    void writeLocalParameter(String& out, const ParameterPtr& parameter);
    /// A blank line, then the indented statement.
    void writeAtomInstance(String& out, FunctionAtom* atom);

protected:
    /// The HLSL writer declares fragment entry outputs as render targets on shader-model-4
    /// devices; Cg keeps their semantics.
    virtual bool declaresRenderTargetOutputs() const { return false; }
    /// The class named as the source of this writer's errors.
    virtual const char* getWriterName() const { return "CGProgramWriter"; }
    /// The modifier that stops a varying's interpolation, written before the parameter; empty
    /// when the language has none (Cg: its GL profiles pass colours in GL's built-in colour
    /// varyings, which follow the pass's shade model).
    virtual const char* getFlatModifier() const { return ""; }

private:
    /// The type word of a parameter's type; throws when the type has none.
    const char* getTypeWord(const Parameter& parameter, const char* operation) const;
    /// The semantic word, empty for SEMANTIC_NONE; throws when the semantic has none.
    const char* getSemanticWord(const Parameter& parameter, const char* operation) const;
    /// " : " and the semantic word with its index where the language wants one.
    void writeSemanticBinding(String& out, const Parameter& parameter, const char* operation) const;
    String errorSource(const char* operation) const;

    /// The program being written has flat colour varyings (Program::hasFlatColours).
    bool mFlatColours = false;
};

/// Makes CGProgramWriter objects for the language "cg".
class ShaderProgramWriterCGFactory : public ProgramWriterFactory
{
public:
    ShaderProgramWriterCGFactory();

    const String& getTargetLanguage() const override { return mLanguage; }
    ProgramWriter* create() override;

private:
    String mLanguage;
};

} // namespace Vantle
} // namespace Vesk
