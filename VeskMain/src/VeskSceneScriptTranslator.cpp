/*
 * Turns the parsed nodes of a scene block into a SceneDefinition, and applies such a definition to
 * a SceneManager and a Camera. translate() walks the children of the scene node: property lines
 * are cut by splitLine() and read through a LineReader, while nested blocks go to their own reader
 * functions, which share readBody(). Bad input is reported to the compiler and the walk goes on,
 * so a named scene is handed over even after errors. Checks that compare settings from different
 * blocks wait until the whole scene is read. build() and applyCamera() work later from the stored
 * definition.
 */
#include "VeskSceneScriptTranslator.h"

#include "VeskCamera.h"
#include "VeskControllerManager.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskMesh.h"
#include "VeskSceneManager.h"
#include "VeskScriptCompiler.h"
#include "VeskStringConverter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

namespace Vesk
{
namespace
{
/// A property of a scene block and the fewest values it takes. On a shared line a property name
/// starts the next property only once the current one has its fewest values, so "type spot"
/// stays one property.
struct SceneKeyword
{
    const char* name;
    // Used only to decide where a shared line may be cut. The code that reads the property checks
    // the real count: diffuse has 3 here, yet its reader also takes a fourth channel.
    size_t leastValues;
};
// One value is enough for fog because "fog none" is complete, so "fog none time 2" splits into two
// properties. The other modes are held to seven values in translate().
constexpr SceneKeyword SCENE_PROPERTIES[] = {{"ambient", 3}, {"time", 1}, {"fog", 1}};
constexpr SceneKeyword CAMERA_PROPERTIES[] = {
    {"position", 3}, {"look_at", 3}, {"fov", 1}, {"near", 1}, {"far", 1}};
// The word spot is both a property and a value of type. In "type spot spot 30 45" the first spot
// fills the one value type needs, and the second starts the spot property.
constexpr SceneKeyword LIGHT_PROPERTIES[] = {{"type", 1},    {"position", 3}, {"direction", 3},
                                             {"diffuse", 3}, {"specular", 3}, {"attenuation", 4},
                                             {"spot", 2},    {"power", 1},    {"cast_shadows", 1}};
// With a least of 1, "scale 2 position 0 1 0" is cut after the 2. A scale of two values passes the
// split and is rejected in readObject().
constexpr SceneKeyword OBJECT_PROPERTIES[] = {{"mesh", 1},         {"material", 1},
                                              {"position", 3},     {"scale", 1},
                                              {"tessellation", 1}, {"cast_shadows", 1}};
// Splits need one more distance than their number, so split_points starts at 2, the near and far
// border of a single split.
constexpr SceneKeyword SHADOW_PROPERTIES[] = {
    {"technique", 1},    {"count", 1},        {"size", 1},        {"format", 1},
    {"split_weight", 1}, {"split_points", 2}, {"far_distance", 1}};
/// The smallest size of a scaled axis either way. Lighting normalises normals transformed by the
/// inverse scale, which squares 1 / scale: below this that square can leave the float range (the
/// object then draws unlit), and at 0 the object is flat and has no normals.
constexpr Real kLeastScale = 1e-19f;
/// The blocks a scene holds, for the hint on a mistyped one; the others hold none.
constexpr const char* SCENE_BLOCKS[] = {"camera", "light", "object", "shadows"};
// These names must match the branches on block.cls() in translate(). A new kind of block needs a
// branch there, a name here and a higher count.
static_assert(std::size(SCENE_BLOCKS) == 4);

// Pairs a script word with its enum value. The lookup goes by word, so the order of rows does not
// matter, but the error text in readShadows() spells out the words and must change along with the
// table.
struct ShadowFormatWord
{
    const char* word;
    ShadowTextureFormat format;
};
constexpr ShadowFormatWord SHADOW_FORMATS[] = {{"depth32f", STF_DEPTH32F},
                                               {"depth24", STF_DEPTH24}};
// If the value of STF_DEPTH24 grows, the build stops here until the table has a row for the new
// format.
static_assert(std::size(SHADOW_FORMATS) == STF_DEPTH24 + 1, "one word per shadow format");

// Searched by word in translate(), whose error message lists the same words by hand.
struct FogModeWord
{
    const char* word;
    FogMode mode;
};
constexpr FogModeWord FOG_MODES[] = {
    {"none", FOG_NONE}, {"exp", FOG_EXP}, {"exp2", FOG_EXP2}, {"linear", FOG_LINEAR}};
static_assert(std::size(FOG_MODES) == 4, "one word per fog mode");

// Searched by word in readLight(), whose error message lists the same words by hand.
struct LightTypeWord
{
    const char* word;
    Light::LightTypes type;
};
constexpr LightTypeWord LIGHT_TYPES[] = {{"point", Light::LT_POINT},
                                         {"directional", Light::LT_DIRECTIONAL},
                                         {"spot", Light::LT_SPOTLIGHT}};
static_assert(std::size(LIGHT_TYPES) == 3, "one word per light type");

/// One property of a scene block after a shared line is split at the block's property names.
struct SceneLine
{
    String name;
    // The values after the name; the name itself is not among them, so index 0 is the first value.
    std::vector<AbstractNode> values;
    // Kept for its file and line in error messages. Pieces cut from one shared line carry the same
    // node and so report the same position.
    PropertyAbstractNode node;
};

// Compares text exactly, so case matters. The result points into the table passed in, or is null
// for an unknown word.
template <size_t N>
const SceneKeyword* findKeyword(std::string_view word, const SceneKeyword (&keywords)[N])
{
    for (const SceneKeyword& keyword : keywords)
        if (word == keyword.name)
            return &keyword;
    return nullptr;
}

/// The names of a block's properties, for the hint on a mistyped one.
template <size_t N> std::vector<const char*> namesOf(const SceneKeyword (&keywords)[N])
{
    // Holds pointers to the string literals of the tables, which last as long as the program, so
    // the text is not copied.
    std::vector<const char*> names;
    for (const SceneKeyword& keyword : keywords)
        names.push_back(keyword.name);
    return names;
}

// Cuts one property node into a SceneLine for each property named on it. "near 1 far 50" arrives
// as the property near with the values 1, far and 50, and leaves as near with 1 and far with 50.
template <size_t N>
std::vector<SceneLine> splitLine(const PropertyAbstractNode& property,
                                 const SceneKeyword (&keywords)[N])
{
    // The first piece takes the node's own name even if the block has no such property. That keeps
    // the list from being empty, which lines.back() relies on, and lets the reader report the
    // unknown name.
    std::vector<SceneLine> lines{{String(property.name()), {}, property}};
    const SceneKeyword* current = findKeyword(property.name(), keywords);
    for (const AbstractNode& value : property.values())
    {
        // A quoted word is a value wherever it stands and does not start a property, whatever its
        // spelling.
        const bool quoted = value.asAtom() && value.asAtom().quoted();
        const SceneKeyword* next = quoted ? nullptr : findKeyword(value.getValue(), keywords);
        // After an unknown name, current is null and the next known name starts a new piece, so
        // one typo does not swallow the rest. A known property that is short of values does take
        // the next name: in "position 1 2 fov 60" position ends up with four values and is
        // reported, and fov is not set.
        if (next && (!current || lines.back().values.size() >= current->leastValues))
        {
            lines.push_back({String(value.getValue()), {}, property});
            current = next;
        }
        else
            lines.back().values.push_back(value);
    }
    return lines;
}

/// Reads the values of one line and reports what does not fit, with the line's file and line.
class LineReader
{
public:
    /// `properties`: the names the block does have, for the hint on a mistyped one.
    LineReader(ScriptCompiler* compiler, const SceneLine& line,
               const std::vector<const char*>& properties)
        : mCompiler(compiler), mLine(line), mProperties(properties)
    {
    }

