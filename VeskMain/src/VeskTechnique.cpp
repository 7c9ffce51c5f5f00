/*
 * Holds the ordered passes of one technique of a material and owns them: they are created, copied
 * and deleted here. A pass is told its index, so position in the list and stored index must be
 * kept equal whenever the list changes. Support, loading and unloading are passed on to the
 * passes.
 */
#include "VeskTechnique.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"

namespace Vesk
{
Technique::Technique(Material* parent)
    : mParent(parent), mSchemeName(MaterialManager::DEFAULT_SCHEME_NAME)
{
}

// Delegating first leaves a complete, empty technique for the assignment to fill.
Technique::Technique(Material* parent, const Technique& other) : Technique(parent)
{
    *this = other;
}

// Copies the passes deeply and leaves mParent alone, so the technique stays with its own material.
Technique& Technique::operator=(const Technique& other)
{
    // Without this test, removeAllPasses would delete the very passes about to be copied.
    if (this == &other)
        return *this;
    mName = other.mName;
    mSchemeName = other.mSchemeName;
    mLodIndex = other.mLodIndex;
    removeAllPasses();
    for (const Pass* pass : other.mPasses)
        mPasses.push_back(new Pass(this, static_cast<unsigned short>(mPasses.size()), *pass));
    return *this;
}

Technique::~Technique()
{
    removeAllPasses();
}

Pass* Technique::createPass()
{
    auto* pass = new Pass(this, static_cast<unsigned short>(mPasses.size()));
    mPasses.push_back(pass);
    return pass;
}

Pass* Technique::getPass(unsigned short index) const
{
    if (index >= mPasses.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Pass index " + std::to_string(index) + " is out of range: technique of '" +
                        (mParent ? mParent->getName() : String()) + "' has " +
                        std::to_string(mPasses.size()) + " passes",
                    "Technique::getPass");
    return mPasses[index];
}

// An unknown name gives nullptr, whereas a bad index throws.
Pass* Technique::getPass(const String& name) const
{
    for (Pass* pass : mPasses)
        if (pass->getName() == name)
            return pass;
    return nullptr;
}

void Technique::removePass(unsigned short index)
{
    if (index >= mPasses.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Pass index " + std::to_string(index) + " is out of range: technique has " +
                        std::to_string(mPasses.size()) + " passes",
                    "Technique::removePass");
    delete mPasses[index];
    mPasses.erase(mPasses.begin() + index);
    // The passes behind the removed one have moved down by one and must learn their new index.
    // Pointers to the removed pass are dangling from here on.
    for (size_t i = index; i < mPasses.size(); ++i)
        mPasses[i]->_notifyIndex(static_cast<unsigned short>(i));
}

void Technique::removeAllPasses()
{
    for (Pass* pass : mPasses)
        delete pass;
    mPasses.clear();
}

bool Technique::isSupported() const
{
    // A technique without passes counts as supported.
    for (const Pass* pass : mPasses)
        if (!pass->isSupported())
            return false;
    return true;
}

bool Technique::isTransparent() const
{
    // The first pass decides alone, and an empty technique is not transparent.
    return !mPasses.empty() && mPasses.front()->isTransparent();
}

void Technique::_load()
{
    for (Pass* pass : mPasses)
        pass->_load();
}

void Technique::_unload()
{
    for (Pass* pass : mPasses)
        pass->_unload();
}
} // namespace Vesk
