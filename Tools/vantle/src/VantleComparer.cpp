/*
 * Draws a material twice over one scene, once through the source scheme's fixed-function path on
 * GL and once through the generated programs, and turns the two images into figures, a heat map
 * and a verdict. A plain comparison builds the scene, renders the reference, generates the
 * techniques, renders again and measures. Judging starts from that result and, when the images
 * differ too much, asks which differences are by design and repeats the two renders against a
 * reference that allows for them. One session is shared by these steps, so each of them depends on
 * the scene that was built last. A case run loads its materials first and unloads them again
 * whether or not the comparison succeeds.
 */
#include "VantleComparer.h"

#include "VantleDesignedDifferences.h"
#include "VantleFiles.h"

#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskSceneManager.h"
#include "VeskShaderGenerator.h"

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

namespace Vesk::Vantle::Tools
{
namespace
{
namespace fs = std::filesystem;

SessionSettings forGL(SessionSettings settings)
{
    // Whatever renderer the caller asked for is overridden, since the reference is a
    // fixed-function image. The settings are taken by value, so the caller's own copy keeps its
    // choice.
    settings.renderer = Renderer::GL;
    return settings;
}

/// Materials named by the scene's objects are drawn in both schemes too; without a generated
/// technique of their own they would draw their fixed-function technique in both images.
StringVector sceneMaterials(const SceneDefinition& scene, const String& materialUnderTest)
{
    // Keeps the order of first use and drops repeats. Objects with the materials "", "A", "B", "A"
    // and "B" under test give just "A": an object without a material is drawn with the one under
    // test.
    StringVector names;
    for (const SceneDefinition::ObjectSettings& object : scene.objects)
        if (!object.material.empty() && object.material != materialUnderTest &&
            std::find(names.begin(), names.end(), object.material) == names.end())
            names.push_back(object.material);
    return names;
}
} // namespace

bool meetsThresholds(const ImageDifference& difference, const ComparisonThresholds& thresholds)
{
    // Both limits are inclusive and both must hold. With a maximum of 96 and a minimum of 40 dB,
    // an error of 60 at 43 dB passes, while the same error at 38 dB fails.
    return difference.getMaxError() <= thresholds.maxChannelError &&
           difference.psnr >= thresholds.minPsnr;
}

String formatPsnr(double psnr)
{
    // Identical images have no error to divide by, so their PSNR is infinite. It gets a fixed
    // spelling here instead of the one the stream would choose.
    if (std::isinf(psnr))
        return "inf";
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << psnr;
    return text.str();
}

String describeDifference(const ImageDifference& difference, const ComparisonThresholds& thresholds)
{
    std::ostringstream text;
    // The int casts make the stream print numbers even where a channel is a byte type, which would
    // come out as a character. std::fixed stays in force, so the means get three decimals and the
    // share, after the second setprecision, gets two: 0.0123 prints as 1.23%.
    text << "max " << int(difference.maxError[0]) << '/' << int(difference.maxError[1]) << '/'
         << int(difference.maxError[2]) << '/' << int(difference.maxError[3]) << "  mean "
         << std::fixed << std::setprecision(3) << difference.meanError[0] << '/'
         << difference.meanError[1] << '/' << difference.meanError[2] << '/'
         << difference.meanError[3] << "  PSNR " << formatPsnr(difference.psnr) << " dB  over "
         << int(thresholds.maxChannelError) << ": " << std::setprecision(2)
         << difference.overThresholdShare * 100 << "%";
    return text.str();
}

const char* verdictWords(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::Passed:
        return "passed";
    case Verdict::DiffersAsDesigned:
        return "differs as designed";
    case Verdict::Failed:
        return "FAILED";
    }
    // Reached just for a value outside the enumerators, which then reads as a failure and not as a
    // pass. Leaving out a default label lets the compiler warn when a new verdict has no words.
    return "FAILED";
}