    // Puts the property name in front of the message, so callers pass only what is wrong with the
    // values.
    void report(uint32 code, const String& message) const
    {
        mCompiler->addError(code, mLine.node.file(), static_cast<int>(mLine.node.line()),
                            "'" + mLine.name + "': " + message);
    }

    // Both bounds are inclusive, and a mismatch is already reported when this returns false, so
    // callers just return. With bounds 3 and 3, "position 1 2" gives "needs 3 values, has 2".
    bool expectCount(size_t least, size_t most) const
    {
        const size_t count = mLine.values.size();
        if (count < least)
            report(ScriptCompiler::CE_MOREPARAMETERSEXPECTED,
                   "needs " + std::to_string(least) + " values, has " + std::to_string(count));
        else if (count > most)
            report(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED,
                   "takes " + std::to_string(most) + " values, has " + std::to_string(count));
        return count >= least && count <= most;
    }

    // The index must be below the number of values; nothing here checks it, so callers go through
    // expectCount() first.
    bool real(size_t index, Real* value) const
    {
        if (ScriptTranslator::getReal(mLine.values[index], value))
            return true;
        report(ScriptCompiler::CE_NUMBEREXPECTED,
               "'" + String(mLine.values[index].getValue()) + "' is not a number");
        return false;
    }

    // Stops at the first bad value, which gives one error per line. Values before it have already
    // been written to the array, so a caller that must keep its old setting reads into a local
    // first.
    bool reals(Real* values, size_t count) const
    {
        if (!expectCount(count, count))
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!real(i, &values[i]))
                return false;
        return true;
    }

    bool vector3(Vector3* value) const
    {
        // Reads into a local so that the target changes only when all three numbers are good;
        // "position 1 2 x" leaves the old position whole.
        Real xyz[3];
        if (!reals(xyz, 3))
            return false;
        *value = Vector3(xyz[0], xyz[1], xyz[2]);
        return true;
    }

