/*
 * Turns the parsed node tree of a material script into live materials, techniques, passes and
 * texture units. The manager at the end picks a translator from a block's class and its parent's
 * class. That translator creates its object, stores a raw pointer to it in the node's context, and
 * only then walks the children, because nested translators find their owner through that context.
 * Property lines go through PropertyReader, which checks counts, types and words and reports what
 * does not fit. Setters are called after a line's checks have passed, so a rejected line leaves
 * its object as it was and the walk goes on.
 */
#include "VeskMaterialScriptTranslators.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskSceneScriptTranslator.h"
#include "VeskScriptCompiler.h"
#include "VeskTechnique.h"

namespace Vesk
{
namespace
{
using namespace MaterialScriptWords;

// Joins the words for an error message, with a comma between them and "or" before the last: three
// entries give "a, b or c", two give "a or b", and one stands alone because the first-entry test
// comes before the last-entry test.
template <class Value, size_t N> String listWords(const ScriptWord<Value> (&table)[N])
{
    String list;
    for (size_t i = 0; i < N; ++i)
        list += (i == 0 ? "" : (i + 1 == N ? " or " : ", ")) + String(table[i].word);
    return list;
}

// Gathers the words as the plain pointer list that didYouMean takes. The characters are not
// copied, so the table has to outlive the vector.
template <class Value, size_t N>
std::vector<const char*> wordsOf(const ScriptWord<Value> (&table)[N])
{
    std::vector<const char*> words;
    for (const ScriptWord<Value>& entry : table)
        words.push_back(entry.word);
    return words;
}

/// Reads the values of one property and reports, with the property's file and line, what does
/// not fit.
class PropertyReader
{
public:
    // Keeps a reference to the property but its own copies of the name and value list. Build it
    // for the length of one property read and do not store it beyond the node it was given.
    PropertyReader(ScriptCompiler* compiler, const PropertyAbstractNode& property)
        : mCompiler(compiler), mProperty(property), mName(property.name()),
          mValues(property.values())
    {
    }

    size_t count() const { return mValues.size(); }
    // This and the other indexed readers expect index to be below count(), so callers test the
    // count before they ask for a value.
    String text(size_t index) const { return String(node(index).getValue()); }
    AbstractNode node(size_t index) const { return mValues.at(index); }
    AbstractNodeList::const_iterator iterator(size_t index) const
    {
        return ScriptTranslator::getNodeAt(mValues, static_cast<int>(index));
    }
    AbstractNodeList::const_iterator end() const { return mValues.end(); }

    // Puts the quoted property name in front of the message, so callers pass only the complaint:
    // "at most 65535" on max_lights comes out as "'max_lights': at most 65535".
    void report(uint32 code, const String& message) const
    {
        mCompiler->addError(code, mProperty.file(), static_cast<int>(mProperty.line()),
                            "'" + mName + "': " + message);
    }

    // Both bounds are inclusive, and the message names the bound that was broken: expectCount(3,
    // 5) on two values says "needs 3 values, has 2". The failure is already reported when this
    // returns false, so callers just return.
    bool expectCount(size_t least, size_t most) const
    {
        if (count() < least)
            report(ScriptCompiler::CE_MOREPARAMETERSEXPECTED,
                   "needs " + std::to_string(least) + " values, has " + std::to_string(count()));
        else if (count() > most)
            report(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED,
                   "takes " + std::to_string(most) + " values, has " + std::to_string(count()));
        return count() >= least && count() <= most;
    }

    // Reports a failure itself, as the other typed readers here do. A caller that gets false
    // should leave without a second report and without using *value.
    bool real(size_t index, Real* value) const
    {
        if (ScriptTranslator::getReal(node(index), value))
            return true;
        report(ScriptCompiler::CE_NUMBEREXPECTED, "'" + text(index) + "' is not a number");
        return false;
    }

    // Fills values[0] onwards from the script values starting at first, and stops at the first bad
    // one, so entries before it are already written when it returns false. The array must have
    // room for count numbers.
    bool reals(size_t first, Real* values, size_t count) const
    {
        for (size_t i = 0; i < count; ++i)
            if (!real(first + i, &values[i]))
                return false;
        return true;
    }

    // Checks the form of the number but not its upper range. Callers that store it in a narrower
    // type test the limit before they cast.
    bool unsignedInt(size_t index, uint32* value) const
    {
        if (ScriptTranslator::getUInt(node(index), value))
            return true;
        report(ScriptCompiler::CE_NUMBEREXPECTED,
               "'" + text(index) + "' is not a whole number of 0 or more");
        return false;
    }

    bool boolean(size_t index, bool* value) const
    {
        if (ScriptTranslator::getBoolean(node(index), value))
            return true;
        report(ScriptCompiler::CE_INVALIDPARAMETERS, "'" + text(index) + "' is not on or off");
        return false;
    }

