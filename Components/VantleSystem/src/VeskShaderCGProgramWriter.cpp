/*
 * Turns a program model into Cg-style source text, appended piece by piece to one string.
 * appendSourceCode drives the work: title, includes, global uniforms, then each function with its
 * signature, locals, colour unpacking and sorted atoms. Type and semantic words come from constant
 * tables, and a parameter without a word raises an exception instead of producing broken source.
 * What differs between languages is asked through getTargetLanguage, getWriterName,
 * getFlatModifier and declaresRenderTargetOutputs. The flat-colour flag is taken from the program
 * at the start and read again while signatures are written.
 */
#include "VeskShaderCGProgramWriter.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskShaderFunction.h"
#include "VeskShaderProgram.h"
#include "VeskShaderSourceText.h"

#include <iterator>

namespace Vesk
{
namespace Vantle
{
namespace
{
using SourceText::append;
using SourceText::appendInteger;
using SourceText::TypeWord;

// Every GPU type a parameter of a Cg or HLSL program can have. The shadow samplers (9, 10) and
// the undetermined type (99) have no word on purpose.
constexpr TypeWord kTypeWords[] = {
    {GCT_FLOAT1, "float"},        {GCT_FLOAT2, "float2"},
    {GCT_FLOAT3, "float3"},       {GCT_FLOAT4, "float4"},
    {GCT_SAMPLER1D, "sampler1D"}, {GCT_SAMPLER2D, "sampler2D"},
    {GCT_SAMPLER3D, "sampler3D"}, {GCT_SAMPLERCUBE, "samplerCUBE"},
    {GCT_MATRIX_2X2, "float2x2"}, {GCT_MATRIX_2X3, "float2x3"},
    {GCT_MATRIX_2X4, "float2x4"}, {GCT_MATRIX_3X2, "float3x2"},
    {GCT_MATRIX_3X3, "float3x3"}, {GCT_MATRIX_3X4, "float3x4"},
    {GCT_MATRIX_4X2, "float4x2"}, {GCT_MATRIX_4X3, "float4x3"},
    {GCT_MATRIX_4X4, "float4x4"}, {GCT_INT1, "int"},
    {GCT_INT2, "int2"},           {GCT_INT3, "int3"},
    {GCT_INT4, "int4"},
};
// Catches a row added or lost by accident; a missing row would otherwise show up only as an
// exception when a parameter of that type is written.
static_assert(std::size(kTypeWords) == 21, "four floats, four samplers, nine matrices, four ints");
// Laid out at compile time, so finding a word is one array access; types without a row stay null,
// which getTypeWord turns into an exception.
constexpr SourceText::TypeWords kWordsByType = SourceText::wordsByType(kTypeWords);

struct SemanticWord
{
    Parameter::Semantic semantic;
    const char* word;
};

// Semantic 6 is unused and has no word; SEMANTIC_NONE is never written.
constexpr SemanticWord kSemanticWords[] = {
    {Parameter::SEMANTIC_NONE, ""},
    {Parameter::SEMANTIC_POSITION, "POSITION"},
    {Parameter::SEMANTIC_BLEND_WEIGHTS, "BLENDWEIGHT"},
    {Parameter::SEMANTIC_BLEND_INDICES, "BLENDINDICES"},
    {Parameter::SEMANTIC_NORMAL, "NORMAL"},
    {Parameter::SEMANTIC_COLOR, "COLOR"},
    {Parameter::SEMANTIC_TEXTURE_COORDINATES, "TEXCOORD"},
    {Parameter::SEMANTIC_BINORMAL, "BINORMAL"},
    {Parameter::SEMANTIC_TANGENT, "TANGENT"},
};
static_assert(std::size(kSemanticWords) == 9, "semantics 0 to 9 without 6");

// Gives an empty word for SEMANTIC_NONE but null for a semantic without a row, so callers can tell
// "write nothing" from "cannot be written".
const char* semanticWord(Parameter::Semantic semantic)
{
    for (const SemanticWord& entry : kSemanticWords)
    {
        if (entry.semantic == semantic)
            return entry.word;
    }
    return nullptr;
}

// Position and normal are single channels; the diffuse colour is the colour channel itself.
bool semanticTakesIndex(Parameter::Semantic semantic, int index)
{
    // A negative index is left off and the bare word stands alone. Otherwise texture coordinate 0
    // gives TEXCOORD0 and colour 1 gives COLOR1, while colour 0 gives plain COLOR.
    if (index < 0)
        return false;
    if (semantic == Parameter::SEMANTIC_POSITION || semantic == Parameter::SEMANTIC_NORMAL)
        return false;
    return !(semantic == Parameter::SEMANTIC_COLOR && index == 0);
}

bool supportsShaderModel4()
{
    // Without a GPU program manager there is no device to ask; write the portable form.
    GpuProgramManager* manager = GpuProgramManager::getSingletonPtr();
    return manager != nullptr && manager->isSyntaxSupported("vs_4_0");
}
} // namespace

const String CGProgramWriter::TargetLanguage = "cg";

CGProgramWriter::CGProgramWriter() = default;

CGProgramWriter::~CGProgramWriter() = default;

String CGProgramWriter::errorSource(const char* operation) const
{
    return String(getWriterName()) + "::" + operation;
}

// Never returns null: a type outside the table throws, naming the parameter and the calling
// operation. The returned pointer refers to a string literal, so it needs no freeing.
const char* CGProgramWriter::getTypeWord(const Parameter& parameter, const char* operation) const
{
    const char* word = SourceText::typeWord(kWordsByType, parameter.getType());
    if (word == nullptr)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Parameter <" + parameter.getName() + "> has GPU constant type " +
                        std::to_string(static_cast<int>(parameter.getType())) + ", which has no " +
                        getTargetLanguage() + " type word",
                    errorSource(operation));
    return word;
}

const char* CGProgramWriter::getSemanticWord(const Parameter& parameter,
                                             const char* operation) const
{
    const char* word = semanticWord(parameter.getSemantic());
    if (word == nullptr)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Parameter <" + parameter.getName() + "> has semantic " +
                        std::to_string(static_cast<int>(parameter.getSemantic())) +
                        ", which has no " + getTargetLanguage() + " semantic word",
                    errorSource(operation));
    return word;
}

