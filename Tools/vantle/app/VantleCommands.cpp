#include "VantleCommands.h"

#include "VantleCompareReport.h"
#include "VantleComparer.h"
#include "VantleFiles.h"
#include "VantleGeneratedPrograms.h"
#include "VantleProgress.h"
#include "VantleSession.h"

#include "VantleVersion.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialSerializer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>

namespace Vesk::Vantle::Tools
{
namespace
{
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct LoadedMaterial
{
    String file;
    int line = 0;
    String name;
};

/// Every material of every file, read before anything is generated or drawn, so a bad file
/// stops the run before any output is written.
std::vector<LoadedMaterial> loadMaterials(Session& session, const StringVector& files)
{
    std::vector<LoadedMaterial> loaded;
    for (const String& file : files)
        for (const String& name : session.loadMaterialFile(file))
        {
            const MaterialOrigin origin = session.getMaterialOrigin(name);
            loaded.push_back(LoadedMaterial{origin.file, origin.line, name});
        }
    return loaded;
}

SceneDefinition loadScene(Session& session, const String& sceneFile)
{
    return sceneFile.empty() ? session.loadDefaultScene() : session.loadSceneFile(sceneFile);
}

OutputPackingLevel packingLevel(const String& word)
{
    if (word == "relaxed")
        return OPL_RELAXED;
    if (word == "moderate")
        return OPL_MODERATE;
    if (word == "tight")
        return OPL_TIGHT;
    throw InputError("", 0, "unknown packing level '" + word + "'");
}

SessionSettings commonSettings(const CommonOptions& options)
{
    SessionSettings settings;
    settings.resourceFolders = options.resourceFolders;
    settings.mediaFolder = options.mediaFolder;
    settings.logConsoleLevel = options.verbose ? 2 : 0;
    return settings;
}

Json location(const LoadedMaterial& material)
{
    return Json{{"file", material.file}, {"line", material.line}};
}

/// The document as text. Names come from scripts and may hold bytes that are not UTF-8, which
/// JSON cannot carry: each such byte is written as U+FFFD instead of failing the whole report.
String jsonText(const Json& document)
{
    return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

/// Reports an error that ends the command.
int badInput(std::ostream& err, const String& message)
{
    err << "vantle: " << message << "\n";
    return EXIT_BAD_INPUT;
}

/// The same with --json: a caller reads standard output as one document even when the command
/// is refused, so the document holds the error (file and line null where unknown).
int badInput(const CommonOptions& options, const char* command, std::ostream& out,
             std::ostream& err, const String& file, int line, const String& message)
{
    if (options.json)
        out << jsonText(Json{{"command", command},
                             {"error", Json{{"file", file.empty() ? Json(nullptr) : Json(file)},
                                            {"line", line > 0 ? Json(line) : Json(nullptr)},
                                            {"message", message}}}})
            << "\n";
    return badInput(err, InputError::format(file, line, message));
}

Json programJson(const GeneratedProgram& program, const String& file, bool compiled)
{
    Json uniforms = Json::array();
    for (const GeneratedUniform& uniform : program.uniforms)
    {
        Json entry{{"name", uniform.name}};
        entry["autoConstant"] =
            uniform.autoConstant.empty() ? Json(nullptr) : Json(uniform.autoConstant);
        if (!uniform.autoConstant.empty())
            entry["autoConstantData"] = uniform.autoConstantData;
        uniforms.push_back(std::move(entry));
    }
    Json samplers = Json::array();
    for (const GeneratedSampler& sampler : program.samplers)
        samplers.push_back(Json{{"name", sampler.name}, {"unit", sampler.unit}});
    Json json{{"name", program.name},
              {"type", program.type},
              {"language", program.language},
              {"file", file},
              {"compiled", compiled},
              {"entryPoint", program.entryPoint},
              {"target", program.target.empty() ? Json(nullptr) : Json(program.target)},
              {"profiles", program.profiles},
              {"dependencies", program.dependencies},
              {"uniforms", std::move(uniforms)},
              {"samplers", std::move(samplers)}};
    if (program.type == "vertex")
    {
        Json inputs = Json::array();
        for (const GeneratedVertexInput& input : program.vertexInputs)
            inputs.push_back(
                Json{{"name", input.name}, {"semantic", input.semantic}, {"index", input.index}});
        json["vertexInputs"] = std::move(inputs);
    }
    return json;
}
} // namespace

// ---- generate ----

namespace
{
/// A session whose renderer compiles every program with the real compiler of its language (GL:
/// Mesa for GLSL, glslang for HLSL). Where GL cannot start or has no compiler for the language,
/// the programs are still written, uncompiled, and a warning says so.
std::unique_ptr<Session> startCompilingSession(SessionSettings settings, std::ostream& err)
{
    settings.renderer = Renderer::GL;
    try
    {
        return std::make_unique<Session>(settings);
    }
    catch (const UnsupportedLanguageError& e)
    {
        err << "vantle: warning: " << e.getMessage() << "; the programs are written without "
            << "being compiled\n";
    }
    catch (const RenderingAPIException& e)
    {
        err << "vantle: warning: GL cannot start (" << e.getDescription()
            << "); the programs are written without being compiled\n";
    }
    settings.renderer = Renderer::Null;
    return std::make_unique<Session>(settings);
}
} // namespace

int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
        SessionSettings settings = commonSettings(options);
        settings.language = options.language;
        settings.destinationScheme = options.scheme;
        settings.packing = packingLevel(options.packing);
        settings.cacheFolder = options.cacheFolder;

