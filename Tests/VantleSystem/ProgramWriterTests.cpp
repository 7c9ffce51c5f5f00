// The writer framework: comment blocks, the factories and the registry of writers by language.

#include "WriterTestSupport.h"

#include "VeskShaderCGProgramWriter.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderHLSLProgramWriter.h"
#include "VeskShaderProgramWriterManager.h"

namespace WriterTests
{
namespace
{
// Ends in a newline, so blocks can be joined from it directly, while lines read back with getline
// need theirs restored before comparing.
const std::string kSeparator =
    "//-----------------------------------------------------------------------------\n";

TEST(ProgramWriterFramework, SeparatorIsSeventySevenDashesAfterTheSlashes)
{
    // Two slashes, 77 dashes and the newline make 80 characters. The first character after the
    // slashes that is no dash is therefore the newline at index 79.
    EXPECT_EQ(kSeparator.size(), 80u);
    EXPECT_EQ(kSeparator.find_first_not_of('-', 2), 79u);
}

// One program type with the label expected in its title; the type is kept as an int and cast back
// when the program is made.
struct TitleCase
{
    int programType;
    const char* label;
};

TEST(ProgramWriterFramework, ProgramTitleNamesTypeAndLanguage)
{
    const TitleCase cases[] = {
        {GPT_VERTEX_PROGRAM, "Vertex shader"},
        {GPT_FRAGMENT_PROGRAM, "Fragment shader"},
        // No writer writes geometry programs, but the title still names them.
        {GPT_GEOMETRY_PROGRAM, "Geometry shader"},
    };
    HLSLProgramWriter writer;
    for (const TitleCase& entry : cases)
    {
        // A fresh program and an empty title for every case, while the one writer is shared, so a
        // title must not depend on those written before it.
        Program program(static_cast<GpuProgramType>(entry.programType));
        std::string title;
        writer.writeProgramTitle(title, &program);

        std::istringstream lines(title);
        std::string line;
        std::vector<std::string> read;
        while (std::getline(lines, line))
            read.push_back(line);
        // Stops the test when the line count is wrong, because the checks below index all five
        // lines.
        ASSERT_EQ(read.size(), 5u) << title;
        EXPECT_EQ(read[0] + "\n", kSeparator);
        EXPECT_EQ(read[1], std::string("// Program Type: ") + entry.label);
        EXPECT_EQ(read[2], "// Language: hlsl");
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the line open.
        EXPECT_EQ(read[3].rfind("// Created by ", 0), 0u) << read[3];
        EXPECT_EQ(read[4] + "\n", kSeparator);
        // getline gives the same last line with or without a final newline, so the line checks
        // cannot tell whether it is there.
        EXPECT_EQ(title.back(), '\n');
    }
}

TEST(ProgramWriterFramework, GlobalParametersAndFunctionTitles)
{
    GLSLProgramWriter writer;
    ProgramUnderTest vs(GPT_VERTEX_PROGRAM);

    std::string uniforms;
    writer.writeUniformParametersTitle(uniforms, vs.program.get());
    EXPECT_EQ(uniforms, kSeparator + "//                         GLOBAL PARAMETERS\n" + kSeparator);

    std::string function;
    // Name and description both come from the function object passed in, here the entry point of
    // the vertex program.
    writer.writeFunctionTitle(function, vs.main);
    EXPECT_EQ(function, kSeparator +
                            "// Function Name: main\n"
                            "// Function Desc: Vertex Program Entry point\n" +
                            kSeparator);
}

TEST(ProgramWriterFramework, FactoriesMakeTheWritersOfTheirLanguage)
{
    ShaderProgramWriterCGFactory cg;
    ShaderProgramWriterHLSLFactory hlsl;
    ShaderProgramWriterGLSLFactory glsl;
    const std::pair<ProgramWriterFactory*, std::string> cases[] = {
        {&cg, "cg"}, {&hlsl, "hlsl"}, {&glsl, "glsl"}};
    for (const auto& [factory, language] : cases)
    {
        EXPECT_EQ(factory->getTargetLanguage(), language);
        // create() hands out a raw pointer that the caller must delete, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<ProgramWriter> writer(factory->create());
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->getTargetLanguage(), language);
    }
    EXPECT_EQ(CGProgramWriter::TargetLanguage, "cg");
    EXPECT_EQ(HLSLProgramWriter::TargetLanguage, "hlsl");
    EXPECT_EQ(GLSLProgramWriter::TargetLanguage, "glsl");

