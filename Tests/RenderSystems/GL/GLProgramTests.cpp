// The programmable path: "glsl" programs created through the high-level program manager.
#include "GLRenderFixture.h"

#include "VeskGLMeshBuffers.h"
#include "VeskGLSLProgram.h"
#include "VeskGLSLProgramObject.h"
#include "VeskGLSamplerState.h"
#include "VeskGLTexture.h"
#include "VeskImageDifference.h"
#include "VeskTextureUnitState.h"

#include <functional>
#include <stdexcept>

using namespace Vesk;
using VeskTest::expectPixel;

namespace
{
// A function with no main, so it is usable only when attached to another fragment program. The
// result leaves through an out parameter, which lets the caller pass gl_FragColor directly.
const char* const kLibrary = "#version 120\n"
                             "void Lib_Scale(in vec4 value, in vec4 tint, in float factor, "
                             "out vec4 result)\n"
                             "{\n"
                             "    result = value * tint * factor;\n"
                             "}\n";

// Both varyings are written although a given fragment program may use only one of them, because a
// pair is accepted only when the outputs here and the fragment inputs agree. The attribute names
// decide which mesh arrays a draw enables: position, colour and the first texture coordinates.
const char* const kVertex = "#version 120\n"
                            "uniform mat4 worldviewproj_matrix;\n"
                            "attribute vec4 vertex;\n"
                            "attribute vec4 colour;\n"
                            "attribute vec4 uv0;\n"
                            "varying vec4 oColor_0;\n"
                            "varying vec4 oTexcoord2_0;\n"
                            "void main()\n"
                            "{\n"
                            "    gl_Position = worldviewproj_matrix * vertex;\n"
                            "    oColor_0 = colour;\n"
                            "    oTexcoord2_0 = uv0;\n"
                            "}\n";

// Declares Lib_Scale without defining it: the source compiles alone but links only with a program
// such as kLibrary attached. oTexcoord2_0 is declared and never read, which keeps the varying list
// equal to that of kVertex. Alpha is overwritten after the call, so gScale and the tint's alpha
// affect only the colour channels.
const char* const kFragment = "#version 120\n"
                              "void Lib_Scale(in vec4, in vec4, in float, out vec4);\n"
                              "uniform vec4 gTint;\n"
                              "uniform float gScale;\n"
                              "varying vec4 oColor_0;\n"
                              "varying vec4 oTexcoord2_0;\n"
                              "void main()\n"
                              "{\n"
                              "    Lib_Scale(oColor_0, gTint, gScale, gl_FragColor);\n"
                              "    gl_FragColor.a = 1.0;\n"
                              "}\n";

// Ignores the vertex colour and outputs the texel as it is, so the pixel shows which texture unit
// the sampler constant selected. oColor_0 is declared only to match the outputs of kVertex.
const char* const kSampling = "#version 120\n"
                              "uniform sampler2D gTextureSampler;\n"
                              "varying vec4 oColor_0;\n"
                              "varying vec4 oTexcoord2_0;\n"
                              "void main()\n"
                              "{\n"
                              "    gl_FragColor = texture2D(gTextureSampler, oTexcoord2_0.xy);\n"
                              "}\n";

class GLPrograms : public VeskTest::GLRenderFixture
{
protected:
    // Registers a program under its name with source and attachments set before anything loads it.
    // Callers may drop the returned pointer, since passes and getByName find the program by name.
    // An empty attach names no library; a name that cannot be resolved shows up as a compile error
    // on load, not here.
    HighLevelGpuProgramPtr createProgram(const String& name, GpuProgramType type,
                                         const String& source, const String& attach = "")
    {
        HighLevelGpuProgramPtr program = mHighLevel->createProgram(
            name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", type);
        program->setSource(source);
        program->setAttach(attach);
        return program;
    }

    // Pair_VS must have been created by the test beforehand, as it is looked up by name. Each call
    // makes a new pass, so several passes can share one program pair and still carry their own
    // matrix and fragment constants. The matrix is set only after the vertex program, whose
    // parameters it belongs to.
    Pass& programPass(const String& fragment)
    {
        Pass& pass = createPass();
        pass.setVertexProgram("Pair_VS");
        pass.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                            worldViewProjection());
        pass.setFragmentProgram(fragment);
        return pass;
    }
};
} // namespace

