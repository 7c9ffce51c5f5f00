// The texture shadow part of the scene manager: settings, light cameras and the rendering of
// the shadow textures before each viewport (steps a to d in VeskSceneManager.h).

#include "VeskSceneManager.h"

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <algorithm>

namespace Vesk
{
namespace
{
// Both programs are looked up by these names in the program manager, so scene managers that build
// a caster pass share one pair.
const char* const kCasterVertexProgram = "Vesk/ShadowCaster_VS";
const char* const kCasterFragmentProgram = "Vesk/ShadowCaster_FS";

const char* const kCasterDepthOffset = "depthOffset";

// The casters' depth is pushed away from the light in units that do not depend on how deep the
// light camera's range is (it stretches to every caster across its window):
// - by two and a half texels' worth of their slope (a slope-scaled offset, which is a share of
//   the surface's own depth change per texel), so a lit surface never tests as behind itself
//   across the receivers' 2 x 2 filter;
// - by a quarter of a texel's width in world units, which covers the rounding between the
//   depth the rasteriser stores and the one a receiver interpolates where a surface faces
//   the light (no slope). A receiver that close behind a caster is lit: small, so a shadow
//   stays attached to the base of what throws it.
// The constant offset of two of the depth format's smallest steps adds a share of the range
// too small to move a shadow (1/2^23 of it).
constexpr float kCasterSlopeBias = 2.5f;
constexpr float kCasterConstantBias = 2.0f;
constexpr Real kCasterTexelBias = 0.25f;

/// Whether a caster's box reaches into the light camera's view: its window across the light,
/// and short of its far plane (the camera's near plane already lies before every caster).
bool castsInto(const Camera& shadowCamera, const AxisAlignedBox& box)
{
    // An empty box has no corners to project, so its entity is left out of the texture.
    if (box.isNull())
        return false;
    // The corners are measured along the light camera's own axes, relative to its position, which
    // makes the window test a plain comparison of ranges. One half extent serves both axes, so the
    // orthographic window must be square, as the shadow viewport is.
    const Vector3 right = shadowCamera.getRight(), up = shadowCamera.getUp();
    const Vector3 forward = shadowCamera.getDirection();
    const Vector3& eye = shadowCamera.getPosition();
    const Real half = shadowCamera.getOrthoWindowHeight() / 2;
    // The ranges start inside out, so the first corner replaces each bound.
    Real minRight = 1e30f, maxRight = -1e30f, minUp = 1e30f, maxUp = -1e30f, nearest = 1e30f;
    for (unsigned corner = 0; corner < 8; ++corner)
    {
        const Vector3 offset = box.getCorner(corner) - eye;
        minRight = std::min(minRight, offset.dotProduct(right));
        maxRight = std::max(maxRight, offset.dotProduct(right));
        minUp = std::min(minUp, offset.dotProduct(up));
        maxUp = std::max(maxUp, offset.dotProduct(up));
        nearest = std::min(nearest, offset.dotProduct(forward));
    }
    // Two ranges overlap when each begins before the other ends; touching counts as inside. With a
    // window height of 20, half is 10: a box from 8 to 14 along the right axis is kept, one from
    // 11 to 14 is dropped. The test uses the box's extent along each axis, so it may keep a box
    // whose mesh misses the window.
    return maxRight >= -half && minRight <= half && maxUp >= -half && minUp <= half &&
           nearest <= shadowCamera.getFarClipDistance();
}

HighLevelGpuProgramPtr findOrCreateCasterProgram(const char* name, GpuProgramType type,
                                                 const String& language, const String& source)
{
    HighLevelGpuProgramManager& programs = HighLevelGpuProgramManager::getSingleton();
    if (HighLevelGpuProgramPtr existing = programs.getByName(name))
        return existing;
    HighLevelGpuProgramPtr program = programs.createProgram(
        name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, language, type);
    program->setSource(source);
    return program;
}
} // namespace

// The count becomes the split count of the shadow camera setup. renderShadowTextures takes its
// number of textures from the split points that setup returns, not from a count of its own. A
// rejected count leaves the old one in place.
void SceneManager::setShadowTextureCount(size_t count)
{
    if (count == 0 || count > AutoParamDataSource::MAX_SHADOW_TEXTURES)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "shadow texture count " + std::to_string(count) + " is outside 1.." +
                        std::to_string(AutoParamDataSource::MAX_SHADOW_TEXTURES),
                    "SceneManager::setShadowTextureCount");
    mShadowCameraSetup.setSplitCount(count);
}

