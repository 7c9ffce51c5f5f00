// The image comparison suite: every case of the table (ImageSuiteCases.cpp) draws its material
// with the fixed-function reference and with the programs the shader generator builds for it,
// and compares. A failing case writes the reference, generated and difference images (and, for
// formula cases, the expected image) into the output folder and prints the generated source.
//
// Output folder: $VANTLE_IMAGE_SUITE_OUTPUT, or "ImageSuiteFailures" in the working directory
// (CTest runs the cases in the test's build folder).

#include "ImageSuiteCases.h"
#include "ImageSuiteFormula.h"
#include "ImageSuiteSession.h"

#include "VeskFrustum.h"
#include "VeskGLSPIRVCompiler.h"
#include "VeskGpuProgram.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialSerializer.h"
#include "VeskPass.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderMaterialSerializerListener.h"
#include "VeskShaderRenderState.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include <unistd.h>

namespace VantleImageSuite
{
namespace
{
using namespace Vesk;
using namespace Vesk::Vantle;
using Tools::ComparisonResult;
using Tools::ComparisonThresholds;

// A variable that is set but empty counts as not set.
String outputFolder()
{
    const char* folder = std::getenv("VANTLE_IMAGE_SUITE_OUTPUT");
    return folder && *folder ? String(folder) : String("ImageSuiteFailures");
}

/// The programs of the material's generated technique, vertex then fragment program of each
/// pass; empty without one.
std::vector<GpuProgramPtr> generatedPrograms(const String& materialName)
{
    std::vector<GpuProgramPtr> programs;
    MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    if (!material)
        return programs;
    // Without an argument suiteSession() returns the session already running, whatever its
    // language, so this looks in the scheme the caller has just drawn with.
    const String& scheme = suiteSession().getSession().getDestinationScheme();
    for (const Technique* technique : material->getTechniques())
    {
        if (technique->getSchemeName() != scheme)
            continue;
        // A pass may lack either program. Nothing is inserted for a missing one, so the position
        // in the list does not tell which kind a program is.
        for (const Pass* pass : technique->getPasses())
            for (const GpuProgramPtr& program :
                 {pass->getVertexProgram(), pass->getFragmentProgram()})
                if (program)
                    programs.push_back(program);
        // Only the first technique of the scheme counts.
        break;
    }
    return programs;
}

/// The generated programs of the material's technique in the destination scheme, numbered.
String generatedSource(const String& materialName)
{
    const std::vector<GpuProgramPtr> programs = generatedPrograms(materialName);
    if (programs.empty())
        return "(no generated technique)\n";
    std::ostringstream text;
    for (const GpuProgramPtr& program : programs)
    {
        text << "---- " << program->getName() << " ----\n";
        std::istringstream lines(program->getSource());
        String line;
        // Numbering restarts with each program, so a number refers to a line of that program's own
        // source.
        for (int number = 1; std::getline(lines, line); ++number)
            text << std::setw(4) << number << "  " << line << '\n';
    }
    return text.str();
}

/// Every program of the material's generated technique compiles with glslang for its target
/// outside the renderer too: the GLSL versions of the targets without a fixed function through
/// glslangValidator, SPIR-V through the GL render system's own glslang and spirv-val (which it
/// runs on every module it is handed; here once more on the module's words). "glsl", Cg and
/// HLSL are compiled by the renderer as they draw.
void expectTargetCompiles(const String& materialName)
{
    for (const GpuProgramPtr& program : generatedPrograms(materialName))
    {
        const String& language = program->getLanguage();
        const bool vertex = program->getType() == GPT_VERTEX_PROGRAM;
        if (language == "spirv")
        {
            SPIRVModule module;
            String log;
            EXPECT_TRUE(compileGLSLToSPIRV(program->getType(), program->getName(),
                                           program->getSource(), module, log))
                << log;
            EXPECT_EQ(validateSPIRV(module.words), "") << program->getName();
            continue;
        }
        if (language != "glsl330" && language != "glsles300" && language != "glsles100")
            continue;
        // A folder per process: cases running in parallel compile programs of the same name.
        const std::filesystem::path folder =
            std::filesystem::path(outputFolder()) / "glslang" / language / std::to_string(getpid());
        std::filesystem::create_directories(folder);
        const std::filesystem::path file =
            folder / (program->getName() + (vertex ? ".vert" : ".frag"));
        {
            std::ofstream text(file);
            text << program->getSource();
        }
        const std::filesystem::path log = folder / (program->getName() + ".log");
        const String command =
            "glslangValidator '" + file.string() + "' > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream logText(log);
        EXPECT_EQ(status, 0) << program->getName() << " (" << language
                             << ") does not compile with glslang:\n"
                             << logText.rdbuf();
        if (status == 0)
        {
            std::filesystem::remove(file);
            std::filesystem::remove(log);
            std::error_code ignored;
            std::filesystem::remove(folder, ignored); // when empty
        }
    }
}

/// The formula image: sampled pixels hold the formula's colour, the others the generated
/// image's, so the heat map shows only where the formula disagrees.
struct FormulaVerdict
{
    Image expected;
    ImageDifference difference;
    // Pixels for which the formula gave an answer. More than an eighth of the image is needed to
    // pass, so over 512 of the 4096 pixels at 64 by 64.
    size_t samples = 0;
    // Stays false until checkFormula() has finished, so a case that stops early cannot count as
    // passed.
    bool passed = false;
};

// Evaluates the formula at every pixel of the given image and gathers the largest error per
// channel and the PSNR over the sampled channels. The image may be the generated one or, for
// calibration, the fixed-function reference. The material must still be loaded, since its pass is
// looked up by name.
FormulaVerdict checkFormula(const ImageCase& c, const SceneDefinition& scene,
                            const String& materialName, const Image& image,
                            const ComparisonThresholds& thresholds)
{
    MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    const Pass& pass = *material->getTechnique(0)->getPass(0);
    // Per-pixel lighting is recognised from the script text, so the setting must be written
    // exactly like this, with one space. Otherwise the formula interpolates vertex colours.
    const PlaneFormula formula(scene, pass, c.size, c.size,
                               c.material.find("lighting_stage per_pixel") != String::npos);

    FormulaVerdict verdict;
    const Image& generated = image;
    // Starting from a copy leaves every pixel the formula refuses equal to the image, hence
    // without any difference.
    verdict.expected = generated;
    double squared = 0;
    size_t channels = 0;
    for (uint32 y = 0; y < generated.getHeight(); ++y)
        for (uint32 x = 0; x < generated.getWidth(); ++x)
        {
            const std::optional<FormulaPixel> expected = formula.at(x, y);
            if (!expected)
                continue;
            ++verdict.samples;
            const Image::Pixel actual = generated.getPixel(x, y);
            // Starts from the actual pixel so that an alpha the formula cannot predict shows no
            // error either.
            Image::Pixel wanted = actual;
            for (int channel = 0; channel < 4; ++channel)
            {
                if (channel == 3 && !expected->alphaKnown)
                    continue;
                // The expected value is rounded to a whole level first, because the image holds
                // 8-bit values: 0.5 becomes 128, and a drawn 127 then counts as an error of 1.
                const double value =
                    std::round(std::clamp(double(expected->colour[channel]), 0.0, 1.0) * 255);
                wanted[channel] = uint8(value);
                const double error = std::abs(value - actual[channel]);
                verdict.difference.maxError[channel] =
                    std::max<uint8>(verdict.difference.maxError[channel], uint8(error));
                // Errors are averaged over the channels actually compared; a pixel with unknown
                // alpha contributes three, not four.
                squared += error * error;
                ++channels;
            }
            verdict.expected.setPixel(x, y, wanted);
        }
    const double mse = channels ? squared / double(channels) : 0;
    // A mean squared error of 1 gives about 48.1 dB and 6.5 gives about 40 dB. Without any error
    // the ratio would divide by zero, so the value is infinity, which passes every minimum.
    verdict.difference.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : INFINITY;
    // A formula case must see the plane: no samples would check nothing.
    verdict.passed = verdict.samples > generated.getWidth() * generated.getHeight() / 8 &&
                     verdict.difference.getMaxError() <= thresholds.maxChannelError &&
                     verdict.difference.psnr >= thresholds.minPsnr;
    return verdict;
}

/// What the case sets up in code; undone by the destructor.
class CaseSetupScope
{
public:
    // Needs the material to be loaded already and has to run before the comparison draws it.
    CaseSetupScope(const ImageCase& c, const String& materialName)
    {
        switch (c.setup)
        {
        case CaseSetup::None:
            break;
        case CaseSetup::Projector:
        {
            // A projector above and in front of the scene, looking down at the origin.
            mProjector = std::make_unique<Frustum>(c.name + "/projector");
            mProjector->setPosition(0.8f, 3.0f, 1.5f);
            // The direction is the negated position, which makes the axis pass through the origin;
            // move one and the other must follow.
            mProjector->setDirection(Vector3(-0.8f, -3.0f, -1.5f));
            mProjector->setFOVy(Degree(40));
            mProjector->setAspectRatio(1);
            mProjector->setNearClipDistance(0.5f);
            mProjector->setFarClipDistance(20);
            MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
            // The projector goes to the last texture unit of the first pass, so the material needs
            // at least one unit.
            Pass* pass = material->getTechnique(0)->getPass(0);
            pass->getTextureUnitState(pass->getNumTextureUnitStates() - 1)
                ->setProjectiveTexturing(true, mProjector.get());
            break;
        }
        case CaseSetup::SchemeFogPerPixel:
        {
            ShaderGenerator& generator = ShaderGenerator::getSingleton();
            const String& scheme = suiteSession().getSession().getDestinationScheme();
            // The scheme is created here because the comparison has not run yet, so the case does
            // not rely on an earlier one having made it.
            generator.createScheme(scheme);
            mRenderState = generator.getRenderState(scheme);
            // The cast relies on the factory name: FFPFog::Type must yield an FFPFog.
            auto* fog = static_cast<FFPFog*>(generator.createSubRenderState(FFPFog::Type));
            fog->setCalcMode(FFPFog::CM_PER_PIXEL);
            mRenderState->addTemplateSubRenderState(fog);
            // Remembered so that the destructor removes exactly this stage.
            mFog = fog;
            break;
        }
        }
    }
    // The render state belongs to the scheme and not to the case, so a stage left behind would
    // change the fog of later cases in the same process. For the other setups both pointers are
    // null and nothing happens.
    ~CaseSetupScope()
    {
        if (mRenderState && mFog)
            mRenderState->removeTemplateSubRenderState(mFog);
    }
    // Two copies would both remove the same fog stage.
    CaseSetupScope(const CaseSetupScope&) = delete;
    CaseSetupScope& operator=(const CaseSetupScope&) = delete;

