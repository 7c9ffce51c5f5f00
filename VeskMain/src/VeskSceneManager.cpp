/*
 * Keeps a scene's cameras, lights and entities by name and draws its visible entities into a
 * viewport. The maps own the objects, while mLightOrder and mEntityOrder hold raw pointers in
 * creation order, so creation and destruction must change both together. renderViewport drives a
 * frame: it fills mAutoParams, refreshes the light list, renders shadow textures if they are in
 * use, tells the listeners, picks techniques and draws opaque entities before transparent ones.
 * Each draw goes through renderEntity, renderPass and renderSingle, which narrow the lights step
 * by step in member scratch lists. mAutoParams must therefore hold the camera, viewport and
 * renderable before renderSingle runs.
 */
#include "VeskSceneManager.h"

#include "VeskCamera.h"
#include "VeskControllerManager.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskRenderSystem.h"
#include "VeskShadowCameraSetup.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <algorithm>
#include <limits>

namespace Vesk
{
namespace
{
// Throws for an unknown name instead of returning null, so the getters built on it need no null
// check. The map keeps ownership of the object returned.
template <class T>
T* findIn(const std::map<String, std::unique_ptr<T>>& items, const String& name, const char* kind,
          const char* source)
{
    auto it = items.find(name);
    if (it == items.end())
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    String("Cannot find ") + kind + " '" + name + "'", source);
    return it->second.get();
}

// Must run before the new object is put in its map: emplace() leaves an existing entry alone and
// would free the new object, leaving the creator to return a dangling pointer.
template <class T>
void checkNewName(const std::map<String, std::unique_ptr<T>>& items, const String& name,
                  const char* kind, const char* source)
{
    if (items.count(name))
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    String("A ") + kind + " named '" + name + "' already exists", source);
}

/// Restores the material manager's active scheme however rendering ends.
class ActiveSchemeScope
{
public:
    explicit ActiveSchemeScope(const String& scheme)
    {
        // The assignment inside the condition is intended: without a material manager both the
        // constructor and the destructor do nothing.
        if ((mManager = MaterialManager::getSingletonPtr()))
        {
            mPrevious = mManager->getActiveScheme();
            mManager->setActiveScheme(scheme);
        }
    }
    // Also runs when an exception leaves the scope, so a failed render does not leave the
    // viewport's scheme active.
    ~ActiveSchemeScope()
    {
        if (mManager)
            mManager->setActiveScheme(mPrevious);
    }

private:
    MaterialManager* mManager = nullptr;
    // Meaningful only while mManager is set. It is stored by value, so setting the new scheme
    // cannot change it.
    String mPrevious;
};
} // namespace

// A null render system is accepted here; renderViewport() throws if it is still missing when
// drawing starts. For the name "main" the display name is "scene 'main'".
SceneManager::SceneManager(const String& name, RenderSystem* renderSystem)
    : mName(name), mRenderSystem(renderSystem), mDisplayName("scene '" + name + "'")
{
}

SceneManager::~SceneManager()
{
    // Told first, while the entities, lights and cameras still exist, so a listener can still look
    // at them from the callback.
    tellListeners([this](Listener& listener) { listener.sceneManagerDestroyed(this); });
    destroyAllEntities();
    destroyAllLights();
    mCameras.clear();
}

// ---- cameras ----

Camera* SceneManager::createCamera(const String& name)
{
    checkNewName(mCameras, name, "camera", "SceneManager::createCamera");
    auto camera = std::make_unique<Camera>(name);
    // Taken before the move, which leaves the unique_ptr empty.
    Camera* result = camera.get();
    mCameras.emplace(name, std::move(camera));
    return result;
}

Camera* SceneManager::getCamera(const String& name) const
{
    return findIn(mCameras, name, "camera", "SceneManager::getCamera");
}

bool SceneManager::hasCamera(const String& name) const
{
    return mCameras.count(name) > 0;
}

// An unknown name is ignored. Otherwise the camera is freed, and pointers handed out by
// createCamera() or getCamera() dangle.
void SceneManager::destroyCamera(const String& name)
{
    mCameras.erase(name);
}

// ---- lights ----

