/*
 * Turns program source text into the list of constants a program exposes, and decides whether a
 * compile succeeds, without running a compiler. parseUniforms first has globalStatements reduce
 * the text to its global statements, then finds the type word through typeFromWord and leaves the
 * names after it to addDeclarators. The language passed in picks the type table and the
 * declaration rules, so the same text can yield different constants in GLSL and in Cg. A program
 * reaches back to its render system only for injected errors; otherwise a compile fails on an
 * #error line alone.
 */
#include "VeskNullGpuProgram.h"

#include "VeskNullRenderSystem.h"
#include "VeskStringUtil.h"

#include <cctype>
#include <sstream>

namespace Vesk
{
namespace
{
// One table row: the exact spelling in source text and the constant type it yields.
struct TypeWord
{
    const char* word;
    GpuConstantType type;
};

// typeFromWord compares these words case-sensitively. A word that is absent, such as bool, makes
// parseUniforms drop the whole declaration rather than fail.
const TypeWord GlslTypeWords[] = {
    {"float", GCT_FLOAT1},
    {"vec2", GCT_FLOAT2},
    {"vec3", GCT_FLOAT3},
    {"vec4", GCT_FLOAT4},
    {"sampler1D", GCT_SAMPLER1D},
    {"sampler2D", GCT_SAMPLER2D},
    {"sampler3D", GCT_SAMPLER3D},
    {"samplerCube", GCT_SAMPLERCUBE},
    {"sampler1DShadow", GCT_SAMPLER1DSHADOW},
    {"sampler2DShadow", GCT_SAMPLER2DSHADOW},
    {"mat2", GCT_MATRIX_2X2},
    {"mat2x2", GCT_MATRIX_2X2},
    {"mat2x3", GCT_MATRIX_2X3},
    {"mat2x4", GCT_MATRIX_2X4},
    {"mat3x2", GCT_MATRIX_3X2},
    {"mat3", GCT_MATRIX_3X3},
    {"mat3x3", GCT_MATRIX_3X3},
    {"mat3x4", GCT_MATRIX_3X4},
    {"mat4x2", GCT_MATRIX_4X2},
    {"mat4x3", GCT_MATRIX_4X3},
    {"mat4", GCT_MATRIX_4X4},
    {"mat4x4", GCT_MATRIX_4X4},
    {"int", GCT_INT1},
    {"ivec2", GCT_INT2},
    {"ivec3", GCT_INT3},
    {"ivec4", GCT_INT4},
};
// Adding or removing a row means changing this count as well, or the build stops here.
static_assert(sizeof(GlslTypeWords) / sizeof(GlslTypeWords[0]) == 26,
              "every GLSL type word of a constant type, with the square matrix aliases");

// Shared by every language outside the GLSL family. Spellings differ between the tables in case
// too: samplerCUBE here, samplerCube in GLSL.
const TypeWord CgTypeWords[] = {
    {"float", GCT_FLOAT1},        {"float2", GCT_FLOAT2},
    {"float3", GCT_FLOAT3},       {"float4", GCT_FLOAT4},
    {"sampler1D", GCT_SAMPLER1D}, {"sampler2D", GCT_SAMPLER2D},
    {"sampler3D", GCT_SAMPLER3D}, {"samplerCUBE", GCT_SAMPLERCUBE},
    {"float2x2", GCT_MATRIX_2X2}, {"float2x3", GCT_MATRIX_2X3},
    {"float2x4", GCT_MATRIX_2X4}, {"float3x2", GCT_MATRIX_3X2},
    {"float3x3", GCT_MATRIX_3X3}, {"float3x4", GCT_MATRIX_3X4},
    {"float4x2", GCT_MATRIX_4X2}, {"float4x3", GCT_MATRIX_4X3},
    {"float4x4", GCT_MATRIX_4X4}, {"int", GCT_INT1},
    {"int2", GCT_INT2},           {"int3", GCT_INT3},
    {"int4", GCT_INT4},
};
static_assert(sizeof(CgTypeWords) / sizeof(CgTypeWords[0]) == 21,
              "the type words the Cg and HLSL writers emit");

/// GLSL qualifiers that may stand between `uniform` and the type.
bool isGlslQualifier(const String& word)
{
    return word == "lowp" || word == "mediump" || word == "highp" || word == "layout";
}

/// The source without comments, preprocessor lines and function bodies: one entry per
/// global statement (text up to a ';' at brace depth 0).
StringVector globalStatements(const String& source)
{
    StringVector statements;
    String current;
    // Number of braces open at this point; text is collected only while it is 0.
    int depth = 0;
    // True while only blanks have been seen since the last newline, so an indented '#' still
    // starts a preprocessor line.
    bool lineStart = true;
    for (size_t i = 0; i < source.size(); ++i)
    {
        char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/')
        {
            // Stops on the newline, which the loop's own increment then skips. The newline branch
            // below never sees it, so lineStart has to be set here.
            while (i < source.size() && source[i] != '\n')
                ++i;
            lineStart = true;
            current += ' ';
            continue;
        }
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '*')
        {
            size_t end = source.find("*/", i + 2);
            // Leaves i on the closing slash for the loop to step over. An unterminated comment
            // moves i to the end of the text and finishes the scan.
            i = end == String::npos ? source.size() : end + 1;
            current += ' ';
            continue;
        }
        if (lineStart && c == '#')
        {
            while (i < source.size() && source[i] != '\n')
                ++i;
            // lineStart is still true here, so several directives in a row are all skipped.
            continue;
        }
        if (c == '\n')
            lineStart = true;
        else if (!std::isspace(static_cast<unsigned char>(c)))
            lineStart = false;

        if (c == '{')
        {
            // A function body or a struct: what came before it is no declaration.
            if (depth++ == 0)
                current.clear();
        }
        else if (c == '}')
        {
            // A stray closing brace is ignored; going below 0 would stop text from being collected
            // at global scope.
            if (depth > 0)
                --depth;
        }
        else if (depth == 0)
        {
            if (c == ';')
            {
                // The ';' itself is not stored. The one after a struct's closing brace gives an
                // empty statement, which parseUniforms skips for having too few words.
                statements.push_back(current);
                current.clear();
            }
            else
            {
                current += c;
            }
        }
    }
    // Text after the last ';' is dropped, since it never became a complete statement.
    return statements;
}

/// Splits "a, b[4] : register(s0)" into names with array sizes; semantics are dropped.
void addDeclarators(const String& declarators, GpuConstantType type,
                    std::vector<NullGpuProgram::UniformDeclaration>& out)
{
    for (String part : StringUtil::split(declarators, ","))
    {
        // The semantic is cut before the bracket is looked for, so "b[4] : register(s0)" is
        // reduced to "b[4] " first.
        size_t colon = part.find(':');
        if (colon != String::npos)
            part = part.substr(0, colon);
        size_t assign = part.find('=');
        if (assign != String::npos)
            part = part.substr(0, assign);
        size_t arraySize = 1;
        size_t bracket = part.find('[');
        if (bracket != String::npos)
        {
            std::istringstream size(part.substr(bracket + 1));
            // Reads the leading number and stops at the bracket: "4]" gives 4. A named size such
            // as "[N]", or an empty "[]", fails to parse and counts as 1, as does an explicit 0.
            size >> arraySize;
            if (!size || arraySize == 0)
                arraySize = 1;
            part = part.substr(0, bracket);
        }
        StringVector words = StringUtil::split(part);
        // Anything but a single word left over is not a plain name and is skipped without
        // affecting the other names in the list.
        if (words.size() == 1)
            out.push_back({words[0], type, arraySize});
    }
}
} // namespace

