#pragma once
// The engine's own translators: material, technique, pass and texture unit blocks, and scene
// blocks. The built-in manager answers by the object's class and where it stands: `material`
// and `scene` at the top level, `technique` in a material, `pass` in a technique,
// `texture_unit`, `vertex_program_ref` and `fragment_program_ref` in a pass.
//
// Each translator keeps the object it creates in the node's context: Material*, Technique*,
// Pass*, TextureUnitState*. Every property of a block is read in script order; an unknown
// property, a value of the wrong kind or count, or an unknown word is reported with the
// property's file and line, and the block goes on with its next line.
//
// The word tables below are shared with the MaterialSerializer, so what is written is exactly
// what is read.

#include "VeskBlendMode.h"
#include "VeskCommon.h"
#include "VeskLight.h"
#include "VeskScriptTranslator.h"
#include "VeskTexture.h"
#include "VeskTextureUnitState.h"

#include <iterator>
#include <memory>

namespace Vesk
{
class SceneScriptTranslator;

/// One word of a script and the engine value it stands for.
template <class Value> struct ScriptWord
{
    const char* word;
    Value value;
};

namespace MaterialScriptWords
{
inline constexpr ScriptWord<LayerBlendOperationEx> BLEND_OPERATIONS[] = {
    {"source1", LBX_SOURCE1},
    {"source2", LBX_SOURCE2},
    {"modulate", LBX_MODULATE},
    {"modulate_x2", LBX_MODULATE_X2},
    {"modulate_x4", LBX_MODULATE_X4},
    {"add", LBX_ADD},
    {"add_signed", LBX_ADD_SIGNED},
    {"add_smooth", LBX_ADD_SMOOTH},
    {"subtract", LBX_SUBTRACT},
    {"blend_diffuse_alpha", LBX_BLEND_DIFFUSE_ALPHA},
    {"blend_texture_alpha", LBX_BLEND_TEXTURE_ALPHA},
    {"blend_current_alpha", LBX_BLEND_CURRENT_ALPHA},
    {"blend_manual", LBX_BLEND_MANUAL},
    {"dotproduct", LBX_DOTPRODUCT},
    {"blend_diffuse_colour", LBX_BLEND_DIFFUSE_COLOUR}};
static_assert(std::size(BLEND_OPERATIONS) == 15, "one word per extended blend operation");

inline constexpr ScriptWord<LayerBlendSource> BLEND_SOURCES[] = {{"src_current", LBS_CURRENT},
                                                                 {"src_texture", LBS_TEXTURE},
                                                                 {"src_diffuse", LBS_DIFFUSE},
                                                                 {"src_specular", LBS_SPECULAR},
                                                                 {"src_manual", LBS_MANUAL}};
static_assert(std::size(BLEND_SOURCES) == 5, "one word per blend source");

inline constexpr ScriptWord<LayerBlendOperation> SIMPLE_COLOUR_OPERATIONS[] = {
    {"replace", LBO_REPLACE},
    {"add", LBO_ADD},
    {"modulate", LBO_MODULATE},
    {"alpha_blend", LBO_ALPHA_BLEND}};
static_assert(std::size(SIMPLE_COLOUR_OPERATIONS) == 4, "one word per simple colour operation");

inline constexpr ScriptWord<SceneBlendType> SCENE_BLEND_TYPES[] = {
    {"alpha_blend", SBT_TRANSPARENT_ALPHA},
    {"colour_blend", SBT_TRANSPARENT_COLOUR},
    {"add", SBT_ADD},
    {"modulate", SBT_MODULATE},
    {"replace", SBT_REPLACE}};
static_assert(std::size(SCENE_BLEND_TYPES) == 5, "one word per scene blend type");

inline constexpr ScriptWord<SceneBlendFactor> SCENE_BLEND_FACTORS[] = {
    {"one", SBF_ONE},
    {"zero", SBF_ZERO},
    {"dest_colour", SBF_DEST_COLOUR},
    {"src_colour", SBF_SOURCE_COLOUR},
    {"one_minus_dest_colour", SBF_ONE_MINUS_DEST_COLOUR},
    {"one_minus_src_colour", SBF_ONE_MINUS_SOURCE_COLOUR},
    {"dest_alpha", SBF_DEST_ALPHA},
    {"src_alpha", SBF_SOURCE_ALPHA},
    {"one_minus_dest_alpha", SBF_ONE_MINUS_DEST_ALPHA},
    {"one_minus_src_alpha", SBF_ONE_MINUS_SOURCE_ALPHA}};
static_assert(std::size(SCENE_BLEND_FACTORS) == 10, "one word per scene blend factor");

inline constexpr ScriptWord<CompareFunction> COMPARE_FUNCTIONS[] = {
    {"always_fail", CMPF_ALWAYS_FAIL},
    {"always_pass", CMPF_ALWAYS_PASS},
    {"less", CMPF_LESS},
    {"less_equal", CMPF_LESS_EQUAL},
    {"equal", CMPF_EQUAL},
    {"not_equal", CMPF_NOT_EQUAL},
    {"greater_equal", CMPF_GREATER_EQUAL},
    {"greater", CMPF_GREATER}};
static_assert(std::size(COMPARE_FUNCTIONS) == 8, "one word per compare function");

inline constexpr ScriptWord<CullingMode> HARDWARE_CULLING[] = {
    {"none", CULL_NONE}, {"clockwise", CULL_CLOCKWISE}, {"anticlockwise", CULL_ANTICLOCKWISE}};
static_assert(std::size(HARDWARE_CULLING) == 3, "one word per culling mode");

inline constexpr ScriptWord<ManualCullingMode> SOFTWARE_CULLING[] = {
    {"none", MANUAL_CULL_NONE}, {"back", MANUAL_CULL_BACK}, {"front", MANUAL_CULL_FRONT}};
static_assert(std::size(SOFTWARE_CULLING) == 3, "one word per manual culling mode");

inline constexpr ScriptWord<ShadeOptions> SHADING_MODES[] = {
    {"flat", SO_FLAT}, {"gouraud", SO_GOURAUD}, {"phong", SO_PHONG}};
static_assert(std::size(SHADING_MODES) == 3, "one word per shading mode");

inline constexpr ScriptWord<PolygonMode> POLYGON_MODES[] = {
    {"points", PM_POINTS}, {"wireframe", PM_WIREFRAME}, {"solid", PM_SOLID}};
static_assert(std::size(POLYGON_MODES) == 3, "one word per polygon mode");

inline constexpr ScriptWord<FogMode> FOG_MODES[] = {
    {"none", FOG_NONE}, {"exp", FOG_EXP}, {"exp2", FOG_EXP2}, {"linear", FOG_LINEAR}};
static_assert(std::size(FOG_MODES) == 4, "one word per fog mode");

inline constexpr ScriptWord<Light::LightTypes> LIGHT_TYPES[] = {
    {"point", Light::LT_POINT},
    {"directional", Light::LT_DIRECTIONAL},
    {"spot", Light::LT_SPOTLIGHT}};
static_assert(std::size(LIGHT_TYPES) == 3, "one word per light type");

inline constexpr ScriptWord<TextureType> TEXTURE_TYPES[] = {
    {"1d", TEX_TYPE_1D}, {"2d", TEX_TYPE_2D}, {"3d", TEX_TYPE_3D}, {"cubic", TEX_TYPE_CUBE_MAP}};
static_assert(std::size(TEXTURE_TYPES) == 4, "one word per texture type");

inline constexpr ScriptWord<TextureUnitState::TextureAddressingMode> ADDRESSING_MODES[] = {
    {"wrap", TextureUnitState::TAM_WRAP},
    {"mirror", TextureUnitState::TAM_MIRROR},
    {"clamp", TextureUnitState::TAM_CLAMP},
    {"border", TextureUnitState::TAM_BORDER}};
static_assert(std::size(ADDRESSING_MODES) == 4, "one word per addressing mode");

inline constexpr ScriptWord<FilterOptions> FILTER_OPTIONS[] = {
    {"none", FO_NONE}, {"point", FO_POINT}, {"linear", FO_LINEAR}, {"anisotropic", FO_ANISOTROPIC}};
static_assert(std::size(FILTER_OPTIONS) == 4, "one word per filter option");

inline constexpr ScriptWord<TextureFilterOptions> FILTERING_SHORTHANDS[] = {
    {"none", TFO_NONE},
    {"bilinear", TFO_BILINEAR},
    {"trilinear", TFO_TRILINEAR},
    {"anisotropic", TFO_ANISOTROPIC}};
static_assert(std::size(FILTERING_SHORTHANDS) == 4, "one word per filtering shorthand");

inline constexpr ScriptWord<TextureUnitState::EnvMapType> ENVIRONMENT_MAPS[] = {
    {"spherical", TextureUnitState::ENV_CURVED},
    {"planar", TextureUnitState::ENV_PLANAR},
    {"cubic_reflection", TextureUnitState::ENV_REFLECTION},
    {"cubic_normal", TextureUnitState::ENV_NORMAL}};
static_assert(std::size(ENVIRONMENT_MAPS) == 4, "one word per environment map type");

inline constexpr ScriptWord<TextureUnitState::TextureTransformType> TRANSFORM_TYPES[] = {
    {"scroll_x", TextureUnitState::TT_TRANSLATE_U},
    {"scroll_y", TextureUnitState::TT_TRANSLATE_V},
    {"scale_x", TextureUnitState::TT_SCALE_U},
    {"scale_y", TextureUnitState::TT_SCALE_V},
    {"rotate", TextureUnitState::TT_ROTATE}};
static_assert(std::size(TRANSFORM_TYPES) == 5, "one word per texture transform type");

inline constexpr ScriptWord<WaveformType> WAVEFORMS[] = {{"sine", WFT_SINE},
                                                         {"triangle", WFT_TRIANGLE},
                                                         {"square", WFT_SQUARE},
                                                         {"sawtooth", WFT_SAWTOOTH},
                                                         {"inverse_sawtooth", WFT_INVERSE_SAWTOOTH},
                                                         {"pwm", WFT_PWM}};
static_assert(std::size(WAVEFORMS) == 6, "one word per waveform");

inline constexpr ScriptWord<TextureUnitState::BindingType> BINDING_TYPES[] = {
    {"fragment", TextureUnitState::BT_FRAGMENT}, {"vertex", TextureUnitState::BT_VERTEX}};
static_assert(std::size(BINDING_TYPES) == 2, "one word per binding type");

inline constexpr ScriptWord<TextureUnitState::ContentType> CONTENT_TYPES[] = {
    {"named", TextureUnitState::CONTENT_NAMED},
    {"shadow", TextureUnitState::CONTENT_SHADOW},
    {"compositor", TextureUnitState::CONTENT_COMPOSITOR}};
static_assert(std::size(CONTENT_TYPES) == 3, "one word per content type");

/// The property names of each block, for the hint on a mistyped one; the block's translator
/// reads every one of them.
inline constexpr const char* MATERIAL_PROPERTIES[] = {"receive_shadows",
                                                      "transparency_casts_shadows"};
static_assert(std::size(MATERIAL_PROPERTIES) == 2);
inline constexpr const char* TECHNIQUE_PROPERTIES[] = {"scheme", "lod_index"};
static_assert(std::size(TECHNIQUE_PROPERTIES) == 2);
inline constexpr const char* PASS_PROPERTIES[] = {
    "ambient",      "diffuse",         "emissive",     "self_illumination", "specular",
    "shininess",    "lighting",        "max_lights",   "start_light",       "iteration",
    "fog_override", "scene_blend",     "depth_check",  "depth_write",       "depth_func",
    "depth_bias",   "alpha_rejection", "colour_write", "cull_hardware",     "cull_software",
    "shading",      "polygon_mode"};
static_assert(std::size(PASS_PROPERTIES) == 22);
inline constexpr const char* TEXTURE_UNIT_PROPERTIES[] = {
    "texture",      "tex_coord_set",  "tex_address_mode", "tex_border_colour",
    "filtering",    "max_anisotropy", "mipmap_bias",      "colour_op",
    "colour_op_ex", "alpha_op_ex",    "env_map",          "scroll",
    "scroll_anim",  "scale",          "rotate",           "rotate_anim",
    "transform",    "wave_xform",     "binding_type",     "content_type"};
static_assert(std::size(TEXTURE_UNIT_PROPERTIES) == 20);

/// The blocks each block holds, for the hint on a mistyped one; BuiltinScriptTranslatorManager
/// answers for every one of them there. Texture units and program references hold none.
inline constexpr const char* MATERIAL_BLOCKS[] = {"technique"};
static_assert(std::size(MATERIAL_BLOCKS) == 1);
inline constexpr const char* TECHNIQUE_BLOCKS[] = {"pass"};
static_assert(std::size(TECHNIQUE_BLOCKS) == 1);
inline constexpr const char* PASS_BLOCKS[] = {"texture_unit", "vertex_program_ref",
                                              "fragment_program_ref"};
static_assert(std::size(PASS_BLOCKS) == 3);

/// The value of a word; false when the table has no such word.
template <class Value, size_t N>
bool find(const ScriptWord<Value> (&table)[N], const String& word, Value* value)
{
    for (const ScriptWord<Value>& entry : table)
        if (word == entry.word)
        {
            *value = entry.value;
            return true;
        }
    return false;
}

/// The word of a value; null when the table has none.
template <class Value, size_t N>
const char* wordOf(const ScriptWord<Value> (&table)[N], Value value)
{
    for (const ScriptWord<Value>& entry : table)
        if (entry.value == value)
            return entry.word;
    return nullptr;
}
} // namespace MaterialScriptWords

class MaterialTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

class TechniqueTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

class PassTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

class TextureUnitTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// `vertex_program_ref NAME { }` and `fragment_program_ref NAME { }`: the pass uses the named
/// program, which must exist when the script is read.
class GpuProgramRefTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

class BuiltinScriptTranslatorManager : public ScriptTranslatorManager
{
public:
    BuiltinScriptTranslatorManager();
    ~BuiltinScriptTranslatorManager() override;

    size_t getNumTranslators() const override;
    ScriptTranslator* getTranslator(const AbstractNodePtr& node) override;

private:
    MaterialTranslator mMaterialTranslator;
    TechniqueTranslator mTechniqueTranslator;
    PassTranslator mPassTranslator;
    TextureUnitTranslator mTextureUnitTranslator;
    GpuProgramRefTranslator mProgramRefTranslator;
    std::unique_ptr<SceneScriptTranslator> mSceneTranslator;
};
} // namespace Vesk