Light* SceneManager::createLight(const String& name)
{
    checkNewName(mLights, name, "light", "SceneManager::createLight");
    auto light = std::make_unique<Light>(name);
    Light* result = light.get();
    // The index is the light's position in mLightOrder, so it is read before the push_back: with
    // two lights present the new one gets 2.
    result->_setIndexInFrame(mLightOrder.size());
    mLights.emplace(name, std::move(light));
    mLightOrder.push_back(result);
    // Only marked, so creating many lights in a row costs one refresh at the next read rather than
    // one per light.
    mLightsAffectingFrustumStale = true;
    return result;
}

Light* SceneManager::getLight(const String& name) const
{
    return findIn(mLights, name, "light", "SceneManager::getLight");
}

bool SceneManager::hasLight(const String& name) const
{
    return mLights.count(name) > 0;
}

void SceneManager::destroyLight(const String& name)
{
    auto it = mLights.find(name);
    if (it == mLights.end())
        return;
    // The pointer leaves the order before the map frees the light. find() succeeds because every
    // light in the map is also in mLightOrder.
    mLightOrder.erase(std::find(mLightOrder.begin(), mLightOrder.end(), it->second.get()));
    mLights.erase(it);
    // Closes the gap in the numbering: of lights 0, 1 and 2, destroying 1 turns 2 into 1.
    for (size_t i = 0; i < mLightOrder.size(); ++i)
        mLightOrder[i]->_setIndexInFrame(i);
    // At once, unlike creation: the cached list must never hold a destroyed light. Destroying
    // walks every light anyway.
    _findLightsAffectingFrustum();
}

void SceneManager::destroyAllLights()
{
    // The lists of raw pointers are emptied before the map frees the lights they point to.
    mLightOrder.clear();
    mLightsAffectingFrustum.clear();
    // An empty list is already right for a scene without lights, so no refresh is due and no
    // listener is asked to sort.
    mLightsAffectingFrustumStale = false;
    mLights.clear();
}

const LightList& SceneManager::_getLightsAffectingFrustum() const
{
    // The list is a cache of the lights and of the listeners' order; scene managers are never
    // const objects, so a const read may refresh it.
    if (mLightsAffectingFrustumStale)
        const_cast<SceneManager*>(this)->_findLightsAffectingFrustum();
    return mLightsAffectingFrustum;
}

void SceneManager::_findLightsAffectingFrustum()
{
    // Cleared first, and sorted apart from the current list: a listener that reads the lights
    // while it sorts gets the previous list, without starting another refresh. A listener that
    // destroys a light makes the scene find them again: that call sorts a list of its own.
    mLightsAffectingFrustumStale = false;
    LightList& found = levelOf(mFoundLights, mFindingDepth);
    const DepthScope nested(mFindingDepth);
    found.clear();
    for (Light* light : mLightOrder)
        if (light->isVisible())
            found.push_back(light);
    tellListeners([&](Listener& listener) { listener.sortLightsAffectingFrustum(found); });
    // Replaced in one step after the last listener has sorted, so readers do not meet a half-built
    // list.
    mLightsAffectingFrustum = found;
}

