#include "VeskShaderScriptTranslator.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderScriptGrammar.h"

#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskScriptCompiler.h"
#include "VeskTechnique.h"

#include <algorithm>
#include <limits>

namespace Vesk::Vantle
{
namespace
{
/// Gives the section's technique the scheme its script names. A technique's `scheme` line may
/// follow its passes, and the technique takes it only once translation reaches that line:
/// registering with the scheme the technique has so far would give the section's stages to
/// another technique, and an export (which writes the scheme first) would read back
/// differently. The technique's translator sets the same scheme again when it gets there.
void takeScriptedScheme(const ObjectAbstractNode& passNode, Technique& technique)
{
    if (const ObjectAbstractNode techniqueNode = passNode.parent().asObject())
        for (const AbstractNode& child : techniqueNode.children())
            if (const PropertyAbstractNode property = child.asProperty();
                property && property.name() == "scheme" && property.values().size() == 1)
                technique.setSchemeName(String(property.values().front().getValue()));
}
} // namespace

void SGScriptTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const AbstractNode parent = node->parent();
    if (parent && parent.type() == ANT_OBJECT && parent.asObject().cls() == "pass")
        translatePass(compiler, node);
}

void SGScriptTranslator::translatePass(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const ObjectAbstractNode section = node->asObject();
    // The engine's any-cast raises InvalidParametersException for a context of another type;
    // the engine reports it at the section.
    Pass* pass = any_cast<Pass*>(section.parent().context());
    Technique* technique = pass->getParent();
    Material* material = technique->getParent();
    const String& materialName = material->getName();
    const String dstScheme =
        section.name().empty() ? ShaderGenerator::DEFAULT_SCHEME_NAME : String(section.name());

    takeScriptedScheme(section.parent().asObject(), *technique);
    if (!mGenerator.createShaderBasedTechnique(materialName, technique->getSchemeName(), dstScheme))
        return;

    // The registration above put the material's technique entry into the scheme, so the pass's
    // custom render state exists; the checks only keep a stage from leaking if it did not.
    const unsigned short passIndex = pass->getIndex();
    auto customRenderState = [&]
    {
        mGenerator.createScheme(dstScheme);
        return mGenerator.getRenderState(dstScheme, materialName, passIndex);
    };

    for (const AbstractNode& child : section.children())
    {
        if (child.type() != ANT_PROPERTY)
        {
            processNode(compiler, child);
            continue;
        }
        PropertyAbstractNode property = child.asProperty();
        PropertyAbstractNode* prop = &property;
        if (prop->name() == ScriptGrammar::LIGHT_COUNT_LINE.keyword)
        {
            const std::optional<ScriptGrammar::Reading> line =
                ScriptGrammar::read(compiler, prop, ScriptGrammar::LIGHT_COUNT_LINE);
            if (!line)
                continue;
            // Counts beyond what a pass holds are bounded when the pass is built.
            int lightCount[3];
            for (int type = 0; type < 3; ++type)
                lightCount[type] = static_cast<int>(
                    std::min<uint32>(line->whole(type), std::numeric_limits<int>::max()));
            if (RenderState* renderState = customRenderState())
            {
                renderState->setLightCount(lightCount);
                renderState->setLightCountAutoUpdate(false);
            }
            continue;
        }
        // A stage no render state takes goes back to its factory. A line no factory took and
        // none reported is reported here: nothing of the section passes without a word.
        const size_t errorsBefore = compiler->getErrorCount();
        SubRenderStateInstance subRenderState(
            mGenerator.createSubRenderState(compiler, prop, pass));
        if (!subRenderState)
        {
            if (compiler->getErrorCount() == errorsBefore)
                ScriptGrammar::reportUnclaimed(
                    compiler, *prop,
                    [&](const String& type)
                    { return mGenerator.getSubRenderStateFactory(type) != nullptr; });
            continue;
        }
        if (RenderState* renderState = customRenderState())
            renderState->addTemplateSubRenderState(subRenderState.release());
    }
}
} // namespace Vesk::Vantle
