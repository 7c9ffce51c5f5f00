/*
 * Fogs a pass inside the generated programs, with either a factor computed per vertex or a depth
 * passed on and evaluated per pixel. preAddToRenderState picks the fog of the pass or of the scene
 * and turns off the engine's own; the resolve and invocation steps then build the matching calls,
 * or nothing for FOG_NONE. updateGpuProgramsParams later feeds the current colour and distances to
 * the uniforms resolved earlier, and skips the write while neither the fog nor the binding has
 * changed. The fog mode and calculation mode have to be set before the programs are built, since
 * they choose the functions.
 */
#include "VeskShaderFFPFog.h"

#include "VeskPass.h"
#include "VeskSceneManager.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderStageInputs.h"

namespace Vesk::Vantle
{
namespace
{
bool sameFog(const FogState& a, const FogState& b)
{
    // Exact float comparison is enough here: the question is whether the values were changed, not
    // whether they are close. A NaN compares unequal and merely causes another write.
    return a.mode == b.mode && a.colour == b.colour && a.density == b.density &&
           a.start == b.start && a.end == b.end;
}

// Packs the values in the order the programs receive them: density, start, end, inverse range.
// Start 10 and end 60 give 1 / 50 = 0.02 in the last component, so the programs can multiply
// instead of divide.
Vector4 fogParameters(float fogStart, float fogEnd, float fogDensity)
{
    // Equal start and end would divide by zero; the linear factor then has no range to scale.
    const float rangeInverse = fogStart == fogEnd ? 0.0f : 1.0f / (fogEnd - fogStart);
    return {fogDensity, fogStart, fogEnd, rangeInverse};
}

const char* vertexFogFunction(FogMode fogMode)
{
    switch (fogMode)
    {
    case FOG_EXP:
        return "FFP_VertexFog_Exp";
    case FOG_EXP2:
        return "FFP_VertexFog_Exp2";
    case FOG_LINEAR:
        return "FFP_VertexFog_Linear";
    case FOG_NONE:
        break;
    }
    // FOG_NONE has no function. addFunctionInvocations returns before asking for one in that mode,
    // so this null is not handed to the builder.
    return nullptr;
}

const char* pixelFogFunction(FogMode fogMode)
{
    switch (fogMode)
    {
    case FOG_EXP:
        return "FFP_PixelFog_Exp";
    case FOG_EXP2:
        return "FFP_PixelFog_Exp2";
    case FOG_LINEAR:
        return "FFP_PixelFog_Linear";
    case FOG_NONE:
        break;
    }
    return nullptr;
}
} // namespace

const String FFPFog::Type = "FFP_Fog";

// A new stage starts with FOG_NONE, so the resolve, dependency and invocation steps succeed
// without adding anything until a mode is set.
FFPFog::FFPFog()
    : mCalcMode(CM_PER_VERTEX), mFogMode(FOG_NONE), mFogColourValue(ColourValue::White),
      mFogParamsValue(0, 0, 0, 0), mPassOverrideParams(false)
{
}

const String& FFPFog::getType() const
{
    return Type;
}

int FFPFog::getExecutionOrder() const
{
    return FSO_FOG;
}

void FFPFog::copyFrom(const SubRenderState& rhs)
{
    // The resolved parameters and the record of the last write are left out, because they describe
    // one particular set of programs. The scene context is copied as a pointer, so both stages
    // refer to the same one.
    const auto& other = static_cast<const FFPFog&>(rhs);
    mCalcMode = other.mCalcMode;
    mFogMode = other.mFogMode;
    mFogColourValue = other.mFogColourValue;
    mFogParamsValue = other.mFogParamsValue;
    mPassOverrideParams = other.mPassOverrideParams;
    mSceneContext = other.mSceneContext;
}

void FFPFog::setFogProperties(FogMode fogMode, const ColourValue& fogColour, float fogStart,
                              float fogEnd, float fogDensity)
{
    mFogMode = fogMode;
    mFogColourValue = fogColour;
    mFogParamsValue = fogParameters(fogStart, fogEnd, fogDensity);
}

bool FFPFog::preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass)
{
    const GenerationContext* context = TargetRenderState::getGenerationContext(renderState);
    // The context can be missing; the scene is then null, and a pass without its own fog gets a
    // default-constructed FogState.
    mSceneContext = context ? context->scene : nullptr;
    FogState fog;
    if (srcPass->getFogOverride())
    {
        fog = srcPass->getFogState();
        // Remembered for updateGpuProgramsParams, which has to read the same source, pass or
        // scene, that was chosen here.
        mPassOverrideParams = true;
    }
    else
    {
        if (mSceneContext)
            fog = mSceneContext->getFog();
        mPassOverrideParams = false;
    }
    setFogProperties(fog.mode, fog.colour, fog.start, fog.end, fog.density);

    // The generated programs fog the pass; the engine's own fog must not add to it. The values
    // stay on the pass for the per-object update.
    dstPass->setFog(true, FOG_NONE, fog.colour, fog.density, fog.start, fog.end);
    // The stage is kept even for FOG_NONE. The later steps test the mode themselves and add
    // nothing.
    return true;
}

