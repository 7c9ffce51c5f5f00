/*
 * Turns GLSL text into a checked SPIR-V module plus the reflection a GL program needs to bind its
 * parameters. compileGLSLToSPIRV drives the steps in order: glslang makes the words, spirv-val
 * checks them, and reflect then reads uniforms and vertex input locations out of them. A step that
 * fails ends the run, so reflection sees just words that passed validation. Each step reports
 * through a text, which ends up in the caller's log along with the program name and source.
 */
#include "VeskGLSPIRVCompiler.h"

#include "VeskGLSLProgramObject.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv_cross.hpp>

namespace Vesk
{
namespace
{
// Parses, links and translates one stage. On failure `log` holds glslang's messages and `words` is
// left as it was. A type other than GPT_FRAGMENT_PROGRAM is compiled as a vertex shader. The 450
// given to parse is the default for a source without a #version line.
bool compileToWords(GpuProgramType type, const String& name, const String& source,
                    std::vector<uint32>& words, String& log)
{
    initialiseGlslang();
    const EShLanguage stage = type == GPT_FRAGMENT_PROGRAM ? EShLangFragment : EShLangVertex;
    glslang::TShader shader(stage);
    const char* text = source.c_str();
    const int length = int(source.size());
    const char* sourceName = name.c_str();
    shader.setStringsWithLengthsAndNames(&text, &length, &sourceName, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientOpenGL, 450);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Loose uniforms and varyings without a location get one (SPIR-V has no names to link by).
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    const auto messages = EShMessages(EShMsgSpvRules);
    if (!shader.parse(GetDefaultResources(), 450, false, messages))
    {
        log = "glslang: " + String(shader.getInfoLog()) + shader.getInfoDebugLog();
        return false;
    }
    // Declared after the shader so that it is destroyed first: glslang requires a linked program
    // to go before its shaders.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO carries out the automatic location and binding mapping asked for above; reflect skips
    // variables that have no location.
    if (!program.link(messages) || !program.mapIO())
    {
        log = "glslang: " + String(program.getInfoLog()) + program.getInfoDebugLog();
        return false;
    }
    glslang::SpvOptions options;
    // The names stay: they are what binds the parameters.
    options.disableOptimizer = true;
    spv::SpvBuildLogger logger;
    std::vector<unsigned int> spirv;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &logger, &options);
    if (spirv.empty())
    {
        log = "glslang: " + logger.getAllMessages();
        return false;
    }
    words.assign(spirv.begin(), spirv.end());
    return true;
}

// Maps a reflected type to the engine's constant type, or to GCT_UNKNOWN, which makes reflect drop
// the uniform. Vectors are found by adding to the one-component value, so GCT_INT1 and GCT_FLOAT1
// must each be followed by their 2, 3 and 4 component forms: a vec3 has 3 rows and 1 column and
// gives GCT_FLOAT1 + 2.
GpuConstantType toConstantType(const spirv_cross::SPIRType& type)
{
    using spirv_cross::SPIRType;
    if (type.basetype == SPIRType::SampledImage)
    {
        switch (type.image.dim)
        {
        case spv::Dim1D:
            return type.image.depth ? GCT_SAMPLER1DSHADOW : GCT_SAMPLER1D;
        case spv::Dim2D:
            return type.image.depth ? GCT_SAMPLER2DSHADOW : GCT_SAMPLER2D;
        case spv::Dim3D:
            return GCT_SAMPLER3D;
        case spv::DimCube:
            return GCT_SAMPLERCUBE;
        default:
            return GCT_UNKNOWN;
        }
    }
    const unsigned int rows = type.vecsize;
    const unsigned int columns = type.columns;
    if (type.basetype == SPIRType::Int || type.basetype == SPIRType::Boolean)
        return columns == 1 && rows >= 1 && rows <= 4 ? GpuConstantType(GCT_INT1 + rows - 1)
                                                      : GCT_UNKNOWN;
    if (type.basetype != SPIRType::Float)
        return GCT_UNKNOWN;
    if (columns == 1)
        return rows >= 1 && rows <= 4 ? GpuConstantType(GCT_FLOAT1 + rows - 1) : GCT_UNKNOWN;
    // GL's matCxR: C columns of R rows, as the engine's GCT_MATRIX_CXR.
    static const GpuConstantType kMatrices[3][3] = {
        {GCT_MATRIX_2X2, GCT_MATRIX_2X3, GCT_MATRIX_2X4},
        {GCT_MATRIX_3X2, GCT_MATRIX_3X3, GCT_MATRIX_3X4},
        {GCT_MATRIX_4X2, GCT_MATRIX_4X3, GCT_MATRIX_4X4}};
    if (columns < 2 || columns > 4 || rows < 2 || rows > 4)
        return GCT_UNKNOWN;
    // Sizes start at 2, hence the offsets: a mat3x4 has 3 columns of 4 rows and takes
    // kMatrices[1][2], GCT_MATRIX_3X4.
    return kMatrices[columns - 2][rows - 2];
}

// Fills inputLocations and uniforms from module.words, which must already be valid SPIR-V. Both
// are added to, so the module has to start out empty.
void reflect(GpuProgramType type, SPIRVModule& module)
{
    spirv_cross::Compiler compiler(std::vector<uint32_t>(module.words.begin(), module.words.end()));
    for (const spirv_cross::VariableID id : compiler.get_active_interface_variables())
    {
        const spv::StorageClass storage = compiler.get_storage_class(id);
        if (storage == spv::StorageClassInput && type == GPT_VERTEX_PROGRAM &&
            !compiler.has_decoration(id, spv::DecorationBuiltIn) &&
            compiler.has_decoration(id, spv::DecorationLocation))
        {
            // One bit per attribute location: inputs at 0, 2 and 3 give binary 1101, or 13. The
            // range check also keeps the shift inside the mask.
            const uint32 location = compiler.get_decoration(id, spv::DecorationLocation);
            if (location < GLSL_ATTRIBUTE_COUNT)
                module.inputLocations |= 1u << location;
            continue;
        }
        // Loose uniforms and samplers have the UniformConstant class. Uniform blocks have another
        // class and are passed over here, as are outputs and fragment inputs.
        if (storage != spv::StorageClassUniformConstant ||
            !compiler.has_decoration(id, spv::DecorationLocation))
            continue;
        const spirv_cross::SPIRType& variableType = compiler.get_type_from_variable(id);
        SPIRVUniform uniform;
        uniform.name = compiler.get_name(id);
        uniform.type = toConstantType(variableType);
        uniform.location = int(compiler.get_decoration(id, spv::DecorationLocation));
        uniform.arraySize = variableType.array.empty() ? 1 : variableType.array.front();
        if (compiler.has_decoration(id, spv::DecorationBinding))
            uniform.binding = int(compiler.get_decoration(id, spv::DecorationBinding));
        if (uniform.type != GCT_UNKNOWN && !uniform.name.empty())
            module.uniforms.push_back(uniform);
    }
}
} // namespace

