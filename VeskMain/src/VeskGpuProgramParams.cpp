/*
 * Keeps the values a GPU program reads in one float and one int buffer, and ties constant names
 * and auto-constants to positions in them. A value setter finds the definition through
 * findForWrite and writes at its physical index; the auto-constant setters only record which type
 * feeds which index. The definitions and logical maps arrive through _setNamedConstants and
 * _setLogicalIndexes as shared pointers, so other blocks may see the same objects.
 * mCombinedVariability is kept as the union of the variability bits of the bound auto-constants.
 */
#include "VeskGpuProgramParams.h"

#include "VeskException.h"

#include <algorithm>
#include <cstring>

namespace Vesk
{
namespace
{
using GPP = GpuProgramParameters;

// Every auto-constant by type: name, values per element, meaning of the datum, variability.
const GPP::AutoConstantDefinition AutoConstantDictionary[] = {
    {GPP::ACT_WORLD_MATRIX, "world_matrix", 16, GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_INVERSE_WORLD_MATRIX, "inverse_world_matrix", 16, GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_TRANSPOSE_WORLD_MATRIX, "transpose_world_matrix", 16, GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_INVERSE_TRANSPOSE_WORLD_MATRIX, "inverse_transpose_world_matrix", 16, GPP::ACDT_NONE,
     GPV_PER_OBJECT},
    {GPP::ACT_WORLD_MATRIX_ARRAY_3X4, "world_matrix_array_3x4", 12, GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_WORLD_MATRIX_ARRAY, "world_matrix_array", 16, GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_VIEW_MATRIX, "view_matrix", 16, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_INVERSE_VIEW_MATRIX, "inverse_view_matrix", 16, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_TRANSPOSE_VIEW_MATRIX, "transpose_view_matrix", 16, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_INVERSE_TRANSPOSE_VIEW_MATRIX, "inverse_transpose_view_matrix", 16, GPP::ACDT_NONE,
     GPV_GLOBAL},
    {GPP::ACT_PROJECTION_MATRIX, "projection_matrix", 16, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_INVERSE_PROJECTION_MATRIX, "inverse_projection_matrix", 16, GPP::ACDT_NONE,
     GPV_GLOBAL},
    {GPP::ACT_TRANSPOSE_PROJECTION_MATRIX, "transpose_projection_matrix", 16, GPP::ACDT_NONE,
     GPV_GLOBAL},
    {GPP::ACT_INVERSE_TRANSPOSE_PROJECTION_MATRIX, "inverse_transpose_projection_matrix", 16,
     GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VIEWPROJ_MATRIX, "viewproj_matrix", 16, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_INVERSE_VIEWPROJ_MATRIX, "inverse_viewproj_matrix", 16, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_TRANSPOSE_VIEWPROJ_MATRIX, "transpose_viewproj_matrix", 16, GPP::ACDT_NONE,
     GPV_GLOBAL},
    {GPP::ACT_INVERSE_TRANSPOSE_VIEWPROJ_MATRIX, "inverse_transpose_viewproj_matrix", 16,
     GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_WORLDVIEW_MATRIX, "worldview_matrix", 16, GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_INVERSE_WORLDVIEW_MATRIX, "inverse_worldview_matrix", 16, GPP::ACDT_NONE,
     GPV_PER_OBJECT},
    {GPP::ACT_TRANSPOSE_WORLDVIEW_MATRIX, "transpose_worldview_matrix", 16, GPP::ACDT_NONE,
     GPV_PER_OBJECT},
    {GPP::ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX, "inverse_transpose_worldview_matrix", 16,
     GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_WORLDVIEWPROJ_MATRIX, "worldviewproj_matrix", 16, GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_INVERSE_WORLDVIEWPROJ_MATRIX, "inverse_worldviewproj_matrix", 16, GPP::ACDT_NONE,
     GPV_PER_OBJECT},
    {GPP::ACT_TRANSPOSE_WORLDVIEWPROJ_MATRIX, "transpose_worldviewproj_matrix", 16, GPP::ACDT_NONE,
     GPV_PER_OBJECT},
    {GPP::ACT_INVERSE_TRANSPOSE_WORLDVIEWPROJ_MATRIX, "inverse_transpose_worldviewproj_matrix", 16,
     GPP::ACDT_NONE, GPV_PER_OBJECT},
    {GPP::ACT_RENDER_TARGET_FLIPPING, "render_target_flipping", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VERTEX_WINDING, "vertex_winding", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_FOG_COLOUR, "fog_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_FOG_PARAMS, "fog_params", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SURFACE_AMBIENT_COLOUR, "surface_ambient_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SURFACE_DIFFUSE_COLOUR, "surface_diffuse_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SURFACE_SPECULAR_COLOUR, "surface_specular_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SURFACE_EMISSIVE_COLOUR, "surface_emissive_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SURFACE_SHININESS, "surface_shininess", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_LIGHT_COUNT, "light_count", 1, GPP::ACDT_NONE, GPV_LIGHTS},
    {GPP::ACT_AMBIENT_LIGHT_COLOUR, "ambient_light_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_LIGHT_DIFFUSE_COLOUR, "light_diffuse_colour", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_SPECULAR_COLOUR, "light_specular_colour", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_ATTENUATION, "light_attenuation", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_SPOTLIGHT_PARAMS, "spotlight_params", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_POSITION, "light_position", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_POSITION_OBJECT_SPACE, "light_position_object_space", 4, GPP::ACDT_INT,
     GPV_PER_OBJECT | GPV_LIGHTS},
    {GPP::ACT_LIGHT_POSITION_VIEW_SPACE, "light_position_view_space", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIRECTION, "light_direction", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIRECTION_OBJECT_SPACE, "light_direction_object_space", 4, GPP::ACDT_INT,
     GPV_PER_OBJECT | GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIRECTION_VIEW_SPACE, "light_direction_view_space", 4, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_LIGHT_DISTANCE_OBJECT_SPACE, "light_distance_object_space", 1, GPP::ACDT_INT,
     GPV_PER_OBJECT | GPV_LIGHTS},
    {GPP::ACT_LIGHT_POWER, "light_power", 1, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED, "light_diffuse_colour_power_scaled", 4,
     GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED, "light_specular_colour_power_scaled", 4,
     GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIFFUSE_COLOUR_ARRAY, "light_diffuse_colour_array", 4, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_LIGHT_SPECULAR_COLOUR_ARRAY, "light_specular_colour_array", 4, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED_ARRAY, "light_diffuse_colour_power_scaled_array", 4,
     GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED_ARRAY, "light_specular_colour_power_scaled_array",
     4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_ATTENUATION_ARRAY, "light_attenuation_array", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_POSITION_ARRAY, "light_position_array", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_POSITION_OBJECT_SPACE_ARRAY, "light_position_object_space_array", 4,
     GPP::ACDT_INT, GPV_PER_OBJECT | GPV_LIGHTS},
    {GPP::ACT_LIGHT_POSITION_VIEW_SPACE_ARRAY, "light_position_view_space_array", 4, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIRECTION_ARRAY, "light_direction_array", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIRECTION_OBJECT_SPACE_ARRAY, "light_direction_object_space_array", 4,
     GPP::ACDT_INT, GPV_PER_OBJECT | GPV_LIGHTS},
    {GPP::ACT_LIGHT_DIRECTION_VIEW_SPACE_ARRAY, "light_direction_view_space_array", 4,
     GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_DISTANCE_OBJECT_SPACE_ARRAY, "light_distance_object_space_array", 1,
     GPP::ACDT_INT, GPV_PER_OBJECT | GPV_LIGHTS},
    {GPP::ACT_LIGHT_POWER_ARRAY, "light_power_array", 1, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_SPOTLIGHT_PARAMS_ARRAY, "spotlight_params_array", 4, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_DERIVED_AMBIENT_LIGHT_COLOUR, "derived_ambient_light_colour", 4, GPP::ACDT_NONE,
     GPV_GLOBAL},
    {GPP::ACT_DERIVED_SCENE_COLOUR, "derived_scene_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_DERIVED_LIGHT_DIFFUSE_COLOUR, "derived_light_diffuse_colour", 4, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_DERIVED_LIGHT_SPECULAR_COLOUR, "derived_light_specular_colour", 4, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_DERIVED_LIGHT_DIFFUSE_COLOUR_ARRAY, "derived_light_diffuse_colour_array", 4,
     GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_DERIVED_LIGHT_SPECULAR_COLOUR_ARRAY, "derived_light_specular_colour_array", 4,
     GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_NUMBER, "light_number", 1, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_LIGHT_CASTS_SHADOWS, "light_casts_shadows", 1, GPP::ACDT_INT, GPV_LIGHTS},
    {GPP::ACT_SHADOW_EXTRUSION_DISTANCE, "shadow_extrusion_distance", 1, GPP::ACDT_NONE,
     GPV_GLOBAL},
    {GPP::ACT_CAMERA_POSITION, "camera_position", 3, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_CAMERA_POSITION_OBJECT_SPACE, "camera_position_object_space", 3, GPP::ACDT_NONE,
     GPV_PER_OBJECT},
    {GPP::ACT_TEXTURE_VIEWPROJ_MATRIX, "texture_viewproj_matrix", 16, GPP::ACDT_INT, GPV_GLOBAL},
    {GPP::ACT_TEXTURE_VIEWPROJ_MATRIX_ARRAY, "texture_viewproj_matrix_array", 16, GPP::ACDT_INT,
     GPV_GLOBAL},
    {GPP::ACT_TEXTURE_WORLDVIEWPROJ_MATRIX, "texture_worldviewproj_matrix", 16, GPP::ACDT_INT,
     GPV_PER_OBJECT},
    {GPP::ACT_TEXTURE_WORLDVIEWPROJ_MATRIX_ARRAY, "texture_worldviewproj_matrix_array", 16,
     GPP::ACDT_INT, GPV_PER_OBJECT},
    {GPP::ACT_SPOTLIGHT_VIEWPROJ_MATRIX, "spotlight_viewproj_matrix", 16, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_SPOTLIGHT_VIEWPROJ_MATRIX_ARRAY, "spotlight_viewproj_matrix_array", 16, GPP::ACDT_INT,
     GPV_LIGHTS},
    {GPP::ACT_SPOTLIGHT_WORLDVIEWPROJ_MATRIX, "spotlight_worldviewproj_matrix", 16, GPP::ACDT_INT,
     GPV_PER_OBJECT | GPV_LIGHTS},
    {GPP::ACT_CUSTOM, "custom", 4, GPP::ACDT_INT, GPV_PER_OBJECT},
    {GPP::ACT_TIME, "time", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TIME_0_X, "time_0_x", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_COSTIME_0_X, "costime_0_x", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_SINTIME_0_X, "sintime_0_x", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TANTIME_0_X, "tantime_0_x", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TIME_0_X_PACKED, "time_0_x_packed", 4, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TIME_0_1, "time_0_1", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_COSTIME_0_1, "costime_0_1", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_SINTIME_0_1, "sintime_0_1", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TANTIME_0_1, "tantime_0_1", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TIME_0_1_PACKED, "time_0_1_packed", 4, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TIME_0_2PI, "time_0_2pi", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_COSTIME_0_2PI, "costime_0_2pi", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_SINTIME_0_2PI, "sintime_0_2pi", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TANTIME_0_2PI, "tantime_0_2pi", 1, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_TIME_0_2PI_PACKED, "time_0_2pi_packed", 4, GPP::ACDT_REAL, GPV_GLOBAL},
    {GPP::ACT_FRAME_TIME, "frame_time", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_FPS, "fps", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VIEWPORT_WIDTH, "viewport_width", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VIEWPORT_HEIGHT, "viewport_height", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_INVERSE_VIEWPORT_WIDTH, "inverse_viewport_width", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_INVERSE_VIEWPORT_HEIGHT, "inverse_viewport_height", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VIEWPORT_SIZE, "viewport_size", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VIEW_DIRECTION, "view_direction", 3, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VIEW_SIDE_VECTOR, "view_side_vector", 3, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_VIEW_UP_VECTOR, "view_up_vector", 3, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_FOV, "fov", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_NEAR_CLIP_DISTANCE, "near_clip_distance", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_FAR_CLIP_DISTANCE, "far_clip_distance", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_PASS_NUMBER, "pass_number", 1, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_PASS_ITERATION_NUMBER, "pass_iteration_number", 1, GPP::ACDT_NONE,
     GPV_PASS_ITERATION_NUMBER},
    {GPP::ACT_ANIMATION_PARAMETRIC, "animation_parametric", 4, GPP::ACDT_INT, GPV_PER_OBJECT},
    {GPP::ACT_TEXEL_OFFSETS, "texel_offsets", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SCENE_DEPTH_RANGE, "scene_depth_range", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SHADOW_SCENE_DEPTH_RANGE, "shadow_scene_depth_range", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_SHADOW_COLOUR, "shadow_colour", 4, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_TEXTURE_SIZE, "texture_size", 4, GPP::ACDT_INT, GPV_GLOBAL},
    {GPP::ACT_INVERSE_TEXTURE_SIZE, "inverse_texture_size", 4, GPP::ACDT_INT, GPV_GLOBAL},
    {GPP::ACT_PACKED_TEXTURE_SIZE, "packed_texture_size", 4, GPP::ACDT_INT, GPV_GLOBAL},
    {GPP::ACT_TEXTURE_MATRIX, "texture_matrix", 16, GPP::ACDT_INT, GPV_PER_OBJECT},
    {GPP::ACT_LOD_CAMERA_POSITION, "lod_camera_position", 3, GPP::ACDT_NONE, GPV_GLOBAL},
    {GPP::ACT_LOD_CAMERA_POSITION_OBJECT_SPACE, "lod_camera_position_object_space", 3,
     GPP::ACDT_NONE, GPV_PER_OBJECT},
};
// Computed from the table itself, so it follows when rows are added; it bounds the lookup by type.
constexpr size_t AutoConstantCount =
    sizeof(AutoConstantDictionary) / sizeof(AutoConstantDictionary[0]);
// Lookup by type uses the enum value as the row number, so rows must stand in enum order. This
// check compares only the count: a type inserted without a row stops the build, but the order has
// to be kept by hand. When a type is appended after the last one, this line must name the new last
// type.
static_assert(AutoConstantCount == GPP::ACT_LOD_CAMERA_POSITION_OBJECT_SPACE + 1,
              "one dictionary entry per auto-constant type, in type order");
} // namespace

// Whatever is neither a sampler nor an int vector counts as float, which includes the matrices and
// GCT_UNKNOWN. The answer decides which of the two buffers a physical index refers to, so the same
// index can mean a float slot for one constant and an int slot for another.
bool GpuConstantDefinition::isFloat(GpuConstantType type)
{
    return !(isSampler(type) || (type >= GCT_INT1 && type <= GCT_INT4));
}

bool GpuConstantDefinition::isSampler(GpuConstantType type)
{
    // The range test needs the sampler types to stay together in the enum, with GCT_SAMPLER1D
    // first and GCT_SAMPLER2DSHADOW last. The int test in isFloat depends on the enum order in the
    // same way.
    return type >= GCT_SAMPLER1D && type <= GCT_SAMPLER2DSHADOW;
}

// Counts values, not bytes, for one array element; addConstantDefinition multiplies by the array
// length. With padding the count is rounded up to a multiple of 4: a float3 gives 4 instead of 3,
// a 2x3 matrix 8 instead of 6, a 3x3 matrix 12 instead of 9.
size_t GpuConstantDefinition::getElementSize(GpuConstantType type, bool padToMultiplesOf4)
{
    switch (type)
    {
    case GCT_FLOAT1:
    case GCT_INT1:
    case GCT_SAMPLER1D:
    case GCT_SAMPLER2D:
    case GCT_SAMPLER3D:
    case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW:
    case GCT_SAMPLER2DSHADOW:
        // A sampler takes one slot in the int buffer, just like a single int.
        return padToMultiplesOf4 ? 4 : 1;
    case GCT_FLOAT2:
    case GCT_INT2:
        return padToMultiplesOf4 ? 4 : 2;
    case GCT_FLOAT3:
    case GCT_INT3:
        return padToMultiplesOf4 ? 4 : 3;
    case GCT_FLOAT4:
    case GCT_INT4:
        // Already a multiple of 4, so padding makes no difference; the same goes for the 2x2, 2x4,
        // 3x4 and 4x4 matrices below.
        return 4;
    case GCT_MATRIX_2X2:
        return 4;
    case GCT_MATRIX_2X3:
    case GCT_MATRIX_3X2:
        return padToMultiplesOf4 ? 8 : 6;
    case GCT_MATRIX_2X4:
    case GCT_MATRIX_4X2:
        return 8;
    case GCT_MATRIX_3X3:
        return padToMultiplesOf4 ? 12 : 9;
    case GCT_MATRIX_3X4:
    case GCT_MATRIX_4X3:
        return 12;
    case GCT_MATRIX_4X4:
        return 16;
    // An unknown type is sized as four values, the same answer that a value outside the enum gets
    // after the switch.
    case GCT_UNKNOWN:
        return 4;
    }
    return 4;
}

const GPP::AutoConstantDefinition* GPP::getAutoConstantDefinition(AutoConstantType type)
{
    // As an unsigned index, a negative type turns into a huge number, so the single upper bound
    // check below rejects it along with types past the end of the table.
    size_t index = static_cast<size_t>(type);
    return index < AutoConstantCount ? &AutoConstantDictionary[index] : nullptr;
}

// Searches the rows in order for an exact match, so "time" does not find "time_0_x". An unknown
// name gives null, not an exception, and the caller has to test for it. The pointer refers to the
// static table and stays valid for the life of the program.
const GPP::AutoConstantDefinition* GPP::getAutoConstantDefinition(const String& name)
{
    for (const AutoConstantDefinition& def : AutoConstantDictionary)
        if (name == def.name)
            return &def;
    return nullptr;
}

// One more than the highest type value that getAutoConstantDefinition accepts, so callers can loop
// over the types from 0 up to this number.
size_t GPP::getNumAutoConstantDefinitions()
{
    return AutoConstantCount;
}

// Attaches a definition table and makes the buffers large enough for it. Calling it again with the
// same table is useful after that table was refilled with a larger layout, which is what
// GpuProgram::finishCompile does.
void GPP::_setNamedConstants(const GpuNamedConstantsPtr& constants)
{
    mNamedConstants = constants;
    // Null detaches the table but leaves the buffers and the version as they were; lookups by name
    // then find nothing.
    if (!constants)
        return;
    // Buffers only grow here. With 8 floats stored and a layout of 12, the first 8 keep their
    // values and the last 4 start at zero; with a layout of 6, all 8 stay.
    if (mFloatConstants.size() < constants->floatBufferSize)
        mFloatConstants.resize(constants->floatBufferSize, 0.0f);
    if (mIntConstants.size() < constants->intBufferSize)
        mIntConstants.resize(constants->intBufferSize, 0);
    // Counted even if no buffer grew, because the same positions may now belong to other
    // constants.
    ++mVersion;
}

void GPP::_setLogicalIndexes(const GpuLogicalBufferStructPtr& floatIndexMap,
                             const GpuLogicalBufferStructPtr& intIndexMap)
{
    mFloatLogicalToPhysical = floatIndexMap;
    mIntLogicalToPhysical = intIndexMap;
    // Either map may be null, in which case its buffer is left alone. As with the named constants,
    // existing values are kept and only the added slots are zero.
    if (floatIndexMap && mFloatConstants.size() < floatIndexMap->bufferSize)
        mFloatConstants.resize(floatIndexMap->bufferSize, 0.0f);
    if (intIndexMap && mIntConstants.size() < intIndexMap->bufferSize)
        mIntConstants.resize(intIndexMap->bufferSize, 0);
}

// Returns a reference into the shared table, so a recompile of the program that refills the table
// changes what the caller sees.
const GpuNamedConstants& GPP::getConstantDefinitions() const
{
    if (!mNamedConstants)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "This parameter block has no named constants",
                    "GpuProgramParameters::getConstantDefinitions");
    return *mNamedConstants;
}

// The returned pointer leads into the shared map. GpuProgram::clearConstantDefinitions empties
// that map, so look the definition up again after a recompile instead of keeping the pointer. A
// block without a table is treated like one that lacks the name.
const GpuConstantDefinition* GPP::_findNamedConstantDefinition(const String& name,
                                                               bool throwIfMissing) const
{
    if (mNamedConstants)
    {
        auto it = mNamedConstants->map.find(name);
        if (it != mNamedConstants->map.end())
            return &it->second;
    }
    if (throwIfMissing)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Parameter called " + name + " does not exist. ",
                    "GpuProgramParameters::_findNamedConstantDefinition");
    return nullptr;
}