    /// Three or four channels.
    bool colour(ColourValue* value) const
    {
        if (!expectCount(3, 4))
            return false;
        // Alpha starts at 1 and stays so when three channels are given: "diffuse 1 0.5 0" becomes
        // 1, 0.5, 0, 1.
        Real rgba[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < mLine.values.size(); ++i)
            if (!real(i, &rgba[i]))
                return false;
        *value = ColourValue(rgba[0], rgba[1], rgba[2], rgba[3]);
        return true;
    }

    bool onOff(bool* value) const
    {
        if (!expectCount(1, 1))
            return false;
        if (ScriptTranslator::getBoolean(mLine.values[0], value))
            return true;
        report(ScriptCompiler::CE_INVALIDPARAMETERS, "on or off expected");
        return false;
    }

    // The count is tested first because && then skips the read of values[0] on a line without
    // values.
    bool word(String* value) const
    {
        return expectCount(1, 1) && ScriptTranslator::getString(mLine.values[0], value);
    }

    // Reports a property the block does not have, with a hint drawn from the names it does have.
    void unknown() const
    {
        mCompiler->addError(ScriptCompiler::CE_UNKNOWNPROPERTY, mLine.node.file(),
                            static_cast<int>(mLine.node.line()),
                            "'" + mLine.name + "'" +
                                ScriptTranslator::didYouMean(mLine.name, mProperties));
    }

private:
    ScriptCompiler* mCompiler;
    // Borrowed, like the name list below: both must outlive the reader. The loops that use this
    // class make a new reader for each line and drop it before moving on.
    const SceneLine& mLine;
    const std::vector<const char*>& mProperties;
};

/// `blocks`: the block names `where` does hold, for the hint.
void reportObject(ScriptCompiler* compiler, const AbstractNode& node, const String& where,
                  const std::vector<const char*>& blocks = {})
{
    const String cls(node.getValue());
    compiler->addError(
        ScriptCompiler::CE_OBJECTNOTALLOWED, node.file(), static_cast<int>(node.line()),
        "no object '" + cls + "' in '" + where + "'" + ScriptTranslator::didYouMean(cls, blocks));
}

/// Calls read(line, reader) for every property line of the object; nested objects are
/// reported.
template <size_t N, class Read>
void readBody(ScriptCompiler* compiler, const ObjectAbstractNode& object,
              const SceneKeyword (&keywords)[N], Read read)
{
    // Built once per block, since every LineReader only refers to it.
    const std::vector<const char*> properties = namesOf(keywords);
    for (const AbstractNode& child : object.children())
    {
        // Blocks read here hold properties only. Any other child is reported and skipped, and the
        // lines after it are still read.
        if (child.type() != ANT_PROPERTY)
        {
            reportObject(compiler, child, String(object.cls()));
            continue;
        }
        // The loop keeps the vector returned by splitLine() alive until it ends, which the
        // reader's reference to line depends on. An early return inside read() gives up that one
        // line, not the block.
        for (const SceneLine& line : splitLine(child.asProperty(), keywords))
            read(line, LineReader(compiler, line, properties));
    }
}

// A setting changes only if its line is valid; otherwise it keeps the value it had before.
void readCamera(ScriptCompiler* compiler, const ObjectAbstractNode& object,
                SceneDefinition::CameraSettings& camera)
{
    readBody(compiler, object, CAMERA_PROPERTIES,
             [&](const SceneLine& line, const LineReader& reader)
             {
                 Real value;
                 if (line.name == "position")
                     reader.vector3(&camera.position);
                 else if (line.name == "look_at")
                     reader.vector3(&camera.lookAt);
                 else if (line.name == "fov")
                 {
                     if (!reader.reals(&value, 1))
                         return;
                     // Both ends are excluded because a perspective projection depends on the
                     // tangent of half the angle, which is 0 at 0 degrees and has no finite value
                     // at 180.
                     if (value > 0 && value < 180)
                         camera.fieldOfView = Degree(value);
                     else
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "a field of view between 0 and 180 degrees");
                 }
                 else if (line.name == "near" || line.name == "far")
                 {
                     if (!reader.reals(&value, 1))
                         return;
                     // Only the sign is tested here. The two distances can come in either order,
                     // so translate() compares them after the whole block is read.
                     if (value <= 0)
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "a clip distance greater than 0");
                     else
                         (line.name == "near" ? camera.nearClip : camera.farClip) = value;
                 }
                 else
                     reader.unknown();
             });
}

