#include "VeskShaderCGProgramWriter.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskShaderFunction.h"
#include "VeskShaderProgram.h"

#include <iterator>
#include <ostream>

namespace Vesk
{
namespace Vantle
{
namespace
{
struct TypeWord
{
    GpuConstantType type;
    const char* word;
};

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
static_assert(std::size(kTypeWords) == 21, "four floats, four samplers, nine matrices, four ints");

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

// Position and normal are single channels; the diffuse colour is the colour channel itself.
bool semanticTakesIndex(Parameter::Semantic semantic, int index)
{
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

CGProgramWriter::CGProgramWriter()
{
    initializeStringMaps();
}

CGProgramWriter::~CGProgramWriter() = default;

void CGProgramWriter::initializeStringMaps()
{
    for (const TypeWord& entry : kTypeWords)
        mGpuConstTypeMap[entry.type] = entry.word;
    for (const SemanticWord& entry : kSemanticWords)
        mParamSemanticMap[entry.semantic] = entry.word;
}

String CGProgramWriter::errorSource(const char* operation) const
{
    return String(getWriterName()) + "::" + operation;
}

const String& CGProgramWriter::getTypeWord(const Parameter& parameter, const char* operation) const
{
    auto entry = mGpuConstTypeMap.find(parameter.getType());
    if (entry == mGpuConstTypeMap.end())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Parameter <" + parameter.getName() + "> has GPU constant type " +
                        std::to_string(static_cast<int>(parameter.getType())) + ", which has no " +
                        getTargetLanguage() + " type word",
                    errorSource(operation));
    return entry->second;
}

const String& CGProgramWriter::getSemanticWord(const Parameter& parameter,
                                               const char* operation) const
{
    auto entry = mParamSemanticMap.find(parameter.getSemantic());
    if (entry == mParamSemanticMap.end())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Parameter <" + parameter.getName() + "> has semantic " +
                        std::to_string(static_cast<int>(parameter.getSemantic())) +
                        ", which has no " + getTargetLanguage() + " semantic word",
                    errorSource(operation));
    return entry->second;
}

void CGProgramWriter::writeSemanticBinding(std::ostream& os, const Parameter& parameter,
                                           const char* operation) const
{
    const String& word = getSemanticWord(parameter, operation);
    if (parameter.getSemantic() == Parameter::SEMANTIC_NONE)
        return;
    os << " : " << word;
    if (semanticTakesIndex(parameter.getSemantic(), parameter.getIndex()))
        os << parameter.getIndex();
}

void CGProgramWriter::writeSourceCode(std::ostream& os, Program* program)
{
    mFlatColours = program->hasFlatColours();
    writeProgramTitle(os, program);
    os << '\n';

    writeProgramDependencies(os, program);
    os << '\n';

    writeUniformParametersTitle(os, program);
    os << '\n';
    for (const UniformParameterPtr& uniform : program->getParameters())
    {
        writeUniformParameter(os, uniform);
        os << ";" << '\n';
    }
    os << '\n';

    for (Function* function : program->getFunctions())
    {
        writeFunctionTitle(os, function);

        bool needColourTranslation = false;
        ShaderParameterList colourParameters;
        writeFunctionDeclaration(os, function, needColourTranslation, colourParameters);

        for (const ParameterPtr& local : function->getLocalParameters())
        {
            os << "\t";
            writeLocalParameter(os, local);
            os << ";" << '\n';
        }

        // The packed colours become locals of the names the body uses, unpacked before any
        // other statement.
        if (needColourTranslation)
        {
            for (const ParameterPtr& colour : colourParameters)
            {
                os << "\t";
                writeLocalParameter(os, colour);
                os << ";" << '\n';
            }
            os << '\n';
            for (const ParameterPtr& colour : colourParameters)
                os << "\tFFP_Assign(iHlsl4Color_" << colour->getIndex() << ", " << colour->getName()
                   << ");" << '\n';
        }

        function->sortAtomInstances();
        for (FunctionAtom* atom : function->getAtomInstances())
            writeAtomInstance(os, atom);

        os << "}" << '\n';
    }
    // Lines end with '\n' alone; the text is flushed once, when it is complete.
    os << '\n';
    os.flush();
}

void CGProgramWriter::writeProgramDependencies(std::ostream& os, Program* program)
{
    writeSeparator(os);
    os << "//                         PROGRAM DEPENDENCIES" << '\n';
    writeSeparator(os);
    os << '\n';
    for (size_t i = 0; i < program->getDependencyCount(); ++i)
        os << "#include " << '"' << program->getDependency(i) << "." << getTargetLanguage() << '"'
           << '\n';
}

void CGProgramWriter::writeUniformParameter(std::ostream& os, const UniformParameterPtr& uniform)
{
    os << getTypeWord(*uniform, "writeUniformParameter") << "\t" << uniform->getName();
    if (uniform->isSampler())
        os << " : register(s" << uniform->getIndex() << ")";
}

void CGProgramWriter::writeFunctionParameter(std::ostream& os, const ParameterPtr& parameter)
{
    os << getTypeWord(*parameter, "writeFunctionParameter") << "\t" << parameter->getName();
    writeSemanticBinding(os, *parameter, "writeFunctionParameter");
}

void CGProgramWriter::writeLocalParameter(std::ostream& os, const ParameterPtr& parameter)
{
    os << getTypeWord(*parameter, "writeLocalParameter") << "\t" << parameter->getName();
}

void CGProgramWriter::writeAtomInstance(std::ostream& os, FunctionAtom* atom)
{
    // An operand that selects no component would be written as the name and a lone ".".
    if (auto* invocation = dynamic_cast<FunctionInvocation*>(atom))
    {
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

    os << '\n';
    os << "\t";
    atom->writeSourceCode(os, getTargetLanguage());
    os << '\n';
}

void CGProgramWriter::writeFunctionDeclaration(std::ostream& os, Function* function,
                                               bool& needColourTranslation,
                                               ShaderParameterList& colourParameters)
{
    os << "void"
       << " " << function->getName() << '\n';
    os << "\t(" << '\n';

    const bool shaderModel4 = supportsShaderModel4();
    const ShaderParameterList& inputs = function->getInputParameters();
    const ShaderParameterList& outputs = function->getOutputParameters();
    const size_t parameterCount = inputs.size() + outputs.size();
    size_t written = 0;

    // Inputs and outputs form one comma-separated list.
    auto endParameter = [&]()
    {
        ++written;
        if (written != parameterCount)
            os << ", " << '\n';
    };

    for (const ParameterPtr& input : inputs)
    {
        os << "\t in ";
        if (shaderModel4 && function->getFunctionType() == Function::FUNCTION_VS_MAIN &&
            input->getSemantic() == Parameter::SEMANTIC_COLOR)
        {
            os << "unsigned int iHlsl4Color_" << input->getIndex();
            writeSemanticBinding(os, *input, "writeFunctionDeclaration");
            needColourTranslation = true;
            colourParameters.push_back(input);
        }
        else
        {
            if (mFlatColours && function->getFunctionType() == Function::FUNCTION_PS_MAIN &&
                input->getSemantic() == Parameter::SEMANTIC_COLOR)
                os << getFlatModifier();
            writeFunctionParameter(os, input);
        }
        endParameter();
    }

    const bool renderTargets = shaderModel4 && declaresRenderTargetOutputs() &&
                               function->getFunctionType() == Function::FUNCTION_PS_MAIN;
    for (const ParameterPtr& output : outputs)
    {
        os << "\t out ";
        if (renderTargets)
            os << getTypeWord(*output, "writeFunctionDeclaration") << " " << output->getName()
               << " : SV_Target";
        else
        {
            if (mFlatColours && function->getFunctionType() == Function::FUNCTION_VS_MAIN &&
                output->getSemantic() == Parameter::SEMANTIC_COLOR)
                os << getFlatModifier();
            writeFunctionParameter(os, output);
        }
        endParameter();
    }

    os << '\n';
    os << "\t)" << '\n';
    os << "{" << '\n';
}

ShaderProgramWriterCGFactory::ShaderProgramWriterCGFactory() : mLanguage("cg") {}

ProgramWriter* ShaderProgramWriterCGFactory::create()
{
    return new CGProgramWriter();
}

} // namespace Vantle
} // namespace Vesk