    // Translates a word to its enum value through the table. The table and the output share the
    // Value parameter, so pairing a table with the wrong enum does not compile. A word that is not
    // found is answered with the full list of allowed words and a spelling hint.
    template <class Value, size_t N>
    bool word(size_t index, const ScriptWord<Value> (&table)[N], Value* value) const
    {
        String read;
        if (!ScriptTranslator::getString(node(index), &read))
        {
            report(ScriptCompiler::CE_STRINGEXPECTED, "a word expected");
            return false;
        }
        if (MaterialScriptWords::find(table, read, value))
            return true;
        report(ScriptCompiler::CE_INVALIDPARAMETERS,
               "'" + read + "' is not " + listWords(table) +
                   ScriptTranslator::didYouMean(read, wordsOf(table)));
        return false;
    }

    /// Exactly one value read as on/off.
    bool flag(bool* value) const { return expectCount(1, 1) && boolean(0, value); }

    /// The values from `first` to the end as a colour of three or four channels.
    bool colour(size_t first, ColourValue* value) const
    {
        // The limits are relative to first but compared with the whole line, so with first at 0
        // the line must hold three or four values. Numbers are checked one by one beforehand, so
        // that a bad one is quoted in the report before getColour takes the range as a whole.
        if (!expectCount(first + 3, first + 4) || !checkNumbers(first, count()))
            return false;
        return ScriptTranslator::getColour(iterator(first), end(), value);
    }

    // Tests the half-open range from first up to, but not including, last, and throws the numbers
    // away. It lets a caller reject a line before it starts to fill its arrays.
    bool checkNumbers(size_t first, size_t last) const
    {
        Real ignored;
        for (size_t i = first; i < last; ++i)
            if (!real(i, &ignored))
                return false;
        return true;
    }

