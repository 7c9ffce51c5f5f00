/*
 * Keeps the settings of one texture layer of a pass: which texture it uses, how it is sampled and
 * blended, and how its coordinates move. The texture is resolved through the texture manager on
 * first request and then cached, and changing the name or type drops that cache. Animations are
 * stored as effects keyed by type, and their setters remove the old entry before adding a new one.
 * getTextureTransform combines the fixed scroll, scale and rotation with those effects at a given
 * time into one matrix.
 */
#include "VeskTextureUnitState.h"

#include "VeskControllerManager.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskTechnique.h"
#include "VeskTextureManager.h"

#include <cmath>

namespace Vesk
{
TextureUnitState::TextureUnitState(Pass* parent) : mParent(parent)
{
    // Tags the alpha mode up front, so it is right even if setAlphaOperation is never called.
    mAlphaBlendMode.blendType = LBT_ALPHA;
}

TextureUnitState::TextureUnitState(Pass* parent, const String& textureName,
                                   unsigned int texCoordSet)
    : TextureUnitState(parent)
{
    setTextureName(textureName);
    setTextureCoordSet(texCoordSet);
}

// The assignment below leaves mParent alone, so the copy belongs to the pass given here and not to
// the pass of the source.
TextureUnitState::TextureUnitState(Pass* parent, const TextureUnitState& other) : mParent(parent)
{
    *this = other;
}

// Copies the settings but keeps this unit in its own pass. The fields are listed by hand, so a new
// member must be added here or copies will silently lose it.
TextureUnitState& TextureUnitState::operator=(const TextureUnitState& other)
{
    if (this == &other)
        return *this;
    Pass* parent = mParent;
    mName = other.mName;
    mTextureName = other.mTextureName;
    mTextureType = other.mTextureType;
    mContentType = other.mContentType;
    mBindingType = other.mBindingType;
    // The resolved texture and the attempt flag travel together, so a copy neither reloads a
    // texture already found nor retries one that failed.
    mTexture = other.mTexture;
    mTextureLoadAttempted = other.mTextureLoadAttempted;
    mTextureCoordSet = other.mTextureCoordSet;
    mAddressMode = other.mAddressMode;
    mBorderColour = other.mBorderColour;
    mMinFilter = other.mMinFilter;
    mMagFilter = other.mMagFilter;
    mMipFilter = other.mMipFilter;
    mMaxAniso = other.mMaxAniso;
    mMipmapBias = other.mMipmapBias;
    mColourBlendMode = other.mColourBlendMode;
    mAlphaBlendMode = other.mAlphaBlendMode;
    mEffects = other.mEffects;
    mUScroll = other.mUScroll;
    mVScroll = other.mVScroll;
    mUScale = other.mUScale;
    mVScale = other.mVScale;
    mRotate = other.mRotate;
    mExplicitTransform = other.mExplicitTransform;
    mParent = parent;
    return *this;
}

TextureUnitState::~TextureUnitState() = default;

// ---- texture ----

void TextureUnitState::setTextureName(const String& name, TextureType type)
{
    mTextureName = name;
    mTextureType = type;
    // Clearing both the pointer and the flag makes the next _getTexturePtr load again; with the
    // flag left set, it would keep returning null.
    mTexture.reset();
    mTextureLoadAttempted = false;
}

void TextureUnitState::setTextureType(TextureType type)
{
    mTextureType = type;
    mTexture.reset();
    mTextureLoadAttempted = false;
}

// Resolves the texture on first use. The result is null while the name is empty, the content is
// not a named texture, or the one load attempt has failed.
const TexturePtr& TextureUnitState::_getTexturePtr() const
{
    if (mTexture || mTextureLoadAttempted || mTextureName.empty() || mContentType != CONTENT_NAMED)
        return mTexture;
    TextureManager* textures = TextureManager::getSingletonPtr();
    // Returns before the attempt flag is set, so a call made before the manager exists does not
    // use up the attempt.
    if (!textures)
        return mTexture;
    // The texture is looked up in the group of the owning material, reached through pass and
    // technique; if any link is missing, the default group is used.
    String group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    if (mParent && mParent->getParent() && mParent->getParent()->getParent())
        group = mParent->getParent()->getParent()->getGroup();
    // One attempt per name: a texture that fails to load reports once, not on every draw.
    mTextureLoadAttempted = true;
    mTexture = textures->load(mTextureName, group, mTextureType);
    return mTexture;
}

// ---- sampling ----

void TextureUnitState::setTextureAddressingMode(TextureAddressingMode mode)
{
    mAddressMode.u = mAddressMode.v = mAddressMode.w = mode;
}

void TextureUnitState::setTextureAddressingMode(TextureAddressingMode u, TextureAddressingMode v,
                                                TextureAddressingMode w)
{
    mAddressMode.u = u;
    mAddressMode.v = v;
    mAddressMode.w = w;
}

// Expands a preset into the three separate filters. Bilinear and trilinear differ only in the mip
// filter: the first picks one mip level, the second blends between two. The anisotropic preset
// leaves mMaxAniso as it was.
void TextureUnitState::setTextureFiltering(TextureFilterOptions filterType)
{
    switch (filterType)
    {
    case TFO_NONE:
        setTextureFiltering(FO_POINT, FO_POINT, FO_NONE);
        return;
    case TFO_BILINEAR:
        setTextureFiltering(FO_LINEAR, FO_LINEAR, FO_POINT);
        return;
    case TFO_TRILINEAR:
        setTextureFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);
        return;
    case TFO_ANISOTROPIC:
        setTextureFiltering(FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR);
        return;
    }
}