// Meant for a write that ends past the current float buffer. The resize sets the exact new size,
// so the caller must first make sure that physicalIndex + count is larger than the present size;
// otherwise the values behind the written range would be cut off.
void GPP::growAndWriteFloats(size_t physicalIndex, const float* values, size_t count)
{
    // Any gap between the old end and physicalIndex is filled with zeros: with 4 floats stored,
    // writing 2 at index 6 gives 8, and slots 4 and 5 are 0.
    mFloatConstants.resize(physicalIndex + count, 0.0f);
    std::memcpy(&mFloatConstants[physicalIndex], values, count * sizeof(float));
    ++mVersion;
}

// Writes ints and raises mVersion only if something really changes, so setting the same value
// again does not look like an update.
void GPP::_writeRawConstants(size_t physicalIndex, const int* values, size_t count)
{
    // The size test has to stand first: it keeps memcmp from reading past the end of the buffer
    // when the range is not there yet.
    if (mIntConstants.size() >= physicalIndex + count &&
        std::memcmp(&mIntConstants[physicalIndex], values, count * sizeof(int)) == 0)
        return;
    // Growing comes before the copy, since the copy needs the whole range to exist. With 4 ints
    // stored, writing 2 at index 3 makes the buffer 5 long.
    if (mIntConstants.size() < physicalIndex + count)
        mIntConstants.resize(physicalIndex + count, 0);
    std::memcpy(&mIntConstants[physicalIndex], values, count * sizeof(int));
    ++mVersion;
}

