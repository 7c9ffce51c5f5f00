#include "VantleCommands.h"

#include "VantleCommandInputs.h"
#include "VantleCompareReport.h"
#include "VantleComparer.h"
#include "VantleFiles.h"
#include "VantleGeneratedPrograms.h"
#include "VantleJsonStream.h"
#include "VantleProgress.h"
#include "VantleSession.h"

#include "VantleVersion.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialSerializer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

namespace Vesk::Vantle::Tools
{
namespace
{
namespace fs = std::filesystem;

Json location(const LoadedMaterial& material)
{
    return Json{{"file", material.file}, {"line", material.line}};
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

/// Every file a generate read, for the dependency file: the material and scene files, and the
/// shader library files the programs call into (the compiler reads them). Standard input is no
/// file to depend on.
StringVector filesRead(const GenerateOptions& options, const Session& session,
                       const std::set<String>& libraries)
{
    StringVector files;
    auto add = [&](const String& file)
    {
        if (file != kStandardStream && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    };
    for (const String& file : options.materialFiles)
        add(file);
    const fs::path media(session.getSettings().mediaFolder);
    add(options.sceneFile.empty() ? (media / "Scenes" / "Default.scene").string()
                                  : options.sceneFile);
    // A Cg or HLSL library file includes the body its language shares with the other: the
    // compiler reads both, found by name in the library folder as the resource groups find them.
    const fs::path libraryFolder = media / "VantleLib";
    auto addLibraryFile = [&](auto&& self, const fs::path& file) -> void
    {
        std::error_code error;
        if (!fs::is_regular_file(file, error) ||
            std::find(files.begin(), files.end(), file.string()) != files.end())
            return;
        add(file.string());
        std::ifstream text(file);
        const String directive = "#include \"";
        for (String line; std::getline(text, line);)
            if (line.rfind(directive, 0) == 0 && line.find('"', directive.size()) != String::npos)
            {
                const String name = line.substr(directive.size(), line.find('"', directive.size()) -
                                                                      directive.size());
                if (name.find('/') == String::npos)
                    self(self, libraryFolder / name);
            }
    };
    for (const String& library : libraries)
        addLibraryFile(addLibraryFile, libraryFolder / (library + "." + options.language));
    return files;
}
} // namespace

/// How many materials are generated at a time: large enough that validating the scheme once per
/// slice costs little, small enough that a slice's techniques stay within some tens of megabytes
/// (about 18 KB a material of one pass).
constexpr size_t kGenerationSlice = 4000;

int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
        // The language, folders and every input are checked before the output folder is made.
        std::unique_ptr<Session> sessionHolder =
            startCompilingSession(prepareSessionSettings(options), err);
        Session& session = *sessionHolder;
        const std::vector<LoadedMaterial> materials = loadMaterials(session, options.materialFiles);
        const SceneDefinition scene = loadScene(session, options.sceneFile);
        prepareOutputFolder(options.outputFolder);
        if (!options.depfile.empty())
        {
            const fs::path folder = fs::path(options.depfile).parent_path();
            prepareOutputFolder(folder.empty() ? String(".") : folder.string(), "depfile's folder");
        }

        // The programs, the manifest and the dependency file land together or not at all.
        StagedFiles written;
        // The manifest is written while the materials are generated: a batch of any size holds
        // one material's entry at a time.
        const String manifestPath = (fs::path(options.outputFolder) / "manifest.json").string();
        std::unique_ptr<StagedFiles::Piecewise> manifestFile = written.begin(manifestPath);
        JsonArrayStream manifest([&](const std::string& text) { manifestFile->write(text); },
                                 Json{{"command", "generate"},
                                      {"generatorVersion", VANTLE_VERSION_STRING},
                                      {"language", options.language},
                                      {"compiled", session.compilesPrograms()},
                                      {"scheme", session.getDestinationScheme()},
                                      {"packing", options.packing},
                                      {"materials", Json::array()}});
        String listing; // what the command prints without --json, a line per pass
        std::set<String> writtenFiles;
        // The library files the programs call into, for the dependency file.
        std::set<String> libraries;
        bool failed = false;
        bool badMaterial = false;
        StringVector errors;
        // One scene for the whole batch: its lights decide the programs. The materials are
        // generated a slice at a time, each slice registered before the scheme is validated
        // once; a slice's generated techniques are released once its entries are written, so
        // the memory a batch holds grows with its distinct programs, not with its materials.
        // The first material to use a program keeps its technique, and with it the program,
        // which later slices then share instead of compiling it again.
        session.buildScene(scene, materials.empty() ? String() : materials.front().name);
        std::vector<Session::Generated> generated;
        StringVector slice;
        std::set<String> keepers; // materials whose techniques hold a program for the batch
        {
            Progress progress(err, options.progress, materials.size());
            for (size_t index = 0; index < materials.size(); ++index)
            {
                const size_t inSlice = index % kGenerationSlice;
                if (inSlice == 0)
                {
                    for (const String& name : slice)
                        if (!keepers.count(name))
                            session.releaseGeneratedTechniques(name);
                    slice.clear();
                    for (size_t i = index; i < materials.size() && slice.size() < kGenerationSlice;
                         ++i)
                        slice.push_back(materials[i].name);
                    generated = session.generateTechniques(slice);
                }
                const LoadedMaterial& material = materials[index];
                const Session::Generated& result = generated[inSlice];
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
                requireCachedPrograms(session, passes);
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
                        // Passes that share a program share its file.
                        if (writtenFiles.insert(file).second)
                        {
                            written.stage((fs::path(options.outputFolder) / file).string(),
                                          (*program)->source);
                            keepers.insert(material.name);
                        }
                        passJson[key] = programJson(**program, file, session.compilesPrograms());
                        libraries.insert((*program)->dependencies.begin(),
                                         (*program)->dependencies.end());
                    }
                    if (entry["error"].is_null())
                    {
                        listing += material.name + " technique " + std::to_string(pass.technique) +
                                   " pass " + std::to_string(pass.pass) + ":";
                        for (const char* key : {"vertexProgram", "fragmentProgram"})
                            if (!passJson[key].is_null())
                                listing += " " + (fs::path(options.outputFolder) /
                                                  passJson[key]["file"].get<String>())
                                                     .string();
                        listing += "\n";
                    }
                    entry["passes"].push_back(std::move(passJson));
                }
                manifest.add(entry);
            }
        }
        manifest.finish();
        written.stage(std::move(manifestFile));
        if (!options.depfile.empty())
            written.stage(
                options.depfile,
                formatDepfile(options.depfileTarget.empty() ? manifestPath : options.depfileTarget,
                              filesRead(options, session, libraries)));
        written.commit();

