#include "VeskShaderGLSLProfile.h"

#include <iterator>

namespace Vesk::Vantle
{
namespace
{
// GLSL ES 3.00 gives 3D samplers no default precision; ES 1.00 fragment programs have high
// float precision only where GL_FRAGMENT_PRECISION_HIGH says so.
constexpr const char* kES300Precision = "precision highp float;\n"
                                        "precision highp int;\n"
                                        "precision highp sampler2D;\n"
                                        "precision highp samplerCube;\n"
                                        "precision highp sampler3D;\n";
constexpr const char* kES100VertexPrecision = "precision highp float;\n";
constexpr const char* kES100FragmentPrecision = "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                                "precision highp float;\n"
                                                "#else\n"
                                                "precision mediump float;\n"
                                                "#endif\n";
// GLSL ES 1.00 has no transpose, which the library's environment maps and tangent space call.
constexpr const char* kES100Intrinsics =
    "mat3 transpose(in mat3 m)\n"
    "{\n"
    "    return mat3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], "
    "m[2][2]);\n"
    "}\n";

constexpr GLSLProfile kProfiles[] = {
    {.language = "glsl",
     .versionLine = "#version 120",
     .vertexPrecision = nullptr,
     .fragmentPrecision = nullptr,
     .intrinsics = nullptr,
     .inOut = false,
     .flat = true,
     .flatExtension = "GL_EXT_gpu_shader4",
     .fragmentOutput = "gl_FragColor",
     .fragmentOutputIsBuiltIn = true,
     .interfaceLocations = false,
     .explicitLayout = false,
     .separateLibrary = true,
     .fixedFunctionAlphaTest = true,
     .textures1D = true,
     .textures3D = true,
     .overloadedTexture = false},
    {.language = "glsl330",
     .versionLine = "#version 330 core",
     .vertexPrecision = nullptr,
     .fragmentPrecision = nullptr,
     .intrinsics = nullptr,
     .inOut = true,
     .flat = true,
     .flatExtension = nullptr,
     .fragmentOutput = "fragColour",
     .fragmentOutputIsBuiltIn = false,
     .interfaceLocations = true,
     .explicitLayout = false,
     .separateLibrary = false,
     .fixedFunctionAlphaTest = false,
     .textures1D = true,
     .textures3D = true,
     .overloadedTexture = true},
    {.language = "glsles300",
     .versionLine = "#version 300 es",
     .vertexPrecision = kES300Precision,
     .fragmentPrecision = kES300Precision,
     .intrinsics = nullptr,
     .inOut = true,
     .flat = true,
     .flatExtension = nullptr,
     .fragmentOutput = "fragColour",
     .fragmentOutputIsBuiltIn = false,
     .interfaceLocations = true,
     .explicitLayout = false,
     .separateLibrary = false,
     .fixedFunctionAlphaTest = false,
     .textures1D = false,
     .textures3D = true,
     .overloadedTexture = true},
    {.language = "glsles100",
     .versionLine = "#version 100",
     .vertexPrecision = kES100VertexPrecision,
     .fragmentPrecision = kES100FragmentPrecision,
     .intrinsics = kES100Intrinsics,
     .inOut = false,
     .flat = false,
     .flatExtension = nullptr,
     .fragmentOutput = "gl_FragColor",
     .fragmentOutputIsBuiltIn = true,
     .interfaceLocations = false,
     .explicitLayout = false,
     .separateLibrary = false,
     .fixedFunctionAlphaTest = false,
     .textures1D = false,
     .textures3D = false,
     .overloadedTexture = false},
    {.language = "spirv",
     .versionLine = "#version 450",
     .vertexPrecision = nullptr,
     .fragmentPrecision = nullptr,
     .intrinsics = nullptr,
     .inOut = true,
     .flat = true,
     .flatExtension = nullptr,
     .fragmentOutput = "fragColour",
     .fragmentOutputIsBuiltIn = false,
     .interfaceLocations = true,
     .explicitLayout = true,
     .separateLibrary = false,
     .fixedFunctionAlphaTest = false,
     .textures1D = true,
     .textures3D = true,
     .overloadedTexture = true},
};
static_assert(std::size(kProfiles) == 5,
              "glsl, glsl330, glsles300, glsles100 and spirv: the GLSL family's target languages");

// The library is GLSL 1.20 text; where the version overloads one sampling function for every
// sampler, the 1.20 names stand for it.
constexpr const char* kOverloadedSamplingMacros[] = {
    "#define texture1D texture\n",         "#define texture2D texture\n",
    "#define texture3D texture\n",         "#define textureCube texture\n",
    "#define texture1DProj textureProj\n", "#define texture2DProj textureProj\n",
    "#define texture3DProj textureProj\n",
};
static_assert(std::size(kOverloadedSamplingMacros) == 7,
              "the library's sampling words: 1D, 2D, 3D and cube, projective 1D, 2D and 3D");

} // namespace

const GLSLProfile* glslProfilesBegin()
{
    return std::begin(kProfiles);
}

const GLSLProfile* glslProfilesEnd()
{
    return std::end(kProfiles);
}

const GLSLProfile* findGLSLProfile(const String& language)
{
    for (const GLSLProfile& profile : kProfiles)
    {
        if (language == profile.language)
            return &profile;
    }
    return nullptr;
}

bool needsAlphaTestStage(const String& language)
{
    const GLSLProfile* profile = findGLSLProfile(language);
    return profile != nullptr && !profile->fixedFunctionAlphaTest;
}

void appendPrologue(String& out, const GLSLProfile& profile, GpuProgramType programType)
{
    const char* precision =
        programType == GPT_VERTEX_PROGRAM ? profile.vertexPrecision : profile.fragmentPrecision;
    if (precision != nullptr)
        out += precision;
    if (profile.overloadedTexture)
    {
        for (const char* macro : kOverloadedSamplingMacros)
            out += macro;
    }
    if (profile.intrinsics != nullptr)
        out += profile.intrinsics;
}
} // namespace Vesk::Vantle
