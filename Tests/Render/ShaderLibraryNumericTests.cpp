// The shader library on the GL renderer, in each language the generator writes: every
// fixed-function library file compiles for a vertex and a fragment program, and the functions
// compute the fixed-function formulas. Each case runs a few library calls with constant
// operands in a vertex or fragment probe program, which takes the library as the renderer does
// in that language (GLSL attaches the library programs, Cg and HLSL include the files), draws
// one point into a 1x1 target and compares the colour with the formula evaluated here, or with
// the fixed-function path given the same state. The cases and their tolerances are the same in
// every language, each drawn in the kind of context its language runs in; the fixed-function
// reference draws in a compatibility context, a second one beside a core or ES target's. The
// programs the stages generate compile and link under Mesa.

#include "RenderLanguages.h"
#include "ShaderLibraryPassCases.h"
#include "ShaderLibraryProbeWriter.h"

#include "VeskShaderCGProgramWriter.h"
#include "VeskShaderGLSLProfile.h"
#include "VeskShaderGLSLProgramProcessor.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderHLSLProgramWriter.h"

#include "VeskException.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLRenderTexture.h"
#include "VeskGLSLProgram.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskImage.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Vesk;
using LibraryProbe::Mat4;
using LibraryProbe::ProbeWriter;
using LibraryProbe::SamplerType;
using LibraryProbe::Vec2;
using LibraryProbe::Vec3;
using LibraryProbe::Vec4;
using VantleRenderTests::renderLanguages;

const std::vector<std::string> kLibraries = {
    "FFPLib_Common", "FFPLib_Transform",        "FFPLib_Lighting",      "FFPLib_Texturing",
    "FFPLib_Fog",    "SGXLib_PerPixelLighting", "SGXLib_IntegratedPSSM"};
// Libraries of fragment programs only (discard): created for the programs of the stages, never
// attached to the probes.
const std::vector<std::string> kFragmentLibraries = {"FFPLib_AlphaTest"};

// ---- the formulas on the CPU ----