        // The language, folders and every input are checked before the output folder is made.
        std::unique_ptr<Session> sessionHolder = startCompilingSession(settings, err);
        Session& session = *sessionHolder;
        const std::vector<LoadedMaterial> materials = loadMaterials(session, options.materialFiles);
        const SceneDefinition scene = loadScene(session, options.sceneFile);
        prepareOutputFolder(options.outputFolder);

        Json manifest{{"command", "generate"},
                      {"generatorVersion", VANTLE_VERSION_STRING},
                      {"language", options.language},
                      {"compiled", session.compilesPrograms()},
                      {"scheme", session.getDestinationScheme()},
                      {"packing", options.packing},
                      {"materials", Json::array()}};
        std::set<String> writtenFiles;
        bool failed = false;
        bool badMaterial = false;
        StringVector errors;
        // One scene for the whole batch: its lights decide the programs, and every material
        // is registered before the scheme is validated once.
        session.buildScene(scene, materials.empty() ? String() : materials.front().name);
        StringVector names;
        for (const LoadedMaterial& material : materials)
            names.push_back(material.name);
        const std::vector<Session::Generated> generated = session.generateTechniques(names);
        {
            Progress progress(err, options.progress, materials.size());
            for (size_t index = 0; index < materials.size(); ++index)
            {
                const LoadedMaterial& material = materials[index];
                const Session::Generated& result = generated[index];
                progress.step("generate " + material.name);
                Json entry{{"material", material.name}};
                entry.update(location(material));
                entry["error"] = nullptr;
                entry["passes"] = Json::array();
                std::vector<GeneratedPass> passes;
                if (!result.inputError.empty())
                {
                    // A material without a technique to generate from is reported with the
                    // others; the run goes on.
                    entry["error"] = result.inputError;
                    errors.push_back(result.inputError);
                    badMaterial = true;
                }
                else if (!result.failure.empty())
                {
                    entry["error"] = result.failure;
                    errors.push_back(
                        InputError::format(material.file, material.line,
                                           "material '" + material.name + "': " + result.failure));
                    failed = true;
                }
                else
                    passes = describeGeneratedTechnique(*result.technique);
                for (const GeneratedPass& pass : passes)
                {
                    Json passJson{{"technique", pass.technique},
                                  {"scheme", pass.scheme},
                                  {"pass", pass.pass},
                                  {"stages", pass.stages}};
                    for (const auto* program : {&pass.vertexProgram, &pass.fragmentProgram})
                    {
                        const char* key =
                            program == &pass.vertexProgram ? "vertexProgram" : "fragmentProgram";
                        if (!*program)
                        {
                            passJson[key] = nullptr;
                            continue;
                        }
                        const String file =
                            sanitizeFileName((*program)->name) + "." + options.language;
                        // Passes that share a program share its file. A file that cannot be
                        // written ends the run (bad input: the output folder).
                        if (writtenFiles.insert(file).second)
                            writeTextFile((fs::path(options.outputFolder) / file).string(),
                                          (*program)->source);
                        passJson[key] = programJson(**program, file, session.compilesPrograms());
                    }
                    entry["passes"].push_back(std::move(passJson));
                }
                manifest["materials"].push_back(std::move(entry));
            }
        }
        const String manifestPath = (fs::path(options.outputFolder) / "manifest.json").string();
        const String manifestText = jsonText(manifest);
        writeTextFile(manifestPath, manifestText + "\n");

