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

    /// The render system may be null until the first render.
    SceneManager(const String& name, RenderSystem* renderSystem = nullptr);
    /// Tells the listeners sceneManagerDestroyed, then destroys cameras, lights and entities.
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    const String& getName() const { return mName; }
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
    /// whenever a light is created or destroyed.
    const LightList& _getLightsAffectingFrustum() const { return mLightsAffectingFrustum; }
    /// Recomputes the lights affecting the view and lets the listeners sort them.
    void _findLightsAffectingFrustum();
    /// The lights of an object at a world position, ordered as described above.
    void _populateLightList(const Vector3& position, LightList& destList) const;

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
    /// The entity's technique for the active scheme, or null (logged once per entity).
    Technique* findTechnique(Entity& entity);
    void renderEntity(Entity& entity, Technique& technique);
    void renderPass(Entity& entity, Pass& pass, const LightList& objectLights);
    void renderSingle(Entity& entity, Pass& pass, const LightList& lights,
                      unsigned short iteration);

    String mName;
    RenderSystem* mRenderSystem;
    std::map<String, std::unique_ptr<Camera>> mCameras;
    std::map<String, std::unique_ptr<Light>> mLights;
    std::vector<Light*> mLightOrder;
    LightList mLightsAffectingFrustum;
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

    std::vector<Listener*> mListeners;
    std::vector<RenderObjectListener*> mRenderObjectListeners;
    AutoParamDataSource mAutoParams;

    // Per-object working lists, reused from object to object so that drawing allocates
    // nothing once they have grown.
    mutable std::vector<Light*> mSortedLights;
    LightList mObjectLights;
    LightList mPassLights;
    LightList mIterationCandidates;
    LightList mIterationLights;
};
} // namespace Vesk