Mat4 identity()
{
    // Matrices are indexed [row][column] and act on column vectors, so a translation sits in
    // column 3. The functions below and the probe operands built from these matrices rest on this
    // layout.
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// The product applies b first and then a: multiply(view, world) takes an object position to view
// space. The zeroed r matters because the inner loop accumulates into it.
Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

// The full four-component product with v as a column. Nothing is divided by w, so the fog and
// projection cases can read the raw w or q from component 3.
Vec4 times(const Mat4& m, const Vec4& v)
{
    Vec4 r{};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            r[i] += m[i][k] * v[k];
    return r;
}

// Uses the upper-left 3x3 alone, so a translation in column 3 or in the bottom row has no effect.
// That is what directions and normals need, and it lets callers pass a transposed rigid matrix
// without clearing its bottom row.
Vec3 times3(const Mat4& m, const Vec3& v)
{
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            r[i] += m[i][k] * v[k];
    return r;
}

// For a rigid matrix the upper 3x3 of the result is the inverse rotation, while the translation
// ends up in the bottom row. A caller must then use times3, or clear that row before using all
// four rows.
Mat4 transpose(const Mat4& m)
{
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = m[j][i];
    return r;
}

/// A rotation about y followed by a translation: rigid, so its inverse transpose is the rotation
/// with the translation moved to the bottom row.
Mat4 rigid(double angle, const Vec3& translation)
{
    // The angle is in radians and the rotation comes before the translation. With angle 0 and
    // translation (0, 0, -30), a point at z = -20 moves to z = -50, which is what the fog case
    // uses.
    Mat4 m = identity();
    m[0][0] = std::cos(angle);
    m[0][2] = std::sin(angle);
    m[2][0] = -std::sin(angle);
    m[2][2] = std::cos(angle);
    for (int i = 0; i < 3; ++i)
        m[i][3] = translation[i];
    return m;
}

// Holds for rotation plus translation only; a scaled or sheared matrix would need a real inverse.
// For no rotation and translation (0, 0, -30) the upper 3x3 stays the identity and the bottom row
// becomes (0, 0, 30, 1).
Mat4 inverseTransposeRigid(const Mat4& m)
{
    // (R t; 0 1)^-T = (R 0; -t^T R 1)
    Mat4 r = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[i][j];
    for (int j = 0; j < 3; ++j)
    {
        r[3][j] = 0;
        for (int i = 0; i < 3; ++i)
            r[3][j] -= m[i][3] * m[i][j];
    }
    return r;
}

double dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 add(const Vec3& a, const Vec3& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

Vec3 scale(const Vec3& a, double s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}

// The vector must not be zero: the reciprocal length would be infinite and the components not
// numbers, and every comparison with the result would then fail.
Vec3 normalize(const Vec3& v)
{
    return scale(v, 1.0 / std::sqrt(dot(v, v)));
}

// u points towards the surface and n must have unit length, or the result is scaled wrongly. With
// u = (0, 0, -1) and n = (0, 0, 1) the dot product is -1, so 2n is added and the result is (0, 0,
// 1).
Vec3 reflect(const Vec3& u, const Vec3& n)
{
    return add(u, scale(n, -2.0 * dot(n, u)));
}

Vec3 xyz(const Vec4& v)
{
    return {v[0], v[1], v[2]};
}

// Mirrors the clamp that the library functions and the fixed-function path apply, so expected
// values are clamped at the same point in the formula and not just when the target stores them.
double saturate(double v)
{
    return std::min(1.0, std::max(0.0, v));
}

/// A signed vector shown in 0..1 (the target stores 0..1 only).
Vec4 signedToColour(const Vec3& v)
{
    // Maps -1 to 0, 0 to 0.5 and 1 to 1, with alpha fixed at 1. It must stay the same mapping as
    // the shader text in kSignedToColour. Halving the range also halves the precision: the 1.5
    // steps allowed on the colour are 3 steps on the vector.
    return {v[0] * 0.5 + 0.5, v[1] * 0.5 + 0.5, v[2] * 0.5 + 0.5, 1};
}
// The expression reads a vec3 named r, so a probe body that uses it has to declare and fill a
// variable of that name first.
const char* const kSignedToColour = "vec4(r * 0.5 + 0.5, 1.0)";

// ---- the GL side ----

/// The probe programs' suffix and the GLSL processor's suffix of library programs.
const char* programSuffix(GpuProgramType type)
{
    // Every type other than vertex gets "_FS". The library programs are created under this suffix
    // and attached by it, both for probes and for generated programs, so the names match because
    // all of them come through here.
    return type == GPT_VERTEX_PROGRAM ? "_VS" : "_FS";
}

/// A texture of its own for one test; bound to unit 0 while it lives.
class UnitTexture
{
public:
    // Leaves unit 0 active and the texture bound, so a test can upload with glTexImage straight
    // after construction. The filter is set because GL's default minification filter expects
    // mipmaps, and a texture with level 0 alone would be incomplete. Nearest sampling also returns
    // exact texels for the comparisons.
    explicit UnitTexture(GLenum target) : mTarget(target)
    {
        glGenTextures(1, &mHandle);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(mTarget, mHandle);
        glTexParameteri(mTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(mTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(mTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(mTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(mTarget, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    // Needs a live GL context. The tests hold these objects as locals, which end before TearDown
    // releases the Root. The unbind acts on the active unit, which is unit 0 unless a test selects
    // another.
    ~UnitTexture()
    {
        glBindTexture(mTarget, 0);
        glDeleteTextures(1, &mHandle);
    }
    // A copy would share the handle and delete the same texture twice.
    UnitTexture(const UnitTexture&) = delete;
    UnitTexture& operator=(const UnitTexture&) = delete;

private:
    GLenum mTarget;
    GLuint mHandle = 0;
};

class ShaderLibraryNumeric : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        try
        {
            mRoot = std::make_unique<Root>(VantleRenderTests::createRenderSystemFor(GetParam()));
        }
        catch (const RenderingAPIException& e)
        {
            GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
        }
        ResourceGroupManager::getSingleton().addResourceLocation(
            (std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib").string(), "FileSystem");
        ASSERT_TRUE(HighLevelGpuProgramManager::getSingleton().isLanguageSupported(GetParam()))
            << "the GL render system does not run \"" << GetParam() << "\" programs";
        try
        {
            mWriter = ProbeWriter::create(GetParam(), kLibraries);
        }
        catch (const InvalidParametersException& e)
        {
            GTEST_SKIP() << e.getDescription();
        }
        if (mWriter->attachesLibraries())
            createLibraryPrograms();
    }

    void TearDown() override
    {
        mWriter.reset();
        mReferenceContext.reset();
        if (mRoot)
            renderSystem().makeContextCurrent();
        mRoot.reset();
    }

    const ProbeWriter& writer() const { return *mWriter; }
    // A scalar is written without asking the writer of the language, hence static; vectors and
    // matrices go through mWriter. Operands are pasted into the shader text as constants, so the
    // probes need no uniforms for them.
    static std::string value(double number) { return ProbeWriter::value(number); }
    template <size_t N> std::string value(const std::array<double, N>& v) const
    {
        return mWriter->value(v);
    }
    std::string value(const Mat4& m) const { return mWriter->value(m); }
    /// A colour of three equal channels.
    std::string grey(double level) const { return mWriter->value(Vec3{level, level, level}); }
    std::string sampler(SamplerType type, const std::string& name) const
    {
        return mWriter->samplerDeclaration(type, name);
    }

    /// The GLSL library programs, as the GLSL processor creates them for generated programs.
    void createLibraryPrograms()
    {
        for (GpuProgramType type : {GPT_VERTEX_PROGRAM, GPT_FRAGMENT_PROGRAM})
        {
            std::vector<std::string> libraries = mWriter->getLibraries();
            if (type == GPT_FRAGMENT_PROGRAM)
                libraries.insert(libraries.end(), kFragmentLibraries.begin(),
                                 kFragmentLibraries.end());
            for (const std::string& library : libraries)
            {
                HighLevelGpuProgramPtr program =
                    HighLevelGpuProgramManager::getSingleton().createProgram(
                        library + programSuffix(type),
                        ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, GetParam(), type);
                program->setSourceFile(library + "." + GetParam());
                program->load();
                EXPECT_FALSE(program->hasCompileError()) << program->getName() << "\n"
                                                         << program->getCompileLog();
            }
        }
    }

    /// The names of the library programs a probe program of this type attaches.
    std::string attachList(GpuProgramType type) const
    {
        // The names are separated by spaces in the order of kLibraries, for example
        // "FFPLib_Common_VS FFPLib_Transform_VS " and so on. Library programs of the other stage
        // are left out, as a vertex program can link vertex shaders only.
        std::string names;
        for (const std::string& library : mWriter->getLibraries())
            names += library + programSuffix(type) + " ";
        return names;
    }

    /// Loads a program of the language from `source`, linked with the programs `attach` names
    /// (GLSL); null (with a failure naming the program, the compiler's log and the source) when
    /// it does not compile and link.
    const GLSLSeparableProgram* load(const HighLevelGpuProgramPtr& program,
                                     const std::string& source, const std::string& attach)
    {
        // Source and attach list are set before load(), which is the step that uses them. Programs
        // of all three languages have to turn up as a GLSLProgram here, because draw needs a
        // separable GL program; any other class gives a null result and a failure. The returned
        // pointer belongs to the program, so the caller keeps the program until drawing is done.
        program->setSource(source);
        if (mWriter->attachesLibraries())
            program->setAttach(attach);
        program->load();
        const auto* glsl = dynamic_cast<const GLSLProgram*>(program.get());
        const GLSLSeparableProgram* linked = glsl ? glsl->getSeparableProgram() : nullptr;
        // Compiling and linking are checked apart, since a program may compile and still have no
        // linked form. The link log can be read only when the cast succeeded, hence the second
        // test of glsl inside the message.
        if (program->hasCompileError() || !linked)
        {
            ADD_FAILURE() << program->getName() << " (" << GetParam() << ") did not compile:\n"
                          << program->getCompileLog() << (glsl ? glsl->getPendingLinkLog() : "")
                          << "\nsource:\n"
                          << source;
            return nullptr;
        }
        return linked;
    }

    /// Runs `vertexBody` in the vertex program and then `fragmentBody` in the fragment program
    /// (both with `globals`); each may read and set the vec4 `result`, which starts at zero.
    /// Returns the colour written (0..1 per channel, 8 bits).
    Vec4 evaluatePair(const std::string& vertexBody, const std::string& fragmentBody,
                      const std::string& globals)
    {
        HighLevelGpuProgramManager& manager = HighLevelGpuProgramManager::getSingleton();
        // The counter keeps names unique within one Root: the first pair is NumericProbe1_VS and
        // NumericProbe1_FS. A single test may run dozens of probes.
        const std::string name = "NumericProbe" + std::to_string(++mProbeCount);
        std::ostringstream vertexSource, fragmentSource;
        mWriter->writeProgram(vertexSource, GPT_VERTEX_PROGRAM, globals, vertexBody);
        mWriter->writeProgram(fragmentSource, GPT_FRAGMENT_PROGRAM, globals, fragmentBody);
        const HighLevelGpuProgramPtr vertexProgram =
            manager.createProgram(name + "_VS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                  GetParam(), GPT_VERTEX_PROGRAM);
        const HighLevelGpuProgramPtr fragmentProgram =
            manager.createProgram(name + "_FS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                  GetParam(), GPT_FRAGMENT_PROGRAM);
        // Both programs are loaded before either result is tested, so faults in both stages are
        // reported together.
        const GLSLSeparableProgram* vertex =
            load(vertexProgram, vertexSource.str(), attachList(GPT_VERTEX_PROGRAM));
        const GLSLSeparableProgram* fragment =
            load(fragmentProgram, fragmentSource.str(), attachList(GPT_FRAGMENT_PROGRAM));
        // Stands for "not drawn". A pixel read back lies in 0..1, so -1 can match no expected
        // colour and the comparison fails as well, after load has reported the cause.
        Vec4 colour{-1, -1, -1, -1};
        if (vertex && fragment)
            colour = draw(*vertex, *fragment);
        // Removed after the draw and not before, because vertex and fragment point at objects of
        // these programs. The removal also runs when a load failed.
        manager.remove(vertexProgram);
        manager.remove(fragmentProgram);
        return colour;
    }

    /// One point at the centre of a 1x1 target through the program pair.
    Vec4 draw(const GLSLSeparableProgram& vertex, const GLSLSeparableProgram& fragment) const
    {
        GLRenderTexture target(1, 1, contextKind() == GLContextKind::ES);
        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Made by binding: ES has no direct state access.
        GLuint pipeline = 0;
        glGenProgramPipelines(1, &pipeline);
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex.getHandle());
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fragment.getHandle());
        glBindProgramPipeline(pipeline);
        // A vertex array and a buffer: core and ES contexts draw no client-side arrays.
        const float position[] = {0, 0, 0, 1};
        GLuint vertexArray = 0, buffer = 0;
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(position), position, GL_STATIC_DRAW);
        glEnableVertexAttribArray(GLSL_ATTRIBUTE_VERTEX);
        glVertexAttribPointer(GLSL_ATTRIBUTE_VERTEX, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_POINTS, 0, 1);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
        glBindProgramPipeline(0);
        glDeleteProgramPipelines(1, &pipeline);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        const Image::Pixel pixel = target.readPixels().getPixel(0, 0);
        return {pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0};
    }

    /// Within one and a half steps of the 8-bit target.
    static void expectColour(const Vec4& actual, const Vec4& expected, const std::string& what)
    {
        // The tolerance is about 0.0059. A formula value is rounded to the nearest of 255 steps,
        // and a fixed-function reference has been rounded once already, so equal results may end
        // one step apart. A difference of two whole steps between stored pixels, about 0.0078,
        // fails.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1.5 / 255) << what << " channel " << i;
    }

    // The trace is set before evaluatePair runs, so compile failures reported inside load carry
    // the name of the case too.
    void checkPair(const std::string& what, const std::string& vertexBody,
                   const std::string& fragmentBody, const Vec4& expected,
                   const std::string& globals = "")
    {
        SCOPED_TRACE(what);
        expectColour(evaluatePair(vertexBody, fragmentBody, globals), expected,
                     what + "\nvertex:\n" + vertexBody + "\nfragment:\n" + fragmentBody);
    }

    // The other stage gets an empty body. With an empty fragment body the pixel shows what the
    // vertex program left in result, so a vertex case depends on result being passed on unchanged
    // between the stages.
    void check(GpuProgramType stage, const std::string& what, const std::string& body,
               const Vec4& expected, const std::string& globals = "")
    {
        if (stage == GPT_VERTEX_PROGRAM)
            checkPair(what, body, "", expected, globals);
        else
            checkPair(what, "", body, expected, globals);
    }

    /// The writer of the language's generated programs.
    std::unique_ptr<Vantle::ProgramWriter> generatorWriter() const
    {
        if (GetParam() == Vantle::CGProgramWriter::TargetLanguage)
            return std::make_unique<Vantle::CGProgramWriter>();
        if (GetParam() == Vantle::HLSLProgramWriter::TargetLanguage)
            return std::make_unique<Vantle::HLSLProgramWriter>();
        return std::make_unique<Vantle::GLSLProgramWriter>(*Vantle::findGLSLProfile(GetParam()));
    }

    GLRenderSystem& renderSystem() const
    {
        return *static_cast<GLRenderSystem*>(mRoot->getRenderSystem());
    }
    GLContextKind contextKind() const { return renderSystem().getContextKind(); }

    /// Makes the context of the fixed-function reference current while it lives: the target's
    /// own in a compatibility context, otherwise a compatibility context of the fixture's own
    /// (the reference's state, textures and draws go there, the probes' stay in the target's).
    class ReferenceContext
    {
    public:
        explicit ReferenceContext(ShaderLibraryNumeric& fixture) : mFixture(fixture)
        {
            if (fixture.contextKind() == GLContextKind::Compatibility)
                return;
            if (!fixture.mReferenceContext)
                fixture.mReferenceContext =
                    std::make_shared<GLContext>(GLContextKind::Compatibility);
            fixture.mReferenceContext->ensureCurrent();
            mSeparate = true;
        }
        ~ReferenceContext()
        {
            mTextures.clear();
            mFixture.renderSystem().makeContextCurrent();
        }
        ReferenceContext(const ReferenceContext&) = delete;
        ReferenceContext& operator=(const ReferenceContext&) = delete;

        /// The texture the probes read at unit 0, for the reference too: in a context of its
        /// own a texture of `target` made there by `upload`, in the target's the same one.
        template <class Upload> void shareTexture(GLenum target, const Upload& upload)
        {
            if (!mSeparate)
                return;
            mTextures.push_back(std::make_unique<UnitTexture>(target));
            upload();
        }

    private:
        ShaderLibraryNumeric& mFixture;
        bool mSeparate = false;
        std::vector<std::unique_ptr<UnitTexture>> mTextures;
    };

    std::unique_ptr<Root> mRoot;
    std::shared_ptr<GLContext> mReferenceContext;
    std::unique_ptr<ProbeWriter> mWriter;
    unsigned int mProbeCount = 0;
};

constexpr GpuProgramType VS = GPT_VERTEX_PROGRAM;
constexpr GpuProgramType FS = GPT_FRAGMENT_PROGRAM;

TEST_P(ShaderLibraryNumeric, EveryLibraryFileCompilesForBothStages)
{
    // The GLSL library programs compiled in SetUp; here every library file reaches a vertex
    // and a fragment program the way the language takes it, and the empty probe draws black.
    check(VS, "the library in a vertex program", "", {0, 0, 0, 0});
    check(FS, "the library in a fragment program", "", {0, 0, 0, 0});
}

// ---- colour arithmetic and texture combine ----

TEST_P(ShaderLibraryNumeric, CombineOperationsClampAsTheTextureCombinerDoes)
{
    // Chosen so that channels fall on both sides of the clamp. ModulateX2 gives 0.8, 0.12, 1.08
    // and 0.72, of which the third is clamped; AddSigned gives 0.8, 0.0, 1.0 and 0.8, touching
    // both limits.
    const Vec4 a{0.8, 0.3, 0.6, 0.9};
    const Vec4 b{0.5, 0.2, 0.9, 0.4};
    // Applies one scalar formula per channel and clamps the result, alpha included.
    auto each = [&](auto f)
    {
        Vec4 r{};
        for (int i = 0; i < 4; ++i)
            r[i] = saturate(f(a[i], b[i]));
        return r;
    };
    const std::string args = value(a) + ", " + value(b) + ", r";
    struct Case
    {
        const char* function;
        double (*formula)(double, double);
    };
    const Case cases[] = {
        {"FFP_Modulate", [](double x, double y) { return x * y; }},
        {"FFP_ModulateX2", [](double x, double y) { return 2 * x * y; }},
        {"FFP_ModulateX4", [](double x, double y) { return 4 * x * y; }},
        {"FFP_Add", [](double x, double y) { return x + y; }},
        {"FFP_AddSigned", [](double x, double y) { return x + y - 0.5; }},
        {"FFP_AddSmooth", [](double x, double y) { return x + y - x * y; }},
    };
    // Shown as r / 2 + 1/4, so that a result outside 0..1 would not be clamped by the target.
    auto shown = [](const Vec4& v) {
        // Leaves room from -0.5 to 1.5. ModulateX2 in channel 2 must show 0.75 for a clamped 1;
        // without the clamp 1.08 would show 0.79, while writing r directly would store 1 in both
        // cases.
        return Vec4{v[0] / 2 + 0.25, v[1] / 2 + 0.25, v[2] / 2 + 0.25, v[3] / 2 + 0.25};
    };
    for (const Case& c : cases)
    {
        const std::string function = c.function;
        const Vec4 expected = each(c.formula);
        check(FS, function,
              "vec4 r;\n    " + function + "(" + args + ");\n    result = r * 0.5 + 0.25;",
              shown(expected));
        // The one- and two-component overloads: channel 0, and channels 1 and 2.
        check(FS, function + " of one and two components",
              "float r1; vec2 r2;\n    " + function + "(" + value(a[0]) + ", " + value(b[0]) +
                  ", r1);\n    " + function + "(" + value(Vec2{a[1], a[2]}) + ", " +
                  value(Vec2{b[1], b[2]}) + ", r2);\n    result = vec4(r1, r2, r1) * 0.5 + 0.25;",
              shown({expected[0], expected[1], expected[2], expected[0]}));
    }

    // The colour channels and the alpha channel alone, as blends with separate alpha run; a
    // texture unit's subtract is saturated after the plain library subtract.
    check(FS, "channels apart",
          "vec4 r;\n    FFP_ModulateX4(" + value(xyz(a)) + ", " + value(xyz(b)) +
              ", r.xyz);\n    FFP_Subtract(0.25, 0.5, r.w);\n    FFP_Saturate(r.w, r.w);\n"
              "    result = r * 0.5 + 0.25;",
          shown({saturate(4 * a[0] * b[0]), saturate(4 * a[1] * b[1]), saturate(4 * a[2] * b[2]),
                 0}));
    // Subtract is plain arithmetic in every width (the normal-map stage subtracts positions with
    // it); FFP_Saturate after it stops a texture unit's result at black. The colour-only add is
    // the colour sum the fixed-function path fogs before it clamps, so it keeps values above 1.
    struct Width
    {
        const char* type;
        const char* first;
        const char* second;
        const char* shown; // r as a signed colour
    };
    // All three widths subtract to (-0.4, 0.4, 0), so they share one expected colour, (0.3, 0.7,
    // 0.5, 1). The vec4 row leaves its fourth component out of the picture, and the vec2 row
    // writes a constant 0.5 where the others show the zero.
    const Width widths[] = {
        {"vec4", "vec4(0.1, 0.6, 0.2, 0.9)", "vec4(0.5, 0.2, 0.2, 0.1)",
         "vec4(r.xyz * 0.5 + 0.5, 1.0)"},
        {"vec3", "vec3(0.1, 0.6, 0.2)", "vec3(0.5, 0.2, 0.2)", kSignedToColour},
        {"vec2", "vec2(0.1, 0.6)", "vec2(0.5, 0.2)", "vec4(r * 0.5 + 0.5, 0.5, 1.0)"},
    };
    for (const Width& w : widths)
    {
        const std::string t = w.type;
        const std::string subtract =
            t + " r;\n    FFP_Subtract(" + w.first + ", " + w.second + ", r);\n";
        check(FS, t + " subtract is not clamped", subtract + "    result = " + w.shown + ";",
              signedToColour({-0.4, 0.4, 0.0}));
        // The -0.4 becomes 0 and shows as 0.5, while 0.4 stays and shows as 0.7. r is both input
        // and output of the call, so the function has to work in place.
        check(FS, t + " saturate stops at black",
              subtract + "    FFP_Saturate(r, r);\n    result = " + w.shown + ";",
              signedToColour({0.0, 0.4, 0.0}));
    }
    // The first channel sums to 1.4 and shows as 0.7 after halving; a clamped sum would show as
    // 0.5.
    check(FS, "vec3 add is not clamped",
          "vec3 r;\n    FFP_Add(vec3(0.9, 0.6, 0.2), vec3(0.5, 0.2, 0.2), r);\n"
          "    result = vec4(r * 0.5, 1.0);",
          {0.7, 0.4, 0.2, 1.0});
}

// Cg and HLSL only: on devices with shader model 4 vertex programs the Cg and HLSL writers take
// the vertex colour as one packed value, which FFP_Assign unpacks. GLSL programs have no such
// input and the GLSL library no such overload, so this case runs in the two languages alone.
class PackedColourNumeric : public ShaderLibraryNumeric
{
};

TEST_P(PackedColourNumeric, UnpacksAlphaRedGreenBlue)
{
    // The libraries' own words for the type: glslang's HLSL reserves "unsigned".
    const std::string type = GetParam() == "hlsl" ? "uint" : "unsigned int";
    // Alpha in the top byte, then red, green and blue.
    check(VS, "0x80FF4020", type + " colour = 0x80FF4020;\n    FFP_Assign(colour, result);",
          {1.0, 0x40 / 255.0, 0x20 / 255.0, 0x80 / 255.0});
}

// Parameters are given per fixture class, so the derived fixture exists to leave "glsl" out of
// this list while sharing all the helpers.
INSTANTIATE_TEST_SUITE_P(IncludingLanguages, PackedColourNumeric, ::testing::Values("cg", "hlsl"),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         { return info.param; });

TEST_P(ShaderLibraryNumeric, DotProductIsGLsDot3InEverySelectedChannel)
{
    const Vec4 a{0.9, 0.5, 0.7, 0.1};
    const Vec4 b{0.8, 0.3, 0.9, 0.2};
    // Each operand is centred on 0.5, multiplied, summed over three channels and scaled by 4: 0.4
    // x 0.3 + 0 x -0.2 + 0.2 x 0.4 = 0.2, so d is 0.8. The fourth components, 0.1 and 0.2, have no
    // part in it.
    const double d = saturate(4 * ((a[0] - 0.5) * (b[0] - 0.5) + (a[1] - 0.5) * (b[1] - 0.5) +
                                   (a[2] - 0.5) * (b[2] - 0.5)));
    check(FS, "whole colour (GL_DOT3_RGBA)",
          "FFP_DotProduct(" + value(a) + ", " + value(b) + ", result);", {d, d, d, d});
    // The one-component form is a plain product, 0.5 x 0.4 = 0.2. The centred formula would give 0
    // for these operands, so the two cannot be confused.
    check(FS, "colour channels (GL_DOT3_RGB) and a one-component alpha",
          "FFP_DotProduct(" + value(xyz(a)) + ", " + value(xyz(b)) +
              ", result.xyz);\n    FFP_DotProduct(0.5, 0.4, result.w);",
          {d, d, d, 0.2});
    // The same formula over two channels: 4 x (0.12 + 0) = 0.48.
    const double d2 = saturate(4 * ((a[0] - 0.5) * (b[0] - 0.5) + (a[1] - 0.5) * (b[1] - 0.5)));
    check(FS, "two components",
          "vec2 r;\n    FFP_DotProduct(" + value(Vec2{a[0], a[1]}) + ", " +
              value(Vec2{b[0], b[1]}) + ", r);\n    result = vec4(r, 0.0, 1.0);",
          {d2, d2, 0, 1});
}

TEST_P(ShaderLibraryNumeric, LerpGivesTheSecondOperandWhereTheFactorIsOne)
{
    const Vec4 first{0.2, 0.4, 0.6, 0.8};
    const Vec4 second{1.0, 0.0, 0.5, 0.0};
    // Factor 0 gives x and factor 1 gives y. With 0.25 the first channel is 0.2 x 0.75 + 1.0 x
    // 0.25 = 0.4. Swapped operands would show in each channel, because first and second differ in
    // all four.
    auto mix = [](double x, double y, double t) { return x * (1 - t) + y * t; };
    Vec4 scalar{};
    for (int i = 0; i < 4; ++i)
        scalar[i] = mix(first[i], second[i], 0.25);
    check(FS, "scalar factor",
          "FFP_Lerp(" + value(first) + ", " + value(second) + ", 0.25, result);", scalar);
    // Blend by diffuse colour on the channels apart: xyz by the colour, w by its alpha.
    const Vec4 factor{0.0, 0.5, 1.0, 0.75};
    // A vec4 factor serves both calls: the colour call takes its xyz, one weight per channel, and
    // the one-component call takes its w. The alpha is then 0.8 x 0.25 = 0.2.
    check(FS, "colour factor, channels apart",
          "FFP_Lerp(" + value(xyz(first)) + ", " + value(xyz(second)) + ", " + value(factor) +
              ", result.xyz);\n    FFP_Lerp(0.8, 0.0, " + value(factor) + ", result.w);",
          {mix(first[0], second[0], 0), mix(first[1], second[1], 0.5), mix(first[2], second[2], 1),
           mix(0.8, 0.0, 0.75)});
    check(FS, "two components, by a scalar and by a factor each",
          "vec2 p; vec2 q;\n    FFP_Lerp(" + value(Vec2{first[0], first[1]}) + ", " +
              value(Vec2{second[0], second[1]}) + ", 0.25, p);\n    FFP_Lerp(" +
              value(Vec2{first[2], first[3]}) + ", " + value(Vec2{second[2], second[3]}) +
              ", vec2(0.5, 1.0), q);\n    result = vec4(p, q);",
          {scalar[0], scalar[1], mix(first[2], second[2], 0.5), mix(first[3], second[3], 1)});
    check(FS, "three components by a factor each",
          "FFP_Lerp(" + value(xyz(first)) + ", " + value(xyz(second)) + ", " + value(xyz(factor)) +
              ", result.xyz);",
          {mix(first[0], second[0], 0), mix(first[1], second[1], 0.5), mix(first[2], second[2], 1),
           0});
    // The single value 0.25 is spread over a, and its w is then the last of four distinct values,
    // so a wrong order of components shows.
    check(FS, "construction from one value and from four",
          "vec4 a;\n    FFP_Construct(0.25, a);\n    FFP_Construct(0.1, 0.2, 0.3, a.w, result);",
          {0.1, 0.2, 0.3, 0.25});
    // b becomes (0.4, 0.5). Its y leads the three-value call and its x is written to w, so swapped
    // components would change both red and alpha.
    check(
        FS, "construction from two values and from three",
        "vec2 b;\n    FFP_Construct(0.4, 0.5, b);\n    FFP_Construct(b.y, 0.7, 0.8, result.xyz);\n"
        "    result.w = b.x;",
        {0.5, 0.7, 0.8, 0.4});
}

// ---- lighting ----

struct LightScene
{
    Mat4 worldView = rigid(0.6, {0.5, -0.25, -6.0});
    Vec4 position{0.3, 0.2, 0.4, 1.0};
    Vec3 normal = normalize({0.2, 0.3, 0.9});
    Vec3 viewPosition() const { return xyz(times(worldView, position)); }
    Vec3 viewNormal() const { return normalize(times3(worldView, normal)); }
    /// A light at `offset` from the point, in view space.
    struct Light
    {
        Vec3 position;
        double distance;
        Vec3 direction; // unit, from the point towards the light
    };
    Light lightAt(const Vec3& offset) const
    {
        const double distance = std::sqrt(dot(offset, offset));
        return {add(viewPosition(), offset), distance, scale(offset, 1 / distance)};
    }
    /// The operands every light function starts with.
    std::string head(const ProbeWriter& writer) const
    {
        return writer.value(worldView) + ", " + writer.value(position) + ", " +
               writer.value(inverseTransposeRigid(worldView)) + ", " + writer.value(normal);
    }
};

// The Blinn-Phong term in view space, where the eye is the origin and so -viewPos points at it. n
// and toLight must be unit vectors. A half vector behind the surface gives 0, which also keeps a
// negative base out of std::pow.
double highlight(const Vec3& n, const Vec3& toLight, const Vec3& viewPos, double shininess)
{
    const Vec3 half = normalize(add(toLight, normalize(scale(viewPos, -1))));
    const double nDotH = dot(n, half);
    return nDotH > 0 ? std::pow(nDotH, shininess) : 0;
}

// Adds one light's share to the colour summed so far and clamps each channel, as the light
// functions do. Alpha is 1, so the probes have to write 1 there themselves. The factor is not
// limited at zero here.
Vec4 lit(const Vec3& base, const Vec3& colour, double factor)
{
    return {saturate(base[0] + colour[0] * factor), saturate(base[1] + colour[1] * factor),
            saturate(base[2] + colour[2] * factor), 1};
}

TEST_P(ShaderLibraryNumeric, DirectionalLightsAreLambertAndBlinnPhongInViewSpace)
{
    const LightScene scene;
    // A unit vector, as the lighting stage writes it.
    const Vec3 toLight = normalize({0.3, 0.8, 0.5});
    const Vec3 diffuse{0.6, 0.5, 0.4};
    const Vec3 specular{0.7, 0.7, 0.2};
    const Vec3 base{0.1, 0.2, 0.05};
    const double nDotL = dot(scene.viewNormal(), toLight);
    ASSERT_GT(nDotL, 0.2);
    const std::string light = value(toLight);
    check(VS, "diffuse",
          "FFP_Light_Directional_Diffuse(" + value(inverseTransposeRigid(scene.worldView)) + ", " +
              value(scene.normal) + ", " + light + ", " + value(diffuse) + ", " + value(base) +
              ", result.xyz);\n    result.w = 1.0;",
          lit(base, diffuse, nDotL));
    const double h = highlight(scene.viewNormal(), toLight, scene.viewPosition(), 12.0);
    const std::string call = "FFP_Light_Directional_DiffuseSpecular(" + scene.head(writer()) +
                             ", " + light + ", " + value(diffuse) + ", " + value(specular) +
                             ", 12.0, " + value(base) + ", " + grey(0.05) + ", d, s);\n";
    check(VS, "diffuse of the diffuse-specular light",
          "vec3 d; vec3 s;\n    " + call + "    result = vec4(d, 1.0);", lit(base, diffuse, nDotL));
    check(VS, "specular", "vec3 d; vec3 s;\n    " + call + "    result = vec4(s, 1.0);",
          lit({0.05, 0.05, 0.05}, specular, h));
    // Facing away: no diffuse and no highlight, and the sums come back clamped.
    check(VS, "light behind the surface",
          "vec3 d; vec3 s;\n    FFP_Light_Directional_DiffuseSpecular(" + scene.head(writer()) +
              ", " + value(scale(toLight, -1)) + ", " + grey(1.0) + ", " + grey(1.0) +
              ", 12.0, vec3(1.5, 0.2, -0.5), " + grey(0.3) +
              ", d, s);\n    result = vec4(d.xy, s.x, 1.0);",
          {1.0, 0.2, 0.3, 1});
}

TEST_P(ShaderLibraryNumeric, PointLightsAttenuateAndStopAtTheirRange)
{
    const LightScene scene;
    const auto [lightPosition, d, l] = scene.lightAt({1.0, 2.0, 1.5});
    const Vec4 attenuation{100.0, 0.5, 0.1, 0.02};
    const double att = 1 / (attenuation[1] + attenuation[2] * d + attenuation[3] * d * d);
    const Vec3 diffuse{0.9, 0.8, 0.7};
    const Vec3 specular{0.5, 0.6, 0.9};
    const double nDotL = dot(scene.viewNormal(), l);
    ASSERT_GT(nDotL, 0.2);
    check(VS, "diffuse",
          "FFP_Light_Point_Diffuse(" + scene.head(writer()) + ", " + value(lightPosition) + ", " +
              value(attenuation) + ", " + value(diffuse) + ", " + grey(0.1) +
              ", result.xyz);\n"
              "    result.w = 1.0;",
          lit({0.1, 0.1, 0.1}, diffuse, nDotL * att));
    const double h = highlight(scene.viewNormal(), l, scene.viewPosition(), 30.0);
    check(VS, "specular",
          "vec3 d; vec3 s;\n    FFP_Light_Point_DiffuseSpecular(" + scene.head(writer()) + ", " +
              value(lightPosition) + ", " + value(attenuation) + ", " + value(diffuse) + ", " +
              value(specular) + ", 30.0, " + grey(0.0) + ", " + grey(0.0) +
              ", d, s);\n"
              "    result = vec4(s, 1.0);",
          lit({0, 0, 0}, specular, h * att));
    Vec4 shortRange = attenuation;
    shortRange[0] = d * 0.9;
    check(VS, "beyond the range",
          "vec3 d; vec3 s;\n    FFP_Light_Point_DiffuseSpecular(" + scene.head(writer()) + ", " +
              value(lightPosition) + ", " + value(shortRange) + ", " + grey(1.0) + ", " +
              grey(1.0) + ", 30.0, " + grey(0.25) + ", " + grey(0.5) +
              ", d, s);\n    result = vec4(d.x, s.x, 0.0, 1.0);",
          {0.25, 0.5, 0, 1});
}

TEST_P(ShaderLibraryNumeric, SpotLightsFallOffBetweenTheInnerAndOuterCones)
{
    const LightScene scene;
    const auto [lightPosition, d, l] = scene.lightAt({0.0, 3.0, 2.0});
    const Vec4 attenuation{100.0, 1.0, 0.0, 0.0};
    const double nDotL = dot(scene.viewNormal(), l);
    ASSERT_GT(nDotL, 0.2);
    // The spot points at the vertex turned by 20 degrees; the uniform holds -direction, a unit
    // vector as the lighting stage writes it.
    const double angle = 20.0 * M_PI / 180.0;
    const Vec3 towardVertex = scale(l, -1);
    const Vec3 side = normalize({1.0, 0.0, 0.0});
    const Vec3 direction =
        normalize(add(scale(towardVertex, std::cos(angle)),
                      scale(normalize(add(side, scale(towardVertex, -dot(side, towardVertex)))),
                            std::sin(angle))));
    const double cosAngle = dot(towardVertex, direction);
    struct Case
    {
        const char* name;
        double inner, outer, falloff, expectedSpot;
    };
    auto spot = [&](double inner, double outer, double falloff)
    {
        const double ci = std::cos(inner * M_PI / 360), co = std::cos(outer * M_PI / 360);
        return std::pow(saturate((cosAngle - co) / (ci - co)), falloff);
    };
    const Case cases[] = {
        {"inside the inner cone", 50, 60, 1, 1},
        {"in the penumbra", 30, 60, 1, spot(30, 60, 1)},
        {"in the penumbra with falloff", 30, 60, 2.5, spot(30, 60, 2.5)},
        {"outside the outer cone", 10, 30, 1, 0},
        {"outside the outer cone without falloff", 10, 30, 0, 0},
    };
    for (const Case& c : cases)
    {
        const Vec3 params{std::cos(c.inner * M_PI / 360), std::cos(c.outer * M_PI / 360),
                          c.falloff};
        check(VS, c.name,
              "FFP_Light_Spot_Diffuse(" + scene.head(writer()) + ", " + value(lightPosition) +
                  ", " + value(scale(direction, -1.0)) + ", " + value(attenuation) + ", " +
                  value(params) + ", " + grey(0.8) + ", " + grey(0.1) +
                  ", result.xyz);\n    result.w = 1.0;",
              lit({0.1, 0.1, 0.1}, {0.8, 0.8, 0.8}, nDotL * c.expectedSpot));
    }
    const Vec3 params{std::cos(30 * M_PI / 360), std::cos(60 * M_PI / 360), 1};
    const double h = highlight(scene.viewNormal(), l, scene.viewPosition(), 8.0);
    check(VS, "specular in the penumbra",
          "vec3 d; vec3 s;\n    FFP_Light_Spot_DiffuseSpecular(" + scene.head(writer()) + ", " +
              value(lightPosition) + ", " + value(scale(direction, -1.0)) + ", " +
              value(attenuation) + ", " + value(params) + ", " + grey(0.5) + ", " + grey(0.9) +
              ", 8.0, " + grey(0.0) + ", " + grey(0.0) +
              ", d, s);\n"
              "    result = vec4(s, d.x);",
          {saturate(0.9 * h * spot(30, 60, 1)), saturate(0.9 * h * spot(30, 60, 1)),
           saturate(0.9 * h * spot(30, 60, 1)), saturate(0.5 * nDotL * spot(30, 60, 1))});
}

// The per-pixel functions light a pixel from its view-space normal (shortened by the
// interpolation) and position as the per-vertex functions light a vertex, cut-offs included.
TEST_P(ShaderLibraryNumeric, PerPixelLightsMatchThePerVertexOnes)
{
    const LightScene scene;
    const LightScene::Light light = scene.lightAt({0.8, 1.5, 1.2});
    const Vec3& l = light.direction;
    // A spot aimed about 17 degrees beside the point: in the penumbra of a 20/60-degree cone,
    // outside a 10/20-degree one. The uniform holds the negated unit direction.
    const Vec3 side = normalize(add({1.0, 0.0, 0.0}, scale(l, -l[0])));
    const Vec3 aim = normalize(add(l, scale(side, 0.3)));
    // A directional light just behind the surface, near the mirror of the eye about the normal:
    // the half vector is close to the normal, yet there is no highlight, as GL gives none where
    // N.L <= 0.
    const Vec3 eye = normalize(scale(scene.viewPosition(), -1));
    const double eyeDotN = dot(eye, scene.viewNormal());
    ASSERT_GT(eyeDotN, 0.3);
    const Vec3 grazing = normalize(add(scale(scene.viewNormal(), eyeDotN - 0.05), scale(eye, -1)));
    const auto spot = [&](double inner, double outer, double falloff)
    {
        const Vec3 params{std::cos(inner * M_PI / 360), std::cos(outer * M_PI / 360), falloff};
        return value(light.position) + ", " + value(aim) + ", " + value(Vec4{100, 1, 0.1, 0}) +
               ", " + value(params);
    };
    struct Case
    {
        const char* name;
        const char* type;
        std::string light; // the operands between the geometry and the colours
        bool lit;
    };
    const Case cases[] = {
        {"directional", "Directional", value(normalize({0.3, 0.8, 0.5})), true},
        {"directional behind the surface", "Directional", value(scale(scene.viewNormal(), -1)),
         false},
        {"directional just behind the surface", "Directional", value(grazing), false},
        {"point", "Point", value(light.position) + ", " + value(Vec4{100, 0.5, 0.1, 0.02}), true},
        {"point beyond its range", "Point",
         value(light.position) + ", " + value(Vec4{light.distance * 0.9, 0.5, 0.1, 0.02}), false},
        {"point on the pixel without constant attenuation", "Point",
         value(scene.viewPosition()) + ", " + value(Vec4{100, 0, 1, 0}), false},
        {"spot in its penumbra", "Spot", spot(20, 60, 1.5), true},
        {"spot outside its cone", "Spot", spot(10, 20, 1), false},
    };
    const double base = 0.1;
    // The per-vertex functions transform the object-space normal and position themselves.
    const std::string perVertexHead = scene.head(writer());
    const std::string perPixelNormal = value(scale(scene.viewNormal(), 0.6));
    const std::string perPixelHead = perPixelNormal + ", " + value(scene.viewPosition());
    const std::string diffuse = value(Vec3{0.8, 0.7, 0.6});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool directional = std::string(c.type) == "Directional";
        const std::string diffuseOnly[] = {
            "FFP_Light_" + std::string(c.type) + "_Diffuse(" +
                (directional
                     ? value(inverseTransposeRigid(scene.worldView)) + ", " + value(scene.normal)
                     : perVertexHead),
            "SGX_Light_" + std::string(c.type) + "_Diffuse(" +
                (directional ? perPixelNormal : perPixelHead)};
        const std::string withSpecular[] = {
            "FFP_Light_" + std::string(c.type) + "_DiffuseSpecular(" + perVertexHead,
            "SGX_Light_" + std::string(c.type) + "_DiffuseSpecular(" + perPixelHead};
        Vec4 results[2][2];
        for (int library = 0; library < 2; ++library)
        {
            results[0][library] =
                evaluatePair(diffuseOnly[library] + ", " + c.light + ", " + diffuse + ", " +
                                 grey(base) + ", result.xyz);\n    result.w = 1.0;",
                             "", "");
            results[1][library] = evaluatePair(
                "vec3 d; vec3 s;\n    " + withSpecular[library] + ", " + c.light + ", " + diffuse +
                    ", " + value(Vec3{0.9, 0.9, 0.5}) + ", 20.0, " + grey(base) + ", " +
                    grey(base) + ", d, s);\n    result = vec4(d.xy, s.xy);",
                "", "");
        }
        for (int specular = 0; specular < 2; ++specular)
        {
            expectColour(results[specular][1], results[specular][0],
                         specular ? "diffuse and specular" : "diffuse only");
            EXPECT_EQ(results[specular][0][0] > base + 0.02, c.lit)
                << "lit by the per-vertex function: " << results[specular][0][0];
        }
    }
}

// A slot variant lights as its light function for a slot below the active count and passes the
// sums through unchanged for any other, in both lighting libraries, for every light type, with
// and without the highlight.
TEST_P(ShaderLibraryNumeric, SlotVariantsLightOnlyBelowTheActiveCount)
{
    const LightScene scene;
    const LightScene::Light light = scene.lightAt({0.8, 1.5, 1.2});
    const std::string spotParams =
        value(Vec3{std::cos(20 * M_PI / 360), std::cos(60 * M_PI / 360), 1.5});
    struct Type
    {
        const char* name;
        std::string light; // the operands between the geometry and the colours
    };
    const Type types[] = {
        {"Directional", value(normalize({0.3, 0.8, 0.5}))},
        {"Point", value(light.position) + ", " + value(Vec4{100, 0.5, 0.1, 0.02})},
        {"Spot", value(light.position) + ", " + value(light.direction) + ", " +
                     value(Vec4{100, 1, 0.1, 0}) + ", " + spotParams},
    };
    struct Slot
    {
        const char* index;
        const char* activeCount;
        bool lit;
    };
    const Slot slots[] = {{"1.0", "2.0", true}, {"1.0", "1.0", false}, {"0.0", "0.0", false}};
    const std::string perPixelNormal = value(scale(scene.viewNormal(), 0.6));
    const std::string colours = value(Vec3{0.8, 0.7, 0.6});
    const std::string highlight = value(Vec3{0.9, 0.9, 0.5}) + ", 20.0";
    const std::string diffuseSum = value(Vec3{0.1, 0.15, 0.2});
    const std::string specularSum = value(Vec3{0.25, 0.3, 0.35});
    const Vec4 passed{0.1, 0.15, 0.25, 0.3};
    for (const Type& type : types)
    {
        const bool directional = std::string(type.name) == "Directional";
        for (int library = 0; library < 2; ++library)
        {
            for (const bool specular : {false, true})
            {
                const std::string head =
                    library == 0 ? (directional && !specular
                                        ? value(inverseTransposeRigid(scene.worldView)) + ", " +
                                              value(scene.normal)
                                        : scene.head(writer()))
                                 : (directional && !specular
                                        ? perPixelNormal
                                        : perPixelNormal + ", " + value(scene.viewPosition()));
                const std::string function = std::string(library == 0 ? "FFP" : "SGX") + "_Light_" +
                                             type.name +
                                             (specular ? "_DiffuseSpecular" : "_Diffuse");
                const std::string operands = head + ", " + type.light + ", " + colours + ", " +
                                             (specular ? highlight + ", " : "") + diffuseSum +
                                             (specular ? ", " + specularSum : "");
                const std::string outputs = specular ? ", d, s);\n    result = vec4(d.xy, s.xy);"
                                                     : ", d);\n    result = vec4(d.xy, 0.25, 0.3);";
                const std::string locals = "vec3 d; vec3 s;\n    ";
                const Vec4 lit = evaluatePair(locals + function + "(" + operands + outputs, "", "");
                for (const Slot& slot : slots)
                {
                    SCOPED_TRACE(function + "_Slot(" + slot.index + ", " + slot.activeCount + ")");
                    const Vec4 result =
                        evaluatePair(locals + function + "_Slot(" + slot.index + ", " +
                                         slot.activeCount + ", " + operands + outputs,
                                     "", "");
                    expectColour(result, slot.lit ? lit : passed, "slot variant");
                }
                EXPECT_GT(lit[0], passed[0] + 0.02) << function << " lights the probe";
            }
        }
    }
}

// ---- texture coordinates and sampling ----

TEST_P(ShaderLibraryNumeric, TextureMatricesTransformCoordinatesWithRZeroAndQOne)
{
    Mat4 m = identity();
    m[0][0] = 0.5;
    m[0][3] = 0.25; // u scale and scroll
    m[1][1] = -0.5;
    m[1][3] = 0.75;
    m[0][2] = 10.0; // must not matter: r is 0 for 2D coordinates
    // u is 0.5 x 0.5 + 0.25 = 0.5, v is -0.5 x 0.5 + 0.75 = 0.5, and the 1D coordinate is 0.8 x
    // 0.5 + 0.25 = 0.65. If r were taken as 1, the 10 in the matrix would push u and the 1D result
    // far past 1.
    check(VS, "1D and 2D",
          "FFP_TransformTexCoord(" + value(m) + ", vec2(0.5, 0.5), result.xy);\n" +
              "    FFP_TransformTexCoord(" + value(m) + ", 0.8, result.z);",
          {0.5, 0.5, 0.65, 0});
    // Now r is a real coordinate: u becomes 0.25 + 0.25 x 0.4 + 0.25 = 0.6, so the same matrix
    // cell that had to be ignored before must count here.
    m[0][2] = 0.25;
    check(VS, "3D", "FFP_TransformTexCoord(" + value(m) + ", vec3(0.5, 0.5, 0.4), result.xyz);",
          {0.6, 0.5, 0.4, 0});
}

/// An object turned and moved in the world, seen by a turned and moved camera: the operands of
/// the environment map functions and GL's coordinates for them.
struct EnvMapScene
{
    // Both matrices are rigid, which worldIT and the transposed view in reflection depend on.
    // Object and camera are each turned, so a function that leaves out one of the two rotations
    // gives a visibly different vector.
    Mat4 world = rigid(0.4, {1.0, 0.5, -2.0});
    Mat4 view = rigid(-0.3, {0.25, -0.5, -5.0});
    Vec4 position{0.4, -0.3, 0.2, 1};
    Vec3 normal = normalize({0.3, 0.2, 0.9});

    Mat4 worldIT() const { return inverseTransposeRigid(world); }
    Vec3 viewNormal() const { return normalize(times3(view, times3(world, normal))); }
    // The eye is the view-space origin, so the normalised position is the direction from eye to
    // vertex, as reflect expects it.
    Vec3 eyeToVertex() const { return normalize(xyz(times(multiply(view, world), position))); }
    /// GL's sphere map for the view direction u: (s, t, 0, 1).
    Vec4 sphere(const Vec3& u) const
    {
        // A reflection straight back at the eye, (0, 0, 1), gives m = 4 and the centre (0.5, 0.5).
        // The direction (0, 0, -1) gives m = 0 and no coordinate at all, so scenes must stay away
        // from it.
        const Vec3 r = reflect(u, viewNormal());
        const double m = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
        return Vec4{r[0] / m + 0.5, r[1] / m + 0.5, 0, 1};
    }
    /// GL's view-space reflection and normal vectors turned by the inverse view rotation.
    Vec3 reflection() const
    {
        // times3 drops the bottom row of the transposed view, where its translation now sits, so
        // this is the inverse rotation alone.
        return times3(transpose(view), reflect(eyeToVertex(), viewNormal()));
    }
    Vec3 worldNormal() const { return normalize(times3(world, normal)); }
};

TEST_P(ShaderLibraryNumeric, EnvironmentMapsMatchGLsSphereReflectionAndNormalMaps)
{
    const EnvMapScene scene;
    const std::string matrices = value(scene.worldIT()) + ", " + value(scene.view);
    auto st = [](const Vec4& c) { return Vec4{c[0], c[1], 0, 0}; };
    // The overload without a position cannot know the direction to the vertex and takes the view
    // direction as straight along -z for every vertex.
    check(VS, "sphere map from the normal, on the line of sight",
          "FFP_GenerateTexCoord_EnvMap_Sphere(" + matrices + ", " + value(scene.normal) +
              ", result.xy);",
          st(scene.sphere({0, 0, -1})));
    check(VS, "sphere map at the vertex position",
          "FFP_GenerateTexCoord_EnvMap_Sphere(" + value(scene.world) + ", " + matrices + ", " +
              value(scene.normal) + ", " + value(scene.position) + ", result.xy);",
          st(scene.sphere(scene.eyeToVertex())));
    Mat4 textureMatrix = identity();
    textureMatrix[0][0] = 0.5;
    textureMatrix[1][3] = 0.25;
    // The matrix halves s and adds 0.25 to t, which the expected value does directly on the
    // untransformed coordinate.
    const Vec4 plain = scene.sphere({0, 0, -1});
    check(VS, "sphere map through the texture matrix",
          "FFP_GenerateTexCoord_EnvMap_Sphere(" + matrices + ", " + value(textureMatrix) + ", " +
              value(scene.normal) + ", result.xy);",
          {plain[0] * 0.5, plain[1] + 0.25, 0, 0});
    check(VS, "reflection map",
          "vec3 r;\n    FFP_GenerateTexCoord_EnvMap_Reflect(" + value(scene.world) + ", " +
              matrices + ", " + value(scene.normal) + ", " + value(scene.position) +
              ", r);\n    result = " + kSignedToColour + ";",
          signedToColour(scene.reflection()));
    check(VS, "normal map",
          "vec3 r;\n    FFP_GenerateTexCoord_EnvMap_Normal(" + matrices + ", " +
              value(scene.normal) + ", r);\n    result = " + kSignedToColour + ";",
          signedToColour(scene.worldNormal()));
}

// Every generator has an overload per coordinate width (1D, 2D, and 3D or cube textures), each
// with and without the unit's texture matrix, which applies to the generated (s, t, r, q) with
// what GL does not generate taken as r = 0 and q = 1.
TEST_P(ShaderLibraryNumeric, EnvironmentMapsGiveEveryWidthWithAndWithoutTheTextureMatrix)
{
    const EnvMapScene scene;
    Mat4 textureMatrix = identity(); // mixes the components, so a swapped one shows
    // The bottom row stays (0, 0, 0, 1), so q remains 1. The last column adds a different constant
    // to each row, which shows whether q was taken as 1.
    textureMatrix[0] = {0.5, 0.0, 0.25, 0.1};
    textureMatrix[1] = {0.1, -0.5, 0.0, 0.2};
    textureMatrix[2] = {0.25, 0.0, 0.5, -0.1};
    const std::string world = value(scene.world), worldIT = value(scene.worldIT()),
                      view = value(scene.view), normal = value(scene.normal),
                      position = value(scene.position);
    const Vec3 reflection = scene.reflection(), worldNormal = scene.worldNormal();
    // The texture matrix sits in the middle of the parameter list, so the operands are stored as
    // the text before and after it and the call is put together around the optional matrix.
    struct Generator
    {
        const char* name;
        const char* function;
        std::string before; // the operands before the texture matrix
        std::string after;  // and after it
        Vec4 coordinate;    // (s, t, r, q) as GL generates it
    };
    const Generator generators[] = {
        {"sphere map", "FFP_GenerateTexCoord_EnvMap_Sphere", worldIT + ", " + view, normal,
         scene.sphere({0, 0, -1})},
        {"sphere map at the vertex", "FFP_GenerateTexCoord_EnvMap_Sphere",
         world + ", " + worldIT + ", " + view, normal + ", " + position,
         scene.sphere(scene.eyeToVertex())},
        {"reflection map",
         "FFP_GenerateTexCoord_EnvMap_Reflect",
         world + ", " + worldIT + ", " + view,
         normal + ", " + position,
         {reflection[0], reflection[1], reflection[2], 1}},
        {"normal map",
         "FFP_GenerateTexCoord_EnvMap_Normal",
         worldIT + ", " + view,
         normal,
         {worldNormal[0], worldNormal[1], worldNormal[2], 1}},
    };
    for (const Generator& g : generators)
        for (const bool transformed : {false, true})
        {
            const Vec4 c = transformed ? times(textureMatrix, g.coordinate) : g.coordinate;
            // The text stops just before the output argument. Each use appends its own variable
            // and the closing bracket, and the width of that variable selects the overload.
            const std::string call = std::string(g.function) + "(" + g.before + ", " +
                                     (transformed ? value(textureMatrix) + ", " : "") + g.after +
                                     ", ";
            const std::string what =
                std::string(g.name) + (transformed ? " through the texture matrix" : "");
            // c1 fills red and c2 fills green and blue, so red and green must both show s and blue
            // shows t.
            check(VS, what + ", widths 1 and 2",
                  "float c1; vec2 c2;\n    " + call + "c1);\n    " + call +
                      "c2);\n    result = vec4(vec3(c1, c2) * 0.5 + 0.5, 1.0);",
                  signedToColour({c[0], c[0], c[1]}));
            check(VS, what + ", width 3",
                  "vec3 c3;\n    " + call + "c3);\n    result = vec4(c3 * 0.5 + 0.5, 1.0);",
                  signedToColour(xyz(c)));
        }
}

TEST_P(ShaderLibraryNumeric, ProjectionKeepsSTAndQOfTheProjectedWorldPosition)
{
    const Mat4 world = rigid(0.2, {0.5, 0.0, -1.0});
    Mat4 projector = identity();
    projector[0][0] = 0.5;
    projector[1][1] = 0.25;
    projector[3][2] = -0.25; // q = -z / 4
    projector[3][3] = 0.0;
    const Vec4 position{0.2, 0.4, -1.0, 1};
    const Vec4 p = times(projector, times(world, position));
    // The third output is q and not r, so p[2] is left out. The values, about 0.25, 0.1 and 0.5,
    // lie in 0..1 and need no signed mapping; a change to the scene has to keep them there.
    check(VS, "s, t, q",
          "FFP_GenerateTexCoord_Projection(" + value(world) + ", " + value(projector) + ", " +
              value(position) + ", result.xyz);",
          {p[0], p[1], p[3], 0});
}

TEST_P(ShaderLibraryNumeric, ProjectiveSamplingDividesByQForEverySamplerType)
{
    // Two texels, red then green along s, sampled nearest: s / q picks one.
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    const Vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    {
        SCOPED_TRACE("2D");
        UnitTexture texture(GL_TEXTURE_2D);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        const std::string unit0 = sampler(SamplerType::Texture2D, "gTextureSampler0");
        check(FS, "s / q = 0.75 is the second texel",
              "FFP_SampleTextureProj(gTextureSampler0, vec3(1.5, 1.0, 2.0), result);", green,
              unit0);
        check(FS, "s / q = 0.25 is the first texel",
              "FFP_SampleTextureProj(gTextureSampler0, vec3(1.5, 1.0, 6.0), result);", red, unit0);
        check(FS, "plain sampling", "FFP_SampleTexture(gTextureSampler0, vec2(0.8, 0.5), result);",
              green, unit0);
    }
    // (s, t, q) reads the volume at (s / q, t / q, 0); GLSL ES 1.00 has no 3D textures.
    if (writer().hasSamplerType(SamplerType::Texture3D))
    {
        SCOPED_TRACE("3D");
        UnitTexture texture(GL_TEXTURE_3D);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        const std::string unit0 = sampler(SamplerType::Texture3D, "gVolume");
        check(FS, "s / q = 0.75 is the second texel",
              "FFP_SampleTextureProj(gVolume, vec3(1.5, 1.0, 2.0), result);", green, unit0);
        check(FS, "s / q = 0.25 is the first texel",
              "FFP_SampleTextureProj(gVolume, vec3(1.5, 1.0, 6.0), result);", red, unit0);
        check(FS, "plain sampling", "FFP_SampleTexture(gVolume, vec3(0.8, 0.5, 0.5), result);",
              green, unit0);
    }
    {
        // A direction needs no division: the face the vector points at, whatever its length.
        SCOPED_TRACE("cube");
        UnitTexture texture(GL_TEXTURE_CUBE_MAP);
        const std::array<unsigned char, 4> faces[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},
                                                       {0, 0, 255, 255},   {255, 255, 0, 255},
                                                       {0, 255, 255, 255}, {255, 0, 255, 255}};
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA8, 1, 1, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, faces[f].data());
        const std::string unit0 = sampler(SamplerType::Cube, "gCube");
        check(FS, "toward +x", "FFP_SampleTextureProj(gCube, vec3(2.0, 0.3, -0.4), result);", red,
              unit0);
        check(FS, "toward -z", "FFP_SampleTextureProj(gCube, vec3(-0.3, 0.2, -3.0), result);",
              {1, 0, 1, 1}, unit0);
    }
}

// ---- fog ----

TEST_P(ShaderLibraryNumeric, FogFactorsUseTheClipSpaceWAsDepth)
{
    // A perspective-like matrix: w = -z, so a vertex at z = -50 is 50 deep.
    Mat4 projection = identity();
    projection[3][2] = -1;
    projection[3][3] = 0;
    const Mat4 worldViewProj = multiply(projection, rigid(0.0, {0.0, 0.0, -30.0}));
    const std::string head = value(worldViewProj) + ", vec4(1.0, 2.0, -20.0, 1.0)";
    // density, start, end, 1 / (end - start); density x depth is 1.5, so that exp and exp2
    // differ and a square dropped from exp2 shows.
    const Vec4 params{0.03, 10.0, 110.0, 0.01};
    const double depth = 50;
    // At depth 50 the factors are 0.6, about 0.22 and about 0.11, far enough apart that a mixed-up
    // function shows.
    const double linear = (110 - depth) / 100, exp1 = std::exp(-0.03 * depth),
                 exp2 = std::exp(-(0.03 * depth) * (0.03 * depth));
    check(VS, "vertex factors and pixel depth",
          "FFP_VertexFog_Linear(" + head + ", " + value(params) + ", result.x);\n" +
              "    FFP_VertexFog_Exp(" + head + ", " + value(params) + ", result.y);\n" +
              "    FFP_VertexFog_Exp2(" + head + ", " + value(params) + ", result.z);\n" +
              "    FFP_PixelFog_Depth(" + head + ", result.w);\n    result.w /= 100.0;",
          {linear, exp1, exp2, depth / 100});
    // Only the end moves; the reciprocal in the fourth component stays 0.01. The formula gives (40
    // - 50) x 0.01 = -0.1, which the function must clamp, as a negative factor would push the
    // blend past the fog colour.
    Vec4 near = params;
    near[2] = 40; // end before the vertex: fully fogged
    check(VS, "clamped beyond the end",
          "FFP_VertexFog_Linear(" + head + ", " + value(near) + ", result.x);", {0, 0, 0, 0});

    const Vec4 fogColour{0.2, 0.4, 1.0, 0.0};
    const Vec4 colour{0.9, 0.5, 0.1, 0.6};
    // The pixel functions blend the colour channels only and keep the alpha of the surface. With
    // the linear factor 0.6 red is 0.2 x 0.4 + 0.9 x 0.6 = 0.62. The vertex blend below uses a
    // plain lerp, which mixes alpha as well.
    auto fogged = [&](double f)
    {
        return Vec4{fogColour[0] * (1 - f) + colour[0] * f, fogColour[1] * (1 - f) + colour[1] * f,
                    fogColour[2] * (1 - f) + colour[2] * f, colour[3]};
    };
    const std::string tail =
        value(params) + ", " + value(fogColour) + ", " + value(colour) + ", result);";
    check(FS, "pixel linear", "FFP_PixelFog_Linear(50.0, " + tail, fogged(linear));
    check(FS, "pixel exp", "FFP_PixelFog_Exp(50.0, " + tail, fogged(exp1));
    check(FS, "pixel exp2", "FFP_PixelFog_Exp2(50.0, " + tail, fogged(exp2));
    // Per vertex the fog stage blends with lerp: fog colour first, the colour where f is 1.
    check(FS, "vertex fog blend",
          "FFP_Lerp(" + value(fogColour) + ", " + value(colour) + ", 0.7, result);",
          {0.2 * 0.3 + 0.9 * 0.7, 0.4 * 0.3 + 0.5 * 0.7, 1.0 * 0.3 + 0.1 * 0.7, 0.6 * 0.7});
}

// ---- agreement with the fixed-function reference ----

/// Legacy GL state for one lit or fogged point; drawn without programs into a 1x1 target.
struct FixedFunctionPoint
{
    Mat4 modelView = identity();
    Vec4 position{0, 0, -1, 1}; // in front of the eye: clip w = 1
    Vec3 normal{0, 0, 1};
    Vec4 colour{1, 1, 1, 1};

    Vec4 draw() const
    {
        GLRenderTexture target(1, 1);
        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Fixed-function processing needs both unbound: a program or a pipeline left from an
        // earlier probe would take over the draw.
        glUseProgram(0);
        glBindProgramPipeline(0);
        // Every vertex lands in the one pixel; w keeps the eye depth for fog.
        glMatrixMode(GL_PROJECTION);
        // GL reads the array column by column, so element 11 is row 3 of column 2. Clip x, y and z
        // come out 0 and w is -z, which puts the point in the centre of the pixel. The vertex must
        // have a negative eye-space z, or w would not be positive and the point would be clipped.
        const GLfloat projection[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0};
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        GLfloat columns[16];
        // The matrices here are indexed by row first and GL wants columns in sequence, so each is
        // written out transposed.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                columns[column * 4 + row] = GLfloat(modelView[row][column]);
        glLoadMatrixf(columns);
        glBegin(GL_POINTS);
        // Colour and normal are current state that glVertex4d picks up when it emits the vertex,
        // so they have to come before it.
        glColor4d(colour[0], colour[1], colour[2], colour[3]);
        glNormal3d(normal[0], normal[1], normal[2]);
        glVertex4d(position[0], position[1], position[2], position[3]);
        glEnd();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const Image::Pixel pixel = target.readPixels().getPixel(0, 0);
        return {pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0};
    }
};

void setLight(GLenum light, GLenum name, const Vec4& v)
{
    const GLfloat values[4] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3])};
    glLightfv(light, name, values);
}

void setMaterial(GLenum name, const Vec4& v)
{
    const GLfloat values[4] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3])};
    glMaterialfv(GL_FRONT_AND_BACK, name, values);
}

