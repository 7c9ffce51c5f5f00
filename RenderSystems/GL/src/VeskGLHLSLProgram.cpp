#include "VeskGLHLSLProgram.h"

#include "VeskException.h"
#include "VeskGLSPIRVCompiler.h"
#include "VeskResourceGroupManager.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <cctype>
#include <list>
#include <sstream>

namespace Vesk
{
namespace
{
// Location of a vertex input by semantic: the render system's generic attribute slots.
struct SemanticSlot
{
    const char* semantic;
    unsigned int location;
};
const SemanticSlot kVertexInputSlots[] = {
    {"POSITION", GLSL_ATTRIBUTE_VERTEX},   {"NORMAL", GLSL_ATTRIBUTE_NORMAL},
    {"COLOR", GLSL_ATTRIBUTE_COLOUR},      {"TANGENT", GLSL_ATTRIBUTE_TANGENT},
    {"BINORMAL", GLSL_ATTRIBUTE_BINORMAL}, {"TEXCOORD", GLSL_ATTRIBUTE_UV0},
};
static_assert(std::size(kVertexInputSlots) == 6, "one slot per fed vertex semantic");

// Location of a vertex output and fragment input by semantic: texture coordinates first, as
// they are the most numerous, then the colours and the vectors.
const SemanticSlot kVaryingSlots[] = {
    {"TEXCOORD", 0}, {"COLOR", 16}, {"NORMAL", 18}, {"TANGENT", 19}, {"BINORMAL", 20},
};
static_assert(std::size(kVaryingSlots) == 5, "one base location per varying semantic");

// Varying locations of the renderer's GL (32 four-component slots on llvmpipe); a semantic
// beyond them, or beyond its own range (TEXCOORD0 to TEXCOORD15, COLOR0 and COLOR1), is
// refused by the translation rather than left to collide.
constexpr unsigned int kMaxVaryingLocations = 32;
constexpr unsigned int kVaryingTexcoords = 16;
constexpr unsigned int kColours = 2;

struct Semantic
{
    String name; // upper case, without the index
    unsigned int index = 0;
};

Semantic parseSemantic(const String& text)
{
    Semantic semantic;
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    for (size_t i = 0; i < digits; ++i)
        semantic.name += char(std::toupper(static_cast<unsigned char>(text[i])));
    if (digits < text.size())
        semantic.index = unsigned(std::stoul(text.substr(digits)));
    return semantic;
}

const SemanticSlot* findSlot(const SemanticSlot* begin, const SemanticSlot* end,
                             const String& semantic)
{
    for (const SemanticSlot* slot = begin; slot != end; ++slot)
        if (semantic == slot->semantic)
            return slot;
    return nullptr;
}

/// #include "NAME" through the resource groups, the including program's group first.
class ResourceIncluder : public glslang::TShader::Includer
{
public:
    explicit ResourceIncluder(const String& group) : mGroup(group) {}

