// vantle-examples OUTPUT_FOLDER
//
// Builds the two worked-example programs with the program model (a vertex program that
// transforms the position by the world-view-projection matrix, a fragment program that passes
// the diffuse colour through), writes each in GLSL, Cg and HLSL into OUTPUT_FOLDER as
// WorkedExample_VS.<language> and WorkedExample_FS.<language>, and prints them.

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskShaderCGProgramWriter.h"
#include "VeskShaderFunction.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderHLSLProgramWriter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramWriterManager.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>

using namespace Vesk;
using namespace Vesk::Vantle;

namespace
{
std::unique_ptr<Program> buildVertexProgram()
{
    // The program is owned by the unique_ptr from the first line on, so it is released if a later
    // step throws. Parameters are resolved before the call that uses them, because the call's
    // operands refer to them.
    auto program = std::make_unique<Program>(GPT_VERTEX_PROGRAM);
    Function* main =
        program->createFunction("main", "Vertex Program Entry point", Function::FUNCTION_VS_MAIN);
    program->setEntryPointFunction(main);
    // The library name carries no extension or language, so one program model can be written in
    // all three languages.
    program->addDependency("FFPLib_Transform");

    UniformParameterPtr worldViewProj =
        program->resolveAutoParameterInt(GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, 0);
    // Input and output share the POSITION semantic at index 0; the content tells them apart,
    // object space going in and projective space coming out.
    ParameterPtr positionIn = main->resolveInputParameter(
        Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
    ParameterPtr positionOut = main->resolveOutputParameter(
        Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_PROJECTIVE_SPACE, GCT_FLOAT4);

    // The call names its function as text, so that name has to exist in the library added as a
    // dependency above. The operands are pushed as matrix, input, output, and the call joins main
    // only once all three are in place.
    auto* transform = new FunctionInvocation("FFP_Transform", 100, 0);
    transform->pushOperand(worldViewProj, Operand::OPSEM_IN);
    transform->pushOperand(positionIn, Operand::OPSEM_IN);
    transform->pushOperand(positionOut, Operand::OPSEM_OUT);
    main->addAtomInstace(transform);
    return program;
}

std::unique_ptr<Program> buildFragmentProgram()
{
    auto program = std::make_unique<Program>(GPT_FRAGMENT_PROGRAM);
    Function* main =
        program->createFunction("main", "Pixel Program Entry point", Function::FUNCTION_PS_MAIN);
    program->setEntryPointFunction(main);
    program->addDependency("FFPLib_Common");

    // Input and output agree in semantic, index, content and type; the assignment below is what
    // connects the two.
    ParameterPtr colourIn = main->resolveInputParameter(
        Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    ParameterPtr colourOut = main->resolveOutputParameter(
        Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);

    auto* assign = new FunctionInvocation("FFP_Assign", 100, 0);
    assign->pushOperand(colourIn, Operand::OPSEM_IN);
    assign->pushOperand(colourOut, Operand::OPSEM_OUT);
    main->addAtomInstace(assign);
    return program;
}

// Written beside the target first and renamed over it, so a failed write leaves no half file.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    // Appending with += keeps the partial file in the target's folder: out/WorkedExample_VS.glsl
    // becomes out/WorkedExample_VS.glsl.partial. The rename therefore stays within one folder.
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        // Binary mode keeps line ends as the writer produced them, and trunc discards a partial
        // file left by an earlier run.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text;
        // Closing flushes the buffered text, so a full disk may show only now. The check must come
        // after it; a file that never opened fails the same check.
        file.close();
        if (!file)
        {
            // The error_code overload keeps a failed removal from throwing in place of the message
            // below.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    std::filesystem::rename(partial, path);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vantle-examples OUTPUT_FOLDER\n";
        return 2;
    }

    try
    {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);

        // The writers ask the GPU program manager for shader-model-4 support; this device has
        // none, so the portable forms are written.
        GpuProgramManager gpuProgramManager;
        ProgramWriterManager writerManager;
        ShaderProgramWriterGLSLFactory glslFactory;
        ShaderProgramWriterCGFactory cgFactory;
        ShaderProgramWriterHLSLFactory hlslFactory;
        // The casts give the braced list a single element type, which three different factory
        // pointers could not.
        for (ProgramWriterFactory* factory : {static_cast<ProgramWriterFactory*>(&glslFactory),
                                              static_cast<ProgramWriterFactory*>(&cgFactory),
                                              static_cast<ProgramWriterFactory*>(&hlslFactory)})
            writerManager.addFactory(factory);

        const std::unique_ptr<Program> vertexProgram = buildVertexProgram();
        const std::unique_ptr<Program> fragmentProgram = buildFragmentProgram();
        // These are borrowed pointers; the two unique_ptrs above keep the programs alive through
        // the loop.
        const struct
        {
            Program* program;
            const char* suffix;
        } programs[] = {{vertexProgram.get(), "_VS"}, {fragmentProgram.get(), "_FS"}};

        // Each word serves twice, as the key of the writer and as the file extension: "cg" yields
        // WorkedExample_VS.cg and WorkedExample_FS.cg.
        for (const char* language : {"glsl", "cg", "hlsl"})
        {
            std::unique_ptr<ProgramWriter> writer(writerManager.createProgramWriter(language));
            for (const auto& entry : programs)
            {
                // The source is collected in memory so that file and console get the same text. A
                // failed write throws before that program is printed, while files finished earlier
                // stay.
                std::ostringstream source;
                writer->writeSourceCode(source, entry.program);
                const std::filesystem::path path =
                    folder / (std::string("WorkedExample") + entry.suffix + "." + language);
                writeFile(path, source.str());
                std::cout << "==> " << path.string() << " <==\n" << source.str();
            }
        }
        return 0;
    }
    catch (const Vesk::Exception& error)
    {
        std::cerr << "vantle-examples: " << error.getFullDescription() << "\n";
    }
    catch (const std::exception& error)
    {
        std::cerr << "vantle-examples: " << error.what() << "\n";
    }
    // Reached only after a handler has printed its message; a wrong argument count returned 2
    // before the try block.
    return 1;
}
