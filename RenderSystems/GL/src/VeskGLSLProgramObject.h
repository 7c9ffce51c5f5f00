#pragma once
// GL objects behind a "glsl" program: a compiled shader object, and a separable program object
// that links a program's own shader object with the library shader objects it attaches.
// Named constants come from GL's active-uniform introspection of the linked program; every
// draw uploads only the values that changed since the previous upload.

#include "VeskGLContext.h"
#include "VeskGpuProgramParams.h"
#include "VeskPrerequisites.h"

#include <map>
#include <set>
#include <vector>

namespace Vesk
{
/// Generic attribute locations of the vertex attribute names generated programs use. The
/// render system feeds its vertex arrays to the same locations.
enum GLSLAttributeLocation : unsigned int
{
    GLSL_ATTRIBUTE_VERTEX = 0,
    GLSL_ATTRIBUTE_NORMAL = 1,
    GLSL_ATTRIBUTE_COLOUR = 2,
    GLSL_ATTRIBUTE_SECONDARY_COLOUR = 3,
    GLSL_ATTRIBUTE_TANGENT = 4,
    GLSL_ATTRIBUTE_BINORMAL = 5,
    GLSL_ATTRIBUTE_UV0 = 6, // uv0..uv7 follow
    GLSL_ATTRIBUTE_COUNT = 14
};

/// "compiling vertex program 'NAME' failed:", the compiler's log, then "source:" and the source
/// with numbered lines: the report of every compiler behind the GL render system.
String describeCompileFailure(GpuProgramType type, const String& name, const String& compilerLog,
                              const String& source);

/// The attribute name bound at a location ("vertex", "uv3", ...).
const char* getGLSLAttributeName(unsigned int location);

class GLSLShaderObject
{
public:
    /// Compiles `source` as a vertex or fragment shader object (needs a current context). A
    /// failed compile is kept: hasCompileError() and getLog() tell what went wrong.
    GLSLShaderObject(GpuProgramType type, const String& name, const String& source);
    /// Hands a SPIR-V module to GL (glShaderBinary, then glSpecializeShader at "main");
    /// `source` is the text it was compiled from, for the log of a failure.
    GLSLShaderObject(GpuProgramType type, const String& name, const std::vector<uint32>& spirv,
                     const String& source);
    ~GLSLShaderObject();
    GLSLShaderObject(const GLSLShaderObject&) = delete;
    GLSLShaderObject& operator=(const GLSLShaderObject&) = delete;

    GpuProgramType getType() const { return mType; }
    const String& getName() const { return mName; }
    unsigned int getHandle() const { return mHandle; }
    bool hasCompileError() const { return mCompileError; }
    /// The compiler's log followed by the numbered source when the compile failed; the
    /// compiler's warnings (possibly empty) otherwise.
    const String& getLog() const { return mLog; }

private:
    /// Reads the compile status and log of mHandle.
    void finish(const String& source);

    GLObjectOwner mOwner;
    GpuProgramType mType;
    String mName;
    unsigned int mHandle = 0;
    bool mCompileError = false;
    String mLog;
};

/// A uniform that the program's own reflection names (SPIR-V: GL names none).
struct GLSLReflectedUniform
{
    String name;
    GpuConstantType type;
    int location;
    size_t arraySize;
};

/// How a program translated to GLSL from another language (Cg, HLSL) keeps its uniforms: the
/// GLSL names the translator gave them, and the matrix convention of the source language.
struct GLSLUniformNaming
{
    /// GLSL uniform name (without array brackets) -> the source's name, under which the engine
    /// knows the constant. Uniforms not listed keep their GLSL name.
    std::map<String, String> sourceNames;
    /// Source types of constants the GLSL holds in another shape (by source name), e.g. a Cg
    /// float4x4 that the translation keeps as an array of four vec4 rows.
    std::map<String, GpuConstantType> sourceTypes;
    /// GLSL samplers (source names) whose unit the translator fixed from the source's register;
    /// they are not named constants and are never uploaded.
    std::map<String, int> fixedSamplerUnits;
    /// True when the GLSL reads an engine (row-major) matrix as GLSL does (uploaded transposed);
    /// false when the translated code multiplies as the source language did with the rows laid
    /// out as columns (HLSL through SPIR-V), so matrices go up as they are.
    bool transposeMatrices = true;
    /// True when the uniforms and vertex inputs below are the program's (a SPIR-V module's
    /// reflection) and GL is not asked for them.
    bool reflected = false;
    std::vector<GLSLReflectedUniform> reflectedUniforms;
    /// Bit n for a vertex input at location n.
    uint32 reflectedInputs = 0;
};

class GLSLSeparableProgram
{
public:
    /// Links the shader objects (the program's own first, then the attached libraries) into a
    /// separable program. Vertex programs get the generic attribute names bound first. A failed
    /// link is kept: hasLinkError() and getLog() tell what went wrong.
    GLSLSeparableProgram(GpuProgramType type, const String& name,
                         const std::vector<const GLSLShaderObject*>& shaders,
                         const GLSLUniformNaming& naming = GLSLUniformNaming());
    ~GLSLSeparableProgram();
    GLSLSeparableProgram(const GLSLSeparableProgram&) = delete;
    GLSLSeparableProgram& operator=(const GLSLSeparableProgram&) = delete;

