/*
 * Gives shader parameters their name, type and source text, and ties uniforms to the GPU program
 * block that holds their values. Plain parameters print their name, while the constants print
 * their value as literals for the generated source. A uniform made from an auto-constant type
 * takes its GPU type and base name from a static table, searched by type number; a type without an
 * entry ends the construction with an exception. Uniforms are constructed first and bound by name
 * later, and only a successful bind fills in the block pointer, physical index and serial.
 */
#include "VeskShaderParameter.h"

#include "VeskShaderSourceText.h"

#include "VeskException.h"
#include "VeskStringConverter.h"

#include <initializer_list>

namespace Vesk::Vantle
{
namespace
{
// Literals and auto-constant data are written in general notation with six significant
// digits, so 1 gives "1" and 0.5 gives "0.5".
using SourceText::appendReal;
using SourceText::realText;

// Turns the null result of AutoShaderParameter::find into an exception, so the constructors can
// use the entry without a test. Both auto-constant constructors call it while preparing the
// arguments of the Parameter base, so for type 81, which has no entry, no uniform comes into
// being. The returned reference points into the static table and is not a copy.
const AutoShaderParameter& autoEntry(GpuProgramParameters::AutoConstantType autoType)
{
    const AutoShaderParameter* entry = AutoShaderParameter::find(autoType);
    if (entry == nullptr)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Auto-constant type " + StringConverter::toString(static_cast<int>(autoType)) +
                        " has no entry in the auto-constant table.",
                    "UniformParameter::UniformParameter");
    return *entry;
}

// The table name, with the datum appended without a separator unless the datum is zero.
String autoConstantName(GpuProgramParameters::AutoConstantType autoType, bool datumIsZero,
                        const String& datumText)
{
    const String& tableName = autoEntry(autoType).name;
    // For ACT_LIGHT_POSITION, datum 0 gives "light_position" and datum 2 gives "light_position2",
    // so uniforms of one type with different indices get different names. The test uses the number
    // and not its text, hence the separate flag.
    return datumIsZero ? tableName : tableName + datumText;
}
} // namespace

// ---- Parameter ----

Parameter::Parameter(GpuConstantType type, const String& name, const Semantic& semantic, int index,
                     const Content& content)
    : mName(name), mType(type), mSemantic(semantic), mIndex(index), mContent(content)
{
}

Parameter::~Parameter() = default;

// The base class answers false. A parameter that stands for a literal value needs its own answer
// to be told apart from a named one.
bool Parameter::isConstParameter() const
{
    return false;
}

// Appends to the caller's buffer and leaves what is already there, so an expression can be built
// up in one string. The constant classes below write their value here instead of a name.
void Parameter::appendToString(String& out) const
{
    out += mName;
}

String Parameter::toString() const
{
    String text;
    // Built on appendToString, so both ways of getting the text share one rule; a change to the
    // format belongs there.
    appendToString(text);
    return text;
}

// ---- UniformParameter ----

UniformParameter::UniformParameter(GpuConstantType type, const String& name,
                                   const Semantic& semantic, int index, const Content& content,
                                   uint16 variability)
    : Parameter(type, name, semantic, index, content), mIsAutoConstantReal(false),
      mIsAutoConstantInt(false),
      mAutoConstantType(GpuProgramParameters::ACT_WORLD_MATRIX), mAutoConstantData{0.0f},
      mVariability(variability), mParamsPtr(nullptr), mPhysicalIndex(static_cast<size_t>(-1))
{
    // The brace initialiser above sets the datum through its float member, so the integer member
    // is given its zero here. Both auto-constant flags are false for this constructor, and the
    // world matrix type is only a filler value.
    mAutoConstantData.intData = 0;
}

// Auto-constant with a float datum. Type and name both come from the table entry, and the uniform
// has global variability, no semantic and index -1. A datum of 1 is written as "1", so it yields
// the same name as the integer datum 1 in the other constructor; the two flags tell which kind of
// datum is held. The physical index starts as the largest size_t value, a mark for not bound yet.
UniformParameter::UniformParameter(GpuProgramParameters::AutoConstantType autoType,
                                   float autoConstantData)
    : Parameter(autoEntry(autoType).type,
                // A datum that is not a number is not zero either, so it is named too.
                autoConstantName(autoType, autoConstantData == 0.0f, realText(autoConstantData)),
                SEMANTIC_NONE, -1, CONTENT_NONE),
      mIsAutoConstantReal(true), mIsAutoConstantInt(false),
      mAutoConstantType(autoType), mAutoConstantData{autoConstantData}, mVariability(GPV_GLOBAL),
      mParamsPtr(nullptr), mPhysicalIndex(static_cast<size_t>(-1))
{
}

