#include "VeskShaderGenerator.h"

#include "VeskShaderExIntegratedPSSM3.h"
#include "VeskShaderExNormalMapLighting.h"
#include "VeskShaderExPerPixelLighting.h"
#include "VeskShaderFFPRenderStateBuilder.h"
#include "VeskShaderLightCache.h"
#include "VeskShaderMaterialSerializerListener.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderProgramWriterManager.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderSubRenderState.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskScriptCompiler.h"
#include "VeskStringUtil.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <algorithm>

namespace Vesk::Vantle
{
namespace
{
/// The operations that refuse with false say why in the log, naming the material and scheme: an
/// application sees a material drawn without programs and has nothing else to go on.
void logRefusal(const String& operation, const String& reason)
{
    LogManager::getSingleton().logMessage("ShaderGenerator::" + operation + ": " + reason);
}

/// Why the material offers no technique of the scheme to generate from.
String describeMissingSourceTechnique(const Material& material, const String& schemeName)
{
    for (const Technique* technique : material.getTechniques())
        if (technique->getSchemeName() == schemeName)
            return "the first technique of scheme '" + schemeName + "' of material '" +
                   material.getName() +
                   "' has programmable passes; only fixed-function "
                   "techniques are generated from";
    return "material '" + material.getName() + "' has no technique of scheme '" + schemeName +
           "' to generate from";
}

/// Destroys the owned entries in the map's order, then empties it: an entry's destructor still
/// finds the map whole (its own slot already empty) rather than half torn down.
template <class OwningMap> void destroyInOrder(OwningMap& entries)
{
    for (auto& entry : entries)
        entry.second.reset();
    entries.clear();
}
} // namespace

const String ShaderGenerator::DEFAULT_SCHEME_NAME = "ShaderGeneratorDefaultScheme";
const String ShaderGenerator::CACHE_RESOURCE_GROUP_NAME = "ShaderGeneratorResourceGroup";
const String ShaderGenerator::SGTechnique::UserKey = "SGTechnique";
const String ShaderGenerator::SGPass::UserKey = "SGPass";

bool ShaderGenerator::initialize()
{
    if (msSingleton)
        return true;
    requireEngine();

    std::unique_ptr<ShaderGenerator> generator(new ShaderGenerator);
    if (generator->_initialize())
    {
        // The instance is reached through the singleton from now on; finalize() destroys it.
        generator.release();
        return true;
    }

    // Whatever was set up before the failure is released before the instance goes away.
    generator->_finalize();
    return false;
}

void ShaderGenerator::finalize()
{
    if (!msSingleton)
        return;
    std::unique_ptr<ShaderGenerator> generator(getSingletonPtr());
    generator->_finalize();
}

void ShaderGenerator::requireEngine()
{
    // The generator registers with these at once and calls on them from then on; without them
    // it would fail later, far from the mistake, or not at all where a test skips the check.
    const std::pair<bool, const char*> managers[] = {
        {LogManager::getSingletonPtr() != nullptr, "LogManager"},
        {ResourceGroupManager::getSingletonPtr() != nullptr, "ResourceGroupManager"},
        {MaterialManager::getSingletonPtr() != nullptr, "MaterialManager"},
        {GpuProgramManager::getSingletonPtr() != nullptr, "GpuProgramManager"},
        {HighLevelGpuProgramManager::getSingletonPtr() != nullptr, "HighLevelGpuProgramManager"},
        {ScriptCompilerManager::getSingletonPtr() != nullptr, "ScriptCompilerManager"},
    };
    String missing;
    for (const auto& [present, name] : managers)
        if (!present)
            missing += (missing.empty() ? "" : ", ") + String(name);
    if (!missing.empty())
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "The engine is not started (no " + missing +
                        "): create the Root before initialising the shader generator, and "
                        "finalise the generator before the Root goes.",
                    "ShaderGenerator::initialize");
}

ShaderGenerator::Scope::Scope() : mOwner(!msSingleton)
{
    if (!initialize())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "The shader generator could not be started.",
                    "ShaderGenerator::Scope");
}

ShaderGenerator::Scope::~Scope()
{
    if (mOwner)
        finalize();
}

ShaderGenerator::ShaderGenerator()
    : mActiveSceneMgr(nullptr), mActiveViewportValid(false), mOutputPackingLevel(OPL_RELAXED)
{
    // The first language the engine runs; Cg when it runs none of them.
    static const char* const preferredLanguages[] = {"cg", "glsl", "hlsl"};
    static_assert(std::size(preferredLanguages) == 3);
    mShaderLanguage = "cg";
    if (HighLevelGpuProgramManager* programManager = HighLevelGpuProgramManager::getSingletonPtr())
    {
        for (const char* language : preferredLanguages)
        {
            if (programManager->isLanguageSupported(language))
            {
                mShaderLanguage = language;
                break;
            }
        }
    }

    setVertexShaderProfiles(
        "gpu_vp gp4vp vp40 vp30 arbvp1 vs_4_0 vs_3_0 vs_2_x vs_2_a vs_2_0 vs_1_1");
    setFragmentShaderProfiles("ps_4_0 ps_3_x ps_3_0 fp40 fp30 fp20 arbfp1 ps_2_x ps_2_a ps_2_b "
                              "ps_2_0 ps_1_4 ps_1_3 ps_1_2 ps_1_1");
    mLightCache = std::make_unique<LightCache>();
}

ShaderGenerator::~ShaderGenerator() = default;