// Only stored here. The next renderShadowTextures passes the size on to the camera fitting, the
// shadow viewport and the render system.
void SceneManager::setShadowTextureSize(unsigned size)
{
    if (size < 16 || size > 8192)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "shadow texture size " + std::to_string(size) + " is outside 16..8192",
                    "SceneManager::setShadowTextureSize");
    mShadowTextureConfig.size = size;
}

void SceneManager::setShadowFarDistance(Real distance)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is
    // rejected as well. Zero is allowed and means the camera's own far distance.
    if (!(distance >= 0))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "shadow far distance " + std::to_string(distance) + " is negative",
                    "SceneManager::setShadowFarDistance");
    mShadowFarDistance = distance;
}

std::vector<Real> SceneManager::getShadowSplitPoints(const Camera& camera) const
{
    // Shadows never reach past the camera's far plane. With a far plane at 100, a setting of 50
    // gives 50, while 200 and 0 both give 100.
    const Real farDistance = mShadowFarDistance > 0
                                 ? std::min(mShadowFarDistance, camera.getFarClipDistance())
                                 : camera.getFarClipDistance();
    return mShadowCameraSetup.getSplitPoints(camera.getNearClipDistance(), farDistance);
}

const Camera* SceneManager::getShadowCamera(size_t index) const
{
    // The list grows but does not shrink, so after the count is lowered an index past it can still
    // return a camera from an earlier frame.
    return index < mShadowCameras.size() ? mShadowCameras[index].get() : nullptr;
}

// Also false when no material manager exists. renderShadowTextures uses it to leave such entities
// out of the casters.
bool SceneManager::hasKnownMaterial(const Entity& entity) const
{
    const MaterialManager* materials = MaterialManager::getSingletonPtr();
    return materials && !entity.getMaterialName().empty() &&
           materials->getByName(entity.getMaterialName());
}