String ComparisonResult::summary() const
{
    // An error outranks the verdict, because the figures may not have been measured when it was
    // set.
    if (!error.empty())
        return material + ": FAILED: " + error;
    return material + ": " + verdictWords(verdict) + "  " +
           describeDifference(difference, thresholds);
}

StringVector ComparisonResult::writeImages(const String& folder, const String& name) const
{
    prepareOutputFolder(folder);
    const String base = sanitizeFileName(name);
    StringVector written;
    auto write = [&](const Image& image, const char* suffix)
    {
        // A comparison that stopped early has images that were not drawn. They are skipped, so the
        // returned list names just the files that exist.
        if (image.isEmpty())
            return;
        const String path = (fs::path(folder) / (base + suffix)).string();
        try
        {
            image.savePNG(path);
        }
        catch (const Exception& e)
        {
            // Rethrown as an input error that carries the path, so the message points at the file
            // that could not be written. Images written before it stay on disk.
            throw InputError(path, 0, "cannot write the image: " + e.getDescription());
        }
        written.push_back(path);
    };
    write(reference, "_reference.png");
    write(generated, "_generated.png");
    write(heatMap, "_difference.png");
    return written;
}

Comparer::Comparer(SessionSettings settings) : mSession(forGL(std::move(settings))) {}

ComparisonResult Comparer::compare(const String& materialName, const SceneDefinition& scene,
                                   uint32 width, uint32 height,
                                   const ComparisonThresholds& thresholds)
{
    ComparisonResult result;
    result.material = materialName;
    result.thresholds = thresholds;

    // These two calls stand outside the try blocks: a missing scene material or a scene that
    // cannot be built is thrown to the caller, while drawing failures end up in the result's
    // error.
    requireSceneMaterials(scene, materialName);
    mSession.buildScene(scene, materialName);
    try
    {
        result.reference = mSession.render(Session::getSourceScheme(), width, height);
    }
    catch (const Exception& e)
    {
        // The reference is the renderer's own path: a failure here is a fault of the material
        // setup or of the renderer, and nothing can be compared.
        result.error = "the fixed-function reference could not be drawn: " + e.getDescription();
        return result;
    }

    try
    {
        // The techniques must exist before the destination scheme is rendered, and the scene's
        // other materials need theirs as much as the one under test.
        generateSceneTechniques(scene, materialName);
        result.generated = mSession.render(mSession.getDestinationScheme(), width, height);
    }
    catch (const Exception& e)
    {
        // The reference is already in the result and stays there, so it can still be written out
        // beside the error.
        result.error = e.getDescription();
        return result;
    }

    measure(result);
    return result;
}

// Reads the two images and the thresholds from the result, which must be set before the call, and
// overwrites the difference, the heat map, `passed` and the verdict. Judging runs it a second time
// on the fitted images, so nothing of the first measurement survives in those fields.
void Comparer::measure(ComparisonResult& result)
{
    const ComparisonThresholds& thresholds = result.thresholds;
    result.difference =
        compareImages(result.reference, result.generated, thresholds.maxChannelError);
    result.heatMap = differenceHeatMap(result.reference, result.generated,
                                       thresholds.heatMapFullScale, thresholds.maxChannelError);
    result.passed = meetsThresholds(result.difference, thresholds);
    result.verdict = result.passed ? Verdict::Passed : Verdict::Failed;
}