// Auto-constant with an integer datum, such as a light or texture index. It follows the float
// constructor except for the flags and for how the datum is turned into text: type
// ACT_TEXTURE_MATRIX with datum 3 becomes a 4x4 matrix uniform called "texture_matrix3", and with
// datum 0 plain "texture_matrix".
UniformParameter::UniformParameter(GpuProgramParameters::AutoConstantType autoType,
                                   unsigned int autoConstantData)
    : Parameter(autoEntry(autoType).type,
                autoConstantName(
                    autoType, autoConstantData == 0,
                    StringConverter::toString(autoConstantData, 0, ' ', std::ios::fmtflags(0))),
                SEMANTIC_NONE, -1, CONTENT_NONE),
      mIsAutoConstantReal(false), mIsAutoConstantInt(true),
      mAutoConstantType(autoType), mAutoConstantData{0.0f}, mVariability(GPV_GLOBAL),
      mParamsPtr(nullptr), mPhysicalIndex(static_cast<size_t>(-1))
{
    // Assigned in the body because the brace initialiser reaches only the float member. Readers
    // must take intData when mIsAutoConstantInt is set, and the float when mIsAutoConstantReal is
    // set.
    mAutoConstantData.intData = autoConstantData;
}

// The parameter block is not released here, since bind stores only its bare address and takes no
// share in its ownership.
UniformParameter::~UniformParameter() = default;

bool UniformParameter::isSampler() const
{
    // A range test, so it depends on the order of the GpuConstantType enumeration: the sampler
    // types must stay together between these two bounds. A sampler type added outside them would
    // not be seen as a sampler, and isFloat would then report it as float.
    return mType >= GCT_SAMPLER1D && mType <= GCT_SAMPLER2DSHADOW;
}

// Found by exclusion rather than from a list of float types. A GCT_MATRIX_4X4 uniform is float by
// this rule, and so is "light_count", which the table declares as GCT_FLOAT1 although it holds a
// count.
bool UniformParameter::isFloat() const
{
    // Everything that is neither a sampler nor an int counts as float, undetermined types too.
    const bool isInt = mType >= GCT_INT1 && mType <= GCT_INT4;
    return !isSampler() && !isInt;
}

// Looks the uniform up in the block by mName and remembers where its value lives. The name is the
// only link between the two, so it has to be the one under which the program declares the
// constant. A null block or an unknown name returns before any member is changed, which means that
// an earlier binding stays in force after a bind that finds nothing.
void UniformParameter::bind(GpuProgramParametersSharedPtr paramsPtr)
{
    if (!paramsPtr)
        return;
    const GpuConstantDefinition* definition = paramsPtr->_findNamedConstantDefinition(mName, false);
    // A missing name is not treated as an error here: the uniform simply does not get bound to
    // this block.
    if (definition == nullptr)
        return;
    // The program manager keeps the GPU program alive while the uniform is bound to it, so the
    // block is remembered without taking a reference.
    mParamsPtr = paramsPtr.get();
    // Stored so that later writes can go straight to the slot without another search by name. The
    // index belongs to this block's layout and is meaningless with another one, so it is set
    // together with mParamsPtr.
    mPhysicalIndex = definition->physicalIndex;
    // One counter shared by all uniforms, starting at 1. The first successful bind in the process
    // gets 1, the next 2, whichever uniforms they belong to.
    static uint64 nextBindingSerial = 1;
    // Binding again to the same block also draws a new number, so a changed serial shows that a
    // bind took place even where pointer and index are the same as before. Failed binds use up no
    // number.
    mBindingSerial = nextBindingSerial++;
}

// ---- constants ----

ConstParameterFloat::ConstParameterFloat(float value, GpuConstantType type,
                                         const Semantic& semantic, const Content& content)
    : ConstParameter<float>(value, type, semantic, content)
{
}

