#include "VeskGLCgProgram.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"

#include <Cg/cg.h>

#include <sstream>

namespace Vesk
{
namespace
{
// The built-in vertex attributes the GLSL profiles read, and the render system's generic
// attribute each one becomes (declared as vec4: GL fills missing components with 0, 0, 1).
struct BuiltInAttribute
{
    const char* builtIn;
    unsigned int location;
};
const BuiltInAttribute kBuiltInAttributes[] = {
    {"gl_Vertex", GLSL_ATTRIBUTE_VERTEX},
    {"gl_Normal", GLSL_ATTRIBUTE_NORMAL},
    {"gl_Color", GLSL_ATTRIBUTE_COLOUR},
    {"gl_SecondaryColor", GLSL_ATTRIBUTE_SECONDARY_COLOUR},
    {"gl_MultiTexCoord0", GLSL_ATTRIBUTE_UV0},
    {"gl_MultiTexCoord1", GLSL_ATTRIBUTE_UV0 + 1},
    {"gl_MultiTexCoord2", GLSL_ATTRIBUTE_UV0 + 2},
    {"gl_MultiTexCoord3", GLSL_ATTRIBUTE_UV0 + 3},
    {"gl_MultiTexCoord4", GLSL_ATTRIBUTE_UV0 + 4},
    {"gl_MultiTexCoord5", GLSL_ATTRIBUTE_UV0 + 5},
    {"gl_MultiTexCoord6", GLSL_ATTRIBUTE_UV0 + 6},
    {"gl_MultiTexCoord7", GLSL_ATTRIBUTE_UV0 + 7},
};
static_assert(std::size(kBuiltInAttributes) == 12, "one generic attribute per built-in");

// gl_Normal is a vec3; the others are vec4.
String attributeType(const BuiltInAttribute& attribute)
{
    return attribute.location == GLSL_ATTRIBUTE_NORMAL ? "vec3" : "vec4";
}

/// After the #version line: the built-in attributes the program reads become the generic
/// attributes of the same meaning. Only the preprocessor is involved, so the profile's code
/// stays as the compiler wrote it.
void renameBuiltInAttributes(String& glsl)
{
    std::ostringstream preamble;
    for (const BuiltInAttribute& attribute : kBuiltInAttributes)
    {
        if (glsl.find(attribute.builtIn) == String::npos)
            continue;
        const char* name = getGLSLAttributeName(attribute.location);
        preamble << "attribute " << attributeType(attribute) << " " << name << ";\n"
                 << "#define " << attribute.builtIn << " " << name << "\n";
    }
    const String::size_type version = glsl.find("#version");
    const String::size_type lineEnd = version == String::npos ? 0 : glsl.find('\n', version) + 1;
    glsl.insert(lineEnd, preamble.str());
}

/// The group the include callback searches in; the toolkit's callback carries no user data and
/// programs compile one at a time on the rendering thread.
thread_local const String* tIncludeGroup = nullptr;
thread_local std::ostringstream* tIncludeProblems = nullptr;

void CGENTRY includeThroughResourceGroups(CGcontext context, const char* filename)
{
    // The toolkit asks for "/NAME" when the program wrote #include "NAME".
    String name = filename;
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    try
    {
        const String text = ResourceGroupManager::getSingleton().openResourceAsString(
            name,
            tIncludeGroup ? *tIncludeGroup : ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        cgSetCompilerIncludeString(context, filename, text.c_str());
    }
    catch (const Exception& e)
    {
        // An empty text keeps the toolkit from looking for the name in the file system; the
        // compile is failed with the reason.
        cgSetCompilerIncludeString(context, filename, "");
        if (tIncludeProblems)
            *tIncludeProblems << "#include \"" << name << "\": " << e.getDescription() << "\n";
    }
}

/// One toolkit context per compile: the include callback and the listing belong to it.
class CgContext
{
public:
    CgContext() : mContext(cgCreateContext())
    {
        cgSetCompilerIncludeCallback(mContext, includeThroughResourceGroups);
    }
    ~CgContext() { cgDestroyContext(mContext); }
    CgContext(const CgContext&) = delete;
    CgContext& operator=(const CgContext&) = delete;
    operator CGcontext() const { return mContext; }

private:
    CGcontext mContext;
};

// The toolkit's value types and the engine's constant type of each.
struct CgValueType
{
    CGtype cgType;
    GpuConstantType constType;
};
const CgValueType kValueTypes[] = {
    {CG_FLOAT, GCT_FLOAT1},        {CG_FLOAT2, GCT_FLOAT2},
    {CG_FLOAT3, GCT_FLOAT3},       {CG_FLOAT4, GCT_FLOAT4},
    {CG_FLOAT2x2, GCT_MATRIX_2X2}, {CG_FLOAT2x3, GCT_MATRIX_2X3},
    {CG_FLOAT2x4, GCT_MATRIX_2X4}, {CG_FLOAT3x2, GCT_MATRIX_3X2},
    {CG_FLOAT3x3, GCT_MATRIX_3X3}, {CG_FLOAT3x4, GCT_MATRIX_3X4},
    {CG_FLOAT4x2, GCT_MATRIX_4X2}, {CG_FLOAT4x3, GCT_MATRIX_4X3},
    {CG_FLOAT4x4, GCT_MATRIX_4X4}, {CG_INT, GCT_INT1},
    {CG_INT2, GCT_INT2},           {CG_INT3, GCT_INT3},
    {CG_INT4, GCT_INT4},
};
static_assert(std::size(kValueTypes) == 17, "the types the writers declare uniforms with");

GpuConstantType toConstantType(CGtype type)
{
    for (const CgValueType& entry : kValueTypes)
        if (entry.cgType == type)
            return entry.constType;
    return GCT_UNKNOWN;
}

bool isSampler(CGtype type)
{
    switch (type)
    {
    case CG_SAMPLER1D:
    case CG_SAMPLER2D:
    case CG_SAMPLER3D:
    case CG_SAMPLERCUBE:
    case CG_SAMPLERRECT:
        return true;
    default: // the toolkit's type list is open-ended; everything else is a value
        return false;
    }
}

String withoutArrayIndex(const char* glslName)
{
    String name = glslName ? glslName : "";
    const String::size_type bracket = name.find('[');
    if (bracket != String::npos)
        name.resize(bracket);
    return name;
}

} // namespace

CgProgram::CgProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                     const String& group, bool isManual)
    : GLSLProgram(creator, name, handle, group, isManual)
{
}

bool CgProgram::prepareGlslSource(String& glslSource, String& log)
{
    const CgContext context;
    std::ostringstream includeProblems;
    tIncludeGroup = &mGroup;
    tIncludeProblems = &includeProblems;
    const CGprofile profile = mType == GPT_FRAGMENT_PROGRAM ? CG_PROFILE_GLSLF : CG_PROFILE_GLSLV;
    const CGprogram program =
        cgCreateProgram(context, CG_SOURCE, mSource.c_str(), profile, mEntryPoint.c_str(), nullptr);
    tIncludeGroup = nullptr;
    tIncludeProblems = nullptr;
    const CGerror error = cgGetError();
    if (!program || error != CG_NO_ERROR || !includeProblems.str().empty())
    {
        const char* listing = cgGetLastListing(context);
        log = describeCompileFailure(mType, mName,
                                     includeProblems.str() + cgGetErrorString(error) + "\n" +
                                         (listing ? listing : ""),
                                     mSource);
        return false;
    }
    glslSource = cgGetProgramString(program, CG_COMPILED_PROGRAM);

    // The compiler's reflection: each uniform the program uses (globals and uniform
    // parameters of the entry function), its GLSL name, and for samplers the unit of its
    // register.
    for (const CGenum space : {CG_GLOBAL, CG_PROGRAM})
        for (CGparameter parameter = cgGetFirstLeafParameter(program, space); parameter;
             parameter = cgGetNextLeafParameter(parameter))
        {
            if (cgGetParameterVariability(parameter) != CG_UNIFORM ||
                !cgIsParameterReferenced(parameter))
                continue;
            const String name = cgGetParameterName(parameter);
            const String glslName = withoutArrayIndex(cgGetParameterResourceName(parameter));
            if (glslName.empty())
                continue;
            mUniformNaming.sourceNames[glslName] = name;
            const CGtype type = cgGetParameterType(parameter);
            if (isSampler(type))
                mUniformNaming.fixedSamplerUnits[name] =
                    int(cgGetParameterResourceIndex(parameter));
            else if (const GpuConstantType constType = toConstantType(type);
                     constType != GCT_UNKNOWN)
                mUniformNaming.sourceTypes[name] = constType;
        }
    // The profiles keep the engine's rows as rows (vec4 arrays read with dot products).
    mUniformNaming.transposeMatrices = true;
    if (mType == GPT_VERTEX_PROGRAM)
        renameBuiltInAttributes(glslSource);
    return true;
}

} // namespace Vesk
