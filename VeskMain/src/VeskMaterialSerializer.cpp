/*
 * Turns materials into script text gathered in one string buffer, which exportQueued then hands to
 * the file system as a whole. queueForExport sets the defaults mode and starts a walk from the
 * material through its techniques, passes and texture units, with indented lines added through
 * writeAttribute. Attributes that equal a default are mostly left out unless defaults are asked
 * for, and small helpers turn numbers, colours, enum values and names into script words. Listeners
 * hear of each level as it starts and ends and can veto it before any of it is written. Buffer and
 * mode are shared by the whole walk, so queue first and export afterwards.
 */
#include "VeskMaterialSerializer.h"

#include "VeskException.h"
#include "VeskFileSystem.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialScriptTranslators.h"
#include "VeskPass.h"
#include "VeskStringConverter.h"
#include "VeskTechnique.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Vesk
{
namespace
{
using namespace MaterialScriptWords;

/// Shortest text (six to nine significant digits) that `read` maps back to `value`.
template <class Read> String shortestText(double shown, Real value, Read read)
{
    // Tries one more digit at a time and parses each candidate back, so the text is accepted only
    // once it reproduces the value exactly. A single-precision 0.1 passes at once as 0.1, while
    // one third fails with 6 and 7 digits and comes out as 0.33333334. `read` converts the parsed
    // number to the unit of `value`, so the text itself may be in another unit.
    String text;
    for (int precision = 6; precision <= 17; ++precision)
    {
        std::ostringstream stream;
        stream.precision(precision);
        stream << shown;
        text = stream.str();
        Real parsed;
        if (StringConverter::parse(text, parsed) && read(parsed) == value)
            return text;
    }
    // Reached when no candidate reads back equal, as with a NaN, which is unequal even to itself;
    // the 17-digit text is then the result.
    return text;
}

// The text is in degrees but the check is made in radians, the stored unit, because that is the
// value a reader has to get back. About 1.5707964 radians is 90.0000025 degrees in double
// precision, and the first try shortens it to 90, which is kept if 90 degrees converts to the same
// radians.
String degreesText(const Radian& angle)
{
    return shortestText(static_cast<double>(angle.valueRadians()) * 180.0 / 3.14159265358979323846,
                        angle.valueRadians(),
                        [](Real degrees) { return Radian(Degree(degrees)).valueRadians(); });
}

// Opaque red is "1 0 0" without alpha and "1 0 0 1" with it, so the caller picks the form its
// attribute takes.
String colourText(const ColourValue& colour, bool withAlpha)
{
    String text = MaterialSerializer::formatReal(colour.r) + " " +
                  MaterialSerializer::formatReal(colour.g) + " " +
                  MaterialSerializer::formatReal(colour.b);
    if (withAlpha)
        text += " " + MaterialSerializer::formatReal(colour.a);
    return text;
}

String onOff(bool value)
{
    return value ? "on" : "off";
}

// A value without an entry in its table throws, so a new enum value needs a script word before a
// material that uses it can be exported. The null test has to come before the conversion to
// String, which must not be given a null pointer.
template <class Value, size_t N> String word(const ScriptWord<Value> (&table)[N], Value value)
{
    const char* text = wordOf(table, value);
    if (!text)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "no script word for value " + std::to_string(static_cast<int>(value)),
                    "MaterialSerializer::queueForExport");
    return text;
}

/// The extended blend as colour_op_ex / alpha_op_ex values.
String blendText(const LayerBlendModeEx& blend, bool colour)
{
    // The numbers after the three words have no labels, so their order is fixed: factor, first
    // argument, second argument. Each is present only when its operation or source is manual. A
    // colour blend with all three manual therefore carries 1 + 3 + 3 = 7 numbers, an alpha blend
    // 3.
    String text = word(BLEND_OPERATIONS, blend.operation) + " " +
                  word(BLEND_SOURCES, blend.source1) + " " + word(BLEND_SOURCES, blend.source2);
    if (blend.operation == LBX_BLEND_MANUAL)
        text += " " + MaterialSerializer::formatReal(blend.factor);
    if (blend.source1 == LBS_MANUAL)
        text += " " + (colour ? colourText(blend.colourArg1, false)
                              : MaterialSerializer::formatReal(blend.alphaArg1));
    if (blend.source2 == LBS_MANUAL)
        text += " " + (colour ? colourText(blend.colourArg2, false)
                              : MaterialSerializer::formatReal(blend.alphaArg2));
    return text;
}

/// Blends are equal for the script when every value the script form carries is equal.
bool sameBlend(const LayerBlendModeEx& a, const LayerBlendModeEx& b, bool colour)
{
    // Comparing the texts ignores fields that are not in use: blends that differ only in `factor`
    // count as equal unless the operation is LBX_BLEND_MANUAL.
    return blendText(a, colour) == blendText(b, colour);
}
} // namespace

