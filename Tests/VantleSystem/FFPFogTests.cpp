// The fog stage: where its settings come from (pass or active scene manager), the invocations
// of every fog mode per vertex and per pixel, the fog parameters, and the per-object update of
// the fog uniforms.

#include "FFPStageTestSupport.h"
#include "VantleTestEngine.h"

#include "VeskSceneManager.h"

namespace FFPTests
{
namespace
{
using FogTest = FFPStageTest;

// The defaults give easy numbers: density 0.25, start 10 and end 110 make the parameters (0.25,
// 10, 110, 0.01), as the last value is 1 / (110 - 10). The first argument of setFog makes the pass
// override the scene's fog.
void overrideFog(Pass& pass, FogMode mode, float start = 10, float end = 110)
{
    pass.setFog(true, mode, ColourValue(0.5f, 0.6f, 0.7f, 1), 0.25f, start, end);
}

TEST_F(FogTest, WithoutFogTheStageAddsNothingAndTheEngineFogIsOff)
{
    // Linear fog is set on the destination pass first, so the FOG_NONE found below must have been
    // written by the stage and cannot be a default.
    mDstPass.setFog(true, FOG_LINEAR);
    auto* fog = create<FFPFog>(mFogFactory);
    // Unlike the alpha test stage, a fog stage with nothing to do is still accepted; it stays in
    // the render state and simply adds no statements, parameters or dependencies.
    ASSERT_TRUE(add(fog));
    ASSERT_TRUE(generate());
    EXPECT_EQ(fog->getFogMode(), FOG_NONE);
    EXPECT_TRUE(vsBody().empty());
    EXPECT_TRUE(psBody().empty());
    EXPECT_EQ(vs().getDependencyCount() + fs().getDependencyCount(), 0u);
    EXPECT_TRUE(vs().getParameters().empty());
    EXPECT_TRUE(fs().getParameters().empty());
    // The override stays set together with FOG_NONE, so the pass has its own answer of "no fog"
    // and does not fall back on the fog of the scene.
    EXPECT_TRUE(mDstPass.getFogOverride());
    EXPECT_EQ(mDstPass.getFogMode(), FOG_NONE);
}

TEST_F(FogTest, FogParametersHoldTheInverseRangeUnlessStartEqualsEnd)
{
    auto* fog = create<FFPFog>(mFogFactory);
    fog->setFogProperties(FOG_LINEAR, ColourValue::Black, 10, 110, 0.5f);
    // The four values are density, start, end and the inverse range. For 10 to 110 the last is 1 /
    // 100 = 0.01, so a program can scale by a multiplication.
    expectFloats({fog->getFogParams().x, fog->getFogParams().y, fog->getFogParams().z,
                  fog->getFogParams().w},
                 {0.5f, 10, 110, 0.01f}, "10 to 110");
    // With start and end both 100 the range is zero. The inverse is then set to 0 so that no
    // infinite value reaches the program.
    fog->setFogProperties(FOG_LINEAR, ColourValue::Black, 100, 100, 0.5f);
    EXPECT_EQ(fog->getFogParams().w, 0.0f);
}

TEST_F(FogTest, PerVertexFogComputesTheFactorInTheVertexProgramAndLerpsAfterTheColourStage)
{
    const std::pair<FogMode, const char*> cases[] = {
        {FOG_EXP, "FFP_VertexFog_Exp"},
        {FOG_EXP2, "FFP_VertexFog_Exp2"},
        {FOG_LINEAR, "FFP_VertexFog_Linear"},
    };
    // Each mode gets a bench of its own. The numeric suffixes of the parameter names count up
    // within a program, so reusing one would turn gFogParams0 into another name and break the
    // expected strings.
    for (const auto& [mode, function] : cases)
    {
        SCOPED_TRACE(function);
        StageBench bench;
        overrideFog(bench.mSrcPass, mode);
        ASSERT_TRUE(bench.add(bench.create<FFPColour>(bench.mColourFactory)));
        ASSERT_TRUE(bench.add(bench.create<FFPFog>(bench.mFogFactory)));
        ASSERT_TRUE(bench.generate());

        // No calculation mode is set in this test, so it also fixes per-vertex fog as the default
        // of a new stage.
        EXPECT_EQ(bench.vsBody().back(), std::string("[500,0] ") + function +
                                             "(worldviewproj_matrix, iPos_0, gFogParams0, out "
                                             "oTexcoord1_0)");
        const Lines ps = bench.psBody();
        // The colour stage accounts for the first four statements and fog for the last. Group 400
        // sorts after group 300, so the specular add is done before fog covers the result; the
        // other order would leave highlights unfogged.
        ASSERT_EQ(ps.size(), 5u) << joined(ps);
        EXPECT_EQ(ps[3], "[300,0] FFP_Add(oColor_0.xyz, lLocalParam_1.xyz, out oColor_0.xyz)");
        EXPECT_EQ(ps[4],
                  "[400,0] FFP_Lerp(gFogColor0.xyz, oColor_0.xyz, iTexcoord1_0, out oColor_0.xyz)");
        // The fog factor travels in a texture coordinate without a content of its own, whereas the
        // per-pixel variant marks its output as view space depth.
        EXPECT_EQ(bench.vsMain()->getOutputParameters().back()->getContent(),
                  Parameter::CONTENT_NONE);
        // The work is split between the programs, and so are the uniforms: the parameters are
        // needed only where the factor is computed, the colour only where it is blended in.
        EXPECT_EQ(uniformNames(bench.vs()), (Lines{"worldviewproj_matrix", "gFogParams0"}));
        EXPECT_EQ(uniformNames(bench.fs()), Lines{"gFogColor0"});
        EXPECT_EQ(dependencies(bench.vs()), (Lines{"FFPLib_Common", "FFPLib_Fog"}));
        EXPECT_EQ(dependencies(bench.fs()), Lines{"FFPLib_Common"});
    }
}

TEST_F(FogTest, PerPixelFogPassesTheViewDepthAndFogsInTheFragmentProgram)
{
    const std::pair<FogMode, const char*> cases[] = {
        {FOG_EXP, "FFP_PixelFog_Exp"},
        {FOG_EXP2, "FFP_PixelFog_Exp2"},
        {FOG_LINEAR, "FFP_PixelFog_Linear"},
    };
    for (const auto& [mode, function] : cases)
    {
        SCOPED_TRACE(function);
        StageBench bench;
        overrideFog(bench.mSrcPass, mode);
        auto* fog = bench.create<FFPFog>(bench.mFogFactory);
        // The mode is chosen before the stage joins the render state and before generation,
        // because it decides which parameters and calls each program receives.
        fog->setCalcMode(FFPFog::CM_PER_PIXEL);
        ASSERT_TRUE(bench.add(fog));
        ASSERT_TRUE(bench.generate());

        EXPECT_EQ(
            bench.vsBody(),
            Lines{"[500,0] FFP_PixelFog_Depth(worldviewproj_matrix, iPos_0, out oTexcoord1_0)"});
        // One call does both the factor and the blend, so the fragment program needs the
        // parameters as well as the colour. The second uniform is therefore called gFogParams1,
        // not gFogParams0.
        EXPECT_EQ(bench.psBody(),
                  Lines{std::string("[400,0] ") + function +
                        "(iTexcoord1_0, gFogParams1, gFogColor0, oColor_0, out oColor_0)"});
        // Both ends of the link carry the same content, which ties the fragment input to the depth
        // the vertex program wrote.
        EXPECT_EQ(bench.vsMain()->getOutputParameters().back()->getContent(),
                  Parameter::CONTENT_DEPTH_VIEW_SPACE);
        EXPECT_EQ(bench.psMain()->getInputParameters().back()->getContent(),
                  Parameter::CONTENT_DEPTH_VIEW_SPACE);
        EXPECT_EQ(uniformNames(bench.fs()), (Lines{"gFogColor0", "gFogParams1"}));
        EXPECT_EQ(dependencies(bench.vs()), Lines{"FFPLib_Fog"});
        EXPECT_EQ(dependencies(bench.fs()), (Lines{"FFPLib_Common", "FFPLib_Fog"}));
    }
}

TEST_F(FogTest, AnOverridingPassProvidesTheValuesWrittenForEachObject)
{
    overrideFog(mSrcPass, FOG_LINEAR, 10, 110);
    auto* fog = create<FFPFog>(mFogFactory);
    ASSERT_TRUE(add(fog));
    EXPECT_TRUE(fog->getPassOverrideParams());
    // The engine's fog is off on the destination pass, its values stay for the update.
    EXPECT_EQ(mDstPass.getFogMode(), FOG_NONE);
    // Switching the mode off must not clear the other fog settings: the per-object update below
    // reads density, start, end and colour from this destination pass.
    EXPECT_EQ(mDstPass.getFogStart(), 10);
    ASSERT_TRUE(generate());

    UniformBlock vsBlock, fsBlock;
    vsBlock.declareAll(vs());
    vsBlock.bind(vs());
    fsBlock.declareAll(fs());
    fsBlock.bind(fs());
    // Neither a parameter source nor a light list is given, as fog taken from the pass needs only
    // the pass.
    updateObject(nullptr, nullptr);
    expectFloats(vsBlock.floats("gFogParams0"), {0.25f, 10, 110, 0.01f}, "parameters");
    expectFloats(fsBlock.floats("gFogColor0"), {0.5f, 0.6f, 0.7f, 1}, "colour");

    // The rendered pass is read again; its fog mode is not.
    mDstPass.setFog(true, FOG_EXP, ColourValue(1, 0, 0, 1), 0.5f, 20, 30);
    // The new range of 20 to 30 gives an inverse of 1 / 10 = 0.1. The mode stays linear although
    // the pass now says FOG_EXP, because the generated program already calls the linear function.
    updateObject(nullptr, nullptr);
    expectFloats(vsBlock.floats("gFogParams0"), {0.5f, 20, 30, 0.1f}, "parameters again");
    expectFloats(fsBlock.floats("gFogColor0"), {1, 0, 0, 1}, "colour again");
    EXPECT_EQ(fog->getFogMode(), FOG_LINEAR);
}

/// The statements of the written main function, without indentation and blank lines.
Lines mainStatements(const std::string& source)
{
    // Reading starts at the opening line of main, which is then dropped. If the source has no such
    // line, find returns npos and substr throws, so the test fails instead of comparing an empty
    // list.
    Lines statements;
    std::istringstream lines(source.substr(source.find("void main() {")));
    std::string line;
    std::getline(lines, line);
    // Only a brace at the start of a line ends the function; an indented one would be kept as a
    // statement.
    while (std::getline(lines, line) && line != "}")
    {
        // For a line of nothing but tabs find_first_not_of returns npos, so the whole line is
        // erased and the check below skips it.
        line.erase(0, line.find_first_not_of('\t'));
        if (!line.empty())
            statements.push_back(line);
    }
    return statements;
}

TEST_F(FogTest, TheFragmentProgramOfALitTexturedFoggedPassRunsTheStagesInOrder)
{
    mSrcPass.createTextureUnitState();
    overrideFog(mSrcPass, FOG_LINEAR);
    const int counts[3] = {0, 1, 0};
    mRenderState.setLightCount(counts);
    addFixedFunctionStages();
    ASSERT_TRUE(generate());
    // In the written GLSL the fragment inputs carry the names of the vertex outputs and the colour
    // output is gl_FragColor. So oColor_0 in these statements is the lit colour arriving from the
    // vertex program.
    const std::string source = glsl(fs());
    // Colour begin, texturing, the specular add, then fog on the final colour.
    EXPECT_EQ(
        mainStatements(source),
        (Lines{"vec4\tlLocalParam_0;", "vec4\ttexel;", "vec4\tsource1;", "vec4\tsource2;",
               "FFP_Construct(0.0, 0.0, 0.0, 0.0, lLocalParam_0);",
               "FFP_Assign(oColor_0, gl_FragColor);",
               "FFP_SampleTexture(gTextureSampler0, oTexcoord2_0, texel);",
               "FFP_Assign(texel, source1);", "FFP_Assign(oColor_0, source2);",
               "FFP_Modulate(source1, source2, gl_FragColor);",
               "FFP_Add(gl_FragColor.xyz, lLocalParam_0.xyz, gl_FragColor.xyz);",
               "FFP_Lerp(gFogColor0.xyz, gl_FragColor.xyz, oTexcoord1_1, gl_FragColor.xyz);"}))
        << source;
}

TEST_F(FogTest, CopyingTakesEveryFogSetting)
{
    overrideFog(mSrcPass, FOG_EXP2);
    auto* fog = create<FFPFog>(mFogFactory);
    // Per-pixel calculation differs from what a new stage starts with, so the copy below can only
    // have it through the assignment.
    fog->setCalcMode(FFPFog::CM_PER_PIXEL);
    ASSERT_TRUE(add(fog));
    auto* copy = create<FFPFog>(mFogFactory);
    *copy = *fog;
    EXPECT_EQ(copy->getCalcMode(), FFPFog::CM_PER_PIXEL);
    EXPECT_EQ(copy->getFogMode(), FOG_EXP2);
    EXPECT_EQ(copy->getFogColour(), fog->getFogColour());
    EXPECT_EQ(copy->getFogParams(), fog->getFogParams());
    EXPECT_TRUE(copy->getPassOverrideParams());
}

/// The scene's fog comes from the active scene manager of the pass's scene context: here the
/// generator's.
class SceneFogTest : public VantleTest::GeneratorTest
{
protected:
    SceneFogTest() : mScene("fogged") {}

