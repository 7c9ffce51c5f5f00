// The fixed-function builder as the generator uses it: the five positions of every built pass,
// replacements from the pass's and the scheme's render states, and the colour outputs it asks
// of the colour stage for lighting.

#include "EntryTestSupport.h"

#include "VeskShaderFFPColour.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderFFPLighting.h"
#include "VeskShaderFFPRenderStateBuilder.h"
#include "VeskShaderFFPTexturing.h"
#include "VeskShaderFFPTransform.h"

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::kDstScheme;
using VantleTest::kSrcScheme;
using VantleTest::TestStage;
using VantleTest::TestStageFactory;

namespace
{
// Helpers that take a material from registration through validation to the stages built for one of
// its passes. The tests then compare stage types, resolve flags and the number of instances each
// factory has alive.
class RenderStateBuilderTest : public VantleTest::EntryTest
{
protected:
    /// Registers and validates the material; the stages of its generated pass by type, in
    /// execution order.
    std::vector<String> builtTypes(const String& materialName, unsigned short passIndex = 0)
    {
        // Creates only the shader-based technique; the stages appear when the scheme is validated,
        // so the two calls must stay in this order.
        EXPECT_TRUE(generator().createShaderBasedTechnique(materialName, kSrcScheme, kDstScheme));
        generator().validateScheme(kDstScheme);
        return stageTypes(materialName, passIndex);
    }

    std::vector<String> stageTypes(const String& materialName, unsigned short passIndex = 0)
    {
        TargetRenderState* target = targetOf(materialName, passIndex);
        // Sorts the list in place, so that the types are read in execution order and not in the
        // order the stages joined.
        target->sortSubRenderStates();
        std::vector<String> types;
        for (const SubRenderState* stage : target->getTemplateSubRenderStateList())
            types.push_back(stage->getType());
        return types;
    }

    TargetRenderState* targetOf(const String& materialName, unsigned short passIndex = 0)
    {
        return passEntry(generatedTechnique(materialName)->getPass(passIndex))
            ->getTargetRenderState();
    }

    // Finds the stage by its type name, which is what makes the static_cast valid. It returns null
    // when the pass has no colour stage, and the tests use the result unchecked, so call it for
    // built passes that have one.
    FFPColour* colourStage(const String& materialName)
    {
        for (SubRenderState* stage : targetOf(materialName)->getTemplateSubRenderStateList())
        {
            if (stage->getType() == FFPColour::Type)
                return static_cast<FFPColour*>(stage);
        }
        return nullptr;
    }

    // Picks out the two outputs that lighting writes, so other resolve flags of the colour stage
    // do not disturb the comparisons.
    static const uint32 kLightingOutputs = FFPColour::VsOutputDiffuse | FFPColour::VsOutputSpecular;
};
} // namespace

TEST_F(RenderStateBuilderTest, StartsWithTheGeneratorAndRegistersTheFiveFactories)
{
    ASSERT_NE(FFPRenderStateBuilder::getSingletonPtr(), nullptr);
    for (const String* type : {&FFPTransform::Type, &FFPColour::Type, &FFPLighting::Type,
                               &FFPTexturing::Type, &FFPFog::Type})
    {
        // Looked up by type name, the same key under which the tests create stages and count
        // instances.
        SubRenderStateFactory* factory = generator().getSubRenderStateFactory(*type);
        ASSERT_NE(factory, nullptr) << *type;
        EXPECT_EQ(factory->getType(), *type);
    }
    // Kept for last, since the checks above need the generator; finalizing it ends the builder as
    // well.
    ShaderGenerator::finalize();
    EXPECT_EQ(FFPRenderStateBuilder::getSingletonPtr(), nullptr);
}

TEST_F(RenderStateBuilderTest, EveryPositionGetsItsFixedFunctionStageInOrder)
{
    createMaterial("Lit");
    EXPECT_EQ(builtTypes("Lit"), (std::vector<String>{"FFP_Transform", "FFP_Colour", "FFP_Lighting",
                                                      "FFP_Texturing", "FFP_Fog"}));

    // An unlit pass declines the lighting stage; the colour stage needs no lighting outputs.
    createMaterial("Unlit", 1, [](Pass& pass) { pass.setLightingEnabled(false); });
    EXPECT_EQ(builtTypes("Unlit"),
              (std::vector<String>{"FFP_Transform", "FFP_Colour", "FFP_Texturing", "FFP_Fog"}));
    EXPECT_EQ(colourStage("Unlit")->getResolveStageFlags() & kLightingOutputs, 0u);
}

