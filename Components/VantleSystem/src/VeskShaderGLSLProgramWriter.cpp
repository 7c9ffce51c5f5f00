/*
 * Turns a program model into the GLSL text of one target: version line, prologue, library
 * prototypes or definitions, uniforms, then a main() per function. appendSourceCode drives the
 * steps in that order. The input and output steps fill a table of replacement names, which the
 * invocation step applies to operands and extends whenever it copies a read-only value into a
 * local. The writer also keeps state between programs: with explicit layouts, a fragment program
 * continues the uniform locations of the vertex program written just before it, so a pair must go
 * through the same writer, vertex first.
 */
#include "VeskShaderGLSLProgramWriter.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"
#include "VeskShaderFunction.h"
#include "VeskShaderGLSLLibrarySource.h"
#include "VeskShaderProgram.h"
#include "VeskShaderSourceText.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace Vesk
{
namespace Vantle
{
namespace
{
using SourceText::append;
using SourceText::TypeWord;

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
// Counts the rows only: a row lost or added stops the build, a wrong word in a row does not.
static_assert(std::size(kTypeWords) == 21, "four floats, four samplers, nine matrices, four ints");
// Indexed by GPU type. A type without a row looks up as null, which getTypeWord turns into an
// exception.
constexpr SourceText::TypeWords kWordsByType = SourceText::wordsByType(kTypeWords);

// One row ties the semantic of a vertex input to the attribute name that replaces the parameter's
// own name in the source.
struct VertexAttribute
{
    // The lookup key; each content appears in one row, since vertexAttribute returns the first
    // match.
    Parameter::Content content;
    const char* name;
    /// The generic attribute the GL render system binds the semantic to.
    int location;
};

// Needs the eight coordinate contents to be consecutive in the enum, and a set from 0 to 7. Set 3
// gives the fourth of them, which the table maps to uv3 at location 9.
constexpr Parameter::Content textureCoordinateContent(int set)
{
    return static_cast<Parameter::Content>(Parameter::CONTENT_TEXTURE_COORDINATE0 + set);
}

// The vertex attributes the render system binds by name ("glsl", "glsles100") or location.
constexpr VertexAttribute kVertexAttributes[] = {
    {Parameter::CONTENT_POSITION_OBJECT_SPACE, "vertex", 0},
    {Parameter::CONTENT_NORMAL_OBJECT_SPACE, "normal", 1},
    {Parameter::CONTENT_TANGENT_OBJECT_SPACE, "tangent", 4},
    {Parameter::CONTENT_BINORMAL_OBJECT_SPACE, "binormal", 5},
    {textureCoordinateContent(0), "uv0", 6},
    {textureCoordinateContent(1), "uv1", 7},
    {textureCoordinateContent(2), "uv2", 8},
    {textureCoordinateContent(3), "uv3", 9},
    {textureCoordinateContent(4), "uv4", 10},
    {textureCoordinateContent(5), "uv5", 11},
    {textureCoordinateContent(6), "uv6", 12},
    {textureCoordinateContent(7), "uv7", 13},
    {Parameter::CONTENT_COLOR_DIFFUSE, "colour", 2},
    {Parameter::CONTENT_COLOR_SPECULAR, "secondary_colour", 3},
};
static_assert(std::size(kVertexAttributes) == 14,
              "position, normal, tangent, binormal, eight coordinate sets, two colours");

/// The attribute that carries the content, or null.
const VertexAttribute* vertexAttribute(Parameter::Content content)
{
    for (const VertexAttribute& entry : kVertexAttributes)
    {
        if (entry.content == content)
            return &entry;
    }
    return nullptr;
}

/// The location of a varying in an explicit layout, the same on both sides of the interface:
/// colour n at n, texture-coordinate slot n at 2 + n. Throws for a varying of another semantic.
int varyingLocation(const Parameter& varying)
{
    // There is no default label, so compilers that warn about unhandled enumerators can point at a
    // semantic added later. Whatever does not return falls through to the exception.
    switch (varying.getSemantic())
    {
    case Parameter::SEMANTIC_COLOR:
        return varying.getIndex();
    case Parameter::SEMANTIC_TEXTURE_COORDINATES:
        // Locations 0 and 1 are left to two colours, so slot 0 lands on 2 and slot 3 on 5. Both
        // stages compute this from semantic and index alone, which is what makes their interfaces
        // match.
        return 2 + varying.getIndex();
    case Parameter::SEMANTIC_NONE:
    case Parameter::SEMANTIC_POSITION:
    case Parameter::SEMANTIC_BLEND_WEIGHTS:
    case Parameter::SEMANTIC_BLEND_INDICES:
    case Parameter::SEMANTIC_NORMAL:
    case Parameter::SEMANTIC_BINORMAL:
    case Parameter::SEMANTIC_TANGENT:
        break;
    }
    VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                "Varying <" + varying.getName() +
                    "> is neither a colour nor a texture coordinate and has no location",
                "GLSLProgramWriter::writeSourceCode");
}

// The locations a uniform of a matrix type takes: one per column (the larger of its sides,
// which is never fewer), GCT_MATRIX_2X2 to GCT_MATRIX_4X4.
constexpr int kMatrixLocations[] = {2, 3, 4, 3, 3, 4, 4, 4, 4};
// The table is indexed by distance from GCT_MATRIX_2X2, so it needs one entry per matrix type, in
// enum order.
static_assert(std::size(kMatrixLocations) == GCT_MATRIX_4X4 - GCT_MATRIX_2X2 + 1);

/// The uniform locations a loose uniform of the type takes in an explicit layout.
int uniformLocationCount(GpuConstantType type)
{
    // The range check keeps the index within 0 to 8. GCT_MATRIX_3X4, for example, is index 5 and
    // takes 4 locations.
    if (type >= GCT_MATRIX_2X2 && type <= GCT_MATRIX_4X4)
        return kMatrixLocations[type - GCT_MATRIX_2X2];
    return 1;
}

// The trailing blank lets the next qualifier follow directly, as in "layout(location = 0) flat
// out".
void appendLocation(String& out, int location)
{
    out += "layout(location = ";
    SourceText::appendInteger(out, location);
    out += ") ";
}

// A range test, valid only while the eight coordinate contents stay consecutive in the enum.
bool isTextureCoordinateContent(Parameter::Content content)
{
    return content >= textureCoordinateContent(0) && content <= textureCoordinateContent(7);
}

// Texture-coordinate attributes are vec4 whatever the parameter's width; a whole-parameter read
// takes only the components the parameter has (float to float4, GPU types 1 to 4).
constexpr const char* kAttributeSwizzles[] = {".x", ".xy", ".xyz", ".xyzw"};
static_assert(std::size(kAttributeSwizzles) == GCT_FLOAT4 - GCT_FLOAT1 + 1);

// A float2 parameter gives ".xy", which narrows the vec4 attribute to the vec2 the library
// function expects. Types outside float1 to float4 add nothing.
const char* attributeSwizzle(GpuConstantType type)
{
    if (type < GCT_FLOAT1 || type > GCT_FLOAT4)
        return "";
    return kAttributeSwizzles[type - GCT_FLOAT1];
}

// The words end in a blank because the prototype appends the type word straight after them.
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
void appendVaryingName(String& out, std::string_view inputName)
{
    // The first character is replaced whatever it is, so the scheme depends on input and output
    // names differing only there: iTexcoord_1 becomes oTexcoord_1.
    out += 'o';
    if (!inputName.empty())
        out += inputName.substr(1);
}

String varyingName(std::string_view inputName)
{
    String name;
    appendVaryingName(name, inputName);
    return name;
}

// Must give the same name as the declarations that writeFunctionInvocation writes with its own "
// local_" text; otherwise later operands would refer to an undeclared variable.
String localName(std::string_view name)
{
    String local = "local_";
    local += name;
    return local;
}
} // namespace

const String GLSLProgramWriter::TargetLanguage = "glsl";

// Relies on the first profile of the table being the one for "glsl".
GLSLProgramWriter::GLSLProgramWriter() : GLSLProgramWriter(*glslProfilesBegin()) {}

// Only a pointer to the profile is kept. mLanguage is declared before mLibrary and is therefore
// initialised first, which the forTarget call depends on.
GLSLProgramWriter::GLSLProgramWriter(const GLSLProfile& profile)
    : mProfile(&profile), mLanguage(profile.language),
      mLibrary(std::make_unique<GLSLLibrarySource>(GLSLLibrarySource::forTarget(mLanguage)))
{
}

// Defined here because the header only forward-declares GLSLLibrarySource, and unique_ptr needs
// the complete type to delete it.
GLSLProgramWriter::~GLSLProgramWriter() = default;

// The operation is the method name put into the exception, so a failure tells which part of the
// source was being written.
const char* GLSLProgramWriter::getTypeWord(GpuConstantType type, const Parameter& parameter,
                                           const char* operation) const
{
    const char* word = SourceText::typeWord(kWordsByType, type);
    if (word == nullptr)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Parameter <" + parameter.getName() + "> has GPU constant type " +
                        std::to_string(static_cast<int>(type)) + ", which has no glsl type word",
                    String("GLSLProgramWriter::") + operation);
    return word;
}

