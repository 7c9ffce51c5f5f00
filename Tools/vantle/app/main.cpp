// vantle: generates the shader programs of fixed-function materials and compares what they
// draw with the fixed-function reference.
//
//   vantle generate [-l TARGET] [--scheme NAME] [--packing relaxed|moderate|tight|packed]
//                   [--cache DIR] [-s SCENE_FILE] [-o DIR] [--json] [-MD] [-MF FILE] [-MT TARGET]
//                   MATERIAL_FILE...
//   vantle compare  [-l ...] [--scheme ...] [--packing ...] [--cache DIR] [-s SCENE_FILE]
//                   [--size WxH] [--max-error N] [--min-psnr DB] [-o DIR] [--json]
//                   MATERIAL_FILE...
//   vantle render   [-l ...] [--scheme ...] [--packing ...] [--cache DIR] [-s SCENE_FILE]
//                   [--size WxH] [-o DIR] MATERIAL_FILE...
//   vantle export   [--scheme ...] [--packing ...] [--cache DIR] [--force] -o FILE
//                   MATERIAL_FILE...
//
// Every command takes --resources DIR (repeatable) for further resource locations, --media DIR
// for another media folder and --verbose for the engine's log; "-" as a file reads standard
// input (export -o - writes standard output). Exit status: 0 all passed, 1 a comparison failed,
// 2 bad input (see VantleCommands.h). TARGET is one of the languages of VantleTargets.h:
// glsl, glsl330, glsles300, glsles100, spirv, cg or hlsl. docs/vantle.1 is the manual page.

#include "VantleArguments.h"
#include "VantleCommands.h"
#include "VantleFiles.h"
#include "VantleProgress.h"
#include "VantleSession.h"
#include "VantleTargets.h"
#include "VantleVersion.h"

#include "VeskShaderGenerator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>

using namespace Vesk::Vantle::Tools;

