#include "VeskShaderGLSLProgramWriter.h"

#include "VeskException.h"
#include "VeskShaderFunction.h"
#include "VeskShaderProgram.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <sstream>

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

// Every GPU type a parameter of a GLSL program can have. The shadow samplers (9, 10) and the
// undetermined type (99) have no word on purpose.
constexpr TypeWord kTypeWords[] = {
    {GCT_FLOAT1, "float"},        {GCT_FLOAT2, "vec2"},
    {GCT_FLOAT3, "vec3"},         {GCT_FLOAT4, "vec4"},
    {GCT_SAMPLER1D, "sampler1D"}, {GCT_SAMPLER2D, "sampler2D"},
    {GCT_SAMPLER3D, "sampler3D"}, {GCT_SAMPLERCUBE, "samplerCube"},
    {GCT_MATRIX_2X2, "mat2"},     {GCT_MATRIX_2X3, "mat2x3"},
    {GCT_MATRIX_2X4, "mat2x4"},   {GCT_MATRIX_3X2, "mat3x2"},
    {GCT_MATRIX_3X3, "mat3"},     {GCT_MATRIX_3X4, "mat3x4"},
    {GCT_MATRIX_4X2, "mat4x2"},   {GCT_MATRIX_4X3, "mat4x3"},
    {GCT_MATRIX_4X4, "mat4"},     {GCT_INT1, "int"},
    {GCT_INT2, "int2"},           {GCT_INT3, "int3"},
    {GCT_INT4, "int4"},
};
static_assert(std::size(kTypeWords) == 21, "four floats, four samplers, nine matrices, four ints");

struct VertexAttribute
{
    Parameter::Content content;
    const char* name;
};

constexpr Parameter::Content textureCoordinateContent(int set)
{
    return static_cast<Parameter::Content>(Parameter::CONTENT_TEXTURE_COORDINATE0 + set);
}

// The vertex attributes the render system binds by name.
constexpr VertexAttribute kVertexAttributes[] = {
    {Parameter::CONTENT_POSITION_OBJECT_SPACE, "vertex"},
    {Parameter::CONTENT_NORMAL_OBJECT_SPACE, "normal"},
    {Parameter::CONTENT_TANGENT_OBJECT_SPACE, "tangent"},
    {Parameter::CONTENT_BINORMAL_OBJECT_SPACE, "binormal"},
    {textureCoordinateContent(0), "uv0"},
    {textureCoordinateContent(1), "uv1"},
    {textureCoordinateContent(2), "uv2"},
    {textureCoordinateContent(3), "uv3"},
    {textureCoordinateContent(4), "uv4"},
    {textureCoordinateContent(5), "uv5"},
    {textureCoordinateContent(6), "uv6"},
    {textureCoordinateContent(7), "uv7"},
    {Parameter::CONTENT_COLOR_DIFFUSE, "colour"},
    {Parameter::CONTENT_COLOR_SPECULAR, "secondary_colour"},
};
static_assert(std::size(kVertexAttributes) == 14,
              "position, normal, tangent, binormal, eight coordinate sets, two colours");

bool isTextureCoordinateContent(Parameter::Content content)
{
    return content >= textureCoordinateContent(0) && content <= textureCoordinateContent(7);
}

// Texture-coordinate attributes are vec4 whatever the parameter's width; a whole-parameter read
// takes only the components the parameter has (float to float4, GPU types 1 to 4).
constexpr const char* kAttributeSwizzles[] = {".x", ".xy", ".xyz", ".xyzw"};
static_assert(std::size(kAttributeSwizzles) == GCT_FLOAT4 - GCT_FLOAT1 + 1);

const char* attributeSwizzle(GpuConstantType type)
{
    if (type < GCT_FLOAT1 || type > GCT_FLOAT4)
        return "";
    return kAttributeSwizzles[type - GCT_FLOAT1];
}

const char* directionWord(Operand::OpSemantic semantic)
{
    switch (semantic)
    {
    case Operand::OPSEM_IN:
        return "in ";
    case Operand::OPSEM_OUT:
        return "out ";
    case Operand::OPSEM_INOUT:
        return "inout ";
    }
    return "";
}

// A fragment input carries the name of the vertex output that feeds it: iColor_0 reads oColor_0.
String varyingName(const String& inputName)
{
    return inputName.empty() ? String("o") : "o" + inputName.substr(1);
}
} // namespace

const String GLSLProgramWriter::TargetLanguage = "glsl";

GLSLProgramWriter::GLSLProgramWriter() : mGLSLVersion(120)
{
    initializeStringMaps();
}

GLSLProgramWriter::~GLSLProgramWriter() = default;

void GLSLProgramWriter::initializeStringMaps()
{
    for (const TypeWord& entry : kTypeWords)
        mGpuConstTypeMap[entry.type] = entry.word;
    for (const VertexAttribute& entry : kVertexAttributes)
        mContentToPerVertexAttributes[entry.content] = entry.name;
}

