// The GLSL library as each GLSL-family target takes it: the shipped files read by the strict
// reader and compiled by glslang in every target's version, and the definitions a
// one-translation-unit program takes (a function, its callees, every overload) from small
// fixture files.

#include "VeskShaderGLSLLibrarySource.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vesk;
using namespace Vesk::Vantle;

namespace
{
// Each name is passed to GLSLLibrarySource::forTarget, and "spirv" also switches compileLog to its
// SPIR-V setup. A target left out of this list is not covered by the compile test at the end.
const char* const kTargets[] = {"glsl", "glsl330", "glsles300", "glsles100", "spirv"};

// Library names without ".glsl", the form fileText and definitionsFor take. Nothing scans the
// media folder, so a new library is compiled by the tests only once it is listed here.
const char* const kShippedLibraries[] = {
    "FFPLib_Common",
    "FFPLib_Fog",
    "FFPLib_Lighting",
    "FFPLib_Texturing",
    "FFPLib_Transform",
    "SGXLib_IntegratedPSSM",
    "SGXLib_NormalMapLighting",
    "SGXLib_PerPixelLighting",
};

/// glslang's log for the text as a shader of the stage, empty when it compiles. SPIR-V's text
/// is compiled as OpenGL's SPIR-V takes it.
std::string compileLog(const std::string& language, const std::string& text, EShLanguage stage)
{
    glslang::TShader shader(stage);
    const char* source = text.c_str();
    // glslang keeps the pointer and does not copy the characters, so `source` and `text` have to
    // stay alive until parse returns.
    shader.setStrings(&source, 1);
    EShMessages messages = EShMsgDefault;
    if (language == "spirv")
    {
        shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientOpenGL, 100);
        shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
        shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
        messages = static_cast<EShMessages>(EShMsgSpvRules);
    }
    // The 100 is a default version that counts only for text without a #version line; otherwise
    // the text's own line decides. Parsing alone is enough and linking would fail, because library
    // text has no main. On success the log is dropped, so a warning by itself fails no test.
    if (shader.parse(GetDefaultResources(), 100, false, messages))
        return "";
    return shader.getInfoLog();
}

// Puts a line number before each line so that the lines glslang's log names can be found in a
// failure message: "a\nb" becomes "1: a\n2: b\n".
std::string numbered(const std::string& text)
{
    std::string out;
    int line = 1;
    size_t start = 0;
    while (start < text.size())
    {
        // A last line without a newline makes find return npos; the clamp to the text's size then
        // takes the rest, and `start` moves past the end and stops the loop.
        const size_t end = std::min(text.find('\n', start), text.size());
        out += std::to_string(line++) + ": " + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return out;
}

class GLSLLibrarySourceTest : public ::testing::Test
{
protected:
    // glslang needs its process-wide setup before the first TShader is made, so it is done once
    // for the suite and not in SetUp.
    static void SetUpTestSuite() { glslang::InitializeProcess(); }
    static void TearDownTestSuite() { glslang::FinalizeProcess(); }

    void SetUp() override
    {
        // The test's own name is part of the folder name, so two tests of this suite running at
        // once do not write or delete each other's fixtures.
        mFixtures = std::filesystem::temp_directory_path() /
                    ("vantle-glsl-library-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(mFixtures);
        mGroups.createResourceGroup("Fixtures");
        // The location is registered while the folder is still empty. The tests write their files
        // afterwards and count on the group finding them by name.
        mGroups.addResourceLocation(mFixtures.string(), "FileSystem", "Fixtures");
        // No group is named here, so the shipped libraries land in the default group, apart from
        // the fixtures.
        mGroups.addResourceLocation(
            (std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib").string(), "FileSystem");
    }

    void TearDown() override { std::filesystem::remove_all(mFixtures); }

    void writeFixture(const std::string& library, const std::string& text)
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so a
        // test can read the file at once. Opening it truncates, so writing the same library again
        // replaces its text.
        std::ofstream(mFixtures / (library + ".glsl")) << text;
    }

    /// Every function name a library file defines, read back from the definitions of all of
    /// them: each definition starts a line with its return type.
    static std::set<String> functionNamesOf(const String& text)
    {
        // A set, so overloads give their shared name once; definitionsFor brings all of them for
        // that name.
        std::set<String> names;
        size_t start = 0;
        while (start < text.size())
        {
            const size_t end = std::min(text.find('\n', start), text.size());
            const String line = text.substr(start, end - start);
            const size_t open = line.find('(');
            // Indented body lines, braces, comments and the #version line fail the test on the
            // first character. In "float Fix_Twice(in float x)" the "(" is at 15 and the last
            // space before it at 5, so the name is the 9 characters from 6. The cast is needed
            // because isalpha is undefined for negative char values.
            if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) &&
                open != String::npos && line.rfind(' ', open) != String::npos)
                names.insert(
                    line.substr(line.rfind(' ', open) + 1, open - line.rfind(' ', open) - 1));
            start = end + 1;
        }
        return names;
    }

    ResourceGroupManager mGroups;
    std::filesystem::path mFixtures;
};

// The text starts right after the opening parenthesis because the strict reader wants "#version
// 120" as the very first line. Changing a function here also changes the exact strings the tests
// below expect.
const char* const kFixtureLibrary = R"(#version 120
// Doubles.
float Fix_Twice(in float x)
{
    return 2.0 * x;
}

vec2 Fix_Twice(in vec2 x)
{
    return 2.0 * x;
}

/* Not called by anyone. */
float Fix_Unused(in float x) { return x; }

float Fix_Lookup(in sampler1D s, in float x)
{
    return texture1D(s, x).r;
}

float Fix_Caller(in float x)
{
    // Fix_Unused(x) in a comment is no call.
    vec2 v = Fix_Twice (vec2(x, x));
    return Fix_Twice(v.x) + Other_Helper(x);
}

// Declared below the caller, so none of its calls can be this overload.
vec3 Fix_Twice(in vec3 x)
{
    return 2.0 * x;
}
)";