TEST_F(RenderStateBuilderTest, TheColourStageOutputsWhatLightingWrites)
{
    // One material setup with the lighting outputs it should lead to: diffuse in every case,
    // specular only when a highlight is possible.
    struct Case
    {
        const char* name;
        Real shininess;
        ColourValue specular;
        uint32 expected;
    };
    // Specular output needs both a shininess above zero and a specular colour other than black.
    // Alpha counts in that comparison: (0, 0, 0, 0.5) has black colour channels but still asks for
    // the output.
    const Case cases[] = {
        {"NoShininess", 0, ColourValue::White, FFPColour::VsOutputDiffuse},
        {"BlackSpecular", 10, ColourValue::Black, FFPColour::VsOutputDiffuse},
        {"Highlight", 10, ColourValue(0.5f, 0.5f, 0.5f), kLightingOutputs},
        {"TransparentBlackSpecular", 10, ColourValue(0, 0, 0, 0.5f), kLightingOutputs},
    };
    for (const Case& c : cases)
    {
        // Names the failing case, since all of them share the same checks.
        SCOPED_TRACE(c.name);
        createMaterial(c.name, 1,
                       [&c](Pass& pass)
                       {
                           pass.setShininess(c.shininess);
                           pass.setSpecular(c.specular);
                       });
        // Called for building the stages; the returned types are not needed here.
        builtTypes(c.name);
        EXPECT_EQ(colourStage(c.name)->getResolveStageFlags() & kLightingOutputs, c.expected);
    }
}

TEST_F(RenderStateBuilderTest, ATemplateOfAPositionsOrderReplacesItsStage)
{
    // A per-pixel lighting stage takes the place of fixed-function lighting for every pass of
    // the scheme; the pass's own template of that order wins over the scheme's.
    TestStageFactory* perPixel = registerFactory("T_PerPixel", FSO_LIGHTING);
    // Both factories use the lighting order, so their stages compete for the one position that
    // FFP_Lighting would otherwise take.
    TestStageFactory* custom = registerFactory("T_Custom", FSO_LIGHTING);
    generator()
        .getRenderState(kDstScheme)
        ->addTemplateSubRenderState(generator().createSubRenderState("T_PerPixel"));

    createMaterial("Replaced", 2,
                   [](Pass& pass)
                   {
                       // Makes the pass lit and shiny, which alone would ask for both lighting
                       // outputs; their absence below is then due to the replacement.
                       pass.setShininess(20);
                       pass.setSpecular(ColourValue::White);
                   });
    ASSERT_TRUE(generator().createShaderBasedTechnique("Replaced", kSrcScheme, kDstScheme));
    // Addresses the second pass only, so the first one keeps the scheme's T_PerPixel.
    generator()
        .getRenderState(kDstScheme, "Replaced", 1)
        ->addTemplateSubRenderState(generator().createSubRenderState("T_Custom"));
    generator().validateScheme(kDstScheme);

    EXPECT_EQ(stageTypes("Replaced", 0),
              (std::vector<String>{"FFP_Transform", "FFP_Colour", "T_PerPixel", "FFP_Texturing",
                                   "FFP_Fog"}));
    EXPECT_EQ(stageTypes("Replaced", 1),
              (std::vector<String>{"FFP_Transform", "FFP_Colour", "T_Custom", "FFP_Texturing",
                                   "FFP_Fog"}));
    // The replacement does its own colour work: no lighting outputs although lit and shiny.
    EXPECT_EQ(colourStage("Replaced")->getResolveStageFlags() & kLightingOutputs, 0u);
    // Copies of the templates: the templates plus one instance each.
    EXPECT_EQ(perPixel->getInstances().size(), 2u);
    // One template and the copy in pass 1. T_PerPixel likewise counts its template and the copy in
    // pass 0, so pass 1 holds no extra copy of the stage that lost.
    EXPECT_EQ(custom->getInstances().size(), 2u);
}

TEST_F(RenderStateBuilderTest, ADeclinedReplacementLeavesItsPositionEmpty)
{
    TestStageFactory* declining = registerFactory("T_Declining", FSO_TEXTURING);
    auto* stage = static_cast<TestStage*>(generator().createSubRenderState("T_Declining"));
    // Set on the template, but the builder adds a copy, so the refusal works only because copying
    // carries the flag along.
    stage->acceptAdd = false;
    generator().getRenderState(kDstScheme)->addTemplateSubRenderState(stage);

    createMaterial("Declined");
    // The declined position gets no fallback: FFP_Texturing is missing and not put back.
    EXPECT_EQ(builtTypes("Declined"),
              (std::vector<String>{"FFP_Transform", "FFP_Colour", "FFP_Lighting", "FFP_Fog"}));
    EXPECT_EQ(declining->getInstances().size(), 1u) << "the declined copy went back";
}

