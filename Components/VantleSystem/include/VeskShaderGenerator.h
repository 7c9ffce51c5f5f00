#pragma once
// The shader generator: the one object through which an application uses the library. It owns
// the library's managers, the registries of stage factories, schemes, materials and techniques,
// the configuration (target language, profile lists, shader cache path, output packing level)
// and the hooks into the engine (scene manager listeners, script translator manager with the
// translator of the vantle_system section, material serializer listener).
//
// Lifecycle: initialize() creates the single instance, finalize() destroys it. Every failure is
// an exception of the engine's family; look-ups and removals of missing items report false or
// null instead.

#include "VeskShaderGenerationContext.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderProgramProcessor.h"

#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskRenderSystem.h"
#include "VeskSceneManager.h"
#include "VeskScriptTranslator.h"
#include "VeskSingleton.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace Vesk
{
class MaterialSerializer;
} // namespace Vesk

namespace Vesk::Vantle
{
class SGScriptTranslator;
class SGMaterialSerializerListener;
class LightCache;

class ShaderGenerator : public Singleton<ShaderGenerator>,
                        public GeneralAllocatedObject,
                        public SubRenderStateFactoryRegistry
{
public:
    // Scheme, material, technique and pass entries are the per-material bookkeeping.
    class SGPass;
    class SGTechnique;
    class SGMaterial;
    class SGScheme;

    // Lists of raw pointers are views of entries someone else owns; the owning containers hold
    // std::unique_ptr (the entries allocate through the engine's allocator, and their class
    // operator delete frees through it).
    using SGTechniqueList = std::vector<SGTechnique*>;
    using SGPassList = std::vector<SGPass*>;
    using SGPassEntryList = std::vector<std::unique_ptr<SGPass>>;
    using SGMaterialMap = std::map<String, std::unique_ptr<SGMaterial>>;
    using SGSchemeMap = std::map<String, std::unique_ptr<SGScheme>>;
    /// Keyed by the entry's own address, so that removal finds it from a raw pointer.
    using SGTechniqueMap = std::map<const SGTechnique*, std::unique_ptr<SGTechnique>>;
    using RenderStateList = std::vector<std::unique_ptr<RenderState>>;
    using SubRenderStateFactoryMap = std::map<String, SubRenderStateFactory*>;
    using OwnedSubRenderStateFactoryMap = std::map<String, std::unique_ptr<SubRenderStateFactory>>;
    using SceneManagerMap = std::map<String, SceneManager*>;
    using ScriptTranslatorMap = std::map<String, ScriptTranslator*>;

    /// The scheme initialisation creates; the usual destination scheme.
    static const String DEFAULT_SCHEME_NAME;
    /// Engine resource group under which the shader cache directory is a file-system location.
    static const String CACHE_RESOURCE_GROUP_NAME;

    /// Creates the instance if there is none. False (and no instance) when the managers cannot
    /// be set up. Throws InvalidStateException, naming the missing managers, when the engine is
    /// not started (no Root).
    static bool initialize();
    /// Releases every generated technique and program and destroys the instance; nothing
    /// happens without an instance. Safe after the Root is gone too: what the engine already
    /// destroyed is not touched.
    static void finalize();

    /// Starts the generator for the lifetime of the object and finalises it at the end, when
    /// this scope started it (a scope inside another one, or inside an explicit initialize(),
    /// leaves the instance to its owner). Declare it after the Root, so it ends first:
    ///
    ///     Root root("GL");
    ///     ShaderGenerator::Scope generatorScope;
    ///     ShaderGenerator& generator = ShaderGenerator::getSingleton();
    class Scope
    {
    public:
        /// Throws what initialize() throws, and InternalErrorException when it returns false.
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        /// True when this scope started the generator and finalises it.
        bool ownsGenerator() const { return mOwner; }

    private:
        bool mOwner;
    };

    /// Switches the language of generated programs; every generated program is released and
    /// every technique is rebuilt at its scheme's next validation. Throws for a language no
    /// writer factory writes.
    void setTargetLanguage(const String& shaderLanguage);
    const String& getTargetLanguage() const { return mSettings.targetLanguage; }

    /// Profile lists, split on tabs, newlines and blanks; read when programs are next created.
    void setVertexShaderProfiles(const String& vertexShaderProfiles);
    const String& getVertexShaderProfiles() const { return mSettings.vertexShaderProfiles; }
    const StringVector& getVertexShaderProfilesList() const
    {
        return mSettings.vertexShaderProfilesList;
    }
    void setFragmentShaderProfiles(const String& fragmentShaderProfiles);
    const String& getFragmentShaderProfiles() const { return mSettings.fragmentShaderProfiles; }
    const StringVector& getFragmentShaderProfilesList() const
    {
        return mSettings.fragmentShaderProfilesList;
    }

    /// Folder for generated source files, registered as a location of the cache resource
    /// group; empty means none. "cache" and "cache/" name the same folder (the path is kept
    /// as given); it is created when the first program is written to it. A folder that cannot
    /// be written is a warning in the log: the programs keep their source in memory and work
    /// (ProgramManager::getShaderCacheFailures lists the files not written).
    void setShaderCachePath(const String& cachePath);
    const String& getShaderCachePath() const { return mSettings.shaderCachePath; }

    /// How tightly the processors pack vertex outputs; OPL_RELAXED initially.
    void setOutputPackingLevel(OutputPackingLevel level);
    OutputPackingLevel getOutputPackingLevel() const { return mSettings.outputPackingLevel; }

    /// The settings above as one value: what programs generated now are made with.
    const GenerationSettings& getGenerationSettings() const { return mSettings; }
    /// The live scene the stages read (its active scene manager is this generator's).
    const SceneContext& getSceneContext() const { return mSceneContext; }
    /// What a pass built now is generated with: the settings, the scene context and this
    /// generator's stage factories. A scheme makes one when it validates.
    GenerationContext getGenerationContext();

    /// Hooks the generator's listeners into a scene manager; a second scene manager of the same
    /// name is ignored. The first one added becomes the active one.
    void addSceneManager(SceneManager* sceneMgr);
    /// Unhooks a registered scene manager; unknown ones are ignored.
    void removeSceneManager(SceneManager* sceneMgr);
    /// The scene manager whose scene is being prepared (not owned), or null. The fog stage reads
    /// the scene's fog from it.
    SceneManager* getActiveSceneManager() const { return mSceneContext.getActiveSceneManager(); }
    /// Made active by the scene-manager listener before a viewport is prepared.
    void setActiveSceneManager(SceneManager* sceneManager)
    {
        mSceneContext.setActiveSceneManager(sceneManager);
    }

    /// Registers under factory->getType(); throws when that type is taken.
    void addSubRenderStateFactory(SubRenderStateFactory* factory);
    /// Unregisters the factory's type; the factory is not deleted.
    void removeSubRenderStateFactory(SubRenderStateFactory* factory);
    size_t getNumSubRenderStateFactories() const { return mSubRenderStateFactories.size(); }
    /// The factory registered for a type, or null.
    SubRenderStateFactory* getSubRenderStateFactory(const String& type) override;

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

    /// Registers a material: at the next validation of the destination scheme, the material's
    /// first technique of the source scheme is copied into a technique of the destination scheme
    /// whose passes run generated programs. False for an unknown material, for a destination
    /// scheme the material already maps from another source scheme, and when that source
    /// technique has a programmable pass. Registering the same mapping again is harmless.
    bool createShaderBasedTechnique(const String& materialName,
                                    const String& srcTechniqueSchemeName,
                                    const String& dstTechniqueSchemeName);
    /// Removes the generated technique of one mapping; false when it is not registered.
    bool removeShaderBasedTechnique(const String& materialName,
                                    const String& srcTechniqueSchemeName,
                                    const String& dstTechniqueSchemeName);
    /// Removes every mapping of the material and forgets the material; false when unknown.
    bool removeAllShaderBasedTechniques(const String& materialName);
    /// Removes every mapping of every material.
    void removeAllShaderBasedTechniques();

    /// Brings the scheme in step with the active scene's lights and fog and rebuilds its marked
    /// techniques, acquiring their programs. False for an unregistered scheme.
    bool validateScheme(const String& schemeName);
    /// The same for the first marked technique of one material; false when there is none.
    bool validateMaterial(const String& schemeName, const String& materialName);
    /// Prepares the scheme for its first frame: validates it, then hands the passes of its
    /// generated techniques to the render system's warm-up (RenderSystem::warmUpPrograms; the GL
    /// render system builds their pipelines on worker threads it joins before returning), so
    /// that the first frame drawing the scheme does not wait for the driver. `progress` (may be
    /// empty) hears how far the warm-up is. Make the scene manager that will draw the active
    /// one first: its lights and fog decide the programs. False for an unregistered scheme;
    /// raises what validateScheme and the warm-up raise.
    bool prepareScheme(const String& schemeName,
                       const RenderSystem::ProgramWarmUpProgress& progress = {});
    /// Marks every technique of the scheme for rebuild; unregistered schemes are ignored.
    void invalidateScheme(const String& schemeName);
    /// Marks the material's first technique of the scheme for rebuild, and the scheme out of
    /// date even when the material has none in it.
    void invalidateMaterial(const String& schemeName, const String& materialName);

    /// The material's first technique of the scheme when none of its passes is programmable,
    /// else null (later techniques of the scheme are not considered).
    Technique* findSourceTechnique(const String& materialName,
                                   const String& srcTechniqueSchemeName);

    /// The scheme entry of that name, or null.
    SGScheme* getSchemeEntry(const String& schemeName) const;
    /// The material entry of that name, or null.
    SGMaterial* getMaterialEntry(const String& materialName) const;
    size_t getNumTechniqueEntries() const { return mTechniqueEntriesMap.size(); }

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

    /// The listener that leaves generated techniques out of a material export and writes the
    /// vantle_system sections of their source passes; created on first request, owned by the
    /// generator.
    SGMaterialSerializerListener* getMaterialSerializerListener();
    /// Appends the vantle_system section of a pass entry: one line per template of its custom
    /// render state whose type has a registered factory (an empty body without one).
    void serializePassAttributes(MaterialSerializer* ser, SGPass* passEntry);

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
    /// Called when a material is drawn in a scheme it has no technique of. A registered material
    /// gets a warning in the log, once: its scheme was drawn before it was validated (no hooked
    /// scene manager drew it), or its generated techniques are all in other schemes. Nothing is
    /// drawn instead (null).
    Technique* handleSchemeNotFound(const String& schemeName, const Material& material);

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
        RenderState* peekRenderState() const { return mRenderState.get(); }
        /// Appends a technique entry (not owned) and marks the scheme out of date.
        void addTechniqueEntry(SGTechnique* techEntry);
        /// Removes the first occurrence of the technique entry.
        void removeTechniqueEntry(SGTechnique* techEntry);
        const SGTechniqueList& getTechniqueEntries() const { return mTechniqueEntries; }

        /// The custom render state of a pass of the first technique entry of that material, or
        /// null when the material has none in the scheme.
        RenderState* getRenderState(const String& materialName, unsigned short passIndex);

        /// Light and fog synchronisation, then, when out of date, the rebuild of every marked
        /// technique entry followed by their program acquisition. Flags are cleared only after
        /// every acquisition succeeded, so a failed validation is retried by the next one.
        void validate();
        /// The same for the first marked technique entry of one material; false when there is
        /// none. The scheme's out-of-date flag is left as it is.
        bool validate(const String& materialName);
        /// Marks every technique entry for rebuild and the scheme out of date.
        void invalidate();
        /// Marks the first technique entry of the material (if any) and the scheme out of date.
        void invalidate(const String& materialName);
        bool isOutOfDate() const { return mOutOfDate; }

        /// A change of the number of lights of any type in the active scene marks every
        /// technique entry for rebuild.
        void synchronizeWithLightSettings();
        /// A change of the active scene's fog mode marks every technique entry for rebuild.
        void synchronizeWithFogSettings();

    private:
        /// The material's entries in registration order, or null when it has none here.
        const SGTechniqueList* findMaterialEntries(const String& materialName) const;

        String mName;
        SGTechniqueList mTechniqueEntries;
        /// The same entries by material name: the per-material operations look at one material
        /// instead of walking the whole scheme for each.
        std::unordered_map<String, SGTechniqueList> mMaterialTechniqueEntries;
        bool mOutOfDate;
        std::unique_ptr<RenderState> mRenderState;
        int mFogMode;
    };

