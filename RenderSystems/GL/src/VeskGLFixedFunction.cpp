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
#include <cmath>
#include <iterator>

namespace Vesk
{
namespace
{
void loadMatrix(const Matrix4& m)
{
    // Engine matrices are row-major with column vectors: GL wants the transpose.
    glLoadTransposeMatrixf(m.ptr());
}

void setColour(GLenum face, GLenum name, const ColourValue& c)
{
    const GLfloat values[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(face, name, values);
}

// The light's own colour: its power scale only feeds the "power scaled" auto-constants, as in the
// generated lighting, which writes the plain light colours.
void setLightColour(GLenum light, GLenum name, const ColourValue& c)
{
    const GLfloat values[4] = {c.r, c.g, c.b, c.a};
    glLightfv(light, name, values);
}

// The glColorMaterial mode for a tracking set; GL tracks one colour (or ambient and diffuse).
GLenum colourMaterialMode(TrackVertexColourType tracking)
{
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

void applyCombine(const LayerBlendModeEx& mode, bool alphaChannel, bool alphaIsDot,
                  const UnitConstant& constant)
{
    const CombineEntry& entry = kCombineTable[std::size_t(mode.operation)];
    const GLenum combine = alphaChannel ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scale = alphaChannel ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLint sourceOperand = alphaChannel ? GL_SRC_ALPHA : GL_SRC_COLOR;
    const GLenum sources[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    const GLenum alphaSources[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    const GLenum operands[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    const GLenum alphaOperands[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    const GLenum* src = alphaChannel ? alphaSources : sources;
    const GLenum* opd = alphaChannel ? alphaOperands : operands;

    GLint glMode = entry.mode;
    GLint arg[3] = {toCombineSource(mode.source1), toCombineSource(mode.source2), GL_CONSTANT};
    GLint operand[3] = {sourceOperand, sourceOperand, GL_SRC_ALPHA};
    if (mode.operation == LBX_SOURCE2)
        arg[0] = arg[1];
    if (entry.interpolator == Arg2::Constant)
    {
        const bool constantFree = alphaChannel ? !constant.alphaTaken : !constant.rgbTaken;
        if (constantFree)
        {
            arg[2] = arg[0];
            operand[2] = sourceOperand;
            arg[0] = GL_CONSTANT;
        }
        else
            glMode = GL_ADD;
    }
    else if (entry.interpolator != Arg2::None)
    {
        arg[2] = toInterpolatorSource(entry.interpolator);
        operand[2] = entry.interpolatorIsColour && !alphaChannel ? GL_SRC_COLOR : GL_SRC_ALPHA;
    }
    if (mode.operation == LBX_DOTPRODUCT)
    {
        if (alphaChannel)
            glMode = GL_MODULATE; // GL's dot product writes colour channels only
        else if (alphaIsDot)
            glMode = GL_DOT3_RGBA;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, glMode);
    for (int i = 0; i < 3; ++i)
    {
        glTexEnvi(GL_TEXTURE_ENV, src[i], arg[i]);
        glTexEnvi(GL_TEXTURE_ENV, opd[i], operand[i]);
    }
    glTexEnvf(GL_TEXTURE_ENV, scale, entry.scale);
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
            if (!projector)
                projector = effect.frustum;
        }
    }
    return method;
}

const GLenum kTextureTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
const GLenum kTexGenCoords[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                GL_TEXTURE_GEN_Q};

void setTexGen(GLint mode, int coordinates)
{
    const GLenum names[] = {GL_S, GL_T, GL_R, GL_Q};
    for (int i = 0; i < coordinates; ++i)
    {
        glTexGeni(names[i], GL_TEXTURE_GEN_MODE, mode);
        glEnable(kTexGenCoords[i]);
    }
}

} // namespace

GLFixedFunctionState::GLFixedFunctionState(unsigned short maxLights, unsigned short textureUnits)
    : mMaxLights(maxLights), mTextureUnits(textureUnits), mUnits(textureUnits)
{
}

float GLFixedFunctionState::spotExponent(float innerRadians, float outerRadians, float falloff)
{
    const float cosInner = std::cos(innerRadians * 0.5f);
    const float cosOuter = std::cos(outerRadians * 0.5f);
    const float middle = (innerRadians + outerRadians) * 0.25f;
    const float cosMiddle = std::cos(middle);
    if (falloff <= 0 || cosInner - cosOuter <= 1e-6f || cosMiddle >= 1.0f)
        return 0;
    const float reference =
        std::pow(std::clamp((cosMiddle - cosOuter) / (cosInner - cosOuter), 0.0f, 1.0f), falloff);
    if (reference <= 0)
        return 128;
    return std::clamp(std::log(reference) / std::log(cosMiddle), 0.0f, 128.0f);
}

void GLFixedFunctionState::apply(const PassDrawState& state, GLSamplerBank& samplers)
{
    mDisabled = false;
    glMatrixMode(GL_PROJECTION);
    loadMatrix(state.projectionMatrix);
    glMatrixMode(GL_MODELVIEW);
    // Lights and eye planes are given in world space while the modelview matrix is the view
    // matrix, so GL holds them in view space.
    loadMatrix(state.viewMatrix);
    applyLighting(state);
    applyTextureUnits(state, samplers);
    glMatrixMode(GL_MODELVIEW);
    loadMatrix(state.viewMatrix * state.worldMatrix);
    // Normals of scaled objects must stay unit length for lighting and generation.
    glEnable(GL_NORMALIZE);
    applyFog(state.fog);
}

void GLFixedFunctionState::applyLighting(const PassDrawState& state)
{
    const Pass& pass = *state.pass;
    const TrackVertexColourType tracking = pass.getVertexColourTracking();
    mUsesVertexColours = tracking != TVC_NONE;
    glDisable(GL_COLOR_MATERIAL);
    if (!pass.getLightingEnabled())
    {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_SUM);
        glColor4f(1, 1, 1, 1);
        for (unsigned short i = 0; i < mEnabledLights; ++i)
            glDisable(GL_LIGHT0 + i);
        mEnabledLights = 0;
        return;
    }

    glEnable(GL_LIGHTING);
    const ColourValue& ambient = state.ambientLight;
    const GLfloat sceneAmbient[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);

    // A pass has a highlight only with a positive shininess and a specular colour other than
    // black, as the generated programs have it; GL alone would light pow(N.H, 0) = 1 in full,
    // and a tracked specular colour would bring the highlight back.
    const bool highlight = pass.getShininess() > 0 && !(pass.getSpecular() == ColourValue::Black);
    const TrackVertexColourType tracked = highlight ? tracking : (tracking & ~TVC_SPECULAR);
    setColour(GL_FRONT_AND_BACK, GL_AMBIENT, pass.getAmbient());
    setColour(GL_FRONT_AND_BACK, GL_DIFFUSE, pass.getDiffuse());
    setColour(GL_FRONT_AND_BACK, GL_SPECULAR, highlight ? pass.getSpecular() : ColourValue::Black);
    setColour(GL_FRONT_AND_BACK, GL_EMISSION, pass.getEmissive());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(pass.getShininess(), 0.0f, 128.0f));
    if (mUsesVertexColours && tracked != TVC_NONE)
    {
        glColorMaterial(GL_FRONT_AND_BACK, colourMaterialMode(tracked));
        glEnable(GL_COLOR_MATERIAL);
    }

    const std::size_t lightCount =
        std::min<std::size_t>(state.lights ? state.lights->size() : 0, mMaxLights);
    const GLfloat black[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < lightCount; ++i)
    {
        const Light& light = *(*state.lights)[i];
        const GLenum id = GLenum(GL_LIGHT0 + i);
        glEnable(id);
        glLightfv(id, GL_AMBIENT, black);
        setLightColour(id, GL_DIFFUSE, light.getDiffuseColour());
        setLightColour(id, GL_SPECULAR, light.getSpecularColour());
        const Vector4 position = light.getAs4DVector();
        const GLfloat glPosition[4] = {position.x, position.y, position.z, position.w};
        glLightfv(id, GL_POSITION, glPosition);
        if (light.getType() == Light::LT_DIRECTIONAL)
        {
            glLightf(id, GL_CONSTANT_ATTENUATION, 1);
            glLightf(id, GL_LINEAR_ATTENUATION, 0);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
        }
        else
        {
            glLightf(id, GL_CONSTANT_ATTENUATION, light.getAttenuationConstant());
            glLightf(id, GL_LINEAR_ATTENUATION, light.getAttenuationLinear());
            glLightf(id, GL_QUADRATIC_ATTENUATION, light.getAttenuationQuadric());
        }
        if (light.getType() == Light::LT_SPOTLIGHT)
        {
            const Vector3& direction = light.getDerivedDirection();
            const GLfloat glDirection[3] = {direction.x, direction.y, direction.z};
            glLightfv(id, GL_SPOT_DIRECTION, glDirection);
            const float outer = light.getSpotlightOuterAngle().valueRadians();
            const float inner = light.getSpotlightInnerAngle().valueRadians();
            glLightf(id, GL_SPOT_CUTOFF, std::clamp(outer * 0.5f * 180.0f / Math::PI, 0.0f, 90.0f));
            glLightf(id, GL_SPOT_EXPONENT, spotExponent(inner, outer, light.getSpotlightFalloff()));
        }
        else
        {
            glLightf(id, GL_SPOT_CUTOFF, 180);
            glLightf(id, GL_SPOT_EXPONENT, 0);
        }
    }
    for (std::size_t i = lightCount; i < mEnabledLights; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    mEnabledLights = static_cast<unsigned short>(lightCount);
}

void GLFixedFunctionState::applyTextureUnits(const PassDrawState& state, GLSamplerBank& samplers)
{
    const Pass::TextureUnitStates& units = state.pass->getTextureUnitStates();
    // World-space environment vectors: GL generates them in view space.
    const Matrix4 inverseViewRotation(state.viewMatrix.linear().Transpose());
    for (unsigned short i = 0; i < mTextureUnits; ++i)
    {
        resetTextureUnit(i);
        if (i >= units.size())
            continue;
        const TextureUnitState& unit = *units[i];
        const GLTexture* texture = dynamic_cast<const GLTexture*>(unit._getTexturePtr().get());
        if (!texture || !texture->getGLHandle())
        {
            samplers.bind(i, unit, nullptr);
            continue;
        }
        samplers.bind(i, unit, texture);
        glEnable(texture->getGLTarget());
        mUnits[i].enabled = true;
        mUnits[i].coordSet = unit.getTextureCoordSet();

        const Frustum* projector = nullptr;
        Matrix4 textureMatrix = unit.getTextureTransform();
        switch (calcMethod(unit, projector))
        {
        case TEXCALC_NONE:
            break;
        case TEXCALC_ENVIRONMENT_MAP:
        case TEXCALC_ENVIRONMENT_MAP_PLANAR:
            setTexGen(GL_SPHERE_MAP, 2);
            break;
        case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
            setTexGen(GL_REFLECTION_MAP, 3);
            textureMatrix = textureMatrix * inverseViewRotation;
            break;
        case TEXCALC_ENVIRONMENT_MAP_NORMAL:
            setTexGen(GL_NORMAL_MAP, 3);
            textureMatrix = textureMatrix * inverseViewRotation;
            break;
        case TEXCALC_PROJECTIVE_TEXTURE:
        {
            // Eye planes given under the view matrix give world-space positions.
            const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
            const GLenum names[] = {GL_S, GL_T, GL_R, GL_Q};
            for (int c = 0; c < 4; ++c)
                glTexGenfv(names[c], GL_EYE_PLANE, planes[c]);
            setTexGen(GL_EYE_LINEAR, 4);
            textureMatrix = projector
                                ? Matrix4::CLIPSPACE2DTOIMAGESPACE *
                                      projector->getProjectionMatrix() * projector->getViewMatrix()
                                : Matrix4::IDENTITY;
            break;
        }
        }
        glMatrixMode(GL_TEXTURE);
        loadMatrix(textureMatrix);

        const LayerBlendModeEx& colour = unit.getColourBlendMode();
        const LayerBlendModeEx& alpha = unit.getAlphaBlendMode();
        UnitConstant constant;
        claimConstants(colour, alpha, constant);
        const GLfloat envColour[4] = {constant.rgb[0], constant.rgb[1], constant.rgb[2],
                                      constant.alpha};
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
        const bool bothDot =
            colour.operation == LBX_DOTPRODUCT && alpha.operation == LBX_DOTPRODUCT;
        applyCombine(colour, false, bothDot, constant);
        if (!bothDot)
            applyCombine(alpha, true, false, constant);
    }
    for (unsigned short i = static_cast<unsigned short>(units.size()); i < mTextureUnits; ++i)
    {
        glActiveTexture(GL_TEXTURE0 + i);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
    }
    samplers.unbindFrom(
        static_cast<unsigned int>(std::min<std::size_t>(units.size(), mTextureUnits)));
    glActiveTexture(GL_TEXTURE0);
}

void GLFixedFunctionState::applyFog(const FogState& fog)
{
    GLint mode = GL_LINEAR;
    switch (fog.mode)
    {
    case FOG_NONE:
        glDisable(GL_FOG);
        return;
    case FOG_EXP:
        mode = GL_EXP;
        break;
    case FOG_EXP2:
        mode = GL_EXP2;
        break;
    case FOG_LINEAR:
        mode = GL_LINEAR;
        break;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, mode);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    const GLfloat colour[4] = {fog.colour.r, fog.colour.g, fog.colour.b, fog.colour.a};
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, fog.density);
    glFogf(GL_FOG_START, fog.start);
    glFogf(GL_FOG_END, fog.end);
    glHint(GL_FOG_HINT, GL_NICEST);
}

void GLFixedFunctionState::resetTextureUnit(unsigned short i)
{
    glActiveTexture(GL_TEXTURE0 + i);
    for (GLenum target : kTextureTargets)
        glDisable(target);
    for (GLenum coordinate : kTexGenCoords)
        glDisable(coordinate);
    mUnits[i] = UnitArrays();
}

void GLFixedFunctionState::disable()
{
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
}

} // namespace Vesk
