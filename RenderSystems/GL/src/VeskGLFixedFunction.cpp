/*
 * Drives GL's fixed-function pipeline from a pass's state: projection, lighting, texture units and
 * fog. Each of these blocks is first reduced to a plain value, compared with the one held from an
 * earlier draw, and emitted only when it differs or filtering is off. The modelview matrix ties
 * the steps together: lights and eye planes must be given while it holds the view matrix alone,
 * and the view-world product replaces it afterwards. disable() switches lighting, fog and units
 * off and forgets their held values, so the next apply() emits them again.
 */
#include "VeskGLFixedFunction.h"

#include "VeskFrustum.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLSamplerState.h"
#include "VeskGLTexture.h"
#include "VeskLight.h"
#include "VeskMath.h"
#include "VeskPass.h"
#include "VeskTextureUnitState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

namespace Vesk
{
namespace
{
// The glColorMaterial mode for a tracking set; GL tracks one colour (or ambient and diffuse).
GLenum colourMaterialMode(TrackVertexColourType tracking)
{
    // The flags form a set but glColorMaterial takes one mode, so the order of the tests is a
    // priority: diffuse with specular gives GL_DIFFUSE, and specular is not tracked. The set must
    // not be empty, since whatever matches no test ends as GL_EMISSION.
    if ((tracking & TVC_AMBIENT) && (tracking & TVC_DIFFUSE))
        return GL_AMBIENT_AND_DIFFUSE;
    if (tracking & TVC_DIFFUSE)
        return GL_DIFFUSE;
    if (tracking & TVC_AMBIENT)
        return GL_AMBIENT;
    if (tracking & TVC_SPECULAR)
        return GL_SPECULAR;
    return GL_EMISSION;
}

// ---- texture combine ----

enum class Arg2
{
    None,
    Constant,     // arg0 is the white constant (add smooth)
    Primary,      // the diffuse colour's alpha (or colour)
    Texture,      // the texel's alpha
    Previous,     // the current colour's alpha
    ManualFactor, // the constant's alpha holds the factor
};

struct CombineEntry
{
    LayerBlendOperationEx operation;
    GLint mode;
    bool usesSource2;
    Arg2 interpolator;
    bool interpolatorIsColour; // blend by colour rather than alpha
    // Goes to GL_RGB_SCALE or GL_ALPHA_SCALE, for which GL accepts only 1, 2 and 4.
    float scale;
};

// Engine blend operation -> GL_COMBINE. Arguments: arg0 = source 1, arg1 = source 2, except
// add smooth (arg0 white constant, arg1 source 2, arg2 source 1: 1 s1 + s2 (1 - s1)).
const CombineEntry kCombineTable[] = {
    {LBX_SOURCE1, GL_REPLACE, false, Arg2::None, false, 1},
    {LBX_SOURCE2, GL_REPLACE, false, Arg2::None, false, 1},
    {LBX_MODULATE, GL_MODULATE, true, Arg2::None, false, 1},
    {LBX_MODULATE_X2, GL_MODULATE, true, Arg2::None, false, 2},
    {LBX_MODULATE_X4, GL_MODULATE, true, Arg2::None, false, 4},
    {LBX_ADD, GL_ADD, true, Arg2::None, false, 1},
    {LBX_ADD_SIGNED, GL_ADD_SIGNED, true, Arg2::None, false, 1},
    {LBX_ADD_SMOOTH, GL_INTERPOLATE, true, Arg2::Constant, false, 1},
    {LBX_SUBTRACT, GL_SUBTRACT, true, Arg2::None, false, 1},
    {LBX_BLEND_DIFFUSE_ALPHA, GL_INTERPOLATE, true, Arg2::Primary, false, 1},
    {LBX_BLEND_TEXTURE_ALPHA, GL_INTERPOLATE, true, Arg2::Texture, false, 1},
    {LBX_BLEND_CURRENT_ALPHA, GL_INTERPOLATE, true, Arg2::Previous, false, 1},
    {LBX_BLEND_MANUAL, GL_INTERPOLATE, true, Arg2::ManualFactor, false, 1},
    {LBX_DOTPRODUCT, GL_DOT3_RGB, true, Arg2::None, false, 1},
    {LBX_BLEND_DIFFUSE_COLOUR, GL_INTERPOLATE, true, Arg2::Primary, true, 1},
};
// This checks the count, not the order. combineSettings uses the operation's value as the index,
// so a row must also stand at its enum position.
static_assert(std::size(kCombineTable) == LBX_BLEND_DIFFUSE_COLOUR + 1,
              "one combine entry per layer blend operation");

GLint toCombineSource(LayerBlendSource source)
{
    switch (source)
    {
    case LBS_CURRENT:
        return GL_PREVIOUS;
    case LBS_TEXTURE:
        return GL_TEXTURE;
    case LBS_DIFFUSE:
        return GL_PRIMARY_COLOR;
    case LBS_SPECULAR:
        return GL_PRIMARY_COLOR; // no combine source for the secondary colour
    case LBS_MANUAL:
        return GL_CONSTANT;
    }
    return GL_PREVIOUS;
}

GLint toInterpolatorSource(Arg2 arg)
{
    switch (arg)
    {
    // combineSettings does not call this for None or Constant: it skips the first and rearranges
    // the arguments itself for the second.
    case Arg2::None:
    case Arg2::Constant:
        return GL_CONSTANT;
    case Arg2::Primary:
        return GL_PRIMARY_COLOR;
    case Arg2::Texture:
        return GL_TEXTURE;
    case Arg2::Previous:
        return GL_PREVIOUS;
    case Arg2::ManualFactor:
        return GL_CONSTANT;
    }
    return GL_CONSTANT;
}

// The unit's one constant colour, shared by manual sources, add smooth and blend_manual.
struct UnitConstant
{
    // White by default, which add smooth needs as its factor of 1. The two flags below mark the
    // channels where a manual source has replaced that white.
    float rgb[3] = {1, 1, 1};
    float alpha = 1;
    bool rgbTaken = false;
    bool alphaTaken = false;
};

void claimConstants(const LayerBlendModeEx& colour, const LayerBlendModeEx& alpha,
                    UnitConstant& constant)
{
    if (colour.source1 == LBS_MANUAL || colour.source2 == LBS_MANUAL)
    {
        // There is one constant per unit, so when both sources are manual the first supplies it
        // and both combiner arguments read the same colour.
        const ColourValue& c = colour.source1 == LBS_MANUAL ? colour.colourArg1 : colour.colourArg2;
        constant.rgb[0] = c.r;
        constant.rgb[1] = c.g;
        constant.rgb[2] = c.b;
        constant.rgbTaken = true;
    }
    if (alpha.source1 == LBS_MANUAL || alpha.source2 == LBS_MANUAL)
    {
        constant.alpha = alpha.source1 == LBS_MANUAL ? alpha.alphaArg1 : alpha.alphaArg2;
        constant.alphaTaken = true;
    }
    // blend_manual needs its factor in the constant's alpha and wins over a manual alpha.
    if (colour.operation == LBX_BLEND_MANUAL)
        constant.alpha = colour.factor;
    else if (alpha.operation == LBX_BLEND_MANUAL)
        constant.alpha = alpha.factor;
}

// Mirrors the texturing stage's classification: the last matching effect in map order wins.
TexCoordCalcMethod calcMethod(const TextureUnitState& unit, const Frustum*& projector)
{
    TexCoordCalcMethod method = TEXCALC_NONE;
    projector = nullptr;
    for (const auto& [type, effect] : unit.getEffects())
    {
        if (type == TextureUnitState::ET_ENVIRONMENT_MAP)
        {
            switch (TextureUnitState::EnvMapType(effect.subtype))
            {
            case TextureUnitState::ENV_PLANAR:
                method = TEXCALC_ENVIRONMENT_MAP_PLANAR;
                break;
            case TextureUnitState::ENV_CURVED:
                method = TEXCALC_ENVIRONMENT_MAP;
                break;
            case TextureUnitState::ENV_REFLECTION:
                method = TEXCALC_ENVIRONMENT_MAP_REFLECTION;
                break;
            case TextureUnitState::ENV_NORMAL:
                method = TEXCALC_ENVIRONMENT_MAP_NORMAL;
                break;
            }
        }
        else if (type == TextureUnitState::ET_PROJECTIVE_TEXTURE)
        {
            method = TEXCALC_PROJECTIVE_TEXTURE;
            // The first non-null frustum is kept, while the method follows the last matching
            // effect. It stays null if no projective effect has one, a case texGenSettings
            // handles.
            if (!projector)
                projector = effect.frustum;
        }
    }
    return method;
}

const GLenum kTextureTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
// Matched by index with kTexGenNames: these are the names glEnable takes, those the ones glTexGen
// takes.
const GLenum kTexGenCoords[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                GL_TEXTURE_GEN_Q};
const GLenum kTexGenNames[] = {GL_S, GL_T, GL_R, GL_Q};

using Floats3 = std::array<float, 3>;
using Floats4 = std::array<float, 4>;
using Floats16 = std::array<float, 16>;

Floats4 floats(const ColourValue& c)
{
    return {c.r, c.g, c.b, c.a};
}

Floats16 floats(const Matrix4& m)
{
    Floats16 values;
    std::copy_n(m.ptr(), 16, values.begin());
    return values;
}

// Engine matrices are row-major with column vectors: GL wants the transpose.
void loadMatrix(const Floats16& m)
{
    glLoadTransposeMatrixf(m.data());
}

// The values each block of legacy calls passes to GL. A block is emitted from them alone, so
// comparing them with the values of the previous draw says whether its calls would change
// anything.

struct LightSettings
{
    // The light's own colours: its power scale only feeds the "power scaled" auto-constants, as
    // in the generated lighting, which writes the plain light colours.
    Floats4 diffuse{};
    Floats4 specular{};
    Floats4 position{};
    // The factor is 1 / (1 + 0 d + 0 d²) = 1 at any distance, which is what directional lights
    // keep.
    Floats3 attenuation = {1, 0, 0};
    bool spot = false;
    Floats3 spotDirection = {0, 0, -1};
    // 180 is GL's special value for a light without a cone; otherwise only 0 to 90 is legal.
    float spotCutoff = 180;
    float spotExponent = 0;
    // Compares member by member, so a field added here joins the change detection by itself. A
    // value that is sent to GL without being stored in the struct would escape it, and its changes
    // would be filtered out.
    bool operator==(const LightSettings&) const = default;
};

struct LightingSettings
{
    bool lit = false;
    GLenum colourMaterial = 0; // the glColorMaterial mode, 0: no tracking
    Floats4 sceneAmbient{};
    Floats4 ambient{};
    Floats4 diffuse{};
    Floats4 specular{};
    Floats4 emission{};
    float shininess = 0;
    // Light positions and spot directions are given under the view matrix (GL keeps them in
    // view space), so they depend on it.
    Floats16 view{};
    unsigned short lightCount = 0;
    // Entries from lightCount on keep their defaults, so they cannot make two equal light sets
    // look different.
    std::array<LightSettings, GLFixedFunctionState::kMaxLights> lights{};
    bool operator==(const LightingSettings&) const = default;
};

struct CombineSettings
{
    GLint mode = GL_MODULATE;
    std::array<GLint, 3> source{};
    std::array<GLint, 3> operand{};
    float scale = 1;
    bool operator==(const CombineSettings&) const = default;
};

struct UnitSettings
{
    // Serves only for comparison and the zero test; the texture itself is bound through the
    // sampler bank.
    uint64 texture = 0; // GLTexture::getGLSerial, 0: the unit draws nothing
    GLenum target = 0;
    // Copied to mUnits rather than sent to GL. It is compared all the same, so that a new set gets
    // through to mUnits.
    unsigned int coordSet = 0;
    GLint texGenMode = 0; // 0: no coordinate generation
    int texGenCoordinates = 0;
    bool eyePlanes = false;
    // Stays zero for units without eye planes, so a moving camera re-emits only units whose planes
    // or texture matrix depend on the view.
    Floats16 view{}; // the eye planes are given under it
    Floats16 textureMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Floats4 envColour{};
    CombineSettings colour;
    bool alphaCombine = false;
    CombineSettings alpha;
    bool operator==(const UnitSettings&) const = default;
};

struct FogSettings
{
    GLint mode = 0; // 0: no fog
    Floats4 colour{};
    float density = 0;
    float start = 0;
    float end = 0;
    bool operator==(const FogSettings&) const = default;
};

CombineSettings combineSettings(const LayerBlendModeEx& mode, bool alphaChannel, bool alphaIsDot,
                                const UnitConstant& constant)
{
    const CombineEntry& entry = kCombineTable[std::size_t(mode.operation)];
    // GL allows only alpha operands in the alpha combiner, while the colour combiner reads colour.
    const GLint sourceOperand = alphaChannel ? GL_SRC_ALPHA : GL_SRC_COLOR;
    CombineSettings combine;
    combine.mode = entry.mode;
    combine.scale = entry.scale;
    auto& arg = combine.source;
    auto& operand = combine.operand;
    // The third argument is a valid filler unless an interpolating operation replaces it below; GL
    // ignores it in the other modes.
    arg = {toCombineSource(mode.source1), toCombineSource(mode.source2), GL_CONSTANT};
    operand = {sourceOperand, sourceOperand, GL_SRC_ALPHA};
    // GL_REPLACE reads argument 0 only, so source 2 has to move there.
    if (mode.operation == LBX_SOURCE2)
        arg[0] = arg[1];
    // GL_INTERPOLATE computes arg0 * arg2 + arg1 * (1 - arg2). With white as arg0 and source 1
    // moved to arg2, sources of 0.5 and 0.4 give 0.5 + 0.4 * 0.5 = 0.7.
    if (entry.interpolator == Arg2::Constant)
    {
        // Once a manual source has claimed the constant, white is no longer available and the
        // operation falls back to a plain sum: 0.5 and 0.4 then give 0.9, and larger sums clamp at
        // 1.
        const bool constantFree = alphaChannel ? !constant.alphaTaken : !constant.rgbTaken;
        if (constantFree)
        {
            arg[2] = arg[0];
            operand[2] = sourceOperand;
            arg[0] = GL_CONSTANT;
        }
        else
            combine.mode = GL_ADD;
    }
    else if (entry.interpolator != Arg2::None)
    {
        arg[2] = toInterpolatorSource(entry.interpolator);
        // Blending by colour is possible only in the colour combiner; the alpha combiner uses the
        // same source's alpha.
        operand[2] = entry.interpolatorIsColour && !alphaChannel ? GL_SRC_COLOR : GL_SRC_ALPHA;
    }
    if (mode.operation == LBX_DOTPRODUCT)
    {
        if (alphaChannel)
            combine.mode = GL_MODULATE; // GL's dot product writes colour channels only
        else if (alphaIsDot)
            combine.mode = GL_DOT3_RGBA;
    }
    return combine;
}

// Writes to whichever texture unit is active, so the caller must have selected it; in
// applyTextureUnits, resetTextureUnit does so.
void emitCombine(const CombineSettings& combine, bool alphaChannel)
{
    const GLenum sources[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    const GLenum alphaSources[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    const GLenum operands[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    const GLenum alphaOperands[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    const GLenum* src = alphaChannel ? alphaSources : sources;
    const GLenum* opd = alphaChannel ? alphaOperands : operands;
    glTexEnvi(GL_TEXTURE_ENV, alphaChannel ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, combine.mode);
    for (int i = 0; i < 3; ++i)
    {
        glTexEnvi(GL_TEXTURE_ENV, src[i], combine.source[std::size_t(i)]);
        glTexEnvi(GL_TEXTURE_ENV, opd[i], combine.operand[std::size_t(i)]);
    }
    glTexEnvf(GL_TEXTURE_ENV, alphaChannel ? GL_ALPHA_SCALE : GL_RGB_SCALE, combine.scale);
}

LightingSettings lightingSettings(const PassDrawState& state, unsigned short maxLights)
{
    LightingSettings settings;
    const Pass& pass = *state.pass;
    // Unlit passes all yield the same default settings, so differing materials or lights among
    // them cause no GL calls.
    if (!pass.getLightingEnabled())
        return settings;
    settings.lit = true;
    settings.sceneAmbient = floats(state.ambientLight);

    // A pass has a highlight only with a positive shininess and a specular colour other than
    // black, as the generated programs have it; GL alone would light pow(N.H, 0) = 1 in full,
    // and a tracked specular colour would bring the highlight back.
    const bool highlight = pass.getShininess() > 0 && !(pass.getSpecular() == ColourValue::Black);
    const TrackVertexColourType tracking = pass.getVertexColourTracking();
    // Dropping specular can empty the set. colourMaterial must then stay 0, because
    // colourMaterialMode would turn an empty set into GL_EMISSION.
    const TrackVertexColourType tracked = highlight ? tracking : (tracking & ~TVC_SPECULAR);
    settings.ambient = floats(pass.getAmbient());
    settings.diffuse = floats(pass.getDiffuse());
    settings.specular = floats(highlight ? pass.getSpecular() : ColourValue::Black);
    settings.emission = floats(pass.getEmissive());
    // GL raises GL_INVALID_VALUE for a shininess outside 0 to 128 and keeps the old one; a
    // material with 200 is therefore lit with 128.
    settings.shininess = std::clamp(pass.getShininess(), 0.0f, 128.0f);
    if (tracking != TVC_NONE && tracked != TVC_NONE)
        settings.colourMaterial = colourMaterialMode(tracked);

    // A null list counts as empty. Lights beyond the limit are dropped from the end of the list:
    // with a limit of 8, ten lights keep the first eight.
    settings.lightCount = static_cast<unsigned short>(
        std::min<std::size_t>(state.lights ? state.lights->size() : 0, maxLights));
    if (settings.lightCount > 0)
        settings.view = floats(state.viewMatrix);
    for (std::size_t i = 0; i < settings.lightCount; ++i)
    {
        const Light& light = *(*state.lights)[i];
        LightSettings& out = settings.lights[i];
        out.diffuse = floats(light.getDiffuseColour());
        out.specular = floats(light.getSpecularColour());
        const Vector4 position = light.getAs4DVector();
        out.position = {position.x, position.y, position.z, position.w};
        if (light.getType() != Light::LT_DIRECTIONAL)
            out.attenuation = {light.getAttenuationConstant(), light.getAttenuationLinear(),
                               light.getAttenuationQuadric()};
        if (light.getType() == Light::LT_SPOTLIGHT)
        {
            out.spot = true;
            const Vector3& direction = light.getDerivedDirection();
            out.spotDirection = {direction.x, direction.y, direction.z};
            const float outer = light.getSpotlightOuterAngle().valueRadians();
            const float inner = light.getSpotlightInnerAngle().valueRadians();
            // The engine's angle spans the whole cone in radians, GL's runs from axis to edge in
            // degrees: an outer angle of pi/3 gives a cutoff of 30.
            out.spotCutoff = std::clamp(outer * 0.5f * 180.0f / Math::PI, 0.0f, 90.0f);
            out.spotExponent =
                GLFixedFunctionState::spotExponent(inner, outer, light.getSpotlightFalloff());
        }
    }
    return settings;
}

void emitLight(GLenum id, const LightSettings& light)
{
    // Lights contribute no ambient of their own; that term comes from the scene ambient in the
    // light model.
    const GLfloat black[4] = {0, 0, 0, 1};
    glEnable(id);
    glLightfv(id, GL_AMBIENT, black);
    glLightfv(id, GL_DIFFUSE, light.diffuse.data());
    glLightfv(id, GL_SPECULAR, light.specular.data());
    // GL transforms the position and the spot direction by the modelview matrix current at the
    // call, so applyLighting loads the view matrix before this runs.
    glLightfv(id, GL_POSITION, light.position.data());
    glLightf(id, GL_CONSTANT_ATTENUATION, light.attenuation[0]);
    glLightf(id, GL_LINEAR_ATTENUATION, light.attenuation[1]);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light.attenuation[2]);
    // At a cutoff of 180 GL ignores the direction, so an older one may remain.
    if (light.spot)
        glLightfv(id, GL_SPOT_DIRECTION, light.spotDirection.data());
    glLightf(id, GL_SPOT_CUTOFF, light.spotCutoff);
    glLightf(id, GL_SPOT_EXPONENT, light.spotExponent);
}

void emitLighting(const LightingSettings& settings)
{
    // Must come before the glMaterialfv calls: while colour material is enabled, tracked
    // properties follow the current colour and ignore glMaterial.
    glDisable(GL_COLOR_MATERIAL);
    if (!settings.lit)
    {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_SUM);
        // With lighting off the current colour reaches the combiners as primary colour, and white
        // leaves a modulated texture unchanged.
        glColor4f(1, 1, 1, 1);
        return;
    }
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, settings.sceneAmbient.data());
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    // Adds the highlight after texturing, so a dark texel does not dim it.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, settings.ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, settings.diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, settings.specular.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, settings.emission.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, settings.shininess);
    if (settings.colourMaterial != 0)
    {
        // The mode is set before enabling, because enabling copies the current colour at once into
        // the properties the mode names; in the other order, those of the previous mode would be
        // overwritten.
        glColorMaterial(GL_FRONT_AND_BACK, settings.colourMaterial);
        glEnable(GL_COLOR_MATERIAL);
    }
    for (unsigned short i = 0; i < settings.lightCount; ++i)
        emitLight(GLenum(GL_LIGHT0 + i), settings.lights[i]);
}

// The unit's coordinate generation, as the texturing stage classifies it, and the texture matrix
// GL applies after it.
void texGenSettings(const TextureUnitState& unit, const Matrix4& viewMatrix, UnitSettings& out)
{
    const Frustum* projector = nullptr;
    Matrix4 textureMatrix = unit.getTextureTransform();
    // World-space environment vectors: GL generates them in view space.
    const auto inverseViewRotation = [&] { return Matrix4(viewMatrix.linear().Transpose()); };
    switch (calcMethod(unit, projector))
    {
    case TEXCALC_NONE:
        break;
    case TEXCALC_ENVIRONMENT_MAP:
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
        // Planar and curved maps share GL's sphere map, which generates s and t only.
        out.texGenMode = GL_SPHERE_MAP;
        out.texGenCoordinates = 2;
        break;
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        out.texGenMode = GL_REFLECTION_MAP;
        out.texGenCoordinates = 3;
        // With column vectors the right-hand factor acts first: the generated vector is turned
        // back to world space, then the unit's own transform applies. The transpose equals the
        // inverse only for a pure rotation, so the view matrix must carry no scale.
        textureMatrix = textureMatrix * inverseViewRotation();
        break;
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        out.texGenMode = GL_NORMAL_MAP;
        out.texGenCoordinates = 3;
        textureMatrix = textureMatrix * inverseViewRotation();
        break;
    case TEXCALC_PROJECTIVE_TEXTURE:
        // Eye planes given under the view matrix give world-space positions.
        out.texGenMode = GL_EYE_LINEAR;
        // All four coordinates are needed, since q carries the w for the perspective divide.
        out.texGenCoordinates = 4;
        out.eyePlanes = true;
        out.view = floats(viewMatrix);
        // This replaces the unit's own transform instead of adding to it. A world position passes
        // through the projector's view, its projection and the image-space mapping in turn;
        // without a frustum, the world position itself becomes the coordinate.
        textureMatrix = projector
                            ? Matrix4::CLIPSPACE2DTOIMAGESPACE * projector->getProjectionMatrix() *
                                  projector->getViewMatrix()
                            : Matrix4::IDENTITY;
        break;
    }
    out.textureMatrix = floats(textureMatrix);
}

UnitSettings unitSettings(const TextureUnitState& unit, const GLTexture& texture,
                          const Matrix4& viewMatrix)
{
    UnitSettings settings;
    settings.texture = texture.getGLSerial();
    settings.target = texture.getGLTarget();
    settings.coordSet = unit.getTextureCoordSet();
    texGenSettings(unit, viewMatrix, settings);

    const LayerBlendModeEx& colour = unit.getColourBlendMode();
    const LayerBlendModeEx& alpha = unit.getAlphaBlendMode();
    UnitConstant constant;
    // Must run before both combineSettings calls, which ask it whether the constant is still
    // white.
    claimConstants(colour, alpha, constant);
    settings.envColour = {constant.rgb[0], constant.rgb[1], constant.rgb[2], constant.alpha};
    // When both channels take the dot product, GL_DOT3_RGBA writes it to alpha too and GL ignores
    // the alpha combiner, so that one is neither built nor emitted.
    const bool bothDot = colour.operation == LBX_DOTPRODUCT && alpha.operation == LBX_DOTPRODUCT;
    settings.colour = combineSettings(colour, false, bothDot, constant);
    settings.alphaCombine = !bothDot;
    if (settings.alphaCombine)
        settings.alpha = combineSettings(alpha, true, false, constant);
    return settings;
}

FogSettings fogSettings(const FogState& fog)
{
    FogSettings settings;
    switch (fog.mode)
    {
    case FOG_NONE:
        // Leaves colour and range at their defaults, so changes to them while fog is off make no
        // difference.
        return settings;
    case FOG_EXP:
        settings.mode = GL_EXP;
        break;
    case FOG_EXP2:
        settings.mode = GL_EXP2;
        break;
    case FOG_LINEAR:
        settings.mode = GL_LINEAR;
        break;
    }
    settings.colour = floats(fog.colour);
    settings.density = fog.density;
    settings.start = fog.start;
    settings.end = fog.end;
    return settings;
}

void emitFog(const FogSettings& settings)
{
    if (settings.mode == 0)
    {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, settings.mode);
    // Takes the fog distance from the fragment's depth in view space rather than from a per-vertex
    // fog coordinate.
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glFogfv(GL_FOG_COLOR, settings.colour.data());
    // Linear fog reads start and end, the exponential modes read density; GL ignores what the
    // current mode does not use.
    glFogf(GL_FOG_DENSITY, settings.density);
    glFogf(GL_FOG_START, settings.start);
    glFogf(GL_FOG_END, settings.end);
    glHint(GL_FOG_HINT, GL_NICEST);
}

} // namespace

// The values last handed to GL, block by block. An empty optional means that what GL holds is not
// known, so the next comparison fails and the block is emitted.
struct GLFixedFunctionState::Held
{
    std::optional<Floats16> projection;
    std::optional<LightingSettings> lighting;
    std::vector<std::optional<UnitSettings>> units;
    std::optional<FogSettings> fog;

