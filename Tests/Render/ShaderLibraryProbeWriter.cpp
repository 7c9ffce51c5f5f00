#include "ShaderLibraryProbeWriter.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"
#include "VeskShaderGLSLLibrarySource.h"
#include "VeskShaderGLSLProfile.h"

#include <regex>
#include <set>
#include <sstream>

namespace LibraryProbe
{
namespace
{
using Vesk::GPT_VERTEX_PROGRAM;
using Vesk::GpuProgramType;
using Vesk::ResourceGroupManager;
using Vesk::Vantle::GLSLLibrarySource;
using Vesk::Vantle::GLSLProfile;

// samplerWord indexes the array with the enumerator and checks no range. Cube stands here for the
// last enumerator: 2 + 1 equals the array's 3 words.
static_assert(size_t(SamplerType::Cube) + 1 == std::tuple_size_v<decltype(ProbeWords::samplers)>,
              "a sampler word per sampler type");

const ProbeWords kGLSLWords = {
    {"vec2", "vec3", "vec4"}, "mat4", true, {"sampler2D", "sampler3D", "samplerCube"}};
// Cg and HLSL share their words; their library multiplies with mul(m, v), so a matrix built
// row by row keeps the engine's rows as rows.
const ProbeWords kCgHLSLWords = {
    {"float2", "float3", "float4"}, "float4x4", false, {"sampler2D", "sampler3D", "samplerCUBE"}};

/// The GLSL family: a program in the target's version, spelled as its profile says. "glsl"
/// declares every FFP_ and SGX_ function of the libraries (as the generated programs declare the
/// functions they invoke) and is linked with the library programs; the targets of one
/// translation unit per stage carry the definitions of the functions the probe calls, after their
/// prologue, as the generator's writer puts them into its programs. The vertex program's result
/// passes on in a varying.
class GLSLProbeWriter : public ProbeWriter
{
public:
    GLSLProbeWriter(const GLSLProfile& profile, std::vector<std::string> libraries)
        : ProbeWriter(std::move(libraries), kGLSLWords), mProfile(profile),
          mLibrarySource(GLSLLibrarySource::forTarget(profile.language))
    {
        const std::regex definition(R"(void\s+((?:FFP|SGX)_\w+)(\s*\([^)]*\))\s*\{)");
        std::ostringstream prototypes;
        for (const std::string& library : mLibraries)
        {
            // The file as the target takes it: without the functions of sampler types it lacks.
            const std::string text =
                mLibrarySource.fileText(library, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            for (auto it = std::sregex_iterator(text.begin(), text.end(), definition);
                 it != std::sregex_iterator(); ++it)
            {
                prototypes << "void " << (*it)[1].str() << (*it)[2].str() << ";\n";
                mLibraryFunctions.insert((*it)[1].str());
            }
        }
        mPrototypes = prototypes.str();
    }

    std::string samplerDeclaration(SamplerType type, const std::string& name) const override
    {
        // An unset sampler uniform reads unit 0; SPIR-V takes the unit from the binding alone.
        return std::string(mProfile.explicitLayout ? "layout(binding = 0) " : "") + "uniform " +
               samplerWord(type) + " " + name + ";\n";
    }

    bool hasSamplerType(SamplerType type) const override
    {
        return type != SamplerType::Texture3D || mProfile.textures3D;
    }

    bool attachesLibraries() const override { return mProfile.separateLibrary; }

    std::ostream& writeProgram(std::ostream& os, GpuProgramType type, const std::string& globals,
                               const std::string& body) const override
    {
        const bool vertex = type == GPT_VERTEX_PROGRAM;
        os << mLibrarySource.getVersionLine() << "\n" << mLibrarySource.getPrologue();
        if (mProfile.separateLibrary)
            os << mPrototypes;
        else
            os << mLibrarySource.definitionsFor(mLibraries, calledFunctions(body),
                                                ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        os << globals;
        // The vertex semantic's generic attribute location, as the GL render system binds it.
        const char* const location = "layout(location = 0) ";
        if (vertex)
            os << (mProfile.interfaceLocations ? location : "")
               << (mProfile.inOut ? "in" : "attribute") << " vec4 vertex;\n";
        os << (mProfile.explicitLayout ? location : "")
           << (!mProfile.inOut ? "varying"
               : vertex        ? "out"
                               : "in")
           << " vec4 vResult;\n";
        if (!vertex && !mProfile.fragmentOutputIsBuiltIn)
            os << (mProfile.interfaceLocations ? location : "") << "out vec4 "
               << mProfile.fragmentOutput << ";\n";
        os << "void main()\n{\n";
        if (vertex)
            os << "    gl_Position = vertex;\n    vec4 result = vec4(0.0);\n";
        else
            os << "    vec4 result = vResult;\n";
        os << "    " << body << "\n";
        if (vertex)
            os << "    vResult = result;\n";
        else
            os << "    " << mProfile.fragmentOutput << " = result;\n";
        return os << "}\n";
    }

private:
    /// The library functions the body calls; every one of the libraries when it calls none, so
    /// that the empty probe compiles the whole library in the target.
    std::set<std::string> calledFunctions(const std::string& body) const
    {
        static const std::regex call(R"(\b((?:FFP|SGX)_\w+)\s*\()");
        std::set<std::string> called;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), call);
             it != std::sregex_iterator(); ++it)
            called.insert((*it)[1].str());
        return called.empty() ? mLibraryFunctions : called;
    }