/// The reference path's lighting model: local viewer, separate specular, no ambient or emission.
void fixedFunctionLighting(double shininess, const Vec4& diffuse, const Vec4& specular)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHT0);
    const Vec4 black{0, 0, 0, 1};
    const GLfloat none[4] = {0, 0, 0, 1};
    // GL's default scene ambient is not black and could add to the diffuse term, which the library
    // computes without any ambient.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    // By default GL takes the viewer as infinitely far away for highlights. The library uses the
    // real direction to the eye, so the local viewer is needed for the two to agree.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    setMaterial(GL_AMBIENT, black);
    setMaterial(GL_EMISSION, black);
    setMaterial(GL_DIFFUSE, diffuse);
    setMaterial(GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, GLfloat(shininess));
    setLight(GL_LIGHT0, GL_AMBIENT, black);
    // White light, so the material colours alone set the result, in the way the library receives
    // one finished diffuse and one finished specular colour.
    setLight(GL_LIGHT0, GL_DIFFUSE, {1, 1, 1, 1});
    setLight(GL_LIGHT0, GL_SPECULAR, {1, 1, 1, 1});
}

void fixedFunctionOff()
{
    // Turns off only what would change a later draw by itself. Material, light and fog values stay
    // as they were, and each case sets them again before enabling its feature.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_FOG);
}

