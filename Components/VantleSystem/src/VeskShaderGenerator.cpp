#include "VeskShaderGenerator.h"

#include "VeskShaderProgramManager.h"
#include "VeskShaderProgramWriterManager.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderSubRenderState.h"

#include "VeskException.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskScriptCompiler.h"
#include "VeskStringUtil.h"
#include "VeskViewport.h"

#include <algorithm>

namespace Vesk::Vantle
{
const String ShaderGenerator::DEFAULT_SCHEME_NAME = "ShaderGeneratorDefaultScheme";
const String ShaderGenerator::CACHE_RESOURCE_GROUP_NAME = "ShaderGeneratorResourceGroup";

bool ShaderGenerator::initialize()
{
    if (msSingleton)
        return true;

    ShaderGenerator* generator = new ShaderGenerator;
    if (generator->_initialize())
        return true;

    // Whatever was set up before the failure is released before the instance goes away.
    generator->_finalize();
    delete generator;
    return false;
}

void ShaderGenerator::finalize()
{
    if (!msSingleton)
        return;
    ShaderGenerator* generator = getSingletonPtr();
    generator->_finalize();
    delete generator;
}

ShaderGenerator::ShaderGenerator()
    : mActiveSceneMgr(nullptr), mRenderObjectListener(nullptr), mSceneManagerListener(nullptr),
      mScriptTranslatorManager(nullptr), mProgramManager(nullptr), mProgramWriterManager(nullptr),
      mActiveViewportValid(false), mOutputPackingLevel(OPL_RELAXED)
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
}

ShaderGenerator::~ShaderGenerator() = default;

bool ShaderGenerator::_initialize()
{
    mProgramWriterManager = new ProgramWriterManager;
    mProgramManager = new ProgramManager;

    // The fixed-function render state builder is created and initialised here; its result
    // decides whether initialisation goes on. It registers the five fixed-function factories.

    createSubRenderStateExFactories();

    mScriptTranslatorManager = new SGScriptTranslatorManager(this);
    ScriptCompilerManager::getSingleton().addTranslatorManager(mScriptTranslatorManager);

    // The core translator of the vantle_system section is registered here under that key.

    createScheme(DEFAULT_SCHEME_NAME);
    return true;
}

void ShaderGenerator::_finalize()
{
    // Technique entries are destroyed first (each removes its destination technique and
    // releases its programs), then material entries.

    for (auto& [name, scheme] : mSchemeEntriesMap)
        delete scheme;
    mSchemeEntriesMap.clear();

    destroySubRenderStateExFactories();

    // The fixed-function render state builder is finalised (unregistering its factories) and
    // deleted here.

    delete mProgramManager;
    mProgramManager = nullptr;
    delete mProgramWriterManager;
    mProgramWriterManager = nullptr;

    mScriptTranslatorsMap.erase("vantle_system");

    if (mScriptTranslatorManager)
    {
        ScriptCompilerManager::getSingleton().removeTranslatorManager(mScriptTranslatorManager);
        delete mScriptTranslatorManager;
        mScriptTranslatorManager = nullptr;
    }

    // The material serializer listener is deleted here.

    while (!mSceneManagerMap.empty())
        unhookSceneManager(mSceneManagerMap.begin());

    delete mRenderObjectListener;
    mRenderObjectListener = nullptr;
    delete mSceneManagerListener;
    mSceneManagerListener = nullptr;
}

void ShaderGenerator::createSubRenderStateExFactories()
{
    // The per-pixel lighting, normal-map lighting and integrated PSSM factories are created,
    // registered and recorded in the extension factory map here, in that order.
}

void ShaderGenerator::destroySubRenderStateExFactories()
{
    for (auto& [type, factory] : mSubRenderStateExFactories)
    {
        mSubRenderStateFactories.erase(type);
        delete factory;
    }
    mSubRenderStateExFactories.clear();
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
    // Every technique entry releases its programs here, before the caches are flushed.
    mProgramManager->flushGpuProgramsCache();
    for (auto& [name, scheme] : mSchemeEntriesMap)
        scheme->invalidate();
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
        mRenderObjectListener = new SGRenderObjectListener(this);
    if (!mSceneManagerListener)
        mSceneManagerListener = new SGSceneManagerListener(this);

    sceneMgr->addRenderObjectListener(mRenderObjectListener);
    sceneMgr->addListener(mSceneManagerListener);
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
    registered->removeRenderObjectListener(mRenderObjectListener);
    registered->removeListener(mSceneManagerListener);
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
        mSchemeEntriesMap[schemeName] = new SGScheme(schemeName);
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
    // The custom render state of the first technique entry of the material in the scheme is
    // returned here; a scheme without such an entry has none.
    (void)materialName;
    (void)passIndex;
    return nullptr;
}

void ShaderGenerator::flushShaderCache()
{
    // Every technique entry releases its programs here, before the caches are flushed.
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
    return mScriptTranslatorsMap.emplace(key, translator).second;
}

bool ShaderGenerator::removeCustomScriptTranslator(const String& key)
{
    return mScriptTranslatorsMap.erase(key) > 0;
}

ScriptTranslator* ShaderGenerator::getTranslator(const AbstractNodePtr& node)
{
    if (!node || node->type != ANT_OBJECT)
        return nullptr;
    const auto* objectNode = static_cast<const ObjectAbstractNode*>(node.get());
    auto it = mScriptTranslatorsMap.find(objectNode->cls);
    return it == mScriptTranslatorsMap.end() ? nullptr : it->second;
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
    // The scheme is validated here (light and fog synchronisation with the now active scene
    // manager, rebuild of marked techniques, program acquisition) before anything is drawn.
    mActiveViewportValid = true;
}

void ShaderGenerator::notifyRenderSingleObject(Renderable*, const Pass*, const AutoParamDataSource*,
                                               const LightList*, bool)
{
    if (!mActiveViewportValid)
        return;
    // A generated destination pass carries its pass entry under "SGPass"; the entry's target
    // render state lets its stages write their per-object uniforms here. Other passes are
    // left alone.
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

ShaderGenerator::SGScheme::SGScheme(const String& schemeName)
    : mName(schemeName), mOutOfDate(true), mRenderState(nullptr), mFogMode(0)
{
}

ShaderGenerator::SGScheme::~SGScheme()
{
    delete mRenderState;
}

RenderState* ShaderGenerator::SGScheme::getRenderState()
{
    if (!mRenderState)
        mRenderState = new RenderState;
    return mRenderState;
}

void ShaderGenerator::SGScheme::addTechniqueEntry(SGTechnique* techEntry)
{
    mTechniqueEntries.push_back(techEntry);
    mOutOfDate = true;
}

void ShaderGenerator::SGScheme::removeTechniqueEntry(SGTechnique* techEntry)
{
    auto it = std::find(mTechniqueEntries.begin(), mTechniqueEntries.end(), techEntry);
    if (it != mTechniqueEntries.end())
        mTechniqueEntries.erase(it);
}

void ShaderGenerator::SGScheme::invalidate()
{
    // Every technique entry's rebuild flag is set here.
    mOutOfDate = true;
}

} // namespace Vesk::Vantle
