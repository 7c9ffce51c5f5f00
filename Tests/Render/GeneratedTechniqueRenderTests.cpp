// Materials registered with the shader generator and rendered on GL through a scene manager:
// the viewport of the source scheme draws the fixed-function passes (the reference), the
// viewport of the generator's scheme validates it, draws the generated GLSL programs and must
// give the same image.

#include "VeskShaderGenerator.h"
#include "VeskShaderProgramManager.h"

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskGLSLProgramObject.h"
#include "VeskImageDifference.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
// Both the render target and the viewport take this size, so an image read back holds the view and
// nothing else: 64 by 48, or 3072 pixels.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// One look to compare. The scene callback sets lights and fog before the material exists. The pass
// callback runs on a new pass, and the name ends up in the material's name and in the failure
// trace.
struct RenderCase
{
    const char* name;
    std::function<void(SceneManager&)> scene;
    std::function<void(Pass&)> pass;
};

// Every test gets its own root, generator, scene and viewport. The render system and the scene are
// plain pointers obtained through the root, so they must not be used once it is reset.
class GeneratedTechniqueRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only this exception turns into a skip; any other one fails the test. GoogleTest calls
        // TearDown after a skip too, so finalize also runs when the generator was never started.
        try
        {
            mRoot = std::make_unique<Root>("GL");
        }
        catch (const RenderingAPIException& e)
        {
            GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
        }
        mRenderSystem = dynamic_cast<GLRenderSystem*>(mRoot->getRenderSystem());
        ASSERT_NE(mRenderSystem, nullptr);
        mRenderSystem->setRenderTargetSize(kWidth, kHeight);
        ResourceGroupManager::getSingleton().addResourceLocation(
            (std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib").string(), "FileSystem");

        ASSERT_TRUE(ShaderGenerator::initialize());
        ShaderGenerator::getSingleton().setTargetLanguage("glsl");

        mScene = mRoot->createSceneManager("GeneratedScene");
        ShaderGenerator::getSingleton().addSceneManager(mScene);
        Camera* camera = mScene->createCamera("Camera");
        camera->setNearClipDistance(0.1f);
        camera->setPosition(0, 0, 4);
        mViewport = std::make_unique<Viewport>(camera, 0, 0, kWidth, kHeight);
        mViewport->setBackgroundColour(ColourValue(0.1f, 0.2f, 0.3f));
    }

    // The order matters: the generator is shut down while the engine still exists, and the
    // viewport, which was made from the scene's camera, goes before the root.
    void TearDown() override
    {
        ShaderGenerator::finalize();
        mViewport.reset();
        mRoot.reset();
    }

    // The ASSERT macros inside return from this function only, so a caller's loop goes on to the
    // next case, and the clean-up at the end of the function is skipped.
    void expectGeneratedDrawsTheReference(const RenderCase& c);

    // The scheme alone decides which technique is drawn; scene, camera and target stay the same
    // between calls, so two images can be compared pixel by pixel.
    Image renderWithScheme(const String& scheme)
    {
        mViewport->setMaterialScheme(scheme);
        mScene->renderViewport(mViewport.get());
        return mRenderSystem->readPixels();
    }

    std::unique_ptr<Root> mRoot;
    GLRenderSystem* mRenderSystem = nullptr;
    SceneManager* mScene = nullptr;
    std::unique_ptr<Viewport> mViewport;
};

void keyAndFill(SceneManager& scene)
{
    scene.setAmbientLight(ColourValue(0.2f, 0.2f, 0.25f));
    Light* key = scene.createLight("Key");
    key->setType(Light::LT_DIRECTIONAL);
    key->setDirection(-0.5f, -0.5f, -1);
    key->setDiffuseColour(0.8f, 0.7f, 0.6f);
    key->setSpecularColour(1, 1, 1);
    Light* fill = scene.createLight("Fill");
    fill->setType(Light::LT_POINT);
    fill->setPosition(2, 1, 2);
    fill->setDiffuseColour(0.2f, 0.3f, 0.5f);
    fill->setAttenuation(20, 1, 0.05f, 0);
}

/// Share of the pixels that are not the background colour.
double coverage(const Image& image)
{
    // The viewport's background from SetUp in bytes: 0.1 * 255 = 25.5 gives 26, 0.2 * 255 gives 51
    // and 0.3 * 255 = 76.5 gives 77. Change both together, or the empty background counts as
    // covered.
    const int background[3] = {26, 51, 77};
    size_t covered = 0;
    for (uint32 y = 0; y < image.getHeight(); ++y)
    {
        for (uint32 x = 0; x < image.getWidth(); ++x)
        {
            const Image::Pixel pixel = image.getPixel(x, y);
            for (int c = 0; c < 3; ++c)
            {
                // One channel more than 8 away is enough, and the break keeps a pixel from
                // counting twice. A pixel of 26, 51, 90 is covered, as its blue is off by 13; one
                // of 30, 51, 77 is not.
                if (std::abs(int(pixel[c]) - background[c]) > 8)
                {
                    ++covered;
                    break;
                }
            }
        }
    }
    return double(covered) / double(image.getWidth() * image.getHeight());
}