void ConstParameterFloat::appendToString(String& out) const
{
    // A bare integer would be an int literal in the generated source.
    const size_t start = out.size();
    appendReal(out, mValue);
    // The search begins at the text just appended, because a point earlier in the buffer says
    // nothing about this number. With "a.x*" in the buffer and the value 2, start is 4, no point
    // is found in "2", and the result is "a.x*2.0". A search from 0 would find the point in "a.x"
    // and leave "a.x*2".
    if (out.find('.', start) == String::npos)
        out += ".0";
}

ConstParameterVec2::ConstParameterVec2(Vector2 value, GpuConstantType type,
                                       const Semantic& semantic, const Content& content)
    : ConstParameter<Vector2>(value, type, semantic, content)
{
}

namespace
{
/// The components separated by ",".
void appendComponents(String& out, std::initializer_list<float> components)
{
    // Puts the comma before every component but the first, so the list has no leading or trailing
    // separator. The components 1, 0.5 and 0 give "1,0.5,0".
    bool first = true;
    for (float component : components)
    {
        if (!first)
            out += ',';
        first = false;
        // Whole numbers stay bare here, unlike in ConstParameterFloat, which adds ".0" to a single
        // value.
        appendReal(out, component);
    }
}
} // namespace

// Writes just the two components, without a type word or brackets: (1, 0.5) gives "1,0.5". Code
// that needs a complete vector expression has to put the constructor call around it.
void ConstParameterVec2::appendToString(String& out) const
{
    appendComponents(out, {mValue.x, mValue.y});
}

ConstParameterVec3::ConstParameterVec3(Vector3 value, GpuConstantType type,
                                       const Semantic& semantic, const Content& content)
    : ConstParameter<Vector3>(value, type, semantic, content)
{
}

// Same form as the two-component constant, in the order x, y, z; (0, 1, 0) gives "0,1,0". The
// order matters, since the text carries no component names.
void ConstParameterVec3::appendToString(String& out) const
{
    appendComponents(out, {mValue.x, mValue.y, mValue.z});
}

ConstParameterVec4::ConstParameterVec4(Vector4 value, GpuConstantType type,
                                       const Semantic& semantic, const Content& content)
    : ConstParameter<Vector4>(value, type, semantic, content)
{
}

// As above with w last, so a point (1, 2, 3, 1) gives "1,2,3,1".
void ConstParameterVec4::appendToString(String& out) const
{
    appendComponents(out, {mValue.x, mValue.y, mValue.z, mValue.w});
}

// ---- the auto-constant table ----

AutoShaderParameter::AutoShaderParameter(GpuProgramParameters::AutoConstantType autoType_,
                                         const String& autoName, GpuConstantType type_)
    : autoType(autoType_), name(autoName), type(type_)
{
}