// The value is already in the unit of the script, so the parsed number is compared with it
// unchanged.
String MaterialSerializer::formatReal(Real value)
{
    return shortestText(static_cast<double>(value), value, [](Real parsed) { return parsed; });
}

String MaterialSerializer::formatWord(const String& word)
{
    // Quotes are used where a bare word would be split or misread: white space, braces, quotes and
    // the two comment starts. An empty word is quoted too, because it would otherwise vanish from
    // its line and let the next value take its place.
    const bool plain = !word.empty() && word.find_first_of(" \t\r\n{}\"") == String::npos &&
                       word.find("//") == String::npos && word.find("/*") == String::npos;
    if (plain)
        return word;
    String quoted = "\"";
    for (char c : word)
    {
        // The escapes keep a quote inside the word from ending it: a "b becomes "a \"b". They
        // apply only to quoted words; a plain word such as a\b was returned above unchanged.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Null and already registered listeners are ignored, so a listener hears an event once however
// often it is added. Calls follow the order of registration. Only the pointer is kept, so the
// listener has to stay alive until it is removed.
void MaterialSerializer::addListener(Listener* listener)
{
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void MaterialSerializer::removeListener(Listener* listener)
{
    // std::remove only moves the remaining pointers forward, and erase then cuts off the tail. A
    // listener that was not registered changes nothing.
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

// The newline goes before the text, not after it, so the buffer ends directly behind the last
// line. writeMaterial relies on this when it starts the first line and when it closes a material.
void MaterialSerializer::writeAttribute(unsigned short level, const String& text)
{
    mBuffer += '\n';
    mBuffer.append(level, '\t');
    mBuffer += text;
}

// One `skip` is handed to the listeners in turn and its final value is the result, so the last
// listener to set it decides. The write methods act on the result for MSE_PRE_WRITE alone and
// ignore it for the other events. The loop walks mListeners directly, so a callback must not add
// or remove listeners. The other overloads work alike.
bool MaterialSerializer::raise(SerializeEvent event, const Material* material)
{
    bool skip = false;
    for (Listener* listener : mListeners)
        listener->materialEventRaised(this, event, skip, material);
    return skip;
}

bool MaterialSerializer::raise(SerializeEvent event, const Technique* technique)
{
    bool skip = false;
    for (Listener* listener : mListeners)
        listener->techniqueEventRaised(this, event, skip, technique);
    return skip;
}

bool MaterialSerializer::raise(SerializeEvent event, const Pass* pass)
{
    bool skip = false;
    for (Listener* listener : mListeners)
        listener->passEventRaised(this, event, skip, pass);
    return skip;
}

bool MaterialSerializer::raise(SerializeEvent event, const TextureUnitState* unit)
{
    bool skip = false;
    for (Listener* listener : mListeners)
        listener->textureUnitStateEventRaised(this, event, skip, unit);
    return skip;
}

// The null check comes before the clearing, so a call without a material leaves the queued text as
// it was. With clearQueued false the material is appended. The defaults mode holds for this call's
// material, so one queue can mix materials written with and without defaults.
void MaterialSerializer::queueForExport(const MaterialPtr& material, bool clearQueued,
                                        bool exportDefaults)
{
    if (!material)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "no material to export",
                    "MaterialSerializer::queueForExport");
    if (clearQueued)
        clearQueue();
    mDefaults = exportDefaults;
    writeMaterial(*material);
}

// The buffer is not emptied here: a second call writes the same text again, and the next
// queueForExport decides through clearQueued whether it stays.
void MaterialSerializer::exportQueued(const String& fileName)
{
    FileSystem::writeFileAtomically(fileName, mBuffer);
}

// Drops whatever was queued before, and leaves this material's text in the buffer afterwards.
void MaterialSerializer::exportMaterial(const MaterialPtr& material, const String& fileName,
                                        bool exportDefaults)
{
    queueForExport(material, true, exportDefaults);
    exportQueued(fileName);
}

// The veto is asked for before the buffer is touched, so a skipped material leaves no trace and
// raises no later event. Otherwise the events of the techniques fall between this material's
// MSE_WRITE_BEGIN and MSE_WRITE_END. The lower levels follow the same pattern, so skipping a
// technique also skips its passes and units.
void MaterialSerializer::writeMaterial(const Material& material)
{
    if (raise(MSE_PRE_WRITE, &material))
        return;
    // Materials are a blank line apart; the first line of the text has no newline before it.
    if (mBuffer.empty())
        mBuffer += "material " + formatWord(material.getName());
    else
        writeAttribute(0, "material " + formatWord(material.getName()));
    writeAttribute(0, "{");
    raise(MSE_WRITE_BEGIN, &material);
    // These defaults are spelled out in the conditions, on for receive_shadows and off for
    // transparency_casts_shadows. They have to agree with what a reader assumes when the line is
    // absent.
    if (mDefaults || !material.getReceiveShadows())
        writeAttribute(1, "receive_shadows " + onOff(material.getReceiveShadows()));
    if (mDefaults || material.getTransparencyCastsShadows())
        writeAttribute(1, "transparency_casts_shadows " +
                              onOff(material.getTransparencyCastsShadows()));
    for (const Technique* technique : material.getTechniques())
        writeTechnique(*technique);
    raise(MSE_WRITE_END, &material);
    writeAttribute(0, "}");
    // Ends the line of the closing brace. The newline that writeAttribute puts before the next
    // material then makes the blank line between the two.
    mBuffer += '\n';
    raise(MSE_POST_WRITE, &material);
}

void MaterialSerializer::writeTechnique(const Technique& technique)
{
    if (raise(MSE_PRE_WRITE, &technique))
        return;
    // An unnamed technique is the bare keyword; formatWord would turn the empty name into a pair
    // of quotes.
    writeAttribute(1, technique.getName().empty() ? String("technique")
                                                  : "technique " + formatWord(technique.getName()));
    writeAttribute(1, "{");
    raise(MSE_WRITE_BEGIN, &technique);
    if (mDefaults || technique.getSchemeName() != MaterialManager::DEFAULT_SCHEME_NAME)
        writeAttribute(2, "scheme " + formatWord(technique.getSchemeName()));
    if (mDefaults || technique.getLodIndex() != 0)
        writeAttribute(2, "lod_index " + std::to_string(technique.getLodIndex()));
    for (const Pass* pass : technique.getPasses())
        writePass(*pass);
    raise(MSE_WRITE_END, &technique);
    writeAttribute(1, "}");
    raise(MSE_POST_WRITE, &technique);
}

void MaterialSerializer::writePass(const Pass& pass)
{
    if (raise(MSE_PRE_WRITE, &pass))
        return;
    // A newly constructed pass without a parent supplies the defaults, so the conditions below
    // follow the Pass constructor by themselves. Leaving a line out works only if the reader
    // starts from the same values.
    const Pass defaults(nullptr, 0);
    const bool all = mDefaults;
    auto line = [&](const String& text) { writeAttribute(3, text); };

    writeAttribute(2,
                   pass.getName().empty() ? String("pass") : "pass " + formatWord(pass.getName()));
    writeAttribute(2, "{");
    raise(MSE_WRITE_BEGIN, &pass);

    const TrackVertexColourType tracking = pass.getVertexColourTracking();
    // The colour first: reading a colour stops the tracking, reading vertexcolour starts it.
    auto surface = [&](const char* name, const ColourValue& colour, const ColourValue& standard,
                       TrackVertexColourType bit)
    {
        // Alpha is added only when it is not 1: (1, 0.5, 0) with alpha 1 gives three numbers, with
        // alpha 0.5 four.
        if (all || colour != standard)
            line(String(name) + " " + colourText(colour, colour.a != 1));
        // Independent of the test above: a tracked colour that differs from its default takes two
        // lines, a tracked default colour only this one.
        if (tracking & bit)
            line(String(name) + " vertexcolour");
    };
    surface("ambient", pass.getAmbient(), defaults.getAmbient(), TVC_AMBIENT);
    surface("diffuse", pass.getDiffuse(), defaults.getDiffuse(), TVC_DIFFUSE);
    // Colour and shininess share a line, so a change in either writes both. Alpha is always
    // included here, which keeps shininess in fifth place.
    if (all || pass.getSpecular() != defaults.getSpecular() ||
        pass.getShininess() != defaults.getShininess())
        line("specular " + colourText(pass.getSpecular(), true) + " " +
             formatReal(pass.getShininess()));
    if (tracking & TVC_SPECULAR)
        line("specular vertexcolour " + formatReal(pass.getShininess()));
    surface("emissive", pass.getSelfIllumination(), defaults.getSelfIllumination(), TVC_EMISSIVE);

    if (all || pass.getLightingEnabled() != defaults.getLightingEnabled())
        line("lighting " + onOff(pass.getLightingEnabled()));
    if (all || pass.getMaxSimultaneousLights() != defaults.getMaxSimultaneousLights())
        line("max_lights " + std::to_string(pass.getMaxSimultaneousLights()));
    if (all || pass.getStartLight() != defaults.getStartLight())
        line("start_light " + std::to_string(pass.getStartLight()));
    // An iterating pass is written whatever the mode. One light per iteration has the short form,
    // while a count of 4 gives "iteration 1 per_n_lights 4". The light type follows only when the
    // pass is limited to one type.
    if (pass.getIteratePerLight())
    {
        String text =
            pass.getLightCountPerIteration() == 1
                ? String("iteration once_per_light")
                : "iteration 1 per_n_lights " + std::to_string(pass.getLightCountPerIteration());
        if (pass.getRunOnlyForOneLightType())
            text +=
                " " + word(LIGHT_TYPES, static_cast<Light::LightTypes>(pass.getOnlyLightType()));
        line(text);
    }
    else if (all)
        line("iteration once");

    // The values are told apart by position alone, so one that differs brings the whole line: a
    // pass that changes only the fog end still writes switch, mode, colour, density and start.
    if (all || pass.getFogOverride() != defaults.getFogOverride() ||
        pass.getFogMode() != defaults.getFogMode() ||
        pass.getFogColour() != defaults.getFogColour() ||
        pass.getFogDensity() != defaults.getFogDensity() ||
        pass.getFogStart() != defaults.getFogStart() || pass.getFogEnd() != defaults.getFogEnd())
        line(String("fog_override ") + (pass.getFogOverride() ? "true " : "false ") +
             word(FOG_MODES, pass.getFogMode()) + " " + colourText(pass.getFogColour(), false) +
             " " + formatReal(pass.getFogDensity()) + " " + formatReal(pass.getFogStart()) + " " +
             formatReal(pass.getFogEnd()));

    if (all || pass.getSourceBlendFactor() != defaults.getSourceBlendFactor() ||
        pass.getDestBlendFactor() != defaults.getDestBlendFactor())
        line("scene_blend " + word(SCENE_BLEND_FACTORS, pass.getSourceBlendFactor()) + " " +
             word(SCENE_BLEND_FACTORS, pass.getDestBlendFactor()));
    if (all || pass.getDepthCheckEnabled() != defaults.getDepthCheckEnabled())
        line("depth_check " + onOff(pass.getDepthCheckEnabled()));
    if (all || pass.getDepthWriteEnabled() != defaults.getDepthWriteEnabled())
        line("depth_write " + onOff(pass.getDepthWriteEnabled()));
    if (all || pass.getDepthFunction() != defaults.getDepthFunction())
        line("depth_func " + word(COMPARE_FUNCTIONS, pass.getDepthFunction()));
    if (all || pass.getDepthBiasConstant() != defaults.getDepthBiasConstant() ||
        pass.getDepthBiasSlopeScale() != defaults.getDepthBiasSlopeScale())
        line("depth_bias " + formatReal(pass.getDepthBiasConstant()) + " " +
             formatReal(pass.getDepthBiasSlopeScale()));
    // A changed reject value is enough to write the line, even while the function is still the
    // default one.
    if (all || pass.getAlphaRejectFunction() != defaults.getAlphaRejectFunction() ||
        pass.getAlphaRejectValue() != defaults.getAlphaRejectValue())
        line("alpha_rejection " + word(COMPARE_FUNCTIONS, pass.getAlphaRejectFunction()) + " " +
             std::to_string(pass.getAlphaRejectValue()));
    if (all || pass.getColourWriteEnabled() != defaults.getColourWriteEnabled())
        line("colour_write " + onOff(pass.getColourWriteEnabled()));
    if (all || pass.getCullingMode() != defaults.getCullingMode())
        line("cull_hardware " + word(HARDWARE_CULLING, pass.getCullingMode()));
    if (all || pass.getManualCullingMode() != defaults.getManualCullingMode())
        line("cull_software " + word(SOFTWARE_CULLING, pass.getManualCullingMode()));
    if (all || pass.getShadingMode() != defaults.getShadingMode())
        line("shading " + word(SHADING_MODES, pass.getShadingMode()));
    if (all || pass.getPolygonMode() != defaults.getPolygonMode())
        line("polygon_mode " + word(POLYGON_MODES, pass.getPolygonMode()));

    if (pass.hasVertexProgram())
    {
        line("vertex_program_ref " + formatWord(pass.getVertexProgramName()));
        line("{");
        line("}");
    }
    if (pass.hasFragmentProgram())
    {
        line("fragment_program_ref " + formatWord(pass.getFragmentProgramName()));
        line("{");
        line("}");
    }

    for (const TextureUnitState* unit : pass.getTextureUnitStates())
        writeTextureUnit(*unit);
    raise(MSE_WRITE_END, &pass);
    writeAttribute(2, "}");
    raise(MSE_POST_WRITE, &pass);
}

void MaterialSerializer::writeTextureUnit(const TextureUnitState& unit)
{
    if (raise(MSE_PRE_WRITE, &unit))
        return;
    // As in writePass, an object without a parent stands for the defaults.
    const TextureUnitState defaults(nullptr);
    const bool all = mDefaults;
    auto line = [&](const String& text) { writeAttribute(4, text); };

    writeAttribute(3, unit.getName().empty() ? String("texture_unit")
                                             : "texture_unit " + formatWord(unit.getName()));
    writeAttribute(3, "{");
    raise(MSE_WRITE_BEGIN, &unit);

    // A 2D unit without a texture name gets no line, even when defaults are asked for. A unit of
    // another type without a name writes "" first, so that the type word stays in second place.
    if (!unit.getTextureName().empty() || unit.getTextureType() != TEX_TYPE_2D)
        line("texture " + formatWord(unit.getTextureName()) +
             (all || unit.getTextureType() != TEX_TYPE_2D
                  ? " " + word(TEXTURE_TYPES, unit.getTextureType())
                  : String()));
    if (all || unit.getTextureCoordSet() != defaults.getTextureCoordSet())
        line("tex_coord_set " + std::to_string(unit.getTextureCoordSet()));
    const TextureUnitState::UVWAddressingMode& address = unit.getTextureAddressingMode();
    if (all || !(address == defaults.getTextureAddressingMode()))
        line("tex_address_mode " + word(ADDRESSING_MODES, address.u) + " " +
             word(ADDRESSING_MODES, address.v) + " " + word(ADDRESSING_MODES, address.w));
    if (all || unit.getTextureBorderColour() != defaults.getTextureBorderColour())
        line("tex_border_colour " + colourText(unit.getTextureBorderColour(), true));
    const FilterType stages[] = {FT_MIN, FT_MAG, FT_MIP};
    // One stage that differs writes all three, because the line names them only by their order:
    // min, mag, mip.
    if (all || std::any_of(std::begin(stages), std::end(stages),
                           [&](FilterType stage) {
                               return unit.getTextureFiltering(stage) !=
                                      defaults.getTextureFiltering(stage);
                           }))
        line("filtering " + word(FILTER_OPTIONS, unit.getTextureFiltering(FT_MIN)) + " " +
             word(FILTER_OPTIONS, unit.getTextureFiltering(FT_MAG)) + " " +
             word(FILTER_OPTIONS, unit.getTextureFiltering(FT_MIP)));
    if (all || unit.getTextureAnisotropy() != defaults.getTextureAnisotropy())
        line("max_anisotropy " + std::to_string(unit.getTextureAnisotropy()));
    if (all || unit.getTextureMipmapBias() != defaults.getTextureMipmapBias())
        line("mipmap_bias " + formatReal(unit.getTextureMipmapBias()));
    if (all || !sameBlend(unit.getColourBlendMode(), defaults.getColourBlendMode(), true))
        line("colour_op_ex " + blendText(unit.getColourBlendMode(), true));
    if (all || !sameBlend(unit.getAlphaBlendMode(), defaults.getAlphaBlendMode(), false))
        line("alpha_op_ex " + blendText(unit.getAlphaBlendMode(), false));

    if (all || unit.getTextureUScroll() != defaults.getTextureUScroll() ||
        unit.getTextureVScroll() != defaults.getTextureVScroll())
        line("scroll " + formatReal(unit.getTextureUScroll()) + " " +
             formatReal(unit.getTextureVScroll()));
    if (all || unit.getTextureUScale() != defaults.getTextureUScale() ||
        unit.getTextureVScale() != defaults.getTextureVScale())
        line("scale " + formatReal(unit.getTextureUScale()) + " " +
             formatReal(unit.getTextureVScale()));
    if (all || unit.getTextureRotate().valueRadians() != defaults.getTextureRotate().valueRadians())
        line("rotate " + degreesText(unit.getTextureRotate()));
    // The sixteen numbers go row by row, so the translation of a matrix lies in the 4th, 8th and
    // 12th.
    if (all || !(unit.getExplicitTextureTransform() == Matrix4::IDENTITY))
    {
        String text = "transform";
        const Matrix4& matrix = unit.getExplicitTextureTransform();
        for (size_t row = 0; row < 4; ++row)
            for (size_t column = 0; column < 4; ++column)
                text += " " + formatReal(matrix[row][column]);
        line(text);
    }

    // Effects: the setters the script uses keep one effect of a kind (two for a scroll at
    // different speeds), so writing each kind once reads back the same effects.
    const TextureUnitState::TextureEffect* environment = nullptr;
    // Scrolls and the environment map are only noted in the loop and written after it. U and V may
    // be separate effects that have to share one line, and a missing environment map is known only
    // once every effect has been seen.
    Real scrollU = 0, scrollV = 0;
    bool scrolls = false;
    for (const auto& [type, effect] : unit.getEffects())
    {
        switch (type)
        {
        case TextureUnitState::ET_ENVIRONMENT_MAP:
            environment = &effect;
            break;
        case TextureUnitState::ET_PROJECTIVE_TEXTURE:
            // The projector is a scene object; scripts have no form for it.
            break;
        // One effect moves both axes, so a speed of 0.1 ends up as "scroll_anim 0.1 0.1". Separate
        // U and V effects of 0.1 and 0.2 give "scroll_anim 0.1 0.2", and U alone leaves V at 0.
        case TextureUnitState::ET_UVSCROLL:
            scrollU = scrollV = effect.arg1;
            scrolls = true;
            break;
        case TextureUnitState::ET_USCROLL:
            scrollU = effect.arg1;
            scrolls = true;
            break;
        case TextureUnitState::ET_VSCROLL:
            scrollV = effect.arg1;
            scrolls = true;
            break;
        case TextureUnitState::ET_ROTATE:
            line("rotate_anim " + formatReal(effect.arg1));
            break;
        // The meaning of `subtype` depends on the effect's type: a transform type here, an
        // EnvMapType for an environment map. The cast is valid only in the matching case.
        case TextureUnitState::ET_TRANSFORM:
            line("wave_xform " +
                 word(TRANSFORM_TYPES,
                      static_cast<TextureUnitState::TextureTransformType>(effect.subtype)) +
                 " " + word(WAVEFORMS, effect.waveType) + " " + formatReal(effect.base) + " " +
                 formatReal(effect.frequency) + " " + formatReal(effect.phase) + " " +
                 formatReal(effect.amplitude));
            break;
        }
    }
    if (environment)
        line("env_map " + word(ENVIRONMENT_MAPS,
                               static_cast<TextureUnitState::EnvMapType>(environment->subtype)));
    else if (all)
        line("env_map off");
    // Unlike env_map, scrolling has no line for "none", so nothing is written without a scroll
    // effect, even with defaults on.
    if (scrolls)
        line("scroll_anim " + formatReal(scrollU) + " " + formatReal(scrollV));

    if (all || unit.getBindingType() != defaults.getBindingType())
        line("binding_type " + word(BINDING_TYPES, unit.getBindingType()));
    if (all || unit.getContentType() != defaults.getContentType())
        line("content_type " + word(CONTENT_TYPES, unit.getContentType()));

    raise(MSE_WRITE_END, &unit);
    writeAttribute(3, "}");
    raise(MSE_POST_WRITE, &unit);
}
} // namespace Vesk