bool ShaderGenerator::_initialize()
{
    mProgramWriterManager = std::make_unique<ProgramWriterManager>();
    mProgramManager = std::make_unique<ProgramManager>();
    mFFPRenderStateBuilder = std::make_unique<FFPRenderStateBuilder>();
    if (!mFFPRenderStateBuilder->initialize())
        return false;

    createSubRenderStateExFactories();

    mScriptTranslatorManager = std::make_unique<SGScriptTranslatorManager>(this);
    ScriptCompilerManager::getSingleton().addTranslatorManager(mScriptTranslatorManager.get());

    addCustomScriptTranslator("vantle_system", &mCoreScriptTranslator);

    createScheme(DEFAULT_SCHEME_NAME);

    mMaterialManagerListener = std::make_unique<SGMaterialManagerListener>(this);
    MaterialManager::getSingleton().addListener(mMaterialManagerListener.get());
    return true;
}

void ShaderGenerator::_finalize()
{
    // Each technique entry removes its destination technique and releases its programs while
    // the program manager and the stage factories still exist.
    destroyInOrder(mTechniqueEntriesMap);
    destroyInOrder(mMaterialEntriesMap);
    destroyInOrder(mSchemeEntriesMap);

    destroySubRenderStateExFactories();

    if (mFFPRenderStateBuilder)
    {
        mFFPRenderStateBuilder->finalize();
        mFFPRenderStateBuilder.reset();
    }

    mProgramManager.reset();
    mProgramWriterManager.reset();

    mScriptTranslatorsMap.erase("vantle_system");

    if (mScriptTranslatorManager)
    {
        // Gone with the Root when the generator is finalised after it.
        if (ScriptCompilerManager* scripts = ScriptCompilerManager::getSingletonPtr())
            scripts->removeTranslatorManager(mScriptTranslatorManager.get());
        mScriptTranslatorManager.reset();
    }

    mMaterialSerializerListener.reset();

    if (mMaterialManagerListener)
    {
        if (MaterialManager* materials = MaterialManager::getSingletonPtr())
            materials->removeListener(mMaterialManagerListener.get());
        mMaterialManagerListener.reset();
    }

    while (!mSceneManagerMap.empty())
        unhookSceneManager(mSceneManagerMap.begin());

    mRenderObjectListener.reset();
    mSceneManagerListener.reset();
}

void ShaderGenerator::createSubRenderStateExFactories()
{
    // The per-pixel lighting, normal-map lighting and integrated PSSM factories are created,
    // registered and recorded in the extension factory map here, in that order.
    // A registration that throws frees its factory on the way out.
    const auto addExFactory = [this](std::unique_ptr<SubRenderStateFactory> factory)
    {
        addSubRenderStateFactory(factory.get());
        const String& type = factory->getType();
        mSubRenderStateExFactories[type] = std::move(factory);
    };
    addExFactory(std::make_unique<PerPixelLightingFactory>());
    addExFactory(std::make_unique<NormalMapLightingFactory>());
    addExFactory(std::make_unique<IntegratedPSSM3Factory>());
}

void ShaderGenerator::destroySubRenderStateExFactories()
{
    for (auto& [type, factory] : mSubRenderStateExFactories)
        mSubRenderStateFactories.erase(type);
    destroyInOrder(mSubRenderStateExFactories);
}

void ShaderGenerator::setTargetLanguage(const String& shaderLanguage)
{
    if (!ProgramWriterManager::getSingleton().isLanguageSupported(shaderLanguage))
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "The language " + shaderLanguage + " is not supported !!",
                    "ShaderGenerator::setShaderLanguage");
    if (shaderLanguage == mShaderLanguage)
        return;

    mShaderLanguage = shaderLanguage;
    flushShaderCache();
}

void ShaderGenerator::setVertexShaderProfiles(const String& vertexShaderProfiles)
{
    mVertexShaderProfiles = vertexShaderProfiles;
    mVertexShaderProfilesList = StringUtil::split(vertexShaderProfiles, "\t\n ");
}

void ShaderGenerator::setFragmentShaderProfiles(const String& fragmentShaderProfiles)
{
    mFragmentShaderProfiles = fragmentShaderProfiles;
    mFragmentShaderProfilesList = StringUtil::split(fragmentShaderProfiles, "\t\n ");
}

void ShaderGenerator::setShaderCachePath(const String& cachePath)
{
    if (cachePath == mShaderCachePath)
        return;

    ResourceGroupManager& resourceGroupManager = ResourceGroupManager::getSingleton();
    if (!mShaderCachePath.empty())
        resourceGroupManager.removeResourceLocation(mShaderCachePath, CACHE_RESOURCE_GROUP_NAME);

    mShaderCachePath = cachePath;
    if (!mShaderCachePath.empty())
        resourceGroupManager.addResourceLocation(mShaderCachePath, "FileSystem",
                                                 CACHE_RESOURCE_GROUP_NAME, false);
}

void ShaderGenerator::addSceneManager(SceneManager* sceneMgr)
{
    if (mSceneManagerMap.count(sceneMgr->getName()) > 0)
        return;

    // One pair of listeners serves every scene manager.
    if (!mRenderObjectListener)
        mRenderObjectListener = std::make_unique<SGRenderObjectListener>(this);
    if (!mSceneManagerListener)
        mSceneManagerListener = std::make_unique<SGSceneManagerListener>(this);

    sceneMgr->addRenderObjectListener(mRenderObjectListener.get());
    sceneMgr->addListener(mSceneManagerListener.get());
    mSceneManagerMap[sceneMgr->getName()] = sceneMgr;

    if (!mActiveSceneMgr)
        mActiveSceneMgr = sceneMgr;
}