    std::unique_ptr<ProgramWriter> hlslWriter(hlsl.create());
    // A matching language string does not prove the class, so the dynamic type is checked as well.
    EXPECT_NE(dynamic_cast<HLSLProgramWriter*>(hlslWriter.get()), nullptr);
    std::unique_ptr<ProgramWriter> glslWriter(glsl.create());
    EXPECT_NE(dynamic_cast<GLSLProgramWriter*>(glslWriter.get()), nullptr);
}

TEST(ProgramWriterManager, IsASingletonWhileItLives)
{
    EXPECT_EQ(ProgramWriterManager::getSingletonPtr(), nullptr);
    {
        // The inner scope ends the manager's life before the last check, which shows that its
        // destructor clears the singleton pointer.
        ProgramWriterManager manager;
        EXPECT_EQ(ProgramWriterManager::getSingletonPtr(), &manager);
        EXPECT_EQ(&ProgramWriterManager::getSingleton(), &manager);
    }
    EXPECT_EQ(ProgramWriterManager::getSingletonPtr(), nullptr);
}

TEST(ProgramWriterManager, CreatesWritersOfRegisteredLanguagesOnly)
{
    ProgramWriterManager manager;
    ShaderProgramWriterCGFactory cg;
    ShaderProgramWriterGLSLFactory glsl;
    ShaderProgramWriterHLSLFactory hlsl;
    // The manager is given plain pointers to factories on the stack, so it must not delete them.
    manager.addFactory(&cg);
    manager.addFactory(&glsl);
    manager.addFactory(&hlsl);

    for (const char* language : {"cg", "glsl", "hlsl"})
    {
        EXPECT_TRUE(manager.isLanguageSupported(language));
        // The caller owns the new writer, as with a factory's own create().
        std::unique_ptr<ProgramWriter> writer(manager.createProgramWriter(language));
        EXPECT_EQ(writer->getTargetLanguage(), language);
    }
    // Exact, case-sensitive names.
    EXPECT_FALSE(manager.isLanguageSupported("GLSL"));
    EXPECT_FALSE(manager.isLanguageSupported("glsl "));

    manager.removeFactory(&cg);
    EXPECT_FALSE(manager.isLanguageSupported("cg"));
    // Asking for a language that is no longer registered throws instead of returning null. The
    // delete matters only if the call returns after all, so that the writer is not leaked.
    expectVeskError<ItemIdentityException>(
        [&] { delete manager.createProgramWriter("cg"); }, 5,
        "ShaderProgramWriterManager::createProgramWriter",
        "Could not create ShaderProgramWriter unknown language ",
        "Components/VantleSystem/src/VeskShaderProgramWriterManager.cpp");
}

TEST(ProgramWriterManager, ALaterFactoryReplacesAnEarlierOneOfTheSameLanguage)
{
    ProgramWriterManager manager;
    ShaderProgramWriterGLSLFactory first;
    ShaderProgramWriterGLSLFactory second;
    manager.addFactory(&first);
    // Entries are keyed by language, so the second factory takes over "glsl" without an error.
    manager.addFactory(&second);

    // The replaced factory no longer owns the entry, so removing it changes nothing.
    manager.removeFactory(&first);
    EXPECT_TRUE(manager.isLanguageSupported("glsl"));
    std::unique_ptr<ProgramWriter> writer(manager.createProgramWriter("glsl"));
    EXPECT_EQ(writer->getTargetLanguage(), "glsl");

    // Now the registered factory itself is removed and the language goes with it; the factory it
    // replaced does not come back.
    manager.removeFactory(&second);
    EXPECT_FALSE(manager.isLanguageSupported("glsl"));
}

} // namespace
} // namespace WriterTests
