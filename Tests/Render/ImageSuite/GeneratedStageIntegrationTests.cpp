// An application's own stage on the GL renderer: a factory the test registers makes a stage
// that tints the fragment colour by a uniform it writes for every rendered object. Held by the
// destination scheme's render state, it must reach the generated programs of every pass of
// the scheme: the scheme validates, the programs are created, compiled, attached to their
// library programs, bound and drawn, and the image shows the tint. Two materials with identical
// passes share one program pair.

#include "ImageSuiteSession.h"

#include "VeskHighLevelGpuProgram.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskShaderFunction.h"
#include "VeskShaderFunctionAtom.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderSubRenderState.h"
#include "VeskTechnique.h"

#include <gtest/gtest.h>

namespace VantleImageSuite
{
namespace
{
using namespace Vesk;
using namespace Vesk::Vantle;

/// Multiplies the final fragment colour by a uniform tint, after fog.
class TintStage : public SubRenderState
{
public:
    static const String Type;

    const String& getType() const override { return Type; }
    int getExecutionOrder() const override { return 600; }
    void copyFrom(const SubRenderState& rhs) override
    {
        tint = static_cast<const TintStage&>(rhs).tint;
    }
    void updateGpuProgramsParams(Renderable*, Pass*, const AutoParamDataSource*,
                                 const HashedVector<Light*>*) override
    {
        mTintUniform->setValue(tint);
    }
    bool updatesPerObject() const override { return true; }

    ColourValue tint = ColourValue::White;

protected:
    bool resolveParameters(ProgramSet* programSet) override
    {
        Program* fragment = programSet->getCpuFragmentProgram();
        mTintUniform = fragment->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gTestTint");
        mOutputColour = fragment->getEntryPointFunction()->resolveOutputParameter(
            Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
        return mTintUniform && mOutputColour;
    }
    bool resolveDependencies(ProgramSet* programSet) override
    {
        programSet->getCpuFragmentProgram()->addDependency("FFPLib_Common");
        return true;
    }
    bool addFunctionInvocations(ProgramSet* programSet) override
    {
        auto* modulate = new FunctionInvocation("FFP_Modulate", 500, 0);
        modulate->pushOperand(mOutputColour, Operand::OPSEM_IN);
        modulate->pushOperand(mTintUniform, Operand::OPSEM_IN);
        modulate->pushOperand(mOutputColour, Operand::OPSEM_OUT);
        programSet->getCpuFragmentProgram()->getEntryPointFunction()->addAtomInstace(modulate);
        return true;
    }

private:
    UniformParameterPtr mTintUniform;
    ParameterPtr mOutputColour;
};

const String TintStage::Type = "Test_Tint";

class TintFactory : public SubRenderStateFactory
{
public:
    ~TintFactory() override { destroyAllInstances(); }
    const String& getType() const override { return TintStage::Type; }

protected:
    SubRenderState* createInstanceImpl() override { return new TintStage; }
};

Technique* generatedTechnique(const String& materialName, const String& scheme)
{
    MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    for (unsigned short i = 0; material && i < material->getNumTechniques(); ++i)
        if (material->getTechnique(i)->getSchemeName() == scheme)
            return material->getTechnique(i);
    return nullptr;
}

TEST(GeneratedStageOnGL, SchemeStageIsCompiledAttachedDrawnAndShared)
{
    SuiteSession& suite = suiteSession("glsl");
    VANTLE_REQUIRE_SUITE_SESSION(suite);
    Tools::Session& session = suite.getSession();
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    const String& scheme = session.getDestinationScheme();

    // The stage, its template and the materials go before the factory, even when a check
    // throws, so later tests of the process see the generator as it was.
    struct Registration
    {
        Tools::Session& session;
        ShaderGenerator& generator;
        TintFactory factory;
        RenderState* schemeState = nullptr;
        TintStage* stage = nullptr;
        StringVector materials;
        ~Registration()
        {
            for (const String& name : materials)
                session.unloadMaterial(name);
            if (stage)
                schemeState->removeTemplateSubRenderState(stage);
            generator.removeSubRenderStateFactory(&factory);
        }
    } registration{session, generator, {}, nullptr, nullptr, {}};
    generator.addSubRenderStateFactory(&registration.factory);
    generator.createScheme(scheme);
    registration.schemeState = generator.getRenderState(scheme);
    auto* stage = static_cast<TintStage*>(generator.createSubRenderState(TintStage::Type));
    stage->tint = ColourValue(0.25f, 0.5f, 0.75f, 1);
    registration.schemeState->addTemplateSubRenderState(stage);
    registration.stage = stage;

    registration.materials =
        session.loadMaterialScript("material TintLeft { technique { pass { lighting off } } }\n"
                                   "material TintRight { technique { pass { lighting off } } }\n",
                                   "tint.material");
    const SceneDefinition scene = session.loadSceneScript(
        "scene Tint {\n"
        "camera { position 0 0 5   look_at 0 0 0   fov 45   near 0.5   far 50 }\n"
        "object { mesh sphere   material TintLeft   position -1.1 0 0 }\n"
        "object { mesh sphere   material TintRight   position 1.1 0 0 }\n}\n",
        "tint.scene");
    session.buildScene(scene, "TintLeft");
    const Image reference = session.render(Tools::Session::getSourceScheme(), 64, 64);
    session.generateTechnique("TintLeft");
    session.generateTechnique("TintRight");
    const Image generated = session.render(scheme, 64, 64);

    Technique* left = generatedTechnique("TintLeft", scheme);
    Technique* right = generatedTechnique("TintRight", scheme);
    ASSERT_TRUE(left && right);
    const Pass* leftPass = left->getPass(0);
    const Pass* rightPass = right->getPass(0);
    ASSERT_TRUE(leftPass->hasVertexProgram() && leftPass->hasFragmentProgram());
    EXPECT_EQ(leftPass->getVertexProgram(), rightPass->getVertexProgram());
    EXPECT_EQ(leftPass->getFragmentProgram(), rightPass->getFragmentProgram());

    const auto* fragment =
        dynamic_cast<const HighLevelGpuProgram*>(leftPass->getFragmentProgram().get());
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->getLanguage(), "glsl");
    EXPECT_FALSE(fragment->hasCompileError()) << fragment->getSource();
    EXPECT_FALSE(leftPass->getVertexProgram()->hasCompileError());
    EXPECT_NE(fragment->getSource().find("gTestTint"), String::npos) << fragment->getSource();
    EXPECT_NE(fragment->getSource().find("FFP_Modulate"), String::npos) << fragment->getSource();
    EXPECT_NE(fragment->getAttach().find("FFPLib_Common_FS"), String::npos)
        << fragment->getAttach();

    // The spheres' centres: white in the reference, the tint in the generated image; the
    // background between them is untouched.
    for (const uint32 x : {15u, 49u})
    {
        EXPECT_EQ(reference.getPixel(x, 32), (Image::Pixel{255, 255, 255, 255})) << x;
        const Image::Pixel tinted = generated.getPixel(x, 32);
        EXPECT_NEAR(tinted[0], 64, 1) << x;
        EXPECT_NEAR(tinted[1], 128, 1) << x;
        EXPECT_NEAR(tinted[2], 191, 1) << x;
    }
    EXPECT_EQ(generated.getPixel(32, 2), reference.getPixel(32, 2));
}
} // namespace
} // namespace VantleImageSuite
