// Material scripts into engine objects, material export, and the round trip between them.

#include "MaterialValues.h"

#include "VeskLight.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialScriptTranslators.h"
#include "VeskMaterialSerializer.h"
#include "VeskPass.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"
#include "VeskStringConverter.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace Vesk;

namespace
{
// Tests that read the corpus either append a file name to this path or hand the whole folder to
// the resource groups.
const String SCRIPTS_DIR = String(VANTLE_SOURCE_DIR) + "/Tests/VeskMain/scripts";

// Binary mode keeps line endings as they are on disk, so exported files can be compared character
// for character. A file that can't be opened gives an empty string rather than an error, so a
// wrong path shows up later as materials that don't exist.
String readFile(const String& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Joins the errors one to a line, for streaming into a failing assertion. With no errors the text
// is empty.
String describe(const ScriptCompiler::ErrorList& errors)
{
    String text;
    for (const ScriptCompiler::Error& error : errors)
        text += ScriptCompiler::formatError(error) + "\n";
    return text;
}

// GoogleTest builds a new fixture for each TEST_F, so no material or error carries over between
// tests. Text goes in through compile(), the resulting objects are fetched with material(), and
// errors() tells what went wrong. A test that compiles the same material name more than once has
// to call materials.removeAll() in between, since a second definition of a living name is an
// error.
class MaterialScripts : public ::testing::Test
{
protected:
    // The result is false as soon as an error is reported, even when the material itself was
    // created. `source` is the file name that errors carry, which the tests of bad lines check.
    bool compile(const String& text, const String& source = "test.material")
    {
        return compilers.parseScript(text, source,
                                     ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }
    // The list belongs to the compiler and describes the latest parse, so it has to be read before
    // the next script is compiled.
    const ScriptCompiler::ErrorList& errors() { return compilers.getCompiler().getErrors(); }
    MaterialPtr material(const String& name) { return materials.getByName(name); }
    /// Compiles `line` inside the blocks `opening` opens and expects no error of `code`: the
    /// names a hint offers are all ones the block reads.
    void expectNoError(uint32 code, const String& opening, const String& line)
    {
        // Callers declare material M again on each call. A leftover M would make the new one a
        // duplicate, its block would not be applied, and the error looked for could never appear.
        materials.removeAll();
        // Adds one closing brace for each one opened: "material M { technique { pass {" gets
        // three. `line` must therefore balance its own braces. The result of compile() is ignored
        // because a bare property name may well raise other errors, such as missing parameters.
        compile(opening + line + "\n" +
                String(std::count(opening.begin(), opening.end(), '{'), '}'));
        for (const ScriptCompiler::Error& error : errors())
            EXPECT_NE(error.code, code) << line << ": " << error.message;
    }

    // The managers are built in this order and destroyed in reverse, so the script compilers go
    // first and the resource groups last.
    ResourceGroupManager groups;
    MaterialManager materials;
    ScriptCompilerManager compilers;
};
} // namespace

// The expected values mirror every_property.material, so an edit to that script needs a matching
// edit here. ASSERT guards pointers and counts that later lines depend on, while EXPECT lets one
// run list several wrong values.
TEST_F(MaterialScripts, CorpusSetsTheEngineValues)
{
    ASSERT_TRUE(
        compile(readFile(SCRIPTS_DIR + "/every_property.material"), "every_property.material"))
        << describe(errors());
    MaterialPtr surface = material("Corpus/Surface");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->getGroup(), "General");
    EXPECT_FALSE(surface->getReceiveShadows());
    EXPECT_TRUE(surface->getTransparencyCastsShadows());
    // Both techniques are fetched by index below, so the test has to stop here if one is missing.
    ASSERT_EQ(surface->getNumTechniques(), 2u);
    // The space in this name shows that a quoted header is read as a single name.
    ASSERT_TRUE(material("Corpus/Quoted Name"));
    ASSERT_TRUE(material("Corpus/Empty"));

    const Technique* fixed = surface->getTechnique(0);
    EXPECT_EQ(fixed->getName(), "Fixed");
    EXPECT_EQ(fixed->getLodIndex(), 2u);
    const Pass* lit = fixed->getPass(0);
    EXPECT_EQ(lit->getName(), "lit");
    EXPECT_EQ(lit->getDiffuse(), ColourValue(0.8f, 0.6f, 0.4f, 0.9f));
    EXPECT_EQ(lit->getSpecular(), ColourValue(1, 0.9f, 0.8f, 1));
    EXPECT_FLOAT_EQ(lit->getShininess(), 32);
    EXPECT_EQ(lit->getSelfIllumination(), ColourValue(0.05f, 0, 0.1f));
    EXPECT_EQ(lit->getMaxSimultaneousLights(), 4u);
    EXPECT_EQ(lit->getStartLight(), 1u);
    // Taken together, these three values make the pass run once per light and for spotlights only.
    EXPECT_TRUE(lit->getIteratePerLight());
    EXPECT_TRUE(lit->getRunOnlyForOneLightType());
    EXPECT_EQ(lit->getOnlyLightType(), Light::LT_SPOTLIGHT);
    EXPECT_TRUE(lit->getFogOverride());
    EXPECT_EQ(lit->getFogMode(), FOG_LINEAR);
    EXPECT_FLOAT_EQ(lit->getFogDensity(), 0.01f);
    EXPECT_FLOAT_EQ(lit->getFogStart(), 10);
    EXPECT_FLOAT_EQ(lit->getFogEnd(), 100);
    EXPECT_EQ(lit->getSourceBlendFactor(), SBF_SOURCE_ALPHA);
    EXPECT_EQ(lit->getDestBlendFactor(), SBF_ONE_MINUS_SOURCE_ALPHA);
    EXPECT_FALSE(lit->getDepthWriteEnabled());
    EXPECT_EQ(lit->getDepthFunction(), CMPF_GREATER_EQUAL);
    EXPECT_FLOAT_EQ(lit->getDepthBiasSlopeScale(), 0.25f);
    EXPECT_EQ(lit->getAlphaRejectFunction(), CMPF_GREATER);
    EXPECT_EQ(lit->getAlphaRejectValue(), 128);
    EXPECT_EQ(lit->getCullingMode(), CULL_ANTICLOCKWISE);
    EXPECT_EQ(lit->getManualCullingMode(), MANUAL_CULL_FRONT);
    EXPECT_EQ(lit->getShadingMode(), SO_PHONG);
    EXPECT_EQ(lit->getPolygonMode(), PM_WIREFRAME);
    // Units 0 to 2 are fetched by index below, so a wrong count ends the test before an index goes
    // out of range.
    ASSERT_EQ(lit->getNumTextureUnitStates(), 3u);

    const TextureUnitState* base = lit->getTextureUnitState(0);
    EXPECT_EQ(base->getName(), "base");
    EXPECT_EQ(base->getTextureName(), "brick.png");
    EXPECT_EQ(base->getTextureCoordSet(), 1u);
    EXPECT_EQ(base->getTextureAddressingMode().v, TextureUnitState::TAM_MIRROR);
    EXPECT_EQ(base->getTextureBorderColour(), ColourValue(1, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(base->getTextureFiltering(FT_MIP), FO_LINEAR);
    EXPECT_EQ(base->getTextureAnisotropy(), 4u);
    EXPECT_FLOAT_EQ(base->getTextureMipmapBias(), -1);
    // The operation passes its first source through, and that source is manual, so the alpha in
    // use is the constant 0.5 checked below.
    EXPECT_EQ(base->getAlphaBlendMode().operation, LBX_SOURCE1);
    EXPECT_EQ(base->getAlphaBlendMode().source1, LBS_MANUAL);
    EXPECT_FLOAT_EQ(base->getAlphaBlendMode().alphaArg1, 0.5f);
    EXPECT_EQ(base->getBindingType(), TextureUnitState::BT_VERTEX);
    // find() returns the end iterator for an absent effect, so the count is asserted before the
    // result is dereferenced.
    ASSERT_EQ(base->getEffects().count(TextureUnitState::ET_ENVIRONMENT_MAP), 1u);
    EXPECT_EQ(base->getEffects().find(TextureUnitState::ET_ENVIRONMENT_MAP)->second.subtype,
              TextureUnitState::ENV_REFLECTION);
    ASSERT_EQ(base->getEffects().count(TextureUnitState::ET_USCROLL), 1u);
    EXPECT_FLOAT_EQ(base->getEffects().find(TextureUnitState::ET_USCROLL)->second.arg1, 0.1f);

    const TextureUnitState* sky = lit->getTextureUnitState(1);
    EXPECT_EQ(sky->getTextureName(), "sky box.png");
    EXPECT_EQ(sky->getTextureType(), TEX_TYPE_CUBE_MAP);
    EXPECT_EQ(sky->getTextureAddressingMode().u, TextureUnitState::TAM_CLAMP);
    EXPECT_EQ(sky->getTextureAddressingMode().v, TextureUnitState::TAM_BORDER);
    EXPECT_EQ(sky->getTextureFiltering(FT_MIN), FO_ANISOTROPIC);
    EXPECT_EQ(sky->getTextureFiltering(FT_MAG), FO_POINT);
    // With a manual blend, the factor is the weight between the two sources. The first is the
    // constant red in colourArg1 and the second is the diffuse colour.
    const LayerBlendModeEx& colour = sky->getColourBlendMode();
    EXPECT_EQ(colour.operation, LBX_BLEND_MANUAL);
    EXPECT_FLOAT_EQ(colour.factor, 0.3f);
    EXPECT_EQ(colour.colourArg1, ColourValue(1, 0, 0));
    EXPECT_EQ(colour.source2, LBS_DIFFUSE);
    EXPECT_FLOAT_EQ(sky->getAlphaBlendMode().alphaArg2, 0.2f);
    EXPECT_EQ(sky->getEffects().find(TextureUnitState::ET_ENVIRONMENT_MAP)->second.subtype,
              TextureUnitState::ENV_PLANAR);
    EXPECT_FLOAT_EQ(sky->getTextureVScroll(), -0.5f);
    EXPECT_FLOAT_EQ(sky->getTextureUScale(), 2);
    // Converting an angle between units rounds, so 30 degrees is compared with a small tolerance
    // instead of exactly.
    EXPECT_NEAR(Degree(sky->getTextureRotate()).valueDegrees(), 30, 1e-4);
    EXPECT_FLOAT_EQ(sky->getEffects().find(TextureUnitState::ET_ROTATE)->second.arg1, 0.125f);
    // Effects of one type can be held side by side: two transforms on this unit must both survive,
    // not replace one another.
    EXPECT_EQ(sky->getEffects().count(TextureUnitState::ET_TRANSFORM), 2u);
    EXPECT_EQ(sky->getContentType(), TextureUnitState::CONTENT_SHADOW);

    const TextureUnitState* detail = lit->getTextureUnitState(2);
    EXPECT_EQ(detail->getTextureType(), TEX_TYPE_3D);
    EXPECT_EQ(detail->getColourBlendMode().operation, LBX_ADD);
    EXPECT_EQ(detail->getEffects().find(TextureUnitState::ET_ENVIRONMENT_MAP)->second.subtype,
              TextureUnitState::ENV_CURVED);
    EXPECT_EQ(detail->getEffects().count(TextureUnitState::ET_UVSCROLL), 1u);
    EXPECT_FLOAT_EQ(detail->getExplicitTextureTransform()[0][3], 0.5f);
    EXPECT_FLOAT_EQ(detail->getExplicitTextureTransform()[1][3], 0.25f);

    const Technique* emulated = surface->getTechnique(1);
    EXPECT_EQ(emulated->getSchemeName(), "Emulated");
    const Pass* tracked = emulated->getPass(0);
    // The comparison is with the exact combination of four flags, so a missing flag fails as
    // surely as an extra one.
    EXPECT_EQ(tracked->getVertexColourTracking(),
              TVC_AMBIENT | TVC_DIFFUSE | TVC_SPECULAR | TVC_EMISSIVE);
    EXPECT_FLOAT_EQ(tracked->getShininess(), 12);
    EXPECT_FALSE(tracked->getLightingEnabled());
    EXPECT_EQ(tracked->getLightCountPerIteration(), 3u);
    EXPECT_EQ(tracked->getOnlyLightType(), Light::LT_DIRECTIONAL);
    // The pass still holds a fog mode while its override is off, so the two are checked
    // separately.
    EXPECT_FALSE(tracked->getFogOverride());
    EXPECT_EQ(tracked->getFogMode(), FOG_EXP2);
    EXPECT_EQ(tracked->getSourceBlendFactor(), SBF_ONE_MINUS_DEST_COLOUR);
    EXPECT_EQ(tracked->getTextureUnitState(0)->getContentType(),
              TextureUnitState::CONTENT_COMPOSITOR);
    // This takes the first effect without looking up its type, so the unit's environment map has
    // to stay first in the container if the corpus gains more effects.
    EXPECT_EQ(tracked->getTextureUnitState(0)->getEffects().begin()->second.subtype,
              TextureUnitState::ENV_NORMAL);
    const Pass* second = emulated->getPass(1);
    EXPECT_EQ(second->getName(), "second");
    EXPECT_FALSE(second->getRunOnlyForOneLightType());
    EXPECT_EQ(second->getDestBlendFactor(), SBF_ONE);
}

// The corpus is compiled, exported to text, and compiled again from that text. The two sets of
// objects are then compared value by value, and a second export is compared with the first. The
// object comparison finds values lost on the way, and the text comparison finds output that isn't
// stable.
TEST_F(MaterialScripts, ExportThenReadIsLossless)
{
    ASSERT_TRUE(compile(readFile(SCRIPTS_DIR + "/every_property.material"))) << describe(errors());
    const StringVector names = {"Corpus/Surface", "Corpus/Quoted Name", "Corpus/Empty"};
    // The materials that were read stay alive while the export is read back beside them.
    std::vector<MaterialPtr> originals;
    MaterialSerializer serializer;
    for (const String& name : names)
    {
        originals.push_back(material(name));
        serializer.queueForExport(originals.back());
    }
    const String exported = serializer.getQueuedAsString();

    // The names must be free before the export is compiled, or its materials would be refused as
    // already defined.
    materials.removeAll();
    ASSERT_TRUE(compile(exported, "exported.material")) << describe(errors()) << exported;
    for (const MaterialPtr& original : originals)
    {
        ASSERT_TRUE(material(original->getName())) << original->getName();
        // The helper returns one string for each value that differs, so an empty list means the
        // two materials match.
        const std::vector<std::string> differences =
            VeskTest::MaterialValues::differences(*original, *material(original->getName()));
        EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences) << exported;
    }

    // Exporting what was read back gives the same text again.
    MaterialSerializer again;
    // These lookups now return the materials that were read back. They are queued in the same
    // order as before because the text comparison also covers the order of the materials.
    for (const String& name : names)
        again.queueForExport(material(name));
    EXPECT_EQ(again.getQueuedAsString(), exported);
}

// This checks the comparison helper itself, because an empty list of differences proves nothing if
// the helper overlooks a value. For shininess, a clone of Base is set to 7, and the helper must
// report the changed name and one entry containing ": shininess: ".
TEST_F(MaterialScripts, TheRoundTripSeesEveryValueThatChanges)
{
    // A value the export would drop reads back as its default: the comparison must see each.
    const std::pair<const char*, std::function<void(Pass&)>> changes[] = {
        {"mipmap bias", [](Pass& p) { p.getTextureUnitState(0)->setTextureMipmapBias(-1); }},
        {"border colour",
         [](Pass& p) { p.getTextureUnitState(0)->setTextureBorderColour(ColourValue(0, 1, 0)); }},
        {"effects", [](Pass& p) { p.getTextureUnitState(0)->setRotateAnimation(0.25f); }},
        {"shininess", [](Pass& p) { p.setShininess(7); }},
        {"alpha reject value", [](Pass& p) { p.setAlphaRejectSettings(CMPF_ALWAYS_PASS, 3); }},
        {"start light", [](Pass& p) { p.setStartLight(2); }},
    };
    for (const auto& [what, change] : changes)
    {
        // The script leaves the pass and its one texture unit at their defaults, so whatever a
        // change sets is the only departure from them. The unit has to be there because several
        // changes reach for unit 0.
        ASSERT_TRUE(compile("material Base\n{\n technique\n {\n  pass\n  {\n   texture_unit\n"
                            "   {\n   }\n  }\n }\n}\n"))
            << describe(errors());
        // The clone needs a name of its own, so the name always adds one difference to the one
        // under test.
        MaterialPtr changed = material("Base")->clone("Changed");
        change(*changed->getTechnique(0)->getPass(0));
        const std::vector<std::string> differences =
            VeskTest::MaterialValues::differences(*material("Base"), *changed);
        // Exactly two entries are allowed: the name and the changed value. The alpha reject case
        // therefore has to pass the function the pass already has, so that only the value 3
        // differs. The assertion also protects the indexing below.
        ASSERT_EQ(differences.size(), 2u) << what << ::testing::PrintToString(differences);
        EXPECT_EQ(differences[0], "Base: name: Base / Changed");
        // The label in the table must match the helper's own wording, since it is searched for
        // between colons.
        EXPECT_NE(differences[1].find(String(": ") + what + ": "), std::string::npos)
            << differences[1];
        // Base is compiled again in the next round and would otherwise count as a duplicate.
        materials.removeAll();
    }
}

// What decides is the value, not whether the script mentioned it. "ambient 1 1 1" equals the
// default and disappears from the output, while "diffuse 1 0 0" and "rotate 0.1" differ and are
// written.
TEST_F(MaterialScripts, ExportWritesOnlyWhatDiffersFromTheDefaults)
{
    ASSERT_TRUE(compile("material Plain\n{\n technique\n {\n  pass\n  {\n   diffuse 1 0 0\n"
                        "   ambient 1 1 1\n   texture_unit\n   {\n    texture a.png\n"
                        "    rotate 0.1\n   }\n  }\n }\n}\n"))
        << describe(errors());
    MaterialSerializer serializer;
    serializer.queueForExport(material("Plain"));
    // The whole text is compared, so this also pins the layout: tabs for indentation, although the
    // input used spaces, and the order of the lines.
    EXPECT_EQ(serializer.getQueuedAsString(), "material Plain\n{\n"
                                              "\ttechnique\n\t{\n"
                                              "\t\tpass\n\t\t{\n"
                                              "\t\t\tdiffuse 1 0 0\n"
                                              "\t\t\ttexture_unit\n\t\t\t{\n"
                                              "\t\t\t\ttexture a.png\n"
                                              "\t\t\t\trotate 0.1\n"
                                              "\t\t\t}\n"
                                              "\t\t}\n"
                                              "\t}\n"
                                              "}\n");
}

// Each bad line sits in a pass just before a valid "specular 1 1 1 7". The bad line must yield
// exactly one error with the right code and line, and a shininess of 7 proves that reading went on
// after it.
TEST_F(MaterialScripts, BadLinesAreReportedAndTheRestIsRead)
{
    struct Case
    {
        const char* line;
        // The code depends on how a value fails. "max_lights -2" is refused as not being a number,
        // while 65536 is read as a number and then refused as out of range.
        uint32 code;
    } cases[] = {
        {"diffuse 1 red 0", ScriptCompiler::CE_NUMBEREXPECTED},
        {"diffuse 1 0", ScriptCompiler::CE_MOREPARAMETERSEXPECTED},
        {"diffuse 1 0 0 1 1", ScriptCompiler::CE_FEWERPARAMETERSEXPECTED},
        {"glow 1 1 1", ScriptCompiler::CE_UNKNOWNPROPERTY},
        {"lighting maybe", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"scene_blend sometimes", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"max_lights -2", ScriptCompiler::CE_NUMBEREXPECTED},
        {"iteration 2 per_light", ScriptCompiler::CE_INVALIDPARAMETERS},
        // Counts the pass keeps in 16 bits: no wrap to 0 lights.
        {"iteration 1 per_n_lights 65536 point", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"max_lights 65536", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"iteration once_per_light sun", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"fog_override true linear 1 1 1", ScriptCompiler::CE_MOREPARAMETERSEXPECTED},
        {"texture_unit { texture a.png 4d }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"texture_unit { colour_op_ex blend_manual src_texture src_current }",
         ScriptCompiler::CE_MOREPARAMETERSEXPECTED},
        {"texture_unit { tex_coord_set 9 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"texture_unit { wave_xform spin sine 0 1 0 1 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"texture_unit { shininess 3 }", ScriptCompiler::CE_UNKNOWNPROPERTY},
        {"technique { }", ScriptCompiler::CE_OBJECTNOTALLOWED},
        {"vertex_program_ref Missing { }", ScriptCompiler::CE_REFERENCENOTFOUND},
    };
    for (const Case& c : cases)
    {
        materials.removeAll();
        const String script = String("material M\n{\n technique\n {\n  pass\n  {\n") + c.line +
                              "\n   specular 1 1 1 7\n  }\n }\n}\n";
        EXPECT_FALSE(compile(script, "bad.material")) << c.line;
        // A single error also means that one mistake doesn't set off others further down the
        // script.
        ASSERT_EQ(errors().size(), 1u) << c.line << "\n" << describe(errors());
        EXPECT_EQ(errors()[0].code, c.code) << c.line << "\n" << describe(errors());
        EXPECT_EQ(errors()[0].line, 7) << c.line;
        EXPECT_EQ(errors()[0].file, "bad.material");
        // The material must exist although compile() returned false, because an error drops the
        // bad line and not the object around it.
        MaterialPtr read = material("M");
        ASSERT_TRUE(read) << c.line;
        EXPECT_FLOAT_EQ(read->getTechnique(0)->getPass(0)->getShininess(), 7) << c.line;
    }
}

// Misspelled properties and values must bring up the nearest valid word, and a word with nothing
// close must bring up none. The second half turns this round: the words offered as hints are
// compiled in their own block to show that the block reads them.
TEST_F(MaterialScripts, MistypedNamesAreAnsweredWithTheClosestValidOne)
{
    struct Case
    {
        const char* line;
        // Only a part of the message, so a case can leave out the wording around the hint.
        const char* message;
    } cases[] = {
        {"lightning on", "'lightning' is not a property of pass; did you mean 'lighting'?"},
        {"difuse 1 0 0", "'difuse' is not a property of pass; did you mean 'diffuse'?"},
        {"glow 1 1 1", "'glow' is not a property of pass"},
        {"texture_unit { tex_adress_mode wrap }",
         "'tex_adress_mode' is not a property of texture_unit; did you mean 'tex_address_mode'?"},
        {"texture_unit { colour_op_ex modulaet src_texture src_current }",
         "did you mean 'modulate'?"},
        {"scene_blend alpha_blnd", "did you mean 'alpha_blend'?"},
        {"texture_unit { texture a.png cube }", "did you mean 'cubic'?"},
    };
    for (const Case& c : cases)
    {
        materials.removeAll();
        const String script =
            String("material M\n{\n technique\n {\n  pass\n  {\n") + c.line + "\n  }\n }\n}\n";
        EXPECT_FALSE(compile(script, "typo.material")) << c.line;
        ASSERT_EQ(errors().size(), 1u) << c.line << "\n" << describe(errors());
        EXPECT_NE(errors()[0].message.find(c.message), String::npos) << errors()[0].message;
        // A search for part of a message would still succeed if an unwanted hint followed it. For
        // cases such as "glow", which expect no hint, its absence is therefore checked separately.
        if (String(c.message).find("did you mean") == String::npos)
        {
            EXPECT_EQ(errors()[0].message.find("did you mean"), String::npos)
                << errors()[0].message;
        }
    }
    materials.removeAll();
    EXPECT_FALSE(compile("material M\n{\n technique\n {\n  lod_idx 1\n }\n}\n"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].message,
              "'lod_idx' is not a property of technique; did you mean 'lod_index'?");

    // The names are compiled without values. Errors about missing parameters are therefore
    // expected and ignored, and only an unknown property counts as a failure. Each list needs an
    // opening that ends inside the block it belongs to.
    const uint32 unknown = ScriptCompiler::CE_UNKNOWNPROPERTY;
    for (const char* name : MaterialScriptWords::MATERIAL_PROPERTIES)
        expectNoError(unknown, "material M {\n", name);
    for (const char* name : MaterialScriptWords::TECHNIQUE_PROPERTIES)
        expectNoError(unknown, "material M { technique {\n", name);
    for (const char* name : MaterialScriptWords::PASS_PROPERTIES)
        expectNoError(unknown, "material M { technique { pass {\n", name);
    for (const char* name : MaterialScriptWords::TEXTURE_UNIT_PROPERTIES)
        expectNoError(unknown, "material M { technique { pass { texture_unit {\n", name);
}

// Same idea as for properties, but for nested blocks, which are skipped whole when their name is
// wrong. Here the complete message is compared, so a hint that shouldn't be there fails without a
// separate check.
TEST_F(MaterialScripts, MistypedBlockNamesAreAnsweredWithTheClosestValidOne)
{
    struct Case
    {
        const char* script;
        const char* message;
    } cases[] = {
        {"material M {\n techniqe { }\n}\n",
         "no object 'techniqe' in 'material'; the block is skipped; did you mean 'technique'?"},
        {"material M { technique {\n pas { }\n} }\n",
         "no object 'pas' in 'technique'; the block is skipped; did you mean 'pass'?"},
        {"material M { technique { pass {\n texture_unti { }\n} } }\n",
         "no object 'texture_unti' in 'pass'; the block is skipped; did you mean 'texture_unit'?"},
        {"material M { technique { pass {\n fragment_programref P { }\n} } }\n",
         "no object 'fragment_programref' in 'pass'; the block is skipped; did you mean "
         "'fragment_program_ref'?"},
        // A real block in the wrong place, or nothing close outside a pass: no hint. (An
        // unknown section of a pass is kept for an extension's translator instead.)
        {"material M { technique { pass {\n technique { }\n} } }\n",
         "no object 'technique' in 'pass'; the block is skipped"},
        {"material M { technique { pass { texture_unit {\n texture_unti { }\n} } } }\n",
         "no object 'texture_unti' in 'texture_unit'; the block is skipped"},
        {"material M { technique {\n mirror { }\n} }\n",
         "no object 'mirror' in 'technique'; the block is skipped"},
    };
    for (const Case& c : cases)
    {
        materials.removeAll();
        EXPECT_FALSE(compile(c.script, "typo.material")) << c.script;
        ASSERT_EQ(errors().size(), 1u) << c.script << "\n" << describe(errors());
        EXPECT_EQ(errors()[0].code, ScriptCompiler::CE_OBJECTNOTALLOWED) << c.script;
        EXPECT_EQ(errors()[0].line, 2) << c.script;
        EXPECT_EQ(errors()[0].message, c.message);
    }

    // The added " N { }" gives the block a name and an empty body. For a program reference, N
    // names nothing that exists, but that raises a different error, which is ignored here.
    const uint32 notAllowed = ScriptCompiler::CE_OBJECTNOTALLOWED;
    for (const char* block : MaterialScriptWords::MATERIAL_BLOCKS)
        expectNoError(notAllowed, "material M {\n", block + String(" N { }"));
    for (const char* block : MaterialScriptWords::TECHNIQUE_BLOCKS)
        expectNoError(notAllowed, "material M { technique {\n", block + String(" N { }"));
    for (const char* block : MaterialScriptWords::PASS_BLOCKS)
        expectNoError(notAllowed, "material M { technique { pass {\n", block + String(" N { }"));
}

TEST_F(MaterialScripts, MaterialLevelMistakes)
{
    EXPECT_FALSE(compile("material\n{\n}\n"));
    EXPECT_EQ(errors().at(0).code, ScriptCompiler::CE_OBJECTNAMEEXPECTED);

    EXPECT_TRUE(compile("material Twice\n{\n}\n"));
    EXPECT_FALSE(compile("\nmaterial Twice\n{\n receive_shadows off\n}\n"));
    EXPECT_EQ(errors().at(0).code, ScriptCompiler::CE_OBJECTALREADYDEFINED);
    EXPECT_EQ(errors().at(0).line, 2);
    EXPECT_TRUE(material("Twice")->getReceiveShadows());

    // A technique is valid only inside a material, so at the top level it is refused like any
    // other misplaced block.
    EXPECT_FALSE(compile("technique\n{\n}\n"));
    EXPECT_EQ(errors().at(0).code, ScriptCompiler::CE_OBJECTNOTALLOWED);
}

// A section inside a pass can be handled by a translator from outside, which finds the engine's
// pass in the context of the parent node. The same script is compiled twice, with the manager
// registered first before the parse and then after it.
TEST_F(MaterialScripts, PassObjectContextHoldsThePassForOtherTranslators)
{
    // One object plays both roles: as a manager it is asked for a translator, and it answers with
    // itself.
    struct SectionReader : ScriptTranslator, ScriptTranslatorManager
    {
        void translate(ScriptCompiler*, const AbstractNodePtr& node) override
        {
            // The cast has to name exactly the type stored in the context, which is Pass*.
            pass = any_cast<Pass*>(node->parent().context());
            // Only the property's name is collected: "lighting_stage per_pixel" yields
            // "lighting_stage".
            for (const AbstractNode& child : node->asObject().children())
                properties.emplace_back(child.getValue());
        }
        size_t getNumTranslators() const override { return 1; }
        ScriptTranslator* getTranslator(const AbstractNodePtr& node) override
        {
            // A null result means that this manager doesn't handle the node, so materials,
            // techniques and passes are left to the other translators.
            return node->getValue() == "vantle_system" ? this : nullptr;
        }
        Pass* pass = nullptr;
        StringVector properties;
    } section;
    // The section is in the second pass, so matching it with pass 1 shows that the context is that
    // of the enclosing pass and not just the first one.
    const String script = "material S\n{\n technique\n {\n  pass\n  {\n  }\n  pass\n  {\n"
                          "   vantle_system { lighting_stage per_pixel }\n  }\n }\n}\n";
    compilers.addTranslatorManager(&section);
    ASSERT_TRUE(compile(script)) << describe(errors());
    EXPECT_EQ(section.pass, material("S")->getTechnique(0)->getPass(1));
    EXPECT_EQ(section.properties, StringVector{"lighting_stage"});
    // The manager was registered by address and the compilers outlive this local object, so it
    // must be taken out again.
    compilers.removeTranslatorManager(&section);

    // Read before the manager came (an extension started after the resource groups), the
    // section waits, without an error, and reaches the manager the same way when it registers.
    materials.removeAll();
    // Clears the pass and the properties from the first run, which would otherwise satisfy the
    // checks below without anything having been translated.
    section = {};
    ASSERT_TRUE(compile(script)) << describe(errors());
    EXPECT_EQ(compilers.getPendingObjectCount(), 1u);
    EXPECT_EQ(section.pass, nullptr);
    // Registering translates the waiting section within this call, so the pending count is back at
    // 0 right afterwards, with no second parse.
    compilers.addTranslatorManager(&section);
    EXPECT_EQ(compilers.getPendingObjectCount(), 0u);
    EXPECT_EQ(section.pass, material("S")->getTechnique(0)->getPass(1));
    EXPECT_EQ(section.properties, StringVector{"lighting_stage"});
    compilers.removeTranslatorManager(&section);
}

// Listeners can follow an export, leave out an object and add text of their own. The script has
// two techniques, and the recorder skips the one whose scheme is "Generated".
TEST_F(MaterialScripts, ListenerEventsSkipAndWriteValue)
{
    ASSERT_TRUE(compile("material L\n{\n technique\n {\n  pass\n  {\n  }\n }\n"
                        " technique\n {\n  scheme Generated\n }\n}\n"));
    // Records one letter for the kind of object and the number of the event, so that the order of
    // the calls can be compared as one string.
    struct Recorder : MaterialSerializer::Listener
    {
        void materialEventRaised(MaterialSerializer*, MaterialSerializer::SerializeEvent event,
                                 bool&, const Material*) override
        {
            events += "m" + std::to_string(event);
        }
        void techniqueEventRaised(MaterialSerializer*, MaterialSerializer::SerializeEvent event,
                                  bool& skip, const Technique* technique) override
        {
            events += "t" + std::to_string(event);
            // Setting skip before the write leaves out the whole technique, its passes included,
            // and no further event is raised for it.
            if (event == MaterialSerializer::MSE_PRE_WRITE &&
                technique->getSchemeName() == "Generated")
                skip = true;
        }
        void passEventRaised(MaterialSerializer* serializer,
                             MaterialSerializer::SerializeEvent event, bool&, const Pass*) override
        {
            events += "p" + std::to_string(event);
            // At this event the pass's block is still open, so the text lands inside its braces.
            // It is written as given, which is why it brings its own line breaks and tabs.
            if (event == MaterialSerializer::MSE_WRITE_END)
                serializer->writeValue("\n\t\t\tsection\n\t\t\t{\n\t\t\t}");
        }
        String events;
    } recorder;
    MaterialSerializer serializer;
    // The listener must be added before queueing, since queueing raises the events. The string is
    // already complete before the text is fetched.
    serializer.addListener(&recorder);
    serializer.queueForExport(material("L"));
    // An object that is written raises 0 to 3, and its children come between its own 1 and 2. The
    // first technique gives t0t1, then p0p1p2p3, then t2t3. The skipped one adds only t0 before
    // the material closes with m2m3.
    EXPECT_EQ(recorder.events, "m0m1t0t1p0p1p2p3t2t3t0m2m3");
    EXPECT_EQ(serializer.getQueuedAsString(), "material L\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{"
                                              "\n\t\t\tsection\n\t\t\t{\n\t\t\t}"
                                              "\n\t\t}\n\t}\n}\n");
}

TEST_F(MaterialScripts, ExportToFileReplacesItWholeOrNotAtAll)
{
    ASSERT_TRUE(compile("material F\n{\n receive_shadows off\n}\n"));
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "vantle_material_export";
    // Clears what an interrupted earlier run may have left, because the number of files in the
    // folder is checked below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const String target = (folder / "out.material").string();

    MaterialSerializer serializer;
    serializer.exportMaterial(material("F"), target);
    EXPECT_EQ(readFile(target), "material F\n{\n\treceive_shadows off\n}\n");

    // The folder "missing" is never created, so the file can't be opened for writing.
    const String unwritable = (folder / "missing" / "out.material").string();
    try
    {
        serializer.exportMaterial(material("F"), unwritable);
        // FAIL records the failure and returns from the test, so an export that doesn't throw
        // can't pass unnoticed.
        FAIL() << "no exception";
    }
    catch (const IOException& e)
    {
        EXPECT_NE(e.getDescription().find(unwritable), String::npos) << e.getDescription();
    }
    // A failed export must not create the missing folder either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // The only entry may be out.material from the successful export. A temporary file left behind
    // by either call would raise the count to 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove_all(folder);
}

// Nothing is passed to compile() here: initialising the group finds and parses the scripts in its
// location. Files that can't be found are then asked for by name, and must be reported as errors.
TEST_F(MaterialScripts, GroupsLoadTheirMaterialFilesAndMissingFilesAreReported)
{
    groups.addResourceLocation(SCRIPTS_DIR, "FileSystem");
    groups.initialiseResourceGroup("General");
    EXPECT_TRUE(material("Corpus/Surface")) << describe(errors());
    EXPECT_TRUE(errors().empty()) << describe(errors());

    EXPECT_FALSE(compilers.parseFile("nothing_here.material", "General"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].code, ScriptCompiler::CE_FILENOTFOUND);
    EXPECT_EQ(errors()[0].file, "nothing_here.material");
    // A path that climbs out of the resource location is answered in the same way as a file that
    // doesn't exist.
    EXPECT_FALSE(compilers.parseFile("../escape.material", "General"));
    EXPECT_EQ(errors().at(0).code, ScriptCompiler::CE_FILENOTFOUND);
}

// Uses plain TEST because the formatting functions are static and need none of the managers.
TEST(MaterialSerializer, NumbersAndWordsReadBackExactly)
{
    // The values cover fractions with no exact binary form, a small negative exponent, zero and a
    // large number. 16777217 is 2^24 + 1, which a float can't hold, so that literal is already
    // rounded to 16777216 before it is formatted.
    for (Real value : {0.1f, 1.0f / 3.0f, 123456.789f, -2.5e-7f, 0.0f, 16777217.0f})
    {
        Real parsed = 0;
        ASSERT_TRUE(StringConverter::parse(MaterialSerializer::formatReal(value), parsed));
        EXPECT_EQ(parsed, value) << MaterialSerializer::formatReal(value);
    }
    // Reading back exactly must not cost readability: 0.1 is written in its short form, without
    // the digits of its binary approximation.
    EXPECT_EQ(MaterialSerializer::formatReal(0.1f), "0.1");
    // A word is quoted only when it would not be read back as one word: when it has a space, a
    // quote, which is also escaped, or "//", which would start a comment. An empty word is quoted
    // because it would otherwise vanish from the line.
    EXPECT_EQ(MaterialSerializer::formatWord("brick.png"), "brick.png");
    EXPECT_EQ(MaterialSerializer::formatWord("my brick"), "\"my brick\"");
    EXPECT_EQ(MaterialSerializer::formatWord("say \"x\""), "\"say \\\"x\\\"\"");
    EXPECT_EQ(MaterialSerializer::formatWord("a//b"), "\"a//b\"");
    EXPECT_EQ(MaterialSerializer::formatWord(""), "\"\"");
}