    IncludeResult* includeLocal(const char* headerName, const char*, size_t) override
    {
        return open(headerName);
    }
    IncludeResult* includeSystem(const char* headerName, const char*, size_t) override
    {
        return open(headerName);
    }
    void releaseInclude(IncludeResult* result) override { delete result; }

private:
    IncludeResult* open(const char* headerName)
    {
        try
        {
            mTexts.push_back(
                ResourceGroupManager::getSingleton().openResourceAsString(headerName, mGroup));
        }
        catch (const Exception& e)
        {
            // glslang reports a null result as the include that could not be opened; the
            // reason goes into the log with it.
            mProblems << "#include \"" << headerName << "\": " << e.getDescription() << "\n";
            return nullptr;
        }
        const String& text = mTexts.back();
        return new IncludeResult(headerName, text.data(), text.size(), nullptr);
    }

public:
    String problems() const { return mProblems.str(); }

private:
    String mGroup;
    std::list<String> mTexts; // stable addresses while glslang reads them
    std::ostringstream mProblems;
};

/// HLSL source -> SPIR-V words; false with glslang's log.
bool compileToSpirv(GpuProgramType type, const String& name, const String& source,
                    const String& entryPoint, const String& group, std::vector<uint32_t>& spirv,
                    String& log)
{
    initialiseGlslang();
    const EShLanguage stage = type == GPT_FRAGMENT_PROGRAM ? EShLangFragment : EShLangVertex;
    glslang::TShader shader(stage);
    const char* text = source.c_str();
    const int length = int(source.size());
    const char* sourceName = name.c_str();
    shader.setStringsWithLengthsAndNames(&text, &length, &sourceName, 1);
    shader.setEntryPoint(entryPoint.c_str());
    shader.setSourceEntryPoint(entryPoint.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps each interface variable's semantic in the SPIR-V, where locations are chosen.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    // DX9 compatibility: the legacy sampler types (sampler2D, samplerCUBE, ...) stay distinct, so
    // overloads by sampler type resolve, and tex2D and its siblings sample them.
    const auto messages =
        EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);
    ResourceIncluder includer(group);
    if (!shader.parse(GetDefaultResources(), 100, false, messages, includer))
    {
        log = includer.problems() + shader.getInfoLog() + shader.getInfoDebugLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.mapIO())
    {
        log = program.getInfoLog() + String(program.getInfoDebugLog());
        return false;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = false;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &logger, &options);
    if (spirv.empty())
    {
        log = logger.getAllMessages();
        return false;
    }
    return true;
}

/// Gives every interface variable the location its semantic stands for; false with a log entry
/// for a semantic the renderer has no place for.
bool placeInterface(spirv_cross::CompilerGLSL& glsl, GpuProgramType type,
                    const spirv_cross::ShaderResources& resources, std::ostream& problems)
{
    bool placed = true;
    const auto place = [&](const spirv_cross::Resource& variable, bool input)
    {
        if (glsl.has_decoration(variable.id, spv::DecorationBuiltIn))
            return; // SV_ semantics are GL built-ins already
        const String text = glsl.get_decoration_string(variable.id, spv::DecorationUserSemantic);
        const Semantic semantic = parseSemantic(text);
        const bool vertex = type == GPT_VERTEX_PROGRAM;
        if (vertex && !input && semantic.name == "POSITION")
        {
            glsl.unset_decoration(variable.id, spv::DecorationLocation);
            glsl.set_decoration(variable.id, spv::DecorationBuiltIn, spv::BuiltInPosition);
            return;
        }
        unsigned int location = 0;
        bool known = false;
        if (vertex && input)
        {
            if (const SemanticSlot* slot = findSlot(std::begin(kVertexInputSlots),
                                                    std::end(kVertexInputSlots), semantic.name))
            {
                location = slot->location + semantic.index;
                const bool indexed = semantic.name == "TEXCOORD" || semantic.name == "COLOR";
                known = (indexed || semantic.index == 0) && location < GLSL_ATTRIBUTE_COUNT &&
                        (semantic.name != "COLOR" || semantic.index < kColours);
            }
        }
        else if (!vertex && !input)
        {
            known = semantic.name == "COLOR";
            location = semantic.index;
        }
        else if (const SemanticSlot* slot =
                     findSlot(std::begin(kVaryingSlots), std::end(kVaryingSlots), semantic.name))
        {
            location = slot->location + semantic.index;
            const bool inRange = semantic.name == "TEXCOORD" ? semantic.index < kVaryingTexcoords
                                 : semantic.name == "COLOR"  ? semantic.index < kColours
                                                             : semantic.index == 0;
            known = inRange && location < kMaxVaryingLocations;
        }
        if (!known)
        {
            problems << (input ? "input '" : "output '") << glsl.get_name(variable.id)
                     << "' has the semantic '" << text
                     << "', which the GL render system has no place for\n";
            placed = false;
            return;
        }
        glsl.set_decoration(variable.id, spv::DecorationLocation, location);
    };
    for (const spirv_cross::Resource& input : resources.stage_inputs)
        place(input, true);
    for (const spirv_cross::Resource& output : resources.stage_outputs)
        place(output, false);
    return placed;
}

/// HLSL programs may assign to their global constants (generated programs modulate a light's
/// colour in place when they track a vertex colour); GLSL uniforms are read-only. Each uniform
/// struct the translation declares as "uniform T vantle_globalsN;" is therefore received as
/// vantle_uniformsN and copied into a writable global vantle_globalsN when main starts, which
/// is what the code refers to. False with a log entry when the GLSL is not shaped as expected.
bool makeGlobalsWritable(String& glsl, const StringVector& numbers, std::ostream& problems)
{
    static const String mainStart = "void main()\n{\n";
    const String::size_type main = glsl.find(mainStart);
    if (!numbers.empty() && main == String::npos)
    {
        problems << "SPIRV-Cross wrote no main function that the constants can be copied in\n";
        return false;
    }
    String copies;
    for (const String& number : numbers)
        copies += "    vantle_globals" + number + " = vantle_uniforms" + number + ";\n";
    glsl.insert(main + mainStart.size(), copies);
    for (const String& number : numbers)
    {
        const String declaration = " vantle_globals" + number + ";\n";
        const String::size_type at = glsl.find(declaration);
        const String::size_type lineStart = at == String::npos ? at : glsl.rfind('\n', at) + 1;
        if (at == String::npos || glsl.compare(lineStart, 8, "uniform ") != 0)
        {
            problems << "SPIRV-Cross declared the constants vantle_globals" << number
                     << " in an unexpected form\n";
            return false;
        }
        const String type = glsl.substr(lineStart + 8, at - lineStart - 8);
        glsl.insert(at + declaration.size(), type + declaration);
        glsl.replace(at, declaration.size() - 2, " vantle_uniforms" + number);
    }
    return true;
}

} // namespace

HLSLProgram::HLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                         const String& group, bool isManual)
    : GLSLProgram(creator, name, handle, group, isManual)
{
}