    /// `properties`: the names the block does have, for the hint.
    template <size_t N> void unknown(const String& block, const char* const (&properties)[N]) const
    {
        mCompiler->addError(ScriptCompiler::CE_UNKNOWNPROPERTY, mProperty.file(),
                            static_cast<int>(mProperty.line()),
                            "'" + mName + "' is not a property of " + block +
                                ScriptTranslator::didYouMean(
                                    mName, std::vector<const char*>(properties, properties + N)));
    }
    // For blocks that have no property table to draw a hint from, such as the program references.
    void unknown(const String& block) const
    {
        mCompiler->addError(ScriptCompiler::CE_UNKNOWNPROPERTY, mProperty.file(),
                            static_cast<int>(mProperty.line()),
                            "'" + mName + "' is not a property of " + block);
    }

private:
    ScriptCompiler* mCompiler;
    // Held by reference for the file and line of later reports; readBody keeps the node in a local
    // while the reader is in use.
    const PropertyAbstractNode& mProperty;
    const String mName;
    /// Atoms are contiguous in the tree, so reading the values by index copies nothing.
    const AbstractNodeList mValues;
};

// Finds the object that the enclosing block's translator left in its context. The pointer form of
// any_cast gives null instead of throwing when the context is empty or holds another type, and the
// stored type must be exactly T*. Null therefore covers both no parent and the wrong kind of
// parent.
template <class T> T* parentContext(const AbstractNode& node)
{
    const AbstractNode parent = node.parent();
    if (!parent)
        return nullptr;
    T* const* held = any_cast<T*>(&parent.context());
    return held ? *held : nullptr;
}

/// Walks an object's children: properties to the reader function, objects to their translators
/// (`blocks`: the block names the object holds, for the hint on a mistyped one).
template <class Read>
void readBody(ScriptCompiler* compiler, const ObjectAbstractNode& object,
              const std::vector<const char*>& blocks, Read read)
{
    // Children are handled in script order, so when a property is given twice the later valid line
    // is applied last. The caller must have set the object's context before this loop, since
    // nested blocks are translated from inside it.
    for (const AbstractNode& child : object.children())
    {
        if (child.type() == ANT_PROPERTY)
        {
            const PropertyAbstractNode property = child.asProperty();
            read(property, PropertyReader(compiler, property));
        }
        else
            ScriptTranslator::processNode(compiler, child, blocks);
    }
}

// Translators return straight after this, so neither the misplaced block nor its children create
// anything.
void reportMissingParent(ScriptCompiler* compiler, const ObjectAbstractNode& object)
{
    compiler->addError(ScriptCompiler::CE_OBJECTNOTALLOWED, object.file(),
                       static_cast<int>(object.line()),
                       "'" + String(object.cls()) + "' outside the block that holds it");
}

// ---- pass properties ----

/// ambient, diffuse and emissive: a colour, or vertexcolour to follow the vertex colour.
template <class Set>
void readSurfaceColour(const PropertyReader& reader, Pass& pass, TrackVertexColourType bit, Set set)
{
    // The word counts only when it stands alone. Followed by anything else, the line falls through
    // to the colour reading below and is rejected there.
    if (reader.count() == 1 && reader.text(0) == "vertexcolour")
    {
        // Adds just this channel's bit, so tracking chosen for the other channels stays. The
        // colour stored in the pass is not touched.
        pass.setVertexColourTracking(pass.getVertexColourTracking() | bit);
        return;
    }
    ColourValue colour;
    if (!reader.colour(0, &colour))
        return;
    set(colour);
    // A fixed colour ends tracking for this channel; with the bit left on from an earlier line,
    // the channel would still be marked as following the vertex colour.
    pass.setVertexColourTracking(pass.getVertexColourTracking() & ~bit);
}

/// specular: "vertexcolour [shininess]", "r g b [a] shininess" or "r g b".
void readSpecular(const PropertyReader& reader, Pass& pass)
{
    if (reader.count() >= 1 && reader.text(0) == "vertexcolour")
    {
        Real shininess;
        // shininess stays unset when only the word is given, which is why it is passed on solely
        // under the same count of two.
        if (!reader.expectCount(1, 2) || (reader.count() == 2 && !reader.real(1, &shininess)))
            return;
        pass.setVertexColourTracking(pass.getVertexColourTracking() | TVC_SPECULAR);
        if (reader.count() == 2)
            pass.setShininess(shininess);
        return;
    }
    // All the numbers are checked here, so the reals call below cannot stop halfway and its result
    // need not be tested.
    if (!reader.expectCount(3, 5) || !reader.checkNumbers(0, reader.count()))
        return;
    // The slots are red, green, blue, alpha and shininess. The defaults cover a three-value line,
    // which has neither alpha nor shininess.
    Real values[5] = {0, 0, 0, 1, 0};
    reader.reals(0, values, reader.count());
    // With four values the last one is shininess, not alpha: "1 1 1 32" is first read with 32 in
    // the alpha slot, then 32 moves to slot 4 and alpha goes back to 1. The move must come before
    // the reset, or the shininess would be lost.
    if (reader.count() == 4)
        values[4] = values[3], values[3] = 1;
    pass.setSpecular(ColourValue(values[0], values[1], values[2], values[3]));
    // Plain "r g b" keeps the shininess the pass already has, rather than setting it to the 0 in
    // the array.
    if (reader.count() >= 4)
        pass.setShininess(values[4]);
    pass.setVertexColourTracking(pass.getVertexColourTracking() & ~TVC_SPECULAR);
}

/// iteration once | once_per_light [type] | 1 per_light [type] | 1 per_n_lights N [type]
void readIteration(const PropertyReader& reader, Pass& pass)
{
    if (!reader.expectCount(1, 4))
        return;
    const String& first = reader.text(0);
    if (first == "once")
    {
        if (reader.expectCount(1, 1))
        {
            // Both settings are put back, so this line also undoes an earlier per_light or
            // per_n_lights line in the same pass.
            pass.setIteratePerLight(false);
            pass.setLightCountPerIteration(1);
        }
        return;
    }
    // Index at which the optional light type would stand: 1 after once_per_light, 2 after "1
    // per_light", 3 after "1 per_n_lights N". The shared code below uses it both to check the
    // length and to find the type.
    size_t typeAt = 1;
    uint32 lightsPerIteration = 1;
    if (first != "once_per_light")
    {
        // Whatever is not one of the two leading words has to be the repeat count, so a mistyped
        // word is reported as not being a whole number.
        uint32 repeat;
        if (!reader.unsignedInt(0, &repeat))
            return;
        if (repeat != 1)
        {
            reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                          "passes run once per iteration; the count must be 1");
            return;
        }
        if (!reader.expectCount(2, 4))
            return;
        if (reader.text(1) == "per_n_lights")
        {
            if (!reader.expectCount(3, 4) || !reader.unsignedInt(2, &lightsPerIteration))
                return;
            if (lightsPerIteration == 0)
            {
                reader.report(ScriptCompiler::CE_INVALIDPARAMETERS, "at least one light");
                return;
            }
            // The pass keeps the count in 16 bits: 65536 would silently become 0 lights.
            if (lightsPerIteration > 0xffff)
            {
                reader.report(ScriptCompiler::CE_INVALIDPARAMETERS, "at most 65535");
                return;
            }
            typeAt = 3;
        }
        else if (reader.text(1) == "per_light")
            typeAt = 2;
        else
        {
            reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                          "'" + reader.text(1) + "' is not per_light or per_n_lights");
            return;
        }
    }
    // The earlier count checks only made it possible to read the leading values; this one fixes
    // the length. For "1 per_n_lights 2" typeAt is 3, so three values pass without a type, four
    // pass with one, and once_per_light followed by two words fails.
    if (!reader.expectCount(typeAt, typeAt + 1))
        return;
    // The value is a placeholder when no type is written: oneType is then false and is handed over
    // together with it.
    Light::LightTypes type = Light::LT_POINT;
    const bool oneType = reader.count() > typeAt;
    if (oneType && !reader.word(typeAt, LIGHT_TYPES, &type))
        return;
    pass.setIteratePerLight(true, oneType, type);
    // The cast loses nothing, as the count is 1 by default or was held between 1 and 65535 above.
    pass.setLightCountPerIteration(static_cast<unsigned short>(lightsPerIteration));
}