// Appends to whatever out already holds. The geometry and flat-shading refusals come before the
// first append and leave out untouched; an exception from a later step leaves partial text in it.
void GLSLProgramWriter::appendSourceCode(String& out, Program* program)
{
    const GpuProgramType programType = program->getType();
    if (programType == GPT_GEOMETRY_PROGRAM)
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                    "Geometry Program not supported in GLSL writer ",
                    "GLSLProgramWriter::writeSourceCode");

    // The set holds views of parameter names, so entries from an earlier program must go before
    // that program's strings can be destroyed and looked at again.
    mFragInputParams.clear();
    mProgramType = programType;
    if (programType == GPT_VERTEX_PROGRAM)
        mVertexUniformLocations.clear();
    // A vertex program starts at 0. A fragment program starts after the last vertex location, so
    // uniforms of its own cannot land on one the vertex program uses.
    mNextUniformLocation = programType == GPT_VERTEX_PROGRAM ? 0 : mVertexUniformEnd;

    const GLSLProfile& profile = *mProfile;
    mFlatColours = program->hasFlatColours();
    if (mFlatColours && !profile.flat)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Flat shading: " + mLanguage + " has no flat interpolation",
                    "GLSLProgramWriter::writeSourceCode");
    // GLSL wants #version ahead of everything but comments and blanks, and #extension ahead of any
    // ordinary code, so both precede the prologue.
    append(out, mLibrary->getVersionLine(), "\n");
    // GLSL 1.20 interpolates every varying; the flat qualifier comes with EXT_gpu_shader4.
    if (mFlatColours && profile.flatExtension != nullptr)
        append(out, "#extension ", profile.flatExtension, " : require\n");
    out += mLibrary->getPrologue();
    writeProgramTitle(out, program);
    out += '\n';

    // Either way the functions are known before main() is reached, as GLSL requires a function to
    // be declared or defined ahead of its call.
    if (profile.separateLibrary)
        writeForwardDeclarations(out, program);
    else
        writeLibraryFunctions(out, program);
    out += '\n';

    writeUniformParametersTitle(out, program);
    out += '\n';
    // With an explicit layout the order of this list decides the locations, since each new uniform
    // takes the next free one.
    for (const UniformParameterPtr& uniform : program->getParameters())
    {
        appendUniformQualifiers(out, *uniform);
        append(out, getTypeWord(uniform->getType(), *uniform, "writeSourceCode"), "\t",
               uniform->getName(), ";\n");
    }
    out += '\n';

    for (const std::unique_ptr<Function>& owned : program->getFunctions())
    {
        Function* function = owned.get();
        writeFunctionTitle(out, function);

        // Must be empty before the two calls below fill it: a name left from another function
        // would rename an unrelated parameter here.
        mInputToGLStatesMap.clear();
        writeInputParameters(out, function, programType);
        writeOutParameters(out, function, programType);

        // Every function is written as the entry point: GLSL programs have one function each.
        out += "void main() {\n";
        for (const ParameterPtr& local : function->getLocalParameters())
        {
            out += '\t';
            writeLocalParameter(out, local);
            out += ";\n";
        }
        out += '\n';

        // Puts the calls into execution order. The prototypes or definitions above were written
        // before this sort, which is harmless because they are ordered by text or collected in a
        // set.
        function->sortAtomInstances();
        for (const std::unique_ptr<FunctionAtom>& atom : function->getAtomInstances())
        {
            // Null for an atom that is not a library call. Such an atom writes its own text from
            // the language name alone, so the replacement names are not applied to it.
            if (const FunctionInvocation* invocation = asFunctionInvocation(atom.get()))
            {
                writeFunctionInvocation(out, *invocation, program);
            }
            else
            {
                out += '\t';
                atom->appendSourceCode(out, getTargetLanguage());
                out += "\n\n";
            }
        }
        out += "}\n";
    }
    out += '\n';

    // Keeps the end location for the fragment program that follows. After that one both values are
    // reset, so a fragment program written without a vertex program before it starts at 0.
    if (programType == GPT_VERTEX_PROGRAM)
        mVertexUniformEnd = mNextUniformLocation;
    else
    {
        mVertexUniformLocations.clear();
        mVertexUniformEnd = 0;
    }
}

