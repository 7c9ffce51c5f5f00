// vantle: generates the shader programs of fixed-function materials and compares what they
// draw with the fixed-function reference.
//
//   vantle generate [--lang glsl|cg|hlsl] [--scheme NAME] [--packing relaxed|moderate|tight]
//                   [--cache DIR] [--out DIR] [--json] MATERIAL_FILE...
//   vantle compare  [--lang ...] [--scene SCENE_FILE] [--size WxH] [--out DIR] [--json]
//                   MATERIAL_FILE...
//   vantle render   [--lang ...] [--scene SCENE_FILE] [--size WxH] [--out DIR] MATERIAL_FILE...
//   vantle export   MATERIAL_FILE... --out FILE
//
// Every command takes --resources DIR (repeatable) for further resource locations, --media DIR
// for another media folder and --verbose for the engine's log. Exit status: 0 all passed, 1 a
// comparison failed, 2 bad input (see VantleCommands.h).

#include "VantleCommands.h"
#include "VantleProgress.h"
#include "VantleSession.h"
#include "VantleVersion.h"

#include "VeskShaderGenerator.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>

using namespace Vesk::Vantle::Tools;

namespace
{
// Parses the command line into one options structure per subcommand and hands the chosen one to
// its run function, whose result becomes the exit status. The parser holds references to these
// structures and to the size strings, so they are declared in main and outlive the parse. Sizes
// take two steps: a validator rejects bad text during parsing, and main converts the accepted text
// again before the command runs. Argument errors and exceptions that reach main's handlers end in
// EXIT_BAD_INPUT.
const std::vector<std::string> kLanguages{"glsl", "cg", "hlsl"};
const std::vector<std::string> kPackings{"relaxed", "moderate", "tight"};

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

// Binds the options by reference, so the structure must stay alive until the parse is done. It
// takes the shared CommonOptions part, which lets the four subcommands register the same three
// options.
void addCommon(CLI::App& command, CommonOptions& options)
{
    // One folder per occurrence: a repeatable option that took every word after it would
    // swallow the material files that follow.
    command
        .add_option("--resources", options.resourceFolders,
                    "Further folder to find textures and scripts in (repeatable, one folder each)")
        ->allow_extra_args(false)
        ->default_str("none");
    // default_str changes only the help text. Without --media the bound member keeps its own
    // value, and the folder shown is worked out here, at registration.
    command
        .add_option("--media", options.mediaFolder,
                    "Media folder with VantleLib, Textures and Scenes (also: environment "
                    "variable " +
                        Vesk::String(kMediaEnvironmentVariable) + ")")
        ->default_str(defaultMediaFolder());
    command.add_flag("--verbose", options.verbose, "Print the engine's log on standard error");
}

/// --size WxH into width and height.
void addSizeOption(CLI::App& command, std::string& size, Vesk::uint32& width, Vesk::uint32& height)
{
    // capture_default_str copies the current text into the help, so size must hold its default
    // before this call. The validator keeps references to the caller's width and height, which
    // must also outlive the parse.
    command.add_option("--size", size, "Size of the images, WxH")
        ->capture_default_str()
        ->check(CLI::Validator(
            [&](std::string& text)
            {
                // An empty string tells CLI11 that the value is valid; other text is the error it
                // reports.
                return parseSize(text, width, height)
                           ? std::string()
                           : "expected WxH with sides 1 to 4096, got '" + text + "'";
            },
            "WxH"));
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"vantle: shader programs for fixed-function materials, compared with the "
                 "fixed-function reference"};
    // Exactly one subcommand must be given, which lets the dispatch below treat export as the case
    // that remains.
    app.require_subcommand(1);
    app.set_version_flag("--version", "vantle " VANTLE_VERSION_STRING);

    GenerateOptions generate;
    CLI::App* generateCommand = app.add_subcommand(
        "generate", "Validate every material in the destination scheme and write each GPU "
                    "program's source and a manifest");
    // IsMember compares exactly, so "GLSL" is an argument error and never reaches the command.
    generateCommand->add_option("--lang", generate.language, "Language of the programs")
        ->check(CLI::IsMember(kLanguages))
        ->capture_default_str();
    // The scheme named here is for the help only; nothing is stored in generate.scheme unless the
    // option is given.
    generateCommand->add_option("--scheme", generate.scheme, "Destination scheme")
        ->default_str(Vesk::Vantle::ShaderGenerator::DEFAULT_SCHEME_NAME);
    generateCommand->add_option("--packing", generate.packing, "Vertex output packing")
        ->check(CLI::IsMember(kPackings))
        ->capture_default_str();
    generateCommand
        ->add_option("--cache", generate.cacheFolder,
                     "Folder the generator caches program sources in")
        ->default_str("none");
    generateCommand->add_option("--out", generate.outputFolder, "Output folder")
        ->capture_default_str();
    generateCommand
        ->add_option("--scene", generate.sceneFile,
                     "Scene whose lights the programs are generated for")
        ->default_str("Scenes/Default.scene of the media folder");
    generateCommand->add_flag("--json", generate.json, "Print the manifest as JSON");
    addCommon(*generateCommand, generate);
    generateCommand->add_option("MATERIAL_FILE", generate.materialFiles, "Material scripts")
        ->required();