/// fog_override false | true [mode r g b density start end]
void readFogOverride(const PropertyReader& reader, Pass& pass)
{
    bool override = false;
    if (!reader.expectCount(1, 8) || !reader.boolean(0, &override))
        return;
    // A lone flag changes just the override. setFog takes all the fog settings at once, so the
    // pass's current ones are read and passed back unchanged.
    if (reader.count() == 1)
    {
        pass.setFog(override, pass.getFogMode(), pass.getFogColour(), pass.getFogDensity(),
                    pass.getFogStart(), pass.getFogEnd());
        return;
    }
    FogMode mode;
    Real values[6];
    // The first check allowed 1 to 8 values, but beyond the lone flag only the full form is valid,
    // so 2 to 7 values are refused here. The six numbers from index 2 are red, green, blue,
    // density, start and end.
    if (!reader.expectCount(8, 8) || !reader.word(1, FOG_MODES, &mode) ||
        !reader.reals(2, values, 6))
        return;
    pass.setFog(override, mode, ColourValue(values[0], values[1], values[2]), values[3], values[4],
                values[5]);
}

void readSceneBlend(const PropertyReader& reader, Pass& pass)
{
    if (!reader.expectCount(1, 2))
        return;
    // One word names a ready-made blend and two words name the source and destination factors. The
    // two forms use separate tables.
    if (reader.count() == 1)
    {
        SceneBlendType type;
        if (reader.word(0, SCENE_BLEND_TYPES, &type))
            pass.setSceneBlending(type);
        return;
    }
    SceneBlendFactor source, destination;
    // The second word is read only if the first was accepted, so a line with two bad words gives
    // one report.
    if (reader.word(0, SCENE_BLEND_FACTORS, &source) &&
        reader.word(1, SCENE_BLEND_FACTORS, &destination))
        pass.setSceneBlending(source, destination);
}

void readPassProperty(const PropertyAbstractNode& property, const PropertyReader& reader,
                      Pass& pass)
{
    const String name(property.name());
    // Scratch space shared by the branches and left uninitialised. A branch may use one of these
    // only after its read has succeeded, which is why setters sit behind the reader calls. values
    // needs two slots for depth_bias.
    bool on;
    uint32 count;
    Real values[2];
    // The three surface colours differ only in tracking bit and setter, so the setter goes in as a
    // lambda and readSurfaceColour decides whether to call it.
    if (name == "ambient")
        readSurfaceColour(reader, pass, TVC_AMBIENT,
                          [&](const ColourValue& c) { pass.setAmbient(c); });
    else if (name == "diffuse")
        readSurfaceColour(reader, pass, TVC_DIFFUSE,
                          [&](const ColourValue& c) { pass.setDiffuse(c); });
    else if (name == "emissive" || name == "self_illumination")
        readSurfaceColour(reader, pass, TVC_EMISSIVE,
                          [&](const ColourValue& c) { pass.setSelfIllumination(c); });
    else if (name == "specular")
        readSpecular(reader, pass);
    else if (name == "shininess")
    {
        if (reader.expectCount(1, 1) && reader.real(0, values))
            pass.setShininess(values[0]);
    }
    else if (name == "lighting")
    {
        if (reader.flag(&on))
            pass.setLightingEnabled(on);
    }
    else if (name == "max_lights" || name == "start_light")
    {
        if (!reader.expectCount(1, 1) || !reader.unsignedInt(0, &count))
            return;
        // The pass setters take 16 bits, so the limit is tested before the cast; 65536 would
        // otherwise arrive as 0.
        if (count > 0xffff)
            reader.report(ScriptCompiler::CE_INVALIDPARAMETERS, "at most 65535");
        else if (name == "max_lights")
            pass.setMaxSimultaneousLights(static_cast<unsigned short>(count));
        else
            pass.setStartLight(static_cast<unsigned short>(count));
    }
    else if (name == "iteration")
        readIteration(reader, pass);
    else if (name == "fog_override")
        readFogOverride(reader, pass);
    else if (name == "scene_blend")
        readSceneBlend(reader, pass);
    else if (name == "depth_check")
    {
        if (reader.flag(&on))
            pass.setDepthCheckEnabled(on);
    }
    else if (name == "depth_write")
    {
        if (reader.flag(&on))
            pass.setDepthWriteEnabled(on);
    }
    else if (name == "depth_func")
    {
        CompareFunction function;
        if (reader.expectCount(1, 1) && reader.word(0, COMPARE_FUNCTIONS, &function))
            pass.setDepthFunction(function);
    }
    else if (name == "depth_bias")
    {
        // The second bias value is optional. reals writes only as many entries as the line has, so
        // the default must be in place before the call.
        values[1] = 0;
        if (reader.expectCount(1, 2) && reader.reals(0, values, reader.count()))
            pass.setDepthBias(values[0], values[1]);
    }
    else if (name == "alpha_rejection")
    {
        CompareFunction function;
        if (!reader.expectCount(2, 2) || !reader.word(0, COMPARE_FUNCTIONS, &function) ||
            !reader.unsignedInt(1, &count))
            return;
        // The reference value is passed as an unsigned char, and 256 would wrap to 0 in the cast.
        if (count > 255)
            reader.report(ScriptCompiler::CE_INVALIDPARAMETERS, "a value from 0 to 255");
        else
            pass.setAlphaRejectSettings(function, static_cast<unsigned char>(count));
    }
    else if (name == "colour_write")
    {
        if (reader.flag(&on))
            pass.setColourWriteEnabled(on);
    }
    else if (name == "cull_hardware")
    {
        CullingMode mode;
        if (reader.expectCount(1, 1) && reader.word(0, HARDWARE_CULLING, &mode))
            pass.setCullingMode(mode);
    }
    else if (name == "cull_software")
    {
        ManualCullingMode mode;
        if (reader.expectCount(1, 1) && reader.word(0, SOFTWARE_CULLING, &mode))
            pass.setManualCullingMode(mode);
    }
    else if (name == "shading")
    {
        ShadeOptions mode;
        if (reader.expectCount(1, 1) && reader.word(0, SHADING_MODES, &mode))
            pass.setShadingMode(mode);
    }
    else if (name == "polygon_mode")
    {
        PolygonMode mode;
        if (reader.expectCount(1, 1) && reader.word(0, POLYGON_MODES, &mode))
            pass.setPolygonMode(mode);
    }
    else
        reader.unknown("pass", PASS_PROPERTIES);
}

