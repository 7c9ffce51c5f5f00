/*
 * Keeps one GL sampler object per texture unit and brings it in line with a TextureUnitState using
 * as few GL calls as it can. Both bind overloads reduce their texture to a target, a handle and an
 * identity, and bindUnit compares these and the sampling settings with the unit's UnitState. That
 * record stands in for GL's own state, so code elsewhere that changes a unit's texture or sampler
 * binding has to put it back. Desktop GL binds through direct state access, while ES goes through
 * the active unit.
 */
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
// A mode is used directly as an index, so the table must have an entry for every value up to
// TAM_BORDER.
static_assert(std::size(kAddressingModes) == TextureUnitState::TAM_BORDER + 1,
              "one GL wrap mode per addressing mode");
} // namespace

GLSamplerBank::GLSamplerBank(unsigned int unitCount, bool es)
    : mSamplers(unitCount, 0), mUnits(unitCount), mES(es)
{
    if (es)
        glGenSamplers(GLsizei(unitCount), mSamplers.data());
    else
        glCreateSamplers(GLsizei(unitCount), mSamplers.data());
    // A driver that does not know this enum raises a GL error and leaves the variable at 1.
    // Calling glGetError also takes that error off, so later checks do not report it, and
    // mMaxAnisotropy keeps its default of 1.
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

// Joins the two engine filters into GL's single minification value. Without mipmaps the mip filter
// is ignored: linear with a linear mip filter gives GL_LINEAR_MIPMAP_LINEAR for a texture with
// mipmaps and GL_LINEAR for one without. Anisotropic counts as linear in both places, as its
// degree is a separate sampler parameter.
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

namespace
{
// Compares and records in one step: true means that `held` now has the new value and the caller
// must send it to GL. Skipping the GL call after a true result would leave the record ahead of the
// sampler.
template <typename T> bool differs(T& held, T wanted)
{
    if (held == wanted)
        return false;
    held = wanted;
    return true;
}
} // namespace

// A texture without a GL handle, such as one that is not loaded, is treated like null. The serial
// serves as identity rather than the handle because GL may give a deleted texture's name to a new
// one.
void GLSamplerBank::bind(unsigned int unit, const TextureUnitState& state, const GLTexture* texture)
{
    const bool loaded = texture && texture->getGLHandle();
    bindUnit(unit, state, loaded ? texture->getGLTarget() : 0, loaded ? texture->getGLHandle() : 0,
             loaded ? texture->getGLSerial() : 0, loaded && texture->getNumMipmaps() > 0);
}

// These textures have no serial, so they get kUnknownTexture, which makes bindUnit bind them on
// every call.
void GLSamplerBank::bind(unsigned int unit, const TextureUnitState& state, unsigned int glTarget,
                         unsigned int glHandle, bool hasMipmaps)
{
    bindUnit(unit, state, glHandle ? glTarget : 0, glHandle, glHandle ? kUnknownTexture : 0,
             hasMipmaps);
}

void GLSamplerBank::bindUnit(unsigned int unit, const TextureUnitState& state, unsigned int target,
                             unsigned int handle, uint64 identity, bool hasMipmaps)
{
    mLastBindCalls = 0;
    if (unit >= mSamplers.size())
        return;
    UnitState& held = mUnits[unit];
    const GLuint sampler = mSamplers[unit];
    // The record starts at -1, which is no GL filter, so the first bind of a unit writes its
    // filters. The same start value forces the first write of the wrap modes.
    if (differs(held.minFilter, toGLMinFilter(state.getTextureFiltering(FT_MIN),
                                              state.getTextureFiltering(FT_MIP), hasMipmaps)))
    {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, held.minFilter);
        ++mLastBindCalls;
    }
    if (differs(held.magFilter, toGLMagFilter(state.getTextureFiltering(FT_MAG))))
    {
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, held.magFilter);
        ++mLastBindCalls;
    }
    const bool anisotropic = state.getTextureFiltering(FT_MIN) == FO_ANISOTROPIC ||
                             state.getTextureFiltering(FT_MAG) == FO_ANISOTROPIC;
    // Without an anisotropic filter the degree goes back to 1, which switches off what an earlier
    // material set. With a driver limit of 8, a requested 16 becomes 8 and a requested 0 becomes
    // 1.
    const float anisotropy =
        anisotropic ? std::clamp(float(state.getTextureAnisotropy()), 1.0f, mMaxAnisotropy) : 1.0f;
    if (mMaxAnisotropy > 1 && differs(held.anisotropy, anisotropy))
    {
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
        ++mLastBindCalls;
    }
    // The record starts at 0, the default of a new GL sampler, so a unit that uses no bias makes
    // no call for it.
    if (!mES && differs(held.mipmapBias, float(state.getTextureMipmapBias())))
    {
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, held.mipmapBias);
        ++mLastBindCalls;
    }
    const TextureUnitState::UVWAddressingMode& addressing = state.getTextureAddressingMode();
    const GLenum wrapNames[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    const TextureUnitState::TextureAddressingMode modes[3] = {addressing.u, addressing.v,
                                                              addressing.w};
    for (int axis = 0; axis < 3; ++axis)
        if (differs(held.wrap[axis], toGLAddressing(modes[axis])))
        {
            glSamplerParameteri(sampler, wrapNames[axis], held.wrap[axis]);
            ++mLastBindCalls;
        }
    const ColourValue& border = state.getTextureBorderColour();
    const float borderColour[4] = {border.r, border.g, border.b, border.a};
    if (!std::equal(std::begin(borderColour), std::end(borderColour), std::begin(held.border)))
    {
        std::copy(std::begin(borderColour), std::end(borderColour), std::begin(held.border));
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, held.border);
        ++mLastBindCalls;
    }

    // Runs when the unit changes target or loses its texture. For example, going from a cube map
    // to a 2D texture clears the cube map binding first. Setting the recorded texture to 0 makes
    // the test below see any new texture as a change.
    if (held.target && held.target != target)
    {
        // A texture of another target stays bound to its own target of the unit otherwise.
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(held.target, 0);
        held.texture = 0;
        mLastBindCalls += 2;
    }
    held.target = target;
    // differs must come first in this condition: it records the identity even when the second test
    // would be enough to bind.
    if (differs(held.texture, identity) || identity == kUnknownTexture)
    {
        if (!mES)
        {
            glBindTextureUnit(unit, handle);
            ++mLastBindCalls;
        }
        else if (target)
        {
            // ES has no glBindTextureUnit. A unit left without a texture was unbound above.
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(target, handle);
            mLastBindCalls += 2;
        }
    }
    if (!held.samplerBound)
    {
        glBindSampler(unit, sampler);
        held.samplerBound = true;
        ++mLastBindCalls;
    }
}

// Clears the record together with the GL bindings, so the next bind of such a unit binds its
// texture and sampler again. The sampler parameters stay recorded, as unbinding a sampler object
// does not change its contents.
void GLSamplerBank::unbindFrom(unsigned int firstUnit)
{
    for (unsigned int unit = firstUnit; unit < mSamplers.size(); ++unit)
    {
        UnitState& held = mUnits[unit];
        if (!held.target)
            continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(held.target, 0);
        glBindSampler(unit, 0);
        held.target = 0;
        held.texture = 0;
        held.samplerBound = false;
    }
}

} // namespace Vesk