    GpuProgramType getType() const { return mType; }
    const String& getName() const { return mName; }
    unsigned int getHandle() const { return mHandle; }
    /// Unique per linked program object in this process (GL may reuse handles).
    uint64 getSerial() const { return mSerial; }
    bool hasLinkError() const { return mLinkError; }
    const String& getLog() const { return mLog; }
    /// True when the program's own reflection (a SPIR-V module's) describes its interface.
    bool isReflected() const { return mNaming.reflected; }
    /// False when the program was linked in a context that shares no objects with `context`.
    bool isUsableIn(const GLContext& context) const { return mOwner.isUsableIn(context); }
    /// Bit n set when the linked vertex program reads the generic attribute at location n;
    /// draws enable only these.
    uint32 getAttributeMask() const { return mAttributeMask; }

    /// The program's active uniforms as named constants: floats and matrices in the float
    /// buffer, ints and samplers in the int buffer, packed in name order.
    const GpuNamedConstantsPtr& getNamedConstants() const { return mNamedConstants; }
    const GpuLogicalBufferStructPtr& getFloatLogicalIndexes() const { return mFloatLogical; }
    const GpuLogicalBufferStructPtr& getIntLogicalIndexes() const { return mIntLogical; }

    /// Adopts the physical indices of another layout of the same uniforms (the program
    /// resource's own definitions); uniforms it lacks are no longer uploaded.
    void useLayout(const GpuNamedConstantsPtr& layout);

    /// Sends the values of `params` that differ from what the program holds (all of them the
    /// first time). Constants `params` does not lay out are left alone.
    void upload(const GpuProgramParameters& params);
    /// Number of glProgramUniform calls the last upload made (for tests and benchmarks).
    size_t getLastUploadCount() const { return mLastUploadCount; }
    /// Programs linked in this process so far, failed links included (for tests).
    static uint64 getLinkCount();

private:
    struct Uniform
    {
        String name;
        GpuConstantType type;
        int location;
        size_t physicalIndex;
        size_t elementSize;
        size_t arraySize;
        bool isFloat;
    };

    void introspect();
    /// GL's introspection of the linked program's uniforms (not of SPIR-V programs).
    std::vector<GLSLReflectedUniform> queryActiveUniforms() const;
    /// The locations of the linked program's active resources of `programInterface`
    /// (GL_UNIFORM, GL_PROGRAM_INPUT); GL answers these for SPIR-V programs too, by index.
    std::set<int> queryActiveLocations(unsigned int programInterface) const;
    void findAttributeMask();
    void sendUniform(const Uniform& uniform, const float* floats, const int* ints);

    GLObjectOwner mOwner;
    GpuProgramType mType;
    String mName;
    GLSLUniformNaming mNaming;
    unsigned int mHandle = 0;
    uint64 mSerial;
    bool mLinkError = false;
    String mLog;
    uint32 mAttributeMask = 0;
    GpuNamedConstantsPtr mNamedConstants;
    /// The layout parameter blocks are expected to follow (mNamedConstants unless adopted).
    GpuNamedConstantsPtr mLayout;
    GpuLogicalBufferStructPtr mFloatLogical;
    GpuLogicalBufferStructPtr mIntLogical;
    std::vector<Uniform> mUniforms;
    std::vector<float> mSentFloats;
    std::vector<int> mSentInts;
    bool mSentOnce = false;
    size_t mLastUploadCount = 0;
};

} // namespace Vesk
