/*
 * Turns the current rendering state into the numbers that GPU programs read as automatic
 * constants. Setters store the renderable, camera, viewport, fog and shadow projectors, advance
 * revision counters and mark dependent matrices stale; the matrices are then rebuilt into a shared
 * cache. Getters combine that state with the current pass and light list, and fall back to neutral
 * values where something is not set. GpuProgramParameters::_updateAutoParams walks the entries of
 * a parameter block, asks the source for each one selected by the variability mask and copies the
 * floats into place through AutoConstantWriter. It reads whatever is current, so the setters have
 * to run before it.
 */
#include "VeskAutoParamDataSource.h"

#include "VeskCamera.h"
#include "VeskGpuProgramParams.h"
#include "VeskLight.h"
#include "VeskPass.h"
#include "VeskRenderable.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <algorithm>
#include <cmath>

namespace Vesk
{
namespace
{
/// Stands in for light slots beyond the current list: contributes nothing.
const Light& blankLight()
{
    // Built once, on first use, because getLight returns a reference and needs an object that
    // outlives the call. The lambda lets the object be const although its colours are set after
    // construction.
    static const Light light = []
    {
        Light l("BlankLight");
        l.setDiffuseColour(ColourValue::Black);
        l.setSpecularColour(ColourValue::Black);
        return l;
    }();
    return light;
}

// Valid-flag position of one cached matrix: four neighbouring bits for each kind, one for each
// form. Kind value 2 with form value 3 gives bit 11. The six kinds need 24 bits, so a uint32 holds
// them; computeMatrix uses the same kind * 4 + form numbering for its slots.
constexpr uint32 bit(AutoParamDataSource::MatrixKind kind, AutoParamDataSource::MatrixForm form)
{
    return uint32(1) << (kind * 4 + form);
}

// Mask of the four form bits of one kind, so that a plain matrix and its inverse and transposes go
// stale together. Kind value 2 gives 0xF00, which is bits 8 to 11.
constexpr uint32 allForms(AutoParamDataSource::MatrixKind kind)
{
    return uint32(0xF) << (kind * 4);
}

// Uses only the linear part of the matrix, because a direction must not be moved by translation.
// Scale in the matrix changes the length, so the result is normalised again; w is 0 to mark it as
// a direction.
Vector4 transformDirection(const Matrix4& m, const Vector3& direction)
{
    Vector3 d = m.linear() * direction;
    d.normalise();
    return Vector4(d, 0);
}
} // namespace

AutoParamDataSource::AutoParamDataSource()
{
    // Gives each slot a non-zero size before any shadow texture is announced, since
    // getInverseTextureSize and getPackedTextureSize divide by these values.
    mShadowTextureSizes.fill(Vector2(1024, 1024));
}

// ---- setters ----

void AutoParamDataSource::setCurrentRenderable(const Renderable* renderable)
{
    mRenderable = renderable;
    // Goes through setWorldMatrix instead of assigning the member, so the world revision advances
    // and the matrices built from the old world matrix are dropped. Without a renderable, object
    // space and world space coincide.
    setWorldMatrix(renderable ? renderable->getWorldTransform() : Matrix4::IDENTITY);
}

void AutoParamDataSource::setWorldMatrix(const Matrix4& world)
{
    // The rendering thread alone sets world matrices.
    static uint64 revisions = 0;
    mWorld = world;
    // The counter is static, so it is shared by all data sources: two sources never receive the
    // same number here, and an equal revision means the same call set the matrix. It advances even
    // when the new matrix equals the old one.
    mWorldRevision = ++revisions;
    // Drops world, world-view and world-view-projection in all forms. View, projection and
    // view-projection survive, so drawing many objects with one camera does not rebuild them.
    invalidate(MK_WORLD);
}

// Does not test whether the camera is the one already set. The cache holds copies of the camera's
// matrices, so a camera that has moved must be set again before its new view shows up in the
// constants.
void AutoParamDataSource::setCurrentCamera(const Camera* camera)
{
    ++mGlobalRevision;
    // The rendering thread alone sets cameras.
    static uint64 revisions = 0;
    mCamera = camera;
    mCameraRevision = ++revisions;
    // Any kind other than MK_WORLD has the same effect in invalidate: only the world matrix forms
    // stay valid. Projection and the combined matrices are therefore dropped here too, not just
    // the view.
    invalidate(MK_VIEW);
}

// No matrix depends on the viewport, so the cache is left alone and only the global revision
// moves.
void AutoParamDataSource::setCurrentViewport(const Viewport* viewport)
{
    ++mGlobalRevision;
    mViewport = viewport;
}

// Scene-wide fog. The fog getters use these values unless the current pass overrides fog, in which
// case the pass supplies all of them.
void AutoParamDataSource::setFog(FogMode mode, const ColourValue& colour, Real density, Real start,
                                 Real end)
{
    ++mGlobalRevision;
    mFogMode = mode;
    mFogColour = colour;
    mFogDensity = density;
    mFogStart = start;
    mFogEnd = end;
}

void AutoParamDataSource::setTextureProjector(const Frustum* projector, size_t index)
{
    ++mGlobalRevision;
    // The rendering thread alone sets projectors.
    static uint64 revisions = 0;
    // An index beyond the slots stores nothing, though both revisions still advance. A null
    // projector is accepted and makes getTextureViewProjMatrix return identity for that slot.
    if (index < MAX_SHADOW_TEXTURES)
        mProjectors[index] = projector;
    mProjectorRevision = ++revisions;
}

void AutoParamDataSource::setShadowTextureSize(size_t index, unsigned width, unsigned height)
{
    ++mGlobalRevision;
    // A zero width or height is ignored and the earlier size kept, which keeps the reciprocals in
    // the texture size getters finite.
    if (index < MAX_SHADOW_TEXTURES && width > 0 && height > 0)
        mShadowTextureSizes[index] = Vector2(Real(width), Real(height));
}

// ---- matrices ----

void AutoParamDataSource::invalidate(MatrixKind kind)
{
    // What depends on what: world feeds world-view(-proj); the camera feeds everything else.
    if (kind == MK_WORLD)
        mValidMatrices &=
            ~(allForms(MK_WORLD) | allForms(MK_WORLDVIEW) | allForms(MK_WORLDVIEWPROJ));
    else
        mValidMatrices &= allForms(MK_WORLD);
}

// Builds one matrix, stores it and sets its valid bit. Although const, it writes mMatrices and
// mValidMatrices, so reading a matrix can change the object. The returned reference points into
// the cache, and its contents change when the same slot is computed again.
const Matrix4& AutoParamDataSource::computeMatrix(MatrixKind kind, MatrixForm form) const
{
    // Must match the numbering in bit(), otherwise the valid flag would describe a different
    // matrix. Kind value 1 with form value 2 gives slot 6.
    const size_t slot = kind * 4 + form;
    Matrix4 value;
    switch (form)
    {
    case MF_PLAIN:
        switch (kind)
        {
        case MK_WORLD:
            value = mWorld;
            break;
        case MK_VIEW:
            value = mCamera ? mCamera->getViewMatrix() : Matrix4::IDENTITY;
            break;
        case MK_PROJECTION:
            value = mCamera ? mCamera->getProjectionMatrix() : Matrix4::IDENTITY;
            break;
        case MK_VIEWPROJ:
            // Matrices apply from right to left: a point goes through the view first and then the
            // projection.
            value = getProjectionMatrix() * getViewMatrix();
            break;
        case MK_WORLDVIEW:
            value = getViewMatrix() * getWorldMatrix();
            break;
        case MK_WORLDVIEWPROJ:
            // Starts from the world-view matrix instead of multiplying three matrices, so that
            // product is shared with programs that ask for it directly. The grouping does not
            // alter the result beyond rounding.
            value = getProjectionMatrix() * getWorldViewMatrix();
            break;
        }
        break;
    case MF_INVERSE:
        // The other forms derive from the plain matrix of the same kind, requested through
        // matrix(), so each combined product is written out in one place only.
        value = matrix(kind, MF_PLAIN).inverse();
        break;
    case MF_TRANSPOSE:
        value = matrix(kind, MF_PLAIN).transpose();
        break;
    case MF_INVERSE_TRANSPOSE:
        // Transposes the inverse form, so the costly inversion can serve both this form and
        // MF_INVERSE.
        value = matrix(kind, MF_INVERSE).transpose();
        break;
    }
    // Stored only after the nested requests are done; those fill slots of their own. The flag is
    // set last, when the slot holds the finished value.
    mMatrices[slot] = value;
    mValidMatrices |= bit(kind, form);
    return mMatrices[slot];
}

// ---- colours ----

ColourValue AutoParamDataSource::getSurfaceAmbientColour() const
{
    // Without a pass, ambient and diffuse are white, which leaves a light colour unchanged when
    // multiplied, while specular and emissive are black and add nothing.
    return mPass ? mPass->getAmbient() : ColourValue::White;
}

ColourValue AutoParamDataSource::getSurfaceDiffuseColour() const
{
    return mPass ? mPass->getDiffuse() : ColourValue::White;
}

ColourValue AutoParamDataSource::getSurfaceSpecularColour() const
{
    return mPass ? mPass->getSpecular() : ColourValue::Black;
}

ColourValue AutoParamDataSource::getSurfaceEmissiveColour() const
{
    return mPass ? mPass->getSelfIllumination() : ColourValue::Black;
}

Real AutoParamDataSource::getSurfaceShininess() const
{
    return mPass ? mPass->getShininess() : 0;
}

ColourValue AutoParamDataSource::getDerivedAmbientLightColour() const
{
    ColourValue result = mAmbientLight * getSurfaceAmbientColour();
    // Opacity comes from the surface's diffuse colour, not from the product of the two ambient
    // alphas. With a diffuse alpha of 0.3 the result has alpha 0.3, whatever the ambient colours
    // hold.
    result.a = getSurfaceDiffuseColour().a;
    return result;
}

ColourValue AutoParamDataSource::getDerivedSceneColour() const
{
    ColourValue result = getDerivedAmbientLightColour() + getSurfaceEmissiveColour();
    // Set again after the sum so that the emissive colour's alpha has no part in the result. A
    // diffuse alpha of 0.5 stays 0.5.
    result.a = getSurfaceDiffuseColour().a;
    return result;
}

// ---- lights ----

Real AutoParamDataSource::getLightCount() const
{
    // Counts the entries of the list, including null ones, for which getLight hands out the blank
    // light.
    return mLights ? Real(mLights->size()) : 0;
}

// Answers any index, so the light getters need no checks of their own and a program with a fixed
// number of light slots can be filled past the end of the list. The tests run from list to index
// to entry, each relying on the one before.
const Light& AutoParamDataSource::getLight(size_t index) const
{
    if (mLights && index < mLights->size() && (*mLights)[index])
        return *(*mLights)[index];
    return blankLight();
}

Real AutoParamDataSource::getLightNumber(size_t index) const
{
    // The number the light itself carries for the frame, not its position in the current list, so
    // the same light can be recognised from different lists.
    return Real(getLight(index)._getIndexInFrame());
}

ColourValue AutoParamDataSource::getLightDiffuseColour(size_t index) const
{
    return getLight(index).getDiffuseColour();
}

ColourValue AutoParamDataSource::getLightSpecularColour(size_t index) const
{
    return getLight(index).getSpecularColour();
}

ColourValue AutoParamDataSource::getLightDiffuseColourWithPower(size_t index) const
{
    const Light& light = getLight(index);
    ColourValue c = light.getDiffuseColour() * light.getPowerScale();
    // Power scales brightness only, so the original alpha is put back. A red of 0.5 with power 3
    // becomes 1.5, while an alpha of 1 stays 1.
    c.a = light.getDiffuseColour().a;
    return c;
}

ColourValue AutoParamDataSource::getLightSpecularColourWithPower(size_t index) const
{
    const Light& light = getLight(index);
    ColourValue c = light.getSpecularColour() * light.getPowerScale();
    c.a = light.getSpecularColour().a;
    return c;
}

ColourValue AutoParamDataSource::getDerivedLightDiffuseColour(size_t index) const
{
    // Uses the light colour without its power scale; a program that wants power applied has to
    // read the light power separately.
    return getLightDiffuseColour(index) * getSurfaceDiffuseColour();
}

ColourValue AutoParamDataSource::getDerivedLightSpecularColour(size_t index) const
{
    return getLightSpecularColour(index) * getSurfaceSpecularColour();
}

Real AutoParamDataSource::getLightPowerScale(size_t index) const
{
    return getLight(index).getPowerScale();
}

Vector4 AutoParamDataSource::getLightAttenuation(size_t index) const
{
    const Light& l = getLight(index);
    return Vector4(l.getAttenuationRange(), l.getAttenuationConstant(), l.getAttenuationLinear(),
                   l.getAttenuationQuadric());
}

Vector4 AutoParamDataSource::getSpotlightParams(size_t index) const
{
    const Light& l = getLight(index);
    // Lights of other types get fixed values, so a program always reads something defined. The
    // last component is 1 in both branches and does not tell spot lights from the rest.
    if (l.getType() != Light::LT_SPOTLIGHT)
        return Vector4(1, 0, 0, 1);
    const Vector3& params = l.getSpotlightParams();
    return Vector4(params.x, params.y, params.z, 1);
}

Real AutoParamDataSource::getLightCastsShadows(size_t index) const
{
    return getLight(index).getCastShadows() ? 1 : 0;
}

Vector4 AutoParamDataSource::getLightAs4DVector(size_t index) const
{
    return getLight(index).getAs4DVector();
}

Vector4 AutoParamDataSource::getLightPositionObjectSpace(size_t index) const
{
    // The light is moved into the object's space once, which spares the program from transforming
    // each vertex into world space. A vector with w 0 is unaffected by the matrix's translation,
    // one with w 1 is moved by it.
    return getInverseWorldMatrix() * getLightAs4DVector(index);
}

Vector4 AutoParamDataSource::getLightPositionViewSpace(size_t index) const
{
    return getViewMatrix() * getLightAs4DVector(index);
}

Vector4 AutoParamDataSource::getLightDirection(size_t index) const
{
    return Vector4(getLight(index).getDerivedDirection(), 0);
}

Vector4 AutoParamDataSource::getLightDirectionObjectSpace(size_t index) const
{
    // With a world scale of 2 the inverse halves a unit direction to length 0.5, and
    // transformDirection brings it back to 1.
    return transformDirection(getInverseWorldMatrix(), getLight(index).getDerivedDirection());
}

Vector4 AutoParamDataSource::getLightDirectionViewSpace(size_t index) const
{
    // For a view matrix whose linear part is a pure rotation, the inverse transpose has the same
    // linear part as the view matrix, so this is the plain rotation into view space.
    return transformDirection(getInverseTransposeViewMatrix(),
                              getLight(index).getDerivedDirection());
}

Real AutoParamDataSource::getLightDistanceObjectSpace(size_t index) const
{
    const Light& l = getLight(index);
    // A directional light has no meaningful position, so its distance is reported as 0.
    if (l.getType() == Light::LT_DIRECTIONAL)
        return 0;
    // Measured from the object's origin in the object's own units: under a uniform world scale of
    // 2, a light 10 world units away gives 5.
    return (getInverseWorldMatrix() * l.getDerivedPosition()).length();
}

// ---- fog ----

FogMode AutoParamDataSource::getFogMode() const
{
    // The override flag decides for the whole fog set. getFogColour and getFogParams test it in
    // the same way, so mode, colour and distances come from one source and are never mixed.
    return mPass && mPass->getFogOverride() ? mPass->getFogMode() : mFogMode;
}

const ColourValue& AutoParamDataSource::getFogColour() const
{
    return mPass && mPass->getFogOverride() ? mPass->getFogColour() : mFogColour;
}

Vector4 AutoParamDataSource::getFogParams() const
{
    const bool fromPass = mPass && mPass->getFogOverride();
    Real density = fromPass ? mPass->getFogDensity() : mFogDensity;
    Real start = fromPass ? mPass->getFogStart() : mFogStart;
    Real end = fromPass ? mPass->getFogEnd() : mFogEnd;
    // The last component is the reciprocal of the fog range, so a program can multiply instead of
    // divide. Start 100 and end 300 give 0.005; equal start and end give 0 instead of a division
    // by zero.
    return Vector4(density, start, end, end != start ? 1 / (end - start) : 0);
}

// ---- camera ----

Vector3 AutoParamDataSource::getCameraPosition() const
{
    return mCamera ? mCamera->getDerivedPosition() : Vector3::ZERO;
}

Vector3 AutoParamDataSource::getCameraPositionObjectSpace() const
{
    return getInverseWorldMatrix() * getCameraPosition();
}

Vector3 AutoParamDataSource::getViewDirection() const
{
    // The fallbacks without a camera describe one at the origin that looks along negative Z with X
    // to the right and Y up, which agrees with the identity view matrix used in computeMatrix.
    return mCamera ? mCamera->getDerivedDirection() : Vector3::NEGATIVE_UNIT_Z;
}

Vector3 AutoParamDataSource::getViewSideVector() const
{
    return mCamera ? mCamera->getRight() : Vector3::UNIT_X;
}

Vector3 AutoParamDataSource::getViewUpVector() const
{
    return mCamera ? mCamera->getUp() : Vector3::UNIT_Y;
}

Real AutoParamDataSource::getFOV() const
{
    // The vertical angle, in radians.
    return mCamera ? mCamera->getFOVy().valueRadians() : 0;
}

Real AutoParamDataSource::getNearClipDistance() const
{
    return mCamera ? mCamera->getNearClipDistance() : 0;
}

Real AutoParamDataSource::getFarClipDistance() const
{
    return mCamera ? mCamera->getFarClipDistance() : 0;
}

Vector4 AutoParamDataSource::getSceneDepthRange() const
{
    Real n = getNearClipDistance(), f = getFarClipDistance();
    // Near, far, their difference and its reciprocal. Near 1 and far 101 give (1, 101, 100, 0.01).
    // Without a camera both distances are 0, and the test keeps the last component at 0 too.
    return Vector4(n, f, f - n, f != n ? 1 / (f - n) : 0);
}

Vector4 AutoParamDataSource::getShadowSceneDepthRange(size_t) const
{
    // The index is ignored: each shadow texture reports the depth range of the current camera.
    return getSceneDepthRange();
}

// ---- textures ----

Matrix4 AutoParamDataSource::getTextureTransformMatrix(size_t index) const
{
    // The range is checked on the full size_t before the cast. Narrowing first would turn 65536
    // into 0 and pick the first unit. The transform is taken at the engine clock's current time,
    // so animated units can change between calls.
    if (mPass && index < mPass->getNumTextureUnitStates())
        return mPass->getTextureUnitState(static_cast<unsigned short>(index))
            ->getTextureTransform();
    return Matrix4::IDENTITY;
}

Matrix4 AutoParamDataSource::getTextureViewProjMatrix(size_t index) const
{
    // Read from right to left: world to projector view, then to clip space, then to image
    // coordinates. Nothing is cached, so each call sees the projector's present position.
    if (index < MAX_SHADOW_TEXTURES && mProjectors[index])
        return Matrix4::CLIPSPACE2DTOIMAGESPACE * mProjectors[index]->getProjectionMatrix() *
               mProjectors[index]->getViewMatrix();
    return Matrix4::IDENTITY;
}

Matrix4 AutoParamDataSource::getTextureWorldViewProjMatrix(size_t index) const
{
    // With no projector in the slot the first factor is identity, and the result is just the world
    // matrix.
    return getTextureViewProjMatrix(index) * getWorldMatrix();
}

Matrix4 AutoParamDataSource::getSpotlightViewProjMatrix(size_t index) const
{
    // Texture shadows are cast by directional lights only, so no spot light has a projection
    // of its own.
    return Matrix4::IDENTITY;
}

Matrix4 AutoParamDataSource::getSpotlightWorldViewProjMatrix(size_t index) const
{
    return getSpotlightViewProjMatrix(index) * getWorldMatrix();
}

Vector4 AutoParamDataSource::getTextureSize(size_t index) const
{
    Vector2 size = index < MAX_SHADOW_TEXTURES ? mShadowTextureSizes[index] : Vector2(1024, 1024);
    // Depth and the spare component are 1, so they stay 1 in the inverse as well. An index beyond
    // the slots gets the same 1024 by 1024 that the constructor sets.
    return Vector4(size.x, size.y, 1, 1);
}

Vector4 AutoParamDataSource::getInverseTextureSize(size_t index) const
{
    Vector4 size = getTextureSize(index);
    return Vector4(1 / size.x, 1 / size.y, 1, 1);
}

Vector4 AutoParamDataSource::getPackedTextureSize(size_t index) const
{
    Vector4 size = getTextureSize(index);
    // Size and reciprocal in one vector: 1024 by 512 gives (1024, 512, 1/1024, 1/512).
    return Vector4(size.x, size.y, 1 / size.x, 1 / size.y);
}

// ---- viewport and time ----

Real AutoParamDataSource::getViewportWidth() const
{
    // Falls back to 1, not 0, so that a reciprocal of the size stays finite when no viewport is
    // set.
    return mViewport ? Real(mViewport->getActualWidth()) : 1;
}

Real AutoParamDataSource::getViewportHeight() const
{
    return mViewport ? Real(mViewport->getActualHeight()) : 1;
}

Real AutoParamDataSource::getTime_0_X(Real cycle) const
{
    // Wraps time into the cycle: time 7.5 with cycle 2 gives 1.5. A cycle of 0 or less gives 0,
    // because fmod with a zero divisor yields NaN.
    return cycle > 0 ? std::fmod(mTime, cycle) : 0;
}

// ---- writing a parameter block from the source ----

namespace
{
/// Writes up to the entry's element count of values at the entry's position (plus an offset
/// for array elements).
class AutoConstantWriter
{
public:
    // Keeps references only, so the parameter block and the entry must outlive the writer. It is
    // created afresh for each entry in _updateAutoParams.
    AutoConstantWriter(GpuProgramParameters& params,
                       const GpuProgramParameters::AutoConstantEntry& e)
        : mParams(params), mEntry(e)
    {
    }

