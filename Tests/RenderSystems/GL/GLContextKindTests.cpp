// The kinds of context beside the compatibility reference: the 4.5 core profile and OpenGL ES
// 3.2, each drawing programs of its own languages without the fixed-function pipeline.
#include "GLRenderFixture.h"
#include "GLTestContext.h"

#include "VeskGLContext.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLSLProgram.h"
#include "VeskGLSPIRVCompiler.h"
#include "VeskTextureUnitState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>

using namespace Vesk;
using VeskTest::expectPixel;

namespace
{
// What a context of one kind has to report about itself once it is current.
struct KindCase
{
    GLContextKind kind;
    // Compared with the start of the version string alone, because drivers append text of their
    // own after the number. Desktop GL begins with the number, OpenGL ES with the words "OpenGL ES
    // ".
    const char* versionPrefix;
    // Written as major * 10 + minor: 45 is 4.5 and 32 is 3.2. A higher version passes too, so 4.6
    // gives 46.
    int minimumVersion;
    bool compatibilityProfile;
};

// The first two rows share a prefix and a minimum version, so the reported kind and the profile
// flag are what tell a compatibility context from a core one.
const KindCase kKindCases[] = {
    {GLContextKind::Compatibility, "4.", 45, true},
    {GLContextKind::Core, "4.", 45, false},
    {GLContextKind::ES, "OpenGL ES 3.", 32, false},
};
} // namespace

TEST(GLContextKinds, EachKindComesUpAndReportsItsVersion)
{
    for (const KindCase& c : kKindCases)
    {
        // The kinds are checked in one test body, so the trace is what says which of them a
        // failure belongs to.
        SCOPED_TRACE(getGLContextKindName(c.kind));
        std::unique_ptr<GLContext> context;
        try
        {
            context = std::make_unique<GLContext>(c.kind);
        }
        catch (const RenderingAPIException& e)
        {
            // GTEST_SKIP returns from the test body, so a kind that cannot start ends the loop as
            // well, and the kinds after it are not tried.
            GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
        }
        const GLContext::Info& info = context->getInfo();
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.glVersion.compare(0, std::strlen(c.versionPrefix), c.versionPrefix), 0)
            << info.glVersion;
        EXPECT_GE(info.major * 10 + info.minor, c.minimumVersion) << info.glVersion;
        EXPECT_EQ(info.compatibilityProfile, c.compatibilityProfile);
        EXPECT_FALSE(info.shadingLanguageVersion.empty());
        EXPECT_EQ(context->isES(), c.kind == GLContextKind::ES);
    }
}

// Sharing is checked from both sides: an object made in one context is visible in a second of the
// same kind, and a context of another kind is refused with an exception.
TEST(GLContextKinds, ASharedContextSeesTheFirstOnesObjectsAndOnlyOfItsKind)
{
    VESK_REQUIRE_GL_CONTEXT(first);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // glGenBuffers only reserves a name. The buffer object comes into being when the name is first
    // bound, and glIsBuffer would return false without this bind.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // glIsBuffer asks the context that is current, so the next check relies on this constructor
    // leaving the second context current.
    GLContext second(GLContextKind::Compatibility, &first);
    EXPECT_TRUE(glIsBuffer(buffer)) << "made in the first context, current in the second";
    EXPECT_THROW(GLContext(GLContextKind::ES, &first), InvalidParametersException);
    // Returns to the context that generated the buffer before deleting it there.
    first.makeCurrent();
    glDeleteBuffers(1, &buffer);
}

TEST(GLContextKinds, LanguagesNameTheirKind)
{
    const std::pair<const char*, GLContextKind> languages[] = {
        {"glsl", GLContextKind::Compatibility}, {"hlsl", GLContextKind::Compatibility},
        {"cg", GLContextKind::Compatibility},   {"glsl330", GLContextKind::Core},
        {"spirv", GLContextKind::Core},         {"glsles300", GLContextKind::ES},
        {"glsles100", GLContextKind::ES}};
    for (const auto& [language, kind] : languages)
        EXPECT_EQ(GLRenderSystem::getContextKindForLanguage(language), kind) << language;
    // An unknown language is an error, not a silent fall back to one of the kinds.
    EXPECT_THROW(GLRenderSystem::getContextKindForLanguage("metal"), InvalidParametersException);
}

