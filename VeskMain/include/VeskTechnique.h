#pragma once
// One way of rendering a material: a scheme name and an ordered list of passes.

#include "VeskMemoryAllocatorConfig.h"
#include "VeskUserObjectBindings.h"

namespace Vesk
{
class Technique : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    using Passes = std::vector<Pass*>;

    explicit Technique(Material* parent);
    /// A deep copy of `other` (see operator=) belonging to the given material.
    Technique(Material* parent, const Technique& other);
    Technique(const Technique&) = delete;
    /// Replaces this technique's passes by copies of `other`'s passes (every setting, texture
    /// unit and program reference) and copies its name, scheme and LOD index. This technique
    /// keeps its parent and its own user object bindings.
    Technique& operator=(const Technique& other);
    ~Technique();

    Material* getParent() const { return mParent; }
    void setName(const String& name) { mName = name; }
    const String& getName() const { return mName; }
    /// Material scheme the technique belongs to; MaterialManager::DEFAULT_SCHEME_NAME at start.
    void setSchemeName(const String& schemeName) { mSchemeName = schemeName; }
    const String& getSchemeName() const { return mSchemeName; }
    void setLodIndex(unsigned short index) { mLodIndex = index; }
    unsigned short getLodIndex() const { return mLodIndex; }

    Pass* createPass();
    /// The pass at an index; an index beyond the passes raises InvalidParametersException.
    Pass* getPass(unsigned short index) const;
    /// The first pass of that name, or null.
    Pass* getPass(const String& name) const;
    unsigned short getNumPasses() const { return static_cast<unsigned short>(mPasses.size()); }
    /// Deletes the pass at an index; later passes move down (their indexes follow).
    void removePass(unsigned short index);
    void removeAllPasses();
    const Passes& getPasses() const { return mPasses; }

    /// False when one of its passes is not supported.
    bool isSupported() const;
    bool isTransparent() const;
    /// Loads the programs of every pass.
    void _load();
    /// Drops what the passes loaded for rendering (texture references); the technique stays
    /// usable and reloads on demand.
    void _unload();

    UserObjectBindings& getUserObjectBindings() { return mUserObjectBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mUserObjectBindings; }

private:
    Material* mParent;
    String mName;
    String mSchemeName;
    unsigned short mLodIndex = 0;
    Passes mPasses;
    UserObjectBindings mUserObjectBindings;
};
} // namespace Vesk