// Fills in a light that is already in the scene's list. A bad line leaves that one setting alone,
// and the light stays in the scene even if none of its lines can be read.
void readLight(ScriptCompiler* compiler, const ObjectAbstractNode& object, Light& light)
{
    readBody(compiler, object, LIGHT_PROPERTIES,
             [&](const SceneLine& line, const LineReader& reader)
             {
                 Vector3 vector;
                 ColourValue colour;
                 if (line.name == "type")
                 {
                     // An unknown word leaves the type unchanged, and the remaining lines of the
                     // light are still read.
                     String word;
                     if (!reader.word(&word))
                         return;
                     const auto* type =
                         std::find_if(std::begin(LIGHT_TYPES), std::end(LIGHT_TYPES),
                                      [&](const LightTypeWord& t) { return word == t.word; });
                     if (type == std::end(LIGHT_TYPES))
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "'" + word + "' is not point, directional or spot");
                     else
                         light.setType(type->type);
                 }
                 else if (line.name == "position")
                 {
                     if (reader.vector3(&vector))
                         light.setPosition(vector);
                 }
                 else if (line.name == "direction")
                 {
                     if (!reader.vector3(&vector))
                         return;
                     // Compared by component: the squared length of a tiny direction
                     // underflows to 0, and the light normalises any direction that is not 0.
                     if (vector == Vector3::ZERO)
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "a direction cannot be 0 0 0");
                     else
                         light.setDirection(vector);
                 }
                 else if (line.name == "diffuse")
                 {
                     if (reader.colour(&colour))
                         light.setDiffuseColour(colour);
                 }
                 else if (line.name == "specular")
                 {
                     if (reader.colour(&colour))
                         light.setSpecularColour(colour);
                 }
                 else if (line.name == "attenuation")
                 {
                     // In order: range, constant, linear and quadric factor, the same order in
                     // which build() copies them.
                     Real values[4];
                     if (reader.reals(values, 4))
                         light.setAttenuation(values[0], values[1], values[2], values[3]);
                 }
                 else if (line.name == "spot")
                 {
                     // Inner angle, outer angle and falloff. The falloff may be left out and is
                     // then 1, so "spot 30 45" is read as 30, 45, 1.
                     Real values[3] = {0, 0, 1};
                     if (!reader.expectCount(2, 3))
                         return;
                     for (size_t i = 0; i < line.values.size(); ++i)
                         if (!reader.real(i, &values[i]))
                             return;
                     // Scripts give the angles in degrees, and the light is handed radians.
                     light.setSpotlightRange(Radian(Degree(values[0])), Radian(Degree(values[1])),
                                             values[2]);
                 }
                 else if (line.name == "power")
                 {
                     Real power;
                     if (reader.reals(&power, 1))
                         light.setPowerScale(power);
                 }
                 else if (line.name == "cast_shadows")
                 {
                     // Has no value until onOff() succeeds, so it is used only after a true
                     // result.
                     bool cast;
                     if (reader.onOff(&cast))
                         light.setCastShadows(cast);
                 }
                 else
                     reader.unknown();
             });
}

