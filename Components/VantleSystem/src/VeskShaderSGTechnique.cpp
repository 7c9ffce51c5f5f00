// The technique entry: a material's source technique copied into a destination technique of
// another scheme, with one pass entry per pass.

#include "VeskShaderGenerator.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderRenderState.h"

#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskTechnique.h"

#include <algorithm>

namespace Vesk::Vantle
{
const String ShaderGenerator::SGTechnique::UserKey = "SGTechnique";

ShaderGenerator::SGTechnique::SGTechnique(SGMaterial* parent, Technique* srcTechnique,
                                          const String& dstTechniqueSchemeName)
    : mParent(parent), mSrcTechnique(srcTechnique), mDstTechnique(nullptr),
      mBuildDstTechnique(true), mDstTechniqueSchemeName(dstTechniqueSchemeName),
      mSrcTechniqueSchemeName(srcTechnique->getSchemeName()),
      mMaterialHandle(srcTechnique->getParent()->getHandle())
{
}

ShaderGenerator::SGTechnique::~SGTechnique()
{
    // The material may be gone already (destroyed by the engine, or replaced by another one of
    // the same name): then its techniques and passes are freed and only the entry's own objects
    // are released.
    MaterialPtr holder;
    Material* material = findMaterial(holder);
    const bool passesValid = detachDestinationTechnique(material, true);
    releasePassEntries(passesValid);
    // The custom render states go after the pass entries that point at them.
    mCustomRenderStates.clear();
}

Material* ShaderGenerator::SGTechnique::findMaterial(MaterialPtr& holder) const
{
    MaterialManager* materials = MaterialManager::getSingletonPtr();
    if (!materials)
        return nullptr;
    // Handles are never reused, so a material created anew under the same name (perhaps at the
    // same address) is not taken for this one.
    holder = materials->getByName(mParent->getMaterialName());
    if (!holder || holder->getHandle() != mMaterialHandle)
        return nullptr;
    return holder.get();
}

bool ShaderGenerator::SGTechnique::holdsSourceTechnique(const Material& material) const
{
    const Material::Techniques& techniques = material.getTechniques();
    return std::find(techniques.begin(), techniques.end(), mSrcTechnique) != techniques.end();
}

bool ShaderGenerator::SGTechnique::isDestinationTechnique(const Technique* technique,
                                                          const Technique* dstTechnique) const
{
    // A technique the application removed may have been freed and its address reused; only
    // the one carrying this entry is the destination technique.
    if (technique != dstTechnique)
        return false;
    const Any& owner = technique->getUserObjectBindings().getUserAny(UserKey);
    const auto* entry = any_cast<SGTechnique*>(&owner);
    return entry && *entry == this;
}

bool ShaderGenerator::SGTechnique::detachDestinationTechnique(Material* material,
                                                              bool unloadAndTouch)
{
    Technique* dstTechnique = mDstTechnique;
    mDstTechnique = nullptr;
    if (!material || !dstTechnique)
        return false;

    for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
    {
        if (!isDestinationTechnique(material->getTechnique(i), dstTechnique))
            continue;
        if (unloadAndTouch)
            dstTechnique->_unload();
        // The material keeps the removed technique's passes until its technique list changes
        // again, so they can still be unbound below.
        material->removeTechnique(i);
        if (unloadAndTouch)
            material->touch();
        return true;
    }
    return false;
}

void ShaderGenerator::SGTechnique::releasePassEntries(bool passesValid)
{
    ProgramManager* programManager = ProgramManager::getSingletonPtr();
    for (const std::unique_ptr<SGPass>& passEntry : mPassEntries)
    {
        // Without valid passes only the program set and the cached programs are released.
        if (programManager && passEntry->getTargetRenderState())
            programManager->releasePrograms(passesValid ? passEntry->getDstPass() : nullptr,
                                            passEntry->getTargetRenderState());
    }
    destroySGPasses();
}

void ShaderGenerator::SGTechnique::buildTargetRenderState()
{
    buildTargetRenderState(ShaderGenerator::getSingleton().getGenerationContext());
}

void ShaderGenerator::SGTechnique::buildTargetRenderState(const GenerationContext& context)
{
    MaterialPtr holder;
    Material* material = findMaterial(holder);

    // The previous destination technique goes; its programs are not released here (a rebuild
    // usually generates the same programs again).
    if (mDstTechnique)
    {
        Technique* previous = mDstTechnique;
        mDstTechnique = nullptr;
        if (material)
        {
            for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
            {
                if (isDestinationTechnique(material->getTechnique(i), previous))
                {
                    material->removeTechnique(i);
                    break;
                }
            }
        }
    }
    destroySGPasses();

    // A destroyed material, or one that no longer holds the source technique, has nothing
    // left to copy.
    if (!material || !holdsSourceTechnique(*material))
        return;

    mDstTechnique = material->createTechnique();
    mDstTechnique->getUserObjectBindings().setUserAny(UserKey, Any(this));
    *mDstTechnique = *mSrcTechnique;
    mDstTechnique->setSchemeName(mDstTechniqueSchemeName);

    createSGPasses();
    for (const std::unique_ptr<SGPass>& passEntry : mPassEntries)
        passEntry->buildTargetRenderState(context);
}

void ShaderGenerator::SGTechnique::acquirePrograms()
{
    for (const std::unique_ptr<SGPass>& passEntry : mPassEntries)
        passEntry->acquirePrograms();
}

void ShaderGenerator::SGTechnique::releasePrograms()
{
    MaterialPtr holder;
    Material* material = findMaterial(holder);
    const bool passesValid = detachDestinationTechnique(material, false);
    releasePassEntries(passesValid);
}

RenderState* ShaderGenerator::SGTechnique::getRenderState(unsigned short passIndex)
{
    if (mCustomRenderStates.size() < static_cast<size_t>(passIndex) + 1)
        mCustomRenderStates.resize(static_cast<size_t>(passIndex) + 1);
    std::unique_ptr<RenderState>& renderState = mCustomRenderStates[passIndex];
    if (!renderState)
        renderState = std::make_unique<RenderState>();
    return renderState.get();
}

void ShaderGenerator::SGTechnique::createSGPasses()
{
    for (unsigned short i = 0; i < mSrcTechnique->getNumPasses(); ++i)
    {
        RenderState* customRenderState =
            i < mCustomRenderStates.size() ? mCustomRenderStates[i].get() : nullptr;
        mPassEntries.push_back(std::make_unique<SGPass>(
            this, mSrcTechnique->getPass(i), mDstTechnique->getPass(i), customRenderState));
    }
}

void ShaderGenerator::SGTechnique::destroySGPasses()
{
    // In creation order, as the list was always emptied.
    for (std::unique_ptr<SGPass>& passEntry : mPassEntries)
        passEntry.reset();
    mPassEntries.clear();
}

} // namespace Vesk::Vantle