bool FFPFog::resolveParameters(ProgramSet* programSet)
{
    // Returning here leaves the uniforms unresolved, and updateGpuProgramsParams relies on that
    // null to bind nothing.
    if (mFogMode == FOG_NONE)
        return true;

    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();
    Function* psMain = psProgram->getEntryPointFunction();

    if (!StageInputs::into(mWorldViewProjMatrix, StageInputs::worldViewProjMatrix(vsProgram)) ||
        !StageInputs::into(mVSInPos, StageInputs::objectPosition(vsMain)))
        return false;
    // The colour is a fragment uniform in both calculation modes, because the blend with the
    // fragment's colour happens there either way.
    mFogColour = psProgram->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gFogColor");
    if (!mFogColour)
        return false;
    mPSOutDiffuse = psMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                                   Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    if (!mPSOutDiffuse)
        return false;

    // Per pixel, the fog parameters live in the fragment program and the vertex program passes
    // only a depth. Per vertex, they live in the vertex program and the finished factor is passed.
    if (mCalcMode == CM_PER_PIXEL)
    {
        mFogParams = psProgram->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gFogParams");
        if (!mFogParams)
            return false;
        mVSOutDepth =
            vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                           Parameter::CONTENT_DEPTH_VIEW_SPACE, GCT_FLOAT1);
        if (!mVSOutDepth)
            return false;
        // The vertex output is requested with index -1, so the fragment input takes index and
        // content from the resolved output. That makes the two ends match, and it is why the
        // output has to come first.
        mPSInDepth = psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                   mVSOutDepth->getIndex(),
                                                   mVSOutDepth->getContent(), GCT_FLOAT1);
        return static_cast<bool>(mPSInDepth);
    }

    // The same member serves both modes, so the update code can write it without knowing which
    // program holds the uniform.
    mFogParams = vsProgram->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gFogParams");
    if (!mFogParams)
        return false;
    mVSOutFogFactor = vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                                     Parameter::CONTENT_NONE, GCT_FLOAT1);
    if (!mVSOutFogFactor)
        return false;
    mPSInFogFactor = psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                   mVSOutFogFactor->getIndex(),
                                                   mVSOutFogFactor->getContent(), GCT_FLOAT1);
    return static_cast<bool>(mPSInFogFactor);
}

bool FFPFog::resolveDependencies(ProgramSet* programSet)
{
    if (mFogMode == FOG_NONE)
        return true;
    programSet->getCpuVertexProgram()->addDependency("FFPLib_Fog");
    programSet->getCpuFragmentProgram()->addDependency("FFPLib_Common");
    // The vertex program calls a fog library function in both modes, the fragment program only in
    // per-pixel mode; per vertex it needs no more than FFP_Lerp.
    if (mCalcMode == CM_PER_PIXEL)
        programSet->getCpuFragmentProgram()->addDependency("FFPLib_Fog");
    return true;
}

bool FFPFog::addFunctionInvocations(ProgramSet* programSet)
{
    if (mFogMode == FOG_NONE)
        return true;

    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();

    if (mCalcMode == CM_PER_PIXEL)
    {
        InvocationBuilder(vsMain, "FFP_PixelFog_Depth", VertexGroup::kFog, 0)
            .in(mWorldViewProjMatrix)
            .in(mVSInPos)
            .out(mVSOutDepth);
        // The colour output is read and written in one call, so the stages that produce the colour
        // have to run in earlier groups.
        InvocationBuilder(psMain, pixelFogFunction(mFogMode), FragmentGroup::kFog, 0)
            .in(mPSInDepth)
            .in(mFogParams)
            .in(mFogColour)
            .in(mPSOutDiffuse)
            .out(mPSOutDiffuse);
    }
    else
    {
        InvocationBuilder(vsMain, vertexFogFunction(mFogMode), VertexGroup::kFog, 0)
            .in(mWorldViewProjMatrix)
            .in(mVSInPos)
            .in(mFogParams)
            .out(mVSOutFogFactor);

        // Fog tints the colour channels only; the fragment's alpha stays as it is, as on the
        // fixed-function path (and as the per-pixel fog functions keep it).
        InvocationBuilder(psMain, "FFP_Lerp", FragmentGroup::kFog, 0)
            .in(mFogColour, kMaskXYZ)
            .in(mPSOutDiffuse, kMaskXYZ)
            .in(mPSInFogFactor)
            .out(mPSOutDiffuse, kMaskXYZ);
    }
    return true;
}