void GPP::_writeRawConstant(size_t physicalIndex, int value)
{
    _writeRawConstants(physicalIndex, &value, 1);
}

// Turns mIgnoreMissingParams into the lookup's throw flag. If missing names are ignored, the
// setters get null and do nothing; if not, the exception leaves the setter before anything is
// written.
const GpuConstantDefinition* GPP::findForWrite(const String& name) const
{
    return _findNamedConstantDefinition(name, !mIgnoreMissingParams);
}

void GPP::setNamedConstant(const String& name, Real value)
{
    if (const GpuConstantDefinition* def = findForWrite(name))
        _writeRawConstant(def->physicalIndex, value);
}

void GPP::setNamedConstant(const String& name, int value)
{
    if (const GpuConstantDefinition* def = findForWrite(name))
    {
        // The overload is chosen by the argument, not by the constant, so an int such as 3 may be
        // meant for a float constant. It is then stored as 3.0 in the float buffer, because the
        // physical index counts slots in the buffer of the constant's own type.
        if (def->isFloat())
            _writeRawConstant(def->physicalIndex, static_cast<Real>(value));
        else
            _writeRawConstant(def->physicalIndex, value);
    }
}

void GPP::setNamedConstant(const String& name, const Vector4& vec)
{
    // The count is capped at both ends: a float3 constant takes three components, so that the next
    // slot stays untouched, and a 4x4 matrix constant takes four, as the vector has no more.
    if (const GpuConstantDefinition* def = findForWrite(name))
        _writeRawConstant(def->physicalIndex, vec, std::min<size_t>(def->elementSize, 4));
}