TEST_F(GLPrograms, RenderSystemRunsGlslAndTheLanguagesItTranslates)
{
    const RenderSystemCapabilities& capabilities = mRenderSystem->getCapabilities();
    // The set must hold glsl and nothing else: hlsl and cg are accepted below as languages of the
    // high-level manager, but they are not syntaxes the render system takes itself.
    EXPECT_EQ(capabilities.syntaxes, std::set<String>{"glsl"});
    EXPECT_TRUE(mPrograms->isSyntaxSupported("glsl"));
    EXPECT_FALSE(mPrograms->isSyntaxSupported("vs_4_0"));
    // A lower bound, because the real number depends on the driver.
    EXPECT_GE(capabilities.numTextureUnits, 8);
    EXPECT_TRUE(mHighLevel->isLanguageSupported("glsl"));
    EXPECT_TRUE(mHighLevel->isLanguageSupported("hlsl"));
    EXPECT_TRUE(mHighLevel->isLanguageSupported("cg"));
}

TEST_F(GLPrograms, PairCallsAFunctionOfAnAttachedLibraryObject)
{
    // Lib_FS is registered before Pair_FS is loaded, because linking Pair_FS has to find it by
    // name.
    createProgram("Lib_FS", GPT_FRAGMENT_PROGRAM, kLibrary);
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    createProgram("Pair_FS", GPT_FRAGMENT_PROGRAM, kFragment, "Lib_FS");
    Pass& pass = programPass("Pair_FS");
    ASSERT_FALSE(pass.getFragmentProgram()->hasCompileError())
        << pass.getFragmentProgram()->getCompileLog();
    // Named constants come from the linked program: the library declares none.
    const GpuNamedConstants& constants = pass.getFragmentProgram()->getConstantDefinitions();
    EXPECT_EQ(constants.map.size(), 2u);
    EXPECT_EQ(constants.map.at("gTint").constType, GCT_FLOAT4);
    EXPECT_EQ(constants.map.at("gScale").constType, GCT_FLOAT1);

    GpuProgramParametersSharedPtr params = pass.getFragmentProgramParameters();
    params->setNamedConstant("gTint", Vector4(1, 0.5f, 1, 1));
    params->setNamedConstant("gScale", Real(0.5));
    // The plane's vertex colour (0.5, 0.5, 1) x tint x 0.5.
    const Image image = renderPlane(pass);
    // Per channel: 0.5 x 1 x 0.5 = 0.25, 0.5 x 0.5 x 0.5 = 0.125 and 1 x 1 x 0.5 = 0.5. Three
    // different values reveal a swapped channel or a tint that was not applied.
    expectPixel(image, 32, 32, ColourValue(0.25f, 0.125f, 0.5f));
    EXPECT_EQ(mRenderSystem->getPipelineCount(), 1u);

    // A changed parameter reaches the next draw; the pipeline is reused.
    params->setNamedConstant("gScale", Real(1));
    expectPixel(renderPlane(pass), 32, 32, ColourValue(0.5f, 0.25f, 1));
    EXPECT_EQ(mRenderSystem->getPipelineCount(), 1u);
    // Two draws with nothing changed between them must agree in every pixel, so no state left by
    // the first may leak into the second.
    EXPECT_EQ(compareImages(renderPlane(pass), renderPlane(pass)).getMaxError(), 0);
}

TEST_F(GLPrograms, SamplersReadTheUnitSetByName)
{
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    createProgram("Sampling_FS", GPT_FRAGMENT_PROGRAM, kSampling);
    Pass& pass = programPass("Sampling_FS");
    // Units are numbered in the order they are created: gradient:2 is unit 0 and checker:2 is unit
    // 1. Filtering is off so that a pixel shows one exact texel and not a blend with its
    // neighbours.
    pass.createTextureUnitState("gradient:2")->setTextureFiltering(TFO_NONE);
    pass.createTextureUnitState("checker:2")->setTextureFiltering(TFO_NONE);
    // A sampler constant holds the index of a texture unit, not a texture. Choosing unit 1 first
    // proves that the value is used, since a sampler left at its default of 0 would read the
    // gradient.
    pass.getFragmentProgramParameters()->setNamedConstant("gTextureSampler", 1);
    const Image image = renderPlane(pass);
    // Unit 1 is checker:2: white top left, black top right; v = 0 is the image's top row.
    expectPixel(image, 16, 16, ColourValue(1, 1, 1));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
    pass.getFragmentProgramParameters()->setNamedConstant("gTextureSampler", 0);
    // gradient:2 texel (1, 0): red 255, green 0, blue 128.
    expectPixel(renderPlane(pass), 48, 16, ColourValue(1, 0, 128.0f / 255));
}