namespace
{
// A program pair per language: a uniform colour times a texture, the vertex inputs at the
// render system's attribute locations.
struct LanguageCase
{
    // Serves as the language name given to the program manager, as the key looked up in the
    // capabilities and as the suffix of the test's name.
    const char* language;
    GLContextKind kind;
    // The sources of all cases must keep the uniform names worldviewproj_matrix, tint and
    // diffuseMap, since tintedTexturePass sets the constants by these names whatever the language.
    const char* vertex;
    const char* fragment;
};

// The pairs differ where the languages do. SPIR-V stages are matched by location, so its texcoord
// carries one on both sides, while the others match it by name. "#version 100" has no layout
// qualifiers, so its attributes have only their names and its colour goes to gl_FragColor. The ES
// sources set a float precision, because ES fragment programs have no default one.
const LanguageCase kLanguageCases[] = {
    {"glsl330", GLContextKind::Core,
     "#version 330 core\n"
     "uniform mat4 worldviewproj_matrix;\n"
     "layout(location = 0) in vec4 vertex;\n"
     "layout(location = 6) in vec2 uv0;\n"
     "out vec2 texcoord;\n"
     "void main()\n"
     "{\n"
     "    gl_Position = worldviewproj_matrix * vertex;\n"
     "    texcoord = uv0;\n"
     "}\n",
     "#version 330 core\n"
     "uniform vec4 tint;\n"
     "uniform sampler2D diffuseMap;\n"
     "in vec2 texcoord;\n"
     "layout(location = 0) out vec4 fragColour;\n"
     "void main()\n"
     "{\n"
     "    fragColour = tint * texture(diffuseMap, texcoord);\n"
     "}\n"},
    {"spirv", GLContextKind::Core,
     "#version 450\n"
     "uniform mat4 worldviewproj_matrix;\n"
     "layout(location = 0) in vec4 vertex;\n"
     "layout(location = 6) in vec2 uv0;\n"
     "layout(location = 0) out vec2 texcoord;\n"
     "void main()\n"
     "{\n"
     "    gl_Position = worldviewproj_matrix * vertex;\n"
     "    texcoord = uv0;\n"
     "}\n",
     "#version 450\n"
     "uniform vec4 tint;\n"
     "uniform sampler2D diffuseMap;\n"
     "layout(location = 0) in vec2 texcoord;\n"
     "layout(location = 0) out vec4 fragColour;\n"
     "void main()\n"
     "{\n"
     "    fragColour = tint * texture(diffuseMap, texcoord);\n"
     "}\n"},
    {"glsles300", GLContextKind::ES,
     "#version 300 es\n"
     "precision highp float;\n"
     "uniform mat4 worldviewproj_matrix;\n"
     "layout(location = 0) in vec4 vertex;\n"
     "layout(location = 6) in vec2 uv0;\n"
     "out vec2 texcoord;\n"
     "void main()\n"
     "{\n"
     "    gl_Position = worldviewproj_matrix * vertex;\n"
     "    texcoord = uv0;\n"
     "}\n",
     "#version 300 es\n"
     "precision highp float;\n"
     "uniform vec4 tint;\n"
     "uniform sampler2D diffuseMap;\n"
     "in vec2 texcoord;\n"
     "layout(location = 0) out vec4 fragColour;\n"
     "void main()\n"
     "{\n"
     "    fragColour = tint * texture(diffuseMap, texcoord);\n"
     "}\n"},
    {"glsles100", GLContextKind::ES,
     "#version 100\n"
     "precision highp float;\n"
     "uniform mat4 worldviewproj_matrix;\n"
     "attribute vec4 vertex;\n"
     "attribute vec2 uv0;\n"
     "varying vec2 texcoord;\n"
     "void main()\n"
     "{\n"
     "    gl_Position = worldviewproj_matrix * vertex;\n"
     "    texcoord = uv0;\n"
     "}\n",
     "#version 100\n"
     "precision highp float;\n"
     "uniform vec4 tint;\n"
     "uniform sampler2D diffuseMap;\n"
     "varying vec2 texcoord;\n"
     "void main()\n"
     "{\n"
     "    gl_FragColor = tint * texture2D(diffuseMap, texcoord);\n"
     "}\n"},
};

// Runs each of its tests once per row of kLanguageCases, in a context of the kind that row names.
// The tests share one program pair, Tint_VS and Tint_FS, and change the pass state, the sources or
// the current context around it.
class GLTargetLanguages : public VeskTest::GLRenderFixture,
                          public ::testing::WithParamInterface<LanguageCase>
{
protected:
    // gtest sets the parameter before it constructs the fixture and calls SetUp afterwards, so the
    // kind is already chosen when setup begins.
    GLTargetLanguages() { mContextKind = GetParam().kind; }

    // An empty `language` stands for the language of the current case; tests that need a program
    // of another language pass its name. The source is set but load is not called here, so a
    // broken source does not have to show up at this point.
    HighLevelGpuProgramPtr createProgram(const String& name, GpuProgramType type,
                                         const String& source, const String& language = "")
    {
        HighLevelGpuProgramPtr program =
            mHighLevel->createProgram(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                      language.empty() ? GetParam().language : language, type);
        program->setSource(source);
        return program;
    }

    /// The language's pair on a pass with checker:2 (white top left, black top right).
    Pass& tintedTexturePass()
    {
        // The names are fixed, so this helper is meant for one call per test. Later code finds the
        // same programs by these names, to reload them or to use them on a second pass.
        createProgram("Tint_VS", GPT_VERTEX_PROGRAM, GetParam().vertex);
        createProgram("Tint_FS", GPT_FRAGMENT_PROGRAM, GetParam().fragment);
        Pass& pass = createPass();
        // A program is named on the pass before its parameters are fetched, since the named
        // constants belong to that program.
        pass.setVertexProgram("Tint_VS");
        pass.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                            worldViewProjection());
        pass.setFragmentProgram("Tint_FS");
        // Three different channel values make a swapped or dropped channel visible in the expected
        // pixel, which a grey tint would hide.
        pass.getFragmentProgramParameters()->setNamedConstant("tint",
                                                              ColourValue(1, 0.5f, 0.25f, 1));
        // The sampler reads unit 0, which is the unit of the first texture unit state added to the
        // pass, the checker on the next line.
        pass.getFragmentProgramParameters()->setNamedConstant("diffuseMap", 0);
        // Without filtering a pixel takes a single texel, so the expected colours are exactly the
        // tint or black and not a blend of neighbouring cells.
        pass.createTextureUnitState("checker:2")->setTextureFiltering(TFO_NONE);
        return pass;
    }
};
} // namespace

