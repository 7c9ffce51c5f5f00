/*
 * Adjusts how materials are written out: techniques made by the shader generator are left out, and
 * the generator's own attributes are added to the passes it knows. Before a material is written
 * its pass entries are gathered into mSGPassList, each pass looks itself up there when its writing
 * ends, and the list is dropped afterwards. The list is therefore meaningful only between the
 * material's pre-write and post-write events.
 */
#include "VeskShaderMaterialSerializerListener.h"

#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskTechnique.h"

namespace Vesk::Vantle
{
void SGMaterialSerializerListener::materialEventRaised(MaterialSerializer*,
                                                       MaterialSerializer::SerializeEvent event,
                                                       bool&, const Material* mat)
{
    switch (event)
    {
    case MaterialSerializer::MSE_PRE_WRITE:
    {
        // The manager's material, not the const one being written: the pass entries are found
        // through the user bindings of its passes.
        MaterialPtr material = MaterialManager::getSingleton().getByName(
            mat->getName(), ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
        // A plain pointer that does not keep the material alive once the local MaterialPtr is
        // gone.
        mSourceMaterial = material.get();
        // Cleared before the lookup result is tested, so an unknown name leaves an empty list and
        // not the entries of an earlier material.
        mSGPassList.clear();
        if (mSourceMaterial)
            createSGPassList(mSourceMaterial, mSGPassList);
        return;
    }
    case MaterialSerializer::MSE_POST_WRITE:
        mSourceMaterial = nullptr;
        mSGPassList.clear();
        return;
    case MaterialSerializer::MSE_WRITE_BEGIN:
    case MaterialSerializer::MSE_WRITE_END:
        return;
    }
}

void SGMaterialSerializerListener::techniqueEventRaised(MaterialSerializer*,
                                                        MaterialSerializer::SerializeEvent event,
                                                        bool& skip, const Technique* tech)
{
    // Skipping is decided before the technique is written; for a technique without the generator's
    // key, skip keeps the value it came with.
    if (event != MaterialSerializer::MSE_PRE_WRITE)
        return;
    // Generated techniques are rebuilt from their sources at run time.
    if (tech->getUserObjectBindings().getUserAny(ShaderGenerator::SGTechnique::UserKey).has_value())
        skip = true;
}

void SGMaterialSerializerListener::passEventRaised(MaterialSerializer* ser,
                                                   MaterialSerializer::SerializeEvent event, bool&,
                                                   const Pass* pass)
{
    if (event != MaterialSerializer::MSE_WRITE_END)
        return;
    // A pass without an entry is normal, and nothing extra is written for it.
    if (ShaderGenerator::SGPass* passEntry = getShaderGeneratedPass(pass))
        mGenerator.serializePassAttributes(ser, passEntry);
}

// Appends in technique order and then pass order, without clearing the list first; the caller does
// that. Passes with no value under the key are passed over.
void SGMaterialSerializerListener::createSGPassList(Material* mat,
                                                    ShaderGenerator::SGPassList& passList)
{
    for (unsigned short t = 0; t < mat->getNumTechniques(); ++t)
    {
        Technique* technique = mat->getTechnique(t);
        for (unsigned short p = 0; p < technique->getNumPasses(); ++p)
        {
            const Any& passEntry = technique->getPass(p)->getUserObjectBindings().getUserAny(
                ShaderGenerator::SGPass::UserKey);
            // A value of another type under the key raises the engine's any-cast error.
            if (passEntry.has_value())
                passList.push_back(any_cast<ShaderGenerator::SGPass*>(passEntry));
        }
    }
}

// Matches by address, not by name or index, so a copy of a pass with equal settings is not found.
// Returns null when no entry has this pass as its source.
ShaderGenerator::SGPass* SGMaterialSerializerListener::getShaderGeneratedPass(const Pass* srcPass)
{
    for (ShaderGenerator::SGPass* passEntry : mSGPassList)
        if (passEntry->getSrcPass() == srcPass)
            return passEntry;
    return nullptr;
}
} // namespace Vesk::Vantle