void TextureUnitState::setTextureFiltering(FilterType type, FilterOptions option)
{
    switch (type)
    {
    case FT_MIN:
        mMinFilter = option;
        return;
    case FT_MAG:
        mMagFilter = option;
        return;
    case FT_MIP:
        mMipFilter = option;
        return;
    }
}

void TextureUnitState::setTextureFiltering(FilterOptions minFilter, FilterOptions magFilter,
                                           FilterOptions mipFilter)
{
    mMinFilter = minFilter;
    mMagFilter = magFilter;
    mMipFilter = mipFilter;
}

FilterOptions TextureUnitState::getTextureFiltering(FilterType type) const
{
    switch (type)
    {
    case FT_MIN:
        return mMinFilter;
    case FT_MAG:
        return mMagFilter;
    case FT_MIP:
        return mMipFilter;
    }
    // Reached only for a value outside the enumeration.
    return mMinFilter;
}

// ---- blending ----

void TextureUnitState::setColourOperation(LayerBlendOperation op)
{
    // Each shortcut takes the texture as first source and the current colour as second, so only
    // the operator differs. Replace therefore selects source 1, the texture.
    switch (op)
    {
    case LBO_REPLACE:
        setColourOperationEx(LBX_SOURCE1, LBS_TEXTURE, LBS_CURRENT);
        return;
    case LBO_ADD:
        setColourOperationEx(LBX_ADD, LBS_TEXTURE, LBS_CURRENT);
        return;
    case LBO_MODULATE:
        setColourOperationEx(LBX_MODULATE, LBS_TEXTURE, LBS_CURRENT);
        return;
    case LBO_ALPHA_BLEND:
        setColourOperationEx(LBX_BLEND_TEXTURE_ALPHA, LBS_TEXTURE, LBS_CURRENT);
        return;
    }
}

void TextureUnitState::setColourOperationEx(LayerBlendOperationEx op, LayerBlendSource source1,
                                            LayerBlendSource source2, const ColourValue& arg1,
                                            const ColourValue& arg2, Real manualBlend)
{
    // All fields are overwritten, so arguments left at their defaults also replace values set by
    // an earlier call.
    mColourBlendMode.blendType = LBT_COLOUR;
    mColourBlendMode.operation = op;
    mColourBlendMode.source1 = source1;
    mColourBlendMode.source2 = source2;
    mColourBlendMode.colourArg1 = arg1;
    mColourBlendMode.colourArg2 = arg2;
    mColourBlendMode.factor = manualBlend;
}

void TextureUnitState::setAlphaOperation(LayerBlendOperationEx op, LayerBlendSource source1,
                                         LayerBlendSource source2, Real arg1, Real arg2,
                                         Real manualBlend)
{
    mAlphaBlendMode.blendType = LBT_ALPHA;
    mAlphaBlendMode.operation = op;
    mAlphaBlendMode.source1 = source1;
    mAlphaBlendMode.source2 = source2;
    mAlphaBlendMode.alphaArg1 = arg1;
    mAlphaBlendMode.alphaArg2 = arg2;
    mAlphaBlendMode.factor = manualBlend;
}

// ---- effects ----

void TextureUnitState::addEffect(const TextureEffect& effect)
{
    // Does not remove an earlier effect of the same type, which is why the setters below do so
    // first.
    mEffects.emplace(effect.type, effect);
}

