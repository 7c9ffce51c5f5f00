/*
 * Lets a generated pass receive shadows from three depth-split shadow maps. One light-space
 * position and one depth travel from the vertex to the fragment program, where a shadow factor is
 * computed and applied to the diffuse and specular colours. preAddToRenderState appends the shadow
 * texture units and notes their indices; building the programs then resolves the parameters, binds
 * samplers to those indices and wires the calls. While rendering, updateGpuProgramsParams fills
 * the uniforms, taking the split distances from the material or, without any there, from the
 * scene. The list of per-map entries is the state these steps share, so it must hold its three
 * entries before the programs are built. The factory at the end translates between the stage and
 * its material script line.
 */
#include "VeskShaderExIntegratedPSSM3.h"

#include "VeskAutoParamDataSource.h"
#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskSceneManager.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"
#include "VeskShaderFunction.h"
#include "VeskShaderFunctionAtom.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskStringConverter.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <algorithm>
#include <cmath>

namespace Vesk::Vantle
{
// Both comparisons are strict because a template whose order equals a fixed-function position
// never joins a pass by linking.
static_assert(FSO_TEXTURING < kIntegratedPSSM3StageOrder && kIntegratedPSSM3StageOrder < FSO_FOG,
              "the shadow stage runs after texturing and before fog");

namespace
{
// The split points and the texture look-up take three shadow maps.
constexpr size_t kShadowMapCount = 3;

/// The first input of the semantic and index, else the first such local.
ParameterPtr inputOrLocal(const Function& function, Parameter::Semantic semantic, int index)
{
    if (ParameterPtr input =
            Function::getParameterBySemantic(function.getInputParameters(), semantic, index))
        return input;
    return Function::getParameterBySemantic(function.getLocalParameters(), semantic, index);
}

// Names a pass for log messages, for example "pass 0 of material 'Rock'". A pass without a
// technique or material yields the index alone.
String describePass(const Pass& pass)
{
    String where = "pass " + std::to_string(pass.getIndex());
    if (const Technique* technique = pass.getParent())
        if (const Material* material = technique->getParent())
            where += " of material '" + material->getName() + "'";
    return where;
}

// Joins the distances with single spaces for the log. The separator depends on whether text has
// been written yet, so there is no leading space and an empty list gives an empty string.
String describeSplits(const std::vector<Real>& points)
{
    String text;
    for (Real point : points)
        text += (text.empty() ? "" : " ") + StringConverter::toString(point);
    return text;
}

/// Whether a material's four distances select the same shadow maps as the scene's: the far
/// ends of the slices agree (the near distance is not used by the programs).
bool sameFarSplits(const std::vector<Real>& material, const std::vector<Real>& scene)
{
    // A different number of splits counts as disagreement, and the check also keeps the loop below
    // from reading past the end of the scene's list.
    if (material.size() != scene.size())
        return false;
    // The tolerance is relative, with a floor for distances under 1: at 200 a difference up to
    // 0.002 passes, at 0.5 up to 0.00001. This absorbs small rounding differences between a
    // distance given by the material and one computed by the scene.
    for (size_t i = 1; i < material.size(); ++i)
        if (std::abs(material[i] - scene[i]) >
            Real(1e-5) * std::max({std::abs(material[i]), std::abs(scene[i]), Real(1)}))
            return false;
    return true;
}
} // namespace

// The factory answers with this very string and the script line below keeps its address, so it has
// to remain a static object.
const String IntegratedPSSM3::Type = "SGX_IntegratedPSSM3";

IntegratedPSSM3::IntegratedPSSM3() = default;

const String& IntegratedPSSM3::getType() const
{
    return Type;
}

int IntegratedPSSM3::getExecutionOrder() const
{
    return kIntegratedPSSM3StageOrder;
}

// The cast relies on rhs being the same type, which operator= checks before settings are copied.
// Only the distances are taken over: sampler indices and resolved parameters belong to one pass
// and its programs, so each instance obtains its own. An empty list of fixed points stays empty,
// which keeps the copy following the scene.
void IntegratedPSSM3::copyFrom(const SubRenderState& rhs)
{
    const auto& other = static_cast<const IntegratedPSSM3&>(rhs);
    mFixedSplitPoints = other.mFixedSplitPoints;
    mShadowTextureParamsList.resize(other.mShadowTextureParamsList.size());
    for (size_t i = 0; i < mShadowTextureParamsList.size(); ++i)
        mShadowTextureParamsList[i].mMaxRange = other.mShadowTextureParamsList[i].mMaxRange;
}

// Fixes the splits for this material. Any count but four throws before a member changes, so
// earlier settings survive. With 1, 10, 50, 200 the three maps get the far ends 10, 50 and 200.
void IntegratedPSSM3::setSplitPoints(const std::vector<Real>& newSplitPoints)
{
    if (newSplitPoints.size() != kShadowMapCount + 1)
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "IntegratedPSSM3 sub render state supports only 4 split points",
                    "IntegratedPSSM3::setSplitPoints");
    mFixedSplitPoints = newSplitPoints;
    mShadowTextureParamsList.resize(kShadowMapCount);
    // points[0], the near distance, only bounds the first slice; the programs need the far ends.
    for (size_t i = 1; i < newSplitPoints.size(); ++i)
        mShadowTextureParamsList[i - 1].mMaxRange = newSplitPoints[i];
}

