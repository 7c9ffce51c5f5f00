#include "VeskRenderSystem.h"

#include "VeskGpuProgramManager.h"

namespace Vesk
{
RenderSystem::~RenderSystem() = default;

void RenderSystem::_initialise()
{
    if (GpuProgramManager* manager = GpuProgramManager::getSingletonPtr())
        for (const String& syntax : getCapabilities().syntaxes)
            manager->_addSupportedSyntax(syntax);
}

void RenderSystem::_shutdown()
{
    if (GpuProgramManager* manager = GpuProgramManager::getSingletonPtr())
        for (const String& syntax : getCapabilities().syntaxes)
            manager->_removeSupportedSyntax(syntax);
}
} // namespace Vesk
