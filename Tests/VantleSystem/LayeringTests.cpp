// The generator's own layers, read off its sources: a file includes only files of its layer or
// of layers below it, and nothing below the service reads the service or the program manager
// through its singleton (what a lower part needs is handed down in its GenerationContext). A new
// file fails here until it is given its layer, so the picture in docs/Architecture.md stays the
// one the code has.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum Layer
{
    /// Parameters, functions, programs: what a stage builds.
    PROGRAM_MODEL,
    /// Program text in each language, and the library text it calls.
    WRITERS,
    /// Packing before the program is made, binding after.
    PROCESSORS,
    /// The settings value and scene context handed down from a validating scheme.
    GENERATION_CONTEXT,
    /// The stage contract, render states and what the stages share.
    RENDER_STATES,
    /// The stages.
    STAGES,
    /// Programs for a target render state: naming, cache, compile.
    PROGRAM_CREATION,
    /// The service, its entries and hooks, the fixed-function builder (it works on the
    /// service's pass entries), the script section and its export.
    SERVICE
};

const char* layerName(Layer layer)
{
    switch (layer)
    {
    case PROGRAM_MODEL:
        return "program model";
    case WRITERS:
        return "writers";
    case PROCESSORS:
        return "processors";
    case GENERATION_CONTEXT:
        return "generation context";
    case RENDER_STATES:
        return "render states";
    case STAGES:
        return "stages";
    case PROGRAM_CREATION:
        return "program creation";
    case SERVICE:
        return "service";
    }
    return "?";
}

/// Every family of the generator (the file name after "VeskShader"), with its layer.
const std::map<std::string, Layer> kLayers = {
    {"Prerequisites", PROGRAM_MODEL},
    {"SourceText", PROGRAM_MODEL},
    {"Parameter", PROGRAM_MODEL},
    {"ParameterFactory", PROGRAM_MODEL},
    {"FunctionAtom", PROGRAM_MODEL},
    {"Function", PROGRAM_MODEL},
    {"Program", PROGRAM_MODEL},
    {"ProgramSet", PROGRAM_MODEL},
    {"InvocationBuilder", PROGRAM_MODEL},
    {"StageInputs", PROGRAM_MODEL},
    {"CpuProgramPool", PROGRAM_MODEL},
    {"InvocationOrder", PROGRAM_MODEL},

    {"ProgramWriter", WRITERS},
    {"ProgramWriterManager", WRITERS},
    {"CGProgramWriter", WRITERS},
    {"HLSLProgramWriter", WRITERS},
    {"GLSLProgramWriter", WRITERS},
    {"GLSLProfile", WRITERS},
    {"GLSLLibrarySource", WRITERS},

    {"ProgramProcessor", PROCESSORS},
    {"CGProgramProcessor", PROCESSORS},
    {"HLSLProgramProcessor", PROCESSORS},
    {"GLSLProgramProcessor", PROCESSORS},

    {"GenerationContext", GENERATION_CONTEXT},

    {"SubRenderState", RENDER_STATES},
    {"RenderState", RENDER_STATES},
    {"ScriptGrammar", RENDER_STATES},
    {"LightSlots", RENDER_STATES},
    {"LightCache", RENDER_STATES},

    {"LightingStage", STAGES},
    {"LightingCore", STAGES},
    {"FFPTransform", STAGES},
    {"FFPColour", STAGES},
    {"FFPLighting", STAGES},
    {"FFPTexturing", STAGES},
    {"FFPFog", STAGES},
    {"FFPAlphaTest", STAGES},
    {"ExPerPixelLighting", STAGES},
    {"ExNormalMapLighting", STAGES},
    {"ExIntegratedPSSM3", STAGES},

    {"ProgramManager", PROGRAM_CREATION},
    {"ProgramNaming", PROGRAM_CREATION},
    {"ProgramCache", PROGRAM_CREATION},
    {"ProgramCompile", PROGRAM_CREATION},

    {"Generator", SERVICE},
    {"GeneratorHooks", SERVICE},
    {"GeneratorWarmUp", SERVICE},
    {"SGScheme", SERVICE},
    {"SGTechnique", SERVICE},
    {"SGPass", SERVICE},
    {"FFPRenderStateBuilder", SERVICE},
    {"ScriptTranslator", SERVICE},
    {"MaterialSerializerListener", SERVICE},
};