bool IntegratedPSSM3::preAddToRenderState(RenderState*, Pass* srcPass, Pass* dstPass)
{
    // Both refusals come before dstPass is touched, so a declined stage leaves no texture units
    // behind.
    if (!srcPass->getLightingEnabled())
        return false;
    const Technique* technique = srcPass->getParent();
    const Material* material = technique ? technique->getParent() : nullptr;
    if (!material || !material->getReceiveShadows())
        return false;
    // Without split points of its own the stage reads the scene's each frame.
    if (mShadowTextureParamsList.empty())
        mShadowTextureParamsList.resize(kShadowMapCount);
    // The name is stored as text because the log messages that use it are written later, during
    // rendering, when srcPass is not at hand. Clearing the checked distances makes the next update
    // evaluate the scene's splits afresh.
    mReceiverName = describePass(*srcPass);
    mCheckedSceneSplitPoints.clear();
    for (ShadowTextureParams& shadow : mShadowTextureParamsList)
    {
        // Units are appended in split order, nearest map first. With border addressing a look-up
        // outside a map returns white instead of stretching the texels at its edge.
        TextureUnitState* unit = dstPass->createTextureUnitState();
        unit->setContentType(TextureUnitState::CONTENT_SHADOW);
        unit->setTextureAddressingMode(TextureUnitState::TAM_BORDER);
        unit->setTextureBorderColour(ColourValue::White);
        // The index is that of the unit just appended: if the pass already had two, the maps get
        // 2, 3 and 4. resolveParameters binds each sampler to this number, so no unit may be
        // inserted or removed before these afterwards.
        shadow.mTextureSamplerIndex = static_cast<uint16>(dstPass->getNumTextureUnitStates() - 1);
    }
    return true;
}

