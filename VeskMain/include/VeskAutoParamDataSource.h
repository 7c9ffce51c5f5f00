#pragma once
// The values behind the auto-constants of GPU programs, for the draw being rendered.
//
// The scene manager sets the current renderable, camera, viewport, pass, light list, ambient
// light, fog, time and pass numbers before each draw; GpuProgramParameters::_updateAutoParams
// and the generator's per-object updates read the getters. Derived matrices are computed on
// first use and kept until what they depend on changes.
//
// Definitions (engine values where no caller fixes them):
// - derived ambient light colour = ambient light x pass ambient (rgb); derived scene colour =
//   derived ambient + pass emissive (rgb); both take their alpha from the pass diffuse;
//   derived light diffuse / specular of light i = light colour x pass colour, all four channels.
// - light i is the i-th light of the current list; beyond its end a blank light stands in
//   (a default point light with black colours), so light arrays are padded with black lights.
// - light attenuation = (range, constant, linear, quadratic); spotlight params = (cos half inner
//   angle, cos half outer angle, falloff, 1) for spots and (1, 0, 0, 1) for other lights.
// - fog params = (density, start, end, 1 / (end - start)), the last 0 when start equals end;
//   the pass's fog when it overrides the scene's, the scene's otherwise.
// - texture_matrix N = getTextureTransform() of texture unit N of the current pass (identity
//   when the pass has no such unit).
// - shadow textures: until shadows are rendered, texture view-projection matrices are identity
//   unless a projector is set for the index, shadow textures are 1024 x 1024 and there are no
//   split distances.
// - render target flipping 1, vertex winding 1, texel offsets 0 (GL conventions); shadow colour
//   (0.25, 0.25, 0.25, 1); shadow extrusion distance 10000.

#include "VeskColourValue.h"
#include "VeskCommon.h"
#include "VeskHashedVector.h"
#include "VeskMatrix4.h"

#include <array>
#include <vector>

namespace Vesk
{
class AutoParamDataSource
{
public:
    /// Number of shadow texture slots the source keeps projectors and sizes for.
    static constexpr size_t MAX_SHADOW_TEXTURES = 8;

    AutoParamDataSource();

    // ---- set by the scene manager ----
    /// Also takes the renderable's world transform.
    void setCurrentRenderable(const Renderable* renderable);
    /// Overrides the world matrix (for draws without a renderable, and tests).
    void setWorldMatrix(const Matrix4& world);
    /// Changes with every setWorldMatrix (and so setCurrentRenderable), to a number no source of
    /// this process had before: the world matrix read under one revision is the same matrix.
    uint64 getWorldRevision() const { return mWorldRevision; }
    void setCurrentCamera(const Camera* camera);
    /// Changes with every setCurrentCamera, to a number no source of this process had before:
    /// the view and projection matrices read under one revision are the same matrices.
    uint64 getCameraRevision() const { return mCameraRevision; }
    void setCurrentViewport(const Viewport* viewport);
    void setCurrentPass(const Pass* pass) { mPass = pass; }
    void setCurrentLightList(const LightList* lights) { mLights = lights; }
    void setCurrentSceneManager(const SceneManager* sceneManager)
    {
        mSceneManager = sceneManager;
        ++mGlobalRevision;
    }
    void setAmbientLightColour(const ColourValue& ambient)
    {
        mAmbientLight = ambient;
        ++mGlobalRevision;
    }
    void setFog(FogMode mode, const ColourValue& colour, Real density, Real start, Real end);
    /// Engine clock in seconds, and the duration of the last frame.
    void setTime(Real seconds)
    {
        mTime = seconds;
        ++mGlobalRevision;
    }
    void setFrameTime(Real seconds)
    {
        mFrameTime = seconds;
        ++mGlobalRevision;
    }
    void setPassNumber(int index)
    {
        if (index == mPassNumber)
            return;
        mPassNumber = index;
        ++mGlobalRevision;
    }
    void setPassIterationNumber(int iteration) { mPassIteration = iteration; }
    /// The frustum that renders shadow texture `index` (null: none).
    void setTextureProjector(const Frustum* projector, size_t index);
    /// Changes with every setTextureProjector, to a number no source of this process had before:
    /// a receiver may keep what it derives from the projectors (their matrices, read once the
    /// listeners told of them have run) until it changes.
    uint64 getTextureProjectorRevision() const { return mProjectorRevision; }
    void setShadowTextureSize(size_t index, unsigned width, unsigned height);
    /// The split distances the frame's shadow textures were fitted to (N + 1 of them, the near
    /// distance first, in the clip-space depth receivers select a split by); empty when the
    /// frame renders no shadow textures.
    void setShadowSplitPoints(const std::vector<Real>& points)
    {
        mShadowSplitPoints = points;
        ++mGlobalRevision;
    }
    /// Changes with every setter of a value of variability GPV_GLOBAL (camera, viewport, fog,
    /// ambient light, clock, pass number, shadow projectors, sizes and splits): auto constants
    /// of that variability computed under one revision for one pass hold for its next draws.
    uint64 getGlobalRevision() const { return mGlobalRevision; }
    const std::vector<Real>& getShadowSplitPoints() const { return mShadowSplitPoints; }