    void write(const float* values, size_t available, size_t element = 0)
    {
        // The program's declaration limits the copy: a four-float value written to a three-element
        // constant loses its last float instead of running into the next constant. If the constant
        // is larger than the value, the remaining floats are left as they were.
        size_t count = std::min(available, mEntry.elementCount);
        if (count > 0)
            mParams._writeRawConstants(mEntry.physicalIndex + element * mEntry.elementCount, values,
                                       count);
    }
    // Passes the address of the by-value argument, which is valid because the floats are used
    // within the call. This relies on Real being float.
    void write(Real value, size_t element = 0) { write(&value, 1, element); }
    void write(const Vector3& v, size_t element = 0)
    {
        // A constant with four elements receives w = 1, the form of a position; one with three
        // elements drops the padding.
        Vector4 padded(v, 1);
        write(padded.ptr(), 4, element);
    }
    void write(const Vector4& v, size_t element = 0) { write(v.ptr(), 4, element); }
    void write(const ColourValue& c, size_t element = 0) { write(c.ptr(), 4, element); }
    void write(const Matrix4& m, size_t element = 0) { write(m.ptr(), 16, element); }

private:
    GpuProgramParameters& mParams;
    const GpuProgramParameters::AutoConstantEntry& mEntry;
};

/// Array auto-constants carry their length as datum (at least one element).
size_t arrayLength(const GpuProgramParameters::AutoConstantEntry& e)
{
    // For array types the datum is a length, not an index. Zero is raised to 1 so that the first
    // element is still written.
    return e.data > 0 ? e.data : 1;
}
} // namespace

// Refreshes the automatic constants whose variability matches the mask, so a caller can update
// only what changed, for instance between two objects. Constants of other entries keep their
// earlier values.
void GpuProgramParameters::_updateAutoParams(const AutoParamDataSource* source,
                                             uint16 variabilityMask)
{
    // Leaves before the walk when the block has nothing for this mask, which matters because this
    // can run for each drawn object. A null source also changes nothing.
    if (!source || !(mCombinedVariability & variabilityMask))
        return;
    using MK = AutoParamDataSource;
    for (const AutoConstantEntry& e : mAutoConstants)
    {
        if (!(e.variability & variabilityMask))
            continue;
        AutoConstantWriter out(*this, e);
        const size_t index = e.data; // light index, texture unit or shadow texture index
        // There is no default branch: a type not listed here leaves its constants untouched.
        switch (e.paramType)
        {
        case ACT_WORLD_MATRIX:
        case ACT_INVERSE_WORLD_MATRIX:
        case ACT_TRANSPOSE_WORLD_MATRIX:
        case ACT_INVERSE_TRANSPOSE_WORLD_MATRIX:
            // The difference selects the matrix form, so the four constant types must be
            // consecutive and in the same order as MatrixForm. A difference of 1 asks for the
            // inverse. The view, projection and combined matrices below depend on the same rule.
            out.write(source->matrix(MK::MK_WORLD, MK::MatrixForm(e.paramType - ACT_WORLD_MATRIX)));
            break;
        case ACT_WORLD_MATRIX_ARRAY_3X4:
        case ACT_WORLD_MATRIX_ARRAY:
            // One world matrix per object: no skinning in this engine.
            out.write(source->getWorldMatrix());
            break;
        case ACT_VIEW_MATRIX:
        case ACT_INVERSE_VIEW_MATRIX:
        case ACT_TRANSPOSE_VIEW_MATRIX:
        case ACT_INVERSE_TRANSPOSE_VIEW_MATRIX:
            out.write(source->matrix(MK::MK_VIEW, MK::MatrixForm(e.paramType - ACT_VIEW_MATRIX)));
            break;
        case ACT_PROJECTION_MATRIX:
        case ACT_INVERSE_PROJECTION_MATRIX:
        case ACT_TRANSPOSE_PROJECTION_MATRIX:
        case ACT_INVERSE_TRANSPOSE_PROJECTION_MATRIX:
            out.write(source->matrix(MK::MK_PROJECTION,
                                     MK::MatrixForm(e.paramType - ACT_PROJECTION_MATRIX)));
            break;
        case ACT_VIEWPROJ_MATRIX:
        case ACT_INVERSE_VIEWPROJ_MATRIX:
        case ACT_TRANSPOSE_VIEWPROJ_MATRIX:
        case ACT_INVERSE_TRANSPOSE_VIEWPROJ_MATRIX:
            out.write(
                source->matrix(MK::MK_VIEWPROJ, MK::MatrixForm(e.paramType - ACT_VIEWPROJ_MATRIX)));
            break;
        case ACT_WORLDVIEW_MATRIX:
        case ACT_INVERSE_WORLDVIEW_MATRIX:
        case ACT_TRANSPOSE_WORLDVIEW_MATRIX:
        case ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX:
            out.write(source->matrix(MK::MK_WORLDVIEW,
                                     MK::MatrixForm(e.paramType - ACT_WORLDVIEW_MATRIX)));
            break;
        case ACT_WORLDVIEWPROJ_MATRIX:
        case ACT_INVERSE_WORLDVIEWPROJ_MATRIX:
        case ACT_TRANSPOSE_WORLDVIEWPROJ_MATRIX:
        case ACT_INVERSE_TRANSPOSE_WORLDVIEWPROJ_MATRIX:
            out.write(source->matrix(MK::MK_WORLDVIEWPROJ,
                                     MK::MatrixForm(e.paramType - ACT_WORLDVIEWPROJ_MATRIX)));
            break;
        case ACT_RENDER_TARGET_FLIPPING:
            out.write(source->getRenderTargetFlipping());
            break;
        case ACT_VERTEX_WINDING:
            out.write(source->getVertexWinding());
            break;
        case ACT_FOG_COLOUR:
            out.write(source->getFogColour());
            break;
        case ACT_FOG_PARAMS:
            out.write(source->getFogParams());
            break;
        case ACT_SURFACE_AMBIENT_COLOUR:
            out.write(source->getSurfaceAmbientColour());
            break;
        case ACT_SURFACE_DIFFUSE_COLOUR:
            out.write(source->getSurfaceDiffuseColour());
            break;
        case ACT_SURFACE_SPECULAR_COLOUR:
            out.write(source->getSurfaceSpecularColour());
            break;
        case ACT_SURFACE_EMISSIVE_COLOUR:
            out.write(source->getSurfaceEmissiveColour());
            break;
        case ACT_SURFACE_SHININESS:
            out.write(source->getSurfaceShininess());
            break;
        case ACT_LIGHT_COUNT:
            out.write(source->getLightCount());
            break;
        case ACT_AMBIENT_LIGHT_COLOUR:
            out.write(source->getAmbientLightColour());
            break;
        case ACT_LIGHT_DIFFUSE_COLOUR:
            out.write(source->getLightDiffuseColour(index));
            break;
        case ACT_LIGHT_SPECULAR_COLOUR:
            out.write(source->getLightSpecularColour(index));
            break;
        case ACT_LIGHT_ATTENUATION:
            out.write(source->getLightAttenuation(index));
            break;
        case ACT_SPOTLIGHT_PARAMS:
            out.write(source->getSpotlightParams(index));
            break;
        case ACT_LIGHT_POSITION:
            out.write(source->getLightAs4DVector(index));
            break;
        case ACT_LIGHT_POSITION_OBJECT_SPACE:
            out.write(source->getLightPositionObjectSpace(index));
            break;
        case ACT_LIGHT_POSITION_VIEW_SPACE:
            out.write(source->getLightPositionViewSpace(index));
            break;
        case ACT_LIGHT_DIRECTION:
            out.write(source->getLightDirection(index));
            break;
        case ACT_LIGHT_DIRECTION_OBJECT_SPACE:
            out.write(source->getLightDirectionObjectSpace(index));
            break;
        case ACT_LIGHT_DIRECTION_VIEW_SPACE:
            out.write(source->getLightDirectionViewSpace(index));
            break;
        case ACT_LIGHT_DISTANCE_OBJECT_SPACE:
            out.write(source->getLightDistanceObjectSpace(index));
            break;
        case ACT_LIGHT_POWER:
            out.write(source->getLightPowerScale(index));
            break;
        case ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED:
            out.write(source->getLightDiffuseColourWithPower(index));
            break;
        case ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED:
            out.write(source->getLightSpecularColourWithPower(index));
            break;
        // Element l lands at l times the entry's element count. With a datum of 8, four floats
        // each and three lights, elements 3 to 7 start at offsets 12 to 28 and hold the blank
        // light's black, so lights from an earlier draw do not linger. The other light arrays
        // follow this pattern.
        case ACT_LIGHT_DIFFUSE_COLOUR_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightDiffuseColour(l), l);
            break;
        case ACT_LIGHT_SPECULAR_COLOUR_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightSpecularColour(l), l);
            break;
        case ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightDiffuseColourWithPower(l), l);
            break;
        case ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightSpecularColourWithPower(l), l);
            break;
        // Elements past the light list take the attenuation of the blank light; what silences
        // those slots is its black colour, not these values.
        case ACT_LIGHT_ATTENUATION_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightAttenuation(l), l);
            break;
        case ACT_LIGHT_POSITION_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightAs4DVector(l), l);
            break;
        case ACT_LIGHT_POSITION_OBJECT_SPACE_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightPositionObjectSpace(l), l);
            break;
        case ACT_LIGHT_POSITION_VIEW_SPACE_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightPositionViewSpace(l), l);
            break;
        case ACT_LIGHT_DIRECTION_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightDirection(l), l);
            break;
        case ACT_LIGHT_DIRECTION_OBJECT_SPACE_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightDirectionObjectSpace(l), l);
            break;
        case ACT_LIGHT_DIRECTION_VIEW_SPACE_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightDirectionViewSpace(l), l);
            break;
        case ACT_LIGHT_DISTANCE_OBJECT_SPACE_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightDistanceObjectSpace(l), l);
            break;
        case ACT_LIGHT_POWER_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getLightPowerScale(l), l);
            break;
        case ACT_SPOTLIGHT_PARAMS_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getSpotlightParams(l), l);
            break;
        case ACT_DERIVED_AMBIENT_LIGHT_COLOUR:
            out.write(source->getDerivedAmbientLightColour());
            break;
        case ACT_DERIVED_SCENE_COLOUR:
            out.write(source->getDerivedSceneColour());
            break;
        case ACT_DERIVED_LIGHT_DIFFUSE_COLOUR:
            out.write(source->getDerivedLightDiffuseColour(index));
            break;
        case ACT_DERIVED_LIGHT_SPECULAR_COLOUR:
            out.write(source->getDerivedLightSpecularColour(index));
            break;
        case ACT_DERIVED_LIGHT_DIFFUSE_COLOUR_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getDerivedLightDiffuseColour(l), l);
            break;
        case ACT_DERIVED_LIGHT_SPECULAR_COLOUR_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getDerivedLightSpecularColour(l), l);
            break;
        case ACT_LIGHT_NUMBER:
            out.write(source->getLightNumber(index));
            break;
        case ACT_LIGHT_CASTS_SHADOWS:
            out.write(source->getLightCastsShadows(index));
            break;
        case ACT_SHADOW_EXTRUSION_DISTANCE:
            out.write(source->getShadowExtrusionDistance());
            break;
        // Level-of-detail camera constants share the position of the current camera, as no
        // separate one is kept here.
        case ACT_CAMERA_POSITION:
        case ACT_LOD_CAMERA_POSITION:
            out.write(source->getCameraPosition());
            break;
        case ACT_CAMERA_POSITION_OBJECT_SPACE:
        case ACT_LOD_CAMERA_POSITION_OBJECT_SPACE:
            out.write(source->getCameraPositionObjectSpace());
            break;
        case ACT_TEXTURE_VIEWPROJ_MATRIX:
            out.write(source->getTextureViewProjMatrix(index));
            break;
        // Here the datum counts shadow textures. Elements without a projector, or beyond the
        // available slots, receive identity.
        case ACT_TEXTURE_VIEWPROJ_MATRIX_ARRAY:
            for (size_t t = 0; t < arrayLength(e); ++t)
                out.write(source->getTextureViewProjMatrix(t), t);
            break;
        case ACT_TEXTURE_WORLDVIEWPROJ_MATRIX:
            out.write(source->getTextureWorldViewProjMatrix(index));
            break;
        case ACT_TEXTURE_WORLDVIEWPROJ_MATRIX_ARRAY:
            for (size_t t = 0; t < arrayLength(e); ++t)
                out.write(source->getTextureWorldViewProjMatrix(t), t);
            break;
        case ACT_SPOTLIGHT_VIEWPROJ_MATRIX:
            out.write(source->getSpotlightViewProjMatrix(index));
            break;
        case ACT_SPOTLIGHT_VIEWPROJ_MATRIX_ARRAY:
            for (size_t l = 0; l < arrayLength(e); ++l)
                out.write(source->getSpotlightViewProjMatrix(l), l);
            break;
        case ACT_SPOTLIGHT_WORLDVIEWPROJ_MATRIX:
            out.write(source->getSpotlightWorldViewProjMatrix(index));
            break;
        case ACT_CUSTOM:
        case ACT_ANIMATION_PARAMETRIC:
            // Renderables carry no custom parameters or animation in this engine.
            out.write(Vector4::ZERO);
            break;
        case ACT_TIME:
            // A factor of 0 means none was given and counts as 1. At time 10, a factor of 0 writes
            // 10 and a factor of 0.5 writes 5.
            out.write(source->getTime() * (e.fData != 0 ? e.fData : 1));
            break;
        case ACT_TIME_0_X:
            out.write(source->getTime_0_X(e.fData));
            break;
        case ACT_COSTIME_0_X:
            // The wrapped time is used directly as an angle in radians, so the curve jumps at the
            // end of a cycle unless the cycle is a multiple of 2 pi. A cycle of 0 gives cos(0) =
            // 1.
            out.write(std::cos(source->getTime_0_X(e.fData)));
            break;
        case ACT_SINTIME_0_X:
            out.write(std::sin(source->getTime_0_X(e.fData)));
            break;
        case ACT_TANTIME_0_X:
            out.write(std::tan(source->getTime_0_X(e.fData)));
            break;
        case ACT_TIME_0_X_PACKED:
        {
            // Read once so that the four packed components belong to the same instant.
            Real t = source->getTime_0_X(e.fData);
            out.write(Vector4(t, std::sin(t), std::cos(t), std::tan(t)));
            break;
        }
        case ACT_TIME_0_1:
        case ACT_COSTIME_0_1:
        case ACT_SINTIME_0_1:
        case ACT_TANTIME_0_1:
        case ACT_TIME_0_1_PACKED:
        case ACT_TIME_0_2PI:
        case ACT_COSTIME_0_2PI:
        case ACT_SINTIME_0_2PI:
        case ACT_TANTIME_0_2PI:
        case ACT_TIME_0_2PI_PACKED:
        {
            // The datum is the cycle length; the value runs over [0, 1) or [0, 2 pi).
            const bool unit = e.paramType <= ACT_TIME_0_1_PACKED;
            // Dividing the wrapped time by the cycle gives the fraction completed. Time 7.5 with
            // cycle 2 gives 1.5 / 2 = 0.75, which becomes about 4.712 in the 2 pi forms. A cycle
            // of 0 or less holds the fraction at 0.
            Real fraction = e.fData > 0 ? source->getTime_0_X(e.fData) / e.fData : 0;
            Real t = unit ? fraction : fraction * Math::TWO_PI;
            // Both groups of five types must keep the order value, cosine, sine, tangent, packed,
            // with the 0 to 1 group first. The offset within the group then picks the function for
            // either range.
            switch (unit ? e.paramType - ACT_TIME_0_1 : e.paramType - ACT_TIME_0_2PI)
            {
            case 0:
                out.write(t);
                break;
            case 1:
                out.write(std::cos(t));
                break;
            case 2:
                out.write(std::sin(t));
                break;
            case 3:
                out.write(std::tan(t));
                break;
            // Offset 4, the packed form.
            default:
                out.write(Vector4(t, std::sin(t), std::cos(t), std::tan(t)));
                break;
            }
            break;
        }
        case ACT_FRAME_TIME:
            out.write(source->getFrameTime() * (e.fData != 0 ? e.fData : 1));
            break;
        case ACT_FPS:
            out.write(source->getFPS());
            break;
        case ACT_VIEWPORT_WIDTH:
            out.write(source->getViewportWidth());
            break;
        case ACT_VIEWPORT_HEIGHT:
            out.write(source->getViewportHeight());
            break;
        case ACT_INVERSE_VIEWPORT_WIDTH:
            out.write(source->getInverseViewportWidth());
            break;
        case ACT_INVERSE_VIEWPORT_HEIGHT:
            out.write(source->getInverseViewportHeight());
            break;
        case ACT_VIEWPORT_SIZE:
            out.write(Vector4(source->getViewportWidth(), source->getViewportHeight(),
                              source->getInverseViewportWidth(),
                              source->getInverseViewportHeight()));
            break;
        case ACT_VIEW_DIRECTION:
            // The view vectors are passed as Vector3, so a four-element constant ends with w = 1,
            // whereas the light directions above carry w = 0.
            out.write(source->getViewDirection());
            break;
        case ACT_VIEW_SIDE_VECTOR:
            out.write(source->getViewSideVector());
            break;
        case ACT_VIEW_UP_VECTOR:
            out.write(source->getViewUpVector());
            break;
        case ACT_FOV:
            out.write(source->getFOV());
            break;
        case ACT_NEAR_CLIP_DISTANCE:
            out.write(source->getNearClipDistance());
            break;
        case ACT_FAR_CLIP_DISTANCE:
            out.write(source->getFarClipDistance());
            break;
        case ACT_PASS_NUMBER:
            out.write(source->getPassNumber());
            break;
        case ACT_PASS_ITERATION_NUMBER:
            out.write(source->getPassIterationNumber());
            break;
        case ACT_TEXEL_OFFSETS:
            out.write(Vector4::ZERO);
            break;
        case ACT_SCENE_DEPTH_RANGE:
            out.write(source->getSceneDepthRange());
            break;
        case ACT_SHADOW_SCENE_DEPTH_RANGE:
            out.write(source->getShadowSceneDepthRange(index));
            break;
        case ACT_SHADOW_COLOUR:
            out.write(source->getShadowColour());
            break;
        case ACT_TEXTURE_SIZE:
            out.write(source->getTextureSize(index));
            break;
        case ACT_INVERSE_TEXTURE_SIZE:
            out.write(source->getInverseTextureSize(index));
            break;
        case ACT_PACKED_TEXTURE_SIZE:
            out.write(source->getPackedTextureSize(index));
            break;
        case ACT_TEXTURE_MATRIX:
            // Here the datum is a texture unit of the current pass, not a shadow texture slot as
            // in the texture size constants above.
            out.write(source->getTextureTransformMatrix(index));
            break;
        }
    }
}
} // namespace Vesk