/// False when the object has no usable mesh (already reported).
bool readObject(ScriptCompiler* compiler, const ObjectAbstractNode& object,
                SceneDefinition::ObjectSettings& settings)
{
    // Set once a mesh name has been refused, so the check at the end does not add a second error
    // saying the object has no mesh.
    bool meshReported = false;
    readBody(compiler, object, OBJECT_PROPERTIES,
             [&](const SceneLine& line, const LineReader& reader)
             {
                 if (line.name == "mesh")
                 {
                     String mesh;
                     if (!reader.word(&mesh))
                         return;
                     // A refused name does not clear a mesh accepted from an earlier line, so the
                     // object can still be used.
                     if (Mesh::isProceduralShape(mesh))
                         settings.mesh = mesh;
                     else
                     {
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "'" + mesh + "' is not plane, box, sphere or torus");
                         meshReported = true;
                     }
                 }
                 else if (line.name == "material")
                     reader.word(&settings.material);
                 else if (line.name == "position")
                     reader.vector3(&settings.position);
                 else if (line.name == "scale")
                 {
                     // One value scales evenly.
                     Real xyz[3];
                     // expectCount() lets two values through, as they lie between 1 and 3, so that
                     // case needs its own test and message. Other wrong counts were already
                     // reported by expectCount() and just return.
                     if (!reader.expectCount(1, 3) || line.values.size() == 2)
                     {
                         if (line.values.size() == 2)
                             reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                           "one or three values expected");
                         return;
                     }
                     for (size_t i = 0; i < line.values.size(); ++i)
                         if (!reader.real(i, &xyz[i]))
                             return;
                     // Only the first entry of xyz is filled when one value is given; the other
                     // two must not be read then. "scale 2" becomes 2, 2, 2.
                     const Vector3 scale = line.values.size() == 1
                                               ? Vector3(xyz[0], xyz[0], xyz[0])
                                               : Vector3(xyz[0], xyz[1], xyz[2]);
                     // At the limit, 1 / 1e-19 is 1e19 and its square 1e38, and even three of
                     // those add up to 3e38, below the float maximum of about 3.4e38. At 5e-20 a
                     // single square is already 4e38. The size is tested without its sign, so a
                     // mirrored axis such as -1 is accepted.
                     if (std::abs(scale.x) < kLeastScale || std::abs(scale.y) < kLeastScale ||
                         std::abs(scale.z) < kLeastScale)
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "an axis scaled to 0 flattens the object and leaves its "
                                       "normals undefined; each axis needs at least 1e-19 "
                                       "either way");
                     else
                         settings.scale = scale;
                 }
                 else if (line.name == "cast_shadows")
                     reader.onOff(&settings.castShadows);
                 else if (line.name == "tessellation")
                 {
                     uint32 tessellation = 0;
                     if (!reader.expectCount(1, 1))
                         return;
                     // The range is tested only after getUInt() has succeeded, so the bounds apply
                     // to a number that was really read.
                     if (!ScriptTranslator::getUInt(line.values[0], &tessellation) ||
                         tessellation == 0 || tessellation > 1024)
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "a whole number from 1 to 1024 expected");
                     else
                         settings.tessellation = tessellation;
                 }
                 else
                     reader.unknown();
             });
    // Reached after all lines, because the mesh line can stand anywhere in the block. The error
    // points at the block itself, as there may be no mesh line to point at.
    if (settings.mesh.empty() && !meshReported)
        compiler->addError(ScriptCompiler::CE_MOREPARAMETERSEXPECTED, object.file(),
                           static_cast<int>(object.line()),
                           "object '" + settings.name + "' has no mesh");
    // On false, translate() takes the object out of the scene again.
    return !settings.mesh.empty();
}
/// The lines of a shadows block whose values are checked against each other or against the
/// camera once the whole scene is read (0: not given).
struct ShadowLines
{
    // The fields hold line numbers of the script, not the values, which go to ShadowSettings. They
    // tell whether a setting was given and where a later error should point.
    uint32 count = 0;
    uint32 splitPoints = 0;
    uint32 farDistance = 0;
};

// Reads the block into shadows and notes in lines where the values that need a later check were
// given. A line is noted only after its value was accepted, so a refused one counts as not given.
void readShadows(ScriptCompiler* compiler, const ObjectAbstractNode& object,
                 SceneDefinition::ShadowSettings& shadows, ShadowLines& lines)
{
    // The block alone turns shadows on, even when empty; "technique none" turns them off while the
    // other settings are still read.
    shadows.enabled = true;
    readBody(compiler, object, SHADOW_PROPERTIES,
             [&](const SceneLine& line, const LineReader& reader)
             {
                 const uint32 at = line.node.line();
                 String word;
                 uint32 whole = 0;
                 Real value = 0;
                 if (line.name == "technique")
                 {
                     if (!reader.word(&word))
                         return;
                     if (word == "none" || word == "texture_integrated")
                         shadows.enabled = word == "texture_integrated";
                     else
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "'" + word + "' is not none or texture_integrated");
                 }
                 else if (line.name == "count" || line.name == "size")
                 {
                     if (!reader.expectCount(1, 1))
                         return;
                     const bool count = line.name == "count";
                     // Both properties are whole numbers and share this code, with a range of 1 to
                     // 8 for count and 16 to 8192 for size. The message is built from the same
                     // bounds.
                     const uint32 least = count ? 1 : 16, most = count ? 8 : 8192;
                     if (!ScriptTranslator::getUInt(line.values[0], &whole) || whole < least ||
                         whole > most)
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "a whole number from " + std::to_string(least) + " to " +
                                           std::to_string(most) + " expected");
                     else if (count)
                     {
                         shadows.count = whole;
                         lines.count = at;
                     }
                     else
                         shadows.size = whole;
                 }
                 else if (line.name == "format")
                 {
                     if (!reader.word(&word))
                         return;
                     const auto* format =
                         std::find_if(std::begin(SHADOW_FORMATS), std::end(SHADOW_FORMATS),
                                      [&](const ShadowFormatWord& f) { return word == f.word; });
                     if (format == std::end(SHADOW_FORMATS))
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "'" + word + "' is not depth32f or depth24");
                     else
                         shadows.format = format->format;
                 }
                 else if (line.name == "split_weight")
                 {
                     if (!reader.reals(&value, 1))
                         return;
                     if (value >= 0 && value <= 1)
                         shadows.splitWeight = value;
                     else
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "a weight from 0 to 1 expected");
                 }
                 else if (line.name == "split_points")
                 {
                     // Nine distances make eight splits, the highest number that count accepts.
                     if (!reader.expectCount(2, 9))
                         return;
                     // Collected in a local list, so a bad distance halfway leaves the earlier
                     // split points as they were.
                     std::vector<Real> points(line.values.size());
                     for (size_t i = 0; i < points.size(); ++i)
                     {
                         if (!reader.real(i, &points[i]))
                             return;
                         // Each distance must be above 0 and strictly above the one before: 1 10
                         // 50 passes, while 1 10 10 fails at the third. Written as negated
                         // comparisons, the test also refuses a NaN, which compares false with
                         // everything.
                         if (!(points[i] > 0) || (i > 0 && !(points[i] > points[i - 1])))
                         {
                             reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                           "positive, increasing distances expected");
                             return;
                         }
                     }
                     shadows.splitPoints = points;
                     lines.splitPoints = at;
                 }
                 else if (line.name == "far_distance")
                 {
                     if (!reader.reals(&value, 1))
                         return;
                     if (value >= 0)
                     {
                         shadows.farDistance = value;
                         lines.farDistance = at;
                     }
                     else
                         reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                       "a distance of 0 or more expected");
                 }
                 else
                     reader.unknown();
             });
    // Explicit distances decide the count; a count that says otherwise is a mistake, not a
    // choice between them.
    if (lines.count && lines.splitPoints && shadows.splitPoints.size() != shadows.count + 1)
    {
        // There is one split fewer than distances. With "count 3" and "split_points 1 10 50",
        // three distances make two splits, and four would be needed. The subtraction cannot wrap,
        // since lines.splitPoints is set only with at least two distances stored.
        const size_t splits = shadows.splitPoints.size() - 1;
        compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, object.file(),
                           static_cast<int>(lines.splitPoints),
                           "'split_points': " + std::to_string(splits + 1) + " distances make " +
                               std::to_string(splits) + (splits == 1 ? " split" : " splits") +
                               ", but 'count' at line " + std::to_string(lines.count) +
                               " asks for " + std::to_string(shadows.count) +
                               " (give count + 1 distances, or leave count out)");
        // Drops the distances and keeps the count, so the two no longer disagree. The line number
        // is reset with them to mark the setting as not given.
        shadows.splitPoints.clear();
        lines.splitPoints = 0;
    }
}

