#pragma once
// One texture unit of a pass: which texture, how it is addressed, filtered and sampled, how
// its coordinates are produced (coordinate set, environment map, projection) and transformed
// (static scroll/scale/rotate/matrix plus animations), and how it blends with the colour so far.
//
// The texture transform maps (u, v, 0, 1) to the coordinates sampled:
//     T(scroll) * R(rotation about the centre 0.5, 0.5) * S(1/scale about the centre) * M
// where M is the matrix given to setTextureTransform (identity by default). Animations add to
// the static values at the engine clock's time t (ControllerManager), in effect map order:
//     scroll_anim u v: scroll += (u t, v t);   rotate_anim r: rotation += 2 pi r t;
//     wave_xform: the named component becomes base + amplitude * wave(frequency t + phase)
//                 (rotation in turns, so 1 is a full turn).
// Effects live in a multimap keyed by effect type, so they are walked in type order
// (environment map 0, projective 1, UV scroll 2, U scroll 3, V scroll 4, rotate 5,
// transform 6), in insertion order within a type.

#include "VeskBlendMode.h"
#include "VeskCommon.h"
#include "VeskMath.h"
#include "VeskMatrix4.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskTexture.h"

namespace Vesk
{
class TextureUnitState : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    enum TextureEffectType
    {
        ET_ENVIRONMENT_MAP = 0,
        ET_PROJECTIVE_TEXTURE = 1,
        ET_UVSCROLL = 2,
        ET_USCROLL = 3,
        ET_VSCROLL = 4,
        ET_ROTATE = 5,
        ET_TRANSFORM = 6
    };

    /// Sub-type of an environment map effect.
    enum EnvMapType
    {
        ENV_PLANAR = 0,
        ENV_CURVED = 1,
        ENV_REFLECTION = 2,
        ENV_NORMAL = 3
    };

    /// Component a transform (wave) animation drives.
    enum TextureTransformType
    {
        TT_TRANSLATE_U = 0,
        TT_TRANSLATE_V = 1,
        TT_SCALE_U = 2,
        TT_SCALE_V = 3,
        TT_ROTATE = 4
    };

    enum TextureAddressingMode
    {
        TAM_WRAP = 0,
        TAM_MIRROR = 1,
        TAM_CLAMP = 2,
        TAM_BORDER = 3
    };

    struct UVWAddressingMode
    {
        TextureAddressingMode u = TAM_WRAP;
        TextureAddressingMode v = TAM_WRAP;
        TextureAddressingMode w = TAM_WRAP;
        bool operator==(const UVWAddressingMode& o) const
        {
            return u == o.u && v == o.v && w == o.w;
        }
    };

    /// Which program stage samples the unit.
    enum BindingType
    {
        BT_FRAGMENT = 0,
        BT_VERTEX = 1
    };

    /// Where the texture comes from.
    enum ContentType
    {
        CONTENT_NAMED = 0,     ///< a texture by name
        CONTENT_SHADOW = 1,    ///< a shadow texture the scene manager provides
        CONTENT_COMPOSITOR = 2 ///< a compositor's render target
    };

    struct TextureEffect
    {
        TextureEffectType type = ET_ENVIRONMENT_MAP;
        /// EnvMapType of an environment map, TextureTransformType of a transform animation.
        int subtype = 0;
        /// Speeds of scroll (u, v) and rotate (arg1) animations.
        Real arg1 = 0;
        Real arg2 = 0;
        WaveformType waveType = WFT_SINE;
        Real base = 0;
        Real frequency = 0;
        Real phase = 0;
        Real amplitude = 0;
        /// Projector of a projective texture (owned by the scene).
        const Frustum* frustum = nullptr;
    };
    using EffectMap = std::multimap<TextureEffectType, TextureEffect>;