void CGProgramWriter::writeSemanticBinding(String& out, const Parameter& parameter,
                                           const char* operation) const
{
    // The look-up comes before the SEMANTIC_NONE test so that an unknown semantic still throws;
    // SEMANTIC_NONE itself passes the look-up and then leaves the text untouched.
    const char* word = getSemanticWord(parameter, operation);
    if (parameter.getSemantic() == Parameter::SEMANTIC_NONE)
        return;
    append(out, " : ", word);
    if (semanticTakesIndex(parameter.getSemantic(), parameter.getIndex()))
        appendInteger(out, parameter.getIndex());
}

void CGProgramWriter::appendSourceCode(String& out, Program* program)
{
    // Must be set before the function loop, because writeFunctionDeclaration reads it for both the
    // vertex outputs and the fragment inputs.
    mFlatColours = program->hasFlatColours();
    writeProgramTitle(out, program);
    out += '\n';

    writeProgramDependencies(out, program);
    out += '\n';

    writeUniformParametersTitle(out, program);
    out += '\n';
    for (const UniformParameterPtr& uniform : program->getParameters())
    {
        writeUniformParameter(out, uniform);
        out += ";\n";
    }
    out += '\n';

    for (const std::unique_ptr<Function>& owned : program->getFunctions())
    {
        Function* function = owned.get();
        writeFunctionTitle(out, function);

        // Both start fresh for each function: writeFunctionDeclaration only ever sets the flag to
        // true and appends to the list, so reused values would carry one function's colours into
        // the next.
        bool needColourTranslation = false;
        ShaderParameterList colourParameters;
        writeFunctionDeclaration(out, function, needColourTranslation, colourParameters);

        for (const ParameterPtr& local : function->getLocalParameters())
        {
            out += '\t';
            writeLocalParameter(out, local);
            out += ";\n";
        }

        // The packed colours become locals of the names the body uses, unpacked before any
        // other statement.
        if (needColourTranslation)
        {
            for (const ParameterPtr& colour : colourParameters)
            {
                out += '\t';
                writeLocalParameter(out, colour);
                out += ";\n";
            }
            out += '\n';
            // The argument name must match the one writeFunctionDeclaration gave the packed input.
            // A colour of index 1 named c is declared as a local above and then filled by
            // FFP_Assign(iHlsl4Color_1, c);
            for (const ParameterPtr& colour : colourParameters)
            {
                out += "\tFFP_Assign(iHlsl4Color_";
                appendInteger(out, colour->getIndex());
                append(out, ", ", colour->getName(), ");\n");
            }
        }

        // Sorting has to come before the loop, since the list order becomes the statement order of
        // the generated body. It reorders the function's own list.
        function->sortAtomInstances();
        for (const std::unique_ptr<FunctionAtom>& atom : function->getAtomInstances())
            writeAtomInstance(out, atom.get());

        out += "}\n";
    }
    out += '\n';
}

void CGProgramWriter::writeProgramDependencies(String& out, Program* program)
{
    writeSeparator(out);
    out += "//                         PROGRAM DEPENDENCIES\n";
    writeSeparator(out);
    out += '\n';
    // The file extension is the target language, so a dependency named Lib becomes Lib.cg when the
    // language is cg.
    for (size_t i = 0; i < program->getDependencyCount(); ++i)
        append(out, "#include \"", program->getDependency(static_cast<unsigned int>(i)), ".",
               getTargetLanguage(), "\"\n");
}

void CGProgramWriter::writeUniformParameter(String& out, const UniformParameterPtr& uniform)
{
    append(out, getTypeWord(*uniform, "writeUniformParameter"), "\t", uniform->getName());
    // Only samplers are tied to a register, and their index picks it: index 2 gives register(s2).
    // Other uniforms are written without a binding.
    if (uniform->isSampler())
    {
        out += " : register(s";
        appendInteger(out, uniform->getIndex());
        out += ')';
    }
}