TEST_P(ShaderLibraryNumeric, LightsAgreeWithTheFixedFunctionPath)
{
    const LightScene scene;
    FixedFunctionPoint point;
    point.modelView = scene.worldView;
    point.position = scene.position;
    point.normal = scene.normal;
    const Vec3 diffuse{0.7, 0.5, 0.3};
    const Vec3 specular{0.6, 0.8, 0.4};
    const double shininess = 16;
    struct Case
    {
        const char* name;
        // View space; w = 0 for a directional light, whose direction is a unit vector as the
        // lighting stage writes it.
        Vec4 glPosition;
        Vec4 attenuation;
    };
    const Vec3 lightPosition = add(scene.viewPosition(), {-1.0, 2.0, 2.5});
    const Case cases[] = {
        {"directional", {0.48, 0.64, 0.6, 0.0}, {0, 1, 0, 0}},
        {"point",
         {lightPosition[0], lightPosition[1], lightPosition[2], 1.0},
         {1e5, 0.6, 0.1, 0.03}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool directional = c.glPosition[3] == 0;
        // GL: the diffuse light alone (black specular), then the highlight alone (black diffuse).
        Vec4 reference[2];
        for (int part = 0; part < 2; ++part)
        {
            const ReferenceContext referenceContext(*this);
            fixedFunctionLighting(
                shininess,
                part == 0 ? Vec4{diffuse[0], diffuse[1], diffuse[2], 1} : Vec4{0, 0, 0, 1},
                part == 1 ? Vec4{specular[0], specular[1], specular[2], 1} : Vec4{0, 0, 0, 1});
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            setLight(GL_LIGHT0, GL_POSITION, c.glPosition);
            glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, GLfloat(c.attenuation[1]));
            glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, GLfloat(c.attenuation[2]));
            glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, GLfloat(c.attenuation[3]));
            reference[part] = point.draw();
            fixedFunctionOff();
        }
        const std::string light = value(xyz(c.glPosition));
        const std::string call =
            directional
                ? "FFP_Light_Directional_DiffuseSpecular(" + scene.head(writer()) + ", " + light +
                      ", " + value(diffuse) + ", " + value(specular) + ", " + value(shininess) +
                      ", " + grey(0.0) + ", " + grey(0.0) + ", d, s);"
                : "FFP_Light_Point_DiffuseSpecular(" + scene.head(writer()) + ", " + light + ", " +
                      value(c.attenuation) + ", " + value(diffuse) + ", " + value(specular) + ", " +
                      value(shininess) + ", " + grey(0.0) + ", " + grey(0.0) + ", d, s);";
        check(VS, "diffuse", "vec3 d; vec3 s;\n    " + call + "\n    result = vec4(d, 1.0);",
              reference[0]);
        check(VS, "specular", "vec3 d; vec3 s;\n    " + call + "\n    result = vec4(s, 1.0);",
              reference[1]);
    }
}

