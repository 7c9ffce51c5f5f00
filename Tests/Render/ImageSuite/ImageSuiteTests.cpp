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
#include "VeskGpuProgram.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

namespace VantleImageSuite
{
namespace
{
using namespace Vesk;
using namespace Vesk::Vantle;
using Tools::ComparisonResult;
using Tools::ComparisonThresholds;

String outputFolder()
{
    const char* folder = std::getenv("VANTLE_IMAGE_SUITE_OUTPUT");
    return folder && *folder ? String(folder) : String("ImageSuiteFailures");
}

/// The generated programs of the material's technique in the destination scheme, numbered.
String generatedSource(const String& materialName)
{
    MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    if (!material)
        return "(no material)\n";
    std::ostringstream text;
    const String& scheme = suiteSession().getSession().getDestinationScheme();
    for (unsigned short t = 0; t < material->getNumTechniques(); ++t)
    {
        Technique* technique = material->getTechnique(t);
        if (technique->getSchemeName() != scheme)
            continue;
        for (unsigned short p = 0; p < technique->getNumPasses(); ++p)
        {
            const Pass* pass = technique->getPass(p);
            for (const GpuProgramPtr& program :
                 {pass->getVertexProgram(), pass->getFragmentProgram()})
            {
                if (!program)
                    continue;
                text << "---- " << program->getName() << " ----\n";
                std::istringstream lines(program->getSource());
                String line;
                for (int number = 1; std::getline(lines, line); ++number)
                    text << std::setw(4) << number << "  " << line << '\n';
            }
        }
        return text.str();
    }
    return "(no generated technique)\n";
}

/// The formula image: sampled pixels hold the formula's colour, the others the generated
/// image's, so the heat map shows only where the formula disagrees.
struct FormulaVerdict
{
    Image expected;
    ImageDifference difference;
    size_t samples = 0;
    bool passed = false;
};

FormulaVerdict checkFormula(const ImageCase& c, const SceneDefinition& scene,
                            const String& materialName, const Image& image,
                            const ComparisonThresholds& thresholds)
{
    MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    const Pass& pass = *material->getTechnique(0)->getPass(0);
    const PlaneFormula formula(scene, pass, c.size, c.size);

    FormulaVerdict verdict;
    const Image& generated = image;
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
            Image::Pixel wanted = actual;
            for (int channel = 0; channel < 4; ++channel)
            {
                if (channel == 3 && !expected->alphaKnown)
                    continue;
                const double value =
                    std::round(std::clamp(double(expected->colour[channel]), 0.0, 1.0) * 255);
                wanted[channel] = uint8(value);
                const double error = std::abs(value - actual[channel]);
                verdict.difference.maxError[channel] =
                    std::max<uint8>(verdict.difference.maxError[channel], uint8(error));
                squared += error * error;
                ++channels;
            }
            verdict.expected.setPixel(x, y, wanted);
        }
    const double mse = channels ? squared / double(channels) : 0;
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
            mProjector->setDirection(Vector3(-0.8f, -3.0f, -1.5f));
            mProjector->setFOVy(Degree(40));
            mProjector->setAspectRatio(1);
            mProjector->setNearClipDistance(0.5f);
            mProjector->setFarClipDistance(20);
            MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
            Pass* pass = material->getTechnique(0)->getPass(0);
            pass->getTextureUnitState(pass->getNumTextureUnitStates() - 1)
                ->setProjectiveTexturing(true, mProjector.get());
            break;
        }
        case CaseSetup::SchemeFogPerPixel:
        {
            ShaderGenerator& generator = ShaderGenerator::getSingleton();
            const String& scheme = suiteSession().getSession().getDestinationScheme();
            generator.createScheme(scheme);
            mRenderState = generator.getRenderState(scheme);
            auto* fog = static_cast<FFPFog*>(generator.createSubRenderState(FFPFog::Type));
            fog->setCalcMode(FFPFog::CM_PER_PIXEL);
            mRenderState->addTemplateSubRenderState(fog);
            mFog = fog;
            break;
        }
        case CaseSetup::PassFogPerPixel:
        {
            // The pass's custom render state belongs to the material's technique entry, which
            // goes with the material when the case unloads it.
            ShaderGenerator& generator = ShaderGenerator::getSingleton();
            const String& scheme = suiteSession().getSession().getDestinationScheme();
            generator.createShaderBasedTechnique(materialName, Tools::Session::getSourceScheme(),
                                                 scheme);
            auto* fog = static_cast<FFPFog*>(generator.createSubRenderState(FFPFog::Type));
            fog->setCalcMode(FFPFog::CM_PER_PIXEL);
            generator.getRenderState(scheme, materialName, 0)->addTemplateSubRenderState(fog);
            break;
        }
        }
    }
    ~CaseSetupScope()
    {
        if (mRenderState && mFog)
            mRenderState->removeTemplateSubRenderState(mFog);
    }
    CaseSetupScope(const CaseSetupScope&) = delete;
    CaseSetupScope& operator=(const CaseSetupScope&) = delete;

    /// The frustum must outlive the material that refers to it.
    std::unique_ptr<Frustum> takeProjector() { return std::move(mProjector); }