void CGProgramWriter::writeFunctionParameter(String& out, const ParameterPtr& parameter)
{
    append(out, getTypeWord(*parameter, "writeFunctionParameter"), "\t", parameter->getName());
    writeSemanticBinding(out, *parameter, "writeFunctionParameter");
}

void CGProgramWriter::writeLocalParameter(String& out, const ParameterPtr& parameter)
{
    append(out, getTypeWord(*parameter, "writeLocalParameter"), "\t", parameter->getName());
}

void CGProgramWriter::writeAtomInstance(String& out, FunctionAtom* atom)
{
    // An operand that selects no component would be written as the name and a lone ".".
    if (const FunctionInvocation* invocation = asFunctionInvocation(atom))
    {
        // All operands are checked before any text of the atom is appended. An operand is rejected
        // only when its mask has no bit of MASK_ALL and also counts zero floats; atoms that are
        // not invocations skip the check.
        for (const Operand& operand : invocation->getOperands())
        {
            const int mask = operand.getMask();
            if ((mask & Operand::MASK_ALL) == 0 && Operand::getFloatCount(mask) == 0)
                VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                            "Operand <" + operand.getParameter()->getName() + "> of " +
                                invocation->getFunctionName() + " has mask " +
                                std::to_string(mask) + ", which selects no component",
                            errorSource("writeAtomInstance"));
        }
    }

    out += "\n\t";
    atom->appendSourceCode(out, getTargetLanguage());
    out += '\n';
}

// Writes the signature and also opens the body's brace, which appendSourceCode closes after the
// atoms. Colour inputs that need unpacking are handed back through the last two arguments.
void CGProgramWriter::writeFunctionDeclaration(String& out, Function* function,
                                               bool& needColourTranslation,
                                               ShaderParameterList& colourParameters)
{
    append(out, "void ", function->getName(), "\n");
    out += "\t(\n";

    const bool shaderModel4 = supportsShaderModel4();
    const ShaderParameterList& inputs = function->getInputParameters();
    const ShaderParameterList& outputs = function->getOutputParameters();
    // Counting both lists up front lets endParameter leave out the comma after the last entry:
    // with two inputs and one output, separators follow the first and second entries only.
    const size_t parameterCount = inputs.size() + outputs.size();
    size_t written = 0;

    // Inputs and outputs form one comma-separated list.
    auto endParameter = [&]()
    {
        ++written;
        if (written != parameterCount)
            out += ", \n";
    };

    for (const ParameterPtr& input : inputs)
    {
        out += "\t in ";
        // With shader model 4 a vertex colour arrives packed in one unsigned integer. It takes a
        // substitute name, leaving the parameter's own name free for the unpacked local, but keeps
        // its semantic: index 0 gives iHlsl4Color_0 : COLOR.
        if (shaderModel4 && function->getFunctionType() == Function::FUNCTION_VS_MAIN &&
            input->getSemantic() == Parameter::SEMANTIC_COLOR)
        {
            out += "unsigned int iHlsl4Color_";
            appendInteger(out, input->getIndex());
            writeSemanticBinding(out, *input, "writeFunctionDeclaration");
            needColourTranslation = true;
            colourParameters.push_back(input);
        }
        else
        {
            // The modifier goes on the fragment program's colour inputs here and on the vertex
            // program's colour outputs below, so both ends of the interpolated value are declared
            // alike.
            if (mFlatColours && function->getFunctionType() == Function::FUNCTION_PS_MAIN &&
                input->getSemantic() == Parameter::SEMANTIC_COLOR)
                out += getFlatModifier();
            writeFunctionParameter(out, input);
        }
        endParameter();
    }

    // All three conditions must hold; otherwise fragment outputs are written like other
    // parameters, with the word of their own semantic.
    const bool renderTargets = shaderModel4 && declaresRenderTargetOutputs() &&
                               function->getFunctionType() == Function::FUNCTION_PS_MAIN;
    for (const ParameterPtr& output : outputs)
    {
        out += "\t out ";
        if (renderTargets)
            append(out, getTypeWord(*output, "writeFunctionDeclaration"), " ", output->getName(),
                   " : SV_Target");
        else
        {
            if (mFlatColours && function->getFunctionType() == Function::FUNCTION_VS_MAIN &&
                output->getSemantic() == Parameter::SEMANTIC_COLOR)
                out += getFlatModifier();
            writeFunctionParameter(out, output);
        }
        endParameter();
    }

    out += "\n\t)\n{\n";
}

ShaderProgramWriterCGFactory::ShaderProgramWriterCGFactory() : mLanguage("cg") {}

ProgramWriter* ShaderProgramWriterCGFactory::create()
{
    // Each call gives a separate writer with its own text buffer, so source returned by one writer
    // is not overwritten by another.
    return new CGProgramWriter();
}

} // namespace Vantle
} // namespace Vesk
