#pragma once
// The fixed-function path: a pass without programs drawn with legacy GL state. This is the
// reference image the generated programs are compared with, so each setting follows the
// reference semantics the shader library implements:
//  - lights in view space (positions and spot directions are given to GL while the modelview
//    matrix is the view matrix), attenuation 1/(c + l d + q d^2), Blinn-Phong specular with the
//    half vector and a local viewer, specular added after texturing (separate specular colour);
//  - scene colour = scene ambient x pass ambient + emissive (lights carry no ambient term);
//  - vertex colour tracking through glColorMaterial where GL can express the combination;
//  - an unlit pass is white, or the vertex diffuse colour when it tracks any component;
//  - texture units through GL_COMBINE, coordinate sets, texture matrices (animations included),
//    sphere / reflection / normal coordinate generation (reflection and normal in world space),
//    projective texturing from the projector frustum;
//  - fog on eye-space depth: linear, exp and exp2 as GL defines them.
// What GL cannot express, and what is drawn instead:
//  - a light's range: GL has no cut-off distance, lights reach beyond it;
//  - spot cones: GL's cut-off is half the outer angle and its exponent is chosen so that GL's
//    cos^e term equals the reference factor half-way between the inner and outer half-angles
//    (the reference's rise from the outer to the inner cone cannot be expressed exactly);
//  - tracking of several colours other than ambient + diffuse: one colour is tracked, chosen
//    in the order ambient+diffuse, diffuse, ambient, specular, emissive;
//  - the specular blend source: the primary colour is used;
//  - add_smooth: GL_INTERPOLATE with a white constant (a + b - a b) unless the unit's constant
//    colour is taken by a manual source, then GL_ADD;
//  - dot product: GL_DOT3_RGB (4 x sum of (a - 0.5)(b - 0.5)), GL_DOT3_RGBA when the alpha
//    operation is a dot product too; an alpha-only dot product is drawn as modulate;
//  - blend_manual and manual sources share the unit's constant colour: a manual alpha source
//    and a blend_manual factor on the same unit keep the factor.

#include "VeskRenderSystem.h"

#include <memory>
#include <vector>

namespace Vesk
{
class GLSamplerBank;

// Legacy state is filtered: a draw makes the GL calls of the lighting, of a texture unit or of
// the fog only when their values differ from those GL holds from an earlier draw, as an engine's
// fixed-function renderer does. A legacy call, even one that sets the value GL already holds,
// makes the driver derive and upload its state again before the next draw; drawing many objects
// of one material would otherwise pay that for every object.
class GLFixedFunctionState
{
public:
    /// One texture unit as the fixed-function vertex arrays need it.
    struct UnitArrays
    {
        bool enabled = false;
        unsigned int coordSet = 0;
    };

    /// GL's fixed-function light count.
    static constexpr unsigned short kMaxLights = 8;

    GLFixedFunctionState(unsigned short maxLights, unsigned short textureUnits);
    ~GLFixedFunctionState();

    /// Sets the matrices, lights, material, texture units and fog of a draw.
    void apply(const PassDrawState& state, GLSamplerBank& samplers);
    /// Turns the fixed-function stages off again (before a programmable draw).
    void disable();

    /// Off: every draw sets all of its legacy state again (to show that filtering changes no
    /// image). On by default.
    void setStateFiltering(bool enabled) { mFiltering = enabled; }
    bool getStateFiltering() const { return mFiltering; }

    /// Whether the last applied pass wants the vertex colour array.
    bool usesVertexColours() const { return mUsesVertexColours; }
    const std::vector<UnitArrays>& getUnitArrays() const { return mUnits; }

    /// Computes the GL spot exponent described above (for tests).
    static float spotExponent(float innerRadians, float outerRadians, float falloff);

private:
    /// What GL holds from earlier draws, block by block.
    struct Held;

    void applyLighting(const PassDrawState& state, bool& viewLoaded);
    void applyTextureUnits(const PassDrawState& state, GLSamplerBank& samplers, bool& viewLoaded);
    void applyFog(const FogState& fog);
    /// Unit i draws nothing: no texture target, no coordinate generation, no arrays.
    void resetTextureUnit(unsigned short i);

    unsigned short mMaxLights;
    unsigned short mTextureUnits;
    unsigned short mEnabledLights = 0;
    bool mUsesVertexColours = false;
    bool mFiltering = true;
    // Set by disable() until the next apply(): passes of generated programs, drawn one after
    // another, switch the legacy state off once.
    bool mDisabled = false;
    std::vector<UnitArrays> mUnits;
    std::unique_ptr<Held> mHeld;
};

} // namespace Vesk