void ShaderGenerator::removeSceneManager(SceneManager* sceneMgr)
{
    auto it = mSceneManagerMap.find(sceneMgr->getName());
    if (it != mSceneManagerMap.end())
        unhookSceneManager(it);
}

void ShaderGenerator::unhookSceneManager(SceneManagerMap::iterator entry)
{
    // The registered scene manager is unhooked; another one of the same name was never hooked.
    SceneManager* registered = entry->second;
    registered->removeRenderObjectListener(mRenderObjectListener.get());
    registered->removeListener(mSceneManagerListener.get());
    mSceneManagerMap.erase(entry);

    if (mActiveSceneMgr == registered)
        mActiveSceneMgr = nullptr;
}

void ShaderGenerator::addSubRenderStateFactory(SubRenderStateFactory* factory)
{
    const String& type = factory->getType();
    if (mSubRenderStateFactories.count(type) > 0)
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "A factory of type '" + type + "' already exists.",
                    "ShaderGenerator::addSubRenderStateFactory");
    mSubRenderStateFactories[type] = factory;
}

void ShaderGenerator::removeSubRenderStateFactory(SubRenderStateFactory* factory)
{
    mSubRenderStateFactories.erase(factory->getType());
}

SubRenderStateFactory* ShaderGenerator::getSubRenderStateFactory(const String& type)
{
    auto it = mSubRenderStateFactories.find(type);
    return it == mSubRenderStateFactories.end() ? nullptr : it->second;
}

SubRenderState* ShaderGenerator::createSubRenderState(const String& type)
{
    auto it = mSubRenderStateFactories.find(type);
    if (it == mSubRenderStateFactories.end())
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "A factory of type '" + type + "' doesn't exists.",
                    "ShaderGenerator::createSubRenderState");
    return it->second->createInstance();
}

SubRenderState* ShaderGenerator::createSubRenderState(ScriptCompiler* compiler,
                                                      PropertyAbstractNode* prop, Pass* pass)
{
    for (auto& [type, factory] : mSubRenderStateFactories)
    {
        if (SubRenderState* subRenderState = factory->createInstance(compiler, prop, pass))
            return subRenderState;
    }
    return nullptr;
}

void ShaderGenerator::destroySubRenderState(SubRenderState* subRenderState)
{
    auto it = mSubRenderStateFactories.find(subRenderState->getType());
    if (it != mSubRenderStateFactories.end())
        it->second->destroyInstance(subRenderState);
}

void ShaderGenerator::createScheme(const String& schemeName)
{
    if (mSchemeEntriesMap.count(schemeName) == 0)
        mSchemeEntriesMap[schemeName] = std::make_unique<SGScheme>(schemeName);
}

RenderState* ShaderGenerator::getRenderState(const String& schemeName)
{
    auto it = mSchemeEntriesMap.find(schemeName);
    if (it == mSchemeEntriesMap.end())
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "A scheme named'" + schemeName + "' doesn't exists.",
                    "ShaderGenerator::getRenderState");
    return it->second->getRenderState();
}

RenderState* ShaderGenerator::getRenderState(const String& schemeName, const String& materialName,
                                             unsigned short passIndex)
{
    auto it = mSchemeEntriesMap.find(schemeName);
    if (it == mSchemeEntriesMap.end())
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "A scheme named'" + schemeName + "' doesn't exists.",
                    "ShaderGenerator::getRenderState");
    return it->second->getRenderState(materialName, passIndex);
}

bool ShaderGenerator::createShaderBasedTechnique(const String& materialName,
                                                 const String& srcTechniqueSchemeName,
                                                 const String& dstTechniqueSchemeName)
{
    if (!MaterialManager::getSingleton().resourceExists(materialName))
    {
        logRefusal("createShaderBasedTechnique", "no material '" + materialName +
                                                     "' (destination scheme '" +
                                                     dstTechniqueSchemeName + "')");
        return false;
    }

    // One generated technique per destination scheme and material.
    auto materialIt = mMaterialEntriesMap.find(materialName);
    if (materialIt != mMaterialEntriesMap.end())
    {
        for (const SGTechnique* techEntry : materialIt->second->getTechniqueList())
        {
            if (techEntry->getDestinationTechniqueSchemeName() != dstTechniqueSchemeName)
                continue;
            if (techEntry->getSourceTechniqueSchemeName() == srcTechniqueSchemeName)
                return true;
            logRefusal("createShaderBasedTechnique",
                       "material '" + materialName + "' already has a technique of scheme '" +
                           dstTechniqueSchemeName + "', generated from scheme '" +
                           techEntry->getSourceTechniqueSchemeName() + "', not '" +
                           srcTechniqueSchemeName + "'");
            return false;
        }
    }

    Technique* srcTechnique = findSourceTechnique(materialName, srcTechniqueSchemeName);
    if (!srcTechnique)
    {
        logRefusal(
            "createShaderBasedTechnique",
            describeMissingSourceTechnique(*MaterialManager::getSingleton().getByName(materialName),
                                           srcTechniqueSchemeName));
        return false;
    }

    std::unique_ptr<SGMaterial>& materialSlot = mMaterialEntriesMap[materialName];
    if (!materialSlot)
        materialSlot = std::make_unique<SGMaterial>(materialName);
    SGMaterial* materialEntry = materialSlot.get();

    auto owned = std::make_unique<SGTechnique>(materialEntry, srcTechnique, dstTechniqueSchemeName);
    SGTechnique* techEntry = owned.get();
    mTechniqueEntriesMap.emplace(techEntry, std::move(owned));
    materialEntry->getTechniqueList().push_back(techEntry);

    createScheme(dstTechniqueSchemeName);
    mSchemeEntriesMap[dstTechniqueSchemeName]->addTechniqueEntry(techEntry);
    return true;
}