const String& GLSLProgramWriter::getTypeWord(GpuConstantType type, const Parameter& parameter,
                                             const char* operation) const
{
    auto entry = mGpuConstTypeMap.find(type);
    if (entry == mGpuConstTypeMap.end())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Parameter <" + parameter.getName() + "> has GPU constant type " +
                        std::to_string(static_cast<int>(type)) + ", which has no glsl type word",
                    String("GLSLProgramWriter::") + operation);
    return entry->second;
}

void GLSLProgramWriter::writeSourceCode(std::ostream& os, Program* program)
{
    const GpuProgramType programType = program->getType();
    if (programType == GPT_GEOMETRY_PROGRAM)
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                    "Geometry Program not supported in GLSL writer ",
                    "GLSLProgramWriter::writeSourceCode");

    mFragInputParams.clear();

    os << "#version " << mGLSLVersion << '\n';
    // GLSL 1.20 interpolates every varying; the flat qualifier comes with EXT_gpu_shader4.
    mFlatColours = program->hasFlatColours();
    if (mFlatColours)
        os << "#extension GL_EXT_gpu_shader4 : require" << '\n';
    writeProgramTitle(os, program);
    os << '\n';

    writeForwardDeclarations(os, program);
    os << '\n';

    writeUniformParametersTitle(os, program);
    os << '\n';
    for (const UniformParameterPtr& uniform : program->getParameters())
        os << "uniform"
           << "\t" << getTypeWord(uniform->getType(), *uniform, "writeSourceCode") << "\t"
           << uniform->getName() << ";" << '\n';
    os << '\n';

    for (Function* function : program->getFunctions())
    {
        writeFunctionTitle(os, function);

        mInputToGLStatesMap.clear();
        writeInputParameters(os, function, programType);
        writeOutParameters(os, function, programType);

        // Every function is written as the entry point: GLSL programs have one function each.
        os << "void main() {" << '\n';
        for (const ParameterPtr& local : function->getLocalParameters())
        {
            os << "\t";
            writeLocalParameter(os, local);
            os << ";" << '\n';
        }
        os << '\n';

        function->sortAtomInstances();
        for (FunctionAtom* atom : function->getAtomInstances())
        {
            if (auto* invocation = dynamic_cast<FunctionInvocation*>(atom))
            {
                writeFunctionInvocation(os, *invocation, program);
            }
            else
            {
                os << "\t";
                atom->writeSourceCode(os, getTargetLanguage());
                os << '\n' << '\n';
            }
        }
        os << "}" << '\n';
    }
    // Lines end with '\n' alone; the text is flushed once, when it is complete.
    os << '\n';
    os.flush();
}

void GLSLProgramWriter::writeForwardDeclarations(std::ostream& os, Program* program)
{
    writeSeparator(os);
    os << "//                         FORWARD DECLARATIONS" << '\n';
    writeSeparator(os);

    StringVector prototypes;
    for (Function* function : program->getFunctions())
    {
        for (FunctionAtom* atom : function->getAtomInstances())
        {
            if (atom->getFunctionAtomType() != FunctionInvocation::Type)
                continue;
            const auto& invocation = static_cast<const FunctionInvocation&>(*atom);

            std::ostringstream& prototype = emptyScratch();
            prototype << invocation.getReturnType() << " " << invocation.getFunctionName() << "(";
            bool first = true;
            for (const Operand& operand : invocation.getOperands())
            {
                if (!first)
                    prototype << ", ";
                first = false;

                const int mask = operand.getMask();
                const Parameter& parameter = *operand.getParameter();
                GpuConstantType type = parameter.getType();
                if (mask != Operand::MASK_ALL)
                {
                    type = Operand::getGpuConstantType(mask);
                    if (type == GCT_UNKNOWN)
                        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                                    "Can not convert Operand::OpMask to GpuConstantType",
                                    "GLSLProgramWriter::writeForwardDeclarations");
                }
                prototype << directionWord(operand.getSemantic())
                          << getTypeWord(type, parameter, "writeForwardDeclarations");
            }
            prototype << ");\n";
            prototypes.push_back(prototype.str());
        }
    }

    // One prototype per signature, whatever the number of calls.
    std::sort(prototypes.begin(), prototypes.end());
    prototypes.erase(std::unique(prototypes.begin(), prototypes.end()), prototypes.end());
    for (const String& prototype : prototypes)
        os << prototype;
}