/// Shadows end at the far distance: one at or before the camera's near plane leaves no view
/// to split.
void checkShadowFarDistance(ScriptCompiler* compiler, const String& file, const ShadowLines& lines,
                            SceneDefinition& scene)
{
    const Real farDistance = scene.shadows.farDistance;
    // Nothing to check if no far distance was accepted, or if it is 0, which stands for the
    // camera's far clip distance. A value equal to the near clip distance is refused as well,
    // since it leaves a range of no depth.
    if (!lines.farDistance || farDistance == 0 || farDistance > scene.camera.nearClip)
        return;
    compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, file,
                       static_cast<int>(lines.farDistance),
                       "'far_distance': " + StringConverter::toString(farDistance) +
                           " is not beyond the camera's near clip distance " +
                           StringConverter::toString(scene.camera.nearClip) +
                           " (0 ends shadows at the camera's far clip distance)");
    // Falls back to the camera's far clip distance, as the message says.
    scene.shadows.farDistance = 0;
}
} // namespace

// Kept apart from build(), which does not touch a camera, so a caller that wants the scene's view
// has to call both.
void SceneDefinition::applyCamera(Camera& target) const
{
    target.setPosition(camera.position);
    // With equal points there is no direction to look in, so the camera is moved but its
    // orientation is left alone.
    if (camera.lookAt != camera.position)
        target.lookAt(camera.lookAt);
    target.setFOVy(Radian(camera.fieldOfView));
    target.setNearClipDistance(camera.nearClip);
    target.setFarClipDistance(camera.farClip);
}