bool NullGpuProgram::isGlslFamily(const String& language)
{
    // GLSL text of every version; "spirv" programs are GLSL 4.50 text too.
    return language == "glsl" || language == "glsl330" || language == "glsles300" ||
           language == "glsles100" || language == "spirv";
}

// Linear search of the table for the language; GCT_UNKNOWN tells the caller to ignore the
// declaration.
GpuConstantType NullGpuProgram::typeFromWord(const String& word, const String& language)
{
    if (isGlslFamily(language))
    {
        for (const TypeWord& t : GlslTypeWords)
            if (word == t.word)
                return t.type;
        return GCT_UNKNOWN;
    }
    for (const TypeWord& t : CgTypeWords)
        if (word == t.word)
            return t.type;
    return GCT_UNKNOWN;
}

// Works statement by statement and skips whatever it can't read, so malformed source gives fewer
// uniforms, not an error. Names are not checked for duplicates.
std::vector<NullGpuProgram::UniformDeclaration>
NullGpuProgram::parseUniforms(const String& source, const String& language)
{
    std::vector<UniformDeclaration> uniforms;
    const bool glsl = isGlslFamily(language);
    for (String statement : globalStatements(source))
    {
        // layout(binding = 2) uniform sampler2D ...: the qualifier's parentheses go first.
        const String::size_type start = statement.find_first_not_of(" \t\r\n");
        // "layout(binding = 2) uniform sampler2D tex" becomes " uniform sampler2D tex". Without
        // this, the parenthesis test below would discard the declaration.
        if (glsl && start != String::npos && statement.compare(start, 6, "layout") == 0 &&
            statement.find(')', start) != String::npos)
            statement.erase(0, statement.find(')', start) + 1);
        // Parentheses are accepted when the statement has a register binding, as in "float4 tint :
        // register(c0)".
        if (statement.find('(') != String::npos && statement.find("register") == String::npos)
            continue; // a prototype, or a GLSL layout qualifier we do not read
        StringVector words = StringUtil::split(statement, "\t\n\r ");
        size_t w = 0;
        if (glsl)
        {
            // Inputs, outputs and plain globals are left out here, because in GLSL the keyword is
            // mandatory for a parameter.
            if (words.empty() || words[0] != "uniform")
                continue;
            ++w;
            // Moves past precision words: in "uniform highp vec4 tint" w goes from 1 to 2, the
            // index of vec4.
            while (w < words.size() && isGlslQualifier(words[w]))
                ++w;
        }
        else
        {
            if (!words.empty() && (words[0] == "static" || words[0] == "const" ||
                                   words[0] == "struct" || words[0] == "typedef"))
                continue;
            if (!words.empty() && words[0] == "uniform")
                ++w;
        }
        // A type and at least one word after it are needed; this also guards the index on the next
        // line.
        if (w + 1 >= words.size())
            continue;
        GpuConstantType type = typeFromWord(words[w], language);
        if (type == GCT_UNKNOWN)
            continue;
        // Re-join the rest: declarators may hold blanks ("a, b", "x : register(s0)").
        String rest;
        // For "float4 a, b[2]" the words after the type are "a," and "b[2]", giving "a, b[2] ",
        // which addDeclarators splits again at the commas.
        for (size_t i = w + 1; i < words.size(); ++i)
            rest += words[i] + " ";
        addDeclarators(rest, type, uniforms);
    }
    return uniforms;
}

