#pragma once
// The shader generator: the one object through which an application uses the library. It owns
// the library's managers, the registries of stage factories, schemes, materials and techniques,
// the configuration (target language, profile lists, shader cache path, output packing level)
// and the hooks into the engine (scene manager listeners, script translator manager).
//
// Lifecycle: initialize() creates the single instance, finalize() destroys it. Every failure is
// an exception of the engine's family; look-ups and removals of missing items report false or
// null instead.

#include "VeskShaderPrerequisites.h"
#include "VeskShaderProgramProcessor.h"

#include "VeskMemoryAllocatorConfig.h"
#include "VeskSceneManager.h"
#include "VeskScriptTranslator.h"
#include "VeskSingleton.h"

#include <map>
#include <set>
#include <vector>

namespace Vesk::Vantle
{
class ShaderGenerator : public Singleton<ShaderGenerator>, public GeneralAllocatedObject
{
public:
    // Material, technique and pass entries are the per-material bookkeeping; until they are
    // built the registries below stay empty.
    class SGPass;
    class SGTechnique;
    class SGMaterial;
    class SGScheme;

    using SGTechniqueList = std::vector<SGTechnique*>;
    using SGPassList = std::vector<SGPass*>;
    using SGMaterialMap = std::map<String, SGMaterial*>;
    using SGSchemeMap = std::map<String, SGScheme*>;
    using SGTechniqueSet = std::set<SGTechnique*>;
    using SubRenderStateFactoryMap = std::map<String, SubRenderStateFactory*>;
    using SceneManagerMap = std::map<String, SceneManager*>;
    using ScriptTranslatorMap = std::map<String, ScriptTranslator*>;

    /// The scheme initialisation creates; the usual destination scheme.
    static const String DEFAULT_SCHEME_NAME;
    /// Engine resource group under which the shader cache directory is a file-system location.
    static const String CACHE_RESOURCE_GROUP_NAME;

    /// Creates the instance if there is none. False (and no instance) when the managers cannot
    /// be set up.
    static bool initialize();
    /// Releases every generated technique and program and destroys the instance; nothing
    /// happens without an instance.
    static void finalize();

    /// Switches the language of generated programs; every generated program is released and
    /// every technique is rebuilt at its scheme's next validation. Throws for a language no
    /// writer factory writes.
    void setTargetLanguage(const String& shaderLanguage);
    const String& getTargetLanguage() const { return mShaderLanguage; }

    /// Profile lists, split on tabs, newlines and blanks; read when programs are next created.
    void setVertexShaderProfiles(const String& vertexShaderProfiles);
    const String& getVertexShaderProfiles() const { return mVertexShaderProfiles; }
    const StringVector& getVertexShaderProfilesList() const { return mVertexShaderProfilesList; }
    void setFragmentShaderProfiles(const String& fragmentShaderProfiles);
    const String& getFragmentShaderProfiles() const { return mFragmentShaderProfiles; }
    const StringVector& getFragmentShaderProfilesList() const
    {
        return mFragmentShaderProfilesList;
    }

    /// Directory for generated source files, registered as a location of the cache resource
    /// group; empty means none. File names are appended directly, so the path should end with
    /// a directory separator.
    void setShaderCachePath(const String& cachePath);
    const String& getShaderCachePath() const { return mShaderCachePath; }

    /// How tightly the processors pack vertex outputs; OPL_RELAXED initially.
    void setOutputPackingLevel(OutputPackingLevel level) { mOutputPackingLevel = level; }
    OutputPackingLevel getOutputPackingLevel() const { return mOutputPackingLevel; }

    /// Hooks the generator's listeners into a scene manager; a second scene manager of the same
    /// name is ignored. The first one added becomes the active one.
    void addSceneManager(SceneManager* sceneMgr);
    /// Unhooks a registered scene manager; unknown ones are ignored.
    void removeSceneManager(SceneManager* sceneMgr);
    /// The scene manager whose scene is being prepared (not owned), or null. The fog stage reads
    /// the scene's fog from it.
    SceneManager* getActiveSceneManager() const { return mActiveSceneMgr; }
    /// Made active by the scene-manager listener before a viewport is prepared.
    void setActiveSceneManager(SceneManager* sceneManager) { mActiveSceneMgr = sceneManager; }

    /// Registers under factory->getType(); throws when that type is taken.
    void addSubRenderStateFactory(SubRenderStateFactory* factory);
    /// Unregisters the factory's type; the factory is not deleted.
    void removeSubRenderStateFactory(SubRenderStateFactory* factory);
    size_t getNumSubRenderStateFactories() const { return mSubRenderStateFactories.size(); }
    /// The factory registered for a type, or null.
    SubRenderStateFactory* getSubRenderStateFactory(const String& type);

    /// A new stage from the factory of that type; throws when no factory has it.
    SubRenderState* createSubRenderState(const String& type);
    /// Offers a script property to every factory in order of type name; null when all decline.
    SubRenderState* createSubRenderState(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                         Pass* pass);
    /// Hands the stage back to the factory of its type; unknown types are ignored.
    void destroySubRenderState(SubRenderState* subRenderState);

    /// Creates the scheme entry unless one of that name exists.
    void createScheme(const String& schemeName);
    /// The scheme's global render state, created empty on first request; throws for an
    /// unregistered scheme.
    RenderState* getRenderState(const String& schemeName);
    /// The custom render state of a pass of the scheme's first technique entry of that
    /// material, or null when the material has none in the scheme; throws for an unregistered
    /// scheme.
    RenderState* getRenderState(const String& schemeName, const String& materialName,
                                unsigned short passIndex);

    /// Drops every generated program and marks every technique for rebuild.
    void flushShaderCache();
    size_t getVertexShaderCount() const;
    size_t getFragmentShaderCount() const;

