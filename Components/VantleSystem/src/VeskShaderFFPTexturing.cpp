/*
 * Turns the texture units of a pass into program calls: the vertex program produces one coordinate
 * per unit, and the fragment program samples the texture and blends it into the output colour.
 * preAddToRenderState records the units and derives their types, resolveParameters then finds the
 * program parameters, and addFunctionInvocations emits the calls that use them. The units form a
 * chain through mPSOutDiffuse, where each blend leaves its result for the next unit to read as the
 * current colour. At run time updateGpuProgramsParams refreshes the matrices of units with a
 * projector. The factory at the end reads and writes the stage's script line.
 */
#include "VeskShaderFFPTexturing.h"

#include "VeskException.h"
#include "VeskFrustum.h"
#include "VeskPass.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderStageInputs.h"
#include "VeskTextureUnitState.h"

#include <algorithm>
#include <array>

namespace Vesk::Vantle
{
namespace
{
// The colour channels without alpha. Besides masking operands, this value tells
// addPSBlendInvocations that it is emitting a colour-only blend, so a separate colour blend has to
// pass exactly this mask.
constexpr int kXYZ = Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z;

/// How a blend operation orders its two arguments.
enum class BlendArguments
{
    // The call receives argument 1 alone. Argument 2 is still prepared by
    // addPSFunctionInvocations, which fills both sources before it looks at the operation.
    Arg1,
    Arg2,
    /// Arithmetic: argument 1, argument 2.
    Arg1Arg2,
    /// Interpolation and dot product: argument 2, argument 1.
    Arg2Arg1
};

/// The interpolation weight after the arguments, if any.
enum class BlendWeight
{
    None,
    DiffuseAlpha,
    TexelAlpha,
    // The alpha of the running result. For the first unit nothing has been blended yet, so the
    // interpolated diffuse alpha stands in for it.
    CurrentAlpha,
    // The blend mode's own factor, written into the program as a clamped constant, so a different
    // factor needs a different program.
    ManualFactor,
    DiffuseColour
};

/// Whether the stage clamps the operation's result to 0..1 itself, as GL's combiner clamps every
/// unit's output. The library's subtract is plain arithmetic (the normal-map stage subtracts
/// positions with it), so a unit's subtract is saturated after it; the library's colour-only add
/// keeps the unclamped colour sum the fixed-function path fogs (see FFPLib_Common), so a unit's
/// colour-only add is saturated too.
enum class BlendResult
{
    AsComputed,
    Saturated,
    // Adds the clamp only when the blend writes x, y and z without alpha. An add that covers all
    // four channels, or alpha alone, gets no extra call.
    SaturatedColourChannels
};

// One row describes a whole call: function name, order of the arguments, optional weight, and
// whether a clamp follows. For example, the blend_texture_alpha row used for colour gives FFP_Lerp
// with source2.xyz, source1.xyz, texel.w and then the output's xyz.
struct BlendOperation
{
    const char* function;
    BlendArguments arguments;
    BlendWeight weight;
    BlendResult result = BlendResult::AsComputed;
};

/// The library call of each blend operation, indexed by the engine's LayerBlendOperationEx.
constexpr std::array<BlendOperation, 15> kBlendOperations = {{
    {"FFP_Assign", BlendArguments::Arg1, BlendWeight::None},         // source1
    {"FFP_Assign", BlendArguments::Arg2, BlendWeight::None},         // source2
    {"FFP_Modulate", BlendArguments::Arg1Arg2, BlendWeight::None},   // modulate
    {"FFP_ModulateX2", BlendArguments::Arg1Arg2, BlendWeight::None}, // modulate_x2
    {"FFP_ModulateX4", BlendArguments::Arg1Arg2, BlendWeight::None}, // modulate_x4
    {"FFP_Add", BlendArguments::Arg1Arg2, BlendWeight::None,
     BlendResult::SaturatedColourChannels},                         // add
    {"FFP_AddSigned", BlendArguments::Arg1Arg2, BlendWeight::None}, // add_signed
    {"FFP_AddSmooth", BlendArguments::Arg1Arg2, BlendWeight::None}, // add_smooth
    {"FFP_Subtract", BlendArguments::Arg1Arg2, BlendWeight::None,
     BlendResult::Saturated},                                           // subtract
    {"FFP_Lerp", BlendArguments::Arg2Arg1, BlendWeight::DiffuseAlpha},  // blend_diffuse_alpha
    {"FFP_Lerp", BlendArguments::Arg2Arg1, BlendWeight::TexelAlpha},    // blend_texture_alpha
    {"FFP_Lerp", BlendArguments::Arg2Arg1, BlendWeight::CurrentAlpha},  // blend_current_alpha
    {"FFP_Lerp", BlendArguments::Arg2Arg1, BlendWeight::ManualFactor},  // blend_manual
    {"FFP_DotProduct", BlendArguments::Arg2Arg1, BlendWeight::None},    // dotproduct
    {"FFP_Lerp", BlendArguments::Arg2Arg1, BlendWeight::DiffuseColour}, // blend_diffuse_colour
}};
// The operation's numeric value is used directly as the row index, so 15 rows require the last
// enumerator to be 14. The check covers the count and not the order: rows must be kept in the
// order of the enumerators by hand.
static_assert(kBlendOperations.size() == LBX_BLEND_DIFFUSE_COLOUR + 1,
              "one entry per layer blend operation");

// One manual source is enough. The mode holds a separate manual colour and manual alpha for each
// argument, so comparing the sources alone cannot show that a colour blend and an alpha blend
// would read the same value.
bool isManual(const LayerBlendModeEx& mode)
{
    return mode.source1 == LBS_MANUAL || mode.source2 == LBS_MANUAL;
}

/// A manual colour, alpha or factor as a constant of the program: clamped to 0..1, as GL clamps
/// a unit's constant colour.
ParameterPtr manualConstant(float value)
{
    return ParameterFactory::createConstParamFloat(std::clamp(value, 0.0f, 1.0f));
}
} // namespace

// The builder's position table and the script line below store the address of this string and not
// a copy. Taking the address does not depend on the string having been constructed first, so the
// order in which the static objects are initialised does not matter there.
const String FFPTexturing::Type = "FFP_Texturing";

const String& FFPTexturing::getType() const
{
    return Type;
}

// The same order under which the builder's table lists this stage, and under which it looks for a
// custom stage that replaces it.
int FFPTexturing::getExecutionOrder() const
{
    return FSO_TEXTURING;
}

// Takes over the unit pointers and derives the rest again through setTextureUnit; parameters
// resolved for the other stage's programs are not copied. The argument must really be an
// FFPTexturing, since the cast is unchecked, and each of its units must already have been set,
// because setTextureUnit dereferences the pointer.
void FFPTexturing::copyFrom(const SubRenderState& rhs)
{
    const auto& other = static_cast<const FFPTexturing&>(rhs);
    setTextureUnitCount(static_cast<unsigned int>(other.mTextureUnitParamsList.size()));
    for (unsigned short i = 0; i < other.mTextureUnitParamsList.size(); ++i)
        setTextureUnit(i, other.mTextureUnitParamsList[i].mTextureUnitState);
}

// Accepts any pass whose units setTextureUnit accepts. A pass without units is accepted too: the
// list is then empty, and the later steps loop over nothing and succeed. An exception from
// setTextureUnit leaves through here to the builder.
bool FFPTexturing::preAddToRenderState(RenderState*, Pass* srcPass, Pass*)
{
    setTextureUnitCount(srcPass->getNumTextureUnitStates());
    for (unsigned short i = 0; i < srcPass->getNumTextureUnitStates(); ++i)
        setTextureUnit(i, srcPass->getTextureUnitState(i));
    return true;
}

// Must run before setTextureUnit, which rejects an index beyond this count. The loop is needed
// because resize initialises only the entries it adds, while entries that survive would keep the
// previous pass's unit and projector. The 2D defaults are what an unrecognised texture type ends
// up with.
void FFPTexturing::setTextureUnitCount(unsigned int count)
{
    mTextureUnitParamsList.resize(count);
    for (TextureUnitParams& params : mTextureUnitParamsList)
    {
        params.mTextureUnitState = nullptr;
        params.mTextureProjector = nullptr;
        params.mTextureSamplerIndex = 0;
        params.mTextureSamplerType = GCT_SAMPLER2D;
        params.mVSInTextureCoordinateType = GCT_FLOAT2;
        params.mVSOutTextureCoordinateType = GCT_FLOAT2;
    }
}

void FFPTexturing::setTextureUnit(unsigned short index, TextureUnitState* textureUnitState)
{
    if (index >= mTextureUnitParamsList.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "FFPTexturing unit index out of bounds !!!",
                    "FFPTexturing::setTextureUnit");
    // The stage samples in the fragment program alone, so a unit bound for vertex texture fetch is
    // refused before anything is recorded for it.
    if (textureUnitState->getBindingType() == TextureUnitState::BT_VERTEX)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "FFP Texture unit does not support vertex texture fetch !!!",
                    "FFPTexturing::setTextureUnit");