// The returned reference stays good while the writer lives: unordered_map does not move its
// elements on rehashing, and no entry is ever erased. writeForwardDeclarations relies on this when
// it collects pointers.
const String& GLSLProgramWriter::getPrototype(const FunctionInvocation& invocation)
{
    // The signature holds everything the prototype is made of, and checks every operand in
    // order, as making the prototype would.
    mSignature.assign(invocation.getFunctionName());
    // The zero character keeps name and return type apart, so that no two different pairs can run
    // together into the same key.
    mSignature += '\0';
    mSignature += invocation.getReturnType();
    mSignature += '\0';
    for (const Operand& operand : invocation.getOperands())
    {
        const int mask = operand.getMask();
        const Parameter& parameter = *operand.getParameter();
        GpuConstantType type = parameter.getType();
        // A masked operand passes only some components, so the prototype takes its type from the
        // mask and not from the parameter.
        if (mask != Operand::MASK_ALL)
        {
            type = Operand::getGpuConstantType(mask);
            if (type == GCT_UNKNOWN)
                VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                            "Can not convert Operand::OpMask to GpuConstantType",
                            "GLSLProgramWriter::writeForwardDeclarations");
        }
        // Called only for its exception; the word is dropped. A type without a word thus fails
        // before a signature enters the map, and the loop further down can use its words without a
        // null check.
        getTypeWord(type, parameter, "writeForwardDeclarations");
        // Exactly two characters per operand, direction then type, which is the step of the loop
        // below. Both enum values have to fit into a char.
        mSignature += static_cast<char>(operand.getSemantic());
        mSignature += static_cast<char>(type);
    }

    // Inserts an empty string for a new signature and copies mSignature as the key, so the buffer
    // can be reused by the next lookup.
    auto [entry, isNew] = mPrototypes.try_emplace(mSignature);
    if (!isNew)
        return entry->second;

    String& prototype = entry->second;
    append(prototype, invocation.getReturnType(), " ", invocation.getFunctionName(), "(");
    // The operands' part of the signature: a direction and a type per operand.
    const std::string_view operands = std::string_view(mSignature)
                                          .substr(invocation.getFunctionName().size() + 1 +
                                                  invocation.getReturnType().size() + 1);
    // With a ten-character name and return type "void" the operand part starts at 10 + 1 + 4 + 1 =
    // 16. Two operands make four characters, read at i = 0 and i = 2, with one comma between them.
    for (size_t i = 0; i < operands.size(); i += 2)
    {
        if (i > 0)
            prototype += ", ";
        append(prototype, directionWord(static_cast<Operand::OpSemantic>(operands[i])),
               SourceText::typeWord(kWordsByType, static_cast<GpuConstantType>(operands[i + 1])));
    }
    prototype += ");\n";
    return prototype;
}

