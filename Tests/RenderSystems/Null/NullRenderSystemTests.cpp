/*
 * Runs the engine without a GPU and checks what the null render system records, so programs,
 * parameters and frames can be asserted as plain data. The uniform parser is tested through a
 * static call that needs no engine, while the fixture's tests each get a fresh Root, through whose
 * singletons the program and material managers are reached. The frame test makes programs, then a
 * material that names them, then a scene, and renders one viewport. Afterwards the event log shows
 * the order of the steps, and the draw records show the parameter values in force when the object
 * was drawn.
 */
#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskPass.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vesk;

namespace Vesk
{
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of the
// printed type; in the anonymous namespace below it would not be found. A three-element array b
// prints as its name, the type's value and then [3].
void PrintTo(const NullGpuProgram::UniformDeclaration& u, std::ostream* os)
{
    *os << u.name << ":" << u.type << "[" << u.arraySize << "]";
}
} // namespace Vesk

namespace
{
using Uniform = NullGpuProgram::UniformDeclaration;

// Gives each test its own Root over a null render system. The raw pointer is kept so that tests
// can inject errors and read records; the fixture itself does not delete it.
class NullTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderSystem = new NullRenderSystem;
        root = std::make_unique<Root>(renderSystem);
    }

    // Returns the program with its source set but does not load it; a test that wants that step
    // calls load() itself. A Root must be alive, since the manager singleton goes away with it.
    HighLevelGpuProgramPtr makeProgram(const String& name, const String& language,
                                       GpuProgramType type, const String& source)
    {
        HighLevelGpuProgramPtr program = HighLevelGpuProgramManager::getSingleton().createProgram(
            name, "General", language, type);
        program->setSource(source);
        return program;
    }

    NullRenderSystem* renderSystem = nullptr;
    std::unique_ptr<Root> root;
};
} // namespace

TEST(NullGpuProgram, UniformsAreTheGlobalDeclarationsOfTheSource)
{
    // One row per language, because what counts as a uniform differs: the GLSL rows mark theirs
    // with the uniform keyword, while Cg and HLSL also accept a bare global such as "float4x4
    // worldviewproj_matrix".
    struct Case
    {
        const char* language;
        const char* source;
        // Compared as a vector, so entries must stand in declaration order. "uniform highp vec3 a,
        // b[3];" gives two entries, a with size 1 and b with size 3. Comments, locals, struct
        // members, function parameters and static constants give none, and neither does the half4
        // global.
        std::vector<Uniform> expected;
    } cases[] = {
        {"glsl",
         "#version 120\n"
         "// uniform vec4 commented;\n"
         "uniform\tmat4\tworldviewproj_matrix;\n"
         "uniform \t vec4\tgLightDir;\n"
         "uniform highp vec3 a, b[3];\n"
         "uniform sampler2D gSampler2D_0; uniform samplerCube env;\n"
         "attribute vec4 vertex; varying vec4 oColor_0;\n"
         "/* uniform float hidden; */\n"
         "void main(void)\n{\n\tvec4 lLocalParam_0;\n\tgl_Position = vertex;\n}\n",
         {{"worldviewproj_matrix", GCT_MATRIX_4X4, 1},
          {"gLightDir", GCT_FLOAT4, 1},
          {"a", GCT_FLOAT3, 1},
          {"b", GCT_FLOAT3, 3},
          {"gSampler2D_0", GCT_SAMPLER2D, 1},
          {"env", GCT_SAMPLERCUBE, 1}}},
        {"cg",
         "#include \"FFPLib_Common.cg\"\n"
         "float4x4\tworldviewproj_matrix;\n"
         "float4\tlight_position_view_space0;\n"
         "sampler2D\tgTextureSampler0 : register(s0);\n"
         "static const float kConstant = 2.0;\n"
         "struct Output { float4 pos : POSITION; };\n"
         "void main(in float4 iPos_0 : POSITION, out float4 oPos_0 : POSITION)\n"
         "{\n\tfloat4\tlLocal;\n\tFFP_Transform(worldviewproj_matrix, iPos_0, oPos_0);\n}\n",
         {{"worldviewproj_matrix", GCT_MATRIX_4X4, 1},
          {"light_position_view_space0", GCT_FLOAT4, 1},
          {"gTextureSampler0", GCT_SAMPLER2D, 1}}},
        {"glsles300",
         "#version 300 es\n"
         "precision highp float;\n"
         "layout(binding = 1) uniform sampler2D gMap;\n"
         "uniform highp vec4 tint;\n"
         "layout(location = 0) in vec4 vertex;\n",
         {{"gMap", GCT_SAMPLER2D, 1}, {"tint", GCT_FLOAT4, 1}}},
        {"hlsl",
         "uniform float3x4 bones[24];\nint4 flags;\nfloat2x3 odd;\nhalf4 unknownType;\n",
         {{"bones", GCT_MATRIX_3X4, 24}, {"flags", GCT_INT4, 1}, {"odd", GCT_MATRIX_2X3, 1}}},
    };
    for (const Case& c : cases)
    {
        // Names the failing row, since one assertion serves them all.
        SCOPED_TRACE(c.language);
        EXPECT_EQ(NullGpuProgram::parseUniforms(c.source, c.language), c.expected);
    }
}