// Gathers every parameter the invocations use; the first one missing ends the build of this stage.
// Vertex outputs are resolved before the fragment inputs that pair with them, since the input
// copies the output's index and content.
bool IntegratedPSSM3::resolveParameters(ProgramSet* programSet)
{
    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();
    Function* psMain = psProgram->getEntryPointFunction();

    // The position input and output are only looked up, not created, so an earlier stage must
    // already have declared them.
    mVSInPos = Function::getParameterBySemantic(vsMain->getInputParameters(),
                                                Parameter::SEMANTIC_POSITION, 0);
    if (!mVSInPos)
        return false;
    mVSOutPos = Function::getParameterBySemantic(vsMain->getOutputParameters(),
                                                 Parameter::SEMANTIC_POSITION, 0);
    if (!mVSOutPos)
        return false;
    mVSOutDepth = vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                                 Parameter::CONTENT_DEPTH_VIEW_SPACE, GCT_FLOAT1);
    if (!mVSOutDepth)
        return false;
    mPSInDepth = psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                               mVSOutDepth->getIndex(), mVSOutDepth->getContent(),
                                               GCT_FLOAT1);
    if (!mPSInDepth)
        return false;
    // Looked up by semantic and index, since the colour may reach this stage as an input or as a
    // local. addPSInvocation reads it and writes the shadowed result back to the same parameter.
    mPSDiffuse = inputOrLocal(*psMain, Parameter::SEMANTIC_COLOR, 0);
    if (!mPSDiffuse)
        return false;
    mPSOutDiffuse = psMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                                   Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    if (!mPSOutDiffuse)
        return false;
    mPSSpecular = inputOrLocal(*psMain, Parameter::SEMANTIC_COLOR, 1);
    if (!mPSSpecular)
        return false;
    mPSLocalShadowFactor =
        psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lShadowFactor", GCT_FLOAT1);
    if (!mPSLocalShadowFactor)
        return false;
    mPSSplitPoints = psProgram->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "pssm_split_points");
    if (!mPSSplitPoints)
        return false;
    // An auto-parameter, so updateGpuProgramsParams has no value to set for it.
    mPSDerivedSceneColour =
        psProgram->resolveAutoParameterInt(GpuProgramParameters::ACT_DERIVED_SCENE_COLOUR, 0);
    if (!mPSDerivedSceneColour)
        return false;

    // The only parameter here with per-object variability, because its value contains the object's
    // world matrix.
    mWorldTextureViewProj =
        vsProgram->resolveParameter(GCT_MATRIX_4X4, -1, GPV_PER_OBJECT, "world_texture_view_proj");
    if (!mWorldTextureViewProj)
        return false;
    // The transform writes four components into this local; only x, y and z go on to the fragment
    // program through the output resolved next.
    mVSLightPosition =
        vsMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lLightPosition", GCT_FLOAT4);
    if (!mVSLightPosition)
        return false;
    mVSOutLightPosition =
        vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                       Parameter::CONTENT_POSITION_LIGHT_SPACE0, GCT_FLOAT3);
    if (!mVSOutLightPosition)
        return false;
    mPSInLightPosition = psMain->resolveInputParameter(
        Parameter::SEMANTIC_TEXTURE_COORDINATES, mVSOutLightPosition->getIndex(),
        mVSOutLightPosition->getContent(), GCT_FLOAT3);
    if (!mPSInLightPosition)
        return false;

    for (size_t i = 0; i < mShadowTextureParamsList.size(); ++i)
    {
        ShadowTextureParams& shadow = mShadowTextureParamsList[i];
        // The first map has no scale or offset: the interpolated position is already in its space.
        // Its null mSplitScale is what updateSplitTransforms tests to skip it.
        if (i > 0)
        {
            shadow.mSplitScale =
                psProgram->resolveParameter(GCT_FLOAT3, -1, GPV_GLOBAL, "pssm_split_scale");
            shadow.mSplitOffset =
                psProgram->resolveParameter(GCT_FLOAT3, -1, GPV_GLOBAL, "pssm_split_offset");
            if (!shadow.mSplitScale || !shadow.mSplitOffset)
                return false;
        }
        shadow.mTextureSampler = psProgram->resolveParameter(
            GCT_SAMPLER2D, shadow.mTextureSamplerIndex, GPV_GLOBAL, "shadow_map");
        if (!shadow.mTextureSampler)
            return false;
        shadow.mInvTextureSize =
            psProgram->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "inv_shadow_texture_size");
        if (!shadow.mInvTextureSize)
            return false;
    }
    return true;
}

bool IntegratedPSSM3::resolveDependencies(ProgramSet* programSet)
{
    // The vertex part calls only FFP_ functions, so the shadow library is added to the fragment
    // program alone.
    programSet->getCpuVertexProgram()->addDependency("FFPLib_Common");
    Program* psProgram = programSet->getCpuFragmentProgram();
    psProgram->addDependency("FFPLib_Common");
    psProgram->addDependency("SGXLib_IntegratedPSSM");
    return true;
}

