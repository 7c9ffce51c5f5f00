#pragma once
// Passes that call on every fixed-function stage feature whose programs reach the shader library:
// lighting of each light type with and without highlights and colour tracking, texture types,
// texture matrices, environment maps, projective units, every blend operation with colour and
// alpha together and apart, manual sources, fog per vertex and per pixel, and the alpha test. The
// library tests generate their programs with the real stages and check them against the library
// files.

#include "FFPStageTestSupport.h"

#include "VeskFrustum.h"
#include "VeskMaterial.h"
#include "VeskShaderExIntegratedPSSM3.h"
#include "VeskShaderFFPAlphaTest.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <functional>
#include <string>
#include <vector>

namespace ShaderLibraryCases
{
using namespace Vesk;
using namespace Vesk::Vantle;

/// A pass set up for one case of the stage table.
struct PassCase
{
    const char* name;
    std::function<void(FFPTests::StageBench&)> setUp;
    /// Extension stages joined after the fixed-function ones (none for most cases).
    std::function<void(FFPTests::StageBench&)> addStages = {};
};

inline TextureUnitState* addUnit(Pass& pass, TextureType type)
{
    // A coordinate set per unit: one set cannot be read at two widths.
    TextureUnitState* unit = pass.createTextureUnitState();
    unit->setTextureType(type);
    unit->setTextureCoordSet(static_cast<unsigned int>(pass.getNumTextureUnitStates() - 1) % 8);
    return unit;
}

inline void lit(Pass& pass, TrackVertexColourType tracking, bool specular)
{
    pass.setLightingEnabled(true);
    pass.setVertexColourTracking(tracking);
    pass.setShininess(specular ? 20.0f : 0.0f);
    pass.setSpecular(specular ? ColourValue::White : ColourValue::Black);
}

inline void lights(FFPTests::StageBench& bench, int point, int directional, int spot)
{
    const int counts[3] = {point, directional, spot};
    bench.mRenderState.setLightCount(counts);
}

/// The integrated shadow stage on the bench's pass. It decides by a lit pass of a material that
/// receives shadows, which the bench's parentless pass cannot be.
inline void addIntegratedShadows(FFPTests::StageBench& bench)
{
    // The stages of every case live until the program ends; the factory gives them back then.
    struct OwningFactory : IntegratedPSSM3Factory
    {
        ~OwningFactory() override { destroyAllInstances(); }
    };
    static OwningFactory factory;
    static Material material(nullptr, "Receiver", 0, "General");
    static Pass* receiver = material.createTechnique()->createPass();
    auto* stage = static_cast<IntegratedPSSM3*>(factory.createInstance());
    stage->setSplitPoints({0.5f, 5, 20, 60});
    if (stage->preAddToRenderState(&bench.mRenderState, receiver, &bench.mDstPass))
        bench.mStages.push_back(stage);
    else
        factory.destroyInstance(stage);
}

/// The alpha test stage on the bench's pass, as the builder adds it where the render system has
/// no alpha test.
inline void addAlphaTest(FFPTests::StageBench& bench)
{
    struct OwningFactory : FFPAlphaTestFactory
    {
        ~OwningFactory() override { destroyAllInstances(); }
    };
    static OwningFactory factory;
    SubRenderState* stage = factory.createInstance();
    if (!bench.add(stage))
        factory.destroyInstance(stage);
}

inline const std::vector<PassCase>& passCases()
{
    static Frustum projector;
    static const std::vector<PassCase> cases = {
        {"Unlit", [](FFPTests::StageBench& b) { b.mSrcPass.setLightingEnabled(false); }},
        {"UnlitVertexColour",
         [](FFPTests::StageBench& b)
         {
             b.mSrcPass.setLightingEnabled(false);
             b.mSrcPass.setVertexColourTracking(TVC_DIFFUSE);
         }},
        {"LitEveryLightType",
         [](FFPTests::StageBench& b)
         {
             lit(b.mSrcPass, TVC_NONE, false);
             lights(b, 2, 1, 1);
         }},
        {"LitSpecularEveryLightType",
         [](FFPTests::StageBench& b)
         {
             lit(b.mSrcPass, TVC_NONE, true);
             lights(b, 1, 2, 1);
         }},
        {"LitTrackingEverything",
         [](FFPTests::StageBench& b)
         {
             lit(b.mSrcPass,
                 TrackVertexColourType(TVC_AMBIENT | TVC_DIFFUSE | TVC_SPECULAR | TVC_EMISSIVE),
                 true);
             lights(b, 1, 1, 1);
         }},
        {"LitTrackingEmissive",
         [](FFPTests::StageBench& b)
         {
             lit(b.mSrcPass, TVC_EMISSIVE, false);
             lights(b, 0, 1, 1);
         }},
        {"TextureTypesAndMatrices",
         [](FFPTests::StageBench& b)
         {
             addUnit(b.mSrcPass, TEX_TYPE_1D);
             addUnit(b.mSrcPass, TEX_TYPE_2D)->setTextureScroll(0.25f, 0.5f);
             addUnit(b.mSrcPass, TEX_TYPE_3D)->setTextureScale(2.0f, 2.0f);
             addUnit(b.mSrcPass, TEX_TYPE_CUBE_MAP);
         }},
        {"EnvironmentMaps",
         [](FFPTests::StageBench& b)
         {
             lit(b.mSrcPass, TVC_NONE, true);
             lights(b, 1, 0, 0);
             addUnit(b.mSrcPass, TEX_TYPE_2D)
                 ->setEnvironmentMap(true, TextureUnitState::ENV_CURVED);
             addUnit(b.mSrcPass, TEX_TYPE_2D)
                 ->setEnvironmentMap(true, TextureUnitState::ENV_PLANAR);
             addUnit(b.mSrcPass, TEX_TYPE_CUBE_MAP)
                 ->setEnvironmentMap(true, TextureUnitState::ENV_REFLECTION);
             addUnit(b.mSrcPass, TEX_TYPE_CUBE_MAP)
                 ->setEnvironmentMap(true, TextureUnitState::ENV_NORMAL);
         }},
        {"Projective",
         [](FFPTests::StageBench& b)
         {
             addUnit(b.mSrcPass, TEX_TYPE_2D)->setProjectiveTexturing(true, &projector);
             addUnit(b.mSrcPass, TEX_TYPE_1D)->setProjectiveTexturing(true, &projector);
         }},
        {"EveryBlendOperationApart",
         [](FFPTests::StageBench& b)
         {
             for (int op = LBX_SOURCE1; op <= LBX_BLEND_DIFFUSE_COLOUR; ++op)
             {
                 TextureUnitState* unit = addUnit(b.mSrcPass, TEX_TYPE_2D);
                 unit->setColourOperationEx(LayerBlendOperationEx(op), LBS_TEXTURE, LBS_CURRENT);
                 unit->setAlphaOperation(LayerBlendOperationEx(op), LBS_DIFFUSE, LBS_SPECULAR);
             }
         }},
        {"EveryBlendOperationTogether",
         [](FFPTests::StageBench& b)
         {
             for (int op = LBX_SOURCE1; op <= LBX_BLEND_DIFFUSE_COLOUR; ++op)
             {
                 TextureUnitState* unit = addUnit(b.mSrcPass, TEX_TYPE_2D);
                 unit->setColourOperationEx(LayerBlendOperationEx(op), LBS_TEXTURE, LBS_DIFFUSE);
                 unit->setAlphaOperation(LayerBlendOperationEx(op), LBS_TEXTURE, LBS_DIFFUSE);
             }
         }},
        {"ManualSources",
         [](FFPTests::StageBench& b)
         {
             TextureUnitState* unit = addUnit(b.mSrcPass, TEX_TYPE_2D);
             unit->setColourOperationEx(LBX_BLEND_MANUAL, LBS_MANUAL, LBS_TEXTURE,
                                        ColourValue(0.2f, 0.4f, 0.6f, 1.0f), ColourValue::White,
                                        0.3f);
             unit->setAlphaOperation(LBX_ADD, LBS_MANUAL, LBS_CURRENT, 0.5f);
         }},
        {"VertexFog", [](FFPTests::StageBench& b)
         { b.mSrcPass.setFog(true, FOG_LINEAR, ColourValue::White, 0.01f, 10.0f, 110.0f); }},
        {"PixelFog", [](FFPTests::StageBench& b)
         { b.mSrcPass.setFog(true, FOG_EXP2, ColourValue::White, 0.01f, 10.0f, 110.0f); }},
        {"IntegratedShadows",
         [](FFPTests::StageBench& b)
         {
             lit(b.mSrcPass, TVC_NONE, true);
             lights(b, 0, 1, 0);
             addUnit(b.mSrcPass, TEX_TYPE_2D);
         },
         addIntegratedShadows},
        {"AlphaTest",
         [](FFPTests::StageBench& b)
         {
             b.mSrcPass.setAlphaRejectSettings(CMPF_GREATER_EQUAL, 128);
             addUnit(b.mSrcPass, TEX_TYPE_2D);
         },
         addAlphaTest},
    };
    return cases;
}

/// The fixed-function stages of the case's pass build their programs.
inline bool generate(const PassCase& passCase, FFPTests::StageBench& bench)
{
    passCase.setUp(bench);
    bench.addFixedFunctionStages();
    if (passCase.addStages)
        passCase.addStages(bench);
    if (std::string(passCase.name) == "PixelFog")
        for (SubRenderState* stage : bench.mStages)
            if (stage->getType() == FFPFog::Type)
                static_cast<FFPFog*>(stage)->setCalcMode(FFPFog::CM_PER_PIXEL);
    return bench.generate();
}
} // namespace ShaderLibraryCases
