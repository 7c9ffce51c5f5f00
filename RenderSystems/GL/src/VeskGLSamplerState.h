#pragma once
// Per-unit sampling state. Every texture unit of the render system has its own GL sampler
// object; binding a pass's texture unit writes the unit's filtering, anisotropy, mipmap bias,
// addressing and border colour into it, so one texture can be sampled differently by two units.
// The bank remembers what each unit holds and changes only the parameters and bindings that
// differ from it, so drawing many objects of one material costs no sampler calls.

#include "VeskTextureUnitState.h"

#include <vector>

namespace Vesk
{
class GLTexture;

class GLSamplerBank
{
public:
    /// Creates one sampler object per unit (needs a current context; `es`: an OpenGL ES one,
    /// which has no direct state access and no mipmap bias in samplers, so there the bias is
    /// not applied).
    explicit GLSamplerBank(unsigned int unitCount, bool es = false);
    ~GLSamplerBank();
    GLSamplerBank(const GLSamplerBank&) = delete;
    GLSamplerBank& operator=(const GLSamplerBank&) = delete;

    /// Binds `texture` (null: nothing) and the unit's sampling settings to texture unit `unit`.
    /// A texture without mipmaps ignores the mip filter.
    void bind(unsigned int unit, const TextureUnitState& state, const GLTexture* texture);
    /// The same for a texture object the render system made itself (a shadow texture).
    void bind(unsigned int unit, const TextureUnitState& state, unsigned int glTarget,
              unsigned int glHandle, bool hasMipmaps);
    /// Unbinds textures and samplers of the units from `firstUnit` on.
    void unbindFrom(unsigned int firstUnit);

    /// The largest anisotropy the driver allows (1 without anisotropic filtering).
    float getMaxAnisotropy() const { return mMaxAnisotropy; }

    static int toGLAddressing(TextureUnitState::TextureAddressingMode mode);
    static int toGLMinFilter(FilterOptions minFilter, FilterOptions mipFilter, bool hasMipmaps);
    static int toGLMagFilter(FilterOptions magFilter);

    /// GL calls the last bind() made (for tests and benchmarks).
    unsigned int getLastBindCallCount() const { return mLastBindCalls; }

private:
    /// What a unit's sampler object and binding hold.
    struct UnitState
    {
        int minFilter = -1;
        int magFilter = -1;
        float anisotropy = -1;
        float mipmapBias = 0;
        int wrap[3] = {-1, -1, -1};
        float border[4] = {-1, -1, -1, -1};
        // GLTexture::getGLSerial of the bound texture, 0 for none, kUnknownTexture for one
        // the render system made itself (bound again every time).
        uint64 texture = 0;
        unsigned int target = 0;
        bool samplerBound = false;
    };

    static constexpr uint64 kUnknownTexture = ~uint64(0);

    void bindUnit(unsigned int unit, const TextureUnitState& state, unsigned int target,
                  unsigned int handle, uint64 identity, bool hasMipmaps);

    std::vector<unsigned int> mSamplers;
    std::vector<UnitState> mUnits;
    bool mES;
    float mMaxAnisotropy = 1;
    unsigned int mLastBindCalls = 0;
};

} // namespace Vesk