bool IntegratedPSSM3::addFunctionInvocations(ProgramSet* programSet)
{
    // The counter numbers the calls within the shadow group. It restarts for the fragment program
    // because that is a separate entry function with its own sequence.
    int internalCounter = 0;
    if (!addVSInvocation(programSet->getCpuVertexProgram()->getEntryPointFunction(),
                         VertexGroup::kShadow, internalCounter))
        return false;
    internalCounter = 0;
    return addPSInvocation(programSet->getCpuFragmentProgram(), FragmentGroup::kShadow,
                           internalCounter);
}

// Adds three calls numbered in the order they depend on each other: the transform fills
// mVSLightPosition before the last assignment reads it. The first call reads the projected
// position, so the group must run after the call that writes it.
bool IntegratedPSSM3::addVSInvocation(Function* vsMain, const int groupOrder, int& internalCounter)
{
    // The depth the fragment picks its split by: z of the projected position.
    InvocationBuilder(vsMain, "FFP_Assign", groupOrder, internalCounter++)
        .in(mVSOutPos, Operand::MASK_Z)
        .out(mVSOutDepth);

    // One position for the three maps (see SGX_ComputeShadowFactor_PSSM3); w is 1.
    InvocationBuilder(vsMain, "FFP_Transform", groupOrder, internalCounter++)
        .in(mWorldTextureViewProj)
        .in(mVSInPos)
        .out(mVSLightPosition);
    InvocationBuilder(vsMain, "FFP_Assign", groupOrder, internalCounter++)
        .in(mVSLightPosition, Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z)
        .out(mVSOutLightPosition);
    return true;
}

bool IntegratedPSSM3::addPSInvocation(Program* psProgram, const int groupOrder,
                                      int& internalCounter)
{
    // preAddToRenderState declines a stage without its three entries.
    if (mShadowTextureParamsList.size() < kShadowMapCount)
        return false;
    Function* psMain = psProgram->getEntryPointFunction();

    // Operands are positional and have to match the library function's signature: depth, split
    // points and position, then scale and offset for the second and third map, three samplers,
    // three inverse sizes, and the result. That makes thirteen inputs and one output.
    InvocationBuilder factor(psMain, "SGX_ComputeShadowFactor_PSSM3", groupOrder,
                             internalCounter++);
    factor.in(mPSInDepth).in(mPSSplitPoints).in(mPSInLightPosition);
    for (size_t i = 1; i < kShadowMapCount; ++i)
        factor.in(mShadowTextureParamsList[i].mSplitScale)
            .in(mShadowTextureParamsList[i].mSplitOffset);
    for (size_t i = 0; i < kShadowMapCount; ++i)
        factor.in(mShadowTextureParamsList[i].mTextureSampler);
    for (size_t i = 0; i < kShadowMapCount; ++i)
        factor.in(mShadowTextureParamsList[i].mInvTextureSize);
    factor.out(mPSLocalShadowFactor);

    // Overwrites the diffuse colour in place, so the copy to the output further down must keep a
    // higher number than this call.
    InvocationBuilder(psMain, "SGX_ApplyShadowFactor_Diffuse", groupOrder, internalCounter++)
        .in(mPSDerivedSceneColour)
        .in(mPSDiffuse)
        .in(mPSLocalShadowFactor)
        .out(mPSDiffuse);
    // The specular colour's rgb alone: its alpha is free for packing (OPL_PACKED).
    constexpr int kRGB = Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z;
    InvocationBuilder(psMain, "SGX_ModulateScalar", groupOrder, internalCounter++)
        .in(mPSLocalShadowFactor)
        .in(mPSSpecular, kRGB)
        .out(mPSSpecular, kRGB);
    // Puts the shadowed diffuse into the pass's colour output. The specular colour gets no such
    // copy here; its dimmed value stays in mPSSpecular.
    InvocationBuilder(psMain, "FFP_Assign", groupOrder, internalCounter++)
        .in(mPSDiffuse)
        .out(mPSOutDiffuse);
    return true;
}

