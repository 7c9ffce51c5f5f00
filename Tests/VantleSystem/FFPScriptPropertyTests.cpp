// The fixed-function stages' lines of a pass's vantle_system section: which factory accepts
// which line, the errors reported for values that are not words, and the lines written back.

#include "FFPStageTestSupport.h"

#include "VeskMaterialSerializer.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptParser.h"

namespace FFPTests
{
namespace
{
// Feeds single script lines to the five fixed-function factories and checks what they make of
// them. A line goes through parse() into a property, the property is offered to the factories, and
// the returned stage, or its absence, is compared with a table. Writing runs the other way: stages
// go through writeInstance into a serializer whose queued text is compared as a whole. The fixture
// holds one compiler, tree and property, so a new parse() replaces the property that the previous
// one returned.
class FFPScriptTest : public FFPStageTest
{
protected:
    /// The property read from one script line.
    PropertyAbstractNode* parse(const std::string& line)
    {
        mTree = mCompiler.parse(line, "stages.material");
        EXPECT_TRUE(mCompiler.getErrors().empty()) << line;
        EXPECT_EQ(mTree->roots().size(), 1u) << line;
        mProperty = mTree->roots().front().asProperty();
        return &mProperty;
    }

    std::vector<SubRenderStateFactory*> factories()
    {
        return {&mTransformFactory, &mColourFactory, &mLightingFactory, &mTexturingFactory,
                &mFogFactory};
    }

    /// The types of the factories that accept the property.
    Lines acceptingTypes(PropertyAbstractNode* prop)
    {
        Lines types;
        // The loop doesn't stop at the first taker: a line that two factories accepted would yield
        // two entries and fail against a one-element list.
        for (SubRenderStateFactory* factory : factories())
        {
            // A null result is how a factory declines a property, so a line that no factory wants
            // gives an empty list.
            if (SubRenderState* stage = factory->createInstance(&mCompiler, prop, &mSrcPass))
            {
                EXPECT_EQ(stage->getType(), factory->getType());
                types.push_back(stage->getType());
            }
        }
        return types;
    }

    ScriptCompiler mCompiler;
    ScriptTreePtr mTree;
    PropertyAbstractNode mProperty;
};

TEST_F(FFPScriptTest, EachStageLineIsAcceptedByItsFactoryOnly)
{
    // The stage word is matched with its case, so "FFP" is declined where "ffp" is accepted. It
    // must also come first: "fog_stage per_pixel" is declined although per_pixel is a valid second
    // word.
    const std::pair<const char*, Lines> cases[] = {
        {"transform_stage ffp", {"FFP_Transform"}},
        {"colour_stage ffp", {"FFP_Colour"}},
        {"lighting_stage ffp", {"FFP_Lighting"}},
        {"texturing_stage ffp", {"FFP_Texturing"}},
        {"fog_stage ffp", {"FFP_Fog"}},
        // The stage's type name stands for "ffp".
        {"transform_stage FFP_Transform", {"FFP_Transform"}},
        {"colour_stage FFP_Colour", {"FFP_Colour"}},
        {"lighting_stage FFP_Lighting", {"FFP_Lighting"}},
        {"texturing_stage FFP_Texturing", {"FFP_Texturing"}},
        {"fog_stage FFP_Fog per_pixel", {"FFP_Fog"}},
        // Another keyword or another stage word is another factory's line: declined without a
        // report (the section reports what no factory takes).
        {"transform_stage FFP", {}},
        {"colour_stage FFP_Lighting", {}},
        {"texturing_stage", {}},
        {"lighting_stage per_pixel", {}},
        {"fog_stage per_pixel", {}},
        {"fog_stage", {}},
        {"light_count 1 2 3", {}},
    };
    for (const auto& [line, types] : cases)
    {
        EXPECT_EQ(acceptingTypes(parse(line)), types) << line;
        // parse() has already required an empty error list, so an error found here was reported by
        // a factory while it declined or accepted the line.
        EXPECT_TRUE(mCompiler.getErrors().empty()) << line;
    }
}

TEST_F(FFPScriptTest, TheFogLineSetsTheCalculationMode)
{
    // The mode word is optional, and leaving it out means per vertex.
    const std::pair<const char*, FFPFog::CalcMode> cases[] = {
        {"fog_stage ffp", FFPFog::CM_PER_VERTEX},
        {"fog_stage ffp per_pixel", FFPFog::CM_PER_PIXEL},
        {"fog_stage ffp per_vertex", FFPFog::CM_PER_VERTEX},
        {"fog_stage FFP_Fog per_pixel", FFPFog::CM_PER_PIXEL},
    };
    for (const auto& [line, mode] : cases)
    {
        auto* fog =
            static_cast<FFPFog*>(mFogFactory.createInstance(&mCompiler, parse(line), &mSrcPass));
        // Stops the test before a declined line leads to a call through a null pointer.
        ASSERT_NE(fog, nullptr) << line;
        EXPECT_EQ(fog->getCalcMode(), mode) << line;
    }
}

TEST_F(FFPScriptTest, EachFactoryWritesItsLineIndentedByFourTabs)
{
    auto* perPixelFog = create<FFPFog>(mFogFactory);
    perPixelFog->setCalcMode(FFPFog::CM_PER_PIXEL);
    // The order of this table is the order of the lines in the expected text. The fog stage
    // appears twice, once untouched and once set to per pixel.
    const std::pair<SubRenderStateFactory*, SubRenderState*> stages[] = {
        {&mTransformFactory, mTransformFactory.createInstance()},
        {&mColourFactory, mColourFactory.createInstance()},
        {&mLightingFactory, mLightingFactory.createInstance()},
        {&mTexturingFactory, mTexturingFactory.createInstance()},
        {&mFogFactory, mFogFactory.createInstance()},
        {&mFogFactory, perPixelFog},
    };
    MaterialSerializer serializer;
    for (const auto& [factory, stage] : stages)
        factory->writeInstance(&serializer, stage, &mSrcPass, &mDstPass);
    // A fog stage left at its default still writes per_vertex, so the written line names its mode
    // even where the reader would accept it without one.
    EXPECT_EQ(serializer.getQueuedAsString(), "\n\t\t\t\ttransform_stage ffp"
                                              "\n\t\t\t\tcolour_stage ffp"
                                              "\n\t\t\t\tlighting_stage ffp"
                                              "\n\t\t\t\ttexturing_stage ffp"
                                              "\n\t\t\t\tfog_stage ffp per_vertex"
                                              "\n\t\t\t\tfog_stage ffp per_pixel");
}
} // namespace
} // namespace FFPTests
