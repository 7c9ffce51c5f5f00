#pragma once
// A scene: cameras, lights, entities, ambient light and fog, and the rendering of a viewport.
//
// Rendering a viewport (renderViewport), in this order:
//   1. the material manager's active scheme becomes the viewport's material scheme (the
//      previous one is restored at the end); the camera takes the viewport's aspect ratio when
//      it follows it; the auto-parameter source gets camera, viewport, ambient, fog and time;
//   2. the lights affecting the view are refreshed (every visible light, in creation order)
//      and offered to the listeners' sortLightsAffectingFrustum;
//   3. listeners: preFindVisibleObjects(this, IRS_NONE, viewport);
//   4. the visible objects are every visible entity, in creation order;
//   5. listeners: postFindVisibleObjects(this, IRS_NONE, viewport);
//   6. render system: _beginViewport;
//   7. for every visible entity whose material exists and has a best technique for the
//      scheme (entities whose technique has no blending pass first, in creation order, then
//      the blending ones from the farthest to the nearest origin), for every pass of that
//      technique, for every light iteration of the pass:
//      render system _setPass, _updateAutoParams of the pass's vertex, fragment and geometry
//      parameters (all variabilities), every render-object listener's
//      notifyRenderSingleObject(entity, pass, source, lights, false), render system _render;
//   8. render system: _endViewport.
//
// Texture shadows (setShadowTechnique(SHADOWTYPE_TEXTURE_INTEGRATED)): receivers take their
// shadows inside their own programs (no extra modulative pass) from shadow textures rendered
// first in every renderViewport, right after step 2:
//   a. the shadow light is the first directional light affecting the view that casts shadows;
//   b. the split distances in effect (getShadowSplitPoints) cut the camera's view into one
//      slice per shadow texture; each slice gets an orthographic light camera fitted to it
//      (PSSMShadowCameraSetup), reachable through getShadowCamera(index);
//   c. for every shadow texture i: listeners preFindVisibleObjects(this,
//      IRS_RENDER_TO_TEXTURE, shadow viewport i), shadowTextureCasterPreViewProj(light,
//      shadow camera i, i), postFindVisibleObjects(this, IRS_RENDER_TO_TEXTURE, shadow
//      viewport i); render system _beginShadowTexture(i, config); every visible entity that
//      casts shadows, has a known material and whose box reaches into light camera i's view
//      is drawn depth-only with the engine's caster pass (the render system's caster programs,
//      RenderSystem::getShadowCasterPrograms, as "Vesk/ShadowCaster_VS" / "_FS", created on
//      first use; no culling, a depth bias away from the light); _endShadowTexture(i);
//      A shadow viewport is as large as its texture and takes the main viewport's material
//      scheme, so listeners that validate schemes per viewport see the scheme the frame
//      renders with (the main viewport's hooks follow in steps 3 and 5 as usual);
//   d. the auto-parameter source takes the split distances in effect; listeners
//      shadowTexturesUpdated(count); then, per shadow texture i,
//      shadowTextureReceiverPreViewProj(light, shadow camera i); the auto-parameter source
//      takes shadow camera i as texture projector i and the texture size.
// Without a shadow light the shadow textures are still begun and ended (cleared, nothing
// shadowed). A scene without texture shadows leaves the source no split distances. Materials choose
// whether they receive, entities and lights whether they cast.
//
// Per-object light lists: the lights affecting the view, directional lights first (in view
// list order), then the others by increasing distance from the entity's world position (ties
// keep the view list order). No light is culled by its range. A pass uses the lights from its
// start light on, at most its maximum number of lights; a pass that iterates per light draws
// once per group of getLightCountPerIteration() of those lights (only lights of its type when
// it runs for one light type) and not at all when there is none.

#include "VeskAutoParamDataSource.h"
#include "VeskColourValue.h"
#include "VeskCommon.h"
#include "VeskHashedVector.h"
#include "VeskMesh.h"
#include "VeskRenderSystem.h"
#include "VeskShadowCameraSetup.h"

#include <deque>
#include <limits>
#include <memory>

