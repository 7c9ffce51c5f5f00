#pragma once
// Registered materials and a rendered scene for the tests of the generator's entries, its
// fixed-function builder and its rendering hooks. Materials live in the engine's material
// manager and are fetched by name, so a test can destroy one behind the generator's back.

#include "VantleTestEngine.h"
#include "VantleTestStages.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderSubRenderState.h"

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace VantleTest
{
/// The destination scheme the entry tests generate into.
inline const Vesk::String kDstScheme = Vesk::Vantle::ShaderGenerator::DEFAULT_SCHEME_NAME;
/// The source scheme of the materials they register.
inline const Vesk::String kSrcScheme = Vesk::MaterialManager::DEFAULT_SCHEME_NAME;

class EntryTest : public GeneratorTest
{
protected:
    using PassSetup = std::function<void(Vesk::Pass&)>;

    void SetUp() override
    {
        GeneratorTest::SetUp();
        addShaderLibraryLocation();
    }

    /// A material with one technique of the source scheme whose passes are set up in turn; a
    /// lit white pass by default.
    static Vesk::Material* createMaterial(const Vesk::String& name, int passCount = 1,
                                          const PassSetup& setup = {})
    {
        Vesk::MaterialPtr material = Vesk::MaterialManager::getSingleton().create(
            name, Vesk::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        Vesk::Technique* technique = material->createTechnique();
        technique->setSchemeName(kSrcScheme);
        for (int i = 0; i < passCount; ++i)
        {
            Vesk::Pass* pass = technique->createPass();
            pass->setLightingEnabled(true);
            if (setup)
                setup(*pass);
        }
        return material.get();
    }

    static Vesk::Material* material(const Vesk::String& name)
    {
        return Vesk::MaterialManager::getSingleton().getByName(name).get();
    }

    /// The material's technique of the destination scheme, or null.
    static Vesk::Technique* generatedTechnique(const Vesk::String& materialName,
                                               const Vesk::String& scheme = kDstScheme)
    {
        for (Vesk::Technique* technique : material(materialName)->getTechniques())
        {
            if (technique->getSchemeName() == scheme)
                return technique;
        }
        return nullptr;
    }

    static Vesk::Vantle::ShaderGenerator::SGPass* passEntry(const Vesk::Pass* pass)
    {
        const Vesk::Any& value = pass->getUserObjectBindings().getUserAny(
            Vesk::Vantle::ShaderGenerator::SGPass::UserKey);
        return value.isEmpty() ? nullptr
                               : Vesk::any_cast<Vesk::Vantle::ShaderGenerator::SGPass*>(value);
    }

    static Vesk::Vantle::ShaderGenerator::SGScheme* scheme(const Vesk::String& name = kDstScheme)
    {
        return generator().getSchemeEntry(name);
    }

    /// The light counts of a generated pass's target render state.
    static std::vector<int> targetLightCount(const Vesk::Pass* pass)
    {
        int counts[3] = {-1, -1, -1};
        passEntry(pass)->getTargetRenderState()->getLightCount(counts);
        return {counts[0], counts[1], counts[2]};
    }

    /// The shader library's folder as a resource location, for GLSL library programs.
    static void addShaderLibraryLocation()
    {
        Vesk::ResourceGroupManager::getSingleton().addResourceLocation(
            (std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib").string(), "FileSystem");
    }

    /// A scene manager hooked into the generator, with a camera looking down -z at the origin.
    Vesk::SceneManager* createScene(const Vesk::String& name = "EntryScene")
    {
        Vesk::SceneManager* scene = Vesk::Root::getSingleton().createSceneManager(name);
        Vesk::Camera* camera = scene->createCamera(name + "Camera");
        camera->setPosition(0, 0, 5);
        mViewports.push_back(std::make_unique<Vesk::Viewport>(camera, 0, 0, 16, 16));
        mViewports.back()->setMaterialScheme(kDstScheme);
        generator().addSceneManager(scene);
        return scene;
    }

    Vesk::Viewport& viewport() { return *mViewports.back(); }

    static Vesk::Light* addLight(Vesk::SceneManager* scene, const Vesk::String& name,
                                 Vesk::Light::LightTypes type)
    {
        Vesk::Light* light = scene->createLight(name);
        light->setType(type);
        light->setPosition(1, 2, 3);
        light->setDirection(0, 0, -1);
        return light;
    }

private:
    std::vector<std::unique_ptr<Vesk::Viewport>> mViewports;
};
} // namespace VantleTest