void GPP::setNamedConstant(const String& name, const Vector3& vec)
{
    if (const GpuConstantDefinition* def = findForWrite(name))
        _writeRawConstant(def->physicalIndex, vec);
}

void GPP::setNamedConstant(const String& name, const Matrix4& m)
{
    // The element size tells how many matrix values are wanted: 16 for a 4x4 constant, 12 for a
    // 3x4 one. For an array constant this covers the first element only.
    if (const GpuConstantDefinition* def = findForWrite(name))
        _writeRawConstant(def->physicalIndex, m, def->elementSize);
}

void GPP::setNamedConstant(const String& name, const ColourValue& colour)
{
    if (const GpuConstantDefinition* def = findForWrite(name))
        _writeRawConstant(def->physicalIndex, colour, std::min<size_t>(def->elementSize, 4));
}

// count is the number of floats, not of elements: filling two elements of a float4 array takes 8.
// It is not compared with the declared size, so the caller must keep it within elementSize times
// arraySize.
void GPP::setNamedConstant(const String& name, const float* values, size_t count)
{
    if (const GpuConstantDefinition* def = findForWrite(name))
        _writeRawConstants(def->physicalIndex, values, count);
}

void GPP::setNamedConstant(const String& name, const int* values, size_t count)
{
    if (const GpuConstantDefinition* def = findForWrite(name))
        _writeRawConstants(def->physicalIndex, values, count);
}