// Checks the whole chain for one language: context kind, advertised syntax, support of both
// programs and finally the drawn colours.
TEST_P(GLTargetLanguages, APairDrawsAUniformColourTimesATexture)
{
    EXPECT_EQ(mRenderSystem->getContextKind(), GetParam().kind);
    EXPECT_EQ(mRenderSystem->getCapabilities().syntaxes.count(GetParam().language), 1u);
    Pass& pass = tintedTexturePass();
    // A technique of these programs is one the engine may pick in this context.
    EXPECT_TRUE(pass.getVertexProgram()->isSupported());
    EXPECT_TRUE(pass.getFragmentProgram()->isSupported());
    const Image image = renderPlane(pass);
    // A white texel times the tint gives the tint itself, (1, 0.5, 0.25), and a black one gives 0.
    // The three pixels lie in three different cells of the checker, so a flipped or constant
    // texture coordinate does not pass.
    expectPixel(image, 16, 16, ColourValue(1, 0.5f, 0.25f));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
    expectPixel(image, 48, 48, ColourValue(1, 0.5f, 0.25f));
}

// Warming up must leave programs that the render system's own context can draw with, so the
// picture is checked after the progress reports.
TEST_P(GLTargetLanguages, APairWarmedOnWorkerContextsOfTheKindDrawsTheSame)
{
    Pass& pass = tintedTexturePass();
    // Each entry is one progress report: passes warmed so far, then passes in total.
    std::vector<std::pair<size_t, size_t>> reports;
    mRenderSystem->warmUpPrograms({&pass}, [&](size_t warmed, size_t total)
                                  { reports.emplace_back(warmed, total); });
    // An assertion that ends the test, because back() on an empty vector is undefined. One pass
    // gives one report, (1, 1).
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back(), std::make_pair(size_t(1), size_t(1)));
    const Image image = renderPlane(pass);
    expectPixel(image, 16, 16, ColourValue(1, 0.5f, 0.25f));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
}