TEST_F(GLPrograms, AWarmUpStoppedByItsCallbackJoinsItsWorkersAndLeavesTheRendererWorking)
{
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    createProgram("Sampling_FS", GPT_FRAGMENT_PROGRAM, kSampling);
    Pass& pass = programPass("Sampling_FS");
    pass.createTextureUnitState("checker:2")->setTextureFiltering(TFO_NONE);
    // A pass of no programs and one whose program does not compile are left to their draws.
    Pass& plain = createPass();
    // The undeclared x makes compilation fail. Broken_FS and the pass without programs come before
    // the good pass in the list, so the warm-up has to cope with both kinds.
    createProgram("Broken_FS", GPT_FRAGMENT_PROGRAM, "#version 120\nvoid main() { x; }\n");
    Pass& broken = programPass("Broken_FS");
    const std::vector<const Pass*> passes{&plain, &broken, &pass};
    // The callback throws on its first call, and the exception must come out of warmUpPrograms
    // with its type intact. The draw afterwards uses a pass from the same list, so a warm-up cut
    // short must not keep its programs from being built normally.
    EXPECT_THROW(mRenderSystem->warmUpPrograms(passes, [](size_t, size_t)
                                               { throw std::runtime_error("cancelled"); }),
                 std::runtime_error);
    const Image image = renderPlane(pass);
    expectPixel(image, 16, 16, ColourValue(1, 1, 1));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
}

TEST_F(GLPrograms, SyntaxErrorIsReportedWithItsLogAndDoesNotAbort)
{
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    HighLevelGpuProgramPtr broken =
        createProgram("Broken_FS", GPT_FRAGMENT_PROGRAM,
                      "#version 120\nvoid main()\n{\n    gl_FragColor = 1.0 +;\n}\n");
    // A failed load does not throw: the error is kept in the program, to be asked for through
    // hasCompileError and getCompileLog. The exception comes only when a pass that uses the
    // program is drawn.
    broken->load();
    EXPECT_TRUE(broken->hasCompileError());
    EXPECT_FALSE(broken->isSupported());
    const String& log = broken->getCompileLog();
    EXPECT_NE(log.find("compiling fragment program 'Broken_FS' failed"), String::npos) << log;
    EXPECT_NE(log.find("   4:     gl_FragColor = 1.0 +;"), String::npos) << log;

    Pass& pass = programPass("Broken_FS");
    try
    {
        renderPlane(pass);
        // Reached only if the draw did not throw. FAIL returns from the test, so the recovery
        // check further down is then skipped.
        FAIL() << "a pass with a broken program was drawn";
    }
    catch (const RenderingAPIException& e)
    {
        EXPECT_NE(e.getDescription().find("'Broken_FS'"), String::npos) << e.getDescription();
    }
    // The render system keeps working.
    Pass& plain = createPass();
    // Without lighting and without vertex colour tracking the fixed-function path gives plain
    // white, although the plane carries vertex colours.
    plain.setLightingEnabled(false);
    expectPixel(renderPlane(plain), 32, 32, ColourValue(1, 1, 1));
}

TEST_F(GLPrograms, MissingOrBrokenAttachmentIsALinkError)
{
    // kFragment itself is valid here, so the error can come only from the attachment. The log must
    // quote the missing name, so that the user can tell which library was meant.
    createProgram("Lonely_FS", GPT_FRAGMENT_PROGRAM, kFragment, "No_Such_Library");
    HighLevelGpuProgramPtr lonely = mHighLevel->getByName("Lonely_FS");
    lonely->load();
    EXPECT_TRUE(lonely->hasCompileError());
    EXPECT_NE(lonely->getCompileLog().find("'No_Such_Library'"), String::npos)
        << lonely->getCompileLog();

    // Attaching the library afterwards relinks.
    createProgram("Lib_FS", GPT_FRAGMENT_PROGRAM, kLibrary);
    // The recorded error is cleared before the second load, so that the program is tried again
    // with its new attachment list.
    lonely->resetCompileError();
    lonely->setAttach("Lib_FS");
    lonely->load();
    EXPECT_FALSE(lonely->hasCompileError()) << lonely->getCompileLog();
}