    TextureUnitParams& params = mTextureUnitParamsList[index];
    params.mTextureUnitState = textureUnitState;
    // The unit's index in the pass serves several purposes from here on: sampler index, texture
    // matrix index, order of the vertex calls, and the test for the first unit, whose index 0
    // means that there is no earlier result to read.
    params.mTextureSamplerIndex = index;

    // A value outside the engine's texture types keeps the sampler and input types.
    switch (textureUnitState->getTextureType())
    {
    case TEX_TYPE_1D:
        params.mTextureSamplerType = GCT_SAMPLER1D;
        params.mVSInTextureCoordinateType = GCT_FLOAT1;
        break;
    case TEX_TYPE_2D:
        params.mTextureSamplerType = GCT_SAMPLER2D;
        params.mVSInTextureCoordinateType = GCT_FLOAT2;
        break;
    case TEX_TYPE_3D:
        params.mTextureSamplerType = GCT_SAMPLER3D;
        params.mVSInTextureCoordinateType = GCT_FLOAT3;
        break;
    case TEX_TYPE_CUBE_MAP:
        params.mTextureSamplerType = GCT_SAMPLERCUBE;
        params.mVSInTextureCoordinateType = GCT_FLOAT3;
        break;
    }
    // Every type outputs as many components as it reads.
    params.mVSOutTextureCoordinateType = params.mVSInTextureCoordinateType;