NullGpuProgram::NullGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                               const String& group, bool isManual,
                               const NullRenderSystem* renderSystem)
    : HighLevelGpuProgram(creator, name, handle, group, isManual), mRenderSystem(renderSystem)
{
}

NullGpuProgram::~NullGpuProgram() = default;

// An injected error wins over the source and its log is passed on unchanged. The lookup happens on
// each compile, so an error injected after the program was created still takes effect. On success
// log is left untouched.
bool NullGpuProgram::compileImpl(String& log)
{
    if (mRenderSystem)
        if (const String* injected = mRenderSystem->_getInjectedCompileError(getName()))
        {
            log = *injected;
            return false;
        }
    std::istringstream lines(mSource);
    String line;
    // Lines are numbered from 1, as in compiler messages.
    for (size_t number = 1; std::getline(lines, line); ++number)
    {
        size_t first = line.find_first_not_of(" \t");
        if (first != String::npos && line.compare(first, 6, "#error") == 0)
        {
            log = getName() + "(" + std::to_string(number) +
                  "): error: " + line.substr(first + std::min<size_t>(line.size() - first, 7));
            return false;
        }
    }
    return true;
}

void NullGpuProgram::buildConstantDefinitions()
{
    // Clearing first keeps constants of an earlier source from surviving a rebuild.
    clearConstantDefinitions();
    for (const UniformDeclaration& uniform : parseUniforms(mSource, getLanguage()))
        addConstantDefinition(uniform.name, uniform.type, uniform.arraySize);
}

NullGpuProgramFactory::NullGpuProgramFactory(const String& language,
                                             const NullRenderSystem* renderSystem)
    : mLanguage(language), mRenderSystem(renderSystem)
{
}

HighLevelGpuProgram* NullGpuProgramFactory::create(ResourceManager* creator, const String& name,
                                                   ResourceHandle handle, const String& group,
                                                   bool isManual)
{
    // The render system is handed on so that the program can look up its injected errors; the
    // factory keeps no pointer to what it creates.
    return new NullGpuProgram(creator, name, handle, group, isManual, mRenderSystem);
}
} // namespace Vesk