TEST_P(ShaderLibraryNumeric, FogAgreesWithTheFixedFunctionPath)
{
    FixedFunctionPoint point;
    point.modelView = rigid(0.3, {0.5, 0.25, -40.0});
    point.position = {0.5, -0.5, -12.0, 1.0};
    point.colour = {0.9, 0.6, 0.2, 1.0};
    const Vec4 fogColour{0.3, 0.5, 0.8, 1.0};
    const double density = 0.025, start = 15, end = 90;
    const Vec4 params{density, start, end, 1 / (end - start)};
    Mat4 projection{}; // as drawn: w = -z
    projection[3][2] = -1;
    const std::string head =
        value(multiply(projection, point.modelView)) + ", " + value(point.position);
    struct Case
    {
        const char* name;
        GLint glMode;
        const char* vertexFunction;
        const char* pixelFunction;
    };
    const Case cases[] = {
        {"linear", GL_LINEAR, "FFP_VertexFog_Linear", "FFP_PixelFog_Linear"},
        {"exp", GL_EXP, "FFP_VertexFog_Exp", "FFP_PixelFog_Exp"},
        {"exp2", GL_EXP2, "FFP_VertexFog_Exp2", "FFP_PixelFog_Exp2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<ReferenceContext> referenceContext(std::in_place, *this);
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, c.glMode);
        glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
        const GLfloat colour[4] = {GLfloat(fogColour[0]), GLfloat(fogColour[1]),
                                   GLfloat(fogColour[2]), GLfloat(fogColour[3])};
        glFogfv(GL_FOG_COLOR, colour);
        glFogf(GL_FOG_DENSITY, GLfloat(density));
        glFogf(GL_FOG_START, GLfloat(start));
        glFogf(GL_FOG_END, GLfloat(end));
        const Vec4 reference = point.draw();
        fixedFunctionOff();
        referenceContext.reset();
        // Per vertex: the factor from the vertex program, the blend the fog stage emits.
        check(VS, "per vertex",
              "float f;\n    " + std::string(c.vertexFunction) + "(" + head + ", " + value(params) +
                  ", f);\n    FFP_Lerp(" + value(fogColour) + ", " + value(point.colour) +
                  ", f, result);",
              reference);
        check(VS, "per pixel",
              "float depth;\n    FFP_PixelFog_Depth(" + head + ", depth);\n    " + c.pixelFunction +
                  "(depth, " + value(params) + ", " + value(fogColour) + ", " +
                  value(point.colour) + ", result);",
              reference);
    }
}

