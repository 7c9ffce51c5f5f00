/*
 * Turns fixed-function material techniques into generated shader techniques, grouped by
 * destination scheme. createShaderBasedTechnique() records an entry under its material and its
 * scheme; validating the scheme brings its entries up to date, and a flush makes them due again.
 * The technique map owns the entries while materials and schemes are given plain pointers, so
 * removal unlinks an entry before destroying it. The settings live in one struct that is handed to
 * the program manager after a change. initialize() must succeed before the generator is used, and
 * finalize() takes it apart in dependency order.
 */
#include "VeskShaderGenerator.h"
#include "VeskShaderExIntegratedPSSM3.h"
#include "VeskShaderExNormalMapLighting.h"
#include "VeskShaderExPerPixelLighting.h"
#include "VeskShaderFFPRenderStateBuilder.h"
#include "VeskShaderGeneratorHooks.h"
#include "VeskShaderLightCache.h"
#include "VeskShaderMaterialSerializerListener.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderProgramWriterManager.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderScriptTranslator.h"
#include "VeskShaderSubRenderState.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskScriptCompiler.h"
#include "VeskTechnique.h"

#include <algorithm>

namespace Vesk::Vantle
{
namespace
{
/// Why the material offers no technique of the scheme to generate from.
String describeMissingSourceTechnique(const Material& material, const String& schemeName)
{
    // Called once findSourceTechnique() has found nothing usable. A technique of the scheme that
    // still turns up here must have been turned down for a programmable pass, so matching the
    // scheme name is enough to pick the message.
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
    // By now each slot is null, so clear() runs no entry destructors and only frees the nodes.
    entries.clear();
}
} // namespace

// Callers need no running generator: without one the answer is OPL_RELAXED.
OutputPackingLevel getCurrentOutputPackingLevel()
{
    const ShaderGenerator* generator = ShaderGenerator::getSingletonPtr();
    return generator != nullptr ? generator->getOutputPackingLevel() : OPL_RELAXED;
}

const String ShaderGenerator::DEFAULT_SCHEME_NAME = "ShaderGeneratorDefaultScheme";
const String ShaderGenerator::CACHE_RESOURCE_GROUP_NAME = "ShaderGeneratorResourceGroup";

void ShaderGenerator::logRefusal(const String& operation, const String& reason)
{
    LogManager::getSingleton().logMessage("ShaderGenerator::" + operation + ": " + reason);
}

bool ShaderGenerator::initialize()
{
    // A repeated call does nothing and reports success, so the result does not tell a caller
    // whether it started the generator. Scope looks at msSingleton beforehand for that reason.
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
    // Deletion waits for the end of this function, so _finalize() still runs on a complete
    // instance.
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
    // Absent managers are gathered before throwing, so one message names them together. With
    // LogManager and MaterialManager absent, the text grows from empty to "LogManager" and then to
    // "LogManager, MaterialManager".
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

// mOwner is set before the body starts the generator, so it is true just for a scope that found
// none running. Two nested scopes get true and false: the inner destructor leaves the generator
// alone and the outer one finalises it.
ShaderGenerator::Scope::Scope() : mOwner(!msSingleton)
{
    // When this throws, the destructor does not run, because the Scope was never fully
    // constructed. A false result means initialize() has already released the failed instance.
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
    : mCoreScriptTranslator(std::make_unique<SGScriptTranslator>(*this)),
      mActiveViewportValid(false)
{
    // The first language the engine runs; Cg when it runs none of them.
    static const char* const preferredLanguages[] = {"cg", "glsl", "hlsl"};
    static_assert(std::size(preferredLanguages) == 3);
    // The fallback is stored first and the loop overwrites it with the first supported name. If
    // the engine runs glsl and hlsl but not cg, the loop passes over cg, stores glsl and stops
    // before hlsl.
    mSettings.targetLanguage = "cg";
    if (HighLevelGpuProgramManager* programManager = HighLevelGpuProgramManager::getSingletonPtr())
    {
        for (const char* language : preferredLanguages)
        {
            if (programManager->isLanguageSupported(language))
            {
                mSettings.targetLanguage = language;
                break;
            }
        }
    }

    // The program manager does not exist yet, so settingsChanged() inside these two setters has no
    // effect here. _initialize() hands the filled mSettings to the ProgramManager constructor
    // instead.
    setVertexShaderProfiles(
        "gpu_vp gp4vp vp40 vp30 arbvp1 vs_4_0 vs_3_0 vs_2_x vs_2_a vs_2_0 vs_1_1");
    setFragmentShaderProfiles("ps_4_0 ps_3_x ps_3_0 fp40 fp30 fp20 arbfp1 ps_2_x ps_2_a ps_2_b "
                              "ps_2_0 ps_1_4 ps_1_3 ps_1_2 ps_1_1");
    mLightCache = std::make_unique<LightCache>();
}

ShaderGenerator::~ShaderGenerator() = default;

// Builds the parts in dependency order and stops with false if the fixed-function builder fails.
// The members created after that point are then still null, which _finalize() allows for.
bool ShaderGenerator::_initialize()
{
    mProgramWriterManager = std::make_unique<ProgramWriterManager>();
    mProgramManager = std::make_unique<ProgramManager>(mSettings);
    mFFPRenderStateBuilder = std::make_unique<FFPRenderStateBuilder>(*this);
    if (!mFFPRenderStateBuilder->initialize())
        return false;

    createSubRenderStateExFactories();

    mScriptTranslatorManager = std::make_unique<SGScriptTranslatorManager>(this);
    ScriptCompilerManager::getSingleton().addTranslatorManager(mScriptTranslatorManager.get());

    // Registering the translator makes waiting script sections be read at once, so the program
    // managers, the stage factories and the translator manager have to be in place before this
    // line.
    addCustomScriptTranslator("vantle_system", mCoreScriptTranslator.get());

    // If a section read by the step above already led to the default scheme, createScheme() keeps
    // that entry and its render state.
    createScheme(DEFAULT_SCHEME_NAME);

    // The material manager is hooked last, so its callbacks meet a fully built generator.
    mMaterialManagerListener = std::make_unique<SGMaterialManagerListener>(this);
    MaterialManager::getSingleton().addListener(mMaterialManagerListener.get());
    return true;
}

// Also runs on a half-built instance after a failed _initialize(), so pointers are tested before
// they are used; resetting an empty one does nothing.
void ShaderGenerator::_finalize()
{
    // Each technique entry removes its destination technique and releases its programs while
    // the program manager and the stage factories still exist.
    destroyInOrder(mTechniqueEntriesMap);
    // Materials follow the techniques because an SGTechnique is constructed with a pointer to its
    // SGMaterial and must not outlive it.
    destroyInOrder(mMaterialEntriesMap);
    destroyInOrder(mSchemeEntriesMap);

    // Waits until techniques and schemes, and the render states reached through them, are gone.
    // destroySubRenderState() looks up the factory by type and leaves an instance alone when that
    // factory is no longer registered.
    destroySubRenderStateExFactories();

    if (mFFPRenderStateBuilder)
    {
        mFFPRenderStateBuilder->finalize();
        mFFPRenderStateBuilder.reset();
    }

    mProgramManager.reset();
    mProgramWriterManager.reset();

    // Only the map entry goes here. The translator itself belongs to mCoreScriptTranslator and
    // lives until the generator is deleted.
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

    // unhookSceneManager() erases the entry it is given, so begin() names a new one each round and
    // the loop ends with an empty map. It also passes both listener pointers to the scene manager,
    // so the listeners may be reset only after this loop.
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
        // The factory is now in two maps: mSubRenderStateFactories holds a plain pointer for
        // lookup, and this one owns it. Moving the unique_ptr does not move the factory, so the
        // registered pointer stays valid.
        mSubRenderStateExFactories[type] = std::move(factory);
    };
    addExFactory(std::make_unique<PerPixelLightingFactory>());
    addExFactory(std::make_unique<NormalMapLightingFactory>());
    addExFactory(std::make_unique<IntegratedPSSM3Factory>());
}

void ShaderGenerator::destroySubRenderStateExFactories()
{
    // The plain pointers leave the lookup map first, so no search by type can return a factory
    // that the next step destroys. Factories of other types, added from outside, stay registered
    // because they are not owned here.
    for (auto& [type, factory] : mSubRenderStateExFactories)
        mSubRenderStateFactories.erase(type);
    destroyInOrder(mSubRenderStateExFactories);
}

// Needs a completed initialisation, since it asks the program writer manager and flushes through
// mProgramManager. An unsupported language throws before the settings are touched.
void ShaderGenerator::setTargetLanguage(const String& shaderLanguage)
{
    if (!ProgramWriterManager::getSingleton().isLanguageSupported(shaderLanguage))
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "The language " + shaderLanguage + " is not supported !!",
                    "ShaderGenerator::setShaderLanguage");
    // Setting the current language again costs nothing; without this test it would release the
    // programs of every technique and invalidate every scheme.
    if (shaderLanguage == mSettings.targetLanguage)
        return;

    mSettings.targetLanguage = shaderLanguage;
    // The program manager gets the new language before the flush, so that whatever is generated at
    // the next validation uses it.
    settingsChanged();
    flushShaderCache();
}

void ShaderGenerator::setVertexShaderProfiles(const String& vertexShaderProfiles)
{
    mSettings.setVertexShaderProfiles(vertexShaderProfiles);
    // No flush follows, as it does after a change of language, so programs that techniques already
    // hold are kept.
    settingsChanged();
}

void ShaderGenerator::setFragmentShaderProfiles(const String& fragmentShaderProfiles)
{
    mSettings.setFragmentShaderProfiles(fragmentShaderProfiles);
    settingsChanged();
}

void ShaderGenerator::setShaderCachePath(const String& cachePath)
{
    if (cachePath == mSettings.shaderCachePath)
        return;

    ResourceGroupManager& resourceGroupManager = ResourceGroupManager::getSingleton();
    // The old location is removed by its stored path, so this has to come before the assignment
    // below. Going from "a" to "b" removes a and adds b, while going from "a" to an empty path
    // only removes a.
    if (!mSettings.shaderCachePath.empty())
        resourceGroupManager.removeResourceLocation(mSettings.shaderCachePath,
                                                    CACHE_RESOURCE_GROUP_NAME);

    mSettings.shaderCachePath = cachePath;
    if (!mSettings.shaderCachePath.empty())
        resourceGroupManager.addResourceLocation(mSettings.shaderCachePath, "FileSystem",
                                                 CACHE_RESOURCE_GROUP_NAME, false);
    settingsChanged();
}

void ShaderGenerator::setOutputPackingLevel(OutputPackingLevel level)
{
    mSettings.outputPackingLevel = level;
    settingsChanged();
}

// Passes the whole struct on, so a new setter only has to change mSettings and call this. Before
// _initialize() has made the program manager, and after _finalize() has reset it, the call does
// nothing.
void ShaderGenerator::settingsChanged()
{
    if (mProgramManager)
        mProgramManager->setGenerationSettings(mSettings);
}

// The CPU program pool in the result is null while there is no program manager, so code that can
// run at such a time has to test it.
GenerationContext ShaderGenerator::getGenerationContext()
{
    return GenerationContext{mSettings, &mSceneContext, this,
                             mProgramManager ? mProgramManager->getCpuProgramPool() : nullptr};
}

// The caller keeps ownership and must remove the factory before deleting it, because the map
// stores the bare pointer. A second factory of the same type is refused with an exception instead
// of replacing the first.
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

// An unknown type gives null here, whereas createSubRenderState() throws for it.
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
    // The script property is offered to the factories in map order and the first one that returns
    // an instance wins; the rest are not asked. Null means that no factory accepted the property.
    for (auto& [type, factory] : mSubRenderStateFactories)
    {
        if (SubRenderState* subRenderState = factory->createInstance(compiler, prop, pass))
            return subRenderState;
    }
    return nullptr;
}