bool ShaderGenerator::removeShaderBasedTechnique(const String& materialName,
                                                 const String& srcTechniqueSchemeName,
                                                 const String& dstTechniqueSchemeName)
{
    auto schemeIt = mSchemeEntriesMap.find(dstTechniqueSchemeName);
    if (schemeIt == mSchemeEntriesMap.end())
        return false;
    auto materialIt = mMaterialEntriesMap.find(materialName);
    if (materialIt == mMaterialEntriesMap.end())
        return false;

    SGTechniqueList& techniques = materialIt->second->getTechniqueList();
    auto techIt = std::find_if(
        techniques.begin(), techniques.end(),
        [&](const SGTechnique* entry)
        {
            return entry->getSourceTechniqueSchemeName() == srcTechniqueSchemeName &&
                   entry->getDestinationTechniqueSchemeName() == dstTechniqueSchemeName;
        });
    if (techIt == techniques.end())
        return false;

    SGTechnique* techEntry = *techIt;
    techniques.erase(techIt);
    schemeIt->second->removeTechniqueEntry(techEntry);
    // Out of the set before it is destroyed, as it was before it was created.
    auto owner = mTechniqueEntriesMap.find(techEntry);
    std::unique_ptr<SGTechnique> destroyed = std::move(owner->second);
    mTechniqueEntriesMap.erase(owner);
    destroyed.reset();
    return true;
}

bool ShaderGenerator::removeAllShaderBasedTechniques(const String& materialName)
{
    auto materialIt = mMaterialEntriesMap.find(materialName);
    if (materialIt == mMaterialEntriesMap.end())
        return false;

    SGTechniqueList& techniques = materialIt->second->getTechniqueList();
    while (!techniques.empty())
    {
        // Copies: the entry whose names these are is destroyed by the call.
        const String srcScheme = techniques.front()->getSourceTechniqueSchemeName();
        const String dstScheme = techniques.front()->getDestinationTechniqueSchemeName();
        removeShaderBasedTechnique(materialName, srcScheme, dstScheme);
    }
    mMaterialEntriesMap.erase(materialIt);
    return true;
}

void ShaderGenerator::removeAllShaderBasedTechniques()
{
    while (!mMaterialEntriesMap.empty())
    {
        const String materialName = mMaterialEntriesMap.begin()->first;
        removeAllShaderBasedTechniques(materialName);
    }
}

Technique* ShaderGenerator::findSourceTechnique(const String& materialName,
                                                const String& srcTechniqueSchemeName)
{
    MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    if (!material)
        return nullptr;

    for (Technique* technique : material->getTechniques())
    {
        if (technique->getSchemeName() != srcTechniqueSchemeName)
            continue;
        // Only the first technique of the scheme counts; a programmable one is not generated.
        for (const Pass* pass : technique->getPasses())
        {
            if (pass->hasVertexProgram() || pass->hasFragmentProgram() ||
                pass->hasGeometryProgram())
                return nullptr;
        }
        return technique;
    }
    return nullptr;
}

bool ShaderGenerator::validateScheme(const String& schemeName)
{
    auto it = mSchemeEntriesMap.find(schemeName);
    if (it == mSchemeEntriesMap.end())
    {
        logRefusal("validateScheme", "no scheme '" + schemeName + "'");
        return false;
    }
    it->second->validate();
    return true;
}

bool ShaderGenerator::validateMaterial(const String& schemeName, const String& materialName)
{
    auto it = mSchemeEntriesMap.find(schemeName);
    if (it == mSchemeEntriesMap.end())
    {
        logRefusal("validateMaterial",
                   "no scheme '" + schemeName + "' (material '" + materialName + "')");
        return false;
    }
    return it->second->validate(materialName);
}

void ShaderGenerator::invalidateScheme(const String& schemeName)
{
    auto it = mSchemeEntriesMap.find(schemeName);
    if (it != mSchemeEntriesMap.end())
        it->second->invalidate();
}

void ShaderGenerator::invalidateMaterial(const String& schemeName, const String& materialName)
{
    auto it = mSchemeEntriesMap.find(schemeName);
    if (it != mSchemeEntriesMap.end())
        it->second->invalidate(materialName);
}

ShaderGenerator::SGScheme* ShaderGenerator::getSchemeEntry(const String& schemeName) const
{
    auto it = mSchemeEntriesMap.find(schemeName);
    return it == mSchemeEntriesMap.end() ? nullptr : it->second.get();
}

ShaderGenerator::SGMaterial* ShaderGenerator::getMaterialEntry(const String& materialName) const
{
    auto it = mMaterialEntriesMap.find(materialName);
    return it == mMaterialEntriesMap.end() ? nullptr : it->second.get();
}

void ShaderGenerator::flushShaderCache()
{
    for (auto& [key, techEntry] : mTechniqueEntriesMap)
        techEntry->releasePrograms();
    mProgramManager->flushGpuProgramsCache();
    for (auto& [name, scheme] : mSchemeEntriesMap)
        scheme->invalidate();
}

size_t ShaderGenerator::getVertexShaderCount() const
{
    return mProgramManager->getVertexShaderCount();
}

size_t ShaderGenerator::getFragmentShaderCount() const
{
    return mProgramManager->getFragmentShaderCount();
}