Vec4 bytes(const std::array<int, 4>& c)
{
    return Vec4{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
}

TEST_P(ShaderLibraryNumeric, CombineOperationsAgreeWithGLsTextureCombiner)
{
    // Source 1 is the texel, source 2 the primary colour, as a unit with colour_op_ex op
    // src_texture src_diffuse and the same alpha operation blends them.
    const std::array<int, 4> texel{200, 90, 40, 153};
    const std::array<int, 4> primary{120, 180, 230, 77};
    UnitTexture texture(GL_TEXTURE_2D);
    const auto upload = []
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     std::array<unsigned char, 4>{200, 90, 40, 153}.data());
    };
    upload();
    struct Case
    {
        const char* call; // %1 = source 1, %2 = source 2
        GLint mode;
        GLfloat scale;
        bool interpolateByTextureAlpha;
    };
    const Case cases[] = {
        {"FFP_Modulate(%1, %2, result);", GL_MODULATE, 1, false},
        {"FFP_ModulateX2(%1, %2, result);", GL_MODULATE, 2, false},
        {"FFP_ModulateX4(%1, %2, result);", GL_MODULATE, 4, false},
        {"FFP_Add(%1, %2, result);", GL_ADD, 1, false},
        {"FFP_AddSigned(%1, %2, result);", GL_ADD_SIGNED, 1, false},
        {"FFP_Subtract(%1, %2, result);", GL_SUBTRACT, 1, false},
        {"FFP_Lerp(%2, %1, 0.0, result);", GL_INTERPOLATE, 1, true},
        {"FFP_DotProduct(%2, %1, result);", GL_DOT3_RGBA, 1, false},
    };
    for (const Case& c : cases)
    {
        std::string call = c.call;
        call.replace(call.find("%1"), 2, value(bytes(texel)));
        call.replace(call.find("%2"), 2, value(bytes(primary)));
        if (c.interpolateByTextureAlpha)
            call.replace(call.find("0.0, result"), 3, value(texel[3] / 255.0));
        SCOPED_TRACE(call);

        std::optional<ReferenceContext> referenceContext(std::in_place, *this);
        referenceContext->shareTexture(GL_TEXTURE_2D, upload);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, c.mode);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, c.mode == GL_DOT3_RGBA ? GL_MODULATE : c.mode);
        const GLenum sources[2][3] = {{GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
                                      {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA}};
        const GLenum operands[2][3] = {{GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB},
                                       {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}};
        for (int alpha = 0; alpha < 2; ++alpha)
        {
            glTexEnvi(GL_TEXTURE_ENV, sources[alpha][0], GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, sources[alpha][1], GL_PRIMARY_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, sources[alpha][2], GL_TEXTURE);
            for (int i = 0; i < 2; ++i)
                glTexEnvi(GL_TEXTURE_ENV, operands[alpha][i], alpha ? GL_SRC_ALPHA : GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, operands[alpha][2], GL_SRC_ALPHA);
        }
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, c.scale);
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, c.scale);
        FixedFunctionPoint point;
        point.colour = {primary[0] / 255.0, primary[1] / 255.0, primary[2] / 255.0,
                        primary[3] / 255.0};
        Vec4 reference = point.draw();
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1);
        referenceContext.reset();

        const Vec4 generated = evaluatePair("", call, "");
        if (c.mode == GL_DOT3_RGBA)
            reference[3] = generated[3]; // GL_DOT3_RGBA ignores the alpha combine
        expectColour(generated, reference, call);
    }
}

