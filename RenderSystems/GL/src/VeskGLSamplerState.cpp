#include "VeskGLSamplerState.h"

#include "VeskGLPrerequisites.h"
#include "VeskGLTexture.h"

#include <algorithm>
#include <iterator>

#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

namespace Vesk
{
namespace
{
// Indexed by TextureUnitState::TextureAddressingMode.
const GLint kAddressingModes[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                  GL_CLAMP_TO_BORDER};
static_assert(std::size(kAddressingModes) == TextureUnitState::TAM_BORDER + 1,
              "one GL wrap mode per addressing mode");
} // namespace

GLSamplerBank::GLSamplerBank(unsigned int unitCount)
    : mSamplers(unitCount, 0), mBoundTargets(unitCount, 0)
{
    glCreateSamplers(GLsizei(unitCount), mSamplers.data());
    GLfloat maxAnisotropy = 1;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maxAnisotropy);
    if (glGetError() == GL_NO_ERROR && maxAnisotropy >= 1)
        mMaxAnisotropy = maxAnisotropy;
}

GLSamplerBank::~GLSamplerBank()
{
    glDeleteSamplers(GLsizei(mSamplers.size()), mSamplers.data());
}

int GLSamplerBank::toGLAddressing(TextureUnitState::TextureAddressingMode mode)
{
    return kAddressingModes[std::size_t(mode)];
}

int GLSamplerBank::toGLMinFilter(FilterOptions minFilter, FilterOptions mipFilter, bool hasMipmaps)
{
    const bool linear = minFilter == FO_LINEAR || minFilter == FO_ANISOTROPIC;
    if (!hasMipmaps)
        return linear ? GL_LINEAR : GL_NEAREST;
    switch (mipFilter)
    {
    case FO_NONE:
        return linear ? GL_LINEAR : GL_NEAREST;
    case FO_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case FO_LINEAR:
    case FO_ANISOTROPIC:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return GL_LINEAR;
}

int GLSamplerBank::toGLMagFilter(FilterOptions magFilter)
{
    switch (magFilter)
    {
    case FO_NONE:
    case FO_POINT:
        return GL_NEAREST;
    case FO_LINEAR:
    case FO_ANISOTROPIC:
        return GL_LINEAR;
    }
    return GL_LINEAR;
}

void GLSamplerBank::bind(unsigned int unit, const TextureUnitState& state, const GLTexture* texture)
{
    bind(unit, state, texture ? texture->getGLTarget() : 0, texture ? texture->getGLHandle() : 0,
         texture && texture->getNumMipmaps() > 0);
}

void GLSamplerBank::bind(unsigned int unit, const TextureUnitState& state, unsigned int glTarget,
                         unsigned int glHandle, bool hasMipmaps)
{
    if (unit >= mSamplers.size())
        return;
    const GLuint sampler = mSamplers[unit];
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        toGLMinFilter(state.getTextureFiltering(FT_MIN),
                                      state.getTextureFiltering(FT_MIP), hasMipmaps));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        toGLMagFilter(state.getTextureFiltering(FT_MAG)));
    const bool anisotropic = state.getTextureFiltering(FT_MIN) == FO_ANISOTROPIC ||
                             state.getTextureFiltering(FT_MAG) == FO_ANISOTROPIC;
    const float anisotropy =
        anisotropic ? std::clamp(float(state.getTextureAnisotropy()), 1.0f, mMaxAnisotropy) : 1.0f;
    if (mMaxAnisotropy > 1)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, state.getTextureMipmapBias());
    const TextureUnitState::UVWAddressingMode& addressing = state.getTextureAddressingMode();
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, toGLAddressing(addressing.u));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, toGLAddressing(addressing.v));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, toGLAddressing(addressing.w));
    const ColourValue& border = state.getTextureBorderColour();
    const GLfloat borderColour[4] = {border.r, border.g, border.b, border.a};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColour);

    const GLuint target = glHandle ? glTarget : 0;
    if (mBoundTargets[unit] && mBoundTargets[unit] != target)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(mBoundTargets[unit], 0);
    }
    glBindTextureUnit(unit, glHandle);
    glBindSampler(unit, sampler);
    mBoundTargets[unit] = target;
}

void GLSamplerBank::unbindFrom(unsigned int firstUnit)
{
    for (unsigned int unit = firstUnit; unit < mSamplers.size(); ++unit)
    {
        if (!mBoundTargets[unit])
            continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(mBoundTargets[unit], 0);
        glBindSampler(unit, 0);
        mBoundTargets[unit] = 0;
    }
}

} // namespace Vesk
