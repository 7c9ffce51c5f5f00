/*
 * Keeps the constant table of GLSL targets and answers lookups in it by language name. The range
 * functions and the lookup hand out pointers into that table, which lives as long as the program,
 * so callers hold them without owning or freeing anything. Row order matters: the default
 * GLSLProgramProcessor takes the first row as its profile, so "glsl" has to stay first.
 */
#include "VeskShaderGLSLProfile.h"

#include <iterator>

namespace Vesk::Vantle
{
namespace
{
constexpr GLSLProfile kProfiles[] = {
    {.language = "glsl",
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
     .textures3D = true},
    {.language = "glsl330",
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
     .textures3D = true},
    {.language = "glsles300",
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
     .textures3D = true},
    {.language = "glsles100",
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
     .textures3D = false},
    {.language = "spirv",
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
     .textures3D = true},
};
// Stops the build when a row is added or removed without this count being changed. It checks the
// number of rows, not their names or order.
static_assert(std::size(kProfiles) == 5,
              "glsl, glsl330, glsles300, glsles100 and spirv: the GLSL family's target languages");
} // namespace

const GLSLProfile* glslProfilesBegin()
{
    return std::begin(kProfiles);
}

const GLSLProfile* glslProfilesEnd()
{
    // One past the last row: a bound for loops, not to be dereferenced.
    return std::end(kProfiles);
}

const GLSLProfile* findGLSLProfile(const String& language)
{
    for (const GLSLProfile& profile : kProfiles)
    {
        // Compares the characters, not the pointers, and is case sensitive: "GLSL" matches no row
        // and yields null.
        if (language == profile.language)
            return &profile;
    }
    return nullptr;
}

bool needsAlphaTestStage(const String& language)
{
    const GLSLProfile* profile = findGLSLProfile(language);
    // The null test has to come first, since a language outside the table has no row to read.
    // "glsl" gives false because its render system runs the test, "glsles100" gives true.
    return profile != nullptr && !profile->fixedFunctionAlphaTest;
}

} // namespace Vesk::Vantle