    // The method has to be known before the output type is final, because projection and
    // perspective matrices both need a wider coordinate than the one read.
    params.mTexCoordCalcMethod = getTexCalcMethod(textureUnitState);
    // Projected coordinates keep their q component for the division while sampling.
    if (params.mTexCoordCalcMethod == TEXCALC_PROJECTIVE_TEXTURE)
        params.mVSOutTextureCoordinateType = GCT_FLOAT3;
    // The texture animations are affine, so the unit's static transform alone says whether its
    // matrix has a q.
    params.mProjectiveMatrix = params.mTexCoordCalcMethod != TEXCALC_PROJECTIVE_TEXTURE &&
                               !textureUnitState->getTextureTransform().isAffine();
    // The extra component carries q to the fragment program. A 2D unit reads two components and
    // outputs three; a cube or 3D unit reads three and outputs four. A 1D unit also outputs three.
    // Interpolating q and dividing per fragment keeps the perspective right, which a division per
    // vertex would not.
    if (params.mProjectiveMatrix)
        params.mVSOutTextureCoordinateType =
            params.mVSInTextureCoordinateType == GCT_FLOAT3 ? GCT_FLOAT4 : GCT_FLOAT3;
}

// Reduces the unit's effects to one way of producing coordinates. When several effects select a
// method, the one visited last in the map wins; a unit without such an effect reads its
// coordinates from the vertex.
TexCoordCalcMethod FFPTexturing::getTexCalcMethod(TextureUnitState* textureUnitState)
{
    TexCoordCalcMethod texCoordCalcMethod = TEXCALC_NONE;
    for (const auto& [type, effect] : textureUnitState->getEffects())
    {
        switch (type)
        {
        case TextureUnitState::ET_ENVIRONMENT_MAP:
            switch (effect.subtype)
            {
            case TextureUnitState::ENV_PLANAR:
                texCoordCalcMethod = TEXCALC_ENVIRONMENT_MAP_PLANAR;
                break;
            case TextureUnitState::ENV_CURVED:
                texCoordCalcMethod = TEXCALC_ENVIRONMENT_MAP;
                break;
            case TextureUnitState::ENV_REFLECTION:
                texCoordCalcMethod = TEXCALC_ENVIRONMENT_MAP_REFLECTION;
                break;
            case TextureUnitState::ENV_NORMAL:
                texCoordCalcMethod = TEXCALC_ENVIRONMENT_MAP_NORMAL;
                break;
            default:
                break;
            }
            break;
        case TextureUnitState::ET_PROJECTIVE_TEXTURE:
            texCoordCalcMethod = TEXCALC_PROJECTIVE_TEXTURE;
            break;
        // These effects move existing coordinates and do not generate new ones. They act through
        // the texture matrix, which needsTextureMatrix requests for them, so the method found so
        // far stays as it is.
        case TextureUnitState::ET_UVSCROLL:
        case TextureUnitState::ET_USCROLL:
        case TextureUnitState::ET_VSCROLL:
        case TextureUnitState::ET_ROTATE:
        case TextureUnitState::ET_TRANSFORM:
            break;
        }
    }
    return texCoordCalcMethod;
}

// Any of the listed effects asks for the matrix even if it is identity at this moment, since an
// animation can change it later. Without effects the static transform decides. An identity
// transform is affine, so a unit flagged with mProjectiveMatrix always passes this test and has
// its matrix when the vertex calls are built.
bool FFPTexturing::needsTextureMatrix(TextureUnitState* textureUnitState)
{
    for (const auto& [type, effect] : textureUnitState->getEffects())
    {
        switch (type)
        {
        case TextureUnitState::ET_ENVIRONMENT_MAP:
        case TextureUnitState::ET_PROJECTIVE_TEXTURE:
        case TextureUnitState::ET_UVSCROLL:
        case TextureUnitState::ET_USCROLL:
        case TextureUnitState::ET_VSCROLL:
        case TextureUnitState::ET_ROTATE:
        case TextureUnitState::ET_TRANSFORM:
            return true;
        }
    }
    return textureUnitState->getTextureTransform() != Matrix4::IDENTITY;
}