TEST_F(GLPrograms, PairWithDifferentVaryingsIsRefusedWithBothLists)
{
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    // Partial_FS compiles and links by itself; only its combination with Pair_VS is wrong, as the
    // vertex program also writes oColor_0. The mismatch is therefore found when the pair is drawn,
    // not when either program is loaded.
    createProgram("Partial_FS", GPT_FRAGMENT_PROGRAM,
                  "#version 120\nvarying vec4 oTexcoord2_0;\n"
                  "void main()\n{\n    gl_FragColor = oTexcoord2_0;\n}\n");
    Pass& pass = programPass("Partial_FS");
    try
    {
        renderPlane(pass);
        FAIL() << "a pair with different varyings was drawn";
    }
    catch (const RenderingAPIException& e)
    {
        // Both lists are matched as one string, including their order, so the message has to show
        // what each side declares and not merely that they differ.
        EXPECT_NE(e.getDescription().find("vertex outputs oColor_0 oTexcoord2_0; fragment inputs "
                                          "oTexcoord2_0"),
                  String::npos)
            << e.getDescription();
    }
}

TEST_F(GLPrograms, LocationQualifiedVaryingsMeetByLocation)
{
    // Translated programs (HLSL through SPIR-V) name their varyings differently on each side
    // and match them by location.
    createProgram("Located_VS", GPT_VERTEX_PROGRAM,
                  "#version 410\n"
                  "uniform mat4 worldviewproj_matrix;\n"
                  "layout(location = 0) in vec4 vertex;\n"
                  "layout(location = 2) in vec4 colour;\n"
                  "layout(location = 3) out vec4 out_var_COLOR0;\n"
                  "void main()\n{\n"
                  "    gl_Position = worldviewproj_matrix * vertex;\n"
                  "    out_var_COLOR0 = colour;\n}\n");
    // The names in_var_COLOR0 and out_var_COLOR0 differ, but both sit at location 3. A comparison
    // by name, as for the version 120 programs, would refuse this pair.
    createProgram("Located_FS", GPT_FRAGMENT_PROGRAM,
                  "#version 410\n"
                  "layout(location = 3) in vec4 in_var_COLOR0;\n"
                  "layout(location = 0) out vec4 fragColour;\n"
                  "void main()\n{\n"
                  "    fragColour = in_var_COLOR0 * 0.5;\n}\n");
    // The pass is put together by hand because programPass would give it Pair_VS.
    Pass& pass = createPass();
    pass.setVertexProgram("Located_VS");
    ASSERT_FALSE(pass.getVertexProgram()->hasCompileError())
        << pass.getVertexProgram()->getCompileLog();
    pass.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                        worldViewProjection());
    pass.setFragmentProgram("Located_FS");
    // Half the plane's vertex colour (0.5, 0.5, 1).
    expectPixel(renderPlane(pass), 32, 32, ColourValue(0.25f, 0.25f, 0.5f, 0.5f));
}