bool ShaderGenerator::addCustomScriptTranslator(const String& key, ScriptTranslator* translator)
{
    if (!mScriptTranslatorsMap.emplace(key, translator).second)
        return false;
    // Sections of materials parsed before the translator existed (resource groups initialised
    // before the generator started) are read now.
    if (ScriptCompilerManager* scripts = ScriptCompilerManager::getSingletonPtr())
        scripts->translatePendingObjects();
    return true;
}

bool ShaderGenerator::removeCustomScriptTranslator(const String& key)
{
    return mScriptTranslatorsMap.erase(key) > 0;
}

ScriptTranslator* ShaderGenerator::getTranslator(const AbstractNodePtr& node)
{
    if (!node || node->type() != ANT_OBJECT)
        return nullptr;
    auto it = mScriptTranslatorsMap.find(String(node->asObject().cls()));
    return it == mScriptTranslatorsMap.end() ? nullptr : it->second;
}

SGMaterialSerializerListener* ShaderGenerator::getMaterialSerializerListener()
{
    if (!mMaterialSerializerListener)
        mMaterialSerializerListener = std::make_unique<SGMaterialSerializerListener>();
    return mMaterialSerializerListener.get();
}

void ShaderGenerator::serializePassAttributes(MaterialSerializer* ser, SGPass* passEntry)
{
    // No scheme name: a file read back registers its techniques in the default scheme. The
    // scheme's render state and the builder's fixed-function stages are not the pass's own
    // settings and are not written; light counts are when they are fixed rather than following
    // the scene.
    ser->writeValue("\n\t\t\tvantle_system");
    ser->writeValue("\n\t\t\t{");
    if (const RenderState* customRenderState = passEntry->getCustomRenderState())
    {
        for (SubRenderState* subRenderState : customRenderState->getTemplateSubRenderStateList())
        {
            if (SubRenderStateFactory* factory =
                    getSubRenderStateFactory(subRenderState->getType()))
                factory->writeInstance(ser, subRenderState, passEntry->getSrcPass(),
                                       passEntry->getDstPass());
        }
        if (!customRenderState->getLightCountAutoUpdate())
        {
            int lightCount[3];
            customRenderState->getLightCount(lightCount);
            // A count below 0, set in code, gives no lights of its type: the same as 0.
            ScriptGrammar::LineWriter line(ser, ScriptGrammar::LIGHT_COUNT_LINE);
            for (const int count : lightCount)
                line.whole(static_cast<uint32>(std::max(count, 0)));
        }
    }
    ser->writeValue("\n\t\t\t}");
}

void ShaderGenerator::preFindVisibleObjects(SceneManager* source,
                                            SceneManager::IlluminationRenderStage, Viewport* v)
{
    mActiveSceneMgr = source;

    auto it = mSchemeEntriesMap.find(v->getMaterialScheme());
    if (it == mSchemeEntriesMap.end())
    {
        mActiveViewportValid = false;
        return;
    }
    // Techniques are rebuilt and their programs acquired before anything of the viewport is
    // drawn.
    it->second->validate();
    mActiveViewportValid = true;
}

void ShaderGenerator::notifyRenderSingleObject(Renderable* rend, const Pass* pass,
                                               const AutoParamDataSource* source,
                                               const LightList* pLightList,
                                               bool suppressRenderStateChanges)
{
    if (!mActiveViewportValid)
        return;
    // Only generated destination passes carry a pass entry.
    const Any& passEntry = pass->getUserObjectBindings().getUserAny(SGPass::UserKey);
    if (passEntry.isEmpty())
        return;
    any_cast<SGPass*>(passEntry)->notifyRenderSingleObject(rend, source, pLightList,
                                                           suppressRenderStateChanges);
}

Technique* ShaderGenerator::handleSchemeNotFound(const String& schemeName, const Material& material)
{
    auto materialEntry = mMaterialEntriesMap.find(material.getName());
    if (materialEntry == mMaterialEntriesMap.end())
        return nullptr;
    const SGTechniqueList& techniques = materialEntry->second->getTechniqueList();
    const auto warn = [&](const String& what)
    {
        LogManager::getSingleton().logMessage(
            "ShaderGenerator: material '" + material.getName() + "' is drawn in scheme '" +
                schemeName + "' with its technique of scheme '" +
                MaterialManager::DEFAULT_SCHEME_NAME + "': " + what,
            LML_CRITICAL);
    };

    for (const SGTechnique* techEntry : techniques)
    {
        if (techEntry->getDestinationTechniqueSchemeName() != schemeName)
            continue;
        // Registered for this scheme, but nothing validated it before the draw: every material
        // of the scheme has the same cause, so the scheme is named once.
        const SGScheme* scheme = getSchemeEntry(schemeName);
        if (scheme && scheme->isOutOfDate() && mWarnedUnvalidatedSchemes.insert(schemeName).second)
            warn("the scheme was not validated before it was drawn. " +
                 String(mSceneManagerMap.empty()
                            ? "No scene manager is hooked: "
                            : "The scene manager that draws it is not hooked: ") +
                 "call ShaderGenerator::addSceneManager with it, or validateScheme('" + schemeName +
                 "') before drawing (further materials of the scheme are not named)");
        return nullptr;
    }

    if (!mWarnedMaterialSchemes.emplace(material.getName(), schemeName).second)
        return nullptr;
    String generatedSchemes;
    for (const SGTechnique* techEntry : techniques)
        generatedSchemes += (generatedSchemes.empty() ? "'" : ", '") +
                            techEntry->getDestinationTechniqueSchemeName() + "'";
    warn("its techniques are generated for scheme " + generatedSchemes + " only. Name the scheme " +
         "in its vantle_system section ('vantle_system " + schemeName +
         "'), or register it with createShaderBasedTechnique for destination scheme '" +
         schemeName + "'");
    return nullptr;
}