TEST_P(GLTargetLanguages, StateOfEveryKindReachesTheTarget)
{
    // Blending, depth, culling, colour writes and polygon offset: a second, blended draw of
    // the plane behind the first adds nothing where depth refuses it.
    Pass& first = tintedTexturePass();
    // Uses the same two programs as the first pass with parameters of its own: its tint is pure
    // blue, so whatever it adds shows in the blue channel alone.
    Pass& second = createPass();
    second.setVertexProgram("Tint_VS");
    second.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                          worldViewProjection());
    second.setFragmentProgram("Tint_FS");
    second.getFragmentProgramParameters()->setNamedConstant("tint", ColourValue(0, 0, 1, 1));
    second.getFragmentProgramParameters()->setNamedConstant("diffuseMap", 0);
    second.createTextureUnitState("checker:2")->setTextureFiltering(TFO_NONE);
    second.setSceneBlending(SBT_ADD);
    // Both draws use the same plane at the same depth, so the bias alone decides which is in
    // front. As the steps below show, a positive bias brings the second draw forward and a
    // negative one pushes it back.
    second.setDepthBias(1, 1);
    // With this mode the plane's visible side is culled, so the second draw leaves no fragments
    // even though its bias would let it pass the depth test.
    second.setCullingMode(CULL_ANTICLOCKWISE);
    // The order of the list matters: the first pass has to fill colour and depth before the second
    // is tested against that depth and added to that colour.
    Image image = render({{&first, mPlane.get()}, {&second, mPlane.get()}});
    {
        SCOPED_TRACE("the front face is culled");
        expectPixel(image, 16, 16, ColourValue(1, 0.5f, 0.25f));
    }
    // Only the culling mode changes between this frame and the previous one, so the blue that now
    // appears is due to it.
    second.setCullingMode(CULL_CLOCKWISE);
    image = render({{&first, mPlane.get()}, {&second, mPlane.get()}});
    {
        SCOPED_TRACE("added in front of the first");
        // White texel: the first draw leaves (1, 0.5, 0.25) and the second adds (0, 0, 1). Blue
        // would be 1.25 and is clamped to 1.
        expectPixel(image, 16, 16, ColourValue(1, 0.5f, 1));
    }
    // Culling stays as it was and the bias changes sign, so a missing blue here can only come from
    // the depth test.
    second.setDepthBias(-1, -1);
    image = render({{&first, mPlane.get()}, {&second, mPlane.get()}});
    {
        SCOPED_TRACE("pushed behind, depth refuses");
        expectPixel(image, 16, 16, ColourValue(1, 0.5f, 0.25f));
    }
    // The bias goes back to the value that passed the depth test, which leaves the colour mask as
    // the one reason for the blue to be missing.
    second.setDepthBias(1, 1);
    second.setColourWriteEnabled(false);
    image = render({{&first, mPlane.get()}, {&second, mPlane.get()}});
    {
        SCOPED_TRACE("colour writes off");
        expectPixel(image, 16, 16, ColourValue(1, 0.5f, 0.25f));
    }
    // GL keeps an error flag until it is read, so this single query covers the four frames above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Three kinds of pass that cannot be drawn must each fail with a message that names the culprit.
// After the second one the same pass is repaired and drawn, which shows that a refusal leaves the
// render system usable.
TEST_P(GLTargetLanguages, APassWithoutBothProgramsNamesThePass)
{
    // No programs are set on this pass. Core and ES contexts have no fixed-function pipeline to
    // draw it with, so the draw has to throw.
    Pass& fixed = createPass();
    fixed.setName("Plain");
    try
    {
        renderPlane(fixed);
        FAIL() << "a pass without programs was drawn";
    }
    catch (const RenderingAPIException& e)
    {
        EXPECT_NE(e.getDescription().find("pass 0 'Plain' has no vertex program"), String::npos)
            << e.getDescription();
    }
    // Beside a reference render system (whose context its constructor made current), programs
    // loaded before this render system's context is made current again belong to the other
    // context: drawing them is refused by name, not done with another context's objects.
    GLRenderSystem reference;
    // From here the reference's context is current, so the pair created on the next line is loaded
    // into the wrong context for mRenderSystem.
    reference._initialise();
    Pass& early = tintedTexturePass();
    try
    {
        renderPlane(early);
        FAIL() << "programs of another context were drawn";
    }
    catch (const RenderingAPIException& e)
    {
        // The index is 1 because the plain pass created at the start of the test is pass 0.
        EXPECT_NE(e.getDescription().find("program 'Tint_VS' of pass 1 was loaded while another "
                                          "render system's context was current"),
                  String::npos)
            << e.getDescription();
    }
    // The context must be current before the reloads, since a reload creates its GL objects in
    // whichever context is current. In the opposite order the programs would again belong to the
    // reference.
    mRenderSystem->makeContextCurrent();
    mHighLevel->getByName("Tint_VS")->reload();
    mHighLevel->getByName("Tint_FS")->reload();
    expectPixel(renderPlane(early), 16, 16, ColourValue(1, 0.5f, 0.25f));
    // A language of another kind of context is refused by name, not compiled here.
    createProgram("Legacy_FS", GPT_FRAGMENT_PROGRAM, "#version 120\nvoid main() {}\n", "glsl");
    // Only the fragment program is replaced. The vertex program has just drawn correctly, so the
    // refusal concerns the language of this one.
    early.setFragmentProgram("Legacy_FS");
    try
    {
        renderPlane(early);
        FAIL() << "a glsl program was drawn in a " << getGLContextKindName(GetParam().kind)
               << " context";
    }
    catch (const RenderingAPIException& e)
    {
        EXPECT_NE(e.getDescription().find("runs in compatibility contexts"), String::npos)
            << e.getDescription();
    }
    mHighLevel->remove("Legacy_FS");
    reference._shutdown();
}