    explicit TextureUnitState(Pass* parent);
    TextureUnitState(Pass* parent, const String& textureName, unsigned int texCoordSet = 0);
    /// Copies every setting and effect; the copy belongs to the given parent.
    TextureUnitState(Pass* parent, const TextureUnitState& other);
    TextureUnitState(const TextureUnitState&) = delete;
    /// Copies every setting and effect; keeps this unit's parent and name binding to it.
    TextureUnitState& operator=(const TextureUnitState& other);
    ~TextureUnitState();

    Pass* getParent() const { return mParent; }
    void _notifyParent(Pass* parent) { mParent = parent; }
    /// Optional name of the unit (the script's `texture_unit NAME`).
    void setName(const String& name) { mName = name; }
    const String& getName() const { return mName; }

    // ---- texture ----
    void setTextureName(const String& name, TextureType type = TEX_TYPE_2D);
    const String& getTextureName() const { return mTextureName; }
    void setTextureType(TextureType type);
    TextureType getTextureType() const { return mTextureType; }
    bool isBlank() const { return mTextureName.empty(); }
    void setContentType(ContentType type) { mContentType = type; }
    ContentType getContentType() const { return mContentType; }
    void setBindingType(BindingType type) { mBindingType = type; }
    BindingType getBindingType() const { return mBindingType; }
    /// The texture object, loaded through the TextureManager on first request (null when the
    /// unit has no texture name, is not CONTENT_NAMED, or no TextureManager exists).
    const TexturePtr& _getTexturePtr() const;
    void _setTexturePtr(const TexturePtr& texture) { mTexture = texture; }
    /// Drops the loaded texture reference (the texture stays with its manager).
    void _unload() { mTexture.reset(); }

    // ---- sampling ----
    void setTextureCoordSet(unsigned int set) { mTextureCoordSet = set; }
    unsigned int getTextureCoordSet() const { return mTextureCoordSet; }
    void setTextureAddressingMode(TextureAddressingMode mode);
    void setTextureAddressingMode(TextureAddressingMode u, TextureAddressingMode v,
                                  TextureAddressingMode w);
    void setTextureAddressingMode(const UVWAddressingMode& mode) { mAddressMode = mode; }
    const UVWAddressingMode& getTextureAddressingMode() const { return mAddressMode; }
    void setTextureBorderColour(const ColourValue& colour) { mBorderColour = colour; }
    const ColourValue& getTextureBorderColour() const { return mBorderColour; }
    /// Shorthand: none, bilinear, trilinear, anisotropic (see TextureFilterOptions).
    void setTextureFiltering(TextureFilterOptions filterType);
    void setTextureFiltering(FilterType type, FilterOptions option);
    void setTextureFiltering(FilterOptions minFilter, FilterOptions magFilter,
                             FilterOptions mipFilter);
    FilterOptions getTextureFiltering(FilterType type) const;
    void setTextureAnisotropy(unsigned int maxAniso) { mMaxAniso = maxAniso; }
    unsigned int getTextureAnisotropy() const { return mMaxAniso; }
    void setTextureMipmapBias(float bias) { mMipmapBias = bias; }
    float getTextureMipmapBias() const { return mMipmapBias; }

    // ---- blending ----
    /// Simple colour blend; sets colour and alpha operations as the shorthand defines.
    void setColourOperation(LayerBlendOperation op);
    void setColourOperationEx(LayerBlendOperationEx op, LayerBlendSource source1 = LBS_TEXTURE,
                              LayerBlendSource source2 = LBS_CURRENT,
                              const ColourValue& arg1 = ColourValue::White,
                              const ColourValue& arg2 = ColourValue::White,
                              Real manualBlend = 0.0f);
    void setAlphaOperation(LayerBlendOperationEx op, LayerBlendSource source1 = LBS_TEXTURE,
                           LayerBlendSource source2 = LBS_CURRENT, Real arg1 = 1.0f,
                           Real arg2 = 1.0f, Real manualBlend = 0.0f);
    const LayerBlendModeEx& getColourBlendMode() const { return mColourBlendMode; }
    const LayerBlendModeEx& getAlphaBlendMode() const { return mAlphaBlendMode; }

