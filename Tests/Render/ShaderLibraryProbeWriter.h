#pragma once
// The text of the probe programs that the shader library's numeric tests run: a vertex and a
// fragment program around a few library calls on constant operands (a case's "body"), which
// set the vec4 `result`. The vertex program hands its result to the fragment program, the
// fragment program writes its result to the colour target. One writer per language family,
// taking the library as the renderer takes it in that language: "glsl" programs declare the
// library functions and are linked with the library's shader objects; the other GLSL targets
// ("glsl330", "glsles300", "glsles100", "spirv") are written in their own version and carry the
// library definitions they call, as the generated programs of those targets do; Cg and HLSL
// programs #include the library files, which the renderer finds through the resource groups.
//
// A body is written once for every language: GLSL's words vec2..vec4 for locals and
// constructors (the Cg and HLSL writer turns them into float2..float4), literals and samplers
// from the writer; swizzles, arithmetic and out arguments read the same in the three languages.

#include "VeskGpuProgramParams.h"

#include <array>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace LibraryProbe
{
using Vec2 = std::array<double, 2>;
using Vec3 = std::array<double, 3>;
using Vec4 = std::array<double, 4>;
/// Row-major, applied to column vectors (m * v), as the engine's matrices.
using Mat4 = std::array<std::array<double, 4>, 4>;

enum class SamplerType
{
    Texture2D,
    Texture3D,
    Cube
};

/// The type words and the matrix layout of a language's literals.
struct ProbeWords
{
    std::array<const char*, 3> vectors;  // 2, 3 and 4 components
    const char* matrix;                  // 4 x 4
    bool matrixByColumns;                // the constructor takes columns (GLSL) or rows
    std::array<const char*, 3> samplers; // in SamplerType order
};

class ProbeWriter
{
public:
    /// The writer of a language the GL renderer draws (a GLSL target, "cg" or "hlsl"; throws
    /// InvalidParametersException otherwise). Every probe program takes the named libraries.
    static std::unique_ptr<ProbeWriter> create(const std::string& language,
                                               std::vector<std::string> libraries);
    virtual ~ProbeWriter() = default;
    ProbeWriter(const ProbeWriter&) = delete;
    ProbeWriter& operator=(const ProbeWriter&) = delete;

    /// Literals with nine significant digits, so that the operands reach the program as the
    /// formula on the CPU reads them.
    static std::string value(double number);
    template <size_t N> std::string value(const std::array<double, N>& v) const
    {
        static_assert(N >= 2 && N <= 4, "vectors of 2 to 4 components");
        std::ostringstream text;
        writeVector(text, v.data(), N);
        return text.str();
    }
    std::string value(const Mat4& m) const;
    /// A global sampler that reads texture unit 0.
    virtual std::string samplerDeclaration(SamplerType type, const std::string& name) const = 0;
    /// False for the sampler types the language's version lacks.
    virtual bool hasSamplerType(SamplerType) const { return true; }

    /// True when the probe programs are linked with the library's own programs ("glsl", named
    /// as the GLSL processor names them); false when they carry or include the library.
    virtual bool attachesLibraries() const = 0;
    const std::vector<std::string>& getLibraries() const { return mLibraries; }

    /// The whole vertex or fragment probe program: `globals` (samplers) before the entry
    /// function, `body` inside it.
    virtual std::ostream& writeProgram(std::ostream& os, Vesk::GpuProgramType type,
                                       const std::string& globals,
                                       const std::string& body) const = 0;

protected:
    ProbeWriter(std::vector<std::string> libraries, const ProbeWords& words)
        : mLibraries(std::move(libraries)), mWords(words)
    {
    }

    const char* samplerWord(SamplerType type) const { return mWords.samplers[size_t(type)]; }

    std::vector<std::string> mLibraries;

private:
    std::ostream& writeVector(std::ostream& os, const double* values, size_t size) const;

    ProbeWords mWords;
};

} // namespace LibraryProbe