    /// A registered material: its name and its technique entries (not owned).
    class SGMaterial : public GeneralAllocatedObject
    {
    public:
        explicit SGMaterial(const String& materialName) : mName(materialName) {}

        SGMaterial(const SGMaterial&) = delete;
        SGMaterial& operator=(const SGMaterial&) = delete;

        const String& getMaterialName() const { return mName; }
        SGTechniqueList& getTechniqueList() { return mTechniqueEntries; }
        const SGTechniqueList& getTechniqueList() const { return mTechniqueEntries; }

    private:
        String mName;
        SGTechniqueList mTechniqueEntries;
    };

    /// One source technique generated into one destination scheme. It owns its pass entries and
    /// the custom render states of its passes; the destination technique belongs to the material.
    class SGTechnique : public GeneralAllocatedObject
    {
    public:
        /// Key of the entry in the destination technique's user object bindings.
        static const String UserKey;

        SGTechnique(SGMaterial* parent, Technique* srcTechnique,
                    const String& dstTechniqueSchemeName);
        /// Removes the destination technique from its material, releases the programs and
        /// destroys the pass entries and custom render states. A material the engine already
        /// destroyed is left alone: nothing of its freed passes is touched.
        ~SGTechnique();

        SGTechnique(const SGTechnique&) = delete;
        SGTechnique& operator=(const SGTechnique&) = delete;