        if (options.json)
            out << std::ifstream(manifestPath, std::ios::binary).rdbuf();
        else
        {
            out << listing;
            out << "manifest: " << manifestPath << "\n";
        }
        for (const String& error : errors)
            err << "vantle: " << error << "\n";
        printWarnings(session, options, err);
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
        Comparer comparer(prepareSessionSettings(options));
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
        report.thresholds = options.thresholds;

        UniqueFileNames names;
        bool badMaterial = false;
        StringVector errors;
        {
            Progress progress(err, options.progress, materials.size());
            warmUpPrograms(comparer, materialNames(materials), scene, progress);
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
        for (const LoadedMaterial& material : materials)
            requireCachedMaterial(session, material.name);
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
        printWarnings(session, options, err);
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
        SessionSettings settings = prepareSessionSettings(options);
        settings.renderer = Renderer::Null;
        Session session(settings);
        const std::vector<LoadedMaterial> materials = loadMaterials(session, options.materialFiles);
        const bool toStandardOutput = options.outputFile == kStandardStream;
        if (!toStandardOutput)
        {
            const fs::path folder = fs::path(options.outputFile).parent_path();
            prepareOutputFolder(folder.empty() ? String(".") : folder.string());
            checkReplaceable(options.outputFile, options.force);
        }

        // The generator's listener writes each built pass's stage settings back as its
        // vantle_system section and leaves the generated techniques out; only built techniques
        // have pass entries, so every material is generated first, in the session's scheme and
        // in every scheme its sections name.
        MaterialSerializer serializer;
        MaterialSerializer::Listener* listener = session.getGeneratorExportListener();
        serializer.addListener(listener);
        const SceneDefinition scene = loadScene(session, options.sceneFile);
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
            requireCachedMaterial(session, material.name);
        }
        for (const LoadedMaterial& material : materials)
            serializer.queueForExport(MaterialManager::getSingleton().getByName(material.name));
        serializer.removeListener(listener);
        printWarnings(session, options, err);
        if (toStandardOutput)
        {
            out << serializer.getQueuedAsString();
            return EXIT_ALL_PASSED;
        }
        StagedFiles written;
        written.stage(options.outputFile, serializer.getQueuedAsString());
        written.commit();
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