void FFPFog::updateGpuProgramsParams(Renderable*, Pass* pass, const AutoParamDataSource*,
                                     const HashedVector<Light*>*)
{
    // Without resolved parameters (the stage was never built into programs) nothing is bound.
    if (mFogMode == FOG_NONE || !mFogParams)
        return;

    // A new serial means the uniform has been bound anew and may not hold the last values, so it
    // forces a write even when the fog is the same.
    const uint64 binding = mFogParams->getBindingSerial();
    FogState fog;
    if (mPassOverrideParams)
    {
        fog = pass->getFogState();
        // A pass's own fog is compared by value, as no revision is read for it here.
        if (binding == mWrittenBinding && sameFog(fog, mWrittenFog))
            return;
        // The uniforms are about to hold the pass's values, so the scene revision noted earlier no
        // longer describes them.
        mWrittenSceneFogRevision = 0;
    }
    else
    {
        // Without a scene to read, the values written last stay in the programs.
        const SceneManager* sceneManager =
            mSceneContext ? mSceneContext->getActiveSceneManager() : nullptr;
        if (sceneManager == nullptr)
            return;
        // The scene's fog changes between frames at most: objects after the first of a frame
        // compare a revision, not the values.
        if (binding == mWrittenBinding &&
            sceneManager->getFogRevision() == mWrittenSceneFogRevision)
            return;
        mWrittenSceneFogRevision = sceneManager->getFogRevision();
        fog = sceneManager->getFogState();
    }
    // Only colour and numbers follow the current fog. The mode in fog is not applied here, because
    // the fog function was fixed when the invocations were added.
    mFogParamsValue = fogParameters(fog.start, fog.end, fog.density);
    mFogColourValue = fog.colour;
    mFogParams->setValue(mFogParamsValue);
    mFogColour->setValue(mFogColourValue);
    // Recorded together with the binding after both uniforms are set; the next call compares
    // against this pair to decide whether it can return early.
    mWrittenFog = fog;
    mWrittenBinding = binding;
}

const String& FFPFogFactory::getType() const
{
    return FFPFog::Type;
}

namespace
{
constexpr ScriptWord<int> CALC_MODE_WORDS[] = {{"per_vertex", FFPFog::CM_PER_VERTEX},
                                               {"per_pixel", FFPFog::CM_PER_PIXEL}};
static_assert(std::size(CALC_MODE_WORDS) == 2, "one word per calculation mode");
constexpr ScriptGrammar::Value FOG_VALUES[] = {
    {"calculation mode", ScriptGrammar::VK_WORD, CALC_MODE_WORDS}};
} // namespace

// fog_stage ffp [calculation mode]
const ScriptGrammar::Line ScriptGrammar::FOG_LINE{"fog_stage", "ffp", &FFPFog::Type, FOG_VALUES, 0};

SubRenderState* FFPFogFactory::createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                              Pass*)
{
    const std::optional<ScriptGrammar::Reading> line =
        ScriptGrammar::read(compiler, prop, ScriptGrammar::FOG_LINE);
    if (!line)
        return nullptr;
    auto* fog = static_cast<FFPFog*>(SubRenderStateFactory::createInstance());
    // Without the optional word the new stage keeps the constructor's CM_PER_VERTEX. The line
    // "fog_stage ffp per_pixel" switches it.
    if (line->given(0))
        fog->setCalcMode(static_cast<FFPFog::CalcMode>(line->meaning(0)));
    return fog;
}

void FFPFogFactory::writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass*,
                                  Pass*)
{
    // The mode is passed on in every case, including the per-vertex default, so the written line
    // does not depend on what the default is.
    ScriptGrammar::LineWriter(ser, ScriptGrammar::FOG_LINE)
        .word(static_cast<const FFPFog*>(subRenderState)->getCalcMode());
}

SubRenderState* FFPFogFactory::createInstanceImpl()
{
    return new FFPFog;
}
} // namespace Vesk::Vantle