// Runs for each object drawn, so an unchanged set of distances leaves at the first test. A new set
// updates the far ends, unless the material fixes its own, and may log one message about a
// mismatch.
void IntegratedPSSM3::followSceneSplitPoints(const AutoParamDataSource& source)
{
    const std::vector<Real>& scene = source.getShadowSplitPoints();
    if (scene.empty() || scene == mCheckedSceneSplitPoints)
        return;
    // Remembered before the early returns below, so a set that needs no message is not examined
    // again for the next object. With distances 1, 20, 100 the loop below picks entries 1, 2 and
    // 2, giving far ends 20, 100 and 100.
    mCheckedSceneSplitPoints = scene;
    if (mFixedSplitPoints.empty())
    {
        // A scene of fewer splits repeats its far distance: beyond it nothing is shadowed.
        for (size_t i = 0; i < mShadowTextureParamsList.size(); ++i)
            mShadowTextureParamsList[i].mMaxRange = scene[std::min(i + 1, scene.size() - 1)];
    }
    // Once for every set of distances a scene showed, however often scenes take turns.
    LogManager* log = LogManager::getSingletonPtr();
    // The far ends are already updated at this point, so a missing log or an earlier warning only
    // suppresses the message.
    if (!log || std::find(mWarnedSceneSplitPoints.begin(), mWarnedSceneSplitPoints.end(), scene) !=
                    mWarnedSceneSplitPoints.end())
        return;
    const SceneManager* sceneManager = source.getCurrentSceneManager();
    const String sceneName = sceneManager ? sceneManager->getDisplayName() : String("the scene");
    if (!mFixedSplitPoints.empty())
    {
        if (sameFarSplits(mFixedSplitPoints, scene))
            return;
        log->logMessage("IntegratedPSSM3: " + mReceiverName + " fixes its shadow splits at " +
                            describeSplits(mFixedSplitPoints) + " but " + sceneName +
                            " splits at " + describeSplits(scene) +
                            "; the material keeps its own (without split points it follows "
                            "the scene)",
                        LML_CRITICAL);
    }
    else if (scene.size() != kShadowMapCount + 1)
        log->logMessage("IntegratedPSSM3: " + sceneName + " renders " +
                            std::to_string(scene.size() - 1) + " shadow textures; " +
                            mReceiverName + " reads " + std::to_string(kShadowMapCount),
                        LML_CRITICAL);
    else
        return;
    // Reached only after a message was logged; sets that fit return earlier. copyFrom does not
    // copy this list, so each instance warns for itself.
    mWarnedSceneSplitPoints.push_back(scene);
}

// Refreshes what depends on the shadow projectors but not on the object. The caller runs it only
// when the projector revision has changed, which spares a matrix inverse per object.
void IntegratedPSSM3::updateSplitTransforms(const AutoParamDataSource& source)
{
    mProjectorRevision = source.getTextureProjectorRevision();
    mTextureViewProj = source.getTextureViewProjMatrix(0);
    // The maps differ from the first by their orthographic windows and depth ranges alone:
    // T_i = S_i T_0 with S_i a scale and an offset per axis.
    const Matrix4 fromFirst = mTextureViewProj.inverse();
    for (size_t i = 0; i < mShadowTextureParamsList.size(); ++i)
    {
        const ShadowTextureParams& shadow = mShadowTextureParamsList[i];
        shadow.mInvTextureSize->setValue(source.getInverseTextureSize(i));
        if (!shadow.mSplitScale)
            continue;
        // Multiplying by the inverse of the first map's matrix leaves S_i, which takes a position
        // from the first map's space to this one's. Only the diagonal and the last column are
        // used. With scale 0.25 and offset 0.375 on an axis, the coordinate 0.5 stays 0.5 and 0.1
        // becomes 0.4.
        const Matrix4 split = source.getTextureViewProjMatrix(i) * fromFirst;
        shadow.mSplitScale->setValue(Vector3(split[0][0], split[1][1], split[2][2]));
        shadow.mSplitOffset->setValue(Vector3(split[0][3], split[1][3], split[2][3]));
    }
}