// Fills destList with the `count` best lights for a point. With count 2 and lights in the order
// point at squared distance 9, directional, point at squared distance 4, the keys are 9, -1 and 4,
// so the result is the directional light and then the point light at 4. Fewer lights than `count`
// give a shorter list, and a count of 0 an empty one.
void SceneManager::_populateLightList(const Vector3& position, LightList& destList,
                                      size_t count) const
{
    // Only the first `count` lights of the order are kept, so an object pays one pass over the
    // view's lights plus a sort of the few it keeps, not a sort of every light: a scene of
    // thousands of lights costs in proportion to its lights. Each light's key is computed once;
    // the list position breaks ties, which makes the order total, so selection and sorting give
    // what a stable sort of the whole list gives.
    const LightList& affecting = _getLightsAffectingFrustum();
    // A member reused between calls to spare an allocation per object. This makes the method unfit
    // for concurrent calls although it is const.
    std::vector<RankedLight>& ranked = mRankedLights;
    ranked.clear();
    for (size_t i = 0; i < affecting.size(); ++i)
    {
        Light* light = affecting[i];
        // Directional lights come first whatever their distance; a distance that is not a
        // number (a point at infinity) ranks last instead of breaking the order.
        Real key = light->getType() == Light::LT_DIRECTIONAL ? Real(-1)
                                                             : light->squaredDistanceTo(position);
        // Only NaN differs from itself. Left in, it would compare false against everything and
        // break the strict ordering that nth_element and sort require.
        if (!(key == key))
            key = std::numeric_limits<Real>::infinity();
        ranked.push_back(RankedLight{key, i, light});
    }
    const auto closer = [](const RankedLight& a, const RankedLight& b)
    { return a.key < b.key || (a.key == b.key && a.order < b.order); };
    const size_t kept = std::min(count, ranked.size());
    // Moves the kept lights to the front in no particular order; the sort below then orders just
    // that part. When every light is kept there is nothing to select.
    if (kept < ranked.size())
        std::nth_element(ranked.begin(), ranked.begin() + kept, ranked.end(), closer);
    std::sort(ranked.begin(), ranked.begin() + kept, closer);
    destList.clear();
    for (size_t i = 0; i < kept; ++i)
        destList.push_back(ranked[i].light);
}

// ---- entities ----

Entity* SceneManager::createEntity(const String& name, const String& meshName,
                                   unsigned tessellation)
{
    // Entities asking for the same mesh name and tessellation share one mesh: "sphere" with 16
    // gives the key "sphere:16". Destroying entities leaves mMeshes alone, so a later entity can
    // reuse the mesh.
    const String key = meshName + ":" + std::to_string(tessellation);
    auto it = mMeshes.find(key);
    MeshPtr mesh =
        it != mMeshes.end() ? it->second : Mesh::createProcedural(meshName, tessellation);
    mMeshes[key] = mesh;
    return createEntity(name, mesh);
}

Entity* SceneManager::createEntity(const String& name, const MeshPtr& mesh)
{
    // The name and the mesh are both checked before anything is stored, so a throw leaves the maps
    // and the order as they were.
    checkNewName(mEntities, name, "entity", "SceneManager::createEntity");
    if (!mesh)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Entity '" + name + "' needs a mesh",
                    "SceneManager::createEntity");
    auto entity = std::make_unique<Entity>(name, mesh);
    Entity* result = entity.get();
    mEntities.emplace(name, std::move(entity));
    // Creation order decides the order in which opaque entities are drawn, and that of transparent
    // ones at equal distance.
    mEntityOrder.push_back(result);
    return result;
}

Entity* SceneManager::getEntity(const String& name) const
{
    return findIn(mEntities, name, "entity", "SceneManager::getEntity");
}

bool SceneManager::hasEntity(const String& name) const
{
    return mEntities.count(name) > 0;
}

void SceneManager::destroyEntity(const String& name)
{
    auto it = mEntities.find(name);
    if (it == mEntities.end())
        return;
    // Removed from the order first, while the map entry still provides the pointer to search for.
    mEntityOrder.erase(std::find(mEntityOrder.begin(), mEntityOrder.end(), it->second.get()));
    mEntities.erase(it);
}

void SceneManager::destroyAllEntities()
{
    mEntityOrder.clear();
    mEntities.clear();
}

// ---- fog and listeners ----

void SceneManager::setFog(FogMode mode, const ColourValue& colour, Real expDensity,
                          Real linearStart, Real linearEnd)
{
    mFogMode = mode;
    mFogColour = colour;
    mFogDensity = expDensity;
    mFogStart = linearStart;
    mFogEnd = linearEnd;
    // Any call counts as a change, even one that sets the same values again.
    mFogRevision = nextFogRevision();
}

// One counter serves all scene managers, so no two calls return the same number, even for
// different scenes. The first value is 1, which leaves 0 unused.
uint64 SceneManager::nextFogRevision()
{
    // Scene managers are made and drawn on the rendering thread only.
    static uint64 revisions = 0;
    return ++revisions;
}