TEST_F(RenderStateBuilderTest, RebuildingDestroysThePreviousStages)
{
    createMaterial("Rebuilt", 2);
    builtTypes("Rebuilt");
    SubRenderStateFactory* transforms = generator().getSubRenderStateFactory(FFPTransform::Type);
    // One transform stage for each of the two passes, the baseline for the counts below.
    ASSERT_EQ(transforms->getInstances().size(), 2u);
    for (int i = 0; i < 3; ++i)
    {
        // Invalidating first makes the validation build the passes again. If the old stages stayed
        // alive, the count would grow by two per round and reach eight.
        generator().invalidateScheme(kDstScheme);
        generator().validateScheme(kDstScheme);
    }
    EXPECT_EQ(transforms->getInstances().size(), 2u);

    // Building a target render state again through the builder replaces what it holds.
    ShaderGenerator::SGPass* entry = passEntry(generatedTechnique("Rebuilt")->getPass(0));
    FFPRenderStateBuilder::getSingleton().buildRenderState(entry, entry->getTargetRenderState());
    EXPECT_EQ(transforms->getInstances().size(), 2u);
    // Five stages and not ten: the second build did not add to the first.
    EXPECT_EQ(stageTypes("Rebuilt").size(), 5u);
}

TEST_F(RenderStateBuilderTest, AStageThatThrowsWhileJoiningGoesBackToItsFactory)
{
    // Iterating per light without a light type: the lighting stage refuses the pass by throwing.
    createMaterial("PerLightOfAnyType", 1,
                   [](Pass& pass) { pass.setIteratePerLight(true, false); });
    ASSERT_TRUE(
        generator().createShaderBasedTechnique("PerLightOfAnyType", kSrcScheme, kDstScheme));
    // The error leaves validateScheme and reaches the caller, so cleaning up the half-joined stage
    // has to happen on the way out.
    EXPECT_THROW(generator().validateScheme(kDstScheme), InvalidParametersException);
    const SubRenderStateFactory* lighting = generator().getSubRenderStateFactory(FFPLighting::Type);
    ASSERT_NE(lighting, nullptr);
    EXPECT_TRUE(lighting->getInstances().empty()) << "the refusing lighting stage leaked";

    // A scheme template that throws while joining goes back too.
    auto* throwing = registerFactory("ThrowingStage", 600);
    auto* stageTemplate =
        static_cast<TestStage*>(generator().createSubRenderState("ThrowingStage"));
    // As with a declining stage, the flag sits on the template and takes effect when the copy made
    // for a pass tries to join.
    stageTemplate->throwOnAdd = true;
    generator().getRenderState(kDstScheme)->addTemplateSubRenderState(stageTemplate);
    createMaterial("Plain");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Plain", kSrcScheme, kDstScheme));
    // Validates this one material, because the per-light material is still registered in the
    // scheme and would throw for its own reason.
    EXPECT_ANY_THROW(generator().validateMaterial(kDstScheme, "Plain"));
    EXPECT_EQ(throwing->getInstances().size(), 1u) << "only the template stays";
}

TEST_F(RenderStateBuilderTest, AReplacementWhoseCopyThrowsGoesBackToItsFactory)
{
    // An application stage that cannot copy its settings into a pass's instance.
    class CopyRefusingStage : public TestStage
    {
    public:
        using TestStage::TestStage;
        // Runs when a pass's instance takes over the template's settings, so the instance already
        // exists when the error is thrown and has to be returned.
        void copyFrom(const SubRenderState&) override
        {
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "the test stage cannot be copied",
                        "CopyRefusingStage::copyFrom");
        }
    };
    // Makes every instance of its type a refusing one, both the template and those created for
    // passes.
    class CopyRefusingFactory : public TestStageFactory
    {
    public:
        CopyRefusingFactory() : TestStageFactory("T_Uncopyable", FSO_LIGHTING) {}

    protected:
        SubRenderState* createInstanceImpl() override
        {
            // Uses the constructor inherited from TestStage, with the same order as the factory so
            // that the stage competes for the lighting position.
            return new CopyRefusingStage(getType(), FSO_LIGHTING, nullptr, nullptr);
        }
    };
    SubRenderStateFactory* uncopyable = adoptFactory(new CopyRefusingFactory);
    // Creating the template copies nothing, so this succeeds; the refusal comes only once a pass
    // is built.
    generator()
        .getRenderState(kDstScheme)
        ->addTemplateSubRenderState(generator().createSubRenderState("T_Uncopyable"));

    createMaterial("Copied");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Copied", kSrcScheme, kDstScheme));
    EXPECT_THROW(generator().validateScheme(kDstScheme), InvalidParametersException);
    // The one instance left is the template held by the scheme's render state.
    EXPECT_EQ(uncopyable->getInstances().size(), 1u) << "the instance that failed its copy leaked";
}