namespace
{
/// The names --lang takes, for the suggestions of a mistyped one.
const std::vector<const char*>& languageNames()
{
    static const std::vector<const char*> names = []
    {
        std::vector<const char*> list;
        for (const TargetLanguage& target : targetLanguages())
            list.push_back(target.name);
        return list;
    }();
    return names;
}

/// The targets section of --help: each language with what it is for.
Vesk::String targetsHelp()
{
    Vesk::String text = "\nTargets (--lang):\n";
    for (const TargetLanguage& target : targetLanguages())
    {
        Vesk::String name = target.name;
        name.resize(std::max<size_t>(name.size() + 2, 12), ' ');
        text += "  " + name + target.description + "\n";
    }
    return text;
}

const std::vector<const char*> kPackings{"relaxed", "moderate", "tight", "packed"};

/// llvmpipe allocates and frees its per-frame buffers (binned scenes, vertex data) every frame.
/// With glibc's defaults the large ones are mapped and unmapped each time and the freed top of
/// the heap goes back to the system, so every frame faults the same memory in again (about 40%
/// of a one-thread frame). The tool is a process of its own: it keeps what it freed for reuse.
void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // the largest glibc takes on 64-bit systems
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

/// "WxH" with both sides 1..4096.
bool parseSize(const std::string& text, Vesk::uint32& width, Vesk::uint32& height)
{
    // Splits at the first 'x' only. In "1x2x3" the height text is "2x3", where the number ends
    // before the text does, so it is refused.
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    auto parse = [](const char* first, const char* last, Vesk::uint32& value)
    {
        // from_chars skips no blanks and accepts no sign for an unsigned value, and it reports
        // overflow as an error. Requiring end == last refuses trailing text such as "256px"; an
        // empty side, as in "256x", fails as well.
        auto [end, error] = std::from_chars(first, last, value);
        return error == std::errc() && end == last && first != last && value >= 1 && value <= 4096;
    };
    // The outputs are not restored on failure: "300x5000" has already stored 300 and 5000 when it
    // returns false, so callers use them only after a true result.
    return parse(text.data(), text.data() + x, width) &&
           parse(text.data() + x + 1, text.data() + text.size(), height);
}

/// What the parser reads as text and the checks after it turn into values, so every mistake
/// is reported in the tool's words.
struct RawValues
{
    std::string size = "256x256";
    std::string maxError;
    std::string minPsnr;
    bool writeDepfile = false;
};

void addCommon(CLI::App& command, CommonOptions& options)
{
    // One folder per occurrence: a repeatable option that took every word after it would
    // swallow the material files that follow.
    command
        .add_option("--resources", options.resourceFolders,
                    "Further folder to find textures and scripts in (repeatable, one folder each)")
        ->type_name("DIR")
        ->allow_extra_args(false)
        ->default_str("none");
    command
        .add_option("--media", options.mediaFolder,
                    "Media folder with VantleLib, Textures and Scenes (also: environment "
                    "variable " +
                        Vesk::String(kMediaEnvironmentVariable) + ")")
        ->type_name("DIR")
        ->default_str(defaultMediaFolder());
    command.add_flag("--verbose", options.verbose, "Print the engine's log on standard error");
    command
        .add_option("MATERIAL_FILE", options.materialFiles,
                    "Material scripts ('-': standard input)")
        ->type_name("FILE");
    // Unknown words are left to the checks, which answer in the tool's words.
    command.allow_extras();
}

/// What the generator makes: every command generates.
void addGeneratorOptions(CLI::App& command, CommonOptions& options, bool withLanguage)
{
    if (withLanguage)
        command
            .add_option("-l,--lang", options.language,
                        "Language of the programs: " + listTargetLanguageNames())
            ->type_name("LANG")
            ->capture_default_str();
    command
        .add_option("--scheme", options.scheme, "Destination scheme of the generated techniques")
        ->type_name("NAME")
        ->default_str(Vesk::Vantle::ShaderGenerator::DEFAULT_SCHEME_NAME);
    command
        .add_option("--packing", options.packing,
                    "Vertex output packing: relaxed, moderate, tight or packed (one-float "
                    "outputs in free colour components, as hand-written programs pack them)")
        ->type_name("LEVEL")
        ->capture_default_str();
    command
        .add_option("--cache", options.cacheFolder,
                    "Folder the generator caches program sources in (created when missing)")
        ->type_name("DIR")
        ->default_str("none");
}

void addScene(CLI::App& command, CommonOptions& options, const char* description)
{
    command.add_option("-s,--scene", options.sceneFile, description)
        ->type_name("SCENE_FILE")
        ->default_str("Scenes/Default.scene of the media folder");
}

/// The checks the parser leaves to the tool, in the order a user reads the command line.
std::optional<Vesk::String> checkValues(const CLI::App& command, const CommonOptions& options)
{
    if (options.materialFiles.empty())
        return "no MATERIAL_FILE given: name the material scripts for '" + command.get_name() +
               "' ('-' reads standard input)";
    if (!findTargetLanguage(options.language))
        return describeUnknownChoice("language", "--lang", options.language, languageNames());
    if (std::find(kPackings.begin(), kPackings.end(), options.packing) == kPackings.end())
        return describeUnknownChoice("packing level", "--packing", options.packing, kPackings);
    const size_t fromStandardInput =
        size_t(std::count(options.materialFiles.begin(), options.materialFiles.end(),
                          kStandardStream)) +
        (options.sceneFile == kStandardStream ? 1 : 0);
    if (fromStandardInput > 1)
        return Vesk::String("standard input ('-') can be read once only");
    return std::nullopt;
}

/// '-' stands for standard output only where one file is written.
std::optional<Vesk::String> checkOutputFolder(const CLI::App& command, const Vesk::String& folder,
                                              const char* instead)
{
    if (folder != kStandardStream)
        return std::nullopt;
    return "-o -: 'vantle " + command.get_name() + "' writes a folder of files, not one" +
           Vesk::String(instead);
}

std::optional<Vesk::String> checkImageValues(const RawValues& raw, CompareOptions& options)
{
    if (!parseSize(raw.size, options.width, options.height))
        return "--size: expected WxH with sides 1 to 4096, got '" + raw.size + "'";
    if (!raw.maxError.empty())
    {
        unsigned value = 0;
        auto [end, error] =
            std::from_chars(raw.maxError.data(), raw.maxError.data() + raw.maxError.size(), value);
        if (error != std::errc() || end != raw.maxError.data() + raw.maxError.size() || value > 255)
            return "--max-error: expected a channel error from 0 to 255, got '" + raw.maxError +
                   "'";
        options.thresholds.maxChannelError = Vesk::uint8(value);
    }
    if (!raw.minPsnr.empty())
    {
        double value = 0;
        auto [end, error] =
            std::from_chars(raw.minPsnr.data(), raw.minPsnr.data() + raw.minPsnr.size(), value);
        if (raw.minPsnr == "inf")
            value = std::numeric_limits<double>::infinity();
        else if (error != std::errc() || end != raw.minPsnr.data() + raw.minPsnr.size() ||
                 !(value >= 0))
            return "--min-psnr: expected a PSNR in dB of 0 or more (or inf), got '" + raw.minPsnr +
                   "'";
        options.thresholds.minPsnr = value;
    }
    return std::nullopt;
}

/// The first message of the checks, in the order given.
std::optional<Vesk::String> firstProblem(std::initializer_list<std::optional<Vesk::String>> checks)
{
    for (const std::optional<Vesk::String>& check : checks)
        if (check)
            return check;
    return std::nullopt;
}

int usageError(const Vesk::String& message)
{
    std::cerr << "vantle: " << message << "\n";
    return EXIT_BAD_INPUT;
}
} // namespace

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    std::vector<std::string> arguments = translateDepfileFlags({argv + 1, argv + argc});
    if (std::optional<Vesk::String> problem = checkCommand(arguments))
        return usageError(*problem);

    CLI::App app{"vantle: shader programs for fixed-function materials, compared with the "
                 "fixed-function reference",
                 "vantle"};
    app.set_version_flag("--version", "vantle " VANTLE_VERSION_STRING);
    app.allow_extras();
    app.footer(
        helpFooter(
            "  vantle generate -l hlsl -o out/programs Media/Materials/Showcase.material\n"
            "  vantle compare -s Media/Scenes/ManyLights.scene --size 128x128 --json FILE...\n"
            "  vantle render -s Media/Scenes/Shadows.scene Media/Materials/Shadows.material\n"
            "  vantle export -o all.material FILE...\n"
            "  vantle COMMAND --help          the options of a command\n") +
        targetsHelp());
    std::map<std::string, CLI::App*> commands;
    for (const CommandSummary& summary : kCommands)
        commands[summary.name] = app.add_subcommand(summary.name, summary.summary);
    RawValues raw;

    GenerateOptions generate;
    CLI::App& generateCommand = *commands["generate"];
    addGeneratorOptions(generateCommand, generate, true);
    generateCommand.add_option("-o,--out", generate.outputFolder, "Output folder")
        ->type_name("DIR")
        ->capture_default_str();
    addScene(generateCommand, generate, "Scene whose lights the programs are generated for");
    generateCommand.add_flag("--json", generate.json, "Print the manifest as JSON");
    generateCommand.add_flag("--write-depfile", raw.writeDepfile,
                             "-MD: write a dependency file of every file read (make syntax)");
    generateCommand.add_option("--depfile", generate.depfile, "-MF FILE: the dependency file")
        ->type_name("FILE");
    generateCommand
        .add_option("--depfile-target", generate.depfileTarget,
                    "-MT TARGET: the target the dependency file names")
        ->type_name("TARGET")
        ->default_str("OUT/manifest.json");
    generateCommand.get_option("--depfile")->default_str("OUT/manifest.json.d");
    addCommon(generateCommand, generate);
    generateCommand.footer(
        helpFooter("  vantle generate -o out/programs Media/Materials/Showcase.material\n"
                   "  vantle generate -l hlsl --packing tight --cache cache -o out FILE...\n"
                   "  vantle generate -o out -MD -MF out/programs.d FILE...   for a build system\n"
                   "  vantle generate -l spirv -o out FILE...   .spv modules beside .glsl text\n"
                   "  cat lit.material | vantle generate --json -o out -\n") +
        targetsHelp());

    CompareOptions compare;
    CLI::App& compareCommand = *commands["compare"];
    addGeneratorOptions(compareCommand, compare, true);
    addScene(compareCommand, compare, "Scene script");
    compareCommand.add_option("--size", raw.size, "Size of the images")
        ->type_name("WxH")
        ->capture_default_str();
    compareCommand
        .add_option("--max-error", raw.maxError,
                    "Largest channel error that passes, 0 to 255 (a pass also needs --min-psnr)")
        ->type_name("N")
        ->default_str(std::to_string(compare.thresholds.maxChannelError));
    compareCommand.add_option("--min-psnr", raw.minPsnr, "Smallest PSNR that passes, in dB")
        ->type_name("DB")
        ->default_str(formatPsnr(compare.thresholds.minPsnr));
    compareCommand.add_option("-o,--out", compare.outputFolder, "Output folder for the images")
        ->type_name("DIR")
        ->capture_default_str();
    compareCommand.add_flag("--json", compare.json, "Print the report as one JSON document");
    addCommon(compareCommand, compare);
    compareCommand.footer(
        helpFooter("  vantle compare Media/Materials/Showcase.material          images in out/\n"
                   "  vantle compare --max-error 8 --min-psnr 35 -s my.scene -o out/mine FILE...\n"
                   "  vantle compare -l glsles300 Media/Materials/Showcase.material\n") +
        targetsHelp());

    RenderOptions render;
    CLI::App& renderCommand = *commands["render"];
    addGeneratorOptions(renderCommand, render, true);
    addScene(renderCommand, render, "Scene script");
    renderCommand.add_option("--size", raw.size, "Size of the images")
        ->type_name("WxH")
        ->capture_default_str();
    renderCommand.add_option("-o,--out", render.outputFolder, "Output folder for the images")
        ->type_name("DIR")
        ->capture_default_str();
    addCommon(renderCommand, render);
    renderCommand.footer(helpFooter("  vantle render -s Media/Scenes/Shadows.scene "
                                    "Media/Materials/Shadows.material\n") +
                         targetsHelp());

    ExportOptions exportOptions;
    CLI::App& exportCommand = *commands["export"];
    addGeneratorOptions(exportCommand, exportOptions, false);
    exportCommand
        .add_option("-o,--out", exportOptions.outputFile,
                    "Material script to write ('-': standard output)")
        ->type_name("FILE");
    exportCommand.add_flag("--force", exportOptions.force,
                           "Replace a read-only file (it stays read-only)");
    addCommon(exportCommand, exportOptions);
    exportCommand.footer(helpFooter("  vantle export -o all.material FILE...\n"
                                    "  vantle export -o - FILE... | less\n"));

    CLI::App* chosen = arguments.empty() || arguments.front().starts_with("-")
                           ? nullptr
                           : commands[arguments.front()];
    if (chosen)
        if (std::optional<Vesk::String> problem = checkOptionValues(*chosen, arguments))
            return usageError(*problem);
    try
    {
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
    }
    catch (const CLI::Success& e)
    {
        // Help and version.
        return app.exit(e) == 0 ? EXIT_ALL_PASSED : EXIT_BAD_INPUT;
    }
    catch (const CLI::ParseError&)
    {
        return usageError(describeParseError(chosen));
    }
    if (std::optional<Vesk::String> problem = checkLeftovers(app, app.remaining()))
        return usageError(*problem);
    if (!chosen)
        return usageError(*checkCommand({}));
    if (std::optional<Vesk::String> problem = checkLeftovers(*chosen, chosen->remaining()))
        return usageError(*problem);

    const bool interactive = Progress::isInteractive();
    // The commands report every error they know; anything else still ends with a message and a
    // status instead of an abort.
    try
    {
        if (chosen == &generateCommand)
        {
            if (std::optional<Vesk::String> problem = firstProblem(
                    {checkValues(generateCommand, generate),
                     checkOutputFolder(generateCommand, generate.outputFolder,
                                       " (--json prints the manifest on standard output)")}))
                return usageError(*problem);
            if (raw.writeDepfile && generate.depfile.empty())
                generate.depfile =
                    (std::filesystem::path(generate.outputFolder) / "manifest.json.d").string();
            generate.progress = interactive;
            return runGenerate(generate, std::cout, std::cerr);
        }
        if (chosen == &compareCommand)
        {
            if (std::optional<Vesk::String> problem = firstProblem(
                    {checkValues(compareCommand, compare), checkImageValues(raw, compare),
                     checkOutputFolder(compareCommand, compare.outputFolder,
                                       " (--json prints the report on standard output)")}))
                return usageError(*problem);
            compare.progress = interactive;
            return runCompare(compare, std::cout, std::cerr);
        }
        if (chosen == &renderCommand)
        {
            if (std::optional<Vesk::String> problem =
                    firstProblem({checkValues(renderCommand, render), checkImageValues(raw, render),
                                  checkOutputFolder(renderCommand, render.outputFolder, "")}))
                return usageError(*problem);
            render.progress = interactive;
            return runRender(render, std::cout, std::cerr);
        }
        if (std::optional<Vesk::String> problem = checkValues(exportCommand, exportOptions))
            return usageError(*problem);
        if (exportOptions.outputFile.empty())
            return usageError("export needs --out FILE (-o FILE; -o - writes standard output)");
        exportOptions.progress = interactive;
        return runExport(exportOptions, std::cout, std::cerr);
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "vantle: out of memory\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "vantle: internal error: " << e.what() << "\n";
    }
    return EXIT_BAD_INPUT;
}