// Kept in a library of its own so that Fix_Caller has a callee in another file.
const char* const kOtherLibrary = R"(#version 120
float Other_Helper(in float x)
{
    return x + 1.0;
}
)";
} // namespace

TEST_F(GLSLLibrarySourceTest, DefinitionsOfAFunctionAreItsCalleesAndEveryOverloadFirst)
{
    writeFixture("Fix", kFixtureLibrary);
    writeFixture("Other", kOtherLibrary);
    const String definitions = GLSLLibrarySource::forTarget("glsles300")
                                   .definitionsFor({"Fix", "Other"}, {"Fix_Caller"}, "Fixtures");
    // Other_Helper comes before Fix_Caller although its library is listed second, since GLSL needs
    // a function declared before its call. The space in "Fix_Twice (" still counts as a call.
    // Comments between functions are dropped, while the one inside the body stays.
    EXPECT_EQ(definitions, "float Fix_Twice(in float x)\n{\n    return 2.0 * x;\n}\n\n"
                           "vec2 Fix_Twice(in vec2 x)\n{\n    return 2.0 * x;\n}\n\n"
                           "float Other_Helper(in float x)\n{\n    return x + 1.0;\n}\n\n"
                           "float Fix_Caller(in float x)\n{\n"
                           "    // Fix_Unused(x) in a comment is no call.\n"
                           "    vec2 v = Fix_Twice (vec2(x, x));\n"
                           "    return Fix_Twice(v.x) + Other_Helper(x);\n}\n");
    // A name the program calls brings every overload.
    EXPECT_EQ(
        GLSLLibrarySource::forTarget("spirv").definitionsFor({"Fix"}, {"Fix_Twice"}, "Fixtures"),
        "float Fix_Twice(in float x)\n{\n    return 2.0 * x;\n}\n\n"
        "vec2 Fix_Twice(in vec2 x)\n{\n    return 2.0 * x;\n}\n\n"
        "vec3 Fix_Twice(in vec3 x)\n{\n    return 2.0 * x;\n}\n");
}

TEST_F(GLSLLibrarySourceTest, TargetsWithoutASamplerTypeLeaveOutTheFunctionsThatTakeIt)
{
    writeFixture("Fix", kFixtureLibrary);
    const String lookup = "float Fix_Lookup(in sampler1D s, in float x)";
    // Finding the function for "spirv" first proves the fixture holds it, so its absence below is
    // down to the target.
    EXPECT_NE(GLSLLibrarySource::forTarget("spirv")
                  .definitionsFor({"Fix"}, {"Fix_Lookup"}, "Fixtures")
                  .find(lookup),
              String::npos);
    const GLSLLibrarySource es = GLSLLibrarySource::forTarget("glsles300");
    // Reading the whole file drops the function silently; only asking for it by name, as below,
    // throws.
    EXPECT_EQ(es.fileText("Fix", "Fixtures").find(lookup), String::npos);
    try
    {
        es.definitionsFor({"Fix"}, {"Fix_Lookup"}, "Fixtures");
        FAIL() << "a function the target cannot have was written";
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_NE(e.getDescription().find(
                      "no definition of Fix_Lookup for \"glsles300\" in the libraries Fix"),
                  String::npos)
            << e.getDescription();
    }
}