void SceneManager::addListener(Listener* listener)
{
    // Null and repeated listeners are ignored, so each one is told once per event and a single
    // removeListener() is enough.
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void SceneManager::removeListener(Listener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void SceneManager::addRenderObjectListener(RenderObjectListener* listener)
{
    if (listener && std::find(mRenderObjectListeners.begin(), mRenderObjectListeners.end(),
                              listener) == mRenderObjectListeners.end())
        mRenderObjectListeners.push_back(listener);
}

void SceneManager::removeRenderObjectListener(RenderObjectListener* listener)
{
    mRenderObjectListeners.erase(
        std::remove(mRenderObjectListeners.begin(), mRenderObjectListeners.end(), listener),
        mRenderObjectListeners.end());
}

// ---- rendering ----

void SceneManager::renderViewport(Viewport* viewport)
{
    // Both checks come before any state is touched, so a refused viewport leaves mAutoParams and
    // the active scheme unchanged.
    if (!viewport || !viewport->getCamera())
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "Scene manager '" + mName + "' cannot render a viewport without a camera",
                    "SceneManager::renderViewport");
    if (!mRenderSystem)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "Scene manager '" + mName + "' has no render system to render with",
                    "SceneManager::renderViewport");

    // Lives until the method returns, so the shadow textures, the listeners and the choice of
    // techniques all run under this viewport's scheme.
    ActiveSchemeScope scheme(viewport->getMaterialScheme());
    Camera* camera = viewport->getCamera();
    // Set before anything reads the projection. The casts force a real division: 800 by 600 gives
    // 1.33, not 1.
    if (camera->getAutoAspectRatio())
        camera->setAspectRatio(Real(viewport->getActualWidth()) /
                               Real(viewport->getActualHeight()));
    mAutoParams.setCurrentSceneManager(this);
    mAutoParams.setCurrentCamera(camera);
    mAutoParams.setCurrentViewport(viewport);
    mAutoParams.setAmbientLightColour(mAmbientLight);
    mAutoParams.setFog(mFogMode, mFogColour, mFogDensity, mFogStart, mFogEnd);
    // Without a controller manager the times keep the values they had.
    if (ControllerManager* clock = ControllerManager::getSingletonPtr())
    {
        mAutoParams.setTime(clock->getElapsedTime());
        mAutoParams.setFrameTime(clock->getFrameTime());
    }

    // Refreshed whatever the stale flag says, so light visibility and the listeners' order are
    // current for this viewport. It must come before renderShadowTextures(), which takes the first
    // shadow-casting directional light of this list.
    _findLightsAffectingFrustum();
    // Without texture shadows the split points are emptied, so those of an earlier viewport do not
    // linger.
    if (isShadowTechniqueTextureBased())
    {
        renderShadowTextures(*viewport);
        // renderShadowTextures() points mAutoParams at its light cameras and ends with a null
        // viewport, so both are set back before the scene is drawn.
        mAutoParams.setCurrentCamera(camera);
        mAutoParams.setCurrentViewport(viewport);
    }
    else
        mAutoParams.setShadowSplitPoints({});
    tellListeners([&](Listener& listener)
                  { listener.preFindVisibleObjects(this, IRS_NONE, viewport); });
    // Chosen by nesting depth, so a listener that renders another viewport from a callback does
    // not overwrite the lists in use here.
    FrameLists& lists = levelOf(mFrameLists, mRenderDepth);
    const DepthScope nested(mRenderDepth);
    std::vector<Entity*>& visible = lists.visible;
    visible.clear();
    // Only isVisible() decides here; nothing is tested against the camera's view.
    for (Entity* entity : mEntityOrder)
        if (entity->isVisible())
            visible.push_back(entity);
    tellListeners([&](Listener& listener)
                  { listener.postFindVisibleObjects(this, IRS_NONE, viewport); });

    // Techniques are chosen after the listeners ran: they may have just built them.
    std::vector<std::pair<Entity*, Technique*>>& opaque = lists.opaque;
    std::vector<std::pair<Entity*, Technique*>>& transparent = lists.transparent;
    opaque.clear();
    transparent.clear();
    for (Entity* entity : visible)
    {
        Technique* technique = findTechnique(*entity);
        // Left out of this frame without stopping it; findTechnique() has dealt with the report.
        if (!technique)
            continue;
        // One transparent pass is enough to move the whole entity to the sorted list, since its
        // passes are drawn together.
        bool blends = false;
        for (unsigned short i = 0; i < technique->getNumPasses(); ++i)
            blends = blends || technique->getPass(i)->isTransparent();
        (blends ? transparent : opaque).emplace_back(entity, technique);
    }
    const Vector3 eye = camera->getDerivedPosition();
    // Farthest first, measured from the eye to each entity's origin and not to its bounds:
    // distances 5 and 3 compare as 25 > 9, so the entity at 5 is drawn first. Stability keeps
    // entities at equal distance from swapping between frames.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](const auto& a, const auto& b)
                     {
                         return (a.first->getWorldTransform().getTrans() - eye).squaredLength() >
                                (b.first->getWorldTransform().getTrans() - eye).squaredLength();
                     });

    // Opaque entities go first so that the transparent ones blend over what is already drawn
    // behind them.
    mRenderSystem->_beginViewport(viewport);
    for (const auto& [entity, technique] : opaque)
        renderEntity(*entity, *technique);
    for (const auto& [entity, technique] : transparent)
        renderEntity(*entity, *technique);
    mRenderSystem->_endViewport(viewport);
}