// The same attach list is put to two uses: for "glsl330" the library function has to change the
// picture, for the other languages the attachment has to end in an error held by the program.
TEST_P(GLTargetLanguages, OnlyDesktopGLSLLinksLibraryObjects)
{
    // "glsl330" links separate library shader objects as "glsl" does; a stage of the other
    // languages is one object, so an attach list is a link error naming the library.
    const bool links = String(GetParam().language) == "glsl330";
    // The languages that refuse attachments still need an existing program for the list to name,
    // and the case's own fragment source serves as that.
    createProgram("Scale_Lib", GPT_FRAGMENT_PROGRAM,
                  links ? "#version 330 core\nvec4 Lib_Half(vec4 c) { return c * 0.5; }\n"
                        : GetParam().fragment);
    Pass& pass = tintedTexturePass();
    HighLevelGpuProgramPtr fragment = mHighLevel->getByName("Tint_FS");
    // The new source only declares Lib_Half. Its body is in Scale_Lib, so this program links only
    // if the attached object takes part.
    if (links)
        fragment->setSource("#version 330 core\n"
                            "vec4 Lib_Half(vec4 c);\n"
                            "uniform vec4 tint;\n"
                            "uniform sampler2D diffuseMap;\n"
                            "in vec2 texcoord;\n"
                            "layout(location = 0) out vec4 fragColour;\n"
                            "void main() { fragColour = Lib_Half(tint * texture(diffuseMap, "
                            "texcoord)); }\n");
    fragment->setAttach("Scale_Lib");
    // The source and the attach list are both changed on an existing program, and the reload is
    // what builds it again from them.
    fragment->reload();
    if (links)
    {
        // Lib_Half halves all four components, so tint times white, (1, 0.5, 0.25, 1), becomes
        // (0.5, 0.25, 0.125, 0.5), alpha included.
        expectPixel(renderPlane(pass), 16, 16, ColourValue(0.5f, 0.25f, 0.125f, 0.5f));
        return;
    }
    // A failed reload does not throw. The program records the failure, and the caller learns of it
    // from this flag and the log.
    EXPECT_TRUE(fragment->hasCompileError());
    EXPECT_NE(fragment->getCompileLog().find("cannot attach 'Scale_Lib'"), String::npos)
        << fragment->getCompileLog();
}

TEST_P(GLTargetLanguages, WireframeIsDrawnOnTheDesktopAndRefusedByES)
{
    Pass& pass = tintedTexturePass();
    // The name is there for the error message, which the ES branch below searches for it.
    pass.setName("Lines");
    pass.setPolygonMode(PM_WIREFRAME);
    // Desktop GL draws lines through glPolygonMode, which core OpenGL ES does not have. A refusal
    // is expected there, not a filled plane.
    if (GetParam().kind != GLContextKind::ES)
    {
        // Only the plane's edges and diagonal are drawn: the inside of a triangle stays clear.
        expectPixel(renderPlane(pass), 40, 20, ColourValue(0, 0, 0));
        return;
    }
    try
    {
        renderPlane(pass);
        FAIL() << "wireframe was drawn in OpenGL ES";
    }
    catch (const RenderingAPIException& e)
    {
        EXPECT_NE(e.getDescription().find("pass 0 'Lines' draws wireframe"), String::npos)
            << e.getDescription();
    }
    // The same pass is drawn again once it is solid, so the exception must not have left the
    // render system or the pass in a broken state.
    pass.setPolygonMode(PM_SOLID);
    expectPixel(renderPlane(pass), 16, 16, ColourValue(1, 0.5f, 0.25f));
}

