#include "VeskShaderScriptTranslator.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskScriptCompiler.h"
#include "VeskTechnique.h"

namespace Vesk::Vantle
{
namespace
{
/// `light_count point directional spot`: three integers or nothing.
bool readLightCount(const PropertyAbstractNode& prop, int lightCount[3])
{
    return prop.values().size() == 3 &&
           ScriptTranslator::getInts(prop.values().begin(), prop.values().end(), lightCount, 3);
}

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

    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    takeScriptedScheme(section.parent().asObject(), *technique);
    if (!generator.createShaderBasedTechnique(materialName, technique->getSchemeName(), dstScheme))
        return;

    // The registration above put the material's technique entry into the scheme, so the pass's
    // custom render state exists; the checks only keep a stage from leaking if it did not.
    const unsigned short passIndex = pass->getIndex();
    auto customRenderState = [&]
    {
        generator.createScheme(dstScheme);
        return generator.getRenderState(dstScheme, materialName, passIndex);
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
        if (prop->name() == "light_count")
        {
            int lightCount[3];
            if (!readLightCount(*prop, lightCount))
            {
                compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, prop->file(),
                                   static_cast<int>(prop->line()));
                continue;
            }
            if (RenderState* renderState = customRenderState())
            {
                renderState->setLightCount(lightCount);
                renderState->setLightCountAutoUpdate(false);
            }
            continue;
        }
        // A stage no render state takes goes back to its factory.
        SubRenderStateInstance subRenderState(generator.createSubRenderState(compiler, prop, pass));
        if (!subRenderState)
            continue;
        if (RenderState* renderState = customRenderState())
            renderState->addTemplateSubRenderState(subRenderState.release());
    }
}
} // namespace Vesk::Vantle