// Returns null when the entity has no material name, the material is unknown or it offers no
// technique; the caller must then skip the entity.
Technique* SceneManager::findTechnique(Entity& entity)
{
    MaterialManager* materials = MaterialManager::getSingletonPtr();
    MaterialPtr material;
    if (materials && !entity.getMaterialName().empty())
        material = materials->getByName(entity.getMaterialName());
    Technique* technique = nullptr;
    if (material)
    {
        material->load();
        technique = material->getBestTechnique(0, &entity);
    }
    if (!technique)
    {
        // One line per entity: a missing material is a scene error, not a per-frame event.
        if (mReportedEntities.insert(entity.getName()).second && LogManager::getSingletonPtr())
            LogManager::getSingleton().logMessage(
                "SceneManager '" + mName + "': entity '" + entity.getName() + "' is not drawn: " +
                    (material ? "material '" + entity.getMaterialName() +
                                    "' has no technique for scheme '" +
                                    (materials ? materials->getActiveScheme() : String()) + "'"
                              : "no material called '" + entity.getMaterialName() + "'"),
                LML_CRITICAL);
    }
    return technique;
}

void SceneManager::renderEntity(Entity& entity, Technique& technique)
{
    // Must precede renderSingle(), which reads the world matrix of the current renderable from
    // mAutoParams.
    mAutoParams.setCurrentRenderable(&entity);
    // The object needs the lights up to the farthest window of its passes, no more.
    size_t needed = 0;
    for (unsigned short i = 0; i < technique.getNumPasses(); ++i)
    {
        const Pass& pass = *technique.getPass(i);
        // The window's end, not its size: passes with start 0 and maximum 4, and start 6 and
        // maximum 1, end at 4 and 7, so seven lights are needed.
        const size_t window = pass.getStartLight() + size_t(pass.getMaxSimultaneousLights());
        needed = std::max(needed, window);
    }
    // Ranked once per entity; the passes below all cut their windows from this list.
    _populateLightList(entity.getWorldTransform().getTrans(), mObjectLights, needed);
    for (unsigned short i = 0; i < technique.getNumPasses(); ++i)
        renderPass(entity, *technique.getPass(i), mObjectLights);
}