ComparisonResult Comparer::judge(const String& materialName, const SceneDefinition& scene,
                                 uint32 width, uint32 height,
                                 const ComparisonThresholds& thresholds)
{
    ComparisonResult result = compare(materialName, scene, width, height, thresholds);
    // A material that passes needs no explanation, and one with an error has no pair of images to
    // explain.
    if (result.passed || !result.error.empty())
        return result;
    FittingReference fitting;
    try
    {
        fitting =
            findFittingReference(*MaterialManager::getSingleton().getByName(materialName),
                                 *mSession.generateTechnique(materialName), scene, width, height);
    }
    catch (const Exception& e)
    {
        result.error = "the designed differences could not be found: " + e.getDescription();
        return result;
    }
    // Without a designed difference to account for the mismatch, the Failed verdict from the first
    // comparison stands.
    if (fitting.isEmpty())
        return result;
    for (DesignedDifference difference : fitting.differences)
        result.designedDifferences.push_back(describeDesignedDifference(difference));
    result.judgedAgainst = fitting.describe();
    if (!fitting.judged)
    {
        // No second render takes place here: the images and figures remain those of the first
        // comparison, shown for information.
        result.verdict = Verdict::DiffersAsDesigned;
        return result;
    }
    try
    {
        compareFitted(materialName, fittedScene(scene, fitting), fitting, width, height, result);
    }
    catch (const Exception& e)
    {
        result.error = "the fitting reference (" + result.judgedAgainst +
                       ") could not be drawn: " + e.getDescription();
        result.verdict = Verdict::Failed;
        return result;
    }
    // The figures and the heat map are the fitting reference's, measured as every comparison
    // is (the report's legend holds for them); that reference may judge them with thresholds of
    // its own. `passed` keeps saying the material does not match the fixed-function image of
    // the scene as it is.
    const bool fits = meetsThresholds(result.difference, fitting.getThresholds(thresholds));
    // Measuring the fitted images may have set this to true. It is put back to false, so a
    // material that fits its special reference ends with `passed` false and the verdict
    // DiffersAsDesigned.
    result.passed = false;
    result.verdict = fits ? Verdict::DiffersAsDesigned : Verdict::Failed;
    return result;
}

void Comparer::compareFitted(const String& materialName, const SceneDefinition& scene,
                             const FittingReference& fitting, uint32 width, uint32 height,
                             ComparisonResult& result)
{
    // The scene passed in is already the fitted one, with its finer meshes and widened spots, and
    // both images below are drawn from it.
    mSession.buildScene(scene, materialName);
    if (fitting.normalField)
    {
        // The reference lights each vertex of the fine mesh with the normal the map gives
        // there; only the objects drawn with the material under test carry its map.
        const NormalField& field = *fitting.normalField;
        const Image normalMap = loadNormalMap(field.texture);
        SceneManager& sceneManager = mSession.getSceneManager();
        for (const SceneDefinition::ObjectSettings& object : scene.objects)
        {
            // An object with another material keeps its mesh, since this normal map is not its
            // own. An empty name counts as the material under test.
            if (!object.material.empty() && object.material != materialName)
                continue;
            const Entity& entity = *sceneManager.getEntity(object.name);
            // The new mesh has to be built before the entity is destroyed, because it reads the
            // old mesh through the reference to that entity.
            const MeshPtr mesh = normalFieldMesh(*entity.getMeshPtr(), normalMap, field.texCoordSet,
                                                 field.tangentSpace);
            sceneManager.destroyEntity(object.name);
            // The replacement takes over the name, so the old entity must go first. It starts with
            // default settings, which is why material, position, scale and shadow casting are set
            // again; a new object setting that affects the picture has to be added here too.
            Entity* replaced = sceneManager.createEntity(object.name, mesh);
            replaced->setMaterialName(materialName);
            replaced->setPosition(object.position);
            replaced->setScale(object.scale);
            replaced->setCastShadows(object.castShadows);
        }
    }
    result.reference = mSession.render(Session::getSourceScheme(), width, height);
    // Brings back the ordinary meshes for the generated image. Its stage applies the normal map
    // itself, so on the replaced meshes the map would take effect twice.
    if (fitting.normalField)
        mSession.buildScene(scene, materialName);
    generateSceneTechniques(scene, materialName);
    result.generated = mSession.render(mSession.getDestinationScheme(), width, height);
    measure(result);
}

Image Comparer::renderGenerated(const String& materialName, const SceneDefinition& scene,
                                uint32 width, uint32 height)
{
    // Nothing is caught in this method: a missing material, a failed generation or a failed render
    // goes to the caller as an exception.
    requireSceneMaterials(scene, materialName);
    mSession.buildScene(scene, materialName);
    generateSceneTechniques(scene, materialName);
    return mSession.render(mSession.getDestinationScheme(), width, height);
}

