// Shadow textures rendered by the GL render system for a scene manager with texture shadows.

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskLight.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Vesk;

TEST(GLShadowTexture, CastersWriteTheLightsDepthWithTheTopOfTheViewInTheFirstRows)
{
    std::unique_ptr<Root> root;
    try
    {
        root = std::make_unique<Root>("GL");
    }
    catch (const RenderingAPIException& e)
    {
        GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
    }
    auto* renderSystem = dynamic_cast<GLRenderSystem*>(root->getRenderSystem());
    ASSERT_NE(renderSystem, nullptr);
    SceneManager* scene = root->createSceneManager("scene");
    scene->setShadowTechnique(SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED);
    scene->setShadowTextureSize(64);
    scene->setShadowTextureCount(1);
    Light* sun = scene->createLight("sun");
    sun->setType(Light::LT_DIRECTIONAL);
    sun->setDirection(0, 0, -1);
    MaterialManager::getSingleton().create("Plain", "General")->createTechnique()->createPass();
    // A wall in the XY plane and a box in front of it, in the upper half of the view.
    Entity* wall = scene->createEntity("wall", "plane");
    wall->setMaterialName("Plain");
    wall->setScale(Vector3(8, 8, 1));
    Entity* box = scene->createEntity("box", "box");
    box->setMaterialName("Plain");
    box->setPosition(0, 1, 1);
    box->setScale(Vector3(0.5f, 0.5f, 0.5f));
    Camera* camera = scene->createCamera("camera");
    camera->setPosition(0, 0, 6);
    camera->setNearClipDistance(1);
    camera->setFarClipDistance(8);
    Viewport viewport(camera, 0, 0, 32, 32);
    scene->renderViewport(&viewport);

    const std::vector<float> depth = renderSystem->readShadowTexture(0);
    ASSERT_EQ(depth.size(), 64u * 64u);
    const Camera& shadowCamera = *scene->getShadowCamera(0);
    // Where the box's centre and the wall below it land in the texture.
    const auto texel = [&](const Vector3& world)
    {
        const Vector4 image = Matrix4::CLIPSPACE2DTOIMAGESPACE *
                              shadowCamera.getProjectionMatrix() * shadowCamera.getViewMatrix() *
                              Vector4(world, 1);
        const size_t column = size_t(std::clamp(image.x, 0.0f, 0.999f) * 64);
        const size_t row = size_t(std::clamp(image.y, 0.0f, 0.999f) * 64);
        return depth[row * 64 + column];
    };
    const float boxDepth = texel(Vector3(0, 1, 1.25f));
    const float wallDepth = texel(Vector3(0, -1, 0));
    EXPECT_LT(boxDepth, wallDepth) << "the box is nearer to the light than the wall";
    EXPECT_LT(wallDepth, 1.0f) << "the wall is inside the light camera's range";
    EXPECT_GT(boxDepth, 0.0f);
    // The expected window depth of the wall through the light camera.
    const Vector4 wallClip =
        shadowCamera.getProjectionMatrix() * shadowCamera.getViewMatrix() * Vector4(0, -1, 0, 1);
    EXPECT_NEAR(wallDepth, wallClip.z * 0.5f + 0.5f, 0.01f);
}