void IntegratedPSSM3::updateGpuProgramsParams(Renderable*, Pass*, const AutoParamDataSource* source,
                                              const HashedVector<Light*>*)
{
    // Without resolved parameters (the stage was never built into programs) nothing is bound.
    if (!mPSSplitPoints)
        return;
    // Must precede the write of the split points below, which reads the far ends this call may
    // change.
    followSceneSplitPoints(*source);
    if (source->getTextureProjectorRevision() != mProjectorRevision)
        updateSplitTransforms(*source);
    // The matrix product applies the world matrix first, then the first map's projection. The
    // cached projection must be current, hence the revision check before this line.
    mWorldTextureViewProj->setValue(mTextureViewProj * source->getWorldMatrix());
    // x and y carry the far ends of the first two slices, z and w are zero: 10, 50, 200 is sent as
    // (10, 50, 0, 0).
    if (mShadowTextureParamsList.size() >= 2)
        mPSSplitPoints->setValue(Vector4(mShadowTextureParamsList[0].mMaxRange,
                                         mShadowTextureParamsList[1].mMaxRange, 0, 0));
}

const String& IntegratedPSSM3Factory::getType() const
{
    return IntegratedPSSM3::Type;
}

namespace
{
// The order is that of the script line: createInstance reads the values by index and writeInstance
// writes them in the same sequence.
constexpr ScriptGrammar::Value SPLIT_POINTS[] = {
    {"near distance", ScriptGrammar::VK_REAL},
    {"far distance of the first split", ScriptGrammar::VK_REAL},
    {"far distance of the second split", ScriptGrammar::VK_REAL},
    {"far distance of the third split", ScriptGrammar::VK_REAL}};
static_assert(std::size(SPLIT_POINTS) == kShadowMapCount + 1, "near, then each split's far end");
} // namespace

// integrated_pssm4 near far1 far2 far3; a line that does not fit is invalid parameters,
// whatever the fault. The keyword alone asks for the stage that follows the scene's splits.
const ScriptGrammar::Line ScriptGrammar::INTEGRATED_PSSM_LINE{
    "integrated_pssm4",      nullptr,
    &IntegratedPSSM3::Type,  SPLIT_POINTS,
    std::size(SPLIT_POINTS), ScriptCompiler::CE_INVALIDPARAMETERS};

// Yields a stage following the scene for the bare keyword, a stage with fixed splits for a
// complete line, and null otherwise.
SubRenderState* IntegratedPSSM3Factory::createInstance(ScriptCompiler* compiler,
                                                       PropertyAbstractNode* prop, Pass*)
{
    if (prop && prop->name() == ScriptGrammar::INTEGRATED_PSSM_LINE.keyword &&
        prop->values().empty())
        return SubRenderStateFactory::createInstance();
    const std::optional<ScriptGrammar::Reading> line =
        ScriptGrammar::read(compiler, prop, ScriptGrammar::INTEGRATED_PSSM_LINE);
    // The line is read completely before a stage is made, so a rejected one leaves no instance
    // recorded in the factory.
    if (!line)
        return nullptr;
    std::vector<Real> splitPoints;
    for (size_t i = 0; i < std::size(SPLIT_POINTS); ++i)
        splitPoints.push_back(line->real(i));
    // The base class creates the object through createInstanceImpl, which makes the downcast
    // valid. The table above supplies exactly four values, so setSplitPoints does not throw here.
    auto* stage = static_cast<IntegratedPSSM3*>(SubRenderStateFactory::createInstance());
    stage->setSplitPoints(splitPoints);
    return stage;
}

void IntegratedPSSM3Factory::writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState,
                                           Pass*, Pass*)
{
    // A stage that follows the scene's splits writes the keyword alone.
    const auto* stage = static_cast<const IntegratedPSSM3*>(subRenderState);
    ScriptGrammar::LineWriter line(ser, ScriptGrammar::INTEGRATED_PSSM_LINE);
    // Writes the near distance and the three far ends in the order createInstance reads them, so
    // an exported line gives back a stage with fixed splits.
    for (const Real distance : stage->getFixedSplitPoints())
        line.real(distance);
}

// Meant to be reached through createInstance, which records the new object; destroyInstance
// deletes only recorded ones.
SubRenderState* IntegratedPSSM3Factory::createInstanceImpl()
{
    return new IntegratedPSSM3;
}
} // namespace Vesk::Vantle