void GLSLProgramWriter::writeForwardDeclarations(String& out, Program* program)
{
    writeSeparator(out);
    out += "//                         FORWARD DECLARATIONS\n";
    writeSeparator(out);

    // Filled with pointers into mPrototypes, not copies. Clearing keeps the vector's capacity for
    // the next program.
    mProgramPrototypes.clear();
    for (const std::unique_ptr<Function>& function : program->getFunctions())
    {
        for (const std::unique_ptr<FunctionAtom>& atom : function->getAtomInstances())
        {
            if (const FunctionInvocation* invocation = asFunctionInvocation(atom.get()))
                mProgramPrototypes.push_back(&getPrototype(*invocation));
        }
    }

    // One prototype per signature, whatever the number of calls, in the order of their text.
    const auto textBefore = [](const String* lhs, const String* rhs) { return *lhs < *rhs; };
    // Sorting by text brings equal prototypes next to each other, so comparing with the previous
    // one is enough to drop repeats, and the output does not depend on call order.
    std::sort(mProgramPrototypes.begin(), mProgramPrototypes.end(), textBefore);
    const String* previous = nullptr;
    for (const String* prototype : mProgramPrototypes)
    {
        if (previous == nullptr || *previous != *prototype)
            out += *prototype;
        previous = prototype;
    }
}