        const SGMaterial* getParent() const { return mParent; }
        Technique* getSourceTechnique() const { return mSrcTechnique; }
        /// Null until built, and after releasePrograms.
        Technique* getDestinationTechnique() const { return mDstTechnique; }
        /// The scheme name the source technique had when it was registered.
        const String& getSourceTechniqueSchemeName() const { return mSrcTechniqueSchemeName; }
        const String& getDestinationTechniqueSchemeName() const { return mDstTechniqueSchemeName; }
        const SGPassEntryList& getPassList() const { return mPassEntries; }

        /// Replaces the destination technique by a fresh copy of the source technique in the
        /// destination scheme, with one pass entry (and target render state) per pass, built
        /// with the context (the generator's current one without).
        void buildTargetRenderState(const GenerationContext& context);
        void buildTargetRenderState();
        void acquirePrograms();
        /// Removes the destination technique, releases every pass's programs and destroys the
        /// pass entries; the caller marks the entry for rebuild.
        void releasePrograms();

        void setBuildDestinationTechnique(bool buildTechnique)
        {
            mBuildDstTechnique = buildTechnique;
        }
        bool getBuildDestinationTechnique() const { return mBuildDstTechnique; }

        /// The custom render state of a pass index, created empty on first request. Pass entries
        /// take it when they are created, so one requested later counts from the next build.
        RenderState* getRenderState(unsigned short passIndex);
        /// Indexed by pass index; null where none was requested.
        const RenderStateList& getCustomRenderStates() const { return mCustomRenderStates; }