// Takes the caster sources the render system supplies for its context, draws the plane with them
// into a small shadow texture and reads the depth back.
TEST_P(GLTargetLanguages, ShadowCastersWriteDepthInTheKindsOwnLanguage)
{
    const RenderSystem::ShadowCasterPrograms casters = mRenderSystem->getShadowCasterPrograms();
    // This has to stop the test, because createProgram takes an empty language to mean the case's
    // own and would hide the missing one.
    ASSERT_FALSE(casters.language.empty());
    // Only the kind has to agree. The caster language may differ from the case's, as "spirv" and
    // "glsl330" both run in core contexts.
    EXPECT_EQ(GLRenderSystem::getContextKindForLanguage(casters.language), GetParam().kind);
    createProgram("Caster_VS", GPT_VERTEX_PROGRAM, casters.vertexSource, casters.language);
    createProgram("Caster_FS", GPT_FRAGMENT_PROGRAM, casters.fragmentSource, casters.language);
    Pass& pass = createPass();
    pass.setVertexProgram("Caster_VS");
    pass.setFragmentProgram("Caster_FS");
    // The caster draws upside down, which turns the plane's winding.
    pass.setCullingMode(CULL_NONE);
    // With the identity the plane's own coordinates are used as clip coordinates, which makes the
    // expected depth easy to compute.
    pass.getVertexProgramParameters()->setNamedConstant("worldViewProj", Matrix4::IDENTITY);
    pass.getVertexProgramParameters()->setNamedConstant("depthOffset", Real(0.25));
    PassDrawState state;
    state.pass = &pass;
    // The pass has to be set and drawn between begin and end, which direct the output to shadow
    // texture 0; the depth is read after the end.
    mRenderSystem->_beginShadowTexture(0, ShadowTextureConfig{16});
    mRenderSystem->_setPass(state);
    mRenderSystem->_render(*mPlane);
    mRenderSystem->_endShadowTexture(0);
    const std::vector<float> depth = mRenderSystem->readShadowTexture(0);
    // The element read below is number 8 * 16 + 8 = 136, so a wrong size must end the test before
    // the access.
    ASSERT_EQ(depth.size(), 16u * 16u);
    // The plane at z = 0 fills clip space; its depth 0.5 moves by half the offset.
    EXPECT_NEAR(depth[8 * 16 + 8], 0.625f, 0.01f);
}

