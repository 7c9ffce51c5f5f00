#include "VeskGLSLProgramObject.h"

#include "VeskException.h"
#include "VeskGLPrerequisites.h"

#include <EGL/egl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace Vesk
{
namespace
{
// The index is the attribute location that the vertex link binds the name to, so the order
// matters: "vertex" is 0 and "uv0" is 6.
const char* const kAttributeNames[] = {"vertex",  "normal",   "colour", "secondary_colour",
                                       "tangent", "binormal", "uv0",    "uv1",
                                       "uv2",     "uv3",      "uv4",    "uv5",
                                       "uv6",     "uv7"};
static_assert(std::size(kAttributeNames) == GLSL_ATTRIBUTE_COUNT,
              "one name per generic attribute location");

struct UniformTypeEntry
{
    GLenum glType;
    GpuConstantType constType;
};

// GL uniform types that generated and library programs use, and the engine type of each.
const UniformTypeEntry kUniformTypes[] = {
    {GL_FLOAT, GCT_FLOAT1},
    {GL_FLOAT_VEC2, GCT_FLOAT2},
    {GL_FLOAT_VEC3, GCT_FLOAT3},
    {GL_FLOAT_VEC4, GCT_FLOAT4},
    {GL_INT, GCT_INT1},
    {GL_INT_VEC2, GCT_INT2},
    {GL_INT_VEC3, GCT_INT3},
    {GL_INT_VEC4, GCT_INT4},
    {GL_BOOL, GCT_INT1},
    {GL_FLOAT_MAT2, GCT_MATRIX_2X2},
    {GL_FLOAT_MAT2x3, GCT_MATRIX_2X3},
    {GL_FLOAT_MAT2x4, GCT_MATRIX_2X4},
    {GL_FLOAT_MAT3x2, GCT_MATRIX_3X2},
    {GL_FLOAT_MAT3, GCT_MATRIX_3X3},
    {GL_FLOAT_MAT3x4, GCT_MATRIX_3X4},
    {GL_FLOAT_MAT4x2, GCT_MATRIX_4X2},
    {GL_FLOAT_MAT4x3, GCT_MATRIX_4X3},
    {GL_FLOAT_MAT4, GCT_MATRIX_4X4},
    {GL_SAMPLER_1D, GCT_SAMPLER1D},
    {GL_SAMPLER_2D, GCT_SAMPLER2D},
    {GL_SAMPLER_3D, GCT_SAMPLER3D},
    {GL_SAMPLER_CUBE, GCT_SAMPLERCUBE},
    {GL_SAMPLER_1D_SHADOW, GCT_SAMPLER1DSHADOW},
    {GL_SAMPLER_2D_SHADOW, GCT_SAMPLER2DSHADOW},
};
static_assert(std::size(kUniformTypes) == 24, "GL uniform types with an engine type");

// GCT_UNKNOWN for a type outside the table makes introspect() leave the uniform out. GL_BOOL
// shares GCT_INT1, so booleans live in the int buffer.
GpuConstantType toConstantType(GLenum glType)
{
    for (const UniformTypeEntry& entry : kUniformTypes)
        if (entry.glType == glType)
            return entry.constType;
    return GCT_UNKNOWN;
}

GLenum toShaderStage(GpuProgramType type)
{
    switch (type)
    {
    case GPT_VERTEX_PROGRAM:
        return GL_VERTEX_SHADER;
    case GPT_FRAGMENT_PROGRAM:
        return GL_FRAGMENT_SHADER;
    case GPT_GEOMETRY_PROGRAM:
        return GL_GEOMETRY_SHADER;
    }
    return GL_VERTEX_SHADER;
}

const char* programTypeName(GpuProgramType type)
{
    switch (type)
    {
    case GPT_VERTEX_PROGRAM:
        return "vertex program";
    case GPT_FRAGMENT_PROGRAM:
        return "fragment program";
    case GPT_GEOMETRY_PROGRAM:
        return "geometry program";
    }
    return "program";
}

// Numbers start at 1 and are padded to four columns, so that a line named in the compiler log can
// be found in the listing.
void writeNumberedSource(std::ostream& os, const String& source)
{
    std::istringstream lines(source);
    String line;
    for (int number = 1; std::getline(lines, line); ++number)
        os << std::setw(4) << number << ": " << line << "\n";
}

uint64 gNextProgramSerial = 1;
std::atomic<uint64> gLinkCount{0};

} // namespace

// The log gets a line break only if it has text without one at its end, so "source:" starts its
// own line and an empty log adds no blank line.
String describeCompileFailure(GpuProgramType type, const String& name, const String& compilerLog,
                              const String& source)
{
    std::ostringstream os;
    os << "compiling " << programTypeName(type) << " '" << name << "' failed:\n" << compilerLog;
    if (!compilerLog.empty() && compilerLog.back() != '\n')
        os << "\n";
    os << "source:\n";
    writeNumberedSource(os, source);
    return os.str();
}

// A location past the table gives an empty string rather than null, so the result can be used as
// text without a check.
const char* getGLSLAttributeName(unsigned int location)
{
    return location < std::size(kAttributeNames) ? kAttributeNames[location] : "";
}

GLSLShaderObject::GLSLShaderObject(GpuProgramType type, const String& name, const String& source)
    : mType(type), mName(name)
{
    mHandle = glCreateShader(toShaderStage(type));
    const char* text = source.c_str();
    const GLint length = GLint(source.size());
    glShaderSource(mHandle, 1, &text, &length);
    glCompileShader(mHandle);
    finish(source);
}

GLSLShaderObject::GLSLShaderObject(GpuProgramType type, const String& name,
                                   const std::vector<uint32>& spirv, const String& source)
    : mType(type), mName(name)
{
    mHandle = glCreateShader(toShaderStage(type));
    glShaderBinary(1, &mHandle, GL_SHADER_BINARY_FORMAT_SPIR_V, spirv.data(),
                   GLsizei(spirv.size() * sizeof(uint32)));
    // GL 4.6 (GL_ARB_gl_spirv in 4.5): libOpenGL exports no such entry point, the driver has it.
    static const auto specializeShader =
        reinterpret_cast<PFNGLSPECIALIZESHADERPROC>(eglGetProcAddress("glSpecializeShader"));
    if (specializeShader)
        specializeShader(mHandle, "main", 0, nullptr, nullptr);
    finish(source);
}

void GLSLShaderObject::finish(const String& source)
{
    GLint status = GL_FALSE, logLength = 0;
    glGetShaderiv(mHandle, GL_COMPILE_STATUS, &status);
    glGetShaderiv(mHandle, GL_INFO_LOG_LENGTH, &logLength);
    String compilerLog(std::size_t(std::max(logLength, 1)), '\0');
    glGetShaderInfoLog(mHandle, GLsizei(compilerLog.size()), nullptr, compilerLog.data());
    compilerLog.resize(std::strlen(compilerLog.c_str()));
    mCompileError = status != GL_TRUE;
    if (!mCompileError)
    {
        mLog = compilerLog;
        return;
    }
    mLog = describeCompileFailure(mType, mName, compilerLog, source);
}

GLSLShaderObject::~GLSLShaderObject()
{
    mOwner.destroy([&] { glDeleteShader(mHandle); });
}

GLSLSeparableProgram::GLSLSeparableProgram(GpuProgramType type, const String& name,
                                           const std::vector<const GLSLShaderObject*>& shaders,
                                           const GLSLUniformNaming& naming)
    : mType(type), mName(name), mNaming(naming), mSerial(gNextProgramSerial++),
      mNamedConstants(std::make_shared<GpuNamedConstants>()),
      mFloatLogical(std::make_shared<GpuLogicalBufferStruct>()),
      mIntLogical(std::make_shared<GpuLogicalBufferStruct>())
{
    mHandle = glCreateProgram();
    glProgramParameteri(mHandle, GL_PROGRAM_SEPARABLE, GL_TRUE);
    for (const GLSLShaderObject* shader : shaders)
        glAttachShader(mHandle, shader->getHandle());
    if (type == GPT_VERTEX_PROGRAM)
        for (unsigned int location = 0; location < GLSL_ATTRIBUTE_COUNT; ++location)
            glBindAttribLocation(mHandle, location, kAttributeNames[location]);
    glLinkProgram(mHandle);
    ++gLinkCount;
    GLint status = GL_FALSE, logLength = 0;
    glGetProgramiv(mHandle, GL_LINK_STATUS, &status);
    glGetProgramiv(mHandle, GL_INFO_LOG_LENGTH, &logLength);
    String linkerLog(std::size_t(std::max(logLength, 1)), '\0');
    glGetProgramInfoLog(mHandle, GLsizei(linkerLog.size()), nullptr, linkerLog.data());
    linkerLog.resize(std::strlen(linkerLog.c_str()));
    // The shader objects stay with their owners; the linked program no longer needs them.
    for (const GLSLShaderObject* shader : shaders)
        glDetachShader(mHandle, shader->getHandle());
    mLinkError = status != GL_TRUE;
    if (mLinkError)
    {
        std::ostringstream os;
        os << "linking " << programTypeName(type) << " '" << name << "'";
        if (shaders.size() > 1)
        {
            os << " with";
            for (std::size_t i = 1; i < shaders.size(); ++i)
                os << " '" << shaders[i]->getName() << "'";
        }
        os << " failed:\n" << linkerLog;
        mLog = os.str();
        return;
    }
    mLog = linkerLog;
    if (type == GPT_VERTEX_PROGRAM && naming.reflected)
        mAttributeMask = naming.reflectedInputs;
    else if (type == GPT_VERTEX_PROGRAM)
        findAttributeMask();
    introspect();
}

uint64 GLSLSeparableProgram::getLinkCount()
{
    return gLinkCount.load();
}

void GLSLSeparableProgram::findAttributeMask()
{
    // By the locations the linked program reads: bound by name ("vertex", ...) or given by
    // the program itself (translated programs place their inputs by semantic).
    for (const int location : queryActiveLocations(GL_PROGRAM_INPUT))
        if (location < int(GLSL_ATTRIBUTE_COUNT))
            mAttributeMask |= 1u << location;
}

std::set<int> GLSLSeparableProgram::queryActiveLocations(unsigned int programInterface) const
{
    std::set<int> locations;
    GLint count = 0;
    glGetProgramInterfaceiv(mHandle, programInterface, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLenum property = GL_LOCATION;
        GLint location = -1;
        glGetProgramResourceiv(mHandle, programInterface, GLuint(i), 1, &property, 1, nullptr,
                               &location);
        if (location >= 0)
            locations.insert(location);
    }
    return locations;
}

GLSLSeparableProgram::~GLSLSeparableProgram()
{
    mOwner.destroy([&] { glDeleteProgram(mHandle); });
}

std::vector<GLSLReflectedUniform> GLSLSeparableProgram::queryActiveUniforms() const
{
    GLint count = 0, maxNameLength = 0;
    glGetProgramiv(mHandle, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(mHandle, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxNameLength);
    std::vector<char> nameBuffer(std::size_t(std::max(maxNameLength, 1)) + 1);
    std::vector<GLSLReflectedUniform> active;
    for (GLint i = 0; i < count; ++i)
    {
        GLint arraySize = 0;
        GLenum glType = 0;
        GLsizei nameLength = 0;
        glGetActiveUniform(mHandle, GLuint(i), GLsizei(nameBuffer.size()), &nameLength, &arraySize,
                           &glType, nameBuffer.data());
        String uniformName(nameBuffer.data(), std::size_t(nameLength));
        if (uniformName.compare(0, 3, "gl_") == 0)
            continue;
        const GLint location = glGetUniformLocation(mHandle, uniformName.c_str());
        if (location < 0)
            continue; // a member of a uniform block
        const String::size_type bracket = uniformName.find('[');
        if (bracket != String::npos)
            uniformName.resize(bracket);
        active.push_back(
            {uniformName, toConstantType(glType), location, std::size_t(std::max(arraySize, 1))});
    }
    return active;
}

void GLSLSeparableProgram::introspect()
{
    // A module's reflection lists every uniform its code names; GL's linker drops those whose
    // value reaches no output (a sampler read into a texel nothing uses), and writing to a
    // location it dropped is GL_INVALID_OPERATION at the next draw.
    const std::set<int> linked =
        mNaming.reflected ? queryActiveLocations(GL_UNIFORM) : std::set<int>();
    std::vector<Uniform> found;
    for (const GLSLReflectedUniform& active :
         mNaming.reflected ? mNaming.reflectedUniforms : queryActiveUniforms())
    {
        if (mNaming.reflected && linked.count(active.location) == 0)
            continue;
        String uniformName = active.name;
        if (const auto named = mNaming.sourceNames.find(uniformName);
            named != mNaming.sourceNames.end())
            uniformName = named->second;
        if (const auto fixed = mNaming.fixedSamplerUnits.find(uniformName);
            fixed != mNaming.fixedSamplerUnits.end())
        {
            glProgramUniform1i(mHandle, active.location, fixed->second);
            continue;
        }
        const GpuConstantType type = active.type;
        if (type == GCT_UNKNOWN)
            continue;
        Uniform uniform;
        uniform.name = uniformName;
        uniform.type = type;
        uniform.location = active.location;
        uniform.physicalIndex = 0;
        uniform.elementSize = GpuConstantDefinition::getElementSize(type, false);
        uniform.arraySize = active.arraySize;
        uniform.isFloat = GpuConstantDefinition::isFloat(type);
        found.push_back(uniform);
    }
    std::sort(found.begin(), found.end(),
              [](const Uniform& a, const Uniform& b) { return a.name < b.name; });

    GpuNamedConstants& constants = *mNamedConstants;
    for (Uniform& uniform : found)
    {
        size_t& bufferSize = uniform.isFloat ? constants.floatBufferSize : constants.intBufferSize;
        GpuLogicalBufferStruct& logical = uniform.isFloat ? *mFloatLogical : *mIntLogical;
        uniform.physicalIndex = bufferSize;
        const size_t values = uniform.elementSize * uniform.arraySize;
        GpuConstantDefinition definition;
        // A translated program may hold a constant in another shape than its source declares
        // (Cg keeps a float4x4 as four vec4 rows): the engine knows it by the source's type.
        const auto sourceType = mNaming.sourceTypes.find(uniform.name);
        definition.constType =
            sourceType != mNaming.sourceTypes.end() ? sourceType->second : uniform.type;
        definition.physicalIndex = uniform.physicalIndex;
        definition.logicalIndex = uniform.physicalIndex;
        definition.elementSize = GpuConstantDefinition::getElementSize(definition.constType, false);
        definition.arraySize = std::max<size_t>(values / definition.elementSize, 1);
        definition.variability = GPV_GLOBAL;
        constants.map[uniform.name] = definition;
        GpuLogicalIndexUse use;
        use.physicalIndex = uniform.physicalIndex;
        use.currentSize = values;
        use.variability = GPV_GLOBAL;
        logical.map[uniform.physicalIndex] = use;
        bufferSize += values;
        logical.bufferSize = bufferSize;
    }
    mUniforms = std::move(found);
    mLayout = mNamedConstants;
    mSentFloats.assign(constants.floatBufferSize, 0.0f);
    mSentInts.assign(constants.intBufferSize, 0);
}

// Moves the uniforms to the positions given by the caller's layout. A uniform that the layout
// lacks, or holds as the other of float and int, is dropped for good and gets no further uploads.
// The shadow copies no longer match the new positions, so they are sized again and the next upload
// sends its uniforms without comparing.
void GLSLSeparableProgram::useLayout(const GpuNamedConstantsPtr& layout)
{
    std::vector<Uniform> kept;
    for (Uniform uniform : mUniforms)
    {
        const auto it = layout->map.find(uniform.name);
        if (it == layout->map.end() || it->second.isFloat() != uniform.isFloat)
            continue;
        uniform.physicalIndex = it->second.physicalIndex;
        kept.push_back(uniform);
    }
    mUniforms = std::move(kept);
    mLayout = layout;
    mSentFloats.assign(layout->floatBufferSize, 0.0f);
    mSentInts.assign(layout->intBufferSize, 0);
    mSentOnce = false;
}

// Exactly one of the two pointers is set, according to the uniform's isFloat, and it must point at
// values for the whole array. The glProgramUniform calls name the program themselves, so it need
// not be bound.
void GLSLSeparableProgram::sendUniform(const Uniform& u, const float* f, const int* i)
{
    const GLsizei n = GLsizei(u.arraySize);
    const GLuint p = mHandle;
    const GLint l = u.location;
    // The engine's matrices are row-major; GL transposes them on the way in (unless the program
    // reads them as their source language did, see GLSLUniformNaming).
    const GLboolean t = mNaming.transposeMatrices ? GL_TRUE : GL_FALSE;
    switch (u.type)
    {
    case GCT_FLOAT1:
        glProgramUniform1fv(p, l, n, f);
        break;
    case GCT_FLOAT2:
        glProgramUniform2fv(p, l, n, f);
        break;
    case GCT_FLOAT3:
        glProgramUniform3fv(p, l, n, f);
        break;
    case GCT_FLOAT4:
        glProgramUniform4fv(p, l, n, f);
        break;
    case GCT_MATRIX_2X2:
        glProgramUniformMatrix2fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_2X3:
        glProgramUniformMatrix2x3fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_2X4:
        glProgramUniformMatrix2x4fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_3X2:
        glProgramUniformMatrix3x2fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_3X3:
        glProgramUniformMatrix3fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_3X4:
        glProgramUniformMatrix3x4fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_4X2:
        glProgramUniformMatrix4x2fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_4X3:
        glProgramUniformMatrix4x3fv(p, l, n, t, f);
        break;
    case GCT_MATRIX_4X4:
        glProgramUniformMatrix4fv(p, l, n, t, f);
        break;
    // A sampler uniform holds the number of a texture unit, so it is sent as a plain integer.
    case GCT_INT1:
    case GCT_SAMPLER1D:
    case GCT_SAMPLER2D:
    case GCT_SAMPLER3D:
    case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW:
    case GCT_SAMPLER2DSHADOW:
        glProgramUniform1iv(p, l, n, i);
        break;
    case GCT_INT2:
        glProgramUniform2iv(p, l, n, i);
        break;
    case GCT_INT3:
        glProgramUniform3iv(p, l, n, i);
        break;
    case GCT_INT4:
        glProgramUniform4iv(p, l, n, i);
        break;
    case GCT_UNKNOWN:
        break;
    }
}

// Sends the values that changed since the last call and leaves the number of uniforms sent in
// mLastUploadCount. That count is 0 after a link error or for parameters without names.
void GLSLSeparableProgram::upload(const GpuProgramParameters& params)
{
    mLastUploadCount = 0;
    if (mLinkError || !params.hasNamedParameters())
        return;
    // Blocks made from this program's own constants share its layout; others are matched by
    // name.
    const bool sameLayout = &params.getConstantDefinitions() == mLayout.get();
    const std::vector<float>& floats = params.getFloatConstantList();
    const std::vector<int>& ints = params.getIntConstantList();
    for (const Uniform& uniform : mUniforms)
    {
        size_t source = uniform.physicalIndex;
        size_t values = uniform.elementSize * uniform.arraySize;
        if (!sameLayout)
        {
            const GpuConstantDefinition* definition =
                params._findNamedConstantDefinition(uniform.name);
            if (!definition || definition->isFloat() != uniform.isFloat)
                continue;
            source = definition->physicalIndex;
            // Taking the smaller count keeps the copy inside both the block's constant and the
            // uniform. A uniform of 32 floats matched with a definition of 16 takes 16, and the
            // rest of its shadow keeps its earlier contents.
            values = std::min(values, definition->elementSize * definition->arraySize);
        }
        if (uniform.isFloat)
        {
            // A parameter block whose list is too short for this constant is passed over, which
            // avoids reading past its end.
            if (source + values > floats.size())
                continue;
            float* sent = &mSentFloats[uniform.physicalIndex];
            // Before the first upload the zeroed shadow says nothing about the program, whose
            // uniforms may have initial values in the source, so the comparison is skipped. It
            // works on bytes: 0.0 and -0.0 count as different, and a NaN with the same bits as
            // unchanged.
            if (mSentOnce && std::memcmp(sent, &floats[source], values * sizeof(float)) == 0)
                continue;
            std::memcpy(sent, &floats[source], values * sizeof(float));
            // The shadow is sent rather than the block's own data because sendUniform() reads the
            // full array, which can be longer than the part just copied.
            sendUniform(uniform, sent, nullptr);
        }
        else
        {
            if (source + values > ints.size())
                continue;
            // Integers and sampler units follow the same steps as the floats, with their own
            // shadow and their own index range.
            int* sent = &mSentInts[uniform.physicalIndex];
            if (mSentOnce && std::memcmp(sent, &ints[source], values * sizeof(int)) == 0)
                continue;
            std::memcpy(sent, &ints[source], values * sizeof(int));
            sendUniform(uniform, nullptr, sent);
        }
        ++mLastUploadCount;
    }
    mSentOnce = true;
}

} // namespace Vesk
