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
#include <utility>

namespace Vesk::Vantle::Tools
{
namespace
{
namespace fs = std::filesystem;

SessionSettings forGL(SessionSettings settings)
{
    settings.renderer = Renderer::GL;
    return settings;
}

/// Materials named by the scene's objects are drawn in both schemes too; without a generated
/// technique of their own they would draw their fixed-function technique in both images.
StringVector sceneMaterials(const SceneDefinition& scene, const String& materialUnderTest)
{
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
    return difference.getMaxError() <= thresholds.maxChannelError &&
           difference.psnr >= thresholds.minPsnr;
}

String formatPsnr(double psnr)
{
    if (std::isinf(psnr))
        return "inf";
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << psnr;
    return text.str();
}

String describeDifference(const ImageDifference& difference, const ComparisonThresholds& thresholds)
{
    std::ostringstream text;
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
    return "FAILED";
}

String ComparisonResult::summary() const
{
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
        if (image.isEmpty())
            return;
        const String path = (fs::path(folder) / (base + suffix)).string();
        try
        {
            image.savePNG(path);
        }
        catch (const Exception& e)
        {
            throw InputError(path, 0, "cannot write the image: " + e.getDescription());
        }
        written.push_back(path);
    };
    write(reference, "_reference.png");
    write(generated, "_generated.png");
    write(heatMap, "_difference.png");
    return written;
}

struct Comparer::References
{
    /// Set when the reference could not be drawn.
    String error;
    std::optional<InputError> badInput;
    Image reference;
    /// judge: the designed differences and, when they are judged, the fitting image.
    FittingReference fitting;
    Image fittedReference;
    /// Why the designed differences or their image could not be found.
    String fittingError;
};

Comparer::Comparer(SessionSettings settings)
    : mSettings(forGL(std::move(settings))), mSession(std::make_unique<Session>(mSettings)),
      mReferencesApart(!mSession->drawsFixedFunction())
{
}

Comparer::~Comparer()
{
    releaseInputs();
}

void Comparer::releaseInputs()
{
    if (mReleaseInputs)
        std::exchange(mReleaseInputs, nullptr)();
}

void Comparer::restartSession(const SessionSettings& settings)
{
    releaseInputs();
    mSession.reset(); // one engine at a time
    mSession = std::make_unique<Session>(settings);
}

void Comparer::requireReferencesHere(const char* call) const
{
    if (mReferencesApart)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "'" + mSettings.language +
                        "' draws in a context without the fixed-function reference: compare "
                        "through compareAll, which draws the references in a session of their own",
                    call);
}

ComparisonResult Comparer::compare(const String& materialName, const SceneDefinition& scene,
                                   uint32 width, uint32 height,
                                   const ComparisonThresholds& thresholds)
{
    requireReferencesHere("Comparer::compare");
    return compareWith(drawReferences(materialName, scene, width, height, Judgement::Compare),
                       materialName, scene, width, height, thresholds, Judgement::Compare);
}

ComparisonResult Comparer::judge(const String& materialName, const SceneDefinition& scene,
                                 uint32 width, uint32 height,
                                 const ComparisonThresholds& thresholds)
{
    requireReferencesHere("Comparer::judge");
    return compareWith(drawReferences(materialName, scene, width, height, Judgement::Judge),
                       materialName, scene, width, height, thresholds, Judgement::Judge);
}