// Two render systems with separate contexts are alive together, and a program made in one is
// removed while the other's context is current.
TEST(GLContextKinds, ProgramsAreDeletedInTheContextTheyWereMadeIn)
{
    // This test has no fixture, so it creates the managers itself. They are declared before the
    // render systems and are therefore destroyed after them.
    LogManager log;
    ResourceGroupManager resources;
    HighLevelGpuProgramManager programs;
    std::unique_ptr<GLRenderSystem> core, reference;
    try
    {
        core = std::make_unique<GLRenderSystem>(GLContextKind::Core);
        reference = std::make_unique<GLRenderSystem>();
    }
    catch (const RenderingAPIException& e)
    {
        GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
    }
    core->_initialise();
    reference->_initialise();
    // Loads a fragment program with the owner's context current, so that its GL objects are
    // created there, and returns the GL name of the result.
    const auto load =
        [&](GLRenderSystem& owner, const String& name, const String& language, const String& source)
    {
        owner.makeContextCurrent();
        HighLevelGpuProgramPtr program =
            programs.createProgram(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                   language, GPT_FRAGMENT_PROGRAM);
        program->setSource(source);
        program->load();
        // Only the number leaves the lambda. The local program pointer ends here, so it does not
        // keep the program alive when the manager removes it later. A program of another class
        // would make the cast throw std::bad_cast.
        return dynamic_cast<GLSLProgram&>(*program).getSeparableProgram()->getHandle();
    };
    const GLuint coreHandle =
        load(*core, "Core_FS", "glsl330",
             "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    // Loaded second, which leaves the reference's context current for the removal that follows.
    const GLuint referenceHandle =
        load(*reference, "Reference_FS", "glsl", "#version 120\nvoid main() {}\n");
    // The reference's context is current while the core program goes.
    programs.remove("Core_FS");
    // Contexts that do not share objects number them separately, so both handles may be the same
    // number, say 1. A deletion issued in the current context would then destroy this program and
    // not the core one.
    EXPECT_TRUE(glIsProgram(referenceHandle)) << "the reference keeps its program";
    // glIsProgram looks the number up in the current context, so the core handle means something
    // only after this switch.
    core->makeContextCurrent();
    EXPECT_FALSE(glIsProgram(coreHandle)) << "deleted in its own context";
    // The remaining program goes while both contexts still exist, before the render systems shut
    // down.
    programs.removeAll();
    core->_shutdown();
    reference->_shutdown();
}

TEST(GLSPIRVCompiler, ReflectionFindsUniformsSamplersAndInputs)
{
    // No context: the tool writes modules without drawing.
    SPIRVModule module;
    String log;
    ASSERT_TRUE(compileGLSLToSPIRV(GPT_FRAGMENT_PROGRAM, "Reflect_FS",
                                   "#version 450\n"
                                   "uniform vec4 tint;\n"
                                   "uniform mat4 lights[3];\n"
                                   "layout(binding = 2) uniform sampler2D normalMap;\n"
                                   "uniform samplerCube sky;\n"
                                   "layout(location = 0) in vec3 direction;\n"
                                   "layout(location = 0) out vec4 colour;\n"
                                   "void main()\n"
                                   "{\n"
                                   "    colour = tint * (lights[2] * texture(normalMap, "
                                   "direction.xy)) + texture(sky, direction);\n"
                                   "}\n",
                                   module, log))
        << log;
    // The validator returns its complaint as text, so an empty result means the module is valid.
    EXPECT_TRUE(validateSPIRV(module.words).empty());
    // Indexed by name because the checks should not depend on the order in which reflection lists
    // the uniforms.
    std::map<String, SPIRVUniform> byName;
    for (const SPIRVUniform& uniform : module.uniforms)
        byName[uniform.name] = uniform;
    // The two samplers count as uniforms beside tint and lights; the stage's input and output do
    // not.
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName["tint"].type, GCT_FLOAT4);
    // For an array the type is that of one element, and the length is kept apart in arraySize.
    EXPECT_EQ(byName["lights"].type, GCT_MATRIX_4X4);
    EXPECT_EQ(byName["lights"].arraySize, 3u);
    EXPECT_EQ(byName["normalMap"].type, GCT_SAMPLER2D);
    // The binding written in the source is kept. The sky sampler has none in its source, so for it
    // any assigned binding, zero or above, is accepted.
    EXPECT_EQ(byName["normalMap"].binding, 2);
    EXPECT_EQ(byName["sky"].type, GCT_SAMPLERCUBE);
    EXPECT_GE(byName["sky"].binding, 0);
    // An array takes one location per element from its first. Here lights needs three and the
    // other uniforms one each, so six different numbers have to come out, and insert reports a
    // clash as false.
    std::set<int> locations;
    for (const auto& [name, uniform] : byName)
        for (size_t i = 0; i < uniform.arraySize; ++i)
            EXPECT_TRUE(locations.insert(uniform.location + int(i)).second) << name;

    ASSERT_TRUE(compileGLSLToSPIRV(GPT_VERTEX_PROGRAM, "Inputs_VS",
                                   "#version 450\n"
                                   "layout(location = 0) in vec4 vertex;\n"
                                   "layout(location = 7) in vec2 uv1;\n"
                                   "void main() { gl_Position = vertex + vec4(uv1, 0.0, 0.0); }\n",
                                   module, log))
        << log;
    // A mask with bit n set for an input at location n: locations 0 and 7 give 1 + 128 = 129.
    EXPECT_EQ(module.inputLocations, (1u << 0) | (1u << 7));
}

// A failed compilation has to leave a log that can be understood by itself: the stage, the
// program's name, the compiler's message and the source with its lines numbered.
TEST(GLSPIRVCompiler, FailuresNameTheProgramAndTheCompilersMessage)
{
    SPIRVModule module;
    String log;
    EXPECT_FALSE(compileGLSLToSPIRV(GPT_VERTEX_PROGRAM, "Broken_VS",
                                    "#version 450\nvoid main() { gl_Position = 1.0 +; }\n", module,
                                    log));
    EXPECT_NE(log.find("compiling vertex program 'Broken_VS' failed:\nglslang:"), String::npos)
        << log;
    // The faulty statement is on the second line of the source, and the listing in the log shows
    // it under that number.
    EXPECT_NE(log.find("   2: void main()"), String::npos) << log;
    // A failed compilation leaves no words behind, so a caller cannot mistake the result for a
    // usable module.
    EXPECT_TRUE(module.words.empty());
    // A module the validator refuses: words that are not SPIR-V.
    EXPECT_FALSE(validateSPIRV({0x07230203u, 0x00010000u, 0u, 1u, 0u, 0xffffffffu}).empty());
}