    const GLSLProfile& mProfile;
    GLSLLibrarySource mLibrarySource;
    std::string mPrototypes;
    std::set<std::string> mLibraryFunctions;
};

/// Cg and HLSL: the library files included by name and language, as the Cg and HLSL writers
/// include them; the result passes on at TEXCOORD0.
class IncludingProbeWriter : public ProbeWriter
{
public:
    IncludingProbeWriter(std::string language, std::vector<std::string> libraries)
        : ProbeWriter(std::move(libraries), kCgHLSLWords), mLanguage(std::move(language))
    {
    }

    std::string samplerDeclaration(SamplerType type, const std::string& name) const override
    {
        return std::string(samplerWord(type)) + "\t" + name + " : register(s0);\n";
    }

    bool attachesLibraries() const override { return false; }

    std::ostream& writeProgram(std::ostream& os, GpuProgramType type, const std::string& globals,
                               const std::string& body) const override
    {
        for (const std::string& library : mLibraries)
            os << "#include \"" << library << "." << mLanguage << "\"\n";
        os << globals;
        if (type == GPT_VERTEX_PROGRAM)
            os << "void main(in float4 iPosition : POSITION,\n"
                  "          out float4 oPosition : POSITION,\n"
                  "          out float4 oResult : TEXCOORD0)\n{\n"
                  "    oPosition = iPosition;\n"
                  "    float4 result = float4(0.0, 0.0, 0.0, 0.0);\n";
        else
            os << "void main(in float4 iResult : TEXCOORD0,\n"
                  "          out float4 oColour : COLOR)\n{\n"
                  "    float4 result = iResult;\n";
        // The body's GLSL vector words; nothing else in a body differs.
        static const std::regex glslVector(R"(\bvec([234])\b)");
        // The word boundaries turn `vec3(` into `float3(` but leave a longer word such as `bvec3`
        // alone.
        os << "    " << std::regex_replace(body, glslVector, "float$1") << "\n";
        return os << (type == GPT_VERTEX_PROGRAM ? "    oResult = result;\n"
                                                 : "    oColour = result;\n")
                  << "}\n";
    }

private:
    std::string mLanguage;
};

} // namespace

std::unique_ptr<ProbeWriter> ProbeWriter::create(const std::string& language,
                                                 std::vector<std::string> libraries)
{
    if (const GLSLProfile* profile = Vesk::Vantle::findGLSLProfile(language))
        return std::make_unique<GLSLProbeWriter>(*profile, std::move(libraries));
    if (language == "cg" || language == "hlsl")
        return std::make_unique<IncludingProbeWriter>(language, std::move(libraries));
    VESK_EXCEPT(Vesk::Exception::ERR_INVALIDPARAMS,
                "no probe program writer for the language '" + language + "'",
                "ProbeWriter::create");
}

std::string ProbeWriter::value(double number)
{
    // showpoint keeps the decimal point, so 1 is written as 1.00000000 and not as the integer
    // literal 1. The number must be finite, since infinity and NaN have no such literal.
    std::ostringstream text;
    text.precision(9);
    text << std::showpoint << number;
    return text.str();
}

std::string ProbeWriter::value(const Mat4& m) const
{
    // The second argument written is m[1][0] by columns and m[0][1] by rows. A translation in
    // m[0][3] thus becomes the 13th argument in GLSL and the 4th in Cg and HLSL.
    std::ostringstream text;
    text << mWords.matrix << "(";
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            text << value(mWords.matrixByColumns ? m[j][i] : m[i][j])
                 << (i == 3 && j == 3 ? ")" : ", ");
    return text.str();
}

std::ostream& ProbeWriter::writeVector(std::ostream& os, const double* values, size_t size) const
{
    // Size 3 picks index 1, the three-component word. The size must be 2 to 4, which the template
    // in the header asserts at compile time.
    os << mWords.vectors[size - 2] << "(";
    for (size_t i = 0; i < size; ++i)
        os << value(values[i]) << (i + 1 < size ? ", " : ")");
    return os;
}

} // namespace LibraryProbe