// ---- texture unit properties ----

/// colour_op_ex / alpha_op_ex: operation source1 source2 [manual factor] [manual values...]
/// The factor comes first for blend_manual; then one manual value (three channels for colour,
/// one for alpha) for each source that is src_manual, source1's first.
void readBlendEx(const PropertyReader& reader, TextureUnitState& unit, bool colour)
{
    LayerBlendOperationEx operation;
    LayerBlendSource source1, source2;
    // Ten is the longest legal line: three words, one factor and two manual colours of three
    // channels. This loose check makes indexes 0 to 2 readable; the exact length depends on the
    // words found there.
    if (!reader.expectCount(3, 10) || !reader.word(0, BLEND_OPERATIONS, &operation) ||
        !reader.word(1, BLEND_SOURCES, &source1) || !reader.word(2, BLEND_SOURCES, &source2))
        return;
    const size_t channels = colour ? 3 : 1;
    const size_t manualSources = (source1 == LBS_MANUAL ? 1 : 0) + (source2 == LBS_MANUAL ? 1 : 0);
    // For colour, a blend_manual with both sources manual needs 3 + 1 + 2 * 3 = 10 values, and for
    // alpha 3 + 1 + 2 * 1 = 6. With no manual part, just the three words are expected.
    const size_t expected = 3 + (operation == LBX_BLEND_MANUAL ? 1 : 0) + manualSources * channels;
    if (!reader.expectCount(expected, expected) || !reader.checkNumbers(3, expected))
        return;
    // Seven slots hold the largest set of numbers, one factor and six channels. If the formula for
    // expected grows, this array has to grow with it.
    Real values[7] = {};
    reader.reals(3, values, expected - 3);
    // Cursor into the numbers, moved on by each part that consumes some. For a colour line with
    // blend_manual, a manual source2 and the numbers 0.5 1 0 0, the factor takes 0.5, the cursor
    // goes to 1, and source2 gets (1, 0, 0).
    size_t at = 0;
    Real factor = 0;
    if (operation == LBX_BLEND_MANUAL)
        factor = values[at++];
    // A source that is not manual keeps white, or 1 for alpha, because the setters below take a
    // manual value for both sources in any case.
    ColourValue colours[2] = {ColourValue::White, ColourValue::White};
    Real alphas[2] = {1, 1};
    const LayerBlendSource sources[2] = {source1, source2};
    for (int i = 0; i < 2; ++i)
    {
        if (sources[i] != LBS_MANUAL)
            continue;
        if (colour)
        {
            colours[i] = ColourValue(values[at], values[at + 1], values[at + 2]);
            at += 3;
        }
        else
            alphas[i] = values[at++];
    }
    if (colour)
        unit.setColourOperationEx(operation, source1, source2, colours[0], colours[1], factor);
    else
        unit.setAlphaOperation(operation, source1, source2, alphas[0], alphas[1], factor);
}