TEST_F(NullTest, ProgramsLoadWithTheirDeclaredConstantsUnlessACompileErrorIsInjected)
{
    HighLevelGpuProgramPtr vertex = makeProgram(
        "vs", "glsl", GPT_VERTEX_PROGRAM, "uniform mat4 worldviewproj_matrix;\nvoid main() {}\n");
    vertex->load();
    EXPECT_FALSE(vertex->hasCompileError());
    const GpuConstantDefinition* def =
        vertex->getDefaultParameters()->_findNamedConstantDefinition("worldviewproj_matrix");
    // Fatal rather than EXPECT, because def is dereferenced next.
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->constType, GCT_MATRIX_4X4);

    // An #error in the source counts as a compile error, even when indented. The log gives the
    // program's name and the marker's row counted from one: it stands in the second row, hence
    // marked(2).
    HighLevelGpuProgramPtr marked =
        makeProgram("marked", "cg", GPT_FRAGMENT_PROGRAM, "float4 c;\n  #error no luck\n");
    EXPECT_TRUE(marked->hasCompileError());
    EXPECT_EQ(marked->getCompileLog(), "marked(2): error: no luck");

    // Keyed by program name and injected before the program is made. The source holds just a plain
    // declaration, so both the failure and the log, repeated word for word, come from the
    // injection.
    renderSystem->injectCompileError("injected", "injected(1): error: X3000 syntax error");
    HighLevelGpuProgramPtr injected =
        makeProgram("injected", "hlsl", GPT_VERTEX_PROGRAM, "float4 fine;\n");
    EXPECT_TRUE(injected->hasCompileError());
    EXPECT_EQ(injected->getCompileLog(), "injected(1): error: X3000 syntax error");
    EXPECT_FALSE(injected->isSupported());
}

TEST_F(NullTest, LanguagesAndSyntaxesFollowTheRenderSystem)
{
    HighLevelGpuProgramManager& programs = HighLevelGpuProgramManager::getSingleton();
    for (const char* language :
         {"glsl", "cg", "hlsl", "glsl330", "glsles300", "glsles100", "spirv"})
        EXPECT_TRUE(programs.isLanguageSupported(language)) << language;
    GpuProgramManager& syntaxes = GpuProgramManager::getSingleton();
    EXPECT_TRUE(syntaxes.isSyntaxSupported("glsl"));
    EXPECT_FALSE(syntaxes.isSyntaxSupported("vs_4_0"));
    // Changed while the managers are already running: their answer has to follow the render
    // system's current set, not a copy taken at startup.
    renderSystem->addSupportedSyntax("vs_4_0");
    EXPECT_TRUE(syntaxes.isSyntaxSupported("vs_4_0"));
    renderSystem->removeSupportedSyntax("vs_4_0");
    EXPECT_FALSE(syntaxes.isSyntaxSupported("vs_4_0"));
}