void TextureUnitState::removeEffect(TextureEffectType type)
{
    // Erasing by key drops every effect of this type, whatever its subtype.
    mEffects.erase(type);
}

void TextureUnitState::removeAllEffects()
{
    mEffects.clear();
}

void TextureUnitState::setEnvironmentMap(bool enable, EnvMapType envMapType)
{
    // Removing first means that enabling twice leaves one effect, carrying the latest subtype.
    removeEffect(ET_ENVIRONMENT_MAP);
    if (!enable)
        return;
    TextureEffect effect;
    effect.type = ET_ENVIRONMENT_MAP;
    effect.subtype = envMapType;
    addEffect(effect);
}

void TextureUnitState::setProjectiveTexturing(bool enable, const Frustum* projectionSettings)
{
    removeEffect(ET_PROJECTIVE_TEXTURE);
    if (!enable)
        return;
    TextureEffect effect;
    effect.type = ET_PROJECTIVE_TEXTURE;
    // The effect refers to the caller's frustum, so the frustum has to outlive it.
    effect.frustum = projectionSettings;
    addEffect(effect);
}

void TextureUnitState::setScrollAnimation(Real uSpeed, Real vSpeed)
{
    // All three kinds are cleared because the previous call may have stored a different kind than
    // this one will.
    removeEffect(ET_UVSCROLL);
    removeEffect(ET_USCROLL);
    removeEffect(ET_VSCROLL);
    TextureEffect effect;
    // Equal speeds share one combined effect, and differing speeds get one effect per moving axis.
    // For example, (0.1, 0.1) stores a single ET_UVSCROLL, (0.1, 0) only ET_USCROLL, (0.1, 0.2)
    // both single-axis effects, and (0, 0) nothing.
    if (uSpeed == vSpeed)
    {
        if (uSpeed == 0)
            return;
        effect.type = ET_UVSCROLL;
        effect.arg1 = uSpeed;
        effect.arg2 = vSpeed;
        addEffect(effect);
        return;
    }
    if (uSpeed != 0)
    {
        effect.type = ET_USCROLL;
        effect.arg1 = uSpeed;
        addEffect(effect);
    }
    // The effect object can be reused because addEffect stored a copy; type and arg1 are both
    // overwritten.
    if (vSpeed != 0)
    {
        effect.type = ET_VSCROLL;
        effect.arg1 = vSpeed;
        addEffect(effect);
    }
}

void TextureUnitState::setRotateAnimation(Real speed)
{
    removeEffect(ET_ROTATE);
    if (speed == 0)
        return;
    TextureEffect effect;
    effect.type = ET_ROTATE;
    // The speed is in full turns per unit of time: 0.25 gives a quarter turn per unit.
    effect.arg1 = speed;
    addEffect(effect);
}

void TextureUnitState::setTransformAnimation(TextureTransformType ttype, WaveformType waveType,
                                             Real base, Real frequency, Real phase, Real amplitude)
{
    // Only the wave for the same transform type is replaced, so a scrolling wave and a rotating
    // wave can run side by side. The loop continues from the iterator erase returns, since the
    // erased one is no longer valid.
    auto range = mEffects.equal_range(ET_TRANSFORM);
    for (auto it = range.first; it != range.second;)
        it = it->second.subtype == ttype ? mEffects.erase(it) : std::next(it);
    TextureEffect effect;
    effect.type = ET_TRANSFORM;
    effect.subtype = ttype;
    effect.waveType = waveType;
    effect.base = base;
    effect.frequency = frequency;
    effect.phase = phase;
    effect.amplitude = amplitude;
    addEffect(effect);
}

bool TextureUnitState::hasAnimatedTransform() const
{
    // Relies on the declaration order of the enumeration: an animated effect type declared outside
    // this range would not be noticed.
    for (const auto& [type, effect] : mEffects)
        if (type >= ET_UVSCROLL && type <= ET_TRANSFORM)
            return true;
    return false;
}

// ---- transform ----

void TextureUnitState::setTextureScroll(Real u, Real v)
{
    mUScroll = u;
    mVScroll = v;
}

void TextureUnitState::setTextureScale(Real uScale, Real vScale)
{
    mUScale = uScale;
    mVScale = vScale;
}