    // ---- coordinate generation and animation effects ----
    /// Adds an effect as it stands (two environment maps may coexist; the later one in effect
    /// order wins for the texturing stage). The setters below replace effects of their kind.
    void addEffect(const TextureEffect& effect);
    void removeEffect(TextureEffectType type);
    void removeAllEffects();
    const EffectMap& getEffects() const { return mEffects; }
    /// Turns environment mapping on (replacing any) or off.
    void setEnvironmentMap(bool enable, EnvMapType envMapType = ENV_CURVED);
    /// Turns projective texturing from the projector on (replacing any) or off.
    void setProjectiveTexturing(bool enable, const Frustum* projectionSettings = nullptr);
    /// Scrolling speeds in units per second; equal speeds give one UV scroll effect, different
    /// ones a U and a V scroll effect; zero removes scrolling.
    void setScrollAnimation(Real uSpeed, Real vSpeed);
    /// Rotation speed in turns per second; zero removes the animation.
    void setRotateAnimation(Real speed);
    /// A wave driving one component; replaces an earlier wave of the same component.
    void setTransformAnimation(TextureTransformType ttype, WaveformType waveType, Real base = 0,
                               Real frequency = 1, Real phase = 0, Real amplitude = 1);
    /// True if an effect changes the transform over time.
    bool hasAnimatedTransform() const;

    // ---- static transform ----
    void setTextureScroll(Real u, Real v);
    void setTextureUScroll(Real value) { mUScroll = value; }
    void setTextureVScroll(Real value) { mVScroll = value; }
    Real getTextureUScroll() const { return mUScroll; }
    Real getTextureVScroll() const { return mVScroll; }
    void setTextureScale(Real uScale, Real vScale);
    void setTextureUScale(Real value) { mUScale = value; }
    void setTextureVScale(Real value) { mVScale = value; }
    Real getTextureUScale() const { return mUScale; }
    Real getTextureVScale() const { return mVScale; }
    void setTextureRotate(const Radian& angle) { mRotate = angle; }
    const Radian& getTextureRotate() const { return mRotate; }
    /// The explicit matrix M of the transform (see the top of this file).
    void setTextureTransform(const Matrix4& xform) { mExplicitTransform = xform; }
    const Matrix4& getExplicitTextureTransform() const { return mExplicitTransform; }
    /// The complete texture transform at the engine clock's current time.
    Matrix4 getTextureTransform() const;
    /// The complete texture transform at a given time in seconds.
    Matrix4 getTextureTransform(Real time) const;

    /// A wave function's value in -1..1 at the given phase (in turns); `pwm` duty cycle 0.5.
    static Real evaluateWave(WaveformType type, Real x);

private:
    Pass* mParent;
    String mName;
    String mTextureName;
    TextureType mTextureType = TEX_TYPE_2D;
    ContentType mContentType = CONTENT_NAMED;
    BindingType mBindingType = BT_FRAGMENT;
    mutable TexturePtr mTexture;
    mutable bool mTextureLoadAttempted = false;

    unsigned int mTextureCoordSet = 0;
    UVWAddressingMode mAddressMode;
    ColourValue mBorderColour = ColourValue::Black;
    FilterOptions mMinFilter = FO_LINEAR;
    FilterOptions mMagFilter = FO_LINEAR;
    FilterOptions mMipFilter = FO_POINT;
    unsigned int mMaxAniso = 1;
    float mMipmapBias = 0.0f;

    LayerBlendModeEx mColourBlendMode;
    LayerBlendModeEx mAlphaBlendMode;

    EffectMap mEffects;
    Real mUScroll = 0, mVScroll = 0;
    Real mUScale = 1, mVScale = 1;
    Radian mRotate{0};
    Matrix4 mExplicitTransform = Matrix4::IDENTITY;
};
} // namespace Vesk