    const Renderable* getCurrentRenderable() const { return mRenderable; }
    const Camera* getCurrentCamera() const { return mCamera; }
    const Viewport* getCurrentViewport() const { return mViewport; }
    const Pass* getCurrentPass() const { return mPass; }
    const LightList* getCurrentLightList() const { return mLights; }
    const SceneManager* getCurrentSceneManager() const { return mSceneManager; }

    // ---- matrices ----
    const Matrix4& getWorldMatrix() const { return matrix(MK_WORLD, MF_PLAIN); }
    const Matrix4& getInverseWorldMatrix() const { return matrix(MK_WORLD, MF_INVERSE); }
    const Matrix4& getTransposeWorldMatrix() const { return matrix(MK_WORLD, MF_TRANSPOSE); }
    const Matrix4& getInverseTransposeWorldMatrix() const
    {
        return matrix(MK_WORLD, MF_INVERSE_TRANSPOSE);
    }
    const Matrix4& getViewMatrix() const { return matrix(MK_VIEW, MF_PLAIN); }
    const Matrix4& getInverseViewMatrix() const { return matrix(MK_VIEW, MF_INVERSE); }
    const Matrix4& getTransposeViewMatrix() const { return matrix(MK_VIEW, MF_TRANSPOSE); }
    const Matrix4& getInverseTransposeViewMatrix() const
    {
        return matrix(MK_VIEW, MF_INVERSE_TRANSPOSE);
    }
    const Matrix4& getProjectionMatrix() const { return matrix(MK_PROJECTION, MF_PLAIN); }
    const Matrix4& getInverseProjectionMatrix() const { return matrix(MK_PROJECTION, MF_INVERSE); }
    const Matrix4& getTransposeProjectionMatrix() const
    {
        return matrix(MK_PROJECTION, MF_TRANSPOSE);
    }
    const Matrix4& getInverseTransposeProjectionMatrix() const
    {
        return matrix(MK_PROJECTION, MF_INVERSE_TRANSPOSE);
    }
    const Matrix4& getViewProjectionMatrix() const { return matrix(MK_VIEWPROJ, MF_PLAIN); }
    const Matrix4& getInverseViewProjMatrix() const { return matrix(MK_VIEWPROJ, MF_INVERSE); }
    const Matrix4& getTransposeViewProjMatrix() const { return matrix(MK_VIEWPROJ, MF_TRANSPOSE); }
    const Matrix4& getInverseTransposeViewProjMatrix() const
    {
        return matrix(MK_VIEWPROJ, MF_INVERSE_TRANSPOSE);
    }
    const Matrix4& getWorldViewMatrix() const { return matrix(MK_WORLDVIEW, MF_PLAIN); }
    const Matrix4& getInverseWorldViewMatrix() const { return matrix(MK_WORLDVIEW, MF_INVERSE); }
    const Matrix4& getTransposeWorldViewMatrix() const
    {
        return matrix(MK_WORLDVIEW, MF_TRANSPOSE);
    }
    const Matrix4& getInverseTransposeWorldViewMatrix() const
    {
        return matrix(MK_WORLDVIEW, MF_INVERSE_TRANSPOSE);
    }
    const Matrix4& getWorldViewProjMatrix() const { return matrix(MK_WORLDVIEWPROJ, MF_PLAIN); }
    const Matrix4& getInverseWorldViewProjMatrix() const
    {
        return matrix(MK_WORLDVIEWPROJ, MF_INVERSE);
    }
    const Matrix4& getTransposeWorldViewProjMatrix() const
    {
        return matrix(MK_WORLDVIEWPROJ, MF_TRANSPOSE);
    }
    const Matrix4& getInverseTransposeWorldViewProjMatrix() const
    {
        return matrix(MK_WORLDVIEWPROJ, MF_INVERSE_TRANSPOSE);
    }