// The uniforms of a unit come before its function parameters: resolveFunctionsParams looks at
// mTextureMatrix to decide whether the output coordinate may be shared. The first parameter that
// cannot be resolved ends the whole step with false.
bool FFPTexturing::resolveParameters(ProgramSet* programSet)
{
    for (TextureUnitParams& params : mTextureUnitParamsList)
    {
        if (!resolveUniformParams(&params, programSet))
            return false;
        if (!resolveFunctionsParams(&params, programSet))
            return false;
    }
    return true;
}

bool FFPTexturing::resolveUniformParams(TextureUnitParams* textureUnitParams,
                                        ProgramSet* programSet)
{
    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();

    textureUnitParams->mTextureSampler = psProgram->resolveParameter(
        textureUnitParams->mTextureSamplerType, textureUnitParams->mTextureSamplerIndex, GPV_GLOBAL,
        "gTextureSampler");
    if (!textureUnitParams->mTextureSampler)
        return false;

    // Where no matrix is needed the parameter stays unset, and later code uses that as its signal:
    // the coordinate is then passed on with FFP_Assign, and its output can be shared between
    // units.
    if (needsTextureMatrix(textureUnitParams->mTextureUnitState))
    {
        textureUnitParams->mTextureMatrix = vsProgram->resolveAutoParameterInt(
            GpuProgramParameters::ACT_TEXTURE_MATRIX, textureUnitParams->mTextureSamplerIndex);
        if (!textureUnitParams->mTextureMatrix)
            return false;
    }

    using namespace StageInputs;

    switch (textureUnitParams->mTexCoordCalcMethod)
    {
    case TEXCALC_NONE:
        return true;
    // The lookup by normal needs no world position, so the plain world matrix is left out here.
    // The matrices are members of the stage and not of the unit, so units that need the same one
    // read the same member.
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        return into(mWorldITMatrix, inverseTransposeWorldMatrix(vsProgram)) &&
               into(mViewMatrix, viewMatrix(vsProgram));
    // A sphere map reflects the eye-to-vertex direction, so it needs the world position just
    // like a reflection map; without it the generated coordinates drift from the
    // fixed-function ones away from the view axis.
    case TEXCALC_ENVIRONMENT_MAP:
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        return into(mWorldMatrix, worldMatrix(vsProgram)) &&
               into(mWorldITMatrix, inverseTransposeWorldMatrix(vsProgram)) &&
               into(mViewMatrix, viewMatrix(vsProgram));
    case TEXCALC_PROJECTIVE_TEXTURE:
    {
        // The world matrix stays separate from the projector's matrix: the vertex program applies
        // the first to reach world space and the second to go on to image space.
        if (!into(mWorldMatrix, worldMatrix(vsProgram)))
            return false;
        textureUnitParams->mTextureViewProjImageMatrix =
            vsProgram->resolveParameter(GCT_MATRIX_4X4, -1, GPV_LIGHTS, "gTexViewProjImageMatrix");
        if (!textureUnitParams->mTextureViewProjImageMatrix)
            return false;

        const TextureUnitState::EffectMap& effects =
            textureUnitParams->mTextureUnitState->getEffects();
        // The frustum is only remembered here; its matrix is computed in updateGpuProgramsParams.
        // A projective effect without a frustum makes the step fail, as there would be nothing to
        // compute the matrix from.
        const auto projective = effects.find(TextureUnitState::ET_PROJECTIVE_TEXTURE);
        if (projective != effects.end())
            textureUnitParams->mTextureProjector = projective->second.frustum;
        return textureUnitParams->mTextureProjector != nullptr;
    }
    }
    return true;
}