namespace Vesk
{
class Entity;

/// Told before each renderable is drawn with a pass.
class RenderObjectListener
{
public:
    virtual ~RenderObjectListener() = default;
    virtual void notifyRenderSingleObject(Renderable* rend, const Pass* pass,
                                          const AutoParamDataSource* source,
                                          const LightList* pLightList,
                                          bool suppressRenderStateChanges) = 0;
};

class SceneManager
{
public:
    /// Which kind of rendering a listener hook runs for.
    enum IlluminationRenderStage
    {
        IRS_NONE = 0,
        IRS_RENDER_TO_TEXTURE = 1,
        IRS_RENDER_RECEIVER_PASS = 2
    };

    /// Hooks into the rendering of a scene; every operation does nothing by default.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void preFindVisibleObjects(SceneManager* source, IlluminationRenderStage irs,
                                           Viewport* v)
        {
        }
        virtual void postFindVisibleObjects(SceneManager* source, IlluminationRenderStage irs,
                                            Viewport* v)
        {
        }
        virtual void shadowTexturesUpdated(size_t numberOfShadowTextures) {}
        virtual void shadowTextureCasterPreViewProj(Light* light, Camera* camera, size_t iteration)
        {
        }
        virtual void shadowTextureReceiverPreViewProj(Light* light, Frustum* frustum) {}
        /// May reorder the lights affecting the view; returns whether it did.
        virtual bool sortLightsAffectingFrustum(LightList& lightList) { return false; }
        virtual void sceneManagerDestroyed(SceneManager* source) {}
    };

    /// How the scene's shadows are rendered (engine value: none).
    enum ShadowTechnique
    {
        SHADOWTYPE_NONE = 0,
        /// Shadow textures received inside the receivers' own programs.
        SHADOWTYPE_TEXTURE_INTEGRATED = 1
    };

    /// The render system may be null until the first render.
    SceneManager(const String& name, RenderSystem* renderSystem = nullptr);
    /// Tells the listeners sceneManagerDestroyed, then destroys cameras, lights and entities.
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    const String& getName() const { return mName; }
    /// How messages name the scene to a user: "scene 'NAME'" after the manager, or after the
    /// scene script last built into it ("scene 'NAME' of FILE", set by SceneDefinition::build).
    const String& getDisplayName() const { return mDisplayName; }
    void setDisplayName(const String& displayName) { mDisplayName = displayName; }
    void _setDestinationRenderSystem(RenderSystem* renderSystem) { mRenderSystem = renderSystem; }
    RenderSystem* getDestinationRenderSystem() const { return mRenderSystem; }

    // ---- cameras ----
    /// An existing name raises ItemIdentityException.
    Camera* createCamera(const String& name);
    /// The camera of that name; a missing one raises ItemIdentityException.
    Camera* getCamera(const String& name) const;
    bool hasCamera(const String& name) const;
    void destroyCamera(const String& name);

    // ---- lights ----
    Light* createLight(const String& name);
    Light* getLight(const String& name) const;
    bool hasLight(const String& name) const;
    void destroyLight(const String& name);
    void destroyAllLights();
    /// Every light, in creation order.
    const std::vector<Light*>& getLights() const { return mLightOrder; }
    /// The lights affecting the current view (see the rendering steps above); also refreshed
    /// when a light is destroyed, and at the first read after a light was created: creating n
    /// lights costs n steps, not n refreshes of up to n lights each.
    const LightList& _getLightsAffectingFrustum() const;
    /// Recomputes the lights affecting the view and lets the listeners sort them.
    void _findLightsAffectingFrustum();
    /// The lights of an object at a world position, ordered as described above; only the first
    /// `count` of that order when fewer are needed.
    void _populateLightList(const Vector3& position, LightList& destList,
                            size_t count = std::numeric_limits<size_t>::max()) const;

    // ---- entities ----
    /// An entity of a procedural mesh ("plane", "box", "sphere", "torus"); meshes are shared
    /// per shape and tessellation within the scene manager.
    Entity* createEntity(const String& name, const String& meshName,
                         unsigned tessellation = Mesh::DEFAULT_TESSELLATION);
    Entity* createEntity(const String& name, const MeshPtr& mesh);
    Entity* getEntity(const String& name) const;
    bool hasEntity(const String& name) const;
    void destroyEntity(const String& name);
    void destroyAllEntities();
    /// Every entity, in creation order.
    const std::vector<Entity*>& getEntities() const { return mEntityOrder; }

    // ---- ambient light and fog ----
    void setAmbientLight(const ColourValue& colour) { mAmbientLight = colour; }
    const ColourValue& getAmbientLight() const { return mAmbientLight; }
    void setFog(FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White,
                Real expDensity = 0.001f, Real linearStart = 0.0f, Real linearEnd = 1.0f);
    FogMode getFogMode() const { return mFogMode; }
    const ColourValue& getFogColour() const { return mFogColour; }
    Real getFogStart() const { return mFogStart; }
    Real getFogEnd() const { return mFogEnd; }
    Real getFogDensity() const { return mFogDensity; }
    FogState getFogState() const { return {mFogMode, mFogColour, mFogDensity, mFogStart, mFogEnd}; }
    /// Changes with every setFog, to a number no scene manager of this process had before:
    /// values derived from the fog under one revision hold until the next.
    uint64 getFogRevision() const { return mFogRevision; }

    // ---- texture shadows (see the top of this file) ----
    void setShadowTechnique(ShadowTechnique technique) { mShadowTechnique = technique; }
    ShadowTechnique getShadowTechnique() const { return mShadowTechnique; }
    bool isShadowTechniqueTextureBased() const
    {
        return mShadowTechnique == SHADOWTYPE_TEXTURE_INTEGRATED;
    }
    /// Number of shadow textures, one per split, 1..AutoParamDataSource::MAX_SHADOW_TEXTURES
    /// (engine value 3); explicit split points decide it while they are set. Other counts
    /// raise InvalidParametersException.
    void setShadowTextureCount(size_t count);
    size_t getShadowTextureCount() const { return mShadowCameraSetup.getSplitCount(); }
    /// Edge of the square shadow textures in texels, 16..8192 (engine value 1024), else
    /// InvalidParametersException.
    void setShadowTextureSize(unsigned size);
    unsigned getShadowTextureSize() const { return mShadowTextureConfig.size; }
    void setShadowTextureFormat(ShadowTextureFormat format)
    {
        mShadowTextureConfig.format = format;
    }
    ShadowTextureFormat getShadowTextureFormat() const { return mShadowTextureConfig.format; }
    const ShadowTextureConfig& getShadowTextureConfig() const { return mShadowTextureConfig; }
    /// Farthest view distance that receives shadows; 0 (engine value) means the camera's far
    /// clip distance. A negative value raises InvalidParametersException.
    void setShadowFarDistance(Real distance);
    Real getShadowFarDistance() const { return mShadowFarDistance; }
    /// Split weight, split count and explicit split points live here.
    PSSMShadowCameraSetup& getShadowCameraSetup() { return mShadowCameraSetup; }
    const PSSMShadowCameraSetup& getShadowCameraSetup() const { return mShadowCameraSetup; }
    /// The split distances for a view through `camera` (count + 1 values): what an
    /// application hands to a receiving stage's setSplitPoints.
    std::vector<Real> getShadowSplitPoints(const Camera& camera) const;
    /// The light camera of shadow texture `index` after the last render (null before).
    const Camera* getShadowCamera(size_t index) const;
    /// The light the last render cast shadows from (null: none).
    const Light* getShadowLight() const { return mShadowLight; }

    // ---- listeners (not owned; each is added once) ----
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    void addRenderObjectListener(RenderObjectListener* listener);
    void removeRenderObjectListener(RenderObjectListener* listener);

    // ---- rendering ----
    /// Renders the viewport's camera view of the scene (see the steps above). A viewport
    /// without a camera, or no render system, raises InvalidStateException.
    void renderViewport(Viewport* viewport);
    /// The source of the draw being rendered (and of the last one afterwards).
    const AutoParamDataSource& getAutoParamDataSource() const { return mAutoParams; }

