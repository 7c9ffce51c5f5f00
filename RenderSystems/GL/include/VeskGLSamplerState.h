#pragma once
// Per-unit sampling state. Every texture unit of the render system has its own GL sampler
// object; binding a pass's texture unit writes the unit's filtering, anisotropy, mipmap bias,
// addressing and border colour into it, so one texture can be sampled differently by two units.

#include "VeskTextureUnitState.h"

#include <vector>

namespace Vesk
{
class GLTexture;

class GLSamplerBank
{
public:
    /// Creates one sampler object per unit (needs a current context).
    explicit GLSamplerBank(unsigned int unitCount);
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

private:
    std::vector<unsigned int> mSamplers;
    std::vector<unsigned int> mBoundTargets;
    float mMaxAnisotropy = 1;
};

} // namespace Vesk