TEST_F(GLPrograms, AProgramLoadedBeforeItsLibrariesAreNamedLinksOnceTheyAre)
{
    // The generator loads a program first and names its library programs afterwards.
    createProgram("Lib_FS", GPT_FRAGMENT_PROGRAM, kLibrary);
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    // No attachment is given, so Lib_Scale stays undefined at load. That is not yet an error,
    // unlike an attachment that is named but does not exist: the program is compiled and then
    // waits for its link.
    HighLevelGpuProgramPtr waiting = createProgram("Waiting_FS", GPT_FRAGMENT_PROGRAM, kFragment);
    waiting->load();
    EXPECT_FALSE(waiting->hasCompileError()) << waiting->getCompileLog();
    // The link state and the shader object are reached through the GLSL class, so the pointer from
    // the manager is cast and the result checked before use.
    auto* glsl = dynamic_cast<GLSLProgram*>(waiting.get());
    ASSERT_NE(glsl, nullptr);
    // While waiting there is no linked program, and the linker's complaint is kept apart from the
    // compile log. It must name Lib_Scale, the only clue to which function is still lacking.
    EXPECT_EQ(glsl->getSeparableProgram(), nullptr);
    EXPECT_NE(glsl->getPendingLinkLog().find("Lib_Scale"), String::npos)
        << glsl->getPendingLinkLog();

    // Drawn before then, it reports the link log.
    Pass& early = programPass("Waiting_FS");
    try
    {
        renderPlane(early);
        FAIL() << "a program waiting for its libraries was drawn";
    }
    catch (const RenderingAPIException& e)
    {
        EXPECT_NE(e.getDescription().find("Lib_Scale"), String::npos) << e.getDescription();
    }

    // Naming them links the shader object compiled at load; it is not compiled again.
    const auto compiled = glsl->getShaderObject()->getHandle();
    waiting->setAttach("Lib_FS");
    EXPECT_EQ(glsl->getShaderObject()->getHandle(), compiled);
    EXPECT_NE(glsl->getSeparableProgram(), nullptr);
    EXPECT_TRUE(glsl->getPendingLinkLog().empty());
    // A new pass is made after the link, because gTint and gScale are defined by the linked
    // program and there was none when the early pass was made.
    Pass& pass = programPass("Waiting_FS");
    pass.getFragmentProgramParameters()->setNamedConstant("gTint", ColourValue(1, 1, 1, 1));
    pass.getFragmentProgramParameters()->setNamedConstant("gScale", 1.0f);
    EXPECT_NO_THROW(renderPlane(pass));

    // A relink that fails is a compile error like a failed load, and a good list mends it.
    waiting->setAttach("No_Such_Library");
    EXPECT_TRUE(waiting->hasCompileError());
    EXPECT_NE(waiting->getCompileLog().find("'No_Such_Library'"), String::npos)
        << waiting->getCompileLog();
    // The program linked earlier is dropped when a relink fails, so a stale version cannot go on
    // being drawn behind a reported error.
    EXPECT_EQ(glsl->getSeparableProgram(), nullptr);
    // Naming a good library is enough here: setAttach relinks by itself and clears the error, with
    // neither resetCompileError nor load.
    waiting->setAttach("Lib_FS");
    EXPECT_FALSE(waiting->hasCompileError()) << waiting->getCompileLog();
    EXPECT_EQ(glsl->getShaderObject()->getHandle(), compiled);
    Pass& mended = programPass("Waiting_FS");
    mended.getFragmentProgramParameters()->setNamedConstant("gTint", ColourValue(1, 1, 1, 1));
    mended.getFragmentProgramParameters()->setNamedConstant("gScale", 1.0f);
    EXPECT_NO_THROW(renderPlane(mended));
}

namespace
{
// Reads only the position but still writes both varyings, from constants, so it pairs with
// kFragment as kVertex does. The difference between the two is thus just the set of attributes
// they need.
const char* const kPositionOnlyVertex = "#version 120\n"
                                        "uniform mat4 worldviewproj_matrix;\n"
                                        "attribute vec4 vertex;\n"
                                        "varying vec4 oColor_0;\n"
                                        "varying vec4 oTexcoord2_0;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    gl_Position = worldviewproj_matrix * vertex;\n"
                                        "    oColor_0 = vec4(1.0);\n"
                                        "    oTexcoord2_0 = vec4(0.0);\n"
                                        "}\n";

// Gives null if the mesh has no render data or data of another type. The tests call it after the
// mesh has been drawn.
const GLMeshBuffers* buffersOf(const Mesh& mesh)
{
    return dynamic_cast<const GLMeshBuffers*>(mesh._getRenderData());
}
} // namespace