void readTextureUnitProperty(const PropertyAbstractNode& property, const PropertyReader& reader,
                             TextureUnitState& unit)
{
    const String name(property.name());
    uint32 count;
    // Sized for transform, which reads sixteen numbers; the other branches use the first few
    // slots. As with count, nothing is set until a read has succeeded.
    Real values[16];
    if (name == "texture")
    {
        // The type is optional, and a line with the name alone makes a 2D texture.
        TextureType type = TEX_TYPE_2D;
        if (!reader.expectCount(1, 2) ||
            (reader.count() == 2 && !reader.word(1, TEXTURE_TYPES, &type)))
            return;
        unit.setTextureName(reader.text(0), type);
    }
    else if (name == "tex_coord_set")
    {
        if (!reader.expectCount(1, 1) || !reader.unsignedInt(0, &count))
            return;
        if (count >= 8)
            reader.report(ScriptCompiler::CE_INVALIDPARAMETERS, "sets 0 to 7");
        else
            unit.setTextureCoordSet(count);
    }
    else if (name == "tex_address_mode")
    {
        TextureUnitState::TextureAddressingMode modes[3];
        if (!reader.expectCount(1, 3))
            return;
        for (size_t i = 0; i < reader.count(); ++i)
            if (!reader.word(i, ADDRESSING_MODES, &modes[i]))
                return;
        // A single mode goes to the one-argument setter. With two, the third is filled in as
        // TAM_WRAP, so modes[2] is never read unset.
        if (reader.count() == 1)
            unit.setTextureAddressingMode(modes[0]);
        else
            unit.setTextureAddressingMode(
                modes[0], modes[1], reader.count() == 3 ? modes[2] : TextureUnitState::TAM_WRAP);
    }
    else if (name == "tex_border_colour")
    {
        ColourValue colour;
        if (reader.colour(0, &colour))
            unit.setTextureBorderColour(colour);
    }
    else if (name == "filtering")
    {
        // A single word is a shorthand for all the filters; otherwise exactly three are required,
        // so an empty line and a line of two are both refused by the count check below.
        if (reader.count() == 1)
        {
            TextureFilterOptions shorthand;
            if (reader.word(0, FILTERING_SHORTHANDS, &shorthand))
                unit.setTextureFiltering(shorthand);
            return;
        }
        FilterOptions filters[3];
        if (!reader.expectCount(3, 3))
            return;
        for (size_t i = 0; i < 3; ++i)
            if (!reader.word(i, FILTER_OPTIONS, &filters[i]))
                return;
        unit.setTextureFiltering(filters[0], filters[1], filters[2]);
    }
    else if (name == "max_anisotropy")
    {
        if (reader.expectCount(1, 1) && reader.unsignedInt(0, &count))
            unit.setTextureAnisotropy(count);
    }
    else if (name == "mipmap_bias")
    {
        if (reader.expectCount(1, 1) && reader.real(0, values))
            unit.setTextureMipmapBias(values[0]);
    }
    else if (name == "colour_op")
    {
        LayerBlendOperation operation;
        if (reader.expectCount(1, 1) && reader.word(0, SIMPLE_COLOUR_OPERATIONS, &operation))
            unit.setColourOperation(operation);
    }
    else if (name == "colour_op_ex")
        readBlendEx(reader, unit, true);
    else if (name == "alpha_op_ex")
        readBlendEx(reader, unit, false);
    else if (name == "env_map")
    {
        TextureUnitState::EnvMapType type;
        if (!reader.expectCount(1, 1))
            return;
        // Tested ahead of the table lookup, since switching the map off needs no type; type is
        // left unset and unused on this path.
        if (reader.text(0) == "off")
            unit.setEnvironmentMap(false);
        else if (reader.word(0, ENVIRONMENT_MAPS, &type))
            unit.setEnvironmentMap(true, type);
    }
    else if (name == "scroll" || name == "scroll_anim" || name == "scale")
    {
        if (!reader.expectCount(2, 2) || !reader.reals(0, values, 2))
            return;
        if (name == "scroll")
            unit.setTextureScroll(values[0], values[1]);
        else if (name == "scroll_anim")
            unit.setScrollAnimation(values[0], values[1]);
        else
            unit.setTextureScale(values[0], values[1]);
    }
    else if (name == "rotate")
    {
        // The script gives degrees and the setter receives radians, so 90 is passed on as about
        // 1.571. The number of rotate_anim below is handed over without conversion.
        if (reader.expectCount(1, 1) && reader.real(0, values))
            unit.setTextureRotate(Radian(Degree(values[0])));
    }
    else if (name == "rotate_anim")
    {
        if (reader.expectCount(1, 1) && reader.real(0, values))
            unit.setRotateAnimation(values[0]);
    }
    else if (name == "transform")
    {
        if (!reader.expectCount(16, 16) || !reader.reals(0, values, 16))
            return;
        unit.setTextureTransform(Matrix4(values[0], values[1], values[2], values[3], values[4],
                                         values[5], values[6], values[7], values[8], values[9],
                                         values[10], values[11], values[12], values[13], values[14],
                                         values[15]));
    }
    else if (name == "wave_xform")
    {
        TextureUnitState::TextureTransformType transform;
        WaveformType wave;
        // Two words come first, then the four numbers at indexes 2 to 5, passed to the setter in
        // the order they are written.
        if (!reader.expectCount(6, 6) || !reader.word(0, TRANSFORM_TYPES, &transform) ||
            !reader.word(1, WAVEFORMS, &wave) || !reader.reals(2, values, 4))
            return;
        unit.setTransformAnimation(transform, wave, values[0], values[1], values[2], values[3]);
    }
    else if (name == "binding_type")
    {
        TextureUnitState::BindingType type;
        if (reader.expectCount(1, 1) && reader.word(0, BINDING_TYPES, &type))
            unit.setBindingType(type);
    }
    else if (name == "content_type")
    {
        TextureUnitState::ContentType type;
        if (reader.expectCount(1, 1) && reader.word(0, CONTENT_TYPES, &type))
            unit.setContentType(type);
    }
    else
        reader.unknown("texture_unit", TEXTURE_UNIT_PROPERTIES);
}
} // namespace

void MaterialTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const ObjectAbstractNode object = node->asObject();
    const String name(object.name());
    if (name.empty())
    {
        compiler->addError(ScriptCompiler::CE_OBJECTNAMEEXPECTED, object.file(),
                           static_cast<int>(object.line()), "a material needs a name");
        return;
    }
    MaterialManager* materials = MaterialManager::getSingletonPtr();
    if (!materials)
    {
        compiler->addError(ScriptCompiler::CE_REFERENCENOTFOUND, object.file(),
                           static_cast<int>(object.line()),
                           "no material manager to create '" + name + "' in");
        return;
    }
    // The first definition of a name wins. Returning here also skips the children, because they
    // are reached only through readBody, so nothing of the second block leaks into the existing
    // material.
    if (materials->resourceExists(name))
    {
        compiler->addError(ScriptCompiler::CE_OBJECTALREADYDEFINED, object.file(),
                           static_cast<int>(object.line()),
                           "material '" + name + "' exists; this definition is skipped");
        return;
    }
    const String& group = compiler->getResourceGroup().empty()
                              ? ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME
                              : compiler->getResourceGroup();
    MaterialPtr material = materials->create(name, group);
    // Stored as a plain Material*, the exact type the technique translator asks parentContext for.
    // A shared pointer placed here would not match, and every technique would be reported as
    // misplaced. The local material keeps the object alive during the walk.
    object.context() = Any(material.get());
    readBody(compiler, object,
             std::vector<const char*>(std::begin(MATERIAL_BLOCKS), std::end(MATERIAL_BLOCKS)),
             [&](const PropertyAbstractNode& property, const PropertyReader& reader)
             {
                 bool on;
                 if (property.name() == "receive_shadows")
                 {
                     if (reader.flag(&on))
                         material->setReceiveShadows(on);
                 }
                 else if (property.name() == "transparency_casts_shadows")
                 {
                     if (reader.flag(&on))
                         material->setTransparencyCastsShadows(on);
                 }
                 else
                     reader.unknown("material", MATERIAL_PROPERTIES);
             });
}

void TechniqueTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const ObjectAbstractNode object = node->asObject();
    Material* material = parentContext<Material>(object);
    if (!material)
        return reportMissingParent(compiler, object);
    // Created only once the owner is known. An empty name is accepted here, and likewise for
    // passes and texture units, while materials and program references insist on one.
    Technique* technique = material->createTechnique();
    technique->setName(String(object.name()));
    object.context() = Any(technique);
    readBody(compiler, object,
             std::vector<const char*>(std::begin(TECHNIQUE_BLOCKS), std::end(TECHNIQUE_BLOCKS)),
             [&](const PropertyAbstractNode& property, const PropertyReader& reader)
             {
                 uint32 index;
                 if (property.name() == "scheme")
                 {
                     if (reader.expectCount(1, 1))
                         technique->setSchemeName(reader.text(0));
                 }
                 else if (property.name() == "lod_index")
                 {
                     if (!reader.expectCount(1, 1) || !reader.unsignedInt(0, &index))
                         return;
                     // The technique's setter is given 16 bits, so larger indexes are refused
                     // instead of being cut down by the cast.
                     if (index > 0xffff)
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS, "at most 65535");
                     else
                         technique->setLodIndex(static_cast<unsigned short>(index));
                 }
                 else
                     reader.unknown("technique", TECHNIQUE_PROPERTIES);
             });
}

void PassTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const ObjectAbstractNode object = node->asObject();
    Technique* technique = parentContext<Technique>(object);
    if (!technique)
        return reportMissingParent(compiler, object);
    Pass* pass = technique->createPass();
    pass->setName(String(object.name()));
    // Texture units and program references inside this block look up this Pass*, so it has to be
    // stored before the body is read.
    object.context() = Any(pass);
    readBody(compiler, object,
             std::vector<const char*>(std::begin(PASS_BLOCKS), std::end(PASS_BLOCKS)),
             [&](const PropertyAbstractNode& property, const PropertyReader& reader)
             { readPassProperty(property, reader, *pass); });
}

void TextureUnitTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const ObjectAbstractNode object = node->asObject();
    Pass* pass = parentContext<Pass>(object);
    if (!pass)
        return reportMissingParent(compiler, object);
    TextureUnitState* unit = pass->createTextureUnitState();
    unit->setName(String(object.name()));
    object.context() = Any(unit);
    // The block list is empty because a texture unit holds no blocks; getTranslator has no entry
    // with texture_unit as the parent.
    readBody(compiler, object, {},
             [&](const PropertyAbstractNode& property, const PropertyReader& reader)
             { readTextureUnitProperty(property, reader, *unit); });
}

void GpuProgramRefTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const ObjectAbstractNode object = node->asObject();
    Pass* pass = parentContext<Pass>(object);
    if (!pass)
        return reportMissingParent(compiler, object);
    const String name(object.name());
    const String cls(object.cls());
    if (name.empty())
    {
        compiler->addError(ScriptCompiler::CE_OBJECTNAMEEXPECTED, object.file(),
                           static_cast<int>(object.line()), "'" + cls + "' needs a name");
        return;
    }
    // An exception from setting the program becomes a script error at this block's line, so one
    // bad reference does not end the translation of the rest of the script.
    try
    {
        // The else branch can stand for fragment programs because getTranslator sends just the two
        // reference classes here. A third class would need its own branch.
        if (cls == "vertex_program_ref")
            pass->setVertexProgram(name);
        else
            pass->setFragmentProgram(name);
    }
    catch (const Exception& e)
    {
        compiler->addError(ScriptCompiler::CE_REFERENCENOTFOUND, object.file(),
                           static_cast<int>(object.line()),
                           "program '" + name + "': " + e.getDescription());
        return;
    }
    // A reference takes no properties, so each one found in its body is reported as unknown. No
    // context is set, as no nested block would look for it.
    readBody(compiler, object, {},
             [&](const PropertyAbstractNode&, const PropertyReader& reader)
             { reader.unknown(cls); });
}

BuiltinScriptTranslatorManager::BuiltinScriptTranslatorManager()
    : mSceneTranslator(std::make_unique<SceneScriptTranslator>())
{
}

// Defaulted here, where SceneScriptTranslator is a complete type, which the unique_ptr member
// needs in order to delete it.
BuiltinScriptTranslatorManager::~BuiltinScriptTranslatorManager() = default;

size_t BuiltinScriptTranslatorManager::getNumTranslators() const
{
    // Counts translators, not block names: material, scene, technique, pass, texture unit and one
    // shared by both program references. Keep it in step with getTranslator.
    return 6;
}

// Chooses by the block's class together with its parent's class, so a pass placed directly in a
// material gets null even though the word is known. The returned translators belong to this
// manager and must not be deleted by the caller.
ScriptTranslator* BuiltinScriptTranslatorManager::getTranslator(const AbstractNodePtr& node)
{
    if (!node || node->type() != ANT_OBJECT)
        return nullptr;
    const std::string_view cls = node->getValue();
    const AbstractNode parent = node->parent();
    // Without a parent the block is at the top level of the script, where only material and scene
    // are accepted.
    if (!parent)
    {
        if (cls == "material")
            return &mMaterialTranslator;
        if (cls == "scene")
            return mSceneTranslator.get();
        return nullptr;
    }
    const std::string_view parentClass = parent.getValue();
    if (cls == "technique" && parentClass == "material")
        return &mTechniqueTranslator;
    if (cls == "pass" && parentClass == "technique")
        return &mPassTranslator;
    if (parentClass == "pass")
    {
        if (cls == "texture_unit")
            return &mTextureUnitTranslator;
        if (cls == "vertex_program_ref" || cls == "fragment_program_ref")
            return &mProgramRefTranslator;
    }
    return nullptr;
}
} // namespace Vesk