bool FFPTexturing::resolveFunctionsParams(TextureUnitParams* textureUnitParams,
                                          ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();
    // The coordinate set is independent of the unit's index: units 0 and 3 may both read set 0.
    // The content value is found by addition, which relies on the texture coordinate contents
    // being numbered consecutively, so set 2 gives CONTENT_TEXTURE_COORDINATE0 + 2.
    const unsigned int coordSet = textureUnitParams->mTextureUnitState->getTextureCoordSet();
    const auto coordSetContent =
        static_cast<Parameter::Content>(Parameter::CONTENT_TEXTURE_COORDINATE0 + coordSet);

    using StageInputs::into;
    // Normal and position are resolved on demand, so a pass that uses plain coordinates does not
    // make the vertex program ask for inputs this stage would not read.
    const auto resolveNormal = [&]
    { return into(mVSInputNormal, StageInputs::objectNormal(vsMain)); };
    const auto resolvePosition = [&]
    { return into(mVSInputPos, StageInputs::objectPosition(vsMain)); };

    switch (textureUnitParams->mTexCoordCalcMethod)
    {
    case TEXCALC_NONE:
        textureUnitParams->mVSInputTexCoord = vsMain->resolveInputParameter(
            Parameter::SEMANTIC_TEXTURE_COORDINATES, static_cast<int>(coordSet), coordSetContent,
            textureUnitParams->mVSInTextureCoordinateType);
        if (!textureUnitParams->mVSInputTexCoord)
            return false;
        break;
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        if (!resolveNormal())
            return false;
        break;
    case TEXCALC_ENVIRONMENT_MAP:
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        if (!resolveNormal() || !resolvePosition())
            return false;
        break;
    case TEXCALC_PROJECTIVE_TEXTURE:
        if (!resolvePosition())
            return false;
        break;
    }

    // Only untransformed copies of a coordinate set carry its content: such outputs are shared
    // between units reading the same set.
    const Parameter::Content outputContent =
        textureUnitParams->mTexCoordCalcMethod == TEXCALC_NONE && !textureUnitParams->mTextureMatrix
            ? coordSetContent
            : Parameter::CONTENT_NONE;

    // The index -1 leaves the choice of the slot to the function, which is why the fragment input
    // below reads the index back from the resolved output instead of using the unit's index.
    textureUnitParams->mVSOutputTexCoord =
        vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1, outputContent,
                                       textureUnitParams->mVSOutTextureCoordinateType);
    if (!textureUnitParams->mVSOutputTexCoord)
        return false;

    // Index, content and type all follow the vertex output, so that the two programs agree on the
    // interpolated value. A projected 2D unit therefore arrives as three components here as well.
    textureUnitParams->mPSInputTexCoord = psMain->resolveInputParameter(
        Parameter::SEMANTIC_TEXTURE_COORDINATES, textureUnitParams->mVSOutputTexCoord->getIndex(),
        textureUnitParams->mVSOutputTexCoord->getContent(),
        textureUnitParams->mVSOutTextureCoordinateType);
    if (!textureUnitParams->mPSInputTexCoord)
        return false;

    // The colours the colour stage declared, as inputs or as constructed locals.
    if (!into(mPSDiffuse, StageInputs::fragmentColour(psMain, Parameter::CONTENT_COLOR_DIFFUSE)) ||
        !into(mPSSpecular, StageInputs::fragmentColour(psMain, Parameter::CONTENT_COLOR_SPECULAR)))
        return false;

    // The units share this one output. It is the result of the stage and also the running colour
    // that units after the first read as their current source.
    mPSOutDiffuse = psMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                                   Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    return static_cast<bool>(mPSOutDiffuse);
}

// Both programs call library functions: the vertex program to pass on, transform or generate
// coordinates, the fragment program to sample and blend.
bool FFPTexturing::resolveDependencies(ProgramSet* programSet)
{
    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();
    vsProgram->addDependency("FFPLib_Common");
    vsProgram->addDependency("FFPLib_Texturing");
    psProgram->addDependency("FFPLib_Common");
    psProgram->addDependency("FFPLib_Texturing");
    return true;
}

bool FFPTexturing::addFunctionInvocations(ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();
    // One counter runs through the fragment calls of all units, so the calls of unit 1 are
    // numbered after those of unit 0, whose result they may read. With a plain modulate shared by
    // colour and alpha, unit 0 takes 0 for the sample, 1 and 2 for the sources and 3 for the
    // blend; unit 1 starts at 4. Restarting it per unit would interleave the chain.
    int internalCounter = 0;
    for (TextureUnitParams& params : mTextureUnitParamsList)
    {
        if (!addVSFunctionInvocations(&params, vsMain))
            return false;
        if (!addPSFunctionInvocations(&params, psMain, internalCounter))
            return false;
    }
    return true;
}

bool FFPTexturing::addVSFunctionInvocations(TextureUnitParams* textureUnitParams, Function* vsMain)
{
    // Vertex calls are ordered by the unit's index and need no running counter, because units do
    // not read each other's coordinates.
    const int internalOrder = textureUnitParams->mTextureSamplerIndex;
    const auto call = [vsMain, internalOrder](const char* name)
    { return InvocationBuilder(vsMain, name, VertexGroup::kTexturing, internalOrder); };
    // The optional matrix belongs after the view matrix and before the normal. The builder appends
    // arguments in the order of the calls, so this has to be invoked at that point in the chain.
    const auto matrixIfAny = [textureUnitParams](InvocationBuilder& invocation)
    {
        if (textureUnitParams->mTextureMatrix)
            invocation.in(textureUnitParams->mTextureMatrix);
    };

    // This case goes first, because the calls in the switch below would not produce the q
    // component that the widened output type has room for.
    if (textureUnitParams->mProjectiveMatrix)
        return addVSProjectiveMatrixInvocations(textureUnitParams, vsMain);

    switch (textureUnitParams->mTexCoordCalcMethod)
    {
    case TEXCALC_NONE:
        if (textureUnitParams->mTextureMatrix)
            call("FFP_TransformTexCoord")
                .in(textureUnitParams->mTextureMatrix)
                .in(textureUnitParams->mVSInputTexCoord)
                .out(textureUnitParams->mVSOutputTexCoord);
        else
            call("FFP_Assign")
                .in(textureUnitParams->mVSInputTexCoord)
                .out(textureUnitParams->mVSOutputTexCoord);
        break;
    case TEXCALC_ENVIRONMENT_MAP:
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
    {
        // Sphere and reflection maps read the same inputs.
        InvocationBuilder envMap =
            call(textureUnitParams->mTexCoordCalcMethod == TEXCALC_ENVIRONMENT_MAP_REFLECTION
                     ? "FFP_GenerateTexCoord_EnvMap_Reflect"
                     : "FFP_GenerateTexCoord_EnvMap_Sphere");
        envMap.in(mWorldMatrix).in(mWorldITMatrix).in(mViewMatrix);
        matrixIfAny(envMap);
        envMap.in(mVSInputNormal).in(mVSInputPos).out(textureUnitParams->mVSOutputTexCoord);
        break;
    }
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
    {
        InvocationBuilder normal = call("FFP_GenerateTexCoord_EnvMap_Normal");
        normal.in(mWorldITMatrix).in(mViewMatrix);
        matrixIfAny(normal);
        normal.in(mVSInputNormal).out(textureUnitParams->mVSOutputTexCoord);
        break;
    }
    case TEXCALC_PROJECTIVE_TEXTURE:
        call("FFP_GenerateTexCoord_Projection")
            .in(mWorldMatrix)
            .in(textureUnitParams->mTextureViewProjImageMatrix)
            .in(mVSInputPos)
            .out(textureUnitParams->mVSOutputTexCoord);
        break;
    }
    return true;
}