TEST_F(GLPrograms, EachDrawUsesItsOwnPipelineWhateverTheOneBefore)
{
    // The renderer binds a pipeline only when it differs from the bound one: every change
    // (program pair to program pair, to the fixed-function path and back) must still reach GL.
    createProgram("Lib_FS", GPT_FRAGMENT_PROGRAM, kLibrary);
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    createProgram("Red_FS", GPT_FRAGMENT_PROGRAM, kFragment, "Lib_FS");
    createProgram("Green_FS", GPT_FRAGMENT_PROGRAM, kFragment, "Lib_FS");
    // One fixed-function pass serves all of its draws, since the world matrix travels with the
    // draw. Program passes need one each, because their matrix is a constant of the pass.
    Pass& fixedFunction = createPass();
    fixedFunction.setLightingEnabled(false); // white
    // The order covers each kind of change: the same pair twice, fixed function after a pair and a
    // pair after it, and red to green as well as green to red. A bind wrongly skipped would leave
    // a cell in the colour of the draw before.
    const struct
    {
        const char* fragment; // null: the fixed-function pass
        ColourValue expected;
    } sequence[] = {{"Red_FS", {1, 0, 0}}, {"Red_FS", {1, 0, 0}},   {nullptr, {1, 1, 1}},
                    {"Red_FS", {1, 0, 0}}, {"Green_FS", {0, 1, 0}}, {"Green_FS", {0, 1, 0}},
                    {"Red_FS", {1, 0, 0}}, {nullptr, {1, 1, 1}},    {"Green_FS", {0, 1, 0}}};
    // Each draw a quarter-size plane in its own cell of a 4 x 4 grid, row by row.
    std::vector<Draw> draws;
    for (size_t i = 0; i < std::size(sequence); ++i)
    {
        Matrix4 world = Matrix4::IDENTITY;
        // Index 5 is column 1, row 1: x = -0.75 + 0.5 = -0.25 and y = 0.75 - 0.5 = 0.25. Its
        // centre falls on pixel 8 + 16 = 24 in both directions, the place read back below. y
        // decreases with the row because image rows run downwards.
        world[0][0] = world[1][1] = 0.25f;
        world[0][3] = -0.75f + 0.5f * Real(i % 4);
        world[1][3] = 0.75f - 0.5f * Real(i / 4);
        if (!sequence[i].fragment)
        {
            draws.push_back({&fixedFunction, mPlane.get(), world});
            continue;
        }
        Pass& pass = programPass(sequence[i].fragment);
        pass.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                            worldViewProjection(world));
        // The plane's vertex colour (0.5, 0.5, 1) x tint x 2.
        const ColourValue& colour = sequence[i].expected;
        pass.getFragmentProgramParameters()->setNamedConstant(
            "gTint", Vector4(colour.r, colour.g, colour.b, 1));
        // The factor 2 makes up for the vertex colour of 0.5 in red and green: 0.5 x 1 x 2 = 1, so
        // each tint comes out at full strength.
        pass.getFragmentProgramParameters()->setNamedConstant("gScale", Real(2));
        draws.push_back({&pass, mPlane.get(), world});
    }
    // The draws are rendered together, after all constants are set, so the changes of pipeline
    // happen within one frame. Passes sharing constants would all show the last values written.
    const Image image = render(draws);
    for (size_t i = 0; i < std::size(sequence); ++i)
    {
        SCOPED_TRACE("draw " + std::to_string(i));
        expectPixel(image, uint32(8 + 16 * (i % 4)), uint32(8 + 16 * (i / 4)),
                    sequence[i].expected);
    }
    // One pipeline for each program pair, however often the draws alternate. The fixed-function
    // draws add nothing to this count.
    EXPECT_EQ(mRenderSystem->getPipelineCount(), 2u);
}