// An instance goes back to the factory registered for its type. With no such factory the call does
// nothing, so instances have to be destroyed before their factory is removed.
void ShaderGenerator::destroySubRenderState(SubRenderState* subRenderState)
{
    auto it = mSubRenderStateFactories.find(subRenderState->getType());
    if (it != mSubRenderStateFactories.end())
        it->second->destroyInstance(subRenderState);
}

// An existing scheme is left as it is, so callers can ask for one without checking first, and its
// render state and techniques survive.
void ShaderGenerator::createScheme(const String& schemeName)
{
    if (mSchemeEntriesMap.count(schemeName) == 0)
        mSchemeEntriesMap[schemeName] = std::make_unique<SGScheme>(schemeName);
}

// Does not create the scheme: an unknown name throws, so createScheme() or
// createShaderBasedTechnique() has to come first.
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

// True means the technique is registered on return, whether by this call or by an identical
// earlier one. Refusals are logged and happen before any map is changed. Once scheme A is
// generated from Default, asking for Default to A again gives true, while Other to A gives false.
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

    // Looked up before the material slot is made, so that a refusal leaves no empty material entry
    // behind.
    Technique* srcTechnique = findSourceTechnique(materialName, srcTechniqueSchemeName);
    if (!srcTechnique)
    {
        logRefusal(
            "createShaderBasedTechnique",
            describeMissingSourceTechnique(*MaterialManager::getSingleton().getByName(materialName),
                                           srcTechniqueSchemeName));
        return false;
    }

    // operator[] adds an empty slot for a new material, which is filled below. A known material
    // keeps its SGMaterial, along with the techniques it has for other destination schemes.
    std::unique_ptr<SGMaterial>& materialSlot = mMaterialEntriesMap[materialName];
    if (!materialSlot)
        materialSlot = std::make_unique<SGMaterial>(materialName);
    SGMaterial* materialEntry = materialSlot.get();

    auto owned = std::make_unique<SGTechnique>(materialEntry, srcTechnique, dstTechniqueSchemeName);
    // The plain pointer is taken before owned is moved from. It becomes the map key and goes to
    // the material list and the scheme, while mTechniqueEntriesMap alone owns the object.
    SGTechnique* techEntry = owned.get();
    mTechniqueEntriesMap.emplace(techEntry, std::move(owned));
    materialEntry->getTechniqueList().push_back(techEntry);

    // A destination scheme named for the first time is created here; otherwise operator[] on the
    // next line would insert a null entry and call through it.
    createScheme(dstTechniqueSchemeName);
    mSchemeEntriesMap[dstTechniqueSchemeName]->addTechniqueEntry(techEntry);
    return true;
}