bool HLSLProgram::prepareGlslSource(String& glslSource, String& log)
{
    std::vector<uint32_t> spirv;
    String compilerLog;
    if (!compileToSpirv(mType, mName, mSource, mEntryPoint, mGroup, spirv, compilerLog))
    {
        log = describeCompileFailure(mType, mName, compilerLog, mSource);
        return false;
    }
    std::ostringstream problems;
    try
    {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        spirv_cross::CompilerGLSL::Options options;
        options.version = 330;
        options.es = false;
        options.separate_shader_objects = true;
        options.enable_420pack_extension = false;
        // Plain uniforms are what the renderer introspects and uploads one by one.
        options.emit_uniform_buffer_as_plain_uniforms = true;
        glsl.set_common_options(options);

        // One GLSL sampler per texture object of programs that sample with a sampler state
        // (Texture2D.Sample): the texture unit's sampler object does the filtering.
        glsl.build_combined_image_samplers();
        const spirv_cross::ShaderResources resources = glsl.get_shader_resources();
        if (!placeInterface(glsl, mType, resources, problems))
        {
            log = describeCompileFailure(mType, mName, problems.str(), mSource);
            return false;
        }
        // Legacy samplers (sampler2D with tex2D) arrive combined already; the
        // combined ones built above are listed too and take their texture's unit below.
        for (const spirv_cross::Resource& sampler : resources.sampled_images)
            mUniformNaming.fixedSamplerUnits[glsl.get_name(sampler.id)] =
                int(glsl.get_decoration(sampler.id, spv::DecorationBinding));
        for (const spirv_cross::CombinedImageSampler& combined : glsl.get_combined_image_samplers())
        {
            const String name = glsl.get_name(combined.image_id);
            glsl.set_name(combined.combined_id, name);
            mUniformNaming.fixedSamplerUnits[name] =
                int(glsl.get_decoration(combined.image_id, spv::DecorationBinding));
        }

        // The global constant buffer becomes a uniform struct: its members keep their names.
        StringVector globalCopies;
        for (const spirv_cross::Resource& buffer : resources.uniform_buffers)
        {
            const String number = std::to_string(&buffer - resources.uniform_buffers.data());
            glsl.set_name(buffer.id, "vantle_globals" + number);
            const String uniform = "vantle_uniforms" + number;
            globalCopies.push_back(number);
            const spirv_cross::SPIRType& type = glsl.get_type(buffer.base_type_id);
            for (uint32_t member = 0; member < type.member_types.size(); ++member)
            {
                const String memberName = glsl.get_member_name(buffer.base_type_id, member);
                mUniformNaming.sourceNames[uniform + "." + memberName] = memberName;
            }
        }
        mUniformNaming.transposeMatrices = false;
        glslSource = glsl.compile();
        if (!makeGlobalsWritable(glslSource, globalCopies, problems))
        {
            log = describeCompileFailure(mType, mName, problems.str(), mSource);
            return false;
        }
    }
    catch (const spirv_cross::CompilerError& e)
    {
        log = describeCompileFailure(mType, mName, String("SPIRV-Cross: ") + e.what(), mSource);
        return false;
    }
    return true;
}

} // namespace Vesk
