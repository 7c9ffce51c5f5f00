#pragma once
// A render system that only writes down what it is asked to do, and an engine started with it,
// for the scene and auto-constant tests of the engine core.

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <memory>

namespace VeskTest
{
using namespace Vesk;

/// Every call as one line: "begin", "setPass OBJECT PASS ITERATION LIGHTS...", "render OBJECT",
/// "end"; optionally into a log shared with test listeners.
class RecordingRenderSystem : public RenderSystem
{
public:
    const String& getName() const override
    {
        static const String name = "Recording";
        return name;
    }
    const RenderSystemCapabilities& getCapabilities() const override { return capabilities; }
    TextureFactory* _getTextureFactory() override { return nullptr; }
    void _initialise() override
    {
        RenderSystem::_initialise();
        events().push_back("initialise");
    }
    void _shutdown() override
    {
        RenderSystem::_shutdown();
        events().push_back("shutdown");
    }
    void _beginViewport(Viewport*) override { events().push_back("begin"); }
    void _endViewport(Viewport*) override { events().push_back("end"); }
    void _setPass(const PassDrawState& state) override
    {
        String line = "setPass " + state.renderable->getName() + " " +
                      std::to_string(state.passIndex) + " " + std::to_string(state.passIteration);
        for (const Light* light : *state.lights)
            line += " " + light->getName();
        events().push_back(line);
        lastState = state;
        passes.push_back(state.pass);
    }
    void _render(const Mesh&) override
    {
        events().push_back("render " + lastState.renderable->getName());
    }

    StringVector& events() { return sharedLog ? *sharedLog : ownLog; }

    RenderSystemCapabilities capabilities;
    StringVector ownLog;
    StringVector* sharedLog = nullptr;
    PassDrawState lastState;
    std::vector<const Pass*> passes;
};

/// Root with a recording render system, a scene manager, a camera and a viewport.
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderSystem = new RecordingRenderSystem;
        root = std::make_unique<Root>(renderSystem);
        scene = root->createSceneManager("scene");
        camera = scene->createCamera("camera");
        camera->setPosition(0, 0, 5);
        camera->lookAt(0, 0, 0);
        viewport = std::make_unique<Viewport>(camera, 0, 0, 64, 32);
    }

    void TearDown() override
    {
        viewport.reset();
        root.reset();
    }

    /// A material with one technique of the scheme and one pass.
    MaterialPtr makeMaterial(const String& name, const String& scheme = "Default")
    {
        MaterialPtr material = MaterialManager::getSingleton().create(name, "General");
        Technique* technique = material->createTechnique();
        technique->setSchemeName(scheme);
        technique->createPass();
        return material;
    }

    RecordingRenderSystem* renderSystem = nullptr;
    std::unique_ptr<Root> root;
    SceneManager* scene = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<Viewport> viewport;
};
} // namespace VeskTest