        if (options.json)
            out << manifestText << "\n";
        else
        {
            for (const Json& entry : manifest["materials"])
            {
                if (!entry["error"].is_null())
                    continue;
                for (const Json& pass : entry["passes"])
                {
                    out << entry["material"].get<String>() << " technique "
                        << pass["technique"].get<int>() << " pass " << pass["pass"].get<int>()
                        << ":";
                    for (const char* key : {"vertexProgram", "fragmentProgram"})
                        if (!pass[key].is_null())
                            out << " "
                                << (fs::path(options.outputFolder) /
                                    pass[key]["file"].get<String>())
                                       .string();
                    out << "\n";
                }
            }
            out << "manifest: " << manifestPath << "\n";
        }
        for (const String& error : errors)
            err << "vantle: " << error << "\n";
        return badMaterial ? EXIT_BAD_INPUT : failed ? EXIT_FAILED : EXIT_ALL_PASSED;
    }
    catch (const InputError& e)
    {
        return badInput(options, "generate", out, err, e.getFile(), e.getLine(), e.getMessage());
    }
    catch (const Exception& e)
    {
        return badInput(options, "generate", out, err, "", 0,
                        "cannot generate: " + e.getDescription());
    }
}

// ---- compare ----

int runCompare(const CompareOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
        SessionSettings settings = commonSettings(options);
        settings.language = options.language;

        Comparer comparer(settings);
        Session& session = comparer.getSession();
        const std::vector<LoadedMaterial> materials = loadMaterials(session, options.materialFiles);
        const SceneDefinition scene = loadScene(session, options.sceneFile);
        prepareOutputFolder(options.outputFolder);

        CompareReport report;
        report.language = options.language;
        report.sceneName = scene.name;
        report.sceneFile = scene.file;
        report.width = options.width;
        report.height = options.height;

        UniqueFileNames names;
        bool badMaterial = false;
        StringVector errors;
        {
            Progress progress(err, options.progress, materials.size());
            for (const LoadedMaterial& material : materials)
            {
                progress.step("compare " + material.name);
                ComparisonResult result;
                try
                {
                    result = comparer.judge(material.name, scene, options.width, options.height,
                                            report.thresholds);
                }
                catch (const InputError& e)
                {
                    result.material = material.name;
                    result.error = e.what();
                    badMaterial = true;
                }
                if (!result.error.empty())
                    errors.push_back(
                        InputError::format(material.file, material.line,
                                           "material '" + material.name + "': " + result.error));

                MaterialComparison entry;
                entry.material = material.name;
                entry.file = material.file;
                entry.line = material.line;
                entry.passed = result.passed;
                entry.verdict = result.verdict;
                entry.designedDifferences = result.designedDifferences;
                entry.judgedAgainst = result.judgedAgainst;
                entry.error = result.error;
                if (!result.generated.isEmpty())
                    entry.difference = result.difference;
                const StringVector images =
                    result.writeImages(options.outputFolder, names.claim(material.name));
                for (const String& path : images)
                {
                    const String fileName = fs::path(path).filename().string();
                    String& slot = fileName.ends_with("_reference.png")   ? entry.referenceImage
                                   : fileName.ends_with("_generated.png") ? entry.generatedImage
                                                                          : entry.differenceImage;
                    slot = path;
                }
                report.materials.push_back(std::move(entry));
            }
        }
        // The legend belongs to the report: written with it, after every image, so a run that
        // stops on an image it cannot write leaves no legend of a report that does not exist.
        report.legendImage = writeHeatMapLegend(report.thresholds, options.outputFolder);
        const String htmlPath = (fs::path(options.outputFolder) / "report.html").string();
        writeHtmlReport(report, htmlPath);

        if (options.json)
        {
            printJson(report, out);
            // The text report says what failed where; a JSON document on standard output
            // leaves the messages to standard error.
            for (const String& error : errors)
                err << "vantle: " << error << "\n";
        }
        else
        {
            printText(report, out);
            out << "report: " << htmlPath << "\n";
        }
        if (badMaterial)
            return EXIT_BAD_INPUT;
        return report.nothingFailed() ? EXIT_ALL_PASSED : EXIT_FAILED;
    }
    catch (const InputError& e)
    {
        return badInput(options, "compare", out, err, e.getFile(), e.getLine(), e.getMessage());
    }
    catch (const Exception& e)
    {
        return badInput(options, "compare", out, err, "", 0,
                        "cannot compare: " + e.getDescription());
    }
}