// Engine names and GPU types of every auto-constant, in ascending order of type. Type 81 (the
// array form of the spot light view-projection matrix) is not a uniform the generator declares.
const AutoShaderParameter g_AutoParameters[AutoParameterCount] = {
    {GpuProgramParameters::ACT_WORLD_MATRIX, "world_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_WORLD_MATRIX, "inverse_world_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TRANSPOSE_WORLD_MATRIX, "transpose_world_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLD_MATRIX, "inverse_transpose_world_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_WORLD_MATRIX_ARRAY_3X4, "world_matrix_array_3x4", GCT_MATRIX_3X4},
    {GpuProgramParameters::ACT_WORLD_MATRIX_ARRAY, "world_matrix_array", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_VIEW_MATRIX, "view_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_VIEW_MATRIX, "inverse_view_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TRANSPOSE_VIEW_MATRIX, "transpose_view_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_TRANSPOSE_VIEW_MATRIX, "inverse_transpose_view_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_PROJECTION_MATRIX, "projection_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_PROJECTION_MATRIX, "inverse_projection_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TRANSPOSE_PROJECTION_MATRIX, "transpose_projection_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_TRANSPOSE_PROJECTION_MATRIX,
     "inverse_transpose_projection_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_VIEWPROJ_MATRIX, "viewproj_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_VIEWPROJ_MATRIX, "inverse_viewproj_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TRANSPOSE_VIEWPROJ_MATRIX, "transpose_viewproj_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_TRANSPOSE_VIEWPROJ_MATRIX,
     "inverse_transpose_viewproj_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_WORLDVIEW_MATRIX, "worldview_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_WORLDVIEW_MATRIX, "inverse_worldview_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TRANSPOSE_WORLDVIEW_MATRIX, "transpose_worldview_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX,
     "inverse_transpose_worldview_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, "worldviewproj_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_WORLDVIEWPROJ_MATRIX, "inverse_worldviewproj_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TRANSPOSE_WORLDVIEWPROJ_MATRIX, "transpose_worldviewproj_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLDVIEWPROJ_MATRIX,
     "inverse_transpose_worldviewproj_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_RENDER_TARGET_FLIPPING, "render_target_flipping", GCT_FLOAT1},
    {GpuProgramParameters::ACT_VERTEX_WINDING, "vertex_winding", GCT_FLOAT1},
    {GpuProgramParameters::ACT_FOG_COLOUR, "fog_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_FOG_PARAMS, "fog_params", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SURFACE_AMBIENT_COLOUR, "surface_ambient_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SURFACE_DIFFUSE_COLOUR, "surface_diffuse_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SURFACE_SPECULAR_COLOUR, "surface_specular_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SURFACE_EMISSIVE_COLOUR, "surface_emissive_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SURFACE_SHININESS, "surface_shininess", GCT_FLOAT1},
    {GpuProgramParameters::ACT_LIGHT_COUNT, "light_count", GCT_FLOAT1},
    {GpuProgramParameters::ACT_AMBIENT_LIGHT_COLOUR, "ambient_light_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR, "light_diffuse_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_SPECULAR_COLOUR, "light_specular_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_ATTENUATION, "light_attenuation", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SPOTLIGHT_PARAMS, "spotlight_params", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_POSITION, "light_position", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_POSITION_OBJECT_SPACE, "light_position_object_space",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_POSITION_VIEW_SPACE, "light_position_view_space", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIRECTION, "light_direction", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIRECTION_OBJECT_SPACE, "light_direction_object_space",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIRECTION_VIEW_SPACE, "light_direction_view_space",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DISTANCE_OBJECT_SPACE, "light_distance_object_space",
     GCT_FLOAT1},
    {GpuProgramParameters::ACT_LIGHT_POWER, "light_power", GCT_FLOAT1},
    {GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED,
     "light_diffuse_colour_power_scaled", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED,
     "light_specular_colour_power_scaled", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR_ARRAY, "light_diffuse_colour_array",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_SPECULAR_COLOUR_ARRAY, "light_specular_colour_array",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED_ARRAY,
     "light_diffuse_colour_power_scaled_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED_ARRAY,
     "light_specular_colour_power_scaled_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_ATTENUATION_ARRAY, "light_attenuation_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_POSITION_ARRAY, "light_position_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_POSITION_OBJECT_SPACE_ARRAY,
     "light_position_object_space_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_POSITION_VIEW_SPACE_ARRAY, "light_position_view_space_array",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIRECTION_ARRAY, "light_direction_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIRECTION_OBJECT_SPACE_ARRAY,
     "light_direction_object_space_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DIRECTION_VIEW_SPACE_ARRAY, "light_direction_view_space_array",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_DISTANCE_OBJECT_SPACE_ARRAY,
     "light_distance_object_space_array", GCT_FLOAT1},
    {GpuProgramParameters::ACT_LIGHT_POWER_ARRAY, "light_power_array", GCT_FLOAT1},
    {GpuProgramParameters::ACT_SPOTLIGHT_PARAMS_ARRAY, "spotlight_params_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_DERIVED_AMBIENT_LIGHT_COLOUR, "derived_ambient_light_colour",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_DERIVED_SCENE_COLOUR, "derived_scene_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_DERIVED_LIGHT_DIFFUSE_COLOUR, "derived_light_diffuse_colour",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_DERIVED_LIGHT_SPECULAR_COLOUR, "derived_light_specular_colour",
     GCT_FLOAT4},
    {GpuProgramParameters::ACT_DERIVED_LIGHT_DIFFUSE_COLOUR_ARRAY,
     "derived_light_diffuse_colour_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_DERIVED_LIGHT_SPECULAR_COLOUR_ARRAY,
     "derived_light_specular_colour_array", GCT_FLOAT4},
    {GpuProgramParameters::ACT_LIGHT_NUMBER, "light_number", GCT_FLOAT1},
    {GpuProgramParameters::ACT_LIGHT_CASTS_SHADOWS, "light_casts_shadows", GCT_FLOAT1},
    {GpuProgramParameters::ACT_SHADOW_EXTRUSION_DISTANCE, "shadow_extrusion_distance", GCT_FLOAT1},
    {GpuProgramParameters::ACT_CAMERA_POSITION, "camera_position", GCT_FLOAT3},
    {GpuProgramParameters::ACT_CAMERA_POSITION_OBJECT_SPACE, "camera_position_object_space",
     GCT_FLOAT3},
    {GpuProgramParameters::ACT_TEXTURE_VIEWPROJ_MATRIX, "texture_viewproj_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TEXTURE_VIEWPROJ_MATRIX_ARRAY, "texture_viewproj_matrix_array",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TEXTURE_WORLDVIEWPROJ_MATRIX, "texture_worldviewproj_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_TEXTURE_WORLDVIEWPROJ_MATRIX_ARRAY,
     "texture_worldviewproj_matrix_array", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_SPOTLIGHT_VIEWPROJ_MATRIX, "spotlight_viewproj_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_SPOTLIGHT_WORLDVIEWPROJ_MATRIX, "spotlight_worldviewproj_matrix",
     GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_CUSTOM, "custom", GCT_FLOAT4},
    {GpuProgramParameters::ACT_TIME, "time", GCT_FLOAT1},
    {GpuProgramParameters::ACT_TIME_0_X, "time_0_x", GCT_FLOAT1},
    {GpuProgramParameters::ACT_COSTIME_0_X, "costime_0_x", GCT_FLOAT1},
    {GpuProgramParameters::ACT_SINTIME_0_X, "sintime_0_x", GCT_FLOAT1},
    {GpuProgramParameters::ACT_TANTIME_0_X, "tantime_0_x", GCT_FLOAT1},
    {GpuProgramParameters::ACT_TIME_0_X_PACKED, "time_0_x_packed", GCT_FLOAT4},
    {GpuProgramParameters::ACT_TIME_0_1, "time_0_1", GCT_FLOAT1},
    {GpuProgramParameters::ACT_COSTIME_0_1, "costime_0_1", GCT_FLOAT1},
    {GpuProgramParameters::ACT_SINTIME_0_1, "sintime_0_1", GCT_FLOAT1},
    {GpuProgramParameters::ACT_TANTIME_0_1, "tantime_0_1", GCT_FLOAT1},
    {GpuProgramParameters::ACT_TIME_0_1_PACKED, "time_0_1_packed", GCT_FLOAT4},
    {GpuProgramParameters::ACT_TIME_0_2PI, "time_0_2pi", GCT_FLOAT1},
    {GpuProgramParameters::ACT_COSTIME_0_2PI, "costime_0_2pi", GCT_FLOAT1},
    {GpuProgramParameters::ACT_SINTIME_0_2PI, "sintime_0_2pi", GCT_FLOAT1},
    {GpuProgramParameters::ACT_TANTIME_0_2PI, "tantime_0_2pi", GCT_FLOAT1},
    {GpuProgramParameters::ACT_TIME_0_2PI_PACKED, "time_0_2pi_packed", GCT_FLOAT4},
    {GpuProgramParameters::ACT_FRAME_TIME, "frame_time", GCT_FLOAT1},
    {GpuProgramParameters::ACT_FPS, "fps", GCT_FLOAT1},
    {GpuProgramParameters::ACT_VIEWPORT_WIDTH, "viewport_width", GCT_FLOAT1},
    {GpuProgramParameters::ACT_VIEWPORT_HEIGHT, "viewport_height", GCT_FLOAT1},
    {GpuProgramParameters::ACT_INVERSE_VIEWPORT_WIDTH, "inverse_viewport_width", GCT_FLOAT1},
    {GpuProgramParameters::ACT_INVERSE_VIEWPORT_HEIGHT, "inverse_viewport_height", GCT_FLOAT1},
    {GpuProgramParameters::ACT_VIEWPORT_SIZE, "viewport_size", GCT_FLOAT4},
    {GpuProgramParameters::ACT_VIEW_DIRECTION, "view_direction", GCT_FLOAT3},
    {GpuProgramParameters::ACT_VIEW_SIDE_VECTOR, "view_side_vector", GCT_FLOAT3},
    {GpuProgramParameters::ACT_VIEW_UP_VECTOR, "view_up_vector", GCT_FLOAT3},
    {GpuProgramParameters::ACT_FOV, "fov", GCT_FLOAT1},
    {GpuProgramParameters::ACT_NEAR_CLIP_DISTANCE, "near_clip_distance", GCT_FLOAT1},
    {GpuProgramParameters::ACT_FAR_CLIP_DISTANCE, "far_clip_distance", GCT_FLOAT1},
    {GpuProgramParameters::ACT_PASS_NUMBER, "pass_number", GCT_FLOAT1},
    {GpuProgramParameters::ACT_PASS_ITERATION_NUMBER, "pass_iteration_number", GCT_FLOAT1},
    {GpuProgramParameters::ACT_ANIMATION_PARAMETRIC, "animation_parametric", GCT_FLOAT4},
    {GpuProgramParameters::ACT_TEXEL_OFFSETS, "texel_offsets", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SCENE_DEPTH_RANGE, "scene_depth_range", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SHADOW_SCENE_DEPTH_RANGE, "shadow_scene_depth_range", GCT_FLOAT4},
    {GpuProgramParameters::ACT_SHADOW_COLOUR, "shadow_colour", GCT_FLOAT4},
    {GpuProgramParameters::ACT_TEXTURE_SIZE, "texture_size", GCT_FLOAT4},
    {GpuProgramParameters::ACT_INVERSE_TEXTURE_SIZE, "inverse_texture_size", GCT_FLOAT4},
    {GpuProgramParameters::ACT_PACKED_TEXTURE_SIZE, "packed_texture_size", GCT_FLOAT4},
    {GpuProgramParameters::ACT_TEXTURE_MATRIX, "texture_matrix", GCT_MATRIX_4X4},
    {GpuProgramParameters::ACT_LOD_CAMERA_POSITION, "lod_camera_position", GCT_FLOAT3},
    {GpuProgramParameters::ACT_LOD_CAMERA_POSITION_OBJECT_SPACE, "lod_camera_position_object_space",
     GCT_FLOAT3},
};
// The numbers 0 to 125 are 126 types, and leaving out 81 makes 125. The array takes its bound from
// AutoParameterCount, so this check ties that constant to the position arithmetic in find. When a
// type is added, the constant, the table, this number and the arithmetic have to be changed
// together.
static_assert(sizeof(g_AutoParameters) / sizeof(g_AutoParameters[0]) == 125,
              "one entry per auto-constant type 0 to 125 but 81");

// Finds the entry by computing its position instead of searching the table. The result points into
// the static table, so the caller must not free it; null means that the type has no entry, which
// autoEntry reports as an exception.
const AutoShaderParameter*
AutoShaderParameter::find(GpuProgramParameters::AutoConstantType autoType)
{
    // Types 0 to 80 sit at their own position, 82 to 125 one position lower; the check against
    // the entry's own type keeps the lookup right whatever the layout.
    const int value = static_cast<int>(autoType);
    // The gap at 81 moves later types down by one: 80 stays at position 80, 82 goes to 81, and 125
    // goes to 124, the last position.
    const int position = value < 81 ? value : value - 1;
    // Type 81 itself would be given position 80, the place of its neighbour, so it is turned away
    // by value. The bounds catch the rest: -1 gives position -1, and 126 gives position 125, one
    // past the end.
    if (value == 81 || position < 0 || position >= static_cast<int>(AutoParameterCount))
        return nullptr;
    const AutoShaderParameter& entry = g_AutoParameters[position];
    // An entry put in the wrong place in the table makes its type look absent instead of handing
    // out the name and GPU type of a different auto-constant.
    return entry.autoType == autoType ? &entry : nullptr;
}
} // namespace Vesk::Vantle