void GLSLProgramWriter::writeLibraryFunctions(String& out, Program* program)
{
    writeSeparator(out);
    out += "//                         LIBRARY FUNCTIONS\n";
    writeSeparator(out);

    // A set, so a function called several times is requested once.
    std::set<String> called;
    for (const std::unique_ptr<Function>& function : program->getFunctions())
    {
        for (const std::unique_ptr<FunctionAtom>& atom : function->getAtomInstances())
        {
            if (const FunctionInvocation* invocation = asFunctionInvocation(atom.get()))
                called.insert(invocation->getFunctionName());
        }
    }
    // Without calls the section is just its title, and the library is not consulted.
    if (called.empty())
        return;
    // The dependencies name the library files to search, in the order the program lists them.
    StringVector libraries;
    for (unsigned int i = 0; i < program->getDependencyCount(); ++i)
        libraries.push_back(program->getDependency(i));
    out += mLibrary->definitionsFor(libraries, called,
                                    ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}

// Qualifiers come out as layout, flat, then direction, for instance "layout(location = 0) flat
// out". Both stages use this method, so their declarations agree.
void GLSLProgramWriter::appendVaryingQualifiers(String& out, const Parameter& varying,
                                                bool isOutput) const
{
    if (mProfile->explicitLayout)
        appendLocation(out, varyingLocation(varying));
    // Only colours become flat; texture coordinates stay interpolated even in a flat-shaded
    // program.
    if (mFlatColours && varying.getSemantic() == Parameter::SEMANTIC_COLOR)
        out += "flat ";
    // Older versions use the one word varying in both stages, so isOutput matters only where in
    // and out exist.
    if (!mProfile->inOut)
        out += "varying\t";
    else
        out += isOutput ? "out\t" : "in\t";
}

void GLSLProgramWriter::appendUniformQualifiers(String& out, const Parameter& uniform)
{
    if (mProfile->explicitLayout)
    {
        // Samplers get a binding and use up no location, so they leave mNextUniformLocation alone.
        if (uniform.getType() >= GCT_SAMPLER1D && uniform.getType() <= GCT_SAMPLER2DSHADOW)
        {
            // The texture unit, as the processor sets it on the other targets.
            out += "layout(binding = ";
            SourceText::appendInteger(out, uniform.getIndex());
            out += ") ";
        }
        else
        {
            // A matrix takes a location per column: the next uniform starts after them.
            auto shared = mProgramType == GPT_FRAGMENT_PROGRAM
                              ? mVertexUniformLocations.find(uniform.getName())
                              : mVertexUniformLocations.end();
            // A uniform both stages declare must have one location in the linked program, so the
            // fragment program reuses the one found by name. If the vertex program has a mat4 at 0
            // and a vec4 at 4, the same vec4 gets 4 again, and a new fragment uniform gets 5.
            const int location =
                shared != mVertexUniformLocations.end() ? shared->second : mNextUniformLocation;
            // A reused location must not advance the counter. In a vertex program nothing is ever
            // shared, so every uniform that is not a sampler advances it.
            if (shared == mVertexUniformLocations.end())
                mNextUniformLocation += uniformLocationCount(uniform.getType());
            if (mProgramType == GPT_VERTEX_PROGRAM)
                mVertexUniformLocations.emplace(uniform.getName(), location);
            appendLocation(out, location);
        }
    }
    out += "uniform\t";
}

// Also records the replacement names, so it has to run before any invocation of the function is
// written.
void GLSLProgramWriter::writeInputParameters(String& out, Function* function,
                                             GpuProgramType programType)
{
    for (const ParameterPtr& input : function->getInputParameters())
    {
        const String& name = input->getName();
        const Parameter::Content content = input->getContent();

        if (programType == GPT_FRAGMENT_PROGRAM)
        {
            // Marks the input as not yet copied; the first call that writes it takes the mark
            // away.
            mFragInputParams.insert(name);
            // The declaration below uses the stored text itself, so the declared name and the name
            // used in calls cannot differ: iColor_0 is declared and read as oColor_0.
            const String& varying =
                mInputToGLStatesMap.insert_or_assign(name, varyingName(name)).first->second;
            appendVaryingQualifiers(out, *input, false);
            append(out, getTypeWord(input->getType(), *input, "writeInputParameters"), "\t",
                   varying, ";\n");
            continue;
        }

        const VertexAttribute* attribute = vertexAttribute(content);
        if (programType == GPT_VERTEX_PROGRAM && attribute != nullptr)
        {
            // Calls then name the attribute, for instance uv0, in place of the parameter.
            mInputToGLStatesMap.insert_or_assign(name, attribute->name);
            if (mProfile->interfaceLocations)
                appendLocation(out, attribute->location);
            append(out, mProfile->inOut ? "in\t" : "attribute\t",
                   isTextureCoordinateContent(content)
                       ? "vec4"
                       : getTypeWord(input->getType(), *input, "writeInputParameters"),
                   "\t", attribute->name, ";\n");
            continue;
        }

        // An input no attribute carries: the program reads it as a uniform.
        if (mProfile->separateLibrary)
            out += "uniform \t ";
        else
            appendUniformQualifiers(out, *input);
        // No replacement name is recorded, so calls use the parameter's own name, the one declared
        // here.
        append(out, getTypeWord(input->getType(), *input, "writeInputParameters"), "\t", name,
               ";\n");
    }
}

// A fragment output that is not a colour is neither declared nor renamed.
void GLSLProgramWriter::writeOutParameters(String& out, Function* function,
                                           GpuProgramType programType)
{
    bool declaredFragmentOutput = false;
    for (const ParameterPtr& output : function->getOutputParameters())
    {
        if (programType == GPT_VERTEX_PROGRAM)
        {
            // gl_Position is built in and needs no declaration. Its entry in the map also keeps
            // writeFunctionInvocation from looking the output up as a uniform.
            if (output->getContent() == Parameter::CONTENT_POSITION_PROJECTIVE_SPACE)
                mInputToGLStatesMap.insert_or_assign(output->getName(), "gl_Position");
            else
            {
                // The other vertex outputs keep their own names, the ones a fragment program
                // derives from its inputs.
                appendVaryingQualifiers(out, *output, true);
                append(out, getTypeWord(output->getType(), *output, "writeOutParameters"), "\t",
                       output->getName(), ";\n");
            }
        }
        else if (programType == GPT_FRAGMENT_PROGRAM &&
                 output->getSemantic() == Parameter::SEMANTIC_COLOR)
        {
            // Every colour output writes the one fragment colour, declared with the first.
            if (!mProfile->fragmentOutputIsBuiltIn && !declaredFragmentOutput)
            {
                if (mProfile->interfaceLocations)
                    appendLocation(out, 0);
                append(out, "out\tvec4\t", mProfile->fragmentOutput, ";\n");
                declaredFragmentOutput = true;
            }
            // With several colour outputs all names map to the same variable, so the last call to
            // write it determines the result.
            mInputToGLStatesMap.insert_or_assign(output->getName(), mProfile->fragmentOutput);
        }
    }
}

// Leaves the terminator to the caller, which adds the semicolon and newline.
void GLSLProgramWriter::writeLocalParameter(String& out, const ParameterPtr& parameter)
{
    append(out, getTypeWord(parameter->getType(), *parameter, "writeLocalParameter"), "\t",
           parameter->getName());
}

void GLSLProgramWriter::writeFunctionInvocation(String& out, const FunctionInvocation& invocation,
                                                Program* program)
{
    const GpuProgramType programType = program->getType();

    // The call is built aside: the locals it needs are written before it.
    mCall.clear();
    append(mCall, "\t", invocation.getFunctionName(), "(");
    bool first = true;
    for (const Operand& operand : invocation.getOperands())
    {
        if (!first)
            mCall += ", ";
        first = false;

        const ParameterPtr& parameter = operand.getParameter();
        const String& name = parameter->getName();

        // GLSL inputs and uniforms are read-only: a written one is copied into a local.
        if (operand.getSemantic() == Operand::OPSEM_OUT ||
            operand.getSemantic() == Operand::OPSEM_INOUT)
        {
            auto fragmentInput = mFragInputParams.find(name);
            // True only for the first write of an input, as the entry is erased below.
            if (programType == GPT_FRAGMENT_PROGRAM && fragmentInput != mFragInputParams.end())
            {
                // The whole varying is copied, even when the call writes a few components, so the
                // others keep their interpolated values. For iColor_0 this gives "vec4
                // local_iColor_0 = oColor_0;".
                append(out, "\t", getTypeWord(parameter->getType(), *parameter, "writeSourceCode"),
                       " local_", name, " = ");
                appendVaryingName(out, name);
                out += ";\n\n";
                // Later operands and calls now read the local. Operands of this call already in
                // mCall keep the varying's name and see the same value, because the copy precedes
                // the call.
                mInputToGLStatesMap.insert_or_assign(name, localName(name));
                // Without this a second write would declare the local again, and its copy would
                // discard the first result.
                mFragInputParams.erase(fragmentInput);
            }
            else if (mInputToGLStatesMap.find(name) == mInputToGLStatesMap.end())
            {
                // Null when the name is no program parameter, as for a local variable; such an
                // operand is written in place without a copy.
                UniformParameterPtr uniform = program->getParameterByName(name);
                if (uniform)
                {
                    append(out, "\t", getTypeWord(uniform->getType(), *uniform, "writeSourceCode"),
                           " local_", name, " = ", name, ";\n\n");
                    // The entry also makes the lookup above succeed next time, so the uniform is
                    // copied only once per function.
                    mInputToGLStatesMap.insert_or_assign(name, localName(name));
                }
            }
        }

        auto mapped = mInputToGLStatesMap.find(name);
        if (mapped != mInputToGLStatesMap.end())
        {
            // An explicit mask already selects the components. Only an unmasked read needs the
            // width swizzle: a float2 parameter on the first coordinate set becomes uv0.xy.
            const int mask = operand.getMask();
            mCall += mapped->second;
            if (mask != Operand::MASK_ALL)
            {
                mCall += '.';
                Operand::appendMaskAsString(mCall, mask);
            }
            else if (programType == GPT_VERTEX_PROGRAM &&
                     isTextureCoordinateContent(parameter->getContent()))
                mCall += attributeSwizzle(parameter->getType());
        }
        else
        {
            // Nothing replaces this name, so the operand writes itself.
            operand.appendToString(mCall);
        }
    }
    mCall += ");\n\n";

    // Appended last, after any copies this call needed have gone to out.
    out += mCall;
}

// Takes the same first profile as the writer's default constructor.
ShaderProgramWriterGLSLFactory::ShaderProgramWriterGLSLFactory()
    : ShaderProgramWriterGLSLFactory(*glslProfilesBegin())
{
}

ShaderProgramWriterGLSLFactory::ShaderProgramWriterGLSLFactory(const GLSLProfile& profile)
    : mProfile(&profile), mLanguage(profile.language)
{
}

// Each call makes a new writer that the caller owns; the factory keeps no pointer to it. The
// writer points at the same profile, which must therefore outlive the writers as well as the
// factory.
ProgramWriter* ShaderProgramWriterGLSLFactory::create()
{
    return new GLSLProgramWriter(*mProfile);
}

} // namespace Vantle
} // namespace Vesk