private:
    static uint64 nextFogRevision();
    /// Steps a to d of texture shadows.
    void renderShadowTextures(Viewport& viewport);
    Pass& shadowCasterPass();
    /// The entity's material exists (it would be drawn), without logging.
    bool hasKnownMaterial(const Entity& entity) const;
    /// The entity's technique for the active scheme, or null (logged once per entity).
    Technique* findTechnique(Entity& entity);
    void renderEntity(Entity& entity, Technique& technique);
    void renderPass(Entity& entity, Pass& pass, const LightList& objectLights);
    void renderSingle(Entity& entity, Pass& pass, const LightList& lights,
                      unsigned short iteration);
    /// Counts one nesting level up for the scope's lifetime.
    class DepthScope
    {
    public:
        explicit DepthScope(size_t& depth) : mDepth(depth) { ++mDepth; }
        ~DepthScope() { --mDepth; }
        DepthScope(const DepthScope&) = delete;
        DepthScope& operator=(const DepthScope&) = delete;

    private:
        size_t& mDepth;
    };

    /// The item of `levels` for nesting level `depth`, made on first use.
    template <class T> static T& levelOf(std::deque<T>& levels, size_t depth)
    {
        while (levels.size() <= depth)
            levels.emplace_back();
        return levels[depth];
    }

    /// Calls `tell(listener)` for every listener registered when it starts, from a copy: a
    /// listener may add or remove listeners while it is told.
    template <class Tell> void tellListeners(Tell&& tell)
    {
        std::vector<Listener*>& copy = levelOf(mListenerCopies, mTellingDepth);
        copy.assign(mListeners.begin(), mListeners.end());
        const DepthScope nested(mTellingDepth);
        for (Listener* listener : copy)
            tell(*listener);
    }

    /// What one renderViewport call sorts its entities into.
    struct FrameLists
    {
        std::vector<Entity*> visible;
        std::vector<std::pair<Entity*, Technique*>> opaque;
        std::vector<std::pair<Entity*, Technique*>> transparent;
    };

    String mName;
    RenderSystem* mRenderSystem;
    std::map<String, std::unique_ptr<Camera>> mCameras;
    std::map<String, std::unique_ptr<Light>> mLights;
    std::vector<Light*> mLightOrder;
    LightList mLightsAffectingFrustum;
    /// Set by creating a light: the next read refreshes the list first.
    bool mLightsAffectingFrustumStale = false;
    std::map<String, std::unique_ptr<Entity>> mEntities;
    std::vector<Entity*> mEntityOrder;
    std::map<String, MeshPtr> mMeshes;
    std::set<String> mReportedEntities;

    ColourValue mAmbientLight = ColourValue::Black;
    FogMode mFogMode = FOG_NONE;
    ColourValue mFogColour = ColourValue::White;
    Real mFogDensity = 0.001f;
    Real mFogStart = 0.0f;
    Real mFogEnd = 1.0f;
    uint64 mFogRevision = nextFogRevision();

    String mDisplayName;
    ShadowTechnique mShadowTechnique = SHADOWTYPE_NONE;
    ShadowTextureConfig mShadowTextureConfig;
    Real mShadowFarDistance = 0;
    PSSMShadowCameraSetup mShadowCameraSetup;
    std::vector<std::unique_ptr<Camera>> mShadowCameras;
    const Light* mShadowLight = nullptr;
    std::unique_ptr<Technique> mShadowCasterTechnique;
    Pass* mShadowCasterPass = nullptr;

    std::vector<Listener*> mListeners;
    std::vector<RenderObjectListener*> mRenderObjectListeners;
    AutoParamDataSource mAutoParams;

    // Working lists of a frame, one set per nesting level (a listener may render or tell the
    // listeners again), kept from frame to frame so that a frame allocates nothing once they
    // have grown. Deques: a new level leaves the outer levels' lists where they are.
    std::deque<FrameLists> mFrameLists;
    size_t mRenderDepth = 0;
    std::deque<std::vector<Listener*>> mListenerCopies;
    size_t mTellingDepth = 0;
    std::deque<LightList> mFoundLights;
    size_t mFindingDepth = 0;

    // Per-object working lists, reused from object to object so that drawing allocates
    // nothing once they have grown.
    struct RankedLight
    {
        Real key;     // -1 for directional lights, else the squared distance
        size_t order; // position in the view's list
        Light* light;
    };
    mutable std::vector<RankedLight> mRankedLights;
    LightList mObjectLights;
    LightList mPassLights;
    LightList mIterationCandidates;
    LightList mIterationLights;
    // The pass whose auto constants renderSingle computed last, the global revision of the
    // source and the lights they were computed under.
    const Pass* mAutoUpdatedPass = nullptr;
    uint64 mAutoUpdatedRevision = 0;
    LightList mAutoUpdatedLights;
};
} // namespace Vesk