    void SetUp() override
    {
        // The base fixture is set up first because the lines after it already use the generator.
        GeneratorTest::SetUp();
        mScene.setFog(FOG_EXP, ColourValue(0.2f, 0.3f, 0.4f, 1), 0.05f, 5, 25);
        generator().setActiveSceneManager(&mScene);
        // The stage reaches the scene through the render state's generation context, so the bench
        // has to share the generator's context before a fog stage is added.
        mBench.mRenderState.setGenerationContext(generator().getGenerationContext());
    }

    void TearDown() override
    {
        // The generator holds a plain pointer to mScene, a member of this fixture, so it is
        // detached before the fixture goes away.
        generator().setActiveSceneManager(nullptr);
        GeneratorTest::TearDown();
    }

    Vesk::SceneManager mScene;
    StageBench mBench;
};

TEST_F(SceneFogTest, ASceneFoggedPassTakesAndRereadsTheScenesFog)
{
    auto* fog = mBench.create<FFPFog>(mBench.mFogFactory);
    ASSERT_TRUE(mBench.add(fog));
    EXPECT_FALSE(fog->getPassOverrideParams());
    EXPECT_EQ(fog->getFogMode(), FOG_EXP);
    EXPECT_EQ(fog->getFogColour(), ColourValue(0.2f, 0.3f, 0.4f, 1));
    ASSERT_TRUE(mBench.generate());

    UniformBlock vsBlock, fsBlock;
    vsBlock.declareAll(mBench.vs());
    vsBlock.bind(mBench.vs());
    fsBlock.declareAll(mBench.fs());
    fsBlock.bind(mBench.fs());
    // The scene changes after generation, so the new density 0.1 and the new colour can only come
    // from the update. The range 5 to 25 keeps the inverse at 1 / 20 = 0.05.
    mScene.setFog(FOG_EXP, ColourValue(0.9f, 0.8f, 0.7f, 1), 0.1f, 5, 25);
    mBench.updateObject(nullptr, nullptr);
    expectFloats(vsBlock.floats("gFogParams0"), {0.1f, 5, 25, 0.05f}, "scene parameters");
    expectFloats(fsBlock.floats("gFogColor0"), {0.9f, 0.8f, 0.7f, 1}, "scene colour");
    mScene.setFog(FOG_EXP, ColourValue(0.9f, 0.8f, 0.7f, 1), 0.2f, 5, 25);
    mBench.updateObject(nullptr, nullptr);
    expectFloats(vsBlock.floats("gFogParams0"), {0.2f, 5, 25, 0.05f}, "changed again");

    // Another scene's fog and back: each scene's own values, whatever was set last.
    Vesk::SceneManager other("other");
    other.setFog(FOG_EXP, ColourValue(0.1f, 0.1f, 0.1f, 1), 0.3f, 5, 25);
    generator().setActiveSceneManager(&other);
    mBench.updateObject(nullptr, nullptr);
    expectFloats(vsBlock.floats("gFogParams0"), {0.3f, 5, 25, 0.05f}, "other scene");
    // mScene has not changed since its last update, yet its values must be written again, since
    // the uniforms now hold those of the other scene. A check for changes within one scene alone
    // would leave 0.3 in place.
    generator().setActiveSceneManager(&mScene);
    mBench.updateObject(nullptr, nullptr);
    expectFloats(vsBlock.floats("gFogParams0"), {0.2f, 5, 25, 0.05f}, "first scene again");
    expectFloats(fsBlock.floats("gFogColor0"), {0.9f, 0.8f, 0.7f, 1}, "first scene's colour");

    // Without an active scene manager while rendering, the last values stay.
    generator().setActiveSceneManager(nullptr);
    mBench.updateObject(nullptr, nullptr);
    expectFloats(fsBlock.floats("gFogColor0"), {0.9f, 0.8f, 0.7f, 1}, "kept colour");
}

TEST_F(SceneFogTest, APassThatOverridesTheSceneKeepsItsOwnFog)
{
    // Mode, colour, density and range all differ from the scene's exponential fog set in SetUp, so
    // a value taken from the wrong source shows up.
    overrideFog(mBench.mSrcPass, FOG_LINEAR, 10, 110);
    auto* fog = mBench.create<FFPFog>(mBench.mFogFactory);
    ASSERT_TRUE(mBench.add(fog));
    EXPECT_TRUE(fog->getPassOverrideParams());
    EXPECT_EQ(fog->getFogMode(), FOG_LINEAR);
    EXPECT_EQ(fog->getFogColour(), ColourValue(0.5f, 0.6f, 0.7f, 1));
    EXPECT_EQ(fog->getFogParams(), Vector4(0.25f, 10, 110, 0.01f));
}
} // namespace
} // namespace FFPTests