    protected:
        void createSGPasses();
        void destroySGPasses();

    private:
        /// The engine's material of this entry, or null when the engine destroyed it (another
        /// material of the same name is not it).
        Material* findMaterial(MaterialPtr& holder) const;
        /// False once the application removed the source technique from the material.
        bool holdsSourceTechnique(const Material& material) const;
        bool isDestinationTechnique(const Technique* technique,
                                    const Technique* dstTechnique) const;
        /// Takes the destination technique out of its material; true when the material still
        /// held it, so its passes are still valid.
        bool detachDestinationTechnique(Material* material, bool unloadAndTouch);
        /// Releases every pass entry's programs, unbinding them from the destination passes only
        /// when those still exist, then destroys the pass entries.
        void releasePassEntries(bool passesValid);

        SGMaterial* mParent;
        Technique* mSrcTechnique;
        Technique* mDstTechnique;
        SGPassEntryList mPassEntries;
        RenderStateList mCustomRenderStates;
        bool mBuildDstTechnique;
        String mDstTechniqueSchemeName;
        String mSrcTechniqueSchemeName;
        ResourceHandle mMaterialHandle;
    };

    /// One pass of a built destination technique: the source and destination passes and the
    /// target render state that generates the destination pass's programs.
    class SGPass : public GeneralAllocatedObject
    {
    public:
        /// Key of the entry in the destination pass's user object bindings.
        static const String UserKey;

        /// Stores itself in the destination pass's bindings under UserKey.
        SGPass(SGTechnique* parent, Pass* srcPass, Pass* dstPass, RenderState* customRenderState);
        /// Deletes the target render state.
        ~SGPass();

        SGPass(const SGPass&) = delete;
        SGPass& operator=(const SGPass&) = delete;