    // ---- surface and scene colours ----
    ColourValue getSurfaceAmbientColour() const;
    ColourValue getSurfaceDiffuseColour() const;
    ColourValue getSurfaceSpecularColour() const;
    ColourValue getSurfaceEmissiveColour() const;
    Real getSurfaceShininess() const;
    const ColourValue& getAmbientLightColour() const { return mAmbientLight; }
    ColourValue getDerivedAmbientLightColour() const;
    ColourValue getDerivedSceneColour() const;

    // ---- lights of the current list, by index ----
    Real getLightCount() const;
    /// The light at the index, or the blank light beyond the list.
    const Light& getLight(size_t index) const;
    Real getLightNumber(size_t index) const;
    ColourValue getLightDiffuseColour(size_t index) const;
    ColourValue getLightSpecularColour(size_t index) const;
    ColourValue getLightDiffuseColourWithPower(size_t index) const;
    ColourValue getLightSpecularColourWithPower(size_t index) const;
    ColourValue getDerivedLightDiffuseColour(size_t index) const;
    ColourValue getDerivedLightSpecularColour(size_t index) const;
    Real getLightPowerScale(size_t index) const;
    Vector4 getLightAttenuation(size_t index) const;
    Vector4 getSpotlightParams(size_t index) const;
    Real getLightCastsShadows(size_t index) const;
    /// getAs4DVector of the light in world, object and view space.
    Vector4 getLightAs4DVector(size_t index) const;
    Vector4 getLightPositionObjectSpace(size_t index) const;
    Vector4 getLightPositionViewSpace(size_t index) const;
    /// Unit direction in world, object and view space (w = 0).
    Vector4 getLightDirection(size_t index) const;
    Vector4 getLightDirectionObjectSpace(size_t index) const;
    Vector4 getLightDirectionViewSpace(size_t index) const;
    /// Distance from the object's origin to the light, in object space; 0 for directional.
    Real getLightDistanceObjectSpace(size_t index) const;

    // ---- fog ----
    const ColourValue& getFogColour() const;
    Vector4 getFogParams() const;
    FogMode getFogMode() const;

    // ---- camera and view ----
    Vector3 getCameraPosition() const;
    Vector3 getCameraPositionObjectSpace() const;
    Vector3 getViewDirection() const;
    Vector3 getViewSideVector() const;
    Vector3 getViewUpVector() const;
    Real getFOV() const;
    Real getNearClipDistance() const;
    Real getFarClipDistance() const;
    /// (near, far, far - near, 1 / (far - near)) of the camera.
    Vector4 getSceneDepthRange() const;
    Vector4 getShadowSceneDepthRange(size_t index) const;