void SceneManager::renderPass(Entity& entity, Pass& pass, const LightList& objectLights)
{
    // The pass's window of the object's lights.
    LightList& window = mPassLights;
    window.clear();
    // With five object lights, a start of 3 and a maximum of 8, the window holds lights 3 and 4. A
    // start beyond the list gives an empty window.
    for (size_t i = pass.getStartLight();
         i < objectLights.size() && window.size() < pass.getMaxSimultaneousLights(); ++i)
        window.push_back(objectLights[i]);

    // A pass that does not iterate is drawn exactly once, even with no lights in its window.
    if (!pass.getIteratePerLight())
    {
        renderSingle(entity, pass, window, 0);
        return;
    }
    LightList& candidates = mIterationCandidates;
    candidates.clear();
    // The type filter works inside the window, so lights of another type still use up places: a
    // window of point, spot and point leaves two candidates for a point-only pass.
    for (Light* light : window)
        if (!pass.getRunOnlyForOneLightType() || light->getType() == pass.getOnlyLightType())
            candidates.push_back(light);
    // At least 1, because a step of 0 would keep the loop below from ever advancing.
    const size_t perIteration = std::max<size_t>(1, pass.getLightCountPerIteration());
    unsigned short iteration = 0;
    // Five candidates at two per iteration give groups of 2, 2 and 1, drawn as iterations 0, 1 and
    // 2. With no candidates the pass is not drawn at all.
    for (size_t first = 0; first < candidates.size(); first += perIteration, ++iteration)
    {
        LightList& group = mIterationLights;
        group.clear();
        for (size_t i = first; i < candidates.size() && i < first + perIteration; ++i)
            group.push_back(candidates[i]);
        renderSingle(entity, pass, group, iteration);
    }
}

// Issues one draw, both for scene passes and for shadow casters, which come with an empty light
// list. The caller must already have set the camera, viewport and renderable in mAutoParams.
void SceneManager::renderSingle(Entity& entity, Pass& pass, const LightList& lights,
                                unsigned short iteration)
{
    mAutoParams.setCurrentPass(&pass);
    mAutoParams.setCurrentLightList(&lights);
    mAutoParams.setPassNumber(pass.getIndex());
    mAutoParams.setPassIterationNumber(iteration);

    PassDrawState state;
    state.pass = &pass;
    state.renderable = &entity;
    state.lights = &lights;
    state.ambientLight = mAmbientLight;
    // A pass that overrides fog brings its own complete state; the scene's fog is not mixed in.
    state.fog = pass.getFogOverride() ? pass.getFogState() : getFogState();
    // Read after the pass, lights and iteration were set above, so the state and the automatic
    // parameters describe the same draw.
    state.worldMatrix = mAutoParams.getWorldMatrix();
    state.viewMatrix = mAutoParams.getViewMatrix();
    state.projectionMatrix = mAutoParams.getProjectionMatrix();
    state.autoParams = &mAutoParams;
    state.passIndex = pass.getIndex();
    state.passIteration = iteration;

    mRenderSystem->_setPass(state);
    // The draws of a pass come one after another: what varies per pass and per viewport was
    // computed for the first of them, the lights only when the object's differ.
    uint16 variability = GPV_ALL;
    // Compares the lights' list by content, since callers refill the same scratch list and its
    // address says nothing. A second object with the same pass, revision and lights gets only the
    // per-object and iteration values; a different pass or revision brings back the full update.
    if (&pass == mAutoUpdatedPass && mAutoParams.getGlobalRevision() == mAutoUpdatedRevision)
        variability = uint16(GPV_PER_OBJECT | GPV_PASS_ITERATION_NUMBER |
                             (lights == mAutoUpdatedLights ? 0 : GPV_LIGHTS));
    mAutoUpdatedPass = &pass;
    mAutoUpdatedRevision = mAutoParams.getGlobalRevision();
    // Copied only when the light values are about to be updated; otherwise the remembered list
    // already equals this one.
    if (variability & GPV_LIGHTS)
        mAutoUpdatedLights = lights;
    // Passes may lack any of the three programs, and their null parameters are skipped.
    for (const GpuProgramParametersSharedPtr& params :
         {pass.getVertexProgramParameters(), pass.getFragmentProgramParameters(),
          pass.getGeometryProgramParameters()})
        if (params)
            params->_updateAutoParams(&mAutoParams, variability);
    // By index: a listener may add or remove listeners while it is told (a removed one is not
    // told afterwards, it may be gone).
    for (size_t i = 0; i < mRenderObjectListeners.size(); ++i)
        mRenderObjectListeners[i]->notifyRenderSingleObject(&entity, &pass, &mAutoParams, &lights,
                                                            false);
    // Comes last, so the pass state, the parameters and the listeners' work are all in place
    // before the mesh is drawn.
    mRenderSystem->_render(*entity.getMesh());
}
} // namespace Vesk