void initialiseGlslang()
{
    // A function-local static runs its initialiser once, even with several threads arriving
    // together, so every compile can call this first.
    static const bool initialised = glslang::InitializeProcess();
    (void)initialised;
}

// Returns an empty string for a valid module, otherwise one line per message with the index of the
// word it concerns. Messages that accompany a valid module are dropped.
String validateSPIRV(const std::vector<uint32>& words)
{
    spvtools::SpirvTools tools(SPV_ENV_OPENGL_4_5);
    String message;
    tools.SetMessageConsumer(
        [&](spv_message_level_t, const char*, const spv_position_t& position, const char* text)
        { message += "word " + std::to_string(position.index) + ": " + text + "\n"; });
    if (tools.Validate(words.data(), words.size()))
        return String();
    return message.empty() ? String("the module is not valid SPIR-V\n") : message;
}

bool compileGLSLToSPIRV(GpuProgramType type, const String& name, const String& source,
                        SPIRVModule& module, String& log)
{
    // Clears what an earlier compile left, since reflect appends. The failure path clears again,
    // so a caller gets either a complete module or an empty one.
    module = SPIRVModule();
    String problem;
    if (compileToWords(type, name, source, module.words, problem))
    {
        problem = validateSPIRV(module.words);
        if (problem.empty())
        {
            reflect(type, module);
            return true;
        }
        problem = "spirv-val: " + problem;
    }
    module = SPIRVModule();
    log = describeCompileFailure(type, name, problem, source);
    return false;
}

} // namespace Vesk
