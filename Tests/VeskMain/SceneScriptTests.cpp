// Scene blocks read into scene definitions.

#include "VeskCamera.h"
#include "VeskControllerManager.h"
#include "VeskEntity.h"
#include "VeskSceneManager.h"
#include "VeskSceneScriptTranslator.h"
#include "VeskScriptCompiler.h"

#include <gtest/gtest.h>

using namespace Vesk;

namespace
{
// Turns collected errors into one text, a line for each, so that a failed assertion shows what the
// compiler complained about.
String describe(const ScriptCompiler::ErrorList& errors)
{
    String text;
    for (const ScriptCompiler::Error& error : errors)
        text += ScriptCompiler::formatError(error) + "\n";
    return text;
}

// The tolerance is absolute, 1e-5 per component. It suits values around 1 but cannot tell a tiny
// component from 0.
void expectVector(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}
} // namespace

// Reads one script with every kind of block it supports here, both with several properties on a
// line and with one per line, then checks the definition field by field.
TEST(SceneScript, ReadsEveryPartOfASceneIncludingSharedLines)
{
    // Properties in a block need no line break between them: a known name ends the value list of
    // the one before, as in the camera line.
    const String script =
        "scene Demo\n"
        "{\n"
        "    ambient 0.2 0.2 0.2\n"
        "    time 1.5\n"
        "    fog exp2 0.5 0.5 0.6 0.02 0 0\n"
        "    camera { position 0 1 6   look_at 0 0 0   fov 45   near 0.5   far 100 }\n"
        "    light key { type directional   direction -1 -1 -1   diffuse 1 1 1   specular 1 1 1 }\n"
        "    light fill { type point   position 3 2 3   diffuse 0.6 0.6 0.8   attenuation 50 1 "
        "0.05 0 }\n"
        "    light cone { type spot   position 0 4 0   direction 0 -1 0   spot 30 45 2 }\n"
        "    object { mesh torus   material Name   position 0 0 0 }\n"
        "    object ball\n"
        "    {\n"
        "        mesh sphere\n"
        "        position 2 0 0\n"
        "        scale 0.5\n"
        "        tessellation 24\n"
        "    }\n"
        "}\n";
    ScriptCompilerManager manager;
    // An assertion, since the checks below make no sense without a parsed scene; the errors are
    // printed if it fails.
    ASSERT_TRUE(manager.parseScript(script, "demo.scene", "General"))
        << describe(manager.getCompiler().getErrors());
    const SceneDefinition* scene = manager.getSceneDefinition("Demo");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(manager.getSceneDefinitionNames(), StringVector{"Demo"});
    EXPECT_EQ(scene->file, "demo.scene");
    EXPECT_EQ(scene->ambient, ColourValue(0.2f, 0.2f, 0.2f, 1));
    EXPECT_FLOAT_EQ(scene->time, 1.5f);
    // After the mode, a fog line holds three colour values, then density, start and end, so 0.02
    // is the density here.
    EXPECT_EQ(scene->fog.mode, FOG_EXP2);
    EXPECT_EQ(scene->fog.colour, ColourValue(0.5f, 0.5f, 0.6f));
    EXPECT_FLOAT_EQ(scene->fog.density, 0.02f);

    expectVector(scene->camera.position, Vector3(0, 1, 6));
    EXPECT_FLOAT_EQ(scene->camera.fieldOfView.valueDegrees(), 45);
    EXPECT_FLOAT_EQ(scene->camera.nearClip, 0.5f);
    EXPECT_FLOAT_EQ(scene->camera.farClip, 100);
    Camera camera("c");
    // The definition only stores camera values until they are applied to a real camera. Looking
    // from (0, 1, 6) at the origin gives the direction (0, -1, -6), normalised.
    scene->applyCamera(camera);
    expectVector(camera.getPosition(), Vector3(0, 1, 6));
    expectVector(camera.getDirection(), Vector3(0, -1, -6).normalisedCopy());

    ASSERT_EQ(scene->lights.size(), 3u);
    const Light& key = scene->lights[0];
    EXPECT_EQ(key.getName(), "key");
    EXPECT_EQ(key.getType(), Light::LT_DIRECTIONAL);
    expectVector(key.getDirection(), Vector3(-1, -1, -1).normalisedCopy());
    EXPECT_EQ(key.getSpecularColour(), ColourValue(1, 1, 1));
    const Light& fill = scene->lights[1];
    EXPECT_EQ(fill.getType(), Light::LT_POINT);
    expectVector(fill.getPosition(), Vector3(3, 2, 3));
    EXPECT_EQ(fill.getDiffuseColour(), ColourValue(0.6f, 0.6f, 0.8f));
    // The attenuation values are range, constant, linear and quadratic: from "50 1 0.05 0" the
    // range is 50 and the linear part 0.05.
    EXPECT_FLOAT_EQ(fill.getAttenuationRange(), 50);
    EXPECT_FLOAT_EQ(fill.getAttenuationLinear(), 0.05f);
    const Light& cone = scene->lights[2];
    EXPECT_EQ(cone.getType(), Light::LT_SPOTLIGHT);
    // The angles are converted to degrees for the comparison, so a little rounding is allowed for.
    EXPECT_NEAR(Degree(cone.getSpotlightInnerAngle()).valueDegrees(), 30, 1e-4);
    EXPECT_NEAR(Degree(cone.getSpotlightOuterAngle()).valueDegrees(), 45, 1e-4);
    EXPECT_FLOAT_EQ(cone.getSpotlightFalloff(), 2);

    ASSERT_EQ(scene->objects.size(), 2u);
    EXPECT_EQ(scene->objects[0].mesh, "torus");
    EXPECT_EQ(scene->objects[0].material, "Name");
    EXPECT_EQ(scene->objects[1].name, "ball");
    EXPECT_EQ(scene->objects[1].material, "");
    expectVector(scene->objects[1].position, Vector3(2, 0, 0));
    // A single scale value applies to all three axes.
    expectVector(scene->objects[1].scale, Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(scene->objects[1].tessellation, 24u);
    EXPECT_EQ(scene->objects[1].line, 11u);
}

// Each case puts one bad line into an otherwise valid scene and expects exactly one error, while
// the light and the time that follow it are still read.
TEST(SceneScript, BadLinesAreReportedAndTheRestIsRead)
{
    // Beyond misspelt or missing values, the table covers limits: a field of view of 180, a near
    // distance of 0, zero directions and scales, and pairs such as near 10 with far 5, where each
    // number would do by itself.
    struct Case
    {
        const char* line;
        uint32 code;
    } cases[] = {
        {"    light a { position 1 up 3 }", ScriptCompiler::CE_NUMBEREXPECTED},
        {"    light a { colour 1 1 1 }", ScriptCompiler::CE_UNKNOWNPROPERTY},
        {"    light a { type laser }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    light a { attenuation 1 2 }", ScriptCompiler::CE_MOREPARAMETERSEXPECTED},
        {"    ambient 1 1 1 1 1", ScriptCompiler::CE_FEWERPARAMETERSEXPECTED},
        {"    fog thick 1 1 1 0.1 0 1", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    fog linear 1 1 1", ScriptCompiler::CE_MOREPARAMETERSEXPECTED},
        {"    object { material Only }", ScriptCompiler::CE_MOREPARAMETERSEXPECTED},
        {"    object { mesh teapot }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    object { mesh box  tessellation 0 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    mirror { }", ScriptCompiler::CE_OBJECTNOTALLOWED},
        {"    camera { fov wide }", ScriptCompiler::CE_NUMBEREXPECTED},
        {"    camera { fov 180 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    camera { near 0 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    camera { near 10   far 5 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    light a { direction 0 0 0 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    object { mesh box  scale 1 0 1 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    object { mesh box  scale 0 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    object { mesh box  scale 1 -1e-30 1 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    object { mesh box  cast_shadows maybe }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    shadows { technique stencil }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    shadows { count 9 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    shadows { size 8 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    shadows { format rgba8 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    shadows { split_weight 2 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    shadows { split_points 1 10 5 }", ScriptCompiler::CE_INVALIDPARAMETERS},
        {"    shadows { far_distance -4 }", ScriptCompiler::CE_INVALIDPARAMETERS},
    };
    for (const Case& c : cases)
    {
        const String script =
            String("scene S\n{\n") + c.line + "\n    light after { type spot }\n    time 2\n}\n";
        // A new manager for each case keeps errors and the definition of "S" from carrying over to
        // the next.
        ScriptCompilerManager manager;
        // The parse reports failure although a definition is kept, so the return value alone does
        // not tell whether a scene exists.
        EXPECT_FALSE(manager.parseScript(script, "bad.scene", "General")) << c.line;
        const ScriptCompiler::ErrorList& errors = manager.getCompiler().getErrors();
        // Exactly one error: a bad line must not set off further complaints about the lines after
        // it.
        ASSERT_EQ(errors.size(), 1u) << c.line << "\n" << describe(errors);
        EXPECT_EQ(errors[0].code, c.code) << c.line << "\n" << describe(errors);
        EXPECT_EQ(errors[0].line, 3) << c.line;
        EXPECT_EQ(errors[0].file, "bad.scene");
        const SceneDefinition* scene = manager.getSceneDefinition("S");
        ASSERT_NE(scene, nullptr) << c.line;
        EXPECT_FLOAT_EQ(scene->time, 2) << c.line;
        // Guards the back() below, which is undefined on an empty vector.
        ASSERT_FALSE(scene->lights.empty());
        // Looks at the last light because some cases declare a light of their own first; "after"
        // is last either way.
        EXPECT_EQ(scene->lights.back().getType(), Light::LT_SPOTLIGHT) << c.line;
    }
}

// These settings are valid one by one and clash only when taken together, so the place and the
// wording of the message matter as much as the refusal.
TEST(SceneScript, ShadowSettingsThatContradictEachOtherOrTheCameraAreRefusedWhereTheyAreRead)
{
    struct Case
    {
        const char* body;
        int line;
        // Compared word for word, so changing a message means changing it here too. The second
        // case also fixes two rules: a camera without a near value has 0.5, and a far distance
        // equal to the near one is refused.
        const char* message;
    } cases[] = {
        // The camera may come before or after the shadows block.
        {"    camera { near 1 }\n    shadows { far_distance 0.8 }\n", 4,
         "'far_distance': 0.8 is not beyond the camera's near clip distance 1 (0 ends shadows "
         "at the camera's far clip distance)"},
        {"    shadows { far_distance 0.5 }\n    camera { far 50 }\n", 3,
         "'far_distance': 0.5 is not beyond the camera's near clip distance 0.5 (0 ends shadows "
         "at the camera's far clip distance)"},
        {"    shadows\n    {\n        count 3\n        split_points 0.5 40\n    }\n", 6,
         "'split_points': 2 distances make 1 split, but 'count' at line 5 asks for 3 (give "
         "count + 1 distances, or leave count out)"},
        {"    shadows { split_points 0.5 5 20 40 60  count 3 }\n", 3,
         "'split_points': 5 distances make 4 splits, but 'count' at line 3 asks for 3 (give "
         "count + 1 distances, or leave count out)"},
        {"    shadows { count 2 }\n    light sun { type directional }\n    shadows { size 512 }\n",
         5, "a second 'shadows' block; the scene's shadows are set by the one at line 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        ScriptCompilerManager manager;
        EXPECT_FALSE(
            manager.parseScript(String("scene S\n{\n") + c.body + "}\n", "bad.scene", "General"));
        const ScriptCompiler::ErrorList& errors = manager.getCompiler().getErrors();
        ASSERT_EQ(errors.size(), 1u) << describe(errors);
        EXPECT_EQ(errors[0].file, "bad.scene");
        EXPECT_EQ(errors[0].line, c.line);
        EXPECT_EQ(errors[0].message, c.message);
    }
    // What agrees passes: a count that matches the distances, a far distance past the near.
    ScriptCompilerManager manager;
    // Three distances bound two splits, matching count 2, and 0.6 lies just beyond the default
    // near distance of 0.5.
    EXPECT_TRUE(manager.parseScript("scene S\n{\n    shadows { count 2  split_points 0.5 9 30 "
                                    " far_distance 0.6 }\n}\n",
                                    "good.scene", "General"))
        << describe(manager.getCompiler().getErrors());
}

// Covers the accepted side of the limits: directions and scales that are very small but not zero.
// A scale of 1e-10 is kept here, whereas the table of bad lines has -1e-30 refused.
TEST(SceneScript, TinyDirectionsAreNormalisedAndSmallScalesKept)
{
    // Fixed-function lighting normalises any direction that is not 0, however short; and an
    // axis scaled small (or mirrored) is still an object with normals.
    const String script = "scene S\n{\n"
                          "    light a { type directional   direction 0 -1e-10 0 }\n"
                          "    light b { type directional   direction 3e-30 0 -4e-30 }\n"
                          "    object { mesh box   scale 1 1e-10 -2 }\n"
                          "}\n";
    ScriptCompilerManager manager;
    ASSERT_TRUE(manager.parseScript(script, "tiny.scene", "General"))
        << describe(manager.getCompiler().getErrors());
    const SceneDefinition* scene = manager.getSceneDefinition("S");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->lights.size(), 2u);
    expectVector(scene->lights[0].getDirection(), Vector3(0, -1, 0));
    // The length of (3e-30, 0, -4e-30) is 5e-30, which gives 0.6 and -0.8. In single precision the
    // squares, around 1e-59, underflow to 0, so dividing by a plainly computed length would not
    // work.
    expectVector(scene->lights[1].getDirection(), Vector3(0.6f, 0, -0.8f));
    ASSERT_EQ(scene->objects.size(), 1u);
    // Compared exactly, because expectVector would accept 0 in place of 1e-10. The negative axis
    // must keep its sign as well.
    EXPECT_EQ(scene->objects[0].scale, Vector3(1, 1e-10f, -2));
}

// Unknown names are answered with a suggestion only if a valid one is close enough; "glow" and
// "mirror" get the plain message.
TEST(SceneScript, MistypedNamesAreAnsweredWithTheClosestValidOne)
{
    struct Case
    {
        const char* line;
        // A name followed by values counts as an unknown property, one followed by a block as an
        // object that is not allowed, even where both are typing slips.
        uint32 code;
        // Suggestions depend on the enclosing block: "ligth" leads to "light" directly in a scene,
        // but to nothing inside an object.
        const char* message;
    } cases[] = {
        {"    ambinet 0.2 0.2 0.2", ScriptCompiler::CE_UNKNOWNPROPERTY,
         "'ambinet'; did you mean 'ambient'?"},
        {"    camera { look_a 0 0 0 }", ScriptCompiler::CE_UNKNOWNPROPERTY,
         "'look_a'; did you mean 'look_at'?"},
        {"    light a { directon 0 -1 0 }", ScriptCompiler::CE_UNKNOWNPROPERTY,
         "'directon'; did you mean 'direction'?"},
        {"    object { tesselation 8  mesh box }", ScriptCompiler::CE_UNKNOWNPROPERTY,
         "'tesselation'; did you mean 'tessellation'?"},
        {"    shadows { cuont 2 }", ScriptCompiler::CE_UNKNOWNPROPERTY,
         "'cuont'; did you mean 'count'?"},
        {"    glow 1 1 1", ScriptCompiler::CE_UNKNOWNPROPERTY, "'glow'"},
        {"    ligth key { type point }", ScriptCompiler::CE_OBJECTNOTALLOWED,
         "no object 'ligth' in 'scene'; did you mean 'light'?"},
        {"    shadow { count 2 }", ScriptCompiler::CE_OBJECTNOTALLOWED,
         "no object 'shadow' in 'scene'; did you mean 'shadows'?"},
        {"    mirror { }", ScriptCompiler::CE_OBJECTNOTALLOWED, "no object 'mirror' in 'scene'"},
        // Blocks inside a scene's blocks hold no blocks, so there is nothing to offer.
        {"    object { mesh box\n ligth { } }", ScriptCompiler::CE_OBJECTNOTALLOWED,
         "no object 'ligth' in 'object'"},
    };
    for (const Case& c : cases)
    {
        const String script = String("scene S\n{\n") + c.line + "\n}\n";
        ScriptCompilerManager manager;
        EXPECT_FALSE(manager.parseScript(script, "typo.scene", "General")) << c.line;
        const ScriptCompiler::ErrorList& errors = manager.getCompiler().getErrors();
        // Also rules out follow-up errors from the values or the block that belong to the mistyped
        // name.
        ASSERT_EQ(errors.size(), 1u) << c.line << "\n" << describe(errors);
        EXPECT_EQ(errors[0].code, c.code) << c.line;
        EXPECT_EQ(errors[0].message, c.message) << c.line;
    }
}

// A scene without a name is dropped altogether, whereas a repeated light or object costs only the
// repetition.
TEST(SceneScript, SceneWithoutNameOrWithRepeatedNamesIsReported)
{
    ScriptCompilerManager manager;
    EXPECT_FALSE(manager.parseScript("scene\n{\n time 1\n}\n", "s.scene", "General"));
    // at() raises on an empty list, so a missing error fails the test instead of reading past the
    // end.
    EXPECT_EQ(manager.getCompiler().getErrors().at(0).code, ScriptCompiler::CE_OBJECTNAMEEXPECTED);
    EXPECT_TRUE(manager.getSceneDefinitionNames().empty());

    // Uses the same manager again. Exactly two errors are expected afterwards, so the list must
    // start afresh with each parse and not keep the one about the missing name.
    EXPECT_FALSE(manager.parseScript("scene T\n{\n light a { type spot }\n light a { }\n"
                                     " object o { mesh box }\n object o { mesh plane }\n}\n",
                                     "t.scene", "General"));
    const ScriptCompiler::ErrorList& errors = manager.getCompiler().getErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ScriptCompiler::CE_OBJECTALREADYDEFINED);
    EXPECT_EQ(errors[0].line, 4);
    EXPECT_EQ(errors[1].line, 6);
    const SceneDefinition* scene = manager.getSceneDefinition("T");
    ASSERT_EQ(scene->lights.size(), 1u);
    // The first definition wins. The repeated light sets no type and the repeated object asks for
    // a plane, so spot and box show which ones were kept.
    EXPECT_EQ(scene->lights[0].getType(), Light::LT_SPOTLIGHT);
    ASSERT_EQ(scene->objects.size(), 1u);
    EXPECT_EQ(scene->objects[0].mesh, "box");
}

// Follows a definition into a live scene manager, including the values filled in where the script
// is silent.
TEST(SceneScript, BuildsTheSceneItDescribes)
{
    ScriptCompilerManager manager;
    ASSERT_TRUE(manager.parseScript("scene B\n{\n ambient 0.1 0.2 0.3\n time 2.5\n"
                                    " fog linear 0.5 0.5 0.5 0 5 50\n"
                                    " light sun { type directional  direction 0 -1 0 }\n"
                                    " object { mesh box  material Brick  position 1 2 3 }\n"
                                    " object ring { mesh torus  scale 2 }\n}\n",
                                    "b.scene", "General"))
        << describe(manager.getCompiler().getErrors());
    // Not passed to build, yet the scene's time arrives in it, so the clock has to exist before
    // the scene is built.
    ControllerManager clock;
    SceneManager scene("S");
    // A reference into the manager's own data: the manager must stay alive while it is used.
    const SceneDefinition& definition = *manager.getSceneDefinition("B");
    // The second argument is the material for objects that name none. "ring" ends up with
    // "UnderTest", while the box keeps "Brick".
    definition.build(scene, "UnderTest");

    EXPECT_EQ(scene.getAmbientLight(), ColourValue(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(scene.getFogMode(), FOG_LINEAR);
    EXPECT_FLOAT_EQ(scene.getFogEnd(), 50);
    EXPECT_FLOAT_EQ(clock.getElapsedTime(), 2.5f);
    ASSERT_EQ(scene.getLights().size(), 1u);
    EXPECT_EQ(scene.getLight("sun")->getType(), Light::LT_DIRECTIONAL);
    expectVector(scene.getLight("sun")->getDirection(), Vector3(0, -1, 0));
    ASSERT_EQ(scene.getEntities().size(), 2u);
    // The box has no name in the script and is given "Object0" when built.
    EXPECT_EQ(scene.getEntity("Object0")->getMaterialName(), "Brick");
    expectVector(scene.getEntity("Object0")->getPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(scene.getEntity("ring")->getMaterialName(), "UnderTest");
    expectVector(scene.getEntity("ring")->getScale(), Vector3(2, 2, 2));

    // Without a shadows block the scene is left with shadows off.
    EXPECT_EQ(scene.getShadowTechnique(), SceneManager::SHADOWTYPE_NONE);
    // Put together from the definition's name and the file it was parsed from, not from the scene
    // manager's own name "S".
    EXPECT_EQ(scene.getDisplayName(), "scene 'B' of b.scene");

    // Building twice into the same scene adds nothing.
    EXPECT_THROW(definition.build(scene, "UnderTest"), ItemIdentityException);
    // The names are taken, so the second build raises, and the counts must be what they were after
    // the first.
    EXPECT_EQ(scene.getLights().size(), 1u);
    EXPECT_EQ(scene.getEntities().size(), 2u);
}

// The shadows block names neither a technique nor a count; both have to follow from the block's
// presence and its split points.
TEST(SceneScript, ShadowSettingsAndCastingFlagsReachTheScene)
{
    ScriptCompilerManager manager;
    ASSERT_TRUE(manager.parseScript("scene Shadowed\n{\n"
                                    " shadows { size 512  format depth24  split_weight 0.5\n"
                                    "           split_points 0.5 3 9 30  far_distance 40 }\n"
                                    " light sun { type directional  cast_shadows off }\n"
                                    " object floor { mesh plane  cast_shadows off }\n"
                                    " object ball { mesh sphere }\n}\n",
                                    "s.scene", "General"))
        << describe(manager.getCompiler().getErrors());
    SceneManager scene("S");
    manager.getSceneDefinition("Shadowed")->build(scene, "UnderTest");
    // No technique is given in the script, so the block alone switches texture shadows on.
    EXPECT_EQ(scene.getShadowTechnique(), SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED);
    EXPECT_EQ(scene.getShadowTextureConfig(), (ShadowTextureConfig{512, STF_DEPTH24}));
    EXPECT_FLOAT_EQ(scene.getShadowFarDistance(), 40);
    EXPECT_FLOAT_EQ(scene.getShadowCameraSetup().getSplitWeight(), 0.5f);
    // The passed 1 and 2 do not show in the result: split points listed in the script take
    // precedence over computed ones.
    EXPECT_EQ(scene.getShadowCameraSetup().getSplitPoints(1, 2),
              (std::vector<Real>{0.5f, 3, 9, 30}));
    // Four distances, 0.5, 3, 9 and 30, bound three splits, and each split needs a texture.
    EXPECT_EQ(scene.getShadowTextureCount(), 3u);
    EXPECT_FALSE(scene.getLight("sun")->getCastShadows());
    EXPECT_FALSE(scene.getEntity("floor")->getCastShadows());
    // The ball has no cast_shadows line and therefore casts; only the sun and the floor were
    // switched off.
    EXPECT_TRUE(scene.getEntity("ball")->getCastShadows());
}
