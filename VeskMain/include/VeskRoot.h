#pragma once
// The engine's bootstrap: one instance per process owns the managers, the render system and the
// scene managers, and creates and destroys them in a fixed order.
//
// Creation order: log manager, resource group manager, engine clock (ControllerManager),
// material manager, script compiler manager, GPU program manager, high-level GPU program
// manager, texture manager, then the render system (_initialise: syntaxes and language
// factories; its texture factory goes to the texture manager). A manager that already exists
// when Root starts (a test may create its own log manager) is used and left alone.
//
// Destruction order: scene managers (newest first; their listeners hear
// sceneManagerDestroyed), script compiler manager, material manager, texture manager and
// high-level GPU program manager (resources are released while the render system that made
// them is alive), render system (_shutdown, then deleted), GPU program manager, engine clock,
// resource group manager, log manager. Components (the shader generator) are finalised by the
// application before Root is destroyed.
//
// Render systems are chosen by name: "Null" and "GL" are the libraries RenderSystem_Null and
// RenderSystem_GL, loaded from the folder of the engine library when no factory of that name
// was registered. Names are plain identifiers; anything else is refused.

#include "VeskPrerequisites.h"
#include "VeskSingleton.h"

#include <functional>
#include <memory>

namespace Vesk
{
class ControllerManager;
class ScriptCompilerManager;
class TextureManager;

class Root : public Singleton<Root>
{
public:
    using RenderSystemFactory = std::function<RenderSystem*()>;

    /// Starts the engine with the named render system ("Null" by default).
    explicit Root(const String& renderSystemName = "Null");
    /// Starts the engine with a render system made by the caller; Root takes ownership.
    explicit Root(RenderSystem* renderSystem);
    ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    /// Makes a render system name available without loading a library (tests, tools).
    static void registerRenderSystemFactory(const String& name, RenderSystemFactory factory);
    /// A new render system of that name: a registered factory, else the render system library
    /// of that name. Unknown names raise ItemIdentityException naming what was tried.
    static RenderSystem* createRenderSystem(const String& name);

    RenderSystem* getRenderSystem() const { return mRenderSystem.get(); }

    /// A scene manager rendering through the render system; an existing name raises
    /// ItemIdentityException.
    SceneManager* createSceneManager(const String& name);
    /// The scene manager of that name, or null.
    SceneManager* getSceneManager(const String& name) const;
    bool hasSceneManager(const String& name) const { return getSceneManager(name) != nullptr; }
    void destroySceneManager(SceneManager* sceneManager);

    /// The engine clock, in seconds (texture animations and time auto-constants read it).
    void setElapsedTime(Real seconds);
    Real getElapsedTime() const;

private:
    void startManagers();
    void startRenderSystem(RenderSystem* renderSystem);
    /// The destruction order above; safe to run on a partly started Root.
    void shutdown();

    // Owned managers, null when an instance existed before Root started.
    std::unique_ptr<LogManager> mLogManager;
    std::unique_ptr<ResourceGroupManager> mResourceGroupManager;
    std::unique_ptr<ControllerManager> mControllerManager;
    std::unique_ptr<MaterialManager> mMaterialManager;
    std::unique_ptr<ScriptCompilerManager> mScriptCompilerManager;
    std::unique_ptr<GpuProgramManager> mGpuProgramManager;
    std::unique_ptr<HighLevelGpuProgramManager> mHighLevelGpuProgramManager;
    std::unique_ptr<TextureManager> mTextureManager;
    std::unique_ptr<RenderSystem> mRenderSystem;
    std::vector<std::unique_ptr<SceneManager>> mSceneManagers;
};
} // namespace Vesk