// Adds the lights and objects to a scene that may already hold others, and sets its ambient light,
// shadows and fog. Objects without a material of their own get materialUnderTest.
void SceneDefinition::build(SceneManager& scene, const String& materialUnderTest) const
{
    // All names are checked, for lights and then for objects, before anything in the scene is
    // changed, so a clash throws while the scene is still as it was. Moving a check into the
    // creation loops below would leave a half-built scene behind. Names within the definition are
    // not compared with each other here; translate() does that.
    for (const Light& light : lights)
        if (scene.hasLight(light.getName()))
            VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                        "scene '" + scene.getName() + "' already has a light '" + light.getName() +
                            "'",
                        "SceneDefinition::build");
    for (const ObjectSettings& object : objects)
        if (scene.hasEntity(object.name))
            VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                        "scene '" + scene.getName() + "' already has an entity '" + object.name +
                            "'",
                        "SceneDefinition::build");

    // For a scene named demo the text is "scene 'demo'", followed by " of " and the file if there
    // is one.
    scene.setDisplayName("scene '" + name + "'" + (file.empty() ? String() : " of " + file));
    scene.setAmbientLight(ambient);
    scene.setShadowTechnique(shadows.enabled ? SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED
                                             : SceneManager::SHADOWTYPE_NONE);
    // The texture settings are passed on even when shadows are off.
    scene.setShadowTextureCount(shadows.count);
    scene.setShadowTextureSize(shadows.size);
    scene.setShadowTextureFormat(shadows.format);
    scene.setShadowFarDistance(shadows.farDistance);
    scene.getShadowCameraSetup().setSplitWeight(shadows.splitWeight);
    scene.getShadowCameraSetup().setSplitPoints(shadows.splitPoints);
    scene.setFog(fog.mode, fog.colour, fog.density, fog.start, fog.end);
    // The time goes to the ControllerManager singleton rather than to the scene. If there is none,
    // the time is left out and the build goes on.
    if (ControllerManager* clock = ControllerManager::getSingletonPtr())
        clock->setElapsedTime(time);
    for (const Light& light : lights)
    {
        // The scene makes its own light, and the stored one is copied to it setting by setting. A
        // property added to readLight() needs a line here too, or it is read and then lost.
        Light* created = scene.createLight(light.getName());
        created->setType(light.getType());
        created->setPosition(light.getPosition());
        created->setDirection(light.getDirection());
        created->setDiffuseColour(light.getDiffuseColour());
        created->setSpecularColour(light.getSpecularColour());
        created->setAttenuation(light.getAttenuationRange(), light.getAttenuationConstant(),
                                light.getAttenuationLinear(), light.getAttenuationQuadric());
        created->setSpotlightRange(light.getSpotlightInnerAngle(), light.getSpotlightOuterAngle(),
                                   light.getSpotlightFalloff());
        created->setPowerScale(light.getPowerScale());
        created->setCastShadows(light.getCastShadows());
    }
    for (const ObjectSettings& object : objects)
    {
        Entity* entity = scene.createEntity(object.name, object.mesh, object.tessellation);
        entity->setMaterialName(object.material.empty() ? materialUnderTest : object.material);
        entity->setPosition(object.position);
        entity->setScale(object.scale);
        entity->setCastShadows(object.castShadows);
    }
}