namespace
{
// For tests with SPIR-V sources of their own, which run in core contexts and need no language
// parameter.
class GLSPIRVPrograms : public VeskTest::GLRenderFixture
{
protected:
    GLSPIRVPrograms() { mContextKind = GLContextKind::Core; }
};
} // namespace

TEST_F(GLSPIRVPrograms, AUniformTheLinkerDropsIsNotUploaded)
{
    // The module's reflection names the sampler, whose texel feeds nothing, beside the tint;
    // GL's linker drops the sampler, and writing its location would fail the draw.
    for (const auto& [name, type, source] :
         {std::tuple{"Dropped_VS", GPT_VERTEX_PROGRAM,
                     "#version 450\n"
                     "uniform mat4 worldviewproj_matrix;\n"
                     "layout(location = 0) in vec4 vertex;\n"
                     "void main() { gl_Position = worldviewproj_matrix * vertex; }\n"},
          std::tuple{"Dropped_FS", GPT_FRAGMENT_PROGRAM,
                     "#version 450\n"
                     "uniform sampler2D unread;\n"
                     "uniform vec4 tint;\n"
                     "layout(location = 0) out vec4 fragColour;\n"
                     "void main()\n"
                     "{\n"
                     "    vec4 texel = texture(unread, vec2(0.5));\n"
                     "    fragColour = tint;\n"
                     "}\n"}})
        mHighLevel
            ->createProgram(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "spirv", type)
            ->setSource(source);
    Pass& pass = createPass();
    pass.setVertexProgram("Dropped_VS");
    pass.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                        worldViewProjection());
    pass.setFragmentProgram("Dropped_FS");
    pass.getFragmentProgramParameters()->setNamedConstant("tint", ColourValue(0.25f, 0.5f, 1, 1));
    // The pass has a texture on unit 0 although the drawn colour does not depend on it; no value
    // is set for `unread`.
    pass.createTextureUnitState("checker:2");
    const Image image = renderPlane(pass);
    // The output is the tint unchanged. Reaching this line matters as much as the colour, since an
    // upload to the dropped sampler would have failed the draw.
    expectPixel(image, 16, 16, ColourValue(0.25f, 0.5f, 1));
}

namespace
{
// Called by GL for each debug message. `user` is the vector given at registration; GL's signature
// makes it const, and the cast is allowed because the vector itself is not.
void GLAPIENTRY recordDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* text,
                                   const void* user)
{
    // Performance hints and other notices are left out, as drivers send them for correct calls too
    // and they would fail the test.
    if (type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR ||
        type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR)
        static_cast<std::vector<String>*>(const_cast<void*>(user))->push_back(text);
}
} // namespace

TEST_P(GLTargetLanguages, TheWholePathMakesNoCallTheContextRefuses)
{
    // A legacy call (glShadeModel, glAlphaFunc, glEnableClientState, ...) in a core or ES
    // context is an error GL reports through KHR_debug: a frame, a shadow texture and the read
    // backs must report none.
    std::vector<String> messages;
    // The debug switches and the callback belong to a context, so the right one must be current
    // before they are set.
    mRenderSystem->makeContextCurrent();
    // Synchronous output makes GL call back within the offending call and on its thread. The
    // vector therefore needs no lock and is complete when it is checked.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(recordDebugMessage, &messages);
    Pass& pass = tintedTexturePass();
    // Alpha rejection and flat shading are the states that glAlphaFunc and glShadeModel serve in
    // the fixed-function pipeline, so setting them exercises the places where a legacy call could
    // slip in.
    pass.setAlphaRejectSettings(CMPF_GREATER, 128);
    pass.setShadingMode(SO_FLAT);
    renderPlane(pass);
    PassDrawState state;
    state.pass = &pass;
    mRenderSystem->_beginShadowTexture(0, ShadowTextureConfig{8});
    mRenderSystem->_setPass(state);
    mRenderSystem->_render(*mPlane);
    mRenderSystem->_endShadowTexture(0);
    mRenderSystem->readShadowTexture(0);
    mRenderSystem->readPixels();
    glDisable(GL_DEBUG_OUTPUT);
    // The callback holds a pointer to the local vector and has to be removed before the vector
    // goes out of scope.
    glDebugMessageCallback(nullptr, nullptr);
    // front() is evaluated only when the expectation fails, and then there is at least one
    // message, so the empty vector is not accessed.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The language becomes the suffix of the test name, so the names in the table must differ from
// each other and hold only characters gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Languages, GLTargetLanguages, ::testing::ValuesIn(kLanguageCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& info)
                         { return String(info.param.language); });