    /// Registers a translator for script objects of that class name; false when taken.
    bool addCustomScriptTranslator(const String& key, ScriptTranslator* translator);
    /// False when the key is not registered.
    bool removeCustomScriptTranslator(const String& key);
    /// The translator registered for an object node's class name, or null.
    ScriptTranslator* getTranslator(const AbstractNodePtr& node);
    size_t getNumTranslators() const { return mScriptTranslatorsMap.size(); }

    /// Called before the engine finds the visible objects of a viewport: the calling scene
    /// manager becomes the active one, and per-object updates run only while the viewport
    /// renders a registered scheme.
    void preFindVisibleObjects(SceneManager* source, SceneManager::IlluminationRenderStage irs,
                               Viewport* v);
    /// Called before each object is rendered with a pass; generated passes update their
    /// stages' per-object uniforms.
    void notifyRenderSingleObject(Renderable* rend, const Pass* pass,
                                  const AutoParamDataSource* source, const LightList* pLightList,
                                  bool suppressRenderStateChanges);
    /// True while the viewport being rendered uses a registered scheme.
    bool isActiveViewportValid() const { return mActiveViewportValid; }

    /// A scheme entry: the destination scheme's technique entries and its global render state.
    class SGScheme : public GeneralAllocatedObject
    {
    public:
        explicit SGScheme(const String& schemeName);
        /// Deletes the global render state.
        ~SGScheme();

        SGScheme(const SGScheme&) = delete;
        SGScheme& operator=(const SGScheme&) = delete;

        const String& getName() const { return mName; }
        /// The global render state, created empty on first request.
        RenderState* getRenderState();
        /// Null until first requested.
        RenderState* peekRenderState() const { return mRenderState; }
        /// Appends a technique entry (not owned) and marks the scheme out of date.
        void addTechniqueEntry(SGTechnique* techEntry);
        /// Removes the first occurrence of the technique entry.
        void removeTechniqueEntry(SGTechnique* techEntry);
        const SGTechniqueList& getTechniqueEntries() const { return mTechniqueEntries; }

        /// Marks every technique entry for rebuild and the scheme out of date.
        void invalidate();
        bool isOutOfDate() const { return mOutOfDate; }

    private:
        String mName;
        SGTechniqueList mTechniqueEntries;
        bool mOutOfDate;
        RenderState* mRenderState;
        int mFogMode;
    };

private:
    class SGRenderObjectListener : public RenderObjectListener, public GeneralAllocatedObject
    {
    public:
        explicit SGRenderObjectListener(ShaderGenerator* owner) : mOwner(owner) {}
        void notifyRenderSingleObject(Renderable* rend, const Pass* pass,
                                      const AutoParamDataSource* source,
                                      const LightList* pLightList,
                                      bool suppressRenderStateChanges) override;

    private:
        ShaderGenerator* mOwner;
    };

    class SGSceneManagerListener : public SceneManager::Listener, public GeneralAllocatedObject
    {
    public:
        explicit SGSceneManagerListener(ShaderGenerator* owner) : mOwner(owner) {}
        void preFindVisibleObjects(SceneManager* source, SceneManager::IlluminationRenderStage irs,
                                   Viewport* v) override;
        void postFindVisibleObjects(SceneManager*, SceneManager::IlluminationRenderStage,
                                    Viewport*) override
        {
        }
        void shadowTexturesUpdated(size_t) override {}
        void shadowTextureCasterPreViewProj(Light*, Camera*, size_t) override {}
        void shadowTextureReceiverPreViewProj(Light*, Frustum*) override {}

    private:
        ShaderGenerator* mOwner;
    };

    /// Answers the engine's script compiler with the generator's translators.
    class SGScriptTranslatorManager : public ScriptTranslatorManager, public GeneralAllocatedObject
    {
    public:
        explicit SGScriptTranslatorManager(ShaderGenerator* owner) : mOwner(owner) {}
        size_t getNumTranslators() const override { return mOwner->getNumTranslators(); }
        ScriptTranslator* getTranslator(const AbstractNodePtr& node) override
        {
            return mOwner->getTranslator(node);
        }

    private:
        ShaderGenerator* mOwner;
    };

    ShaderGenerator();
    ~ShaderGenerator();

    bool _initialize();
    void _finalize();

    void unhookSceneManager(SceneManagerMap::iterator entry);
    void createSubRenderStateExFactories();
    void destroySubRenderStateExFactories();

    SceneManager* mActiveSceneMgr;
    SceneManagerMap mSceneManagerMap;
    SGRenderObjectListener* mRenderObjectListener;
    SGSceneManagerListener* mSceneManagerListener;
    SGScriptTranslatorManager* mScriptTranslatorManager;
    // The material serializer listener and the core translator of the vantle_system section
    // are held here, after the translator manager.
    ScriptTranslatorMap mScriptTranslatorsMap;
    String mShaderLanguage;
    String mVertexShaderProfiles;
    StringVector mVertexShaderProfilesList;
    String mFragmentShaderProfiles;
    StringVector mFragmentShaderProfilesList;
    String mShaderCachePath;
    ProgramManager* mProgramManager;
    ProgramWriterManager* mProgramWriterManager;
    // The fixed-function render state builder is owned here, after the program writer manager.
    SGMaterialMap mMaterialEntriesMap;
    SGSchemeMap mSchemeEntriesMap;
    SGTechniqueSet mTechniqueEntriesMap;
    SubRenderStateFactoryMap mSubRenderStateFactories;
    SubRenderStateFactoryMap mSubRenderStateExFactories;
    bool mActiveViewportValid;
    OutputPackingLevel mOutputPackingLevel;
};

} // namespace Vesk::Vantle
