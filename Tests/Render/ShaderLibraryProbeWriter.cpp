#include "ShaderLibraryProbeWriter.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"

#include <regex>
#include <sstream>

namespace LibraryProbe
{
namespace
{
using Vesk::GPT_VERTEX_PROGRAM;
using Vesk::GpuProgramType;

/// GLSL: a #version 120 program that declares every FFP_ function of the libraries (as the
/// generated programs declare the functions they invoke) and passes the result on in a
/// varying. Matrices are built column by column.
class GLSLProbeWriter : public ProbeWriter
{
public:
    explicit GLSLProbeWriter(std::vector<std::string> libraries) : ProbeWriter(std::move(libraries))
    {
        const std::regex definition(R"(void\s+(FFP_\w+\s*\([^)]*\))\s*\{)");
        std::ostringstream prototypes;
        for (const std::string& library : mLibraries)
        {
            const std::string text =
                Vesk::ResourceGroupManager::getSingleton().openResourceAsString(library + ".glsl");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), definition);
                 it != std::sregex_iterator(); ++it)
                prototypes << "void " << (*it)[1].str() << ";\n";
        }
        mPrototypes = prototypes.str();
    }

    std::string samplerDeclaration(SamplerType type, const std::string& name) const override
    {
        // An unset sampler uniform reads unit 0.
        return "uniform " + std::string(samplerWord(type)) + " " + name + ";\n";
    }

    bool attachesLibraries() const override { return true; }

    std::ostream& writeProgram(std::ostream& os, GpuProgramType type, const std::string& globals,
                               const std::string& body) const override
    {
        const bool vertex = type == GPT_VERTEX_PROGRAM;
        os << "#version 120\n" << mPrototypes << globals;
        if (vertex)
            os << "attribute vec4 vertex;\n";
        os << "varying vec4 vResult;\nvoid main()\n{\n";
        if (vertex)
            os << "    gl_Position = vertex;\n    vec4 result = vec4(0.0);\n";
        else
            os << "    vec4 result = vResult;\n";
        os << "    " << body << "\n";
        return os << (vertex ? "    vResult = result;\n" : "    gl_FragColor = result;\n") << "}\n";
    }

protected:
    const char* vectorWord(size_t size) const override
    {
        static const char* const kWords[] = {"vec2", "vec3", "vec4"};
        return kWords[size - 2];
    }

    std::ostream& writeMatrix(std::ostream& os, const Mat4& m) const override
    {
        os << "mat4(";
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                os << value(m[size_t(row)][size_t(column)])
                   << (column == 3 && row == 3 ? ")" : ", ");
        return os;
    }

private:
    static const char* samplerWord(SamplerType type)
    {
        switch (type)
        {
        case SamplerType::Texture2D:
            return "sampler2D";
        case SamplerType::Texture3D:
            return "sampler3D";
        case SamplerType::Cube:
            return "samplerCube";
        }
        return "";
    }

    std::string mPrototypes;
};

/// Cg and HLSL: the library files included by name and language, as the Cg and HLSL writers
/// include them; the result passes on at TEXCOORD0. Matrices are built row by row and the
/// library multiplies with mul(m, v), so the engine's rows stay rows.
class IncludingProbeWriter : public ProbeWriter
{
public:
    IncludingProbeWriter(std::string language, std::vector<std::string> libraries)
        : ProbeWriter(std::move(libraries)), mLanguage(std::move(language))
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
        os << "    " << std::regex_replace(body, glslVector, "float$1") << "\n";
        return os << (type == GPT_VERTEX_PROGRAM ? "    oResult = result;\n"
                                                 : "    oColour = result;\n")
                  << "}\n";
    }

protected:
    const char* vectorWord(size_t size) const override
    {
        static const char* const kWords[] = {"float2", "float3", "float4"};
        return kWords[size - 2];
    }

    std::ostream& writeMatrix(std::ostream& os, const Mat4& m) const override
    {
        os << "float4x4(";
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                os << value(m[size_t(row)][size_t(column)])
                   << (column == 3 && row == 3 ? ")" : ", ");
        return os;
    }

private:
    static const char* samplerWord(SamplerType type)
    {
        switch (type)
        {
        case SamplerType::Texture2D:
            return "sampler2D";
        case SamplerType::Texture3D:
            return "sampler3D";
        case SamplerType::Cube:
            return "samplerCUBE";
        }
        return "";
    }

    std::string mLanguage;
};

} // namespace

std::unique_ptr<ProbeWriter> ProbeWriter::create(const std::string& language,
                                                 std::vector<std::string> libraries)
{
    if (language == "glsl")
        return std::make_unique<GLSLProbeWriter>(std::move(libraries));
    if (language == "cg" || language == "hlsl")
        return std::make_unique<IncludingProbeWriter>(language, std::move(libraries));
    VESK_EXCEPT(Vesk::Exception::ERR_INVALIDPARAMS,
                "no probe program writer for the language '" + language + "'",
                "ProbeWriter::create");
}

std::string ProbeWriter::value(double number)
{
    std::ostringstream text;
    text.precision(9);
    text << std::showpoint << number;
    return text.str();
}

std::string ProbeWriter::value(const Vec2& v) const
{
    std::ostringstream text;
    writeVector(text, v.data(), v.size());
    return text.str();
}

std::string ProbeWriter::value(const Vec3& v) const
{
    std::ostringstream text;
    writeVector(text, v.data(), v.size());
    return text.str();
}

std::string ProbeWriter::value(const Vec4& v) const
{
    std::ostringstream text;
    writeVector(text, v.data(), v.size());
    return text.str();
}

std::string ProbeWriter::value(const Mat4& m) const
{
    std::ostringstream text;
    writeMatrix(text, m);
    return text.str();
}

std::ostream& ProbeWriter::writeVector(std::ostream& os, const double* values, size_t size) const
{
    os << vectorWord(size) << "(";
    for (size_t i = 0; i < size; ++i)
        os << value(values[i]) << (i + 1 < size ? ", " : ")");
    return os;
}

} // namespace LibraryProbe