// Tests below pick cases by index, 0 for the lit one and 2 for the unlit one, so a new case
// belongs at the end.
const RenderCase kCases[] = {
    {"LitWithHighlight", keyAndFill,
     [](Pass& pass)
     {
         pass.setAmbient(0.6f, 0.6f, 0.6f);
         pass.setDiffuse(0.9f, 0.5f, 0.3f, 1);
         pass.setSpecular(0.6f, 0.6f, 0.6f, 1);
         pass.setShininess(24);
     }},
    {"LitUnderLinearFog",
     [](SceneManager& scene)
     {
         keyAndFill(scene);
         // The camera stands 4 units from the sphere's centre, inside the range from 3 to 6, so
         // the fog tints the sphere in part and neither spares nor hides it.
         scene.setFog(FOG_LINEAR, ColourValue(0.5f, 0.5f, 0.6f), 0, 3, 6);
     },
     [](Pass& pass) { pass.setDiffuse(0.4f, 0.8f, 0.4f, 1); }},
    {"Unlit", [](SceneManager&) {},
     [](Pass& pass)
     {
         // Undoes the lighting that the comparison switches on before it calls this.
         pass.setLightingEnabled(false);
         pass.setDiffuse(0.3f, 0.6f, 0.9f, 1);
     }},
};
} // namespace

/// Draws the case's sphere with the fixed-function pass and with the generated technique and
/// expects the same image.
void GeneratedTechniqueRender::expectGeneratedDrawsTheReference(const RenderCase& c)
{
    // The cases share one scene, so what the previous one left is cleared first; without the fog
    // reset, the unlit case would be drawn in the fog of the case before it. The ambient light is
    // not reset.
    mScene->destroyAllEntities();
    mScene->destroyAllLights();
    mScene->setFog(FOG_NONE);
    c.scene(*mScene);

    const String materialName = String("Generated/") + c.name;
    MaterialPtr material = MaterialManager::getSingleton().create(
        materialName, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Pass* pass = material->createTechnique()->createPass();
    // Set before the case's callback, so that a case can still turn it off.
    pass->setLightingEnabled(true);
    c.pass(*pass);
    // The pass is complete by now, so the generator works from the state that the reference is
    // drawn with.
    ASSERT_TRUE(ShaderGenerator::getSingleton().createShaderBasedTechnique(
        materialName, MaterialManager::DEFAULT_SCHEME_NAME, ShaderGenerator::DEFAULT_SCHEME_NAME));
    mScene->createEntity("Sphere", "sphere")->setMaterialName(materialName);

    const Image reference = renderWithScheme(MaterialManager::DEFAULT_SCHEME_NAME);
    const Image generated = renderWithScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);

    // The generated technique exists and was drawn with programs.
    ASSERT_EQ(material->getNumTechniques(), 2);
    const Pass* generatedPass = material->getTechnique(1)->getPass(0);
    EXPECT_TRUE(generatedPass->hasVertexProgram());
    EXPECT_TRUE(generatedPass->hasFragmentProgram());

    // The sphere covers a good part of the view, so the comparison is not of backgrounds.
    EXPECT_GT(coverage(reference), 0.2);

    // The two bounds catch different faults. With 8-bit channels, an error of 4 everywhere passes
    // the first, but its mean square of 16 gives about 36 dB and fails the second; 40 dB allows a
    // mean square of about 6.5.
    const ImageDifference difference = compareImages(reference, generated, 4);
    EXPECT_LE(difference.getMaxError(), 4);
    EXPECT_GE(difference.psnr, 40.0);

    // Removing the generated technique must leave the source one in place. The entity then goes
    // before the material it uses.
    ShaderGenerator::getSingleton().removeAllShaderBasedTechniques(materialName);
    EXPECT_EQ(material->getNumTechniques(), 1);
    mScene->destroyAllEntities();
    MaterialManager::getSingleton().remove(materialName);
}

TEST_F(GeneratedTechniqueRender, GeneratedProgramsDrawWhatTheFixedFunctionPassDraws)
{
    for (const RenderCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        expectGeneratedDrawsTheReference(c);
    }
}