Pass& SceneManager::shadowCasterPass()
{
    if (mShadowCasterPass)
        return *mShadowCasterPass;
    mShadowCasterTechnique = std::make_unique<Technique>(nullptr);
    Pass* pass = mShadowCasterTechnique->createPass();
    pass->setName("ShadowCaster");
    pass->setLightingEnabled(false);
    pass->setColourWriteEnabled(false);
    // Only the faces turned towards the light: the nearest surface of a closed mesh is one of
    // them, so the map holds the same depths at half the triangles (the render system's caster
    // draws the light's view upside down, which turns the winding of those faces clockwise).
    // Drawing the far faces instead would need no slope offset, but it drops open meshes (a
    // plane facing the light) from the maps and lets light leak where an object rests on a
    // receiver; the offsets above stay the smallest the ray-cast shadow tests pass with.
    pass->setCullingMode(CULL_ANTICLOCKWISE);
    // Negative: away from the viewer, which is the light here.
    pass->setDepthBias(-kCasterConstantBias, -kCasterSlopeBias);
    const HighLevelGpuProgramManager* programs = HighLevelGpuProgramManager::getSingletonPtr();
    const RenderSystem::ShadowCasterPrograms casters =
        mRenderSystem ? mRenderSystem->getShadowCasterPrograms()
                      : RenderSystem::ShadowCasterPrograms();
    if (programs && !casters.language.empty() && programs->isLanguageSupported(casters.language))
    {
        findOrCreateCasterProgram(kCasterVertexProgram, GPT_VERTEX_PROGRAM, casters.language,
                                  casters.vertexSource);
        findOrCreateCasterProgram(kCasterFragmentProgram, GPT_FRAGMENT_PROGRAM, casters.language,
                                  casters.fragmentSource);
        pass->setVertexProgram(kCasterVertexProgram);
        pass->setFragmentProgram(kCasterFragmentProgram);
        pass->getVertexProgramParameters()->setNamedAutoConstant(
            "worldViewProj", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
        pass->getVertexProgramParameters()->setNamedConstant(kCasterDepthOffset, Real(0));
    }
    else if (LogManager* log = LogManager::getSingletonPtr())
        log->logMessage("SceneManager '" + mName +
                            "': the render system has no programs for shadow casters; shadow "
                            "textures stay empty",
                        LML_CRITICAL);
    mShadowCasterPass = pass;
    return *pass;
}

void SceneManager::renderShadowTextures(Viewport& viewport)
{
    const Camera& camera = *viewport.getCamera();
    mShadowLight = nullptr;
    for (Light* light : _getLightsAffectingFrustum())
        if (light->getType() == Light::LT_DIRECTIONAL && light->getCastShadows())
        {
            mShadowLight = light;
            break;
        }
    Light* light = const_cast<Light*>(mShadowLight);

    std::vector<Entity*> casters;
    std::vector<AxisAlignedBox> casterBoxes;
    for (Entity* entity : mEntityOrder)
        if (entity->isVisible() && entity->getCastShadows() && hasKnownMaterial(*entity))
        {
            casters.push_back(entity);
            casterBoxes.push_back(entity->getWorldBoundingBox());
        }

    const std::vector<Real> points = getShadowSplitPoints(camera);
    const size_t count = points.size() - 1;
    while (mShadowCameras.size() < count)
        mShadowCameras.push_back(std::make_unique<Camera>(mName + "/ShadowCamera" +
                                                          std::to_string(mShadowCameras.size())));
    Pass& casterPass = shadowCasterPass();
    const bool canDraw = casterPass.hasVertexProgram();
    const LightList noLights;

    for (size_t i = 0; i < count; ++i)
    {
        Camera& shadowCamera = *mShadowCameras[i];
        if (light)
            PSSMShadowCameraSetup::fitShadowCamera(
                camera, *light, points, i, mShadowTextureConfig.size, casterBoxes, shadowCamera);
        if (canDraw)
        {
            // Clip z spans 2 over the camera's depth range (its near plane is at 0).
            const Real texel =
                shadowCamera.getOrthoWindowHeight() / Real(mShadowTextureConfig.size);
            casterPass.getVertexProgramParameters()->setNamedConstant(
                kCasterDepthOffset,
                2 * kCasterTexelBias * texel / shadowCamera.getFarClipDistance());
        }
        const int size = int(mShadowTextureConfig.size);
        Viewport shadowViewport(&shadowCamera, 0, 0, size, size);
        shadowViewport.setMaterialScheme(viewport.getMaterialScheme());
        shadowViewport.setBackgroundColour(ColourValue::White);

        tellListeners(
            [&](Listener& listener)
            { listener.preFindVisibleObjects(this, IRS_RENDER_TO_TEXTURE, &shadowViewport); });
        tellListeners([&](Listener& listener)
                      { listener.shadowTextureCasterPreViewProj(light, &shadowCamera, i); });
        tellListeners(
            [&](Listener& listener)
            { listener.postFindVisibleObjects(this, IRS_RENDER_TO_TEXTURE, &shadowViewport); });

        mRenderSystem->_beginShadowTexture(i, mShadowTextureConfig);
        mAutoParams.setCurrentCamera(&shadowCamera);
        mAutoParams.setCurrentViewport(&shadowViewport);
        if (light && canDraw)
            for (size_t c = 0; c < casters.size(); ++c)
                if (castsInto(shadowCamera, casterBoxes[c]))
                {
                    mAutoParams.setCurrentRenderable(casters[c]);
                    renderSingle(*casters[c], casterPass, noLights, 0);
                }
        mRenderSystem->_endShadowTexture(i);
        mAutoParams.setCurrentViewport(nullptr);
    }

    mAutoParams.setShadowSplitPoints(points);
    tellListeners([&](Listener& listener) { listener.shadowTexturesUpdated(count); });
    for (size_t i = 0; i < AutoParamDataSource::MAX_SHADOW_TEXTURES; ++i)
    {
        Camera* shadowCamera = i < count ? mShadowCameras[i].get() : nullptr;
        mAutoParams.setTextureProjector(shadowCamera, i);
        if (!shadowCamera)
            continue;
        mAutoParams.setShadowTextureSize(i, mShadowTextureConfig.size, mShadowTextureConfig.size);
        tellListeners([&](Listener& listener)
                      { listener.shadowTextureReceiverPreViewProj(light, shadowCamera); });
    }
}
} // namespace Vesk
