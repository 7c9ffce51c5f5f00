#pragma once
// What a pass is generated with, handed down from the scheme that validates it: the generation
// settings (a value: language, profiles, packing, cache folder), the scene context (the live
// scene the pass is drawn in) and the registry the stages of its render states come from. The
// shader generator makes one when a scheme validates; the pass entry gives it to the target
// render state, whose stages read it as they join and build, and to the program manager, which
// gives the language and profiles to the writer and compiler and the packing level to the
// processor. Nothing below the generator asks the generator for them, so one program manager
// serves passes of different settings side by side.

#include "VeskShaderPrerequisites.h"
#include "VeskShaderProgramProcessor.h"

#include "VeskCommon.h"

#include <memory>

namespace Vesk
{
class SceneManager;
} // namespace Vesk

namespace Vesk::Vantle
{
class CpuProgramPool;

/// How programs are generated: a value, copied into whatever keeps it.
struct GenerationSettings
{
    /// The language of the written programs and of the engine programs made from them.
    String targetLanguage;
    /// Profile lists as given and split on tabs, newlines and blanks.
    String vertexShaderProfiles;
    StringVector vertexShaderProfilesList;
    String fragmentShaderProfiles;
    StringVector fragmentShaderProfilesList;
    /// How tightly the processor packs the vertex outputs.
    OutputPackingLevel outputPackingLevel = OPL_RELAXED;
    /// Folder the generated sources are cached in; empty means none.
    String shaderCachePath;

    /// Sets both forms of a profile list from the text.
    void setVertexShaderProfiles(const String& profiles);
    void setFragmentShaderProfiles(const String& profiles);
};

/// The scene a pass is drawn in, as it is while it is drawn: stages that follow the scene keep a
/// pointer to it and read it per object. The shader generator owns one and keeps its active scene
/// manager current.
class SceneContext
{
public:
    /// The scene manager whose scene is being prepared (not owned), or null.
    SceneManager* getActiveSceneManager() const { return mActiveSceneManager; }
    void setActiveSceneManager(SceneManager* sceneManager) { mActiveSceneManager = sceneManager; }
    /// The active scene's fog; no fog without an active scene manager.
    FogState getFog() const;

private:
    SceneManager* mActiveSceneManager = nullptr;
};

/// Where the stages of a type are made: the factory registered for it. The shader generator is
/// the registry of an application.
class SubRenderStateFactoryRegistry
{
public:
    /// The factory registered for a type, or null.
    virtual SubRenderStateFactory* getSubRenderStateFactory(const String& type) = 0;

protected:
    ~SubRenderStateFactoryRegistry() = default;
};

/// Everything a target render state builds with. A default context has no scene, no registry,
/// no program pool and empty settings: enough for stages that read neither, as in tests of one
/// stage.
struct GenerationContext
{
    GenerationSettings settings;
    /// Not owned; outlives the target render states built with it.
    const SceneContext* scene = nullptr;
    /// Not owned; the copies of linked templates come from its factories.
    SubRenderStateFactoryRegistry* stages = nullptr;
    /// Where the CPU programs come from and go back to (the program manager's, which reuses
    /// them); without one every build makes new programs.
    std::shared_ptr<CpuProgramPool> cpuPrograms;
};

} // namespace Vesk::Vantle