TEST_F(GLSLLibrarySourceTest, GlslTakesTheFileAsItIsAndOtherTargetsTheirVersionAndPrologue)
{
    writeFixture("Other", kOtherLibrary);
    EXPECT_EQ(GLSLLibrarySource::forTarget("glsl").fileText("Other", "Fixtures"), kOtherLibrary);
    // Unread: "glsl" compiles whatever its library files hold, as it always has.
    writeFixture("Loose", "#define LOOSE 1\n");
    EXPECT_EQ(GLSLLibrarySource::forTarget("glsl").fileText("Loose", "Fixtures"),
              "#define LOOSE 1\n");
    const GLSLLibrarySource core = GLSLLibrarySource::forTarget("glsl330");
    // The find and substr cut off the "#version 120" line; everything after it must follow the new
    // version line and prologue unchanged.
    EXPECT_EQ(core.fileText("Other", "Fixtures"),
              "#version 330 core\n" + core.getPrologue() +
                  String(kOtherLibrary).substr(String(kOtherLibrary).find('\n') + 1));
}

TEST_F(GLSLLibrarySourceTest, TextTheReaderCannotParseIsNamedByFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"float f() { return 1.0; }\n",
         "Bad.glsl:1: the library file must start with the line \"#version 120\""},
        {"#version 120\n\nuniform float u;\n",
         "Bad.glsl:3: expected a function definition (a return type, a name and \"(\")"},
        {"#version 120\nfloat f(in float x);\n",
         "Bad.glsl:2: expected the body of f (the library holds definitions, not declarations)"},
        {"#version 120\n#define X 1\n", "Bad.glsl:2: expected a function definition or a comment"},
        {"#version 120\nfloat f()\n{\n#ifdef X\n}\n",
         "Bad.glsl:4: a preprocessor line in the body of f"},
        {"#version 120\nfloat f()\n{\n    return 1.0;\n",
         "Bad.glsl:3: the body of f is not closed"},
        {"#version 120\n/* open\n", "Bad.glsl:2: a comment that is not closed"},
    };
    for (const Case& c : cases)
    {
        // The same file name is reused for each case, so the text must be read afresh every time;
        // a remembered one would give the previous case's message.
        writeFixture("Bad", c.text);
        try
        {
            // No function is asked for, so the exception can come only from reading the file and
            // not from a failed lookup.
            GLSLLibrarySource::forTarget("spirv").definitionsFor({"Bad"}, {}, "Fixtures");
            ADD_FAILURE() << "read without complaint:\n" << c.text;
        }
        catch (const InvalidParametersException& e)
        {
            EXPECT_NE(e.getDescription().find(c.message), String::npos)
                << "expected: " << c.message << "\ngot: " << e.getDescription();
        }
    }
}

TEST_F(GLSLLibrarySourceTest, TargetsOutsideTheGLSLFamilyAreRefused)
{
    EXPECT_THROW(GLSLLibrarySource::forTarget("hlsl"), InvalidParametersException);
}

// Every shipped library file in every target: the whole file with the target's prologue compiles
// in both stages, and for the one-translation-unit targets so do the definitions of all its
// functions after the version line and prologue.
TEST_F(GLSLLibrarySourceTest, EveryShippedLibraryCompilesInEveryTarget)
{
    for (const char* language : kTargets)
        for (const char* library : kShippedLibraries)
        {
            // "glsl" returns the file unfiltered, so the names include functions the current
            // target leaves out. A name with no overload left in a one-translation-unit target
            // makes definitionsFor throw and fails the test.
            const String body = GLSLLibrarySource::forTarget("glsl").fileText(
                library, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            SCOPED_TRACE(std::string(language) + " " + library);
            const GLSLLibrarySource source = GLSLLibrarySource::forTarget(language);
            const String file =
                source.fileText(library, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            // The extra character compares the newline too, so a longer version line cannot pass:
            // "#version 330 core" has 17 characters and 18 are compared.
            EXPECT_EQ(
                file.compare(0, source.getVersionLine().size() + 1, source.getVersionLine() + "\n"),
                0);
            std::vector<String> texts = {file};
            if (source.isSingleTranslationUnit())
                texts.push_back(
                    source.getVersionLine() + "\n" + source.getPrologue() +
                    source.definitionsFor({library}, functionNamesOf(body),
                                          ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME));
            for (const String& text : texts)
                for (EShLanguage stage : {EShLangVertex, EShLangFragment})
                {
                    const std::string log = compileLog(language, text, stage);
                    EXPECT_EQ(log, "") << (stage == EShLangVertex ? "vertex" : "fragment") << "\n"
                                       << numbered(text);
                }
        }
}