// Keeps at most one entry per physical index: binding a second auto-constant to the same place
// replaces the first and leaves its position in the list unchanged.
void GPP::addAutoConstant(const AutoConstantEntry& entry)
{
    for (AutoConstantEntry& existing : mAutoConstants)
    {
        if (existing.physicalIndex == entry.physicalIndex)
        {
            existing = entry;
            // The mask is rebuilt after a replacement because OR can only add bits. If the sole
            // GPV_LIGHTS entry gives way to a GPV_GLOBAL one, the lights bit has to disappear, and
            // only a fresh pass over the entries can show that.
            mCombinedVariability = 0;
            for (const AutoConstantEntry& e : mAutoConstants)
                mCombinedVariability |= e.variability;
            return;
        }
    }
    mAutoConstants.push_back(entry);
    // A new entry removes nothing, so adding its bits to the mask is enough.
    mCombinedVariability |= entry.variability;
}

// Binds a constant to an auto-constant without writing a value. extraInfo is the integer datum
// stored with the entry, for instance the light index for types the table marks ACDT_INT.
void GPP::setNamedAutoConstant(const String& name, AutoConstantType type, size_t extraInfo)
{
    // The type is checked before the name, so a type outside the table throws even when missing
    // names are ignored.
    const AutoConstantDefinition* autoDef = getAutoConstantDefinition(type);
    if (!autoDef)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "No auto-constant of type " + std::to_string(static_cast<int>(type)),
                    "GpuProgramParameters::setNamedAutoConstant");
    if (const GpuConstantDefinition* def = findForWrite(name))
    {
        // The definition belongs to the shared table, so this change is visible to each block that
        // uses the same table, while the entry below keeps its own copy of the bits.
        def->variability = autoDef->variability;
        addAutoConstant(AutoConstantEntry(type, def->physicalIndex, extraInfo, autoDef->variability,
                                          std::max(def->elementSize, autoDef->elementCount)));
    }
}