TEST_F(GLPrograms, LargeDrawsAreSubmittedAtOnceAndDrawTheSameImage)
{
    // A submission in the middle of a frame hands the draws so far to the rasteriser: the
    // draws after it, of either path, must find all of their state again.
    createProgram("Lib_FS", GPT_FRAGMENT_PROGRAM, kLibrary);
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    createProgram("Red_FS", GPT_FRAGMENT_PROGRAM, kFragment, "Lib_FS");
    Pass& fixedFunction = createPass();
    fixedFunction.setLightingEnabled(false);
    const MeshPtr finer = Mesh::createProcedural("plane", 32);
    std::vector<Draw> draws;
    for (size_t i = 0; i < 6; ++i)
    {
        Matrix4 world = Matrix4::IDENTITY;
        world[0][0] = world[1][1] = 0.25f;
        world[0][3] = -0.75f + 0.5f * Real(i % 4);
        world[1][3] = 0.75f - 0.5f * Real(i / 4);
        // The first three draws use the coarse plane and the last three the fine one, while even
        // and odd draws alternate between the two paths. Each mesh is therefore drawn by both
        // paths.
        const Mesh* mesh = i < 3 ? mPlane.get() : finer.get();
        if (i % 2 == 0)
        {
            draws.push_back({&fixedFunction, mesh, world});
            continue;
        }
        Pass& pass = programPass("Red_FS");
        pass.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                            worldViewProjection(world));
        pass.getFragmentProgramParameters()->setNamedConstant("gTint", Vector4(1, 0, 0, 1));
        pass.getFragmentProgramParameters()->setNamedConstant("gScale", Real(2));
        draws.push_back({&pass, mesh, world});
    }
    // Three indices make one triangle, the unit in which the threshold is measured. The assertion
    // that follows matters for the case table: coarse + 1 must not exceed fine, or the count of 3
    // expected there would be wrong.
    const uint32 coarse = uint32(mPlane->indices.size() / 3);
    const uint32 fine = uint32(finer->indices.size() / 3);
    ASSERT_LT(coarse, fine);
    EXPECT_EQ(mRenderSystem->getSubmitThreshold(), GLRenderSystem::DEFAULT_SUBMIT_THRESHOLD);
    // Zero turns early submission off, which gives the reference image with all draws handed over
    // at the end.
    mRenderSystem->setSubmitThreshold(0);
    const Image atTheEnd = render(draws);
    EXPECT_EQ(mRenderSystem->getEarlySubmitCount(), 0u);
    // The threshold is inclusive: a draw is submitted at once if it has at least that many
    // triangles. At coarse all six qualify, at coarse + 1 only the three fine ones, and at fine +
    // 1 none.
    const struct
    {
        uint32 threshold;
        uint64 submissions; // of the six draws, three of each plane
    } cases[] = {{1, 6}, {coarse, 6}, {coarse + 1, 3}, {fine, 3}, {fine + 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold));
        mRenderSystem->setSubmitThreshold(c.threshold);
        // The counter runs on across frames, so each case compares it with its value just before
        // the render.
        const uint64 before = mRenderSystem->getEarlySubmitCount();
        EXPECT_EQ(compareImages(render(draws), atTheEnd).getMaxError(), 0);
        EXPECT_EQ(mRenderSystem->getEarlySubmitCount() - before, c.submissions);
    }
    // Equal images alone would also pass if all of them were blank, so the reference is checked
    // too: draw 0 is fixed function, draw 1 a program on the coarse plane and draw 3 a program on
    // the fine one.
    expectPixel(atTheEnd, 8, 8, ColourValue(1, 1, 1));
    expectPixel(atTheEnd, 24, 8, ColourValue(1, 0, 0));
    expectPixel(atTheEnd, 56, 8, ColourValue(1, 0, 0));
}

TEST_F(GLPrograms, AMeshIsUploadedOnceAndAgainAfterItChanges)
{
    createProgram("Lib_FS", GPT_FRAGMENT_PROGRAM, kLibrary);
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    createProgram("Pair_FS", GPT_FRAGMENT_PROGRAM, kFragment, "Lib_FS");
    Pass& pass = programPass("Pair_FS");
    // A tint and scale of one pass the vertex colour through unchanged, so the program gives the
    // same colour as the reference pass.
    pass.getFragmentProgramParameters()->setNamedConstant("gTint", Vector4(1, 1, 1, 1));
    pass.getFragmentProgramParameters()->setNamedConstant("gScale", Real(1));
    Pass& reference = createPass();
    reference.setLightingEnabled(false);
    // Tracking makes the unlit fixed-function pass show the vertex colour instead of white, so
    // that stale buffers would be visible on this path too.
    reference.setVertexColourTracking(TVC_DIFFUSE);

    expectPixel(renderPlane(pass), 32, 32, ColourValue(0.5f, 0.5f, 1));
    const GLMeshBuffers* first = buffersOf(*mPlane);
    ASSERT_NE(first, nullptr);
    // Both paths draw from the same buffers; nothing is made again.
    expectPixel(renderPlane(reference), 32, 32, ColourValue(0.5f, 0.5f, 1));
    renderPlane(pass);
    // The same address means the draws in between reused the buffer object and did not replace it.
    EXPECT_EQ(buffersOf(*mPlane), first);

    // New colours must reach both paths, which read the refreshed copy.
    mPlane->setVertexColours(ColourValue(1, 0, 0), ColourValue::White);
    expectPixel(renderPlane(pass), 32, 32, ColourValue(1, 0, 0));
    expectPixel(renderPlane(reference), 32, 32, ColourValue(1, 0, 0));
    // Arrays written directly are picked up once the mesh is told.
    for (ColourValue& colour : mPlane->diffuseColours)
        colour = ColourValue(0, 1, 0);
    // Writing to the array runs no mesh method, so nothing else tells the renderer that its copy
    // is out of date.
    mPlane->_notifyChanged();
    expectPixel(renderPlane(pass), 32, 32, ColourValue(0, 1, 0));
}