void ShaderGenerator::SGRenderObjectListener::notifyRenderSingleObject(
    Renderable* rend, const Pass* pass, const AutoParamDataSource* source,
    const LightList* pLightList, bool suppressRenderStateChanges)
{
    mOwner->notifyRenderSingleObject(rend, pass, source, pLightList, suppressRenderStateChanges);
}

void ShaderGenerator::SGSceneManagerListener::preFindVisibleObjects(
    SceneManager* source, SceneManager::IlluminationRenderStage irs, Viewport* v)
{
    mOwner->preFindVisibleObjects(source, irs, v);
}

void ShaderGenerator::SGSceneManagerListener::sceneManagerDestroyed(SceneManager* source)
{
    mOwner->forgetSceneManager(source);
}

void ShaderGenerator::forgetSceneManager(SceneManager* sceneMgr)
{
    // The scene manager's listener lists die with it: nothing is unregistered from them.
    for (auto it = mSceneManagerMap.begin(); it != mSceneManagerMap.end(); ++it)
    {
        if (it->second == sceneMgr)
        {
            mSceneManagerMap.erase(it);
            break;
        }
    }
    if (mActiveSceneMgr == sceneMgr)
        mActiveSceneMgr = nullptr;
}

ShaderGenerator::SGScheme::SGScheme(const String& schemeName)
    : mName(schemeName), mOutOfDate(true), mFogMode(0)
{
}

ShaderGenerator::SGScheme::~SGScheme() = default;

RenderState* ShaderGenerator::SGScheme::getRenderState()
{
    if (!mRenderState)
        mRenderState = std::make_unique<RenderState>();
    return mRenderState.get();
}

void ShaderGenerator::SGScheme::addTechniqueEntry(SGTechnique* techEntry)
{
    mTechniqueEntries.push_back(techEntry);
    mMaterialTechniqueEntries[techEntry->getParent()->getMaterialName()].push_back(techEntry);
    mOutOfDate = true;
}

void ShaderGenerator::SGScheme::removeTechniqueEntry(SGTechnique* techEntry)
{
    auto it = std::find(mTechniqueEntries.begin(), mTechniqueEntries.end(), techEntry);
    if (it == mTechniqueEntries.end())
        return;
    mTechniqueEntries.erase(it);

    auto material = mMaterialTechniqueEntries.find(techEntry->getParent()->getMaterialName());
    SGTechniqueList& materialEntries = material->second;
    materialEntries.erase(std::find(materialEntries.begin(), materialEntries.end(), techEntry));
    if (materialEntries.empty())
        mMaterialTechniqueEntries.erase(material);
}

const ShaderGenerator::SGTechniqueList*
ShaderGenerator::SGScheme::findMaterialEntries(const String& materialName) const
{
    auto found = mMaterialTechniqueEntries.find(materialName);
    return found == mMaterialTechniqueEntries.end() ? nullptr : &found->second;
}

RenderState* ShaderGenerator::SGScheme::getRenderState(const String& materialName,
                                                       unsigned short passIndex)
{
    const SGTechniqueList* materialEntries = findMaterialEntries(materialName);
    return materialEntries ? materialEntries->front()->getRenderState(passIndex) : nullptr;
}

void ShaderGenerator::SGScheme::validate()
{
    synchronizeWithLightSettings();
    synchronizeWithFogSettings();
    if (!mOutOfDate)
        return;

    // Every build finishes before the first acquisition.
    for (SGTechnique* techEntry : mTechniqueEntries)
    {
        if (techEntry->getBuildDestinationTechnique())
            techEntry->buildTargetRenderState();
    }
    for (SGTechnique* techEntry : mTechniqueEntries)
    {
        if (techEntry->getBuildDestinationTechnique())
            techEntry->acquirePrograms();
    }

    for (SGTechnique* techEntry : mTechniqueEntries)
        techEntry->setBuildDestinationTechnique(false);
    mOutOfDate = false;
}

bool ShaderGenerator::SGScheme::validate(const String& materialName)
{
    synchronizeWithLightSettings();
    synchronizeWithFogSettings();

    const SGTechniqueList* materialEntries = findMaterialEntries(materialName);
    if (!materialEntries)
        return false;
    for (SGTechnique* techEntry : *materialEntries)
    {
        if (techEntry->getBuildDestinationTechnique())
        {
            techEntry->buildTargetRenderState();
            techEntry->acquirePrograms();
            techEntry->setBuildDestinationTechnique(false);
            return true;
        }
    }
    return false;
}

void ShaderGenerator::SGScheme::invalidate()
{
    for (SGTechnique* techEntry : mTechniqueEntries)
        techEntry->setBuildDestinationTechnique(true);
    mOutOfDate = true;
}

void ShaderGenerator::SGScheme::invalidate(const String& materialName)
{
    if (const SGTechniqueList* materialEntries = findMaterialEntries(materialName))
        materialEntries->front()->setBuildDestinationTechnique(true);
    mOutOfDate = true;
}