// Works like setNamedAutoConstant but stores a real number as the datum, as the time types marked
// ACDT_REAL expect.
void GPP::setNamedAutoConstantReal(const String& name, AutoConstantType type, Real rData)
{
    const AutoConstantDefinition* autoDef = getAutoConstantDefinition(type);
    if (!autoDef)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "No auto-constant of type " + std::to_string(static_cast<int>(type)),
                    "GpuProgramParameters::setNamedAutoConstantReal");
    if (const GpuConstantDefinition* def = findForWrite(name))
    {
        def->variability = autoDef->variability;
        addAutoConstant(AutoConstantEntry(type, def->physicalIndex, rData, autoDef->variability,
                                          std::max(def->elementSize, autoDef->elementCount)));
    }
}

void GPP::clearNamedAutoConstant(const String& name)
{
    // Auto-constants live in the float buffer; an int of the same physical index is another slot.
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, false);
    // A missing name is passed over silently here, whatever mIgnoreMissingParams says, since there
    // is nothing to unbind.
    if (!def || !def->isFloat())
        return;
    mAutoConstants.erase(std::remove_if(mAutoConstants.begin(), mAutoConstants.end(),
                                        [&](const AutoConstantEntry& e)
                                        { return e.physicalIndex == def->physicalIndex; }),
                         mAutoConstants.end());
    // Bits of the removed entry may still be needed by others, so the mask is built again from the
    // entries that remain. With none left it ends at 0.
    mCombinedVariability = 0;
    for (const AutoConstantEntry& e : mAutoConstants)
        mCombinedVariability |= e.variability;
}

// Drops the bindings only; values already in the float and int buffers stay until something else
// writes them.
void GPP::clearAutoConstants()
{
    mAutoConstants.clear();
    mCombinedVariability = 0;
}

// Matches the first slot of an entry, not its whole range: for a matrix bound at index 0, asking
// for index 4 gives null. The dictionary result is used without a null test, so entries must carry
// a type from the table; both named auto-constant setters check this before adding one.
const GPP::AutoConstantEntry* GPP::findFloatAutoConstantEntry(size_t physicalIndex) const
{
    for (const AutoConstantEntry& e : mAutoConstants)
        if (e.physicalIndex == physicalIndex &&
            getAutoConstantDefinition(e.paramType)->elementCount > 0)
            return &e;
    return nullptr;
}
} // namespace Vesk