std::vector<ComparisonResult>
Comparer::compareAll(const InputLoader& load, uint32 width, uint32 height,
                     const ComparisonThresholds& thresholds, Judgement judgement,
                     const std::function<void(const String&, size_t)>& onEach)
{
    releaseInputs();
    // Bad input of one material is its result; the others are compared.
    auto referencesOf = [&](const String& material, const SceneDefinition& scene)
    {
        try
        {
            return drawReferences(material, scene, width, height, judgement);
        }
        catch (const InputError& e)
        {
            References failed;
            failed.error = e.what();
            failed.badInput = e;
            return failed;
        }
    };
    auto resultOf =
        [&](const References& references, const String& material, const SceneDefinition& scene)
    {
        try
        {
            return compareWith(references, material, scene, width, height, thresholds, judgement);
        }
        catch (const InputError& e)
        {
            ComparisonResult failed;
            failed.material = material;
            failed.thresholds = thresholds;
            failed.error = e.what();
            failed.badInput = e;
            return failed;
        }
    };

    std::vector<References> references;
    if (mReferencesApart)
    {
        SessionSettings referenceSettings = mSettings;
        referenceSettings.language = "glsl";
        restartSession(referenceSettings);
        ComparisonInputs inputs = load(*mSession);
        mReleaseInputs = inputs.release;
        for (const String& material : inputs.materials)
            references.push_back(referencesOf(material, inputs.scene));
        restartSession(mSettings);
    }
    ComparisonInputs inputs = load(*mSession);
    mReleaseInputs = inputs.release;
    if (mReferencesApart && inputs.materials.size() != references.size())
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "the loader read " + std::to_string(inputs.materials.size()) +
                        " materials for the target and " + std::to_string(references.size()) +
                        " for the reference",
                    "Comparer::compareAll");
    std::vector<ComparisonResult> results;
    for (size_t i = 0; i < inputs.materials.size(); ++i)
    {
        if (onEach)
            onEach(inputs.materials[i], inputs.materials.size());
        results.push_back(resultOf(
            mReferencesApart ? references[i] : referencesOf(inputs.materials[i], inputs.scene),
            inputs.materials[i], inputs.scene));
    }
    return results;
}

Comparer::References Comparer::drawReferences(const String& materialName,
                                              const SceneDefinition& scene, uint32 width,
                                              uint32 height, Judgement judgement)
{
    References references;
    requireSceneMaterials(scene, materialName);
    mSession->buildScene(scene, materialName);
    try
    {
        references.reference = mSession->render(Session::getSourceScheme(), width, height);
    }
    catch (const Exception& e)
    {
        // The reference is the renderer's own path: a failure here is a fault of the material
        // setup or of the renderer, and nothing can be compared.
        references.error = "the fixed-function reference could not be drawn: " + e.getDescription();
        return references;
    }
    if (judgement == Judgement::Compare)
        return references;

    // The designed differences and their reference, for a generated image that differs.
    try
    {
        references.fitting =
            findFittingReference(*MaterialManager::getSingleton().getByName(materialName),
                                 *mSession->generateTechnique(materialName), scene, width, height);
    }
    catch (const Exception& e)
    {
        references.fittingError =
            "the designed differences could not be found: " + e.getDescription();
        return references;
    }
    const FittingReference& fitting = references.fitting;
    if (fitting.isEmpty() || !fitting.judged)
        return references;
    try
    {
        mSession->buildScene(fittedScene(scene, fitting), materialName);
        if (fitting.normalField)
            applyNormalField(materialName, fittedScene(scene, fitting), *fitting.normalField);
        references.fittedReference = mSession->render(Session::getSourceScheme(), width, height);
    }
    catch (const Exception& e)
    {
        references.fittingError = "the fitting reference (" + fitting.describe() +
                                  ") could not be drawn: " + e.getDescription();
    }
    return references;
}

void Comparer::applyNormalField(const String& materialName, const SceneDefinition& scene,
                                const NormalField& field)
{
    // The reference lights each vertex of the fine mesh with the normal the map gives there;
    // only the objects drawn with the material under test carry its map.
    const Image normalMap = loadNormalMap(field.texture);
    SceneManager& sceneManager = mSession->getSceneManager();
    for (const SceneDefinition::ObjectSettings& object : scene.objects)
    {
        if (!object.material.empty() && object.material != materialName)
            continue;
        const Entity& entity = *sceneManager.getEntity(object.name);
        const MeshPtr mesh =
            normalFieldMesh(*entity.getMeshPtr(), normalMap, field.texCoordSet, field.tangentSpace);
        sceneManager.destroyEntity(object.name);
        Entity* replaced = sceneManager.createEntity(object.name, mesh);
        replaced->setMaterialName(materialName);
        replaced->setPosition(object.position);
        replaced->setScale(object.scale);
        replaced->setCastShadows(object.castShadows);
    }
}