TEST_F(GLPrograms, ADrawEnablesOnlyTheAttributesTheVertexProgramReads)
{
    createProgram("Lib_FS", GPT_FRAGMENT_PROGRAM, kLibrary);
    createProgram("Pair_VS", GPT_VERTEX_PROGRAM, kVertex);
    createProgram("PositionOnly_VS", GPT_VERTEX_PROGRAM, kPositionOnlyVertex);
    createProgram("Pair_FS", GPT_FRAGMENT_PROGRAM, kFragment, "Lib_FS");
    Pass& pass = programPass("Pair_FS");
    Pass& positionOnly = programPass("Pair_FS");
    // programPass has already set Pair_VS, and this replaces it. The matrix is set again because
    // it has to reach the parameters of the new vertex program.
    positionOnly.setVertexProgram("PositionOnly_VS");
    positionOnly.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                                worldViewProjection());
    // One bit for each attribute index. These are the three attributes kVertex reads, and the
    // linked program must report just those.
    const uint32 read =
        1u << GLSL_ATTRIBUTE_VERTEX | 1u << GLSL_ATTRIBUTE_COLOUR | 1u << GLSL_ATTRIBUTE_UV0;
    EXPECT_EQ(static_cast<GLSLProgram*>(pass.getVertexProgram().get())
                  ->getSeparableProgram()
                  ->getAttributeMask(),
              read);

    renderPlane(pass);
    EXPECT_EQ(buffersOf(*mPlane)->getEnabledAttributes(), read);
    renderPlane(positionOnly);
    // The same buffers were drawn a moment ago with three attributes enabled, so the colour and
    // texture coordinates must have been switched off again.
    EXPECT_EQ(buffersOf(*mPlane)->getEnabledAttributes(), 1u << GLSL_ATTRIBUTE_VERTEX);
    // A mesh without the colours a program reads leaves that attribute off.
    MeshPtr bare = Mesh::createProcedural("plane");
    bare->diffuseColours.clear();
    bare->_notifyChanged();
    render({{&pass, bare.get(), Matrix4::IDENTITY}});
    // The program still asks for the colour, but the mesh has no array for it. The enabled set is
    // what the program reads and the mesh can supply, here position and texture coordinates.
    EXPECT_EQ(buffersOf(*bare)->getEnabledAttributes(), read & ~(1u << GLSL_ATTRIBUTE_COLOUR));
}

TEST_F(GLPrograms, SamplerStateIsSentOnlyWhereItDiffers)
{
    Pass& pass = createPass();
    pass.setLightingEnabled(false);
    TextureUnitState* unit = pass.createTextureUnitState("checker:2");
    renderPlane(pass); // loads the texture
    const auto* texture = dynamic_cast<const GLTexture*>(unit->_getTexturePtr().get());
    ASSERT_NE(texture, nullptr);

    // A bank of its own, apart from the renderer's, starts with nothing sent, so the first bind
    // has to send everything and the counts do not depend on earlier draws.
    GLSamplerBank bank(2);
    // One step of the sequence: apply alters the unit, and calls is the number of GL calls the
    // next bind may make.
    struct Case
    {
        const char* change;
        std::function<void()> apply;
        unsigned int calls;
    };
    // The steps build on each other, since the unit and the bank keep their state from one to the
    // next; reordering them would change the counts. Changing u alone costs one call because v and
    // w are set to the wrapping they already have.
    const Case cases[] = {
        // min, mag, three wraps, border, the texture and the sampler object (a fresh sampler's
        // mipmap bias is already 0), plus the anisotropy where the driver has it.
        {"first bind", [] {}, 8u + (bank.getMaxAnisotropy() > 1 ? 1u : 0u)},
        {"nothing", [] {}, 0u},
        {"u addressing",
         [&]
         {
             unit->setTextureAddressingMode(TextureUnitState::TAM_CLAMP, TextureUnitState::TAM_WRAP,
                                            TextureUnitState::TAM_WRAP);
         },
         1u},
        {"mipmap bias", [&] { unit->setTextureMipmapBias(-1); }, 1u},
        {"border colour", [&] { unit->setTextureBorderColour(ColourValue(1, 0, 0)); }, 1u},
    };
    for (const Case& c : cases)
    {
        c.apply();
        bank.bind(0, *unit, texture);
        EXPECT_EQ(bank.getLastBindCallCount(), c.calls) << c.change;
    }
    // A unit emptied and bound again gets its texture back.
    bank.unbindFrom(0);
    bank.bind(0, *unit, texture);
    EXPECT_EQ(bank.getLastBindCallCount(), 2u) << "texture and sampler after unbinding";
}
