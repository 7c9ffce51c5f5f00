// The scheme entry: a destination scheme's technique entries, kept in step with the active
// scene's lights and fog and rebuilt when the scheme validates.

#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskLight.h"

#include <algorithm>

namespace Vesk::Vantle
{
// A new scheme counts as out of date, so the first validate() goes through the entries even if
// lights and fog match the stored values.
ShaderGenerator::SGScheme::SGScheme(const String& schemeName)
    : mName(schemeName), mOutOfDate(true), mFogMode(0)
{
}

ShaderGenerator::SGScheme::~SGScheme() = default;

// The state is made on first request, so callers such as synchronizeWithLightSettings() can use
// the result without a null test.
RenderState* ShaderGenerator::SGScheme::getRenderState()
{
    if (!mRenderState)
        mRenderState = std::make_unique<RenderState>();
    return mRenderState.get();
}

// Files the same pointer in two places: the flat list that whole-scheme calls walk, and a list per
// material name for the by-name calls. The entry stays owned elsewhere; nothing here deletes it.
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

    // The lookup result is used unchecked because addTechniqueEntry() fills both containers. This
    // holds as long as the entry's material name is the same as when it was added.
    auto material = mMaterialTechniqueEntries.find(techEntry->getParent()->getMaterialName());
    SGTechniqueList& materialEntries = material->second;
    materialEntries.erase(std::find(materialEntries.begin(), materialEntries.end(), techEntry));
    // An emptied list has to go: getRenderState() and invalidate() by material name call front()
    // on whatever list they find.
    if (materialEntries.empty())
        mMaterialTechniqueEntries.erase(material);
}

const ShaderGenerator::SGTechniqueList*
ShaderGenerator::SGScheme::findMaterialEntries(const String& materialName) const
{
    auto found = mMaterialTechniqueEntries.find(materialName);
    return found == mMaterialTechniqueEntries.end() ? nullptr : &found->second;
}

// Null means that the scheme has no entry for the material. Otherwise the material's first entry
// creates the pass's custom state on demand. Pass entries pick up that pointer when they are
// created, so a state first made after a build takes part from the next build on.
RenderState* ShaderGenerator::SGScheme::getRenderState(const String& materialName,
                                                       unsigned short passIndex)
{
    const SGTechniqueList* materialEntries = findMaterialEntries(materialName);
    return materialEntries ? materialEntries->front()->getRenderState(passIndex) : nullptr;
}

void ShaderGenerator::SGScheme::validate()
{
    // Both run before the flag is tested, since either may call invalidate() and so turn an
    // up-to-date scheme into one that must be rebuilt.
    synchronizeWithLightSettings();
    synchronizeWithFogSettings();
    if (!mOutOfDate)
        return;

    // Every build finishes before the first acquisition; all of them with the same context.
    const GenerationContext context = ShaderGenerator::getSingleton().getGenerationContext();
    for (SGTechnique* techEntry : mTechniqueEntries)
    {
        if (techEntry->getBuildDestinationTechnique())
            techEntry->buildTargetRenderState(context);
    }
    for (SGTechnique* techEntry : mTechniqueEntries)
    {
        if (techEntry->getBuildDestinationTechnique())
            techEntry->acquirePrograms();
    }

    // The flags are cleared only after every acquisition has succeeded. acquirePrograms() can
    // throw; the entries and the scheme then stay marked, and the next validate() builds them
    // again.
    for (SGTechnique* techEntry : mTechniqueEntries)
        techEntry->setBuildDestinationTechnique(false);
    mOutOfDate = false;
}

// Builds the first flagged entry of the material and stops there, returning true only if it built
// one. The scheme's own flag is left alone, so a later validate() still visits the other entries
// but skips this one.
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
    // Marks the material's first entry, the same one whose custom states getRenderState() hands
    // out by material name.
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
    // The light's type is the index, so the three counts stand in the order of the type values.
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
    // Without an active scene manager the last fog mode is kept, so a scene that returns with the
    // same mode causes no rebuild.
    if (!sceneManager || static_cast<int>(sceneManager->getFogMode()) == mFogMode)
        return;
    mFogMode = static_cast<int>(sceneManager->getFogMode());
    invalidate();
}

} // namespace Vesk::Vantle