void ShaderGenerator::SGScheme::synchronizeWithLightSettings()
{
    SceneManager* sceneManager = ShaderGenerator::getSingleton().getActiveSceneManager();
    if (!sceneManager)
        return;

    // Fixed light slots light whatever the scene holds: nothing to follow.
    RenderState* renderState = getRenderState();
    if (renderState->hasLightSlots())
        return;
    const LightList& lights = sceneManager->_getLightsAffectingFrustum();

    int sceneLightCount[3] = {0, 0, 0};
    for (const Light* light : lights)
        ++sceneLightCount[light->getType()];

    int currentLightCount[3] = {0, 0, 0};
    if (renderState->getLightCountAutoUpdate())
        renderState->getLightCount(currentLightCount);

    if (std::equal(sceneLightCount, sceneLightCount + 3, currentLightCount))
        return;

    renderState->setLightCount(sceneLightCount);
    invalidate();
}

void ShaderGenerator::SGScheme::synchronizeWithFogSettings()
{
    SceneManager* sceneManager = ShaderGenerator::getSingleton().getActiveSceneManager();
    if (!sceneManager || static_cast<int>(sceneManager->getFogMode()) == mFogMode)
        return;
    mFogMode = static_cast<int>(sceneManager->getFogMode());
    invalidate();
}

ShaderGenerator::SGTechnique::SGTechnique(SGMaterial* parent, Technique* srcTechnique,
                                          const String& dstTechniqueSchemeName)
    : mParent(parent), mSrcTechnique(srcTechnique), mDstTechnique(nullptr),
      mBuildDstTechnique(true), mDstTechniqueSchemeName(dstTechniqueSchemeName),
      mSrcTechniqueSchemeName(srcTechnique->getSchemeName()),
      mMaterialHandle(srcTechnique->getParent()->getHandle())
{
}

ShaderGenerator::SGTechnique::~SGTechnique()
{
    // The material may be gone already (destroyed by the engine, or replaced by another one of
    // the same name): then its techniques and passes are freed and only the entry's own objects
    // are released.
    MaterialPtr holder;
    Material* material = findMaterial(holder);
    const bool passesValid = detachDestinationTechnique(material, true);
    releasePassEntries(passesValid);
    // The custom render states go after the pass entries that point at them.
    mCustomRenderStates.clear();
}

Material* ShaderGenerator::SGTechnique::findMaterial(MaterialPtr& holder) const
{
    MaterialManager* materials = MaterialManager::getSingletonPtr();
    if (!materials)
        return nullptr;
    // Handles are never reused, so a material created anew under the same name (perhaps at the
    // same address) is not taken for this one.
    holder = materials->getByName(mParent->getMaterialName());
    if (!holder || holder->getHandle() != mMaterialHandle)
        return nullptr;
    return holder.get();
}

bool ShaderGenerator::SGTechnique::holdsSourceTechnique(const Material& material) const
{
    const Material::Techniques& techniques = material.getTechniques();
    return std::find(techniques.begin(), techniques.end(), mSrcTechnique) != techniques.end();
}

bool ShaderGenerator::SGTechnique::isDestinationTechnique(const Technique* technique,
                                                          const Technique* dstTechnique) const
{
    // A technique the application removed may have been freed and its address reused; only
    // the one carrying this entry is the destination technique.
    if (technique != dstTechnique)
        return false;
    const Any& owner = technique->getUserObjectBindings().getUserAny(UserKey);
    const auto* entry = any_cast<SGTechnique*>(&owner);
    return entry && *entry == this;
}

bool ShaderGenerator::SGTechnique::detachDestinationTechnique(Material* material,
                                                              bool unloadAndTouch)
{
    Technique* dstTechnique = mDstTechnique;
    mDstTechnique = nullptr;
    if (!material || !dstTechnique)
        return false;

    for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
    {
        if (!isDestinationTechnique(material->getTechnique(i), dstTechnique))
            continue;
        if (unloadAndTouch)
            dstTechnique->_unload();
        // The material keeps the removed technique's passes until its technique list changes
        // again, so they can still be unbound below.
        material->removeTechnique(i);
        if (unloadAndTouch)
            material->touch();
        return true;
    }
    return false;
}

void ShaderGenerator::SGTechnique::releasePassEntries(bool passesValid)
{
    ProgramManager* programManager = ProgramManager::getSingletonPtr();
    for (const std::unique_ptr<SGPass>& passEntry : mPassEntries)
    {
        // Without valid passes only the program set and the cached programs are released.
        if (programManager && passEntry->getTargetRenderState())
            programManager->releasePrograms(passesValid ? passEntry->getDstPass() : nullptr,
                                            passEntry->getTargetRenderState());
    }
    destroySGPasses();
}

void ShaderGenerator::SGTechnique::buildTargetRenderState()
{
    MaterialPtr holder;
    Material* material = findMaterial(holder);

    // The previous destination technique goes; its programs are not released here (a rebuild
    // usually generates the same programs again).
    if (mDstTechnique)
    {
        Technique* previous = mDstTechnique;
        mDstTechnique = nullptr;
        if (material)
        {
            for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
            {
                if (isDestinationTechnique(material->getTechnique(i), previous))
                {
                    material->removeTechnique(i);
                    break;
                }
            }
        }
    }
    destroySGPasses();

    // A destroyed material, or one that no longer holds the source technique, has nothing
    // left to copy.
    if (!material || !holdsSourceTechnique(*material))
        return;

    mDstTechnique = material->createTechnique();
    mDstTechnique->getUserObjectBindings().setUserAny(UserKey, Any(this));
    *mDstTechnique = *mSrcTechnique;
    mDstTechnique->setSchemeName(mDstTechniqueSchemeName);

    createSGPasses();
    for (const std::unique_ptr<SGPass>& passEntry : mPassEntries)
        passEntry->buildTargetRenderState();
}