// Gives the height of a wave at x, where one period is 1 and results run from -1 to 1.
Real TextureUnitState::evaluateWave(WaveformType type, Real x)
{
    // Subtracting the floor wraps negative positions correctly too: -0.25 becomes 0.75.
    const Real f = x - std::floor(x);
    switch (type)
    {
    case WFT_SINE:
        return std::sin(f * Math::TWO_PI);
    case WFT_TRIANGLE:
        // Starts at 0 like the sine, peaks at 1 when f is 0.25, crosses 0 at 0.5 and bottoms out
        // at -1 when f is 0.75.
        if (f < 0.25f)
            return 4 * f;
        if (f < 0.75f)
            return 2 - 4 * f;
        return 4 * f - 4;
    case WFT_SQUARE:
    case WFT_PWM:
        return f < 0.5f ? 1.0f : -1.0f;
    case WFT_SAWTOOTH:
        return 2 * f - 1;
    case WFT_INVERSE_SAWTOOTH:
        return 1 - 2 * f;
    }
    // An unknown wave type adds nothing, so the animated value stays at its base.
    return 0;
}

Matrix4 TextureUnitState::getTextureTransform() const
{
    return getTextureTransform(ControllerManager::currentTime());
}

// Starts from the fixed settings, lets each effect change them, then builds the matrix. Nothing is
// stored, so the same time and settings give the same result.
Matrix4 TextureUnitState::getTextureTransform(Real time) const
{
    Real uScroll = mUScroll, vScroll = mVScroll;
    Real uScale = mUScale, vScale = mVScale;
    Real angle = mRotate.valueRadians();
    for (const auto& [type, effect] : mEffects)
    {
        switch (type)
        {
        // These effects do not contribute to this matrix.
        case ET_ENVIRONMENT_MAP:
        case ET_PROJECTIVE_TEXTURE:
            break;
        case ET_UVSCROLL:
            uScroll += effect.arg1 * time;
            vScroll += effect.arg2 * time;
            break;
        case ET_USCROLL:
            uScroll += effect.arg1 * time;
            break;
        case ET_VSCROLL:
            vScroll += effect.arg1 * time;
            break;
        case ET_ROTATE:
            angle += Math::TWO_PI * effect.arg1 * time;
            break;
        case ET_TRANSFORM:
        {
            // With base 1, amplitude 0.5, frequency 0.25, phase 0 and a sine, time 1 gives a wave
            // position of 0.25, a height of 1 and so a value of 1.5.
            const Real value =
                effect.base +
                effect.amplitude *
                    evaluateWave(effect.waveType, effect.frequency * time + effect.phase);
            // A wave sets its component outright, discarding the fixed setting and whatever
            // earlier effects added, unlike the scroll and rotate cases, which accumulate.
            switch (static_cast<TextureTransformType>(effect.subtype))
            {
            case TT_TRANSLATE_U:
                uScroll = value;
                break;
            case TT_TRANSLATE_V:
                vScroll = value;
                break;
            case TT_SCALE_U:
                uScale = value;
                break;
            case TT_SCALE_V:
                vScale = value;
                break;
            case TT_ROTATE:
                // The wave value counts turns, so 0.5 means half a turn.
                angle = value * Math::TWO_PI;
                break;
            }
            break;
        }
        }
    }
    // Scale and rotation act about the texture's centre so a tiled texture stays centred.
    const Real su = 1 / uScale, sv = 1 / vScale;
    // Coordinates are divided by the scale, so a larger scale enlarges the image, and neither
    // scale may be zero. A scale of 2 gives a factor of 0.5 and an offset of 0.25, mapping 0..1 to
    // 0.25..0.75.
    const Matrix4 scale(su, 0, 0, 0.5f - 0.5f * su, 0, sv, 0, 0.5f - 0.5f * sv, 0, 0, 1, 0, 0, 0, 0,
                        1);
    // The offsets keep the point (0.5, 0.5) fixed. For a quarter turn c is 0 and s is 1, so (0, 0)
    // maps to (1, 0).
    const Real c = std::cos(angle), s = std::sin(angle);
    const Matrix4 rotate(c, -s, 0, 0.5f - 0.5f * c + 0.5f * s, s, c, 0, 0.5f - 0.5f * s - 0.5f * c,
                         0, 0, 1, 0, 0, 0, 0, 1);
    const Matrix4 translate(1, 0, 0, uScroll, 0, 1, 0, vScroll, 0, 0, 1, 0, 0, 0, 0, 1);
    // The rightmost matrix acts first: explicit transform, scale, rotation, then scroll. Scrolling
    // last keeps its distance and direction unaffected by the scale and rotation.
    return translate * rotate * scale * mExplicitTransform;
}
} // namespace Vesk