bool FFPTexturing::addVSProjectiveMatrixInvocations(TextureUnitParams* textureUnitParams,
                                                    Function* vsMain)
{
    const int internalOrder = textureUnitParams->mTextureSamplerIndex;
    const auto call = [vsMain, internalOrder](const char* name)
    { return InvocationBuilder(vsMain, name, VertexGroup::kTexturing, internalOrder); };

    // The coordinate before the matrix: the input, or (s, t, r) as generated without a matrix.
    const TexCoordCalcMethod method = textureUnitParams->mTexCoordCalcMethod;
    // Generated coordinates go to a local first, since the matrix has to be applied to them in a
    // second call. Coordinates read from the vertex need no such step and go straight into the
    // transform.
    const ParameterPtr coordinate =
        method == TEXCALC_NONE ? textureUnitParams->mVSInputTexCoord
                               : vsMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                               Parameter::CONTENT_NONE, GCT_FLOAT3);
    switch (method)
    {
    case TEXCALC_NONE:
        break;
    case TEXCALC_ENVIRONMENT_MAP:
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        call(method == TEXCALC_ENVIRONMENT_MAP_REFLECTION ? "FFP_GenerateTexCoord_EnvMap_Reflect"
                                                          : "FFP_GenerateTexCoord_EnvMap_Sphere")
            .in(mWorldMatrix)
            .in(mWorldITMatrix)
            .in(mViewMatrix)
            .in(mVSInputNormal)
            .in(mVSInputPos)
            .out(coordinate);
        break;
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        call("FFP_GenerateTexCoord_EnvMap_Normal")
            .in(mWorldITMatrix)
            .in(mViewMatrix)
            .in(mVSInputNormal)
            .out(coordinate);
        break;
    // The caller does not get here with this method, because setTextureUnit never sets
    // mProjectiveMatrix for a projective texture. If that rule changes, the result is a failed
    // build and not a wrong coordinate.
    case TEXCALC_PROJECTIVE_TEXTURE:
        return false;
    }
    // This call reads what the generating call wrote. Both carry the same internal order, so the
    // number does not separate them and the sequence in which they are added has to stay.
    call("FFP_TransformTexCoordProj")
        .in(textureUnitParams->mTextureMatrix)
        .in(coordinate)
        .out(textureUnitParams->mVSOutputTexCoord);
    return true;
}

// ---- fragment program: sampling and blending ----

