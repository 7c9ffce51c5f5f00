/*
 * Keeps shader profiles both as the given text and as a list split on tabs, newlines and spaces,
 * and takes fog from the active scene manager, or a default FogState without one.
 */
#include "VeskShaderGenerationContext.h"

#include "VeskSceneManager.h"
#include "VeskStringUtil.h"

namespace Vesk::Vantle
{
void GenerationSettings::setVertexShaderProfiles(const String& profiles)
{
    vertexShaderProfiles = profiles;
    vertexShaderProfilesList = StringUtil::split(profiles, "\t\n ");
}

void GenerationSettings::setFragmentShaderProfiles(const String& profiles)
{
    fragmentShaderProfiles = profiles;
    fragmentShaderProfilesList = StringUtil::split(profiles, "\t\n ");
}

FogState SceneContext::getFog() const
{
    return mActiveSceneManager ? mActiveSceneManager->getFogState() : FogState();
}

} // namespace Vesk::Vantle