    /// Whether GL must be given `wanted`; if so, remembers it as what GL will hold.
    template <class Settings>
    static bool changes(std::optional<Settings>& held, const Settings& wanted, bool filtering)
    {
        if (filtering && held && *held == wanted)
            return false;
        // Stored even when filtering is off, so the held values stay current. A caller that gets
        // true must go on to make the GL calls, or this record would no longer match GL.
        held = wanted;
        return true;
    }
};

// The light limit is capped at kMaxLights because LightingSettings stores its lights in an array
// of that size, which lightCount must not exceed.
GLFixedFunctionState::GLFixedFunctionState(unsigned short maxLights, unsigned short textureUnits)
    : mMaxLights(std::min(maxLights, kMaxLights)), mTextureUnits(textureUnits),
      mUnits(textureUnits), mHeld(std::make_unique<Held>())
{
    mHeld->units.resize(textureUnits);
}

// Defined here, where Held is complete, because unique_ptr needs the full type to delete it.
GLFixedFunctionState::~GLFixedFunctionState() = default;

// GL shapes a cone with one curve, cos(angle)^exponent, while the engine has an inner angle, an
// outer angle and a falloff. The exponent is chosen so that both curves agree midway between the
// inner and outer edges. For cones of 40 and 60 degrees and falloff 1, the midpoint lies at 25
// degrees, the engine's factor there is about 0.547, and ln 0.547 / ln 0.906 gives about 6.1.
float GLFixedFunctionState::spotExponent(float innerRadians, float outerRadians, float falloff)
{
    const float cosInner = std::cos(innerRadians * 0.5f);
    const float cosOuter = std::cos(outerRadians * 0.5f);
    // The angles are full cones, so the mean of their halves is a quarter of their sum.
    const float middle = (innerRadians + outerRadians) * 0.25f;
    const float cosMiddle = std::cos(middle);
    // An exponent of 0 lights the cone evenly up to its edge. It covers a falloff of zero or less,
    // an inner angle that meets or exceeds the outer one, which would make the divisor below zero
    // or negative, and a middle cosine of 1, whose logarithm is 0.
    if (falloff <= 0 || cosInner - cosOuter <= 1e-6f || cosMiddle >= 1.0f)
        return 0;
    const float reference =
        std::pow(std::clamp((cosMiddle - cosOuter) / (cosInner - cosOuter), 0.0f, 1.0f), falloff);
    // A large falloff can underflow the power to 0, which has no finite logarithm; 128 is the
    // steepest exponent GL accepts.
    if (reference <= 0)
        return 128;
    return std::clamp(std::log(reference) / std::log(cosMiddle), 0.0f, 128.0f);
}

void GLFixedFunctionState::apply(const PassDrawState& state, GLSamplerBank& samplers)
{
    mDisabled = false;
    const Floats16 projection = floats(state.projectionMatrix);
    if (Held::changes(mHeld->projection, projection, mFiltering))
    {
        glMatrixMode(GL_PROJECTION);
        loadMatrix(projection);
    }
    // applyLighting loads the view matrix without selecting a matrix mode, so modelview has to be
    // current here.
    glMatrixMode(GL_MODELVIEW);
    // Lights and eye planes are given in world space while the modelview matrix is the view
    // matrix, so GL holds them in view space; the view matrix is loaded only when one of them
    // is given.
    bool viewLoaded = false;
    // The flag is shared by both calls: whichever first needs the view matrix loads it, and it is
    // loaded at most once per draw.
    applyLighting(state, viewLoaded);
    applyTextureUnits(state, samplers, viewLoaded);
    // The texture units may have left GL_TEXTURE selected and the view matrix alone in modelview,
    // so mode and matrix are both set on every draw, without a comparison. World acts on a vertex
    // first, then view.
    glMatrixMode(GL_MODELVIEW);
    loadMatrix(floats(state.viewMatrix * state.worldMatrix));
    // Normals of scaled objects must stay unit length for lighting and generation.
    glEnable(GL_NORMALIZE);
    applyFog(state.fog);
}

void GLFixedFunctionState::applyLighting(const PassDrawState& state, bool& viewLoaded)
{
    // Set before the early return, because equal settings can hide different tracking: a pass that
    // tracks only specular but has no highlight yields the same settings as one that tracks
    // nothing.
    mUsesVertexColours = state.pass->getVertexColourTracking() != TVC_NONE;
    const LightingSettings settings = lightingSettings(state, mMaxLights);
    if (!Held::changes(mHeld->lighting, settings, mFiltering))
        return;
    if (settings.lightCount > 0 && !viewLoaded)
    {
        loadMatrix(settings.view);
        viewLoaded = true;
    }
    emitLighting(settings);
    // Turns off the lights that the last emission enabled and this one does not use: going from 5
    // to 2 disables lights 2, 3 and 4.
    for (unsigned short i = settings.lightCount; i < mEnabledLights; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    mEnabledLights = settings.lightCount;
}

void GLFixedFunctionState::applyTextureUnits(const PassDrawState& state, GLSamplerBank& samplers,
                                             bool& viewLoaded)
{
    const Pass::TextureUnitStates& units = state.pass->getTextureUnitStates();
    for (unsigned short i = 0; i < mTextureUnits; ++i)
    {
        // A unit without a texture, or beyond the pass's units, draws nothing.
        UnitSettings settings;
        if (i < units.size())
        {
            const TextureUnitState& unit = *units[i];
            const GLTexture* texture = dynamic_cast<const GLTexture*>(unit._getTexturePtr().get());
            // A missing texture, one of another class and one without a GL object are treated
            // alike: the settings keep texture 0 and the unit is switched off.
            const bool drawn = texture && texture->getGLHandle();
            // The bank changes only what differs from the unit's binding.
            samplers.bind(i, unit, drawn ? texture : nullptr);
            if (drawn)
                settings = unitSettings(unit, *texture, state.viewMatrix);
        }
        if (!Held::changes(mHeld->units[i], settings, mFiltering))
            continue;
        // Also makes unit i the active one, which the calls in the rest of this loop body rely on.
        // As it clears the targets, the generation and mUnits[i], what follows only has to enable
        // and fill in.
        resetTextureUnit(i);
        if (settings.texture == 0)
        {
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            continue;
        }
        glEnable(settings.target);
        mUnits[i].enabled = true;
        mUnits[i].coordSet = settings.coordSet;
        if (settings.eyePlanes)
        {
            if (!viewLoaded)
            {
                glMatrixMode(GL_MODELVIEW);
                loadMatrix(settings.view);
                viewLoaded = true;
            }
            // GL multiplies each plane by the inverse of the modelview matrix current at this
            // call. With the view matrix loaded that cancels the view transform, so these identity
            // planes yield world-space x, y, z and w.
            const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
            for (int c = 0; c < 4; ++c)
                glTexGenfv(kTexGenNames[c], GL_EYE_PLANE, planes[c]);
        }
        // Sphere maps enable s and t, reflection and normal maps add r, and projection uses all
        // four; the rest stay off after the reset.
        for (int c = 0; c < settings.texGenCoordinates; ++c)
        {
            glTexGeni(kTexGenNames[c], GL_TEXTURE_GEN_MODE, settings.texGenMode);
            glEnable(kTexGenCoords[c]);
        }
        glMatrixMode(GL_TEXTURE);
        loadMatrix(settings.textureMatrix);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, settings.envColour.data());
        emitCombine(settings.colour, false);
        if (settings.alphaCombine)
            emitCombine(settings.alpha, true);
    }
    // Starts at the first unit the loop did not pass to bind: a pass with 2 units on 8 gives 2,
    // one with 10 gives 8.
    samplers.unbindFrom(
        static_cast<unsigned int>(std::min<std::size_t>(units.size(), mTextureUnits)));
    glActiveTexture(GL_TEXTURE0);
}

void GLFixedFunctionState::applyFog(const FogState& fog)
{
    const FogSettings settings = fogSettings(fog);
    if (Held::changes(mHeld->fog, settings, mFiltering))
        emitFog(settings);
}

void GLFixedFunctionState::resetTextureUnit(unsigned short i)
{
    glActiveTexture(GL_TEXTURE0 + i);
    // If several targets are enabled, GL samples the one of highest precedence (cube map, 3D, 2D,
    // 1D), so a target left on from an earlier draw could hide the new texture.
    for (GLenum target : kTextureTargets)
        glDisable(target);
    for (GLenum coordinate : kTexGenCoords)
        glDisable(coordinate);
    mUnits[i] = UnitArrays();
}

void GLFixedFunctionState::disable()
{
    // Repeated calls do nothing until apply() clears the flag.
    if (mDisabled)
        return;
    mDisabled = true;
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_FOG);
    for (unsigned short i = 0; i < mTextureUnits; ++i)
        resetTextureUnit(i);
    glActiveTexture(GL_TEXTURE0);
    mUsesVertexColours = false;
    // Lighting, fog and units are off now, whatever the blocks held before.
    mHeld->lighting.reset();
    // The held projection is kept, as no call in this method changes that matrix.
    mHeld->fog.reset();
    for (auto& unit : mHeld->units)
        unit.reset();
}

} // namespace Vesk
