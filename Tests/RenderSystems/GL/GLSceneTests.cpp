// The GL render system as Root loads it by name, driven by a scene manager.
#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vesk;

namespace
{
// The uniform names here are the keys that setNamedAutoConstant binds below, so a rename has to be
// made in both places. The colour does not depend on the light or on a normal, so the directional
// light leaves this plane's result unchanged.
const char* const kVertex = "#version 120\n"
                            "uniform mat4 worldviewproj_matrix;\n"
                            "uniform vec4 derived_scene_colour;\n"
                            "attribute vec4 vertex;\n"
                            "varying vec4 oColor_0;\n"
                            "void main()\n"
                            "{\n"
                            "    gl_Position = worldviewproj_matrix * vertex;\n"
                            "    oColor_0 = derived_scene_colour;\n"
                            "}\n";
// The varying must keep the name and type that the vertex source writes, because GLSL 1.20 links
// the two stages by name.
const char* const kFragment = "#version 120\n"
                              "varying vec4 oColor_0;\n"
                              "void main()\n"
                              "{\n"
                              "    gl_FragColor = oColor_0;\n"
                              "}\n";
} // namespace

TEST(GLScene, RootLoadsTheRenderSystemByNameAndTheSceneDrawsBothPaths)
{
    // Declared outside the try block so that the root outlives it and stays alive for the whole
    // test.
    std::unique_ptr<Root> root;
    try
    {
        // Only a RenderingAPIException turns into a skip; any other exception fails the test.
        root = std::make_unique<Root>("GL");
    }
    catch (const RenderingAPIException& e)
    {
        GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
    }
    auto* renderSystem = dynamic_cast<GLRenderSystem*>(root->getRenderSystem());
    // The assertion ends the test before a null pointer from the cast could be used.
    ASSERT_NE(renderSystem, nullptr);
    // The same 64 x 32 as the viewport below, so the pixel coordinates read back match the view.
    renderSystem->setRenderTargetSize(64, 32);

    SceneManager* scene = root->createSceneManager("scene");
    scene->setAmbientLight(ColourValue(0.2f, 0.2f, 0.2f));
    Light* light = scene->createLight("key");
    light->setType(Light::LT_DIRECTIONAL);
    // The light shines straight at the planes, along -Z, so the diffuse term counts in full.
    light->setDirection(0, 0, -1);

    const String& group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    MaterialPtr lit = MaterialManager::getSingleton().create("Lit", group);
    // The pass ambient stays at its default; the expected values count the scene's 0.2 in full on
    // each channel.
    lit->createTechnique()->createPass()->setDiffuse(0.5f, 0.25f, 0.75f, 1);

    HighLevelGpuProgramManager& programs = HighLevelGpuProgramManager::getSingleton();
    programs.createProgram("Scene_VS", group, "glsl", GPT_VERTEX_PROGRAM)->setSource(kVertex);
    programs.createProgram("Scene_FS", group, "glsl", GPT_FRAGMENT_PROGRAM)->setSource(kFragment);
    MaterialPtr programmable = MaterialManager::getSingleton().create("Programmable", group);
    Pass* pass = programmable->createTechnique()->createPass();
    pass->setAmbient(0.5f, 1, 1);
    pass->setEmissive(0.25f, 0, 0);
    pass->setVertexProgram("Scene_VS");
    pass->setFragmentProgram("Scene_FS");
    // Both constants are bound to engine values, so the test never computes a matrix or colour for
    // the shader itself.
    pass->getVertexProgramParameters()->setNamedAutoConstant(
        "worldviewproj_matrix", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    pass->getVertexProgramParameters()->setNamedAutoConstant(
        "derived_scene_colour", GpuProgramParameters::ACT_DERIVED_SCENE_COLOUR);

    // Two planes side by side, each filling one half of a 2:1 view.
    Entity* left = scene->createEntity("left", Mesh::createProcedural("plane"));
    left->setMaterialName("Lit");
    left->setPosition(-1, 0, 0);
    Entity* right = scene->createEntity("right", Mesh::createProcedural("plane"));
    right->setMaterialName("Programmable");
    right->setPosition(1, 0, 0);
    Camera* camera = scene->createCamera("camera");
    camera->setNearClipDistance(0.1f);
    // The distance is about 2.41, where a 45 degree vertical field of view spans y from -1 to 1 at
    // z = 0. With the 2:1 aspect x spans -2 to 2, which the planes centred at -1 and 1 share.
    camera->setPosition(0, 0, 1.0f / std::tan(Math::PI / 8));
    Viewport viewport(camera, 0, 0, 64, 32);
    scene->renderViewport(&viewport);
    const Image image = renderSystem->readPixels();

    // Fixed function: 0.2 ambient + diffuse; programmable: 0.2 x (0.5, 1, 1) + (0.25, 0, 0).
    const Image::Pixel litPixel = image.getPixel(16, 16);
    // (0.2 + 0.5) x 255 = 178.5, and likewise 0.45 and 0.95 give about 115 and 242.
    EXPECT_NEAR(litPixel[0], 179, 2);
    EXPECT_NEAR(litPixel[1], 115, 2);
    EXPECT_NEAR(litPixel[2], 242, 2);
    // Columns 16 and 48 are the middles of the two halves, well away from the shared edge at 32.
    const Image::Pixel programPixel = image.getPixel(48, 16);
    // (0.2 x 0.5 + 0.25) x 255 = 89.25; the other channels have no emissive part and give 0.2 x
    // 255 = 51.
    EXPECT_NEAR(programPixel[0], 89, 2);
    EXPECT_NEAR(programPixel[1], 51, 2);
    EXPECT_NEAR(programPixel[2], 51, 2);

    // What an application logs and counts: one draw per plane, and the driver it ran on.
    EXPECT_EQ(renderSystem->getDrawCount(), 2u);
    const String driver = renderSystem->getDriverDescription();
    // Only the separators and API names are checked, since the rest of the text depends on the
    // machine.
    EXPECT_NE(driver.find(", OpenGL "), String::npos) << driver;
    EXPECT_NE(driver.find(", EGL "), String::npos) << driver;
}