TEST_P(ShaderLibraryNumeric, EnvironmentMapsAgreeWithGLsTextureGeneration)
{
    const Mat4 world = rigid(0.5, {-0.6, 0.4, -1.0});
    const Mat4 view = rigid(-0.25, {0.3, -0.2, -4.0});
    const Vec4 position{0.3, -0.2, 0.25, 1};
    const Vec3 normal = normalize({-0.2, 0.35, 0.9});
    FixedFunctionPoint point;
    point.modelView = multiply(view, world);
    point.position = position;
    point.normal = normal;
    const std::string operands = value(world) + ", " + value(inverseTransposeRigid(world)) + ", " +
                                 value(view) + ", " + value(normal) + ", " + value(position);

    {
        // A gradient whose texel (i, j) holds (i, j): the colour read back is the coordinate.
        SCOPED_TRACE("sphere map");
        UnitTexture texture(GL_TEXTURE_2D);
        std::vector<unsigned char> gradient(256 * 256 * 4);
        for (int j = 0; j < 256; ++j)
            for (int i = 0; i < 256; ++i)
            {
                unsigned char* texel = &gradient[size_t(j * 256 + i) * 4];
                texel[0] = static_cast<unsigned char>(i);
                texel[1] = static_cast<unsigned char>(j);
                texel[2] = 0;
                texel[3] = 255;
            }
        const auto upload = [&]
        {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         gradient.data());
        };
        upload();
        std::optional<ReferenceContext> referenceContext(std::in_place, *this);
        referenceContext->shareTexture(GL_TEXTURE_2D, upload);
        glEnable(GL_NORMALIZE);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        const Vec4 reference = point.draw();
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_NORMALIZE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        referenceContext.reset();
        ASSERT_GT(reference[0] + reference[1], 0.1);
        // Coordinates from the vertex program, sampled by the fragment program, as generated.
        checkPair("sphere map at the vertex position",
                  "vec2 st;\n    FFP_GenerateTexCoord_EnvMap_Sphere(" + operands +
                      ", st);\n    result = vec4(st, 0.0, 0.0);",
                  "vec2 st = result.xy;\n    FFP_SampleTexture(gGradient, st, result);", reference,
                  sampler(SamplerType::Texture2D, "gGradient"));
    }
    {
        // Each cube face a colour of its own, with a gradient across it.
        SCOPED_TRACE("reflection map");
        UnitTexture texture(GL_TEXTURE_CUBE_MAP);
        const auto upload = []
        {
            std::vector<unsigned char> face(64 * 64 * 4);
            for (int f = 0; f < 6; ++f)
            {
                for (int j = 0; j < 64; ++j)
                    for (int i = 0; i < 64; ++i)
                    {
                        unsigned char* texel = &face[size_t(j * 64 + i) * 4];
                        texel[0] = static_cast<unsigned char>(i * 4);
                        texel[1] = static_cast<unsigned char>(j * 4);
                        texel[2] = static_cast<unsigned char>(f * 40);
                        texel[3] = 255;
                    }
                glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA8, 64, 64, 0,
                             GL_RGBA, GL_UNSIGNED_BYTE, face.data());
            }
        };
        upload();
        std::optional<ReferenceContext> referenceContext(std::in_place, *this);
        referenceContext->shareTexture(GL_TEXTURE_CUBE_MAP, upload);
        glEnable(GL_NORMALIZE);
        glEnable(GL_TEXTURE_CUBE_MAP);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        for (GLenum coordinate : {GL_S, GL_T, GL_R})
            glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        // The fixed-function path turns the view-space vector back into world space.
        glMatrixMode(GL_TEXTURE);
        Mat4 inverseViewRotation = transpose(view);
        for (int i = 0; i < 3; ++i)
            inverseViewRotation[3][i] = inverseViewRotation[i][3] = 0;
        GLfloat columns[16];
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                columns[column * 4 + row] = GLfloat(inverseViewRotation[row][column]);
        glLoadMatrixf(columns);
        const Vec4 reference = point.draw();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_NORMALIZE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        referenceContext.reset();
        checkPair("reflection map",
                  "vec3 r;\n    FFP_GenerateTexCoord_EnvMap_Reflect(" + operands +
                      ", r);\n    result = vec4(r, 0.0);",
                  "vec3 r = result.xyz;\n    FFP_SampleTexture(gCube, r, result);", reference,
                  sampler(SamplerType::Cube, "gCube"));
    }
}

