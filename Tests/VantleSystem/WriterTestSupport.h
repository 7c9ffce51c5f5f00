#pragma once
// Shared pieces of the writer tests: the worked-example programs, golden files, a fixture with
// the GPU program manager the writers ask for shader-model-4 support, exception checks and a
// runner for glslang.

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskShaderFunction.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace WriterTests
{
using namespace Vesk;
using namespace Vesk::Vantle;

/// A program whose entry function "main" is set up as the target render state does it.
struct ProgramUnderTest
{
    std::unique_ptr<Program> program;
    Function* main = nullptr;

    explicit ProgramUnderTest(GpuProgramType type) : program(std::make_unique<Program>(type))
    {
        const bool vertex = type == GPT_VERTEX_PROGRAM;
        main = program->createFunction(
            "main", vertex ? "Vertex Program Entry point" : "Pixel Program Entry point",
            vertex ? Function::FUNCTION_VS_MAIN : Function::FUNCTION_PS_MAIN);
        program->setEntryPointFunction(main);
    }

    /// Adds an invocation with the given operands (parameter, direction, mask).
    void invoke(const String& functionName, int groupOrder, int internalOrder,
                std::initializer_list<std::tuple<ParameterPtr, Operand::OpSemantic, int>> operands)
    {
        auto* invocation = new FunctionInvocation(functionName, groupOrder, internalOrder);
        for (const auto& [parameter, semantic, mask] : operands)
            invocation->pushOperand(parameter, semantic, mask);
        main->addAtomInstace(invocation);
    }
};

constexpr auto IN = Operand::OPSEM_IN;
constexpr auto OUT = Operand::OPSEM_OUT;
constexpr auto INOUT = Operand::OPSEM_INOUT;
constexpr int ALL = Operand::MASK_ALL;

/// The worked-example vertex program: position times world-view-projection matrix.
inline ProgramUnderTest workedVertexProgram()
{
    ProgramUnderTest vs(GPT_VERTEX_PROGRAM);
    vs.program->addDependency("FFPLib_Transform");
    UniformParameterPtr worldViewProj =
        vs.program->resolveAutoParameterInt(GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, 0);
    ParameterPtr positionIn = vs.main->resolveInputParameter(
        Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
    ParameterPtr positionOut = vs.main->resolveOutputParameter(
        Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_PROJECTIVE_SPACE, GCT_FLOAT4);
    vs.invoke("FFP_Transform", 100, 0,
              {{worldViewProj, IN, ALL}, {positionIn, IN, ALL}, {positionOut, OUT, ALL}});
    return vs;
}

/// The worked-example fragment program: the diffuse colour passed through.
inline ProgramUnderTest workedFragmentProgram()
{
    ProgramUnderTest fs(GPT_FRAGMENT_PROGRAM);
    fs.program->addDependency("FFPLib_Common");
    ParameterPtr colourIn = fs.main->resolveInputParameter(
        Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    ParameterPtr colourOut = fs.main->resolveOutputParameter(
        Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    fs.invoke("FFP_Assign", 100, 0, {{colourIn, IN, ALL}, {colourOut, OUT, ALL}});
    return fs;
}

inline std::string writeSource(ProgramWriter& writer, Program& program)
{
    std::ostringstream os;
    writer.writeSourceCode(os, &program);
    return os.str();
}

inline std::string readTextFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

inline std::filesystem::path goldenFile(const std::string& name)
{
    return std::filesystem::path(VANTLE_SOURCE_DIR) / "Tests" / "VantleSystem" / "golden" / name;
}

inline std::filesystem::path libraryFile(const std::string& name)
{
    return std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib" / name;
}

/// A library file as its compiler reads it: each line #include "NAME" replaced by the library
/// file NAME (a Cg or HLSL file includes the body the two languages share).
inline std::string readLibraryText(const std::string& name)
{
    const std::string directive = "#include \"";
    std::istringstream lines(readTextFile(libraryFile(name)));
    std::string text;
    for (std::string line; std::getline(lines, line);)
        text +=
            line.rfind(directive, 0) == 0
                ? readLibraryText(line.substr(directive.size(), line.size() - directive.size() - 1))
                : line + "\n";
    return text;
}

/// A fresh folder in the build tree, beside the test program, for compiler input.
inline std::filesystem::path compilerWorkFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "glslang-work" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

/// glslangValidator's options for HLSL as the GL renderer compiles it: DX9 compatibility keeps
/// the legacy sampler types apart, so the library's sampling overloads resolve.
inline const std::string kGlslangHlslOptions = "-D -V --hlsl-dx9-compatible";

/// Runs glslangValidator with the arguments (paths are quoted by the caller); returns the exit
/// status and the compiler's output in log.
inline int runGlslang(const std::filesystem::path& folder, const std::string& arguments,
                      std::string& log)
{
    const std::filesystem::path logFile = folder / "glslang.log";
    const std::string command =
        "glslangValidator " + arguments + " > '" + logFile.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    log = readTextFile(logFile);
    return status;
}

inline std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

/// Checks the type, number, source, description and file of the exception an action throws.
template <class ExceptionType, class Action>
void expectVeskError(Action&& action, int number, const std::string& source,
                     const std::string& description, const std::string& file)
{
    try
    {
        std::forward<Action>(action)();
        ADD_FAILURE() << "expected " << source << " to throw: " << description;
    }
    catch (const ExceptionType& error)
    {
        EXPECT_EQ(error.getNumber(), number);
        EXPECT_EQ(error.getSource(), source);
        EXPECT_EQ(error.getDescription(), description);
        EXPECT_EQ(error.getFile(), file);
        EXPECT_GT(error.getLine(), 0);
    }
}

/// Every writer test has a GPU program manager; shaderModel4() makes it report "vs_4_0".
class WriterTest : public ::testing::Test
{
protected:
    void shaderModel4() { mGpuProgramManager._addSupportedSyntax("vs_4_0"); }

    GpuProgramManager mGpuProgramManager;
};

} // namespace WriterTests
