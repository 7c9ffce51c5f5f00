/*
 * Holds the behaviour render systems share: it registers their program syntaxes with the GPU
 * program manager and withdraws them at shutdown, numbers the shadow textures of a pass and checks
 * its texture unit count. Warming up programs does nothing here, and shadow texture calls are
 * refused with an exception.
 */
#include "VeskRenderSystem.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

namespace Vesk
{
RenderSystem::~RenderSystem() = default;

void RenderSystem::_initialise()
{
    // The manager has to exist by now: without one the syntaxes are skipped, and nothing here
    // registers them later.
    if (GpuProgramManager* manager = GpuProgramManager::getSingletonPtr())
        for (const String& syntax : getCapabilities().syntaxes)
            manager->_addSupportedSyntax(syntax);
}

void RenderSystem::warmUpPrograms(const std::vector<const Pass*>&, const ProgramWarmUpProgress&) {}

void RenderSystem::_shutdown()
{
    // Reads the capabilities again, so they must still list the syntaxes that were registered.
    if (GpuProgramManager* manager = GpuProgramManager::getSingletonPtr())
        for (const String& syntax : getCapabilities().syntaxes)
            manager->_removeSupportedSyntax(syntax);
}

void RenderSystem::_beginShadowTexture(size_t index, const ShadowTextureConfig&)
{
    // A render system that does have shadow textures must supply its own begin and end.
    VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                "render system '" + getName() + "' has no shadow textures (shadow texture " +
                    std::to_string(index) + " was asked for)",
                "RenderSystem::_beginShadowTexture");
}

void RenderSystem::_endShadowTexture(size_t index)
{
    VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                "render system '" + getName() + "' has no shadow textures (shadow texture " +
                    std::to_string(index) + ")",
                "RenderSystem::_endShadowTexture");
}

std::vector<int> RenderSystem::getShadowTextureIndices(const Pass& pass)
{
    std::vector<int> indices;
    int nextShadow = 0;
    // One entry per unit, in unit order; the counter advances on shadow units only. Units shadow,
    // plain, shadow give 0, -1, 1.
    for (const TextureUnitState* unit : pass.getTextureUnitStates())
        indices.push_back(unit->getContentType() == TextureUnitState::CONTENT_SHADOW ? nextShadow++
                                                                                     : -1);
    return indices;
}

void RenderSystem::checkTextureUnitBudget(const Pass& pass, bool programmable) const
{
    const size_t needed = pass.getNumTextureUnitStates();
    // Passes with programs and fixed-function passes have separate limits, and using a limit in
    // full is allowed.
    const unsigned short offered =
        programmable ? getCapabilities().numProgramTextureUnits : getCapabilities().numTextureUnits;
    if (needed <= offered)
        return;
    String where = "pass " + std::to_string(pass.getIndex());
    if (!pass.getName().empty())
        where += " '" + pass.getName() + "'";
    // A pass without a technique, or a technique without a material, just shortens the message.
    if (const Technique* technique = pass.getParent())
        if (const Material* material = technique->getParent())
            where += " of material '" + material->getName() + "'";
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                where + " needs " + std::to_string(needed) + " texture units; render system '" +
                    getName() + "' offers " + std::to_string(offered) + " to " +
                    (programmable ? "passes with programs" : "fixed-function passes"),
                "RenderSystem::checkTextureUnitBudget");
}
} // namespace Vesk