void ShaderGenerator::SGTechnique::acquirePrograms()
{
    for (const std::unique_ptr<SGPass>& passEntry : mPassEntries)
        passEntry->acquirePrograms();
}

void ShaderGenerator::SGTechnique::releasePrograms()
{
    MaterialPtr holder;
    Material* material = findMaterial(holder);
    const bool passesValid = detachDestinationTechnique(material, false);
    releasePassEntries(passesValid);
}

RenderState* ShaderGenerator::SGTechnique::getRenderState(unsigned short passIndex)
{
    if (mCustomRenderStates.size() < static_cast<size_t>(passIndex) + 1)
        mCustomRenderStates.resize(static_cast<size_t>(passIndex) + 1);
    std::unique_ptr<RenderState>& renderState = mCustomRenderStates[passIndex];
    if (!renderState)
        renderState = std::make_unique<RenderState>();
    return renderState.get();
}

void ShaderGenerator::SGTechnique::createSGPasses()
{
    for (unsigned short i = 0; i < mSrcTechnique->getNumPasses(); ++i)
    {
        RenderState* customRenderState =
            i < mCustomRenderStates.size() ? mCustomRenderStates[i].get() : nullptr;
        mPassEntries.push_back(std::make_unique<SGPass>(
            this, mSrcTechnique->getPass(i), mDstTechnique->getPass(i), customRenderState));
    }
}

void ShaderGenerator::SGTechnique::destroySGPasses()
{
    // In creation order, as the list was always emptied.
    for (std::unique_ptr<SGPass>& passEntry : mPassEntries)
        passEntry.reset();
    mPassEntries.clear();
}

ShaderGenerator::SGPass::SGPass(SGTechnique* parent, Pass* srcPass, Pass* dstPass,
                                RenderState* customRenderState)
    : mParent(parent), mSrcPass(srcPass), mDstPass(dstPass), mCustomRenderState(customRenderState)
{
    mDstPass->getUserObjectBindings().setUserAny(UserKey, Any(this));
}

ShaderGenerator::SGPass::~SGPass() = default;

void ShaderGenerator::SGPass::buildTargetRenderState()
{
    RenderState* schemeRenderState = ShaderGenerator::getSingleton().getRenderState(
        mParent->getDestinationTechniqueSchemeName());

    // The previous one goes first: its stages leave their templates' instance sets before the
    // new ones join.
    mTargetRenderState.reset();
    mTargetRenderState = std::make_unique<TargetRenderState>();
    mTargetRenderState->setLightCache(ShaderGenerator::getSingleton().mLightCache.get());

    // A custom render state that does not follow the scene imposes its own light counts.
    int lightCount[3] = {0, 0, 0};
    if (mCustomRenderState && !mCustomRenderState->getLightCountAutoUpdate())
        mCustomRenderState->getLightCount(lightCount);
    else if (schemeRenderState)
        schemeRenderState->getLightCount(lightCount);
    mTargetRenderState->setLightCount(lightCount);

    FFPRenderStateBuilder::getSingleton().buildRenderState(this, mTargetRenderState.get());

    // The custom render state is linked first, so its stages win over the scheme's of a type.
    if (mCustomRenderState)
        mTargetRenderState->link(*mCustomRenderState, mSrcPass, mDstPass);
    if (schemeRenderState)
        mTargetRenderState->link(*schemeRenderState, mSrcPass, mDstPass);
}

void ShaderGenerator::SGPass::acquirePrograms()
{
    try
    {
        ProgramManager::getSingleton().acquirePrograms(mDstPass, mTargetRenderState.get());
    }
    catch (const Exception& e)
    {
        // The exception names the render state only; the log says whose pass it was.
        logRefusal("validateScheme",
                   "pass " + std::to_string(mSrcPass->getIndex()) + " of material '" +
                       mParent->getParent()->getMaterialName() + "' in scheme '" +
                       mParent->getDestinationTechniqueSchemeName() + "': " + e.getDescription());
        throw;
    }
}

void ShaderGenerator::SGPass::releasePrograms()
{
    ProgramManager::getSingleton().releasePrograms(mDstPass, mTargetRenderState.get());
}

void ShaderGenerator::SGPass::notifyRenderSingleObject(Renderable* rend,
                                                       const AutoParamDataSource* source,
                                                       const LightList* pLightList,
                                                       bool suppressRenderStateChanges)
{
    if (mTargetRenderState && !suppressRenderStateChanges)
        mTargetRenderState->updateGpuProgramsParams(rend, mDstPass, source, pLightList);
}

SubRenderState* ShaderGenerator::SGPass::getCustomFFPSubState(int subStateOrder)
{
    if (SubRenderState* custom = getCustomFFPSubState(subStateOrder, mCustomRenderState))
        return custom;
    return getCustomFFPSubState(subStateOrder, ShaderGenerator::getSingleton().getRenderState(
                                                   mParent->getDestinationTechniqueSchemeName()));
}

SubRenderState* ShaderGenerator::SGPass::getCustomFFPSubState(int subStateOrder,
                                                              const RenderState* renderState)
{
    if (!renderState)
        return nullptr;
    for (SubRenderState* templateSubRenderState : renderState->getTemplateSubRenderStateList())
    {
        if (templateSubRenderState->getExecutionOrder() != subStateOrder)
            continue;
        // A copy that throws (a factory making another type than its own) goes back to it.
        SubRenderStateInstance instance(ShaderGenerator::getSingleton().createSubRenderState(
            templateSubRenderState->getType()));
        *instance = *templateSubRenderState;
        return instance.release();
    }
    return nullptr;
}

} // namespace Vesk::Vantle