void Comparer::requireSceneMaterials(const SceneDefinition& scene, const String& materialName) const
{
    for (const String& other : sceneMaterials(scene, materialName))
        if (!MaterialManager::getSingleton().resourceExists(other))
        {
            // The name came from one of these objects, so the search finds at least one and the
            // pointer is set before it is used. With several users of the material, the last one
            // gives the file and line of the message.
            const SceneDefinition::ObjectSettings* object = nullptr;
            for (const auto& candidate : scene.objects)
                if (candidate.material == other)
                    object = &candidate;
            throw InputError(object->file, int(object->line),
                             "the scene's object uses material '" + other +
                                 "', which no material file defines");
        }
}

void Comparer::generateSceneTechniques(const SceneDefinition& scene, const String& materialName)
{
    mSession.generateTechnique(materialName);
    for (const String& other : sceneMaterials(scene, materialName))
        mSession.generateTechnique(other);
}

void Comparer::warmUp(const StringVector& materialNames, const SceneDefinition& scene,
                      const RenderSystem::ProgramWarmUpProgress& progress)
{
    // The first name stands in for the material under test below, so the list must not be empty.
    if (materialNames.empty())
        return;
    try
    {
        // The scene's lights and fog decide the programs; its objects' materials are drawn too.
        requireSceneMaterials(scene, materialNames.front());
        mSession.buildScene(scene, materialNames.front());
        StringVector drawn = materialNames;
        const StringVector own = sceneMaterials(scene, materialNames.front());
        drawn.insert(drawn.end(), own.begin(), own.end());
        mSession.generateTechniques(drawn);
        // Comes last because it works on the scheme that the techniques were just generated into,
        // with the scene's lights and fog in place.
        ShaderGenerator::getSingleton().prepareScheme(mSession.getDestinationScheme(), progress);
    }
    catch (const InputError&)
    {
        // The same failure stops the material's own compare, which names it.
    }
    catch (const Exception&)
    {
    }
}

ComparisonResult Comparer::run(const ComparisonCase& comparisonCase)
{
    const String label = comparisonCase.name.empty() ? String("case") : comparisonCase.name;
    // An inline script takes precedence over a file. A failure to load is thrown before the try
    // block, when there are no names to unload yet.
    const StringVector names =
        comparisonCase.materialScript.empty()
            ? mSession.loadMaterialFile(comparisonCase.materialFile)
            : mSession.loadMaterialScript(comparisonCase.materialScript, label + ".material");

    auto unload = [&]
    {
        for (const String& name : names)
            mSession.unloadMaterial(name);
    };
    try
    {
        String materialName =
            comparisonCase.materialName.empty() ? names.front() : comparisonCase.materialName;
        // The material must come from this case's own script, so that one loaded elsewhere under
        // the same name is not compared by mistake.
        if (std::find(names.begin(), names.end(), materialName) == names.end())
            throw InputError(label, 0,
                             "the case's script defines no material '" + materialName + "'");

        SceneDefinition scene;
        if (!comparisonCase.sceneScript.empty())
            scene = mSession.loadSceneScript(comparisonCase.sceneScript, label + ".scene");
        else if (!comparisonCase.sceneFile.empty())
            scene = mSession.loadSceneFile(comparisonCase.sceneFile);
        else
        {
            // The default scene is loaded on first need and kept for later cases. Each case works
            // on its own copy.
            if (!mDefaultScene)
                mDefaultScene = mSession.loadDefaultScene();
            scene = *mDefaultScene;
        }
        ComparisonResult result = compare(materialName, scene, comparisonCase.width,
                                          comparisonCase.height, comparisonCase.thresholds);
        unload();
        return result;
    }
    catch (...)
    {
        // Without this, the materials of a failed case would stay loaded in the session that the
        // next case uses.
        unload();
        throw;
    }
}
} // namespace Vesk::Vantle::Tools