bool FFPTexturing::addPSFunctionInvocations(TextureUnitParams* textureUnitParams, Function* psMain,
                                            int& internalCounter)
{
    const LayerBlendModeEx& colourBlend =
        textureUnitParams->mTextureUnitState->getColourBlendMode();
    const LayerBlendModeEx& alphaBlend = textureUnitParams->mTextureUnitState->getAlphaBlendMode();
    const int samplerIndex = textureUnitParams->mTextureSamplerIndex;

    ParameterPtr texel =
        psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "texel", GCT_FLOAT4);
    // The dividing version of the sampler is used for both sources of a q component: a projector
    // and a perspective texture matrix. It must match the choice of output type in setTextureUnit.
    InvocationBuilder(psMain,
                      textureUnitParams->mTexCoordCalcMethod == TEXCALC_PROJECTIVE_TEXTURE ||
                              textureUnitParams->mProjectiveMatrix
                          ? "FFP_SampleTextureProj"
                          : "FFP_SampleTexture",
                      FragmentGroup::kTexturing, internalCounter++)
        .in(textureUnitParams->mTextureSampler)
        .in(textureUnitParams->mPSInputTexCoord)
        .out(texel);

    ParameterPtr source1 =
        psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "source1", GCT_FLOAT4);
    addPSArgumentInvocations(psMain, source1, texel, samplerIndex, colourBlend.source1,
                             colourBlend.colourArg1, colourBlend.alphaArg1, false,
                             FragmentGroup::kTexturing, internalCounter);
    ParameterPtr source2 =
        psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "source2", GCT_FLOAT4);
    addPSArgumentInvocations(psMain, source2, texel, samplerIndex, colourBlend.source2,
                             colourBlend.colourArg2, colourBlend.alphaArg2, false,
                             FragmentGroup::kTexturing, internalCounter);

    // One blend serves colour and alpha when both would compute the same from the same
    // sources; manual sources carry different values for the two, so they always split.
    const bool sameBlend = colourBlend.operation == alphaBlend.operation &&
                           colourBlend.source1 == alphaBlend.source1 &&
                           colourBlend.source2 == alphaBlend.source2 && !isManual(colourBlend) &&
                           !isManual(alphaBlend);

    // Colour goes first and, when alpha has its own blend, writes x, y and z only. The alpha blend
    // that follows can then still read the previous unit's alpha from the output. With modulate of
    // texture and current in both modes, a single call covers all four channels.
    addPSBlendInvocations(psMain, source1, source2, texel, samplerIndex, colourBlend,
                          FragmentGroup::kTexturing, internalCounter,
                          sameBlend ? static_cast<int>(Operand::MASK_ALL) : kXYZ);
    if (!sameBlend)
    {
        // The two source locals are reused for alpha, so this must come after the colour blend has
        // read them. The true flag makes a manual source use the alpha value instead of the
        // colour.
        addPSArgumentInvocations(psMain, source1, texel, samplerIndex, alphaBlend.source1,
                                 alphaBlend.colourArg1, alphaBlend.alphaArg1, true,
                                 FragmentGroup::kTexturing, internalCounter);
        addPSArgumentInvocations(psMain, source2, texel, samplerIndex, alphaBlend.source2,
                                 alphaBlend.colourArg2, alphaBlend.alphaArg2, true,
                                 FragmentGroup::kTexturing, internalCounter);
        addPSBlendInvocations(psMain, source1, source2, texel, samplerIndex, alphaBlend,
                              FragmentGroup::kTexturing, internalCounter, Operand::MASK_W);
    }
    return true;
}

void FFPTexturing::addPSArgumentInvocations(Function* psMain, ParameterPtr arg, ParameterPtr texel,
                                            int samplerIndex, LayerBlendSource blendSrc,
                                            const ColourValue& colourValue, float alphaValue,
                                            bool isAlphaArgument, const int groupOrder,
                                            int& internalCounter)
{
    const auto assign = [&](const ParameterPtr& source)
    { InvocationBuilder(psMain, "FFP_Assign", groupOrder, internalCounter++).in(source).out(arg); };
    // A value outside the engine's blend sources leaves the argument as it is.
    switch (blendSrc)
    {
    // The current colour is the previous unit's result. The first unit has no predecessor and the
    // output is not written yet, so it starts from the diffuse colour.
    case LBS_CURRENT:
        assign(samplerIndex == 0 ? mPSDiffuse : mPSOutDiffuse);
        break;
    case LBS_TEXTURE:
        assign(texel);
        break;
    case LBS_DIFFUSE:
        assign(mPSDiffuse);
        break;
    case LBS_SPECULAR:
        assign(mPSSpecular);
        break;
    case LBS_MANUAL:
    {
        // An alpha argument is built from one constant and a colour argument from four. For
        // example, a manual colour of (1.5, 0.5, 0, 1) becomes the constants 1, 0.5, 0 and 1.
        InvocationBuilder construct(psMain, "FFP_Construct", groupOrder, internalCounter++);
        if (isAlphaArgument)
            construct.in(manualConstant(alphaValue));
        else
            for (float component : {colourValue.r, colourValue.g, colourValue.b, colourValue.a})
                construct.in(manualConstant(component));
        construct.out(arg);
        break;
    }
    }
}