        SGTechnique* getParent() const { return mParent; }
        Pass* getSrcPass() const { return mSrcPass; }
        Pass* getDstPass() const { return mDstPass; }
        RenderState* getCustomRenderState() const { return mCustomRenderState; }
        TargetRenderState* getTargetRenderState() const { return mTargetRenderState.get(); }

        /// A new target render state with the context (the generator's current one without),
        /// the pass's light counts, the fixed-function stages and the linked stages of the
        /// custom render state, then of the scheme's render state.
        void buildTargetRenderState(const GenerationContext& context);
        void buildTargetRenderState();
        /// Creates the programs with the settings the target render state was built with.
        void acquirePrograms();
        void releasePrograms();

        /// Per-object uniform update of every stage, unless render state changes are
        /// suppressed.
        void notifyRenderSingleObject(Renderable* rend, const AutoParamDataSource* source,
                                      const LightList* pLightList, bool suppressRenderStateChanges);

        /// A copy of the first template of that execution order in the custom render state, else
        /// in the scheme's render state; null when neither has one.
        SubRenderState* getCustomFFPSubState(int subStateOrder);
        /// The same search in one render state (null finds nothing).
        SubRenderState* getCustomFFPSubState(int subStateOrder, const RenderState* renderState);

    private:
        SGTechnique* mParent;
        Pass* mSrcPass;
        Pass* mDstPass;
        RenderState* mCustomRenderState;
        std::unique_ptr<TargetRenderState> mTargetRenderState;
    };

private:
    // The hooks the engine calls back through (VeskShaderGeneratorHooks.h).
    class SGRenderObjectListener;
    class SGSceneManagerListener;
    class SGMaterialManagerListener;
    class SGScriptTranslatorManager;

    // Only initialize() and finalize() create and destroy the instance.
    friend struct std::default_delete<ShaderGenerator>;
    ShaderGenerator();
    ~ShaderGenerator();

    bool _initialize();
    void _finalize();

    /// Throws when an engine manager the generator works through does not exist.
    static void requireEngine();
    /// The operations that refuse with false say why in the log, naming the material and
    /// scheme: an application sees a material drawn without programs and has nothing else to
    /// go on.
    static void logRefusal(const String& operation, const String& reason);
    void unhookSceneManager(SceneManagerMap::iterator entry);
    void forgetSceneManager(SceneManager* sceneMgr);
    /// The program manager creates with the settings of calls that pass none: these.
    void settingsChanged();
    void createSubRenderStateExFactories();
    void destroySubRenderStateExFactories();

    /// The programs' settings, handed to the program manager and to every pass built.
    GenerationSettings mSettings;
    SceneContext mSceneContext;
    SceneManagerMap mSceneManagerMap;
    std::unique_ptr<SGRenderObjectListener> mRenderObjectListener;
    std::unique_ptr<SGSceneManagerListener> mSceneManagerListener;
    std::unique_ptr<SGScriptTranslatorManager> mScriptTranslatorManager;
    std::unique_ptr<SGMaterialManagerListener> mMaterialManagerListener;
    /// What the warnings of handleSchemeNotFound were given for: schemes drawn before they were
    /// validated, and materials drawn in a scheme they were not generated for (material, scheme).
    std::set<String> mWarnedUnvalidatedSchemes;
    std::set<std::pair<String, String>> mWarnedMaterialSchemes;
    std::unique_ptr<SGMaterialSerializerListener> mMaterialSerializerListener;
    ScriptTranslatorMap mScriptTranslatorsMap;
    /// Registered under "vantle_system".
    std::unique_ptr<SGScriptTranslator> mCoreScriptTranslator;
    std::unique_ptr<ProgramManager> mProgramManager;
    std::unique_ptr<ProgramWriterManager> mProgramWriterManager;
    std::unique_ptr<FFPRenderStateBuilder> mFFPRenderStateBuilder;
    SGMaterialMap mMaterialEntriesMap;
    SGSchemeMap mSchemeEntriesMap;
    SGTechniqueMap mTechniqueEntriesMap;
    /// The registry (not owning): the builder's and the application's factories too.
    SubRenderStateFactoryMap mSubRenderStateFactories;
    OwnedSubRenderStateFactoryMap mSubRenderStateExFactories;
    bool mActiveViewportValid;
    /// The lights in the spaces of the frame being drawn, shared by the lighting stages of
    /// every pass (handed to them through the passes' target render states).
    std::unique_ptr<LightCache> mLightCache;
};

} // namespace Vesk::Vantle
