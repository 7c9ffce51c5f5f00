// Materials, techniques and passes: technique choice by scheme, deep copies, user object
// bindings, removal lifetimes and the values the generator switches on.

#include "EngineCoreTestSupport.h"

#include "VeskFrustum.h"
#include "VeskPass.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

namespace VeskTest
{
// The generator compares these numbers; a renumbering must fail here first.
static_assert(TVC_AMBIENT == 1 && TVC_DIFFUSE == 2 && TVC_SPECULAR == 4 && TVC_EMISSIVE == 8);
// These checks are static_assert, so a renumbered enumerator stops the build instead of failing in
// a test run.
static_assert(FOG_NONE == 0 && FOG_EXP == 1 && FOG_EXP2 == 2 && FOG_LINEAR == 3);
static_assert(FO_NONE == 0 && FO_POINT == 1 && FO_LINEAR == 2 && FO_ANISOTROPIC == 3);
static_assert(TEX_TYPE_1D == 1 && TEX_TYPE_2D == 2 && TEX_TYPE_3D == 3 && TEX_TYPE_CUBE_MAP == 4);
static_assert(LBS_CURRENT == 0 && LBS_TEXTURE == 1 && LBS_DIFFUSE == 2 && LBS_SPECULAR == 3 &&
              LBS_MANUAL == 4);
static_assert(LBX_SOURCE1 == 0 && LBX_MODULATE == 2 && LBX_SUBTRACT == 8 &&
              LBX_BLEND_DIFFUSE_ALPHA == 9 && LBX_BLEND_MANUAL == 12 && LBX_DOTPRODUCT == 13 &&
              LBX_BLEND_DIFFUSE_COLOUR == 14);
static_assert(TextureUnitState::ET_ENVIRONMENT_MAP == 0 &&
              TextureUnitState::ET_PROJECTIVE_TEXTURE == 1 && TextureUnitState::ET_UVSCROLL == 2 &&
              TextureUnitState::ET_USCROLL == 3 && TextureUnitState::ET_VSCROLL == 4 &&
              TextureUnitState::ET_ROTATE == 5 && TextureUnitState::ET_TRANSFORM == 6);
static_assert(TextureUnitState::ENV_PLANAR == 0 && TextureUnitState::ENV_CURVED == 1 &&
              TextureUnitState::ENV_REFLECTION == 2 && TextureUnitState::ENV_NORMAL == 3);
static_assert(TextureUnitState::BT_FRAGMENT == 0 && TextureUnitState::BT_VERTEX == 1);
static_assert(TextureUnitState::CONTENT_NAMED == 0 && TextureUnitState::CONTENT_SHADOW == 1);
static_assert(TextureUnitState::TAM_WRAP == 0 && TextureUnitState::TAM_BORDER == 3);

using MaterialTest = EngineCoreTest;

// Each row builds a fresh material, gives it one technique per listed scheme and compares the
// chosen technique by address. The expected number is the creation index. A supported technique of
// the active scheme wins, then the first supported one of "Default", then null.
TEST_F(MaterialTest, BestTechniqueFollowsTheActiveSchemeAndFallsBackToDefault)
{
    // The source consists of an #error line. A pass that uses this program makes its technique
    // unsupported, which is how the "!" entries get their effect.
    makeProgram("broken_VS", "#error no\n")->load();
    struct Case
    {
        const char* description;
        std::vector<String> schemes; ///< one technique per entry; "!" marks an unsupported one
        String activeScheme;
        int expected; ///< index of the chosen technique, -1 for none
    };
    // In the row "unsupported falls back", "!Gen" makes technique 0 with scheme Gen and the broken
    // program, so it is passed over. No other Gen technique exists, and the search moves on to
    // Default and returns technique 1.
    const Case cases[] = {
        {"default scheme", {"Default", "Gen"}, "Default", 0},
        {"active scheme wins", {"Default", "Gen"}, "Gen", 1},
        {"first of the scheme", {"Gen", "Gen", "Default"}, "Gen", 0},
        {"unknown scheme falls back", {"Default", "Gen"}, "Other", 0},
        {"fallback takes the first default", {"Gen", "Default", "Default"}, "Other", 1},
        {"no default technique", {"Gen"}, "Default", -1},
        {"unsupported skipped", {"!Gen", "Gen"}, "Gen", 1},
        {"unsupported falls back", {"!Gen", "Default"}, "Gen", 1},
        {"nothing supported", {"!Default"}, "Default", -1},
    };
    for (const Case& c : cases)
    {
        // All rows run through the same assertions, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(c.description);
        MaterialPtr material = materials->create("Chooser", "General");
        for (const String& scheme : c.schemes)
        {
            // Supported and unsupported techniques are built alike, with one pass each, and differ
            // only in the vertex program.
            Technique* technique = material->createTechnique();
            Pass* pass = technique->createPass();
            // front() needs a non-empty string, so a row must not list an empty scheme name.
            if (scheme.front() == '!')
            {
                // substr(1) drops the marker, so "!Gen" is stored as scheme "Gen" and competes
                // under that name.
                technique->setSchemeName(scheme.substr(1));
                pass->setVertexProgram("broken_VS");
            }
            else
                technique->setSchemeName(scheme);
        }
        materials->setActiveScheme(c.activeScheme);
        // The -1 is turned into null here, so getTechnique is not called with a negative index.
        Technique* expected = c.expected < 0 ? nullptr : material->getTechnique(c.expected);
        EXPECT_EQ(material->getBestTechnique(), expected);
        // The look-up through the active scheme and the one that is given the scheme by name must
        // agree.
        EXPECT_EQ(material->getBestTechniqueForScheme(c.activeScheme), expected);
        // The name has to be freed before the next row, because creating a second material called
        // "Chooser" would throw ItemIdentityException.
        materials->remove("Chooser");
    }
    // The last row leaves its own scheme active. Resetting it also checks that the constant has
    // the same text as the literal "Default" used in the rows.
    materials->setActiveScheme(MaterialManager::DEFAULT_SCHEME_NAME);
    EXPECT_EQ(materials->getActiveScheme(), "Default");
}

TEST_F(MaterialTest, ListenersAreAskedBeforeAMissingSchemeFallsBack)
{
    // Records each question and returns whatever technique the test has placed in answer.
    struct Answer : MaterialManager::Listener
    {
        Technique* handleSchemeNotFound(const String& scheme, const Material& material,
                                        const Renderable*) override
        {
            // Joining scheme and material name lets one comparison at the end check who was asked,
            // for what and how often.
            asked.push_back(scheme + "/" + material.getName());
            return answer;
        }
        std::vector<String> asked;
        // Null means the listener has no replacement to offer, and the look-up goes on to the
        // default scheme.
        Technique* answer = nullptr;
    } listener;
    MaterialPtr material = materials->create("Asked", "General");
    Technique* fallback = material->createTechnique();
    fallback->createPass();
    Technique* other = material->createTechnique();
    // This technique gets no pass and is still expected to be chosen, both as the listener's
    // answer and through its own scheme.
    other->setSchemeName("Elsewhere");
    materials->addListener(&listener);

    materials->setActiveScheme("Game");
    // The listener is asked but answers null, so the technique left in the default scheme is
    // taken.
    EXPECT_EQ(material->getBestTechnique(), fallback);
    listener.answer = other;
    // The scheme has not changed since the previous look-up, yet the new answer counts. The
    // earlier result must therefore not be remembered without asking again.
    EXPECT_EQ(material->getBestTechnique(), other);
    // A technique of the scheme, and the default scheme itself, need no answer.
    materials->setActiveScheme("Elsewhere");
    EXPECT_EQ(material->getBestTechnique(), other);
    materials->setActiveScheme(MaterialManager::DEFAULT_SCHEME_NAME);
    EXPECT_EQ(material->getBestTechnique(), fallback);
    // Four look-ups have been made but only the two under "Game" reached the listener.
    EXPECT_EQ(listener.asked, (std::vector<String>{"Game/Asked", "Game/Asked"}));

    // The manager was given the address of a local object, so the listener has to be unregistered
    // before it goes out of scope. Its answer is still set to the other technique, and the
    // fallback below shows that it is no longer consulted.
    materials->removeListener(&listener);
    materials->setActiveScheme("Game");
    EXPECT_EQ(material->getBestTechnique(), fallback);
    materials->setActiveScheme(MaterialManager::DEFAULT_SCHEME_NAME);
}

namespace
{
/// A pass with a setting of every family, two texture units and a vertex program.
void fillPass(Pass& pass, const Frustum* projector)
{
    // The values differ from the pass defaults that PassDefaultsAndTextureUnitLists checks. A
    // setting forgotten by the copy would show up as its default, so keep new values here away
    // from the defaults too.
    pass.setAmbient(0.1f, 0.2f, 0.3f);
    pass.setDiffuse(0.4f, 0.5f, 0.6f, 0.7f);
    pass.setSpecular(0.8f, 0.9f, 1.0f, 1.0f);
    pass.setShininess(32);
    pass.setSelfIllumination(0.05f, 0.0f, 0.0f);
    // The tracking values are bit flags: 2 | 4 gives 6, and the copy must keep both bits.
    pass.setVertexColourTracking(TVC_DIFFUSE | TVC_SPECULAR);
    pass.setLightingEnabled(false);
    pass.setMaxSimultaneousLights(3);
    pass.setStartLight(1);
    // The three arguments are read back separately, through getIteratePerLight,
    // getRunOnlyForOneLightType and getOnlyLightType.
    pass.setIteratePerLight(true, true, 1);
    pass.setLightCountPerIteration(2);
    pass.setFog(true, FOG_LINEAR, ColourValue(0.5f, 0.5f, 0.5f, 1), 0.01f, 10, 100);
    // The preset is stored as a pair of blend factors, source alpha and one minus source alpha.
    // With an alpha of 0.25 the result is a quarter of the new colour plus three quarters of what
    // was there.
    pass.setSceneBlending(SBT_TRANSPARENT_ALPHA);
    pass.setDepthWriteEnabled(false);
    pass.setDepthFunction(CMPF_LESS);
    pass.setCullingMode(CULL_NONE);
    // The caller must have made copy_VS before this runs, since the pass refers to the program by
    // name only.
    pass.setVertexProgram("copy_VS");
    // The program has to be set first, because the constant is looked up by name in that program's
    // parameters. copy_VS must declare "tint" for this to work.
    pass.getVertexProgramParameters()->setNamedConstant("tint", Vector4(1, 2, 3, 4));

    TextureUnitState* base = pass.createTextureUnitState("brick.png", 1);
    base->setColourOperationEx(LBX_MODULATE_X2, LBS_TEXTURE, LBS_DIFFUSE);
    // The scroll and the environment map are stored as two separate effects on the same unit.
    base->setScrollAnimation(0.1f, 0);
    base->setEnvironmentMap(true, TextureUnitState::ENV_REFLECTION);
    TextureUnitState* projected = pass.createTextureUnitState("decal.png");
    // The frustum is passed by address and the copied unit is expected to hold the same address,
    // so copying does not clone the projector.
    projected->setProjectiveTexturing(true, projector);
    projected->setTextureAddressingMode(TextureUnitState::TAM_BORDER);
}
} // namespace

TEST_F(MaterialTest, TechniqueAssignmentCopiesEveryPassAndTextureUnit)
{
    makeProgram("copy_VS", "uniform float4 tint\n")->load();
    MaterialPtr material = materials->create("Copied", "General");
    Technique* source = material->createTechnique();
    source->setName("fixed");
    const Frustum projector("projector");
    fillPass(*source->createPass(), &projector);
    // A second pass with a single distinct value shows that the copy goes beyond the first pass
    // and keeps the order.
    source->createPass()->setShininess(5);

    Technique* destination = material->createTechnique();
    // Set before the assignment, so that the check for 42 below proves the copy left it alone.
    destination->getUserObjectBindings().setUserAny("SGTechnique", Any(42));
    destination->createPass(); // replaced by the copy
    *destination = *source;
    // Renaming only the copy shows that the scheme name is not shared: the source must still
    // answer "Default".
    destination->setSchemeName("Generated");

    EXPECT_EQ(destination->getName(), "fixed");
    EXPECT_EQ(source->getSchemeName(), "Default");
    EXPECT_EQ(destination->getParent(), material.get());
    // The destination keeps its own bindings: the generator stores its entry before copying.
    EXPECT_EQ(any_cast<int>(destination->getUserObjectBindings().getUserAny("SGTechnique")), 42);
    // Appending to the existing pass would give 3, so 2 means the old pass was replaced. The
    // assertion is fatal because the lines below index both passes.
    ASSERT_EQ(destination->getNumPasses(), 2);

    const Pass* from = source->getPass(0);
    const Pass* to = destination->getPass(0);
    EXPECT_NE(from, to);
    // The parent link must lead to the new technique. A link copied as it stands would still lead
    // to the source.
    EXPECT_EQ(to->getParent(), destination);
    EXPECT_EQ(to->getIndex(), 0);
    EXPECT_EQ(destination->getPass(1)->getIndex(), 1);
    EXPECT_EQ(destination->getPass(1)->getShininess(), 5);
    EXPECT_EQ(to->getAmbient(), ColourValue(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(to->getDiffuse(), from->getDiffuse());
    EXPECT_EQ(to->getSpecular(), from->getSpecular());
    EXPECT_EQ(to->getEmissive(), from->getEmissive());
    EXPECT_EQ(to->getShininess(), 32);
    EXPECT_EQ(to->getVertexColourTracking(), TVC_DIFFUSE | TVC_SPECULAR);
    EXPECT_FALSE(to->getLightingEnabled());
    EXPECT_EQ(to->getMaxSimultaneousLights(), 3);
    EXPECT_EQ(to->getStartLight(), 1);
    EXPECT_TRUE(to->getIteratePerLight());
    EXPECT_TRUE(to->getRunOnlyForOneLightType());
    EXPECT_EQ(to->getOnlyLightType(), 1);
    EXPECT_EQ(to->getLightCountPerIteration(), 2);
    EXPECT_TRUE(to->getFogOverride());
    EXPECT_EQ(to->getFogMode(), FOG_LINEAR);
    EXPECT_EQ(to->getFogColour(), ColourValue(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(to->getFogDensity(), 0.01f);
    EXPECT_EQ(to->getFogStart(), 10);
    EXPECT_EQ(to->getFogEnd(), 100);
    EXPECT_EQ(to->getSourceBlendFactor(), SBF_SOURCE_ALPHA);
    EXPECT_EQ(to->getDestBlendFactor(), SBF_ONE_MINUS_SOURCE_ALPHA);
    EXPECT_FALSE(to->getDepthWriteEnabled());
    EXPECT_EQ(to->getDepthFunction(), CMPF_LESS);
    EXPECT_EQ(to->getCullingMode(), CULL_NONE);

    // Programs are shared, their parameter blocks are not.
    EXPECT_EQ(to->getVertexProgram(), from->getVertexProgram());
    // The comparison is between the block pointers. If both passes shared one block, setting a
    // constant on one would change the other.
    ASSERT_NE(to->getVertexProgramParameters(), from->getVertexProgramParameters());
    // tint is the program's only uniform, so its four floats start at element 0 and element 2 is
    // the third value of (1, 2, 3, 4).
    EXPECT_EQ(to->getVertexProgramParameters()->getFloatConstantList()[2], 3.0f);

    ASSERT_EQ(to->getNumTextureUnitStates(), 2);
    const TextureUnitState* unit = to->getTextureUnitState(0);
    EXPECT_NE(unit, from->getTextureUnitState(0));
    EXPECT_EQ(unit->getParent(), to);
    EXPECT_EQ(unit->getTextureName(), "brick.png");
    EXPECT_EQ(unit->getTextureCoordSet(), 1u);
    EXPECT_EQ(unit->getColourBlendMode(), from->getTextureUnitState(0)->getColourBlendMode());
    EXPECT_EQ(unit->getColourBlendMode().operation, LBX_MODULATE_X2);
    ASSERT_EQ(unit->getEffects().size(), 2u);
    // The environment map was added after the scroll but comes first, since the effects are
    // ordered by type and ET_ENVIRONMENT_MAP is 0.
    EXPECT_EQ(unit->getEffects().begin()->second.subtype, TextureUnitState::ENV_REFLECTION);
    const TextureUnitState* decal = to->getTextureUnitState(1);
    EXPECT_EQ(decal->getEffects().begin()->second.frustum, &projector);
    EXPECT_EQ(decal->getTextureAddressingMode().v, TextureUnitState::TAM_BORDER);

    // Later changes stay on their side.
    destination->getPass(0)->setShininess(1);
    destination->getPass(0)->getTextureUnitState(0)->setTextureName("other.png");
    EXPECT_EQ(from->getShininess(), 32);
    EXPECT_EQ(from->getTextureUnitState(0)->getTextureName(), "brick.png");
}

TEST_F(MaterialTest, UserObjectBindingsHoldAnyValueAndRefuseTheWrongType)
{
    MaterialPtr material = materials->create("Bound", "General");
    Pass* pass = material->createTechnique()->createPass();
    UserObjectBindings& bindings = pass->getUserObjectBindings();
    // An unknown key yields an empty value and does not throw.
    EXPECT_TRUE(bindings.getUserAny("SGPass").isEmpty());

    int entry = 7;
    // The stored value is the pointer, not the number 7, so only a cast to int* succeeds.
    bindings.setUserAny("SGPass", Any(&entry));
    EXPECT_EQ(any_cast<int*>(bindings.getUserAny("SGPass")), &entry);
    EXPECT_THROW(any_cast<String>(bindings.getUserAny("SGPass")), InvalidParametersException);
    // A missing key reads as an empty value, and casting that fails in the same way as a wrong
    // type. Callers that are unsure should test isEmpty first.
    EXPECT_THROW(any_cast<int*>(bindings.getUserAny("missing")), InvalidParametersException);

    // Bindings belong to the object: copying the pass does not carry them.
    Technique* copy = material->createTechnique();
    *copy = *material->getTechnique(0);
    EXPECT_TRUE(copy->getPass(0)->getUserObjectBindings().getUserAny("SGPass").isEmpty());

    bindings.eraseUserAny("SGPass");
    EXPECT_TRUE(bindings.getUserAny("SGPass").isEmpty());
}

TEST_F(MaterialTest, RemovedTechniquesStayValidUntilTheListChanges)
{
    makeProgram("held_VS", "uniform float4 tint\n")->load();
    // This extra reference keeps the program alive and gives the test a use count to watch.
    GpuProgramPtr program = programs->getByName("held_VS");
    MaterialPtr material = materials->create("Removing", "General");
    material->createTechnique();
    Technique* generated = material->createTechnique();
    Pass* generatedPass = generated->createPass();
    generatedPass->setVertexProgram("held_VS");

    // The technique leaves the list at once, so the count drops to 1, but the object behind the
    // pointer still has to be usable.
    material->removeTechnique(1);
    material->touch();
    EXPECT_EQ(material->getNumTechniques(), 1);
    // The generator touches the material and then releases the removed technique's programs.
    generatedPass->setVertexProgram("");
    EXPECT_EQ(generatedPass->getParent(), generated);

    // The program is set again so that the removed pass holds a reference whose release can be
    // observed.
    generatedPass->setVertexProgram("held_VS");
    const long held = program.use_count();
    material->createTechnique(); // the next change frees the removed technique and its passes
    // Exactly one reference less shows that the pass was destroyed and gave up its share. From
    // here on generated and generatedPass point to freed objects and must not be used.
    EXPECT_EQ(program.use_count(), held - 1);

    // An index out of range is an error, while an unknown name is a normal answer and gives null.
    EXPECT_THROW(material->removeTechnique(5), InvalidParametersException);
    EXPECT_THROW(material->getTechnique(5), InvalidParametersException);
    EXPECT_EQ(material->getTechnique("none"), nullptr);
}

TEST_F(MaterialTest, MaterialFlagsCloneAndTouch)
{
    MaterialPtr material = materials->create("Original", "Walls");
    EXPECT_TRUE(material->getReceiveShadows());
    material->setReceiveShadows(false);
    material->createTechnique()->createPass()->setShininess(9);
    // Creating a material and its passes does not load it; touch does.
    EXPECT_FALSE(material->isLoaded());
    material->touch();
    EXPECT_TRUE(material->isLoaded());

    MaterialPtr copy = material->clone("Copy");
    // The clone registers itself with the manager under the new name and takes the group from the
    // original.
    EXPECT_EQ(materials->getByName("Copy"), copy);
    EXPECT_EQ(copy->getGroup(), "Walls");
    EXPECT_FALSE(copy->getReceiveShadows());
    ASSERT_EQ(copy->getNumTechniques(), 1);
    // The clone owns techniques of its own, and their parent link must lead to the clone.
    EXPECT_NE(copy->getTechnique(0), material->getTechnique(0));
    EXPECT_EQ(copy->getTechnique(0)->getParent(), copy.get());
    EXPECT_EQ(copy->getTechnique(0)->getPass(0)->getShininess(), 9);
}

TEST_F(MaterialTest, PassDefaultsAndTextureUnitLists)
{
    MaterialPtr material = materials->create("Defaults", "General");
    Pass* pass = material->createTechnique()->createPass();
    EXPECT_EQ(pass->getAmbient(), ColourValue::White);
    EXPECT_EQ(pass->getDiffuse(), ColourValue::White);
    EXPECT_EQ(pass->getSpecular(), ColourValue::Black);
    EXPECT_EQ(pass->getEmissive(), ColourValue::Black);
    // The only set-and-read in this block of defaults: setEmissive and getEmissive must use the
    // same value.
    pass->setEmissive(ColourValue(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(pass->getEmissive(), ColourValue(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(pass->getShininess(), 0);
    EXPECT_EQ(pass->getVertexColourTracking(), TVC_NONE);
    EXPECT_TRUE(pass->getLightingEnabled());
    EXPECT_EQ(pass->getMaxSimultaneousLights(), 8);
    EXPECT_FALSE(pass->getIteratePerLight());
    EXPECT_FALSE(pass->getFogOverride());
    EXPECT_EQ(pass->getFogMode(), FOG_NONE);
    EXPECT_FALSE(pass->isTransparent());
    EXPECT_TRUE(pass->getDepthCheckEnabled());
    EXPECT_TRUE(pass->getDepthWriteEnabled());

    TextureUnitState* first = pass->createTextureUnitState();
    TextureUnitState* second = pass->createTextureUnitState("b.png", 2);
    second->setName("detail");
    EXPECT_EQ(pass->getNumTextureUnitStates(), 2);
    EXPECT_EQ(pass->getTextureUnitState(1), second);
    // A unit can be fetched by index or by name. A missing name gives null, whereas a bad index
    // throws.
    EXPECT_EQ(pass->getTextureUnitState("detail"), second);
    EXPECT_EQ(pass->getTextureUnitState("none"), nullptr);
    EXPECT_EQ(pass->getTextureUnitStateIndex(second), 1);
    // Written out by hand because EXPECT_THROW checks the type but not the text. FAIL marks the
    // case where nothing is thrown.
    try
    {
        pass->getTextureUnitState(2);
        FAIL() << "no exception";
    }
    catch (const InvalidParametersException& e)
    {
        // With two units the valid indices are 0 and 1, so 2 is the first one refused.
        EXPECT_EQ(e.getDescription(),
                  "Texture unit index 2 is out of range: pass 0 has 2 texture units");
    }
    pass->removeTextureUnitState(0);
    // Removal closes the gap, and the second unit moves from index 1 to index 0. Indices kept from
    // before a removal are therefore stale.
    EXPECT_EQ(pass->getTextureUnitState(0), second);
    (void)first;

    Technique* technique = material->getTechnique(0);
    technique->createPass();
    technique->createPass();
    // Three passes have indices 0, 1 and 2. Once the first is gone, the other two must report 0
    // and 1, so each pass index has to be renumbered.
    technique->removePass(0);
    EXPECT_EQ(technique->getPass(0)->getIndex(), 0);
    EXPECT_EQ(technique->getPass(1)->getIndex(), 1);
}

// An application's look-ups and hand-made units: a pass by name, the technique's transparency
// (its first pass decides), and a texture unit made outside and handed to a pass.
TEST_F(MaterialTest, PassesByNameTransparencyAndAdoptedTextureUnits)
{
    MaterialPtr material = materials->create("Glass", "General");
    Technique* technique = material->createTechnique();
    EXPECT_FALSE(technique->isTransparent()) << "no pass";
    Pass* base = technique->createPass();
    Pass* glow = technique->createPass();
    glow->setName("glow");
    EXPECT_EQ(technique->getPass("glow"), glow);
    EXPECT_EQ(technique->getPass("nothing"), nullptr);

    glow->setSceneBlending(SBT_ADD);
    EXPECT_FALSE(technique->isTransparent()) << "only the first pass counts";
    base->setSceneBlending(SBT_TRANSPARENT_ALPHA);
    EXPECT_TRUE(technique->isTransparent());

    // The unit starts with a null parent. addTextureUnitState fills it in and takes the unit over,
    // which is why the test does not delete it.
    auto* unit = new TextureUnitState(nullptr);
    base->addTextureUnitState(unit);
    EXPECT_EQ(unit->getParent(), base);
    EXPECT_EQ(base->getTextureUnitState(0), unit);
    // A unit that already has a parent is refused, as is null, so one unit cannot end up in two
    // passes.
    EXPECT_THROW(glow->addTextureUnitState(unit), InvalidParametersException);
    EXPECT_THROW(glow->addTextureUnitState(nullptr), InvalidParametersException);
    // The refused calls must leave the list as it was.
    EXPECT_EQ(glow->getNumTextureUnitStates(), 0);
}
} // namespace VeskTest
