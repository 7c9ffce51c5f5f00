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
class FFPScriptTest : public FFPStageTest
{
protected:
    /// The property read from one script line.
    PropertyAbstractNode* parse(const std::string& line)
    {
        mNodes = mCompiler.parse(line, "stages.material");
        EXPECT_TRUE(mCompiler.getErrors().empty()) << line;
        EXPECT_EQ(mNodes->size(), 1u) << line;
        return static_cast<PropertyAbstractNode*>(mNodes->front().get());
    }

    /// A property whose value at the position is an object, not a word.
    PropertyAbstractNode* withObjectValue(const std::string& name, std::vector<std::string> words,
                                          size_t position)
    {
        mProperty = std::make_shared<PropertyAbstractNode>(nullptr);
        mProperty->name = name;
        mProperty->file = "stages.material";
        mProperty->line = 7;
        for (size_t i = 0; i <= words.size(); ++i)
        {
            if (i == position)
            {
                mProperty->values.push_back(std::make_shared<ObjectAbstractNode>(mProperty.get()));
                continue;
            }
            if (i == words.size())
                break;
            auto atom = std::make_shared<AtomAbstractNode>(mProperty.get());
            atom->value = words[i];
            mProperty->values.push_back(atom);
        }
        return mProperty.get();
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
        for (SubRenderStateFactory* factory : factories())
        {
            if (SubRenderState* stage = factory->createInstance(&mCompiler, prop, &mSrcPass))
            {
                EXPECT_EQ(stage->getType(), factory->getType());
                types.push_back(stage->getType());
            }
        }
        return types;
    }

    ScriptCompiler mCompiler;
    AbstractNodeListPtr mNodes;
    std::shared_ptr<PropertyAbstractNode> mProperty;
};

TEST_F(FFPScriptTest, EachStageLineIsAcceptedByItsFactoryOnly)
{
    const std::pair<const char*, Lines> cases[] = {
        {"transform_stage ffp", {"FFP_Transform"}},
        {"colour_stage ffp", {"FFP_Colour"}},
        {"lighting_stage ffp", {"FFP_Lighting"}},
        {"texturing_stage ffp", {"FFP_Texturing"}},
        {"fog_stage ffp", {"FFP_Fog"}},
        {"fog_stage ffp per_pixel extra", {"FFP_Fog"}},
        // The word is matched exactly, and the single-value forms take exactly one value.
        {"transform_stage FFP", {}},
        {"colour_stage ffp extra", {}},
        {"texturing_stage", {}},
        {"lighting_stage per_pixel", {}},
        {"fog_stage per_pixel", {}},
        {"fog_stage", {}},
        {"light_count 1 2 3", {}},
    };
    for (const auto& [line, types] : cases)
    {
        EXPECT_EQ(acceptingTypes(parse(line)), types) << line;
        EXPECT_TRUE(mCompiler.getErrors().empty()) << line;
    }
}

TEST_F(FFPScriptTest, TheFogLineSetsTheCalculationMode)
{
    const std::pair<const char*, FFPFog::CalcMode> cases[] = {
        {"fog_stage ffp", FFPFog::CM_PER_VERTEX},
        {"fog_stage ffp per_pixel", FFPFog::CM_PER_PIXEL},
        {"fog_stage ffp per_vertex", FFPFog::CM_PER_VERTEX},
        {"fog_stage ffp per_pixel per_vertex", FFPFog::CM_PER_PIXEL},
        {"fog_stage ffp PER_PIXEL", FFPFog::CM_PER_VERTEX},
    };
    for (const auto& [line, mode] : cases)
    {
        auto* fog =
            static_cast<FFPFog*>(mFogFactory.createInstance(&mCompiler, parse(line), &mSrcPass));
        ASSERT_NE(fog, nullptr) << line;
        EXPECT_EQ(fog->getCalcMode(), mode) << line;
    }
}

TEST_F(FFPScriptTest, ValuesThatAreNotWordsAreReported)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> words;
        size_t position;
        uint32 code;
    };
    const Case cases[] = {
        {"transform_stage", {}, 0, ScriptCompiler::CE_INVALIDPARAMETERS},
        {"colour_stage", {}, 0, ScriptCompiler::CE_INVALIDPARAMETERS},
        {"lighting_stage", {}, 0, ScriptCompiler::CE_INVALIDPARAMETERS},
        {"texturing_stage", {}, 0, ScriptCompiler::CE_INVALIDPARAMETERS},
        {"fog_stage", {}, 0, ScriptCompiler::CE_INVALIDPARAMETERS},
        {"fog_stage", {"ffp"}, 1, ScriptCompiler::CE_STRINGEXPECTED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.position));
        mCompiler.clearErrors();
        EXPECT_TRUE(acceptingTypes(withObjectValue(c.name, c.words, c.position)).empty());
        ASSERT_EQ(mCompiler.getErrors().size(), 1u);
        const ScriptCompiler::Error& error = mCompiler.getErrors().front();
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.file, "stages.material");
        EXPECT_EQ(error.line, 7);
        EXPECT_EQ(error.message, "");
    }
}

TEST_F(FFPScriptTest, EachFactoryWritesItsLineIndentedByFourTabs)
{
    auto* perPixelFog = create<FFPFog>(mFogFactory);
    perPixelFog->setCalcMode(FFPFog::CM_PER_PIXEL);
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
    EXPECT_EQ(serializer.getQueuedAsString(), "\n\t\t\t\ttransform_stage ffp"
                                              "\n\t\t\t\tcolour_stage ffp"
                                              "\n\t\t\t\tlighting_stage ffp"
                                              "\n\t\t\t\ttexturing_stage ffp"
                                              "\n\t\t\t\tfog_stage ffp per_vertex"
                                              "\n\t\t\t\tfog_stage ffp per_pixel");
}
} // namespace
} // namespace FFPTests
