/*
 * Walks two materials side by side, from material to techniques, passes and texture units, and
 * collects a line of text for each value that differs. Every level first records its own path,
 * then compares its own values, then descends into the children both sides have. The path and the
 * result list are shared state: the comparison helper reads the path and appends to the list, so a
 * level must finish its own comparisons before it descends. Differing child counts are reported as
 * a difference, and the surplus children are not visited.
 */
#pragma once
// Every engine value of a material that a material script can set, compared field by field, so
// a round trip through export proves the values survived rather than that the exporter agrees
// with itself. Each difference reads "where: what: before / after".

#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace VeskTest
{
// An instance serves a single comparison and is created only inside differences(), so no path or
// result carries over from one call to the next.
class MaterialValues
{
public:
    /// The differences between two materials; empty when every value is equal.
    static std::vector<std::string> differences(const Vesk::Material& a, const Vesk::Material& b)
    {
        MaterialValues values;
        values.material(a, b);
        return values.mDifferences;
    }

private:
    // The branches are chosen at compile time, so a type only has to support the one that applies
    // to it. A type that is neither an enum, a colour nor a matrix needs a stream operator.
    template <class T> static std::string text(const T& value)
    {
        std::ostringstream os;
        // Enums are printed as their number, which also works for scoped enums that have no
        // implicit conversion to an integer.
        if constexpr (std::is_enum_v<T>)
            os << static_cast<long>(value);
        else if constexpr (std::is_same_v<T, Vesk::ColourValue>)
            os << value.r << ' ' << value.g << ' ' << value.b << ' ' << value.a;
        else if constexpr (std::is_same_v<T, Vesk::Matrix4>)
        {
            // Prints the 16 elements row by row, with a space before each one except the first.
            for (size_t row = 0; row < 4; ++row)
                for (size_t column = 0; column < 4; ++column)
                    os << (row || column ? " " : "") << value[row][column];
        }
        else
            os << value;
        return os.str();
    }

    // Both values must have the same type, and only operator== is required of it. Floats are
    // compared exactly, with no tolerance, and a NaN counts as different even from itself. The
    // text uses the stream's default six significant digits, so two floats that differ only beyond
    // that are reported but look alike, as in "0.1 / 0.1".
    template <class T> void same(const char* what, const T& a, const T& b)
    {
        if (!(a == b))
            mDifferences.push_back(mWhere + ": " + what + ": " + text(a) + " / " + text(b));
    }

    void material(const Vesk::Material& a, const Vesk::Material& b)
    {
        // Paths are built from the first material's name, even when the second one is named
        // differently.
        mWhere = a.getName();
        same("name", a.getName(), b.getName());
        same("receive shadows", a.getReceiveShadows(), b.getReceiveShadows());
        same("transparency casts shadows", a.getTransparencyCastsShadows(),
             b.getTransparencyCastsShadows());
        // This has to precede the loop: technique() overwrites mWhere and does not restore it, so
        // a later comparison here would be reported under the last technique or a deeper level.
        same("techniques", a.getNumTechniques(), b.getNumTechniques());
        // With 3 techniques against 2, the count is reported as "3 / 2" and the loop compares
        // indices 0 and 1 only.
        for (unsigned short t = 0; t < std::min(a.getNumTechniques(), b.getNumTechniques()); ++t)
            technique(*a.getTechnique(t), *b.getTechnique(t),
                      a.getName() + "/technique " + std::to_string(t));
    }

    // The caller supplies the full path, such as "Brick/technique 0", and this method extends it
    // for each pass.
    void technique(const Vesk::Technique& a, const Vesk::Technique& b, const std::string& where)
    {
        mWhere = where;
        same("name", a.getName(), b.getName());
        same("scheme", a.getSchemeName(), b.getSchemeName());
        same("lod index", a.getLodIndex(), b.getLodIndex());
        same("passes", a.getNumPasses(), b.getNumPasses());
        // Passes are paired by index, so one inserted at the front makes every later pair compare
        // unrelated passes.
        for (unsigned short p = 0; p < std::min(a.getNumPasses(), b.getNumPasses()); ++p)
            pass(*a.getPass(p), *b.getPass(p), where + "/pass " + std::to_string(p));
    }

    void pass(const Vesk::Pass& a, const Vesk::Pass& b, const std::string& where)
    {
        mWhere = where;
        same("name", a.getName(), b.getName());
        same("ambient", a.getAmbient(), b.getAmbient());
        same("diffuse", a.getDiffuse(), b.getDiffuse());
        same("specular", a.getSpecular(), b.getSpecular());
        // Labelled "emissive" in the report although it is read through the self illumination
        // getter.
        same("emissive", a.getSelfIllumination(), b.getSelfIllumination());
        same("shininess", a.getShininess(), b.getShininess());
        same("tracking", a.getVertexColourTracking(), b.getVertexColourTracking());
        same("lighting", a.getLightingEnabled(), b.getLightingEnabled());
        same("max lights", a.getMaxSimultaneousLights(), b.getMaxSimultaneousLights());
        same("start light", a.getStartLight(), b.getStartLight());
        same("iterate per light", a.getIteratePerLight(), b.getIteratePerLight());
        same("lights per iteration", a.getLightCountPerIteration(), b.getLightCountPerIteration());
        same("one light type", a.getRunOnlyForOneLightType(), b.getRunOnlyForOneLightType());
        same("light type", a.getOnlyLightType(), b.getOnlyLightType());
        same("fog override", a.getFogOverride(), b.getFogOverride());
        same("fog mode", a.getFogMode(), b.getFogMode());
        same("fog colour", a.getFogColour(), b.getFogColour());
        same("fog density", a.getFogDensity(), b.getFogDensity());
        same("fog start", a.getFogStart(), b.getFogStart());
        same("fog end", a.getFogEnd(), b.getFogEnd());
        same("source blend", a.getSourceBlendFactor(), b.getSourceBlendFactor());
        same("destination blend", a.getDestBlendFactor(), b.getDestBlendFactor());
        same("depth check", a.getDepthCheckEnabled(), b.getDepthCheckEnabled());
        same("depth write", a.getDepthWriteEnabled(), b.getDepthWriteEnabled());
        same("depth function", a.getDepthFunction(), b.getDepthFunction());
        same("depth bias", a.getDepthBiasConstant(), b.getDepthBiasConstant());
        same("depth slope bias", a.getDepthBiasSlopeScale(), b.getDepthBiasSlopeScale());
        same("alpha reject function", a.getAlphaRejectFunction(), b.getAlphaRejectFunction());
        // Converted to int so that it prints as a number; a stream would write an unsigned char of
        // 65 as the letter A.
        same("alpha reject value", int(a.getAlphaRejectValue()), int(b.getAlphaRejectValue()));
        same("colour write", a.getColourWriteEnabled(), b.getColourWriteEnabled());
        same("culling", a.getCullingMode(), b.getCullingMode());
        same("manual culling", a.getManualCullingMode(), b.getManualCullingMode());
        same("shading", a.getShadingMode(), b.getShadingMode());
        same("polygon mode", a.getPolygonMode(), b.getPolygonMode());
        // The name is asked for only when a program is set. A pass without one counts as an empty
        // name, so losing "wall_VS" reads "wall_VS / " with nothing after the slash.
        same("vertex program", a.hasVertexProgram() ? a.getVertexProgramName() : "",
             b.hasVertexProgram() ? b.getVertexProgramName() : "");
        same("fragment program", a.hasFragmentProgram() ? a.getFragmentProgramName() : "",
             b.hasFragmentProgram() ? b.getFragmentProgramName() : "");
        same("texture units", a.getNumTextureUnitStates(), b.getNumTextureUnitStates());
        // Paths reach their full depth here, for example "Brick/technique 0/pass 1/unit 0".
        for (unsigned short u = 0;
             u < std::min(a.getNumTextureUnitStates(), b.getNumTextureUnitStates()); ++u)
            unit(*a.getTextureUnitState(u), *b.getTextureUnitState(u),
                 where + "/unit " + std::to_string(u));
    }

    // Used for both the colour and the alpha blend mode. The prefix keeps their reports apart, as
    // in "colour blend source 1" and "alpha blend source 1".
    void blend(const char* what, const Vesk::LayerBlendModeEx& a, const Vesk::LayerBlendModeEx& b)
    {
        const std::string prefix = what;
        // The joined label is a temporary that lives until the end of the statement. That is long
        // enough, because same() copies the text into its message and does not keep the pointer.
        same((prefix + " type").c_str(), a.blendType, b.blendType);
        same((prefix + " operation").c_str(), a.operation, b.operation);
        same((prefix + " source 1").c_str(), a.source1, b.source1);
        same((prefix + " source 2").c_str(), a.source2, b.source2);
        same((prefix + " colour 1").c_str(), a.colourArg1, b.colourArg1);
        same((prefix + " colour 2").c_str(), a.colourArg2, b.colourArg2);
        same((prefix + " alpha 1").c_str(), a.alphaArg1, b.alphaArg1);
        same((prefix + " alpha 2").c_str(), a.alphaArg2, b.alphaArg2);
        same((prefix + " factor").c_str(), a.factor, b.factor);
    }

    void unit(const Vesk::TextureUnitState& a, const Vesk::TextureUnitState& b,
              const std::string& where)
    {
        mWhere = where;
        same("name", a.getName(), b.getName());
        same("texture", a.getTextureName(), b.getTextureName());
        same("texture type", a.getTextureType(), b.getTextureType());
        same("content type", a.getContentType(), b.getContentType());
        same("binding type", a.getBindingType(), b.getBindingType());
        same("coordinate set", a.getTextureCoordSet(), b.getTextureCoordSet());
        // Each axis is compared separately, so the report names the axis that changed.
        same("address u", a.getTextureAddressingMode().u, b.getTextureAddressingMode().u);
        same("address v", a.getTextureAddressingMode().v, b.getTextureAddressingMode().v);
        same("address w", a.getTextureAddressingMode().w, b.getTextureAddressingMode().w);
        same("border colour", a.getTextureBorderColour(), b.getTextureBorderColour());
        same("min filter", a.getTextureFiltering(Vesk::FT_MIN),
             b.getTextureFiltering(Vesk::FT_MIN));
        same("mag filter", a.getTextureFiltering(Vesk::FT_MAG),
             b.getTextureFiltering(Vesk::FT_MAG));
        same("mip filter", a.getTextureFiltering(Vesk::FT_MIP),
             b.getTextureFiltering(Vesk::FT_MIP));
        same("anisotropy", a.getTextureAnisotropy(), b.getTextureAnisotropy());
        same("mipmap bias", a.getTextureMipmapBias(), b.getTextureMipmapBias());
        blend("colour blend", a.getColourBlendMode(), b.getColourBlendMode());
        blend("alpha blend", a.getAlphaBlendMode(), b.getAlphaBlendMode());
        same("u scroll", a.getTextureUScroll(), b.getTextureUScroll());
        same("v scroll", a.getTextureVScroll(), b.getTextureVScroll());
        same("u scale", a.getTextureUScale(), b.getTextureUScale());
        same("v scale", a.getTextureVScale(), b.getTextureVScale());
        // Compared as a plain number in radians, which the generic text conversion can print.
        same("rotation", a.getTextureRotate().valueRadians(), b.getTextureRotate().valueRadians());
        same("transform", a.getExplicitTextureTransform(), b.getExplicitTextureTransform());
        // Reports a lost or added effect even when the pairs compared below all match.
        same("effects", a.getEffects().size(), b.getEffects().size());
        // Both containers are walked in step until the shorter one ends, pairing effects by
        // position. If the first has types 0 and 3 and the second only 3, the pair compared is 0
        // against 3, so a type difference follows the size difference.
        auto effectB = b.getEffects().begin();
        for (auto effectA = a.getEffects().begin();
             effectA != a.getEffects().end() && effectB != b.getEffects().end();
             ++effectA, ++effectB)
        {
            // Only the mapped values are compared; the key is covered by the type stored inside
            // the effect.
            const auto& x = effectA->second;
            const auto& y = effectB->second;
            same("effect type", x.type, y.type);
            same("effect subtype", x.subtype, y.subtype);
            same("effect argument 1", x.arg1, y.arg1);
            same("effect argument 2", x.arg2, y.arg2);
            same("effect wave", x.waveType, y.waveType);
            same("effect base", x.base, y.base);
            same("effect frequency", x.frequency, y.frequency);
            same("effect phase", x.phase, y.phase);
            same("effect amplitude", x.amplitude, y.amplitude);
        }
    }

    // Path of the object being compared, put in front of every difference. Each level sets it on
    // entry.
    std::string mWhere;
    // Differences in the order they were found, which follows the walk from the material down to
    // its units.
    std::vector<std::string> mDifferences;
};
} // namespace VeskTest