ComparisonResult Comparer::compareWith(const References& references, const String& materialName,
                                       const SceneDefinition& scene, uint32 width, uint32 height,
                                       const ComparisonThresholds& thresholds, Judgement judgement)
{
    ComparisonResult result;
    result.material = materialName;
    result.thresholds = thresholds;
    if (!references.error.empty())
    {
        if (references.badInput)
            throw *references.badInput;
        result.error = references.error;
        return result;
    }
    result.reference = references.reference;

    requireSceneMaterials(scene, materialName);
    mSession->buildScene(scene, materialName);
    try
    {
        generateSceneTechniques(scene, materialName);
        result.generated = mSession->render(mSession->getDestinationScheme(), width, height);
    }
    catch (const Exception& e)
    {
        result.error = e.getDescription();
        return result;
    }
    measure(result);
    if (judgement == Judgement::Compare || result.passed)
        return result;

    // The images differ: a material whose difference is designed is judged against the
    // reference that fits.
    const FittingReference& fitting = references.fitting;
    if (fitting.isEmpty())
    {
        // No designed difference, or none could be found.
        result.error = references.fittingError;
        return result;
    }
    for (DesignedDifference difference : fitting.differences)
        result.designedDifferences.push_back(describeDesignedDifference(difference));
    result.judgedAgainst = fitting.describe();
    if (!fitting.judged)
    {
        result.verdict = Verdict::DiffersAsDesigned;
        return result;
    }
    if (!references.fittingError.empty())
    {
        result.error = references.fittingError;
        result.verdict = Verdict::Failed;
        return result;
    }
    try
    {
        mSession->buildScene(fittedScene(scene, fitting), materialName);
        generateSceneTechniques(scene, materialName);
        result.reference = references.fittedReference;
        result.generated = mSession->render(mSession->getDestinationScheme(), width, height);
        measure(result);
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
    result.passed = false;
    result.verdict = fits ? Verdict::DiffersAsDesigned : Verdict::Failed;
    return result;
}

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

Image Comparer::renderGenerated(const String& materialName, const SceneDefinition& scene,
                                uint32 width, uint32 height)
{
    requireSceneMaterials(scene, materialName);
    mSession->buildScene(scene, materialName);
    generateSceneTechniques(scene, materialName);
    return mSession->render(mSession->getDestinationScheme(), width, height);
}

void Comparer::requireSceneMaterials(const SceneDefinition& scene, const String& materialName) const
{
    for (const String& other : sceneMaterials(scene, materialName))
        if (!MaterialManager::getSingleton().resourceExists(other))
        {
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
    mSession->generateTechnique(materialName);
    for (const String& other : sceneMaterials(scene, materialName))
        mSession->generateTechnique(other);
}

void Comparer::warmUp(const StringVector& materialNames, const SceneDefinition& scene,
                      const RenderSystem::ProgramWarmUpProgress& progress)
{
    if (materialNames.empty())
        return;
    try
    {
        // The scene's lights and fog decide the programs; its objects' materials are drawn too.
        requireSceneMaterials(scene, materialNames.front());
        mSession->buildScene(scene, materialNames.front());
        StringVector drawn = materialNames;
        const StringVector own = sceneMaterials(scene, materialNames.front());
        drawn.insert(drawn.end(), own.begin(), own.end());
        mSession->generateTechniques(drawn);
        ShaderGenerator::getSingleton().prepareScheme(mSession->getDestinationScheme(), progress);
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
    StringVector names;
    auto unload = [&]
    {
        for (const String& name : std::exchange(names, {}))
            mSession->unloadMaterial(name);
    };
    auto load = [&](Session& session)
    {
        names =
            comparisonCase.materialScript.empty()
                ? session.loadMaterialFile(comparisonCase.materialFile)
                : session.loadMaterialScript(comparisonCase.materialScript, label + ".material");
        ComparisonInputs inputs;
        inputs.materials = {comparisonCase.materialName.empty() ? names.front()
                                                                : comparisonCase.materialName};
        if (std::find(names.begin(), names.end(), inputs.materials.front()) == names.end())
            throw InputError(label, 0,
                             "the case's script defines no material '" + inputs.materials.front() +
                                 "'");
        if (!comparisonCase.sceneScript.empty())
            inputs.scene = session.loadSceneScript(comparisonCase.sceneScript, label + ".scene");
        else if (!comparisonCase.sceneFile.empty())
            inputs.scene = session.loadSceneFile(comparisonCase.sceneFile);
        else
        {
            if (!mDefaultScene)
                mDefaultScene = session.loadDefaultScene();
            inputs.scene = *mDefaultScene;
        }
        return inputs;
    };
    try
    {
        std::vector<ComparisonResult> results = compareAll(
            load, comparisonCase.width, comparisonCase.height, comparisonCase.thresholds);
        unload();
        if (results.front().badInput)
            throw *results.front().badInput;
        return std::move(results.front());
    }
    catch (...)
    {
        unload();
        throw;
    }
}
} // namespace Vesk::Vantle::Tools
