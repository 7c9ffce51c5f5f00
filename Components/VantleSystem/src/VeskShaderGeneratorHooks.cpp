/*
 * Connects the generator to rendering through listeners on the registered scene managers. Before a
 * viewport's visible objects are gathered, its scheme is validated; each object drawn afterwards
 * is passed to the entry stored on its generated pass. mActiveViewportValid carries the outcome of
 * the first step to the second. When a material has no technique for the scheme being drawn, the
 * log explains why. Scene managers leave either by being unhooked or, when they are destroyed, by
 * being forgotten.
 */
#include "VeskShaderGeneratorHooks.h"

#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskViewport.h"

namespace Vesk::Vantle
{
// Scene managers are registered by name, so a name already in the map makes the call do nothing,
// even for a different object.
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

    // An active scene manager already chosen is kept here; preFindVisibleObjects() later switches
    // to whichever one is drawing.
    if (!getActiveSceneManager())
        setActiveSceneManager(sceneMgr);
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
    // The iterator is invalid from here on, which is why the scene manager pointer was copied out
    // first. Callers must not use their iterator after the call either.
    mSceneManagerMap.erase(entry);

    if (getActiveSceneManager() == registered)
        setActiveSceneManager(nullptr);
}

void ShaderGenerator::preFindVisibleObjects(SceneManager* source,
                                            SceneManager::IlluminationRenderStage, Viewport* v)
{
    setActiveSceneManager(source);

    auto it = mSchemeEntriesMap.find(v->getMaterialScheme());
    if (it == mSchemeEntriesMap.end())
    {
        // Without this reset the flag from an earlier viewport would stay true and let the draws
        // of an unknown scheme through to notifyRenderSingleObject().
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
    // The cast relies on nothing but an SGPass pointer being stored under SGPass::UserKey.
    any_cast<SGPass*>(passEntry)->notifyRenderSingleObject(rend, source, pLightList,
                                                           suppressRenderStateChanges);
}

// Each path returns null, so this supplies no technique and serves to explain the situation in the
// log. A material without an entry in the generator is passed over silently.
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
        // The name is inserted only when the scheme is out of date, because && stops earlier
        // otherwise. insert().second is true for the first insertion alone, which limits the
        // warning to one per scheme.
        if (scheme && scheme->isOutOfDate() && mWarnedUnvalidatedSchemes.insert(schemeName).second)
            warn("the scheme was not validated before it was drawn. " +
                 String(mSceneManagerMap.empty()
                            ? "No scene manager is hooked: "
                            : "The scene manager that draws it is not hooked: ") +
                 "call ShaderGenerator::addSceneManager with it, or validateScheme('" + schemeName +
                 "') before drawing (further materials of the scheme are not named)");
        return nullptr;
    }

    // Reached when no technique of the material targets schemeName. Material and scheme are
    // remembered as a pair, so one material drawn in two such schemes is reported once for each
    // and not again on later frames.
    if (!mWarnedMaterialSchemes.emplace(material.getName(), schemeName).second)
        return nullptr;
    String generatedSchemes;
    // For destinations A and C the text becomes 'A' and then 'A', 'C': the opening quote comes
    // with the separator and the closing one follows the name.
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
        // Compared by pointer, so a different scene manager registered under the same name keeps
        // its entry.
        if (it->second == sceneMgr)
        {
            mSceneManagerMap.erase(it);
            break;
        }
    }
    // Done whether or not an entry was found, so the active pointer cannot outlive the scene
    // manager.
    if (getActiveSceneManager() == sceneMgr)
        setActiveSceneManager(nullptr);
}

} // namespace Vesk::Vantle