struct SourceFile
{
    std::filesystem::path path;
    std::string family;
    std::string text;
};

std::vector<SourceFile> generatorSources()
{
    const std::filesystem::path root =
        std::filesystem::path(VANTLE_SOURCE_DIR) / "Components" / "VantleSystem";
    std::vector<SourceFile> files;
    for (const char* folder : {"include", "src"})
    {
        if (!std::filesystem::is_directory(root / folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(root / folder))
        {
            const std::string stem = entry.path().stem().string();
            if (!entry.is_regular_file() || stem.rfind("VeskShader", 0) != 0)
                continue;
            std::ifstream in(entry.path());
            std::ostringstream text;
            text << in.rdbuf();
            files.push_back(
                {entry.path(), stem.substr(std::string("VeskShader").size()), text.str()});
        }
    }
    return files;
}

std::string shownName(const std::filesystem::path& path)
{
    return path.parent_path().filename().string() + "/" + path.filename().string();
}

TEST(GeneratorLayering, EveryFileHasALayer)
{
    std::vector<std::string> unplaced;
    const std::vector<SourceFile> files = generatorSources();
    ASSERT_FALSE(files.empty());
    for (const SourceFile& file : files)
        if (!kLayers.count(file.family))
            unplaced.push_back(shownName(file.path));
    EXPECT_TRUE(unplaced.empty()) << "give these files a layer in kLayers (and a place in "
                                     "docs/Architecture.md): "
                                  << ::testing::PrintToString(unplaced);
}

TEST(GeneratorLayering, NoIncludeRunsBackUp)
{
    static const std::regex include(R"(#include\s+"VeskShader(\w+)\.h")");
    std::vector<std::string> upward;
    for (const SourceFile& file : generatorSources())
    {
        const auto own = kLayers.find(file.family);
        if (own == kLayers.end())
            continue;
        for (std::sregex_iterator it(file.text.begin(), file.text.end(), include), end; it != end;
             ++it)
        {
            const auto included = kLayers.find((*it)[1].str());
            if (included != kLayers.end() && included->second > own->second)
                upward.push_back(shownName(file.path) + " (" + layerName(own->second) +
                                 ") includes VeskShader" + included->first + ".h (" +
                                 layerName(included->second) + ")");
        }
    }
    EXPECT_TRUE(upward.empty()) << ::testing::PrintToString(upward);
}

TEST(GeneratorLayering, NothingBelowTheServiceReadsItsSingletons)
{
    // The program manager is read from the service only; the service from nothing below it.
    struct Singleton
    {
        std::regex read;
        Layer readableFrom;
    };
    static const Singleton kSingletons[] = {
        {std::regex(R"(\bShaderGenerator::getSingleton(Ptr)?\s*\()"), SERVICE},
        {std::regex(R"(\bProgramManager::getSingleton(Ptr)?\s*\()"), SERVICE},
    };
    std::vector<std::string> reads;
    for (const SourceFile& file : generatorSources())
    {
        const auto own = kLayers.find(file.family);
        if (own == kLayers.end())
            continue;
        for (const Singleton& singleton : kSingletons)
        {
            std::smatch match;
            if (own->second < singleton.readableFrom &&
                std::regex_search(file.text, match, singleton.read))
                reads.push_back(shownName(file.path) + ": " + match.str());
        }
    }
    EXPECT_TRUE(reads.empty()) << ::testing::PrintToString(reads);
}
} // namespace