// ---- export ----

int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
        SessionSettings settings = commonSettings(options);
        settings.renderer = Renderer::Null;
        Session session(settings);
        const std::vector<LoadedMaterial> materials = loadMaterials(session, options.materialFiles);
        const fs::path folder = fs::path(options.outputFile).parent_path();
        prepareOutputFolder(folder.empty() ? String(".") : folder.string());

        // The generator's listener writes each built pass's stage settings back as its
        // vantle_system section and leaves the generated techniques out; only built techniques
        // have pass entries, so every material is generated first, in the session's scheme and
        // in every scheme its sections name.
        MaterialSerializer serializer;
        MaterialSerializer::Listener* listener = session.getGeneratorExportListener();
        serializer.addListener(listener);
        const SceneDefinition scene = session.loadDefaultScene();
        for (const LoadedMaterial& material : materials)
        {
            try
            {
                session.buildScene(scene, material.name);
                session.generateTechnique(material.name);
                session.validateMaterialSchemes(material.name);
            }
            catch (const Exception& e)
            {
                err << "vantle: "
                    << InputError::format(
                           material.file, material.line,
                           "material '" + material.name +
                               "' is exported without its generator section: " + e.getDescription())
                    << "\n";
            }
        }
        for (const LoadedMaterial& material : materials)
            serializer.queueForExport(MaterialManager::getSingleton().getByName(material.name));
        try
        {
            serializer.exportQueued(options.outputFile);
        }
        catch (const Exception& e)
        {
            throw InputError(options.outputFile, 0, "cannot write: " + e.getDescription());
        }
        serializer.removeListener(listener);
        out << "exported " << materials.size() << " material" << (materials.size() == 1 ? "" : "s")
            << " to " << options.outputFile << "\n";
        return EXIT_ALL_PASSED;
    }
    catch (const InputError& e)
    {
        return badInput(err, e.what());
    }
    catch (const Exception& e)
    {
        return badInput(err, "cannot export: " + e.getDescription());
    }
}
} // namespace Vesk::Vantle::Tools