TEST_F(GeneratedTechniqueRender, ACacheFolderThatCannotBeWrittenStillDraws)
{
    // Under a regular file no folder can be made, whoever runs the test.
    const std::filesystem::path parent =
        std::filesystem::temp_directory_path() / "vantle_render_unwritable_cache";
    // An interrupted run may have left a file or folder of this name. The stream below is a
    // temporary, closed at the end of its statement, so the file exists before the cache path is
    // set.
    std::filesystem::remove_all(parent);
    std::ofstream(parent.string()) << "a file, not a folder";
    ShaderGenerator::getSingleton().setShaderCachePath((parent / "cache").string());

    expectGeneratedDrawsTheReference(kCases[0]);
    // One failure for each program of the pair, vertex and fragment. The list is read after the
    // techniques were removed, so it must outlast them.
    EXPECT_EQ(Vantle::ProgramManager::getSingleton().getShaderCacheFailures().size(), 2u);
    std::filesystem::remove(parent);
}

TEST_F(GeneratedTechniqueRender, EveryGeneratedProgramIsLinkedOnce)
{
    // The processor names a program's libraries after the program is loaded: a link made at
    // load would fail and be made again.
    keyAndFill(*mScene);
    MaterialPtr material = MaterialManager::getSingleton().create(
        "Generated/LinkedOnce", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    kCases[0].pass(*material->createTechnique()->createPass());
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    ASSERT_TRUE(generator.createShaderBasedTechnique(material->getName(),
                                                     MaterialManager::DEFAULT_SCHEME_NAME,
                                                     ShaderGenerator::DEFAULT_SCHEME_NAME));
    mScene->createEntity("Sphere", "sphere")->setMaterialName(material->getName());

    // The counter is static and may already hold links from earlier tests, so only the difference
    // from here counts.
    const uint64 linksBefore = GLSLSeparableProgram::getLinkCount();
    // Builds the programs without drawing, which separates links made by validation from links
    // made by the first frame; the render below must add none.
    ASSERT_TRUE(generator.validateScheme(ShaderGenerator::DEFAULT_SCHEME_NAME));
    ASSERT_EQ(generator.getVertexShaderCount() + generator.getFragmentShaderCount(), 2u);
    EXPECT_EQ(GLSLSeparableProgram::getLinkCount() - linksBefore, 2u);
    renderWithScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    EXPECT_EQ(GLSLSeparableProgram::getLinkCount() - linksBefore, 2u);
}

TEST_F(GeneratedTechniqueRender, APreparedSchemeIsWarmedOnceAPairAndDrawsTheSameImage)
{
    // Three materials, two of them alike: two program pairs to warm.
    keyAndFill(*mScene);
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    // Only the pass callbacks are used, so all three materials stand under the same two lights.
    // The second and third share their settings and therefore one program pair.
    const RenderCase* cases[] = {&kCases[0], &kCases[2], &kCases[2]};
    for (int i = 0; i < 3; ++i)
    {
        const String name = "Generated/Prepared" + std::to_string(i);
        MaterialPtr material = MaterialManager::getSingleton().create(
            name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        cases[i]->pass(*material->createTechnique()->createPass());
        ASSERT_TRUE(generator.createShaderBasedTechnique(name, MaterialManager::DEFAULT_SCHEME_NAME,
                                                         ShaderGenerator::DEFAULT_SCHEME_NAME));
        Entity* entity = mScene->createEntity("Object" + std::to_string(i), "sphere");
        entity->setMaterialName(name);
        // Places the spheres at x = -1.2, 0 and 1.2.
        entity->setPosition(Real(i - 1) * 1.2f, 0, 0);
    }
    const Image reference = renderWithScheme(MaterialManager::DEFAULT_SCHEME_NAME);

    // Preparation happens outside a viewport render, so the scene is made active by hand first.
    generator.setActiveSceneManager(mScene);
    std::vector<std::pair<size_t, size_t>> reports;
    ASSERT_TRUE(generator.prepareScheme(ShaderGenerator::DEFAULT_SCHEME_NAME,
                                        [&](size_t warmed, size_t total)
                                        { reports.emplace_back(warmed, total); }));
    ASSERT_FALSE(reports.empty());
    // The last report must say that all is done: 2 of 2, counted in pairs and not in the three
    // materials.
    EXPECT_EQ(reports.back(), std::make_pair(size_t(2), size_t(2)));
    EXPECT_EQ(mRenderSystem->getPipelineCount(), 2u);

    // The first frame makes no program and links nothing.
    const uint64 links = GLSLSeparableProgram::getLinkCount();
    const size_t programs = generator.getVertexShaderCount() + generator.getFragmentShaderCount();
    const Image generated = renderWithScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    EXPECT_EQ(GLSLSeparableProgram::getLinkCount(), links);
    EXPECT_EQ(generator.getVertexShaderCount() + generator.getFragmentShaderCount(), programs);
    EXPECT_EQ(mRenderSystem->getPipelineCount(), 2u);
    const ImageDifference difference = compareImages(reference, generated, 4);
    EXPECT_LE(difference.getMaxError(), 4);

    // An unknown scheme is reported by the return value, and the progress callback may be left
    // out.
    EXPECT_FALSE(generator.prepareScheme("NoSuchScheme"));
}