private:
    std::unique_ptr<Frustum> mProjector;
    RenderState* mRenderState = nullptr;
    SubRenderState* mFog = nullptr;
};

/// Every case in every language, at the same thresholds.
class ImageSuite : public ::testing::TestWithParam<std::tuple<std::string, ImageCase>>
{
};

TEST_P(ImageSuite, GeneratedProgramsMatch)
{
    const ImageCase& c = std::get<1>(GetParam());
    SuiteSession& suite = suiteSession(std::get<0>(GetParam()));
    const String label = std::get<0>(GetParam()) + "_" + c.name;
    ASSERT_TRUE(suite.isAvailable()) << suite.getProblem();
    Tools::Session& session = suite.getSession();

    ComparisonThresholds thresholds;
    std::unique_ptr<Frustum> projector;
    ComparisonResult result;
    String source;
    FormulaVerdict formula;
    StringVector names;
    try
    {
        names = session.loadMaterialScript(c.material, c.name + ".material");
        const String& materialName = names.front();
        const SceneDefinition scene = session.loadSceneScript(c.scene, c.name + ".scene");
        CaseSetupScope setup(c, materialName);
        projector = setup.takeProjector();
        result = suite.getComparer().compare(materialName, scene, c.size, c.size, thresholds);
        source = generatedSource(materialName);
        if (c.setup == CaseSetup::Projector)
        {
            EXPECT_NE(source.find("FFP_GenerateTexCoord_Projection"), String::npos) << source;
        }
        if (c.setup == CaseSetup::SchemeFogPerPixel || c.setup == CaseSetup::PassFogPerPixel)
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
            RecordProperty("sampled_pixels", int(formula.samples));
        }
    }
    catch (const std::exception& e)
    {
        result.error = e.what();
    }
    for (const String& name : names)
        session.unloadMaterial(name);

    const bool passed =
        c.check == ImageCheck::Reference ? result.passed : result.error.empty() && formula.passed;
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
        result.heatMap =
            differenceHeatMap(formula.expected, result.generated, thresholds.heatMapFullScale,
                              thresholds.maxChannelError);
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
                         ::testing::Combine(::testing::ValuesIn(suiteLanguages()),
                                            ::testing::ValuesIn(imageCases())),
                         [](const ::testing::TestParamInfo<ImageSuite::ParamType>& info)
                         { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

/// The formula check is only as good as the formula: on planes that GL draws exactly (no spot,
/// one tracked component, combine operations GL has), the formula must reproduce the
/// fixed-function reference image within the same thresholds.
std::vector<ImageCase> calibrationCases()
{
    const String camera =
        "camera { position 0 0 2.1   look_at 0 0 0   fov 45   near 0.5   far 50 }\n";
    const auto plane = [&](const String& lights)
    {
        return "scene Plane\n{\nambient 0.2 0.15 0.1\n" + camera + lights +
               "object { mesh plane   tessellation 96 }\n}\n";
    };
    const auto material = [](const String& name, const String& pass)
    { return "material " + name + "\n{\ntechnique\n{\npass\n{\n" + pass + "\n}\n}\n}\n"; };
    const String key = "light key { type directional   direction 0.4 -0.3 -1   diffuse 0.8 0.7 0.6 "
                       "  specular 0.6 0.6 0.6 }\n";
    const String point = "light bulb { type point   position 0.4 0.3 0.8   diffuse 0.9 0.8 0.5   "
                         "specular 0.5 0.5 0.5   attenuation 20 1 0.3 0.4 }\n";
    std::vector<ImageCase> cases;
    const auto add = [&](const String& name, const String& pass, const String& scene)
    {
        ImageCase c;
        c.name = name;
        c.material = material(name, pass);
        c.scene = scene;
        c.check = ImageCheck::Formula;
        cases.push_back(c);
    };
    add("calibration_directional", "lighting on\nambient 0.5 0.5 0.5\ndiffuse 0.7 0.8 0.9 1",
        plane(key));
    add("calibration_point_attenuated", "lighting on\ndiffuse 0.9 0.9 0.9 1", plane(point));
    add("calibration_specular_local_viewer",
        "lighting on\ndiffuse 0.5 0.5 0.5 1\nspecular 0.8 0.8 0.8 1 12", plane(point));
    add("calibration_tracking_diffuse", "lighting on\ndiffuse vertexcolour", plane(key + point));
    add("calibration_unlit_texture_modulate",
        "lighting off\ndiffuse vertexcolour\ntexture_unit\n{\ntexture checker:8\nfiltering none\n}",
        plane(""));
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
    ASSERT_TRUE(suite.isAvailable()) << suite.getProblem();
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

TEST(ImageSuiteTable, FormulaChecksStandOnlyForTheKnownNonEquivalences)
{
    const std::set<std::string> known = {"spot penumbra", "add smooth", "the specular source",
                                         "colour tracking GL cannot express"};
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