// Source and destination scheme must both match the entry. If the scheme, the material or the
// entry is not found, the result is false and nothing changes. The material entry stays even when
// its list becomes empty; removeAllShaderBasedTechniques() erases it.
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
    // The pointers held by the material list and the scheme are dropped while the entry is still
    // alive, so neither is left pointing at a destroyed object.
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
    // The loop ends because each call removes the front entry: the names come from that entry, a
    // material has one technique per destination scheme, and the scheme was created when the entry
    // was registered.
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
    // Goes through the overload for one material, so that each technique is also unlinked from its
    // scheme. The schemes themselves stay.
    while (!mMaterialEntriesMap.empty())
    {
        // A copy, because the call erases the node that holds the key, and a reference to it would
        // dangle before the call returns.
        const String materialName = mMaterialEntriesMap.begin()->first;
        removeAllShaderBasedTechniques(materialName);
    }
}

// Null covers three cases: no such material, no technique of the scheme, or a first technique with
// a programmable pass. With two techniques of the scheme, the first using a vertex program and the
// second purely fixed-function, the result is null and the second is not considered.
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

// An unknown scheme is logged and gives false, while invalidateScheme() ignores one silently. True
// says that the scheme was found and its validate() was run.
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

// False has two sources: an unknown scheme, which is logged here, or the scheme's own answer for
// the material, which is passed through.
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