// What the stages generate for the pass table compiles under Mesa with the library, as the
// renderer takes it in the language: attached library programs of the program's dependencies
// (GLSL) or the included library files (Cg, HLSL).
TEST_P(ShaderLibraryNumeric, ProgramsOfTheStagesLinkWithTheLibraryUnderMesa)
{
    HighLevelGpuProgramManager& manager = HighLevelGpuProgramManager::getSingleton();
    const std::unique_ptr<Vantle::ProgramWriter> programWriter = generatorWriter();
    for (const ShaderLibraryCases::PassCase& passCase : ShaderLibraryCases::passCases())
    {
        SCOPED_TRACE(passCase.name);
        FFPTests::StageBench bench;
        ASSERT_TRUE(ShaderLibraryCases::generate(passCase, bench));
        // What the target's version lacks (1D textures in ES, 3D ones in ES 1.00) the processor
        // refuses, and the pass keeps its fixed-function technique.
        if (const Vantle::GLSLProfile* profile = Vantle::findGLSLProfile(GetParam()))
        {
            Vantle::GLSLProgramProcessor processor(*profile);
            if (!processor.preCreateGpuPrograms(&bench.programs()))
            {
                const std::string refusal = processor.takeRefusal();
                EXPECT_NE(refusal.find(" textures"), std::string::npos) << refusal;
                continue;
            }
        }
        for (Vantle::Program* program : {&bench.vs(), &bench.fs()})
        {
            const GpuProgramType type = program->getType();
            std::ostringstream source;
            programWriter->writeSourceCode(source, program);
            std::string attach;
            for (unsigned int i = 0; i < program->getDependencyCount(); ++i)
                attach += program->getDependency(i) + programSuffix(type) + " ";
            const HighLevelGpuProgramPtr gpuProgram = manager.createProgram(
                std::string(passCase.name) + programSuffix(type),
                ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, GetParam(), type);
            EXPECT_NE(load(gpuProgram, source.str(), attach), nullptr);
            manager.remove(gpuProgram);
        }
    }
}

// The language becomes the last part of the test name, as in "/cg", which lets a filter pick one
// language. GoogleTest accepts only letters, digits and underscores there and wants the names to
// be unique, so a further language needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Languages, ShaderLibraryNumeric, ::testing::ValuesIn(renderLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         { return info.param; });

} // namespace