void FFPTexturing::addPSBlendInvocations(Function* psMain, ParameterPtr arg1, ParameterPtr arg2,
                                         ParameterPtr texel, int samplerIndex,
                                         const LayerBlendModeEx& blendMode, const int groupOrder,
                                         int& internalCounter, int targetChannels)
{
    // Converting to an unsigned type lets one comparison reject values on both sides of the table.
    // A rejected operation adds no call and uses no number of the counter, so the output keeps
    // what it held before.
    const auto operationIndex = static_cast<size_t>(blendMode.operation);
    if (operationIndex >= kBlendOperations.size())
        return;
    const BlendOperation& operation = kBlendOperations[operationIndex];

    // Arguments, weight and output are appended in exactly the order in which the library function
    // takes them. The arguments and the output share one channel mask, so that a colour blend
    // works on three components and an alpha blend on one.
    InvocationBuilder invocation(psMain, operation.function, groupOrder, internalCounter++);
    switch (operation.arguments)
    {
    case BlendArguments::Arg1:
        invocation.in(arg1, targetChannels);
        break;
    case BlendArguments::Arg2:
        invocation.in(arg2, targetChannels);
        break;
    case BlendArguments::Arg1Arg2:
        invocation.in(arg1, targetChannels);
        invocation.in(arg2, targetChannels);
        break;
    case BlendArguments::Arg2Arg1:
        invocation.in(arg2, targetChannels);
        invocation.in(arg1, targetChannels);
        break;
    }
    switch (operation.weight)
    {
    case BlendWeight::None:
        break;
    case BlendWeight::DiffuseAlpha:
        invocation.in(mPSDiffuse, Operand::MASK_W);
        break;
    case BlendWeight::TexelAlpha:
        invocation.in(texel, Operand::MASK_W);
        break;
    case BlendWeight::CurrentAlpha:
        // The same rule as for the current source in addPSArgumentInvocations; the two have to
        // agree on what counts as current for the first unit.
        invocation.in(samplerIndex == 0 ? mPSDiffuse : mPSOutDiffuse, Operand::MASK_W);
        break;
    case BlendWeight::ManualFactor:
        invocation.in(manualConstant(blendMode.factor));
        break;
    case BlendWeight::DiffuseColour:
        invocation.in(mPSDiffuse);
        break;
    }
    invocation.out(mPSOutDiffuse, targetChannels);

    // GL's combiner clamps every unit's result before the next unit reads it.
    const bool saturate =
        operation.result == BlendResult::Saturated ||
        (operation.result == BlendResult::SaturatedColourChannels && targetChannels == kXYZ);
    // The clamp takes the next number of the counter, which places it right after its blend, and
    // it touches only the channels that were just written. A subtract of 0.2 and 0.5 thus reaches
    // the next unit as 0 and not as -0.3.
    if (saturate)
    {
        InvocationBuilder(psMain, "FFP_Saturate", groupOrder, internalCounter++)
            .in(mPSOutDiffuse, targetChannels)
            .out(mPSOutDiffuse, targetChannels);
    }
}

void FFPTexturing::updateGpuProgramsParams(Renderable*, Pass*, const AutoParamDataSource*,
                                           const HashedVector<Light*>*)
{
    for (TextureUnitParams& params : mTextureUnitParamsList)
    {
        // Units without a projector have nothing to refresh. The parameter is tested as well,
        // because it stays unset until resolveUniformParams has run.
        if (params.mTextureProjector == nullptr || !params.mTextureViewProjImageMatrix)
            continue;
        // The projector may move between objects, so the matrix is built from it each time.
        const Matrix4 viewProjImage = Matrix4::CLIPSPACE2DTOIMAGESPACE *
                                      params.mTextureProjector->getProjectionMatrix() *
                                      params.mTextureProjector->getViewMatrix();
        // The product applies from right to left: world to the projector's view, then its
        // projection, then clip space to image space. Changing the order of the factors would
        // change the result.
        params.mTextureViewProjImageMatrix->setValue(viewProjImage);
    }
}

// Uses the same condition as the loop in updateGpuProgramsParams, so it is true exactly when that
// method would set at least one matrix. The two conditions must be changed together, or a moving
// projector could be left with an old matrix.
bool FFPTexturing::updatesPerObject() const
{
    return std::any_of(mTextureUnitParamsList.begin(), mTextureUnitParamsList.end(),
                       [](const TextureUnitParams& params) {
                           return params.mTextureProjector != nullptr &&
                                  params.mTextureViewProjImageMatrix;
                       });
}

const String& FFPTexturingFactory::getType() const
{
    return FFPTexturing::Type;
}

// texturing_stage ffp
const ScriptGrammar::Line ScriptGrammar::TEXTURING_LINE{
    "texturing_stage", "ffp", &FFPTexturing::Type, {}, 0};

// The line carries no settings beyond its two words, so the new stage is still empty; its units
// come from the pass in preAddToRenderState. A line that does not match gives null and no stage.
SubRenderState* FFPTexturingFactory::createInstance(ScriptCompiler* compiler,
                                                    PropertyAbstractNode* prop, Pass*)
{
    if (ScriptGrammar::read(compiler, prop, ScriptGrammar::TEXTURING_LINE))
        return SubRenderStateFactory::createInstance();
    return nullptr;
}

// The text is fixed, so neither the stage nor the passes are consulted. The writer is a temporary
// that ends with the statement, as there are no further values to add.
void FFPTexturingFactory::writeInstance(MaterialSerializer* ser, SubRenderState*, Pass*, Pass*)
{
    ScriptGrammar::LineWriter(ser, ScriptGrammar::TEXTURING_LINE);
}

SubRenderState* FFPTexturingFactory::createInstanceImpl()
{
    return new FFPTexturing;
}
} // namespace Vesk::Vantle