void GLSLProgramWriter::writeInputParameters(std::ostream& os, Function* function,
                                             GpuProgramType programType)
{
    for (const ParameterPtr& input : function->getInputParameters())
    {
        const String& name = input->getName();
        const Parameter::Content content = input->getContent();

        if (programType == GPT_FRAGMENT_PROGRAM)
        {
            mFragInputParams.push_back(name);
            const String varying = varyingName(name);
            mInputToGLStatesMap[name] = varying;
            if (mFlatColours && input->getSemantic() == Parameter::SEMANTIC_COLOR)
                os << "flat ";
            os << "varying"
               << "\t" << getTypeWord(input->getType(), *input, "writeInputParameters") << "\t"
               << varying << ";" << '\n';
            continue;
        }

        auto attribute = mContentToPerVertexAttributes.find(content);
        if (programType == GPT_VERTEX_PROGRAM && attribute != mContentToPerVertexAttributes.end())
        {
            mInputToGLStatesMap[name] = attribute->second;
            os << "attribute"
               << "\t"
               << (isTextureCoordinateContent(content)
                       ? String("vec4")
                       : getTypeWord(input->getType(), *input, "writeInputParameters"))
               << "\t" << attribute->second << ";" << '\n';
            continue;
        }

        os << "uniform \t " << getTypeWord(input->getType(), *input, "writeInputParameters") << "\t"
           << name << ";" << '\n';
    }
}

void GLSLProgramWriter::writeOutParameters(std::ostream& os, Function* function,
                                           GpuProgramType programType)
{
    for (const ParameterPtr& output : function->getOutputParameters())
    {
        if (programType == GPT_VERTEX_PROGRAM)
        {
            if (output->getContent() == Parameter::CONTENT_POSITION_PROJECTIVE_SPACE)
                mInputToGLStatesMap[output->getName()] = "gl_Position";
            else
            {
                if (mFlatColours && output->getSemantic() == Parameter::SEMANTIC_COLOR)
                    os << "flat ";
                os << "varying"
                   << "\t" << getTypeWord(output->getType(), *output, "writeOutParameters") << "\t"
                   << output->getName() << ";" << '\n';
            }
        }
        else if (programType == GPT_FRAGMENT_PROGRAM &&
                 output->getSemantic() == Parameter::SEMANTIC_COLOR)
        {
            mInputToGLStatesMap[output->getName()] = "gl_FragColor";
        }
    }
}

void GLSLProgramWriter::writeLocalParameter(std::ostream& os, const ParameterPtr& parameter)
{
    os << getTypeWord(parameter->getType(), *parameter, "writeLocalParameter") << "\t"
       << parameter->getName();
}

void GLSLProgramWriter::writeFunctionInvocation(std::ostream& os,
                                                const FunctionInvocation& invocation,
                                                Program* program)
{
    const GpuProgramType programType = program->getType();

    // The call is built aside: the locals it needs are written before it.
    std::ostringstream& call = emptyScratch();
    call << "\t" << invocation.getFunctionName() << "(";
    bool first = true;
    for (const Operand& operand : invocation.getOperands())
    {
        if (!first)
            call << ", ";
        first = false;

        const ParameterPtr& parameter = operand.getParameter();
        const String& name = parameter->getName();

        // GLSL inputs and uniforms are read-only: a written one is copied into a local.
        if (operand.getSemantic() == Operand::OPSEM_OUT ||
            operand.getSemantic() == Operand::OPSEM_INOUT)
        {
            auto fragmentInput = std::find(mFragInputParams.begin(), mFragInputParams.end(), name);
            if (programType == GPT_FRAGMENT_PROGRAM && fragmentInput != mFragInputParams.end())
            {
                os << "\t" << getTypeWord(parameter->getType(), *parameter, "writeSourceCode")
                   << " "
                   << "local_" << name << " = " << varyingName(name) << ";\n"
                   << '\n';
                mInputToGLStatesMap[name] = "local_" + name;
                mFragInputParams.erase(fragmentInput);
            }
            else if (mInputToGLStatesMap.find(name) == mInputToGLStatesMap.end())
            {
                UniformParameterPtr uniform = program->getParameterByName(name);
                if (uniform)
                {
                    os << "\t" << getTypeWord(uniform->getType(), *uniform, "writeSourceCode")
                       << " "
                       << "local_" << name << " = " << name << ";\n"
                       << '\n';
                    mInputToGLStatesMap[name] = "local_" + name;
                }
            }
        }

        auto mapped = mInputToGLStatesMap.find(name);
        if (mapped != mInputToGLStatesMap.end())
        {
            const int mask = operand.getMask();
            call << mapped->second;
            if (mask != Operand::MASK_ALL)
                call << "." << Operand::getMaskAsString(mask);
            else if (programType == GPT_VERTEX_PROGRAM &&
                     isTextureCoordinateContent(parameter->getContent()))
                call << attributeSwizzle(parameter->getType());
        }
        else
        {
            call << operand.toString();
        }
    }
    call << ");" << '\n' << '\n';

    os << call.view();
}

std::ostringstream& GLSLProgramWriter::emptyScratch()
{
    mScratch.str(String());
    mScratch.clear();
    return mScratch;
}

ShaderProgramWriterGLSLFactory::ShaderProgramWriterGLSLFactory() : mLanguage("glsl") {}

ProgramWriter* ShaderProgramWriterGLSLFactory::create()
{
    return new GLSLProgramWriter();
}

} // namespace Vantle
} // namespace Vesk