// Errors inside the scene do not stop the translation; only a missing name does, and then no
// definition is added.
void SceneScriptTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    const ObjectAbstractNode object = node->asObject();
    SceneDefinition scene;
    scene.name = object.name();
    scene.file = object.file();
    if (scene.name.empty())
    {
        compiler->addError(ScriptCompiler::CE_OBJECTNAMEEXPECTED, object.file(),
                           static_cast<int>(object.line()), "a scene needs a name");
        return;
    }

    // Names seen so far, so a scene of n objects is checked for duplicates in linear time.
    std::unordered_set<String> lightNames;
    std::unordered_set<String> objectNames;
    // Line of the first shadows block, or 0 while none has been seen.
    uint32 shadowsLine = 0;
    // Lives for the whole scene because the far distance is checked against the camera after the
    // loop, and the camera block may come after the shadows block.
    ShadowLines shadowLines;
    const std::vector<const char*> properties = namesOf(SCENE_PROPERTIES);
    for (const AbstractNode& child : object.children())
    {
        if (child.type() == ANT_OBJECT)
        {
            const ObjectAbstractNode block = child.asObject();
            const String blockName(block.name());
            if (block.cls() == "camera")
            {
                readCamera(compiler, block, scene.camera);
                // Runs once the block is read, so the order of near and far within it does not
                // matter. Equal distances are refused too, since the view would have no depth.
                if (scene.camera.farClip <= scene.camera.nearClip)
                {
                    compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, block.file(),
                                       static_cast<int>(block.line()),
                                       "the far clip distance must exceed the near one; the "
                                       "camera keeps 0.5 and 100");
                    // Both values go back to their defaults, even if only one was given in the
                    // block, because one default paired with one given value could still be out of
                    // order.
                    scene.camera.nearClip = SceneDefinition::CameraSettings().nearClip;
                    scene.camera.farClip = SceneDefinition::CameraSettings().farClip;
                }
            }
            else if (block.cls() == "light")
            {
                // An unnamed light is numbered by the lights before it, named ones included: after
                // a light "key", the next unnamed one is Light1. Such a name can meet one written
                // in the script, so it goes through the same duplicate check.
                const String lightName =
                    blockName.empty() ? "Light" + std::to_string(scene.lights.size()) : blockName;
                // Skipped before the light is added to the list, so the first light of that name
                // is not changed by the second block.
                if (!lightNames.insert(lightName).second)
                {
                    compiler->addError(ScriptCompiler::CE_OBJECTALREADYDEFINED, block.file(),
                                       static_cast<int>(block.line()),
                                       "a second light '" + lightName + "' is skipped");
                    continue;
                }
                scene.lights.emplace_back(lightName);
                readLight(compiler, block, scene.lights.back());
            }
            else if (block.cls() == "shadows")
            {
                // The first block counts even if some of its lines were refused; a second one is
                // not read at all.
                if (shadowsLine)
                {
                    compiler->addError(ScriptCompiler::CE_OBJECTALREADYDEFINED, block.file(),
                                       static_cast<int>(block.line()),
                                       "a second 'shadows' block; the scene's shadows are set "
                                       "by the one at line " +
                                           std::to_string(shadowsLine));
                    continue;
                }
                shadowsLine = block.line();
                readShadows(compiler, block, scene.shadows, shadowLines);
            }
            else if (block.cls() == "object")
            {
                scene.objects.emplace_back();
                SceneDefinition::ObjectSettings& settings = scene.objects.back();
                // The entry is already in the list here, unlike with lights above, hence the minus
                // 1: the first unnamed object is Object0.
                settings.name = blockName.empty()
                                    ? "Object" + std::to_string(scene.objects.size() - 1)
                                    : blockName;
                settings.file = block.file();
                settings.line = block.line();
                // Only the new entry is removed on a duplicate. The name must stay in the set,
                // since it belongs to the earlier object, which is kept.
                if (!objectNames.insert(settings.name).second)
                {
                    compiler->addError(ScriptCompiler::CE_OBJECTALREADYDEFINED, block.file(),
                                       static_cast<int>(block.line()),
                                       "a second object '" + settings.name + "' is skipped");
                    scene.objects.pop_back();
                }
                else if (!readObject(compiler, block, settings))
                {
                    // Frees the name for a later object. An unnamed block without a mesh leaves
                    // the list as short as before, so the next unnamed one gets the same number
                    // and would otherwise be taken for a duplicate. The name must be erased before
                    // pop_back(), which destroys the entry that settings refers to.
                    objectNames.erase(settings.name);
                    scene.objects.pop_back();
                }
            }
            else
                reportObject(
                    compiler, block, "scene",
                    std::vector<const char*>(std::begin(SCENE_BLOCKS), std::end(SCENE_BLOCKS)));
            continue;
        }
        // Children that are neither objects nor properties are passed over without an error.
        if (child.type() != ANT_PROPERTY)
            continue;
        for (const SceneLine& line : splitLine(child.asProperty(), SCENE_PROPERTIES))
        {
            const LineReader reader(compiler, line, properties);
            if (line.name == "ambient")
                reader.colour(&scene.ambient);
            else if (line.name == "time")
                reader.reals(&scene.time, 1);
            else if (line.name == "fog")
            {
                // mode r g b density start end
                if (!reader.expectCount(1, 7))
                    continue;
                // Read directly, because LineReader::word() accepts only a line with exactly one
                // value. The count check above ensures that the first value exists.
                String word;
                ScriptTranslator::getString(line.values[0], &word);
                const auto* mode =
                    std::find_if(std::begin(FOG_MODES), std::end(FOG_MODES),
                                 [&](const FogModeWord& m) { return word == m.word; });
                if (mode == std::end(FOG_MODES))
                {
                    reader.report(ScriptCompiler::CE_INVALIDPARAMETERS,
                                  "'" + word + "' is not none, linear, exp or exp2");
                    continue;
                }
                // Only "none" may stand alone. With any further values, "none" needs all seven
                // like the other modes.
                if (!(mode->mode == FOG_NONE && line.values.size() == 1) &&
                    !reader.expectCount(7, 7))
                    continue;
                // Starts from default settings, so nothing of an earlier fog line carries over
                // into this one.
                SceneDefinition::FogSettings fog;
                fog.mode = mode->mode;
                Real values[6];
                bool read = true;
                // Index 0 is the mode word, so value i goes to slot i - 1. In "fog linear 0.5 0.6
                // 0.7 0.01 10 80" the colour fills slots 0 to 2, the density 0.01 slot 3, the
                // start 10 slot 4 and the end 80 slot 5.
                for (size_t i = 1; i < line.values.size() && read; ++i)
                    read = reader.real(i, &values[i - 1]);
                if (!read)
                    continue;
                // With "none" alone the array was never filled, so it must not be read; the
                // defaults stay.
                if (line.values.size() == 7)
                {
                    fog.colour = ColourValue(values[0], values[1], values[2]);
                    fog.density = values[3];
                    fog.start = values[4];
                    fog.end = values[5];
                }
                // Stored in one step at the end, so a line refused on the way leaves the scene's
                // fog unchanged.
                scene.fog = fog;
            }
            else
                reader.unknown();
        }
    }
    // Must come after the loop, when the near clip distance is final, and before the definition is
    // handed over, because it may still change the far distance.
    checkShadowFarDistance(compiler, scene.file, shadowLines, scene);
    ScriptCompilerManager::getSingleton()._addSceneDefinition(scene);
}
} // namespace Vesk