// A plain TEST instead of the fixture, because Root is a singleton and this test makes its own,
// choosing the render system by name.
TEST(NullRoot, StartsByNameAndReleasesItsLanguagesOnShutdown)
{
    {
        Root root("Null");
        EXPECT_EQ(root.getRenderSystem()->getName(), "Null");
        EXPECT_TRUE(HighLevelGpuProgramManager::getSingleton().isLanguageSupported("glsl"));
    }
    // Checked after the inner scope has destroyed Root. Null is the expected answer, so the
    // pointer form is used rather than the reference one.
    EXPECT_EQ(HighLevelGpuProgramManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(Root::getSingletonPtr(), nullptr);
}

namespace
{
/// Writes a per-object uniform the way the generator's stages do, after the auto-constants.
class UniformWriter : public RenderObjectListener
{
public:
    // Runs after the pass is set and before the draw, so what it writes ends up in the draw
    // record. Both constants are looked up without a null check: the pass's vertex program has to
    // declare worldviewproj_matrix and light_direction_view.
    void notifyRenderSingleObject(Renderable*, const Pass* pass, const AutoParamDataSource* source,
                                  const LightList* lights, bool) override
    {
        events->push_back("notify");
        GpuProgramParametersSharedPtr params = pass->getVertexProgramParameters();
        const GpuConstantDefinition* wvp =
            params->_findNamedConstantDefinition("worldviewproj_matrix");
        // The auto-constants are already written when listeners run.
        autoConstantSeen = std::equal(source->getWorldViewProjMatrix().ptr(),
                                      source->getWorldViewProjMatrix().ptr() + 16,
                                      params->getFloatPointer(wvp->physicalIndex));
        // A directional light's 4D vector has w = 0, so the view matrix rotates it but the
        // camera's position has no effect. The test's camera looks down -Z, which leaves (0, 0, 1,
        // 0) unchanged.
        Vector4 direction = source->getViewMatrix() * (*lights)[0]->getAs4DVector();
        params->_writeRawConstant(
            params->_findNamedConstantDefinition("light_direction_view")->physicalIndex, direction,
            4);
    }

    // Not owned, and used without a null check, so it must be set before the first render.
    StringVector* events = nullptr;
    bool autoConstantSeen = false;
};
} // namespace

TEST_F(NullTest, DrawsRecordProgramsAndParameterValuesAfterListenersWrote)
{
    makeProgram("lit_VS", "glsl", GPT_VERTEX_PROGRAM,
                "uniform mat4 worldviewproj_matrix;\nuniform vec4 light_direction_view;\n"
                "uniform vec4 derived_scene_colour;\nvoid main() {}\n");
    makeProgram("lit_FS", "glsl", GPT_FRAGMENT_PROGRAM,
                "uniform sampler2D gSampler;\nvoid main() {}\n");
    MaterialPtr material = MaterialManager::getSingleton().create("Lit", "General");
    Technique* technique = material->createTechnique();
    // The same name as the scheme set on the viewport below; the scheme is what pairs a technique
    // with a viewport.
    technique->setSchemeName("Generated");
    Pass* pass = technique->createPass();
    pass->setAmbient(0.5f, 0.5f, 0.5f);
    pass->setSelfIllumination(0.1f, 0, 0);
    pass->setVertexProgram("lit_VS");
    pass->setFragmentProgram("lit_FS");
    pass->getVertexProgramParameters()->setNamedAutoConstant(
        "worldviewproj_matrix", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    pass->getVertexProgramParameters()->setNamedAutoConstant(
        "derived_scene_colour", GpuProgramParameters::ACT_DERIVED_SCENE_COLOUR);
    pass->getFragmentProgramParameters()->setNamedConstant("gSampler", 3);

    SceneManager* scene = root->createSceneManager("scene");
    scene->setAmbientLight(ColourValue(0.2f, 0.4f, 0.6f));
    Light* sun = scene->createLight("sun");
    sun->setType(Light::LT_DIRECTIONAL);
    sun->setDirection(0, 0, -1);
    Entity* entity = scene->createEntity("torus", "torus", 4);
    entity->setMaterialName("Lit");
    entity->setPosition(0, 1, 0);
    Camera* camera = scene->createCamera("camera");
    camera->setPosition(0, 0, 6);
    camera->lookAt(0, 0, 0);
    Viewport viewport(camera, 0, 0, 32, 32);
    viewport.setMaterialScheme("Generated");
    viewport.setBackgroundColour(ColourValue(0.1f, 0.2f, 0.3f));

    StringVector events;
    // The render system and the writer append to the same vector, so the place of "notify" among
    // the render system's own events shows when listeners run.
    renderSystem->setEventLog(&events);
    UniformWriter writer;
    writer.events = &events;
    scene->addRenderObjectListener(&writer);
    scene->renderViewport(&viewport);

    EXPECT_EQ(events, (StringVector{"beginViewport", "setPass torus 0", "notify", "render torus",
                                    "endViewport"}));
    EXPECT_TRUE(writer.autoConstantSeen);
    // Fatal on a mismatch, because the record is indexed next.
    ASSERT_EQ(renderSystem->getDrawRecords().size(), 1u);
    const NullDrawRecord& draw = renderSystem->getDrawRecords()[0];
    EXPECT_EQ(draw.objectName, "torus");
    EXPECT_EQ(draw.materialName, "Lit");
    EXPECT_EQ(draw.vertexProgram, "lit_VS");
    EXPECT_EQ(draw.fragmentProgram, "lit_FS");
    EXPECT_FALSE(draw.isFixedFunction());
    EXPECT_EQ(draw.triangleCount, entity->getMesh()->getTriangleCount());
    EXPECT_EQ(draw.lights, (std::vector<const Light*>{sun}));
    EXPECT_EQ(renderSystem->getLastClearColour(), ColourValue(0.1f, 0.2f, 0.3f));

    // Scene colour: ambient (0.2, 0.4, 0.6) x pass ambient 0.5 + emissive (0.1, 0, 0).
    const std::vector<float>& scene_colour = draw.vertexParameters.at("derived_scene_colour");
    ASSERT_EQ(scene_colour.size(), 4u);
    // Red is 0.2 x 0.5 + 0.1 = 0.2, green 0.4 x 0.5 = 0.2 and blue 0.6 x 0.5 = 0.3. Red and green
    // agree by different routes, as the emissive part is in red alone.
    EXPECT_NEAR(scene_colour[0], 0.2f, 1e-6);
    EXPECT_NEAR(scene_colour[1], 0.2f, 1e-6);
    EXPECT_NEAR(scene_colour[2], 0.3f, 1e-6);
    EXPECT_NEAR(scene_colour[3], 1.0f, 1e-6);
    // The listener's value: the directional light's (-direction, 0) in view space.
    EXPECT_EQ(draw.vertexParameters.at("light_direction_view"), (std::vector<float>{0, 0, 1, 0}));
    // Translation of the world-view-projection: the object sits one unit up, six ahead.
    Matrix4 expected = camera->getProjectionMatrix() * camera->getViewMatrix() *
                       Matrix4::getTrans(Vector3(0, 1, 0));
    const std::vector<float>& wvp = draw.vertexParameters.at("worldviewproj_matrix");
    ASSERT_EQ(wvp.size(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(wvp[i], expected.ptr()[i], 1e-5) << i;
    // The sampler was set as the integer 3, but records hold their values as floats.
    EXPECT_EQ(draw.fragmentParameters.at("gSampler"), (std::vector<float>{3}));
}