    /// The frustum must outlive the material that refers to it.
    std::unique_ptr<Frustum> takeProjector() { return std::move(mProjector); }

private:
    // Empty after takeProjector(), when the caller owns the frustum.
    std::unique_ptr<Frustum> mProjector;
    RenderState* mRenderState = nullptr;
    SubRenderState* mFog = nullptr;
};

/// What a target cannot do, by the material words that ask for it: the generator refuses such a
/// pass naming the feature and the target, and the material keeps its fixed-function technique.
struct TargetRefusal
{
    const char* language;
    const char* materialWords;
    const char* feature;
};

const TargetRefusal kTargetRefusals[] = {
    // GLSL ES 1.00 has no flat interpolation.
    {"glsles100", "shading flat", "flat shading: glsles100"},
};

/// The refusal the case meets in the language, or null.
const TargetRefusal* findRefusal(const std::string& language, const ImageCase& c)
{
    for (const TargetRefusal& refusal : kTargetRefusals)
        if (language == refusal.language && c.material.find(refusal.materialWords) != String::npos)
            return &refusal;
    return nullptr;
}

/// Every case in every language, at the same thresholds.
class ImageSuite : public ::testing::TestWithParam<std::tuple<std::string, ImageCase>>
{
};

/// The same at the packing level of hand-written programs (OPL_PACKED): moving varyings
/// into free components must not change an image.
class PackedImageSuite : public ImageSuite
{
};

void expectGeneratedProgramsMatch(const std::string& language, OutputPackingLevel packing,
                                  const ImageCase& c);

TEST_P(ImageSuite, GeneratedProgramsMatch)
{
    expectGeneratedProgramsMatch(std::get<0>(GetParam()), OPL_RELAXED, std::get<1>(GetParam()));
}

TEST_P(PackedImageSuite, GeneratedProgramsMatch)
{
    expectGeneratedProgramsMatch(std::get<0>(GetParam()), OPL_PACKED, std::get<1>(GetParam()));
}

void expectGeneratedProgramsMatch(const std::string& language, OutputPackingLevel packing,
                                  const ImageCase& c)
{
    SuiteSession& suite = suiteSession(language, packing);
    const String label = language + (packing == OPL_RELAXED ? "" : "_packed") + "_" + c.name;
    VANTLE_REQUIRE_SUITE_SESSION(suite);
    const TargetRefusal* refusal = findRefusal(language, c);
    ComparisonThresholds thresholds;
    ComparisonResult result;
    String source;
    FormulaVerdict formula;
    // Read into each session that draws (the reference's first where the target has a context
    // of its own); what the case sets up goes with the materials.
    StringVector names;
    std::unique_ptr<CaseSetupScope> setup;
    std::unique_ptr<Frustum> projector;
    SceneDefinition scene;
    auto load = [&](Tools::Session& session)
    {
        names = session.loadMaterialScript(c.material, c.name + ".material");
        scene = session.loadSceneScript(c.scene, c.name + ".scene");
        setup = std::make_unique<CaseSetupScope>(c, names.front());
        projector = setup->takeProjector();
        Tools::ComparisonInputs inputs;
        inputs.materials = {names.front()};
        inputs.scene = scene;
        inputs.release = [&, &session = session]
        {
            setup.reset();
            for (const String& name : std::exchange(names, {}))
                session.unloadMaterial(name);
            projector.reset();
        };
        return inputs;
    };
    try
    {
        result = suite.getComparer().compareAll(load, c.size, c.size, thresholds).front();
        const String& materialName = names.front();
        source = generatedSource(materialName);
        expectTargetCompiles(materialName);
        if (c.setup == CaseSetup::Projector)
        {
            EXPECT_NE(source.find("FFP_GenerateTexCoord_Projection"), String::npos) << source;
        }
        if (!refusal && (c.setup == CaseSetup::SchemeFogPerPixel ||
                         c.material.find("fog_stage ffp per_pixel") != String::npos))
        {
            // The per-pixel setting must have reached the programs, or the case proves nothing.
            const Pass& pass = *MaterialManager::getSingleton()
                                    .getByName(materialName)
                                    ->getTechnique(0)
                                    ->getPass(0);
            const FogMode mode = pass.getFogOverride() ? pass.getFogMode() : scene.fog.mode;
            EXPECT_EQ(source.find("FFP_PixelFog_") != String::npos, mode != FOG_NONE) << source;
        }
        if (c.check == ImageCheck::Formula && result.error.empty())
        {
            formula = checkFormula(c, scene, materialName, result.generated, thresholds);
            ::testing::Test::RecordProperty("sampled_pixels", int(formula.samples));
        }
    }
    catch (const std::exception& e)
    {
        result.error = e.what();
    }
    suite.getComparer().releaseInputs();

    if (refusal)
    {
        EXPECT_NE(result.error.find(refusal->feature), String::npos)
            << "the generator should refuse the pass: " << result.summary();
        return;
    }
    const bool passed =
        c.check == ImageCheck::Reference ? result.passed : result.error.empty() && formula.passed;
    // The case's figures in the test report (--gtest_output), for per-language summaries.
    const ImageDifference& measured =
        c.check == ImageCheck::Reference ? result.difference : formula.difference;
    ::testing::Test::RecordProperty("max_error", int(measured.getMaxError()));
    ::testing::Test::RecordProperty(
        "psnr_db", std::isfinite(measured.psnr) ? std::to_string(measured.psnr) : "inf");
    if (passed)
        return;

    std::ostringstream report;
    if (c.check == ImageCheck::Reference)
        report << result.summary() << '\n';
    else if (!result.error.empty())
        report << result.summary() << '\n';
    else
    {
        const ImageDifference& d = formula.difference;
        report << label << " (formula, " << c.nonEquivalence << "): FAILED over " << formula.samples
               << " sampled pixels, max " << int(d.maxError[0]) << '/' << int(d.maxError[1]) << '/'
               << int(d.maxError[2]) << '/' << int(d.maxError[3]) << "  PSNR " << d.psnr << " dB\n";
        result.heatMap = differenceHeatMap(formula.expected, result.generated,
                                           thresholds.heatMapFullScale, thresholds.maxChannelError);
    }
    try
    {
        for (const String& path : result.writeImages(outputFolder(), label))
            report << "  wrote " << path << '\n';
        if (c.check == ImageCheck::Formula && !formula.expected.isEmpty())
            formula.expected.savePNG(outputFolder() + "/" + label + "_formula.png");
    }
    catch (const std::exception& e)
    {
        report << "  could not write the images: " << e.what() << '\n';
    }
    ADD_FAILURE() << report.str() << "generated source:\n"
                  << source << "material:\n"
                  << c.material << "scene:\n"
                  << c.scene;
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageSuite,
                         ::testing::Combine(::testing::ValuesIn(renderLanguages()),
                                            ::testing::ValuesIn(imageCases())),
                         [](const ::testing::TestParamInfo<ImageSuite::ParamType>& info)
                         { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });
INSTANTIATE_TEST_SUITE_P(Cases, PackedImageSuite,
                         ::testing::Combine(::testing::ValuesIn(renderLanguages()),
                                            ::testing::ValuesIn(imageCases())),
                         [](const ::testing::TestParamInfo<ImageSuite::ParamType>& info)
                         { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

// ---- round trips through export ----

/// What must not change when materials go through export and are read again: the source of
/// every generated program and both images, bit for bit.
struct Snapshot
{
    String error;
    // Program name and source joined, so a renamed program counts as a change even when its code
    // is the same.
    StringVector sources;
    Image reference;
    Image generated;
};

Snapshot snapshot(const String& materialName, const SceneDefinition& scene, unsigned size)
{
    Tools::Comparer& comparer = suiteSession().getComparer();
    Snapshot shot;
    if (comparer.drawsReferencesApart())
    {
        // The reference is the fixed-function path of the compatibility context, the same for
        // every target: the cases of "glsl" show that it survives the export.
        try
        {
            shot.generated = comparer.renderGenerated(materialName, scene, size, size);
        }
        catch (const Exception& e)
        {
            shot.error = e.getDescription();
        }
    }
    else
    {
        const ComparisonResult result = comparer.compare(materialName, scene, size, size);
        shot = Snapshot{result.error, {}, result.reference, result.generated};
    }
    for (const GpuProgramPtr& program : generatedPrograms(materialName))
        shot.sources.push_back(program->getName() + "\n" + program->getSource());
    return shot;
}

// The size is checked before the pixels are compared. Two empty images count as identical, which
// is why expectSameSnapshot() checks the errors as well.
bool identical(const Image& a, const Image& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           (a.isEmpty() || compareImages(a, b, 0).getMaxError() == 0);
}

void expectSameSnapshot(const String& label, const Snapshot& before, const Snapshot& after)
{
    // Adds the material's name to every failure below, since one script may define several
    // materials.
    SCOPED_TRACE(label);
    EXPECT_EQ(before.error, "");
    EXPECT_EQ(after.error, "");
    // Compares whole lists, so a missing, added or reordered program fails as well as a changed
    // one.
    EXPECT_EQ(after.sources, before.sources);
    EXPECT_TRUE(identical(before.reference, after.reference)) << "reference images differ";
    EXPECT_TRUE(identical(before.generated, after.generated)) << "generated images differ";
}

/// The materials as the tool exports them: with the generator's sections, without the generated
/// techniques.
String exportMaterials(const StringVector& names)
{
    MaterialSerializer serializer;
    serializer.addListener(ShaderGenerator::getSingleton().getMaterialSerializerListener());
    // The materials are written in the order of the names, which expectRoundTrip() relies on when
    // it compares two exports as text.
    for (const String& name : names)
        serializer.queueForExport(MaterialManager::getSingleton().getByName(name));
    return serializer.getQueuedAsString();
}

/// Reads, draws and exports the materials, reads the export in their place and draws again;
/// exporting that gives the same text. `load` reads the materials and gives their names.
void expectRoundTrip(const std::function<StringVector()>& load, const SceneDefinition& scene,
                     unsigned size, const String& label)
{
    Tools::Session& session = suiteSession().getSession();
    StringVector names = load();
    // Filled in the order of the names, so that index i means the same material before and after.
    std::vector<Snapshot> before;
    for (const String& name : names)
        before.push_back(snapshot(name, scene, size));
    const String exported = exportMaterials(names);
    // The export defines materials of the same names, so the originals must be gone before it is
    // read.
    for (const String& name : names)
        session.unloadMaterial(name);

    StringVector again;
    try
    {
        again = session.loadMaterialScript(exported, label + ".exported.material");
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << "the export does not read back: " << e.what() << "\n" << exported;
        // Without the materials there is nothing left to compare.
        return;
    }
    // A mismatch here does not end the test. The loop below therefore stops at the shorter list,
    // so that it never reads past either one.
    EXPECT_EQ(again, names) << exported;
    for (size_t i = 0; i < std::min(names.size(), again.size()); ++i)
        expectSameSnapshot(names[i], before[i], snapshot(again[i], scene, size));
    // A second export must repeat the first exactly. This also finds a setting that got lost or
    // altered without affecting the programs or images.
    EXPECT_EQ(exportMaterials(again), exported);
    for (const String& name : again)
        session.unloadMaterial(name);
}

class ImageSuiteRoundTrip : public ::testing::TestWithParam<std::tuple<std::string, ImageCase>>
{
};

TEST_P(ImageSuiteRoundTrip, ExportReadsBackToTheSamePrograms)
{
    const ImageCase& c = std::get<1>(GetParam());
    if (c.setup == CaseSetup::Projector)
        GTEST_SKIP() << "projective texturing is set up in code and has no script form";
    if (findRefusal(std::get<0>(GetParam()), c))
        GTEST_SKIP() << std::get<0>(GetParam()) << " refuses the pass (the image case checks it)";
    SuiteSession& suite = suiteSession(std::get<0>(GetParam()));
    VANTLE_REQUIRE_SUITE_SESSION(suite);
    Tools::Session& session = suite.getSession();
    const SceneDefinition scene = session.loadSceneScript(c.scene, c.name + ".scene");
    std::unique_ptr<CaseSetupScope> setup;
    expectRoundTrip(
        [&]
        {
            StringVector names = session.loadMaterialScript(c.material, c.name + ".material");
            setup = std::make_unique<CaseSetupScope>(c, names.front());
            return names;
        },
        scene, c.size, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageSuiteRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(renderLanguages()),
                                            ::testing::ValuesIn(imageCases())),
                         [](const ::testing::TestParamInfo<ImageSuiteRoundTrip::ParamType>& info)
                         { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

TEST(SectionRoundTrip, EverySettingOfTheSectionComesBackToTheSamePrograms)
{
    SuiteSession& suite = suiteSession();
    VANTLE_REQUIRE_SUITE_SESSION(suite);
    Tools::Session& session = suite.getSession();
    const SceneDefinition scene = session.loadDefaultScene();
    // Light counts other than the scene's and every normal-map value shape the programs: an
    // export that drops one draws other programs.
    const String script = "material SectionRoundTrip\n{\n    technique\n    {\n        pass\n"
                          "        {\n            specular 0.5 0.5 0.5 1 24\n"
                          "            vantle_system\n            {\n"
                          "                lighting_stage SGX_NormalMapLighting normals_bumps:128 "
                          "object_space 0 trilinear 4 -0.5\n"
                          "                fog_stage FFP_Fog per_pixel\n"
                          "                light_count 2 1 0\n"
                          "            }\n        }\n    }\n}\n";
    expectRoundTrip([&] { return session.loadMaterialScript(script, "section.material"); }, scene,
                    64, "section");
}

/// The material files of the media folder.
std::vector<String> mediaMaterialFiles()
{
    std::vector<String> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(Tools::defaultMediaFolder() + "/Materials"))
    {
        if (entry.path().extension() == ".material")
            files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class MediaMaterialRoundTrip : public ::testing::TestWithParam<std::tuple<std::string, String>>
{
};

TEST_P(MediaMaterialRoundTrip, ExportReadsBackToTheSamePrograms)
{
    SuiteSession& suite = suiteSession(std::get<0>(GetParam()));
    VANTLE_REQUIRE_SUITE_SESSION(suite);
    Tools::Session& session = suite.getSession();
    const SceneDefinition scene = session.loadDefaultScene();
    const String& file = std::get<1>(GetParam());
    const String path = Tools::defaultMediaFolder() + "/Materials/" + file;
    expectRoundTrip([&] { return session.loadMaterialFile(path); }, scene, 64, file);
}

INSTANTIATE_TEST_SUITE_P(Files, MediaMaterialRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(renderLanguages()),
                                            ::testing::ValuesIn(mediaMaterialFiles())),
                         [](const ::testing::TestParamInfo<MediaMaterialRoundTrip::ParamType>& info)
                         {
                             const String& file = std::get<1>(info.param);
                             String name =
                                 std::get<0>(info.param) + "_" + file.substr(0, file.find('.'));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                                 '_');
                             return name;
                         });

/// The formula check is only as good as the formula: on planes that GL draws exactly (no spot,
/// one tracked component, combine operations GL has), the formula must reproduce the
/// fixed-function reference image within the same thresholds.
std::vector<ImageCase> calibrationCases()
{
    // At distance 2.1 a field of view of 45 degrees shows 2.1 * tan(22.5), about 0.87, to each
    // side of the centre. On an unscaled plane at the origin that stays inside the 0.95 limit of
    // the formula, so no pixel is lost at the rim.
    const String camera =
        "camera { position 0 0 2.1   look_at 0 0 0   fov 45   near 0.5   far 50 }\n";
    // The fine grid matters for per-vertex lighting: 96 cells across a width of 2 are about 0.02
    // wide each, so the lit colours hardly bend inside a cell and few samples are refused.
    const auto plane = [&](const String& lights)
    {
        return "scene Plane\n{\nambient 0.2 0.15 0.1\n" + camera + lights +
               "object { mesh plane   tessellation 96 }\n}\n";
    };
    // Wraps the text of a pass in a complete script with one technique and one pass, the pass
    // checkFormula() reads.
    const auto material = [](const String& name, const String& pass)
    { return "material " + name + "\n{\ntechnique\n{\npass\n{\n" + pass + "\n}\n}\n}\n"; };
    const String key = "light key { type directional   direction 0.4 -0.3 -1   diffuse 0.8 0.7 0.6 "
                       "  specular 0.6 0.6 0.6 }\n";
    const String point = "light bulb { type point   position 0.4 0.3 0.8   diffuse 0.9 0.8 0.5   "
                         "specular 0.5 0.5 0.5   attenuation 20 1 0.3 0.4 }\n";
    std::vector<ImageCase> cases;
    // The reason for the formula check stays empty. These cases are not part of imageCases(), so
    // the test of known reasons at the end does not see them.
    const auto add = [&](const String& name, const String& pass, const String& scene)
    {
        ImageCase c;
        c.name = name;
        c.material = material(name, pass);
        c.scene = scene;
        c.check = ImageCheck::Formula;
        cases.push_back(c);
    };
    // The light is the same all over the plane, so this isolates the ambient and diffuse sums from
    // interpolation and attenuation.
    add("calibration_directional", "lighting on\nambient 0.5 0.5 0.5\ndiffuse 0.7 0.8 0.9 1",
        plane(key));
    add("calibration_point_attenuated", "lighting on\ndiffuse 0.9 0.9 0.9 1", plane(point));
    add("calibration_specular_local_viewer",
        "lighting on\ndiffuse 0.5 0.5 0.5 1\nspecular 0.8 0.8 0.8 1 12", plane(point));
    // Two lights at once, so the sum over lights and the clamp after it are exercised together
    // with the vertex colour.
    add("calibration_tracking_diffuse", "lighting on\ndiffuse vertexcolour", plane(key + point));
    // Unfiltered texels are flat squares, which is what the formula's texel lookup assumes.
    add("calibration_unlit_texture_modulate",
        "lighting off\ndiffuse vertexcolour\ntexture_unit\n{\ntexture checker:8\nfiltering none\n}",
        plane(""));
    // The second unit reads coordinate set 1, where the texture repeats twice, and mixes 0.3 of
    // its texel with 0.7 of the first unit's result.
    add("calibration_texture_blend_manual_second_unit",
        "lighting on\ntexture_unit\n{\ntexture gradient:8\nfiltering "
        "none\n}\ntexture_unit\n{\ntexture checker:8\n"
        "filtering none\ntex_coord_set 1\ncolour_op_ex blend_manual src_texture src_current 0.3\n}",
        plane(key));
    return cases;
}

class FormulaCalibration : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(FormulaCalibration, FormulaReproducesTheReference)
{
    const ImageCase& c = GetParam();
    SuiteSession& suite = suiteSession();
    VANTLE_REQUIRE_SUITE_SESSION(suite);
    Tools::Session& session = suite.getSession();
    const StringVector names = session.loadMaterialScript(c.material, c.name + ".material");
    const SceneDefinition scene = session.loadSceneScript(c.scene, c.name + ".scene");
    const ComparisonThresholds thresholds;
    const ComparisonResult result =
        suite.getComparer().compare(names.front(), scene, c.size, c.size, thresholds);
    ASSERT_FALSE(result.reference.isEmpty()) << result.summary();
    const FormulaVerdict verdict =
        checkFormula(c, scene, names.front(), result.reference, thresholds);
    for (const String& name : names)
        session.unloadMaterial(name);
    if (!verdict.passed)
    {
        verdict.expected.savePNG(outputFolder() + "/" + c.name + "_formula.png");
        result.reference.savePNG(outputFolder() + "/" + c.name + "_reference.png");
    }
    EXPECT_TRUE(verdict.passed) << c.name << ": " << verdict.samples << " samples, max "
                                << int(verdict.difference.maxError[0]) << '/'
                                << int(verdict.difference.maxError[1]) << '/'
                                << int(verdict.difference.maxError[2]) << '/'
                                << int(verdict.difference.maxError[3]) << " PSNR "
                                << verdict.difference.psnr;
}

INSTANTIATE_TEST_SUITE_P(Planes, FormulaCalibration, ::testing::ValuesIn(calibrationCases()),
                         [](const ::testing::TestParamInfo<ImageCase>& info)
                         { return info.param.name; });

// Keeps the formula check an exception: a case that uses it must name one of the listed reasons,
// so a new reason has to be entered here as well. It asks for no session and draws nothing.
TEST(ImageSuiteTable, FormulaChecksStandOnlyForTheKnownNonEquivalences)
{
    // Compared as whole strings, so a case must spell its reason exactly as it stands here.
    const std::set<std::string> known = {"spot penumbra", "add smooth", "the specular source",
                                         "colour tracking GL cannot express", "per-pixel lighting"};
    for (const ImageCase& c : imageCases())
    {
        if (c.check == ImageCheck::Formula)
        {
            EXPECT_TRUE(known.count(c.nonEquivalence)) << c.name << ": " << c.nonEquivalence;
        }
    }
}
} // namespace
} // namespace VantleImageSuite