    // ---- textures ----
    Matrix4 getTextureTransformMatrix(size_t index) const;
    /// Clip-to-image x projection x view of the projector of shadow texture `index`.
    Matrix4 getTextureViewProjMatrix(size_t index) const;
    Matrix4 getTextureWorldViewProjMatrix(size_t index) const;
    Matrix4 getSpotlightViewProjMatrix(size_t index) const;
    Matrix4 getSpotlightWorldViewProjMatrix(size_t index) const;
    /// (width, height, 1, 1), its inverse (1 / width, 1 / height, 1, 1) and the packed form
    /// (width, height, 1 / width, 1 / height).
    Vector4 getTextureSize(size_t index) const;
    Vector4 getInverseTextureSize(size_t index) const;
    Vector4 getPackedTextureSize(size_t index) const;
    const ColourValue& getShadowColour() const { return mShadowColour; }
    Real getShadowExtrusionDistance() const { return 10000; }

    // ---- viewport, time, passes ----
    Real getViewportWidth() const;
    Real getViewportHeight() const;
    Real getInverseViewportWidth() const { return 1 / getViewportWidth(); }
    Real getInverseViewportHeight() const { return 1 / getViewportHeight(); }
    Real getTime() const { return mTime; }
    /// Time wrapped into [0, cycle); 0 for a cycle that is not positive.
    Real getTime_0_X(Real cycle) const;
    Real getFrameTime() const { return mFrameTime; }
    Real getFPS() const { return mFrameTime > 0 ? 1 / mFrameTime : 0; }
    Real getPassNumber() const { return Real(mPassNumber); }
    Real getPassIterationNumber() const { return Real(mPassIteration); }
    Real getRenderTargetFlipping() const { return 1; }
    Real getVertexWinding() const { return 1; }

    /// Forms of a matrix kind, in the order of the auto-constant table.
    enum MatrixForm
    {
        MF_PLAIN = 0,
        MF_INVERSE = 1,
        MF_TRANSPOSE = 2,
        MF_INVERSE_TRANSPOSE = 3
    };
    enum MatrixKind
    {
        MK_WORLD = 0,
        MK_VIEW = 1,
        MK_PROJECTION = 2,
        MK_VIEWPROJ = 3,
        MK_WORLDVIEW = 4,
        MK_WORLDVIEWPROJ = 5
    };
    /// Made on first use after the camera or world matrix changed, then kept: the cached case
    /// is inline, as per-object updates read matrices for every object drawn.
    const Matrix4& matrix(MatrixKind kind, MatrixForm form) const
    {
        const unsigned slot = unsigned(kind) * 4 + unsigned(form);
        if (mValidMatrices & (uint32(1) << slot))
            return mMatrices[slot];
        return computeMatrix(kind, form);
    }

private:
    void invalidate(MatrixKind kind);
    const Matrix4& computeMatrix(MatrixKind kind, MatrixForm form) const;

    const Renderable* mRenderable = nullptr;
    const Camera* mCamera = nullptr;
    const Viewport* mViewport = nullptr;
    const Pass* mPass = nullptr;
    const LightList* mLights = nullptr;
    const SceneManager* mSceneManager = nullptr;

    Matrix4 mWorld = Matrix4::IDENTITY;
    mutable std::array<Matrix4, 24> mMatrices;
    mutable uint32 mValidMatrices = 0;
    uint64 mCameraRevision = 0;
    uint64 mGlobalRevision = 0;
    uint64 mWorldRevision = 0;
    uint64 mProjectorRevision = 0;

    ColourValue mAmbientLight = ColourValue::Black;
    FogMode mFogMode = FOG_NONE;
    ColourValue mFogColour = ColourValue::White;
    Real mFogDensity = 0, mFogStart = 0, mFogEnd = 0;
    Real mTime = 0, mFrameTime = 0;
    int mPassNumber = 0, mPassIteration = 0;
    std::array<const Frustum*, MAX_SHADOW_TEXTURES> mProjectors{};
    std::array<Vector2, MAX_SHADOW_TEXTURES> mShadowTextureSizes;
    std::vector<Real> mShadowSplitPoints;
    ColourValue mShadowColour = ColourValue(0.25f, 0.25f, 0.25f, 1);
};
} // namespace Vesk