    CompareOptions compare;
    std::string size = "256x256";
    CLI::App* compareCommand = app.add_subcommand(
        "compare", "Render every material with the fixed-function reference and with its "
                   "generated technique, write the images and compare them");
    compareCommand->add_option("--lang", compare.language, "Language of the programs")
        ->check(CLI::IsMember(kLanguages))
        ->capture_default_str();
    compareCommand->add_option("--scene", compare.sceneFile, "Scene script")
        ->default_str("Scenes/Default.scene of the media folder");
    addSizeOption(*compareCommand, size, compare.width, compare.height);
    compareCommand->add_option("--out", compare.outputFolder, "Output folder for the images")
        ->capture_default_str();
    compareCommand->add_flag("--json", compare.json, "Print the report as one JSON document");
    addCommon(*compareCommand, compare);
    compareCommand->add_option("MATERIAL_FILE", compare.materialFiles, "Material scripts")
        ->required();

    RenderOptions render;
    // Separate from compare's string because each --size option writes to the variable it was
    // bound to.
    std::string renderSize = "256x256";
    CLI::App* renderCommand = app.add_subcommand(
        "render", "Render every material in the scene through its generated programs alone "
                  "and write the images (for stages without a fixed-function equivalent, such "
                  "as shadows received in the programs: scene blocks take a shadows block, see "
                  "the README)");
    renderCommand->add_option("--lang", render.language, "Language of the programs")
        ->check(CLI::IsMember(kLanguages))
        ->capture_default_str();
    renderCommand->add_option("--scene", render.sceneFile, "Scene script")
        ->default_str("Scenes/Default.scene of the media folder");
    addSizeOption(*renderCommand, renderSize, render.width, render.height);
    renderCommand->add_option("--out", render.outputFolder, "Output folder for the images")
        ->capture_default_str();
    addCommon(*renderCommand, render);
    renderCommand->add_option("MATERIAL_FILE", render.materialFiles, "Material scripts")
        ->required();

    ExportOptions exportOptions;
    CLI::App* exportCommand = app.add_subcommand(
        "export", "Write the materials of the files, with the generator's script section, "
                  "into one material script");
    exportCommand->add_option("MATERIAL_FILE", exportOptions.materialFiles, "Material scripts")
        ->required();
    exportCommand->add_option("--out", exportOptions.outputFile, "Material script to write")
        ->required();
    addCommon(*exportCommand, exportOptions);

    try
    {
        // Also throws for --help and --version, as ParseErrors whose exit code is 0. app.exit
        // prints the help, version or error text and returns the code; CLI11's own nonzero codes
        // are then folded into EXIT_BAD_INPUT.
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        // Help is a success; every argument mistake is bad input.
        return app.exit(e) == 0 ? EXIT_ALL_PASSED : EXIT_BAD_INPUT;
    }

    const bool interactive = Progress::isInteractive();
    // The commands report every error they know; anything else still ends with a message and a
    // status instead of an abort.
    try
    {
        if (generateCommand->parsed())
        {
            generate.progress = interactive;
            return runGenerate(generate, std::cout, std::cerr);
        }
        if (compareCommand->parsed())
        {
            // The validator runs only when --size is given. Without it, this call is what turns
            // the default "256x256" into width and height; with it, the same numbers are stored
            // again. The result can be ignored because the text is either that default or already
            // accepted.
            parseSize(size, compare.width, compare.height);
            compare.progress = interactive;
            return runCompare(compare, std::cout, std::cerr);
        }
        if (renderCommand->parsed())
        {
            // As for compare, this puts the default size in place when no --size was given.
            parseSize(renderSize, render.width, render.height);
            render.progress = interactive;
            return runRender(render, std::cout, std::cerr);
        }
        // Neither of the three checks above matched, so the one required subcommand is export.
        exportOptions.progress = interactive;
        return runExport(exportOptions, std::cout, std::cerr);
    }
    catch (const std::bad_alloc&)
    {
        // Caught ahead of std::exception, its base class, and reported with a fixed text that
        // needs no string to be built.
        std::cerr << "vantle: out of memory\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "vantle: internal error: " << e.what() << "\n";
    }
    // Reached only from the two handlers above, since each path through the try block returns.
    return EXIT_BAD_INPUT;
}