// The order matters: techniques release their programs first, so they hold none when the program
// manager empties its cache. The schemes are then invalidated so that the next validation rebuilds
// what was dropped; for a hooked scene manager, preFindVisibleObjects() triggers it.
void ShaderGenerator::flushShaderCache()
{
    for (auto& [key, techEntry] : mTechniqueEntriesMap)
        techEntry->releasePrograms();
    mProgramManager->flushGpuProgramsCache();
    for (auto& [name, scheme] : mSchemeEntriesMap)
        scheme->invalidate();
}

// Valid between _initialize() and _finalize(), while mProgramManager exists;
// getFragmentShaderCount() has the same requirement.
size_t ShaderGenerator::getVertexShaderCount() const
{
    return mProgramManager->getVertexShaderCount();
}

size_t ShaderGenerator::getFragmentShaderCount() const
{
    return mProgramManager->getFragmentShaderCount();
}

// The translator remains the caller's property. The first registration of a key wins: another one
// returns false and leaves the map as it was, so replacing a translator means removing the old one
// first.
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

// Translators are keyed by the class of the script object, so an object of class vantle_system
// gets mCoreScriptTranslator. A null node, a node that is not an object and an unregistered class
// give null.
ScriptTranslator* ShaderGenerator::getTranslator(const AbstractNodePtr& node)
{
    if (!node || node->type() != ANT_OBJECT)
        return nullptr;
    auto it = mScriptTranslatorsMap.find(String(node->asObject().cls()));
    return it == mScriptTranslatorsMap.end() ? nullptr : it->second;
}

// Created on first request and reused afterwards. The generator owns it, so the pointer must not
// be kept past _finalize().
SGMaterialSerializerListener* ShaderGenerator::getMaterialSerializerListener()
{
    if (!mMaterialSerializerListener)
        mMaterialSerializerListener = std::make_unique<SGMaterialSerializerListener>(*this);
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
    // A pass without a custom render state still gets the section header and braces, with nothing
    // between them.
    if (const RenderState* customRenderState = passEntry->getCustomRenderState())
    {
        // Writing goes through the factory, so a stage whose factory is not registered is left
        // out.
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
            // The clamp works on the signed value before the cast. Counts of -1, 2 and 0 are
            // written as 0, 2 and 0, whereas casting -1 first would give 4294967295.
            for (const int count : lightCount)
                line.whole(static_cast<uint32>(std::max(count, 0)));
        }
    }
    ser->writeValue("\n\t\t\t}");
}

} // namespace Vesk::Vantle
