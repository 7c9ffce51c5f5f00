#include "VeskShaderGLSLLibrarySource.h"

#include "VeskShaderGLSLProfile.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace Vesk::Vantle
{
/// The words one target of the GLSL family puts before the 1.20 library body. What the version
/// has (its texture types, whether it links the library as separate objects) is its GLSLProfile.
struct GLSLTargetProfile
{
    String language;
    String versionLine;
    String prologue;
};

namespace
{
/// The library body's only version: the one "glsl" compiles the files in.
const String kBodyVersionLine = "#version 120";

/// The 1.20 lookup names in versions that have one overloaded `texture` and `textureProj`.
const String kLookupMacros = "#define texture1D texture\n"
                             "#define texture2D texture\n"
                             "#define texture3D texture\n"
                             "#define textureCube texture\n"
                             "#define texture1DProj textureProj\n"
                             "#define texture2DProj textureProj\n"
                             "#define texture3DProj textureProj\n";

// ES 3.00 fragment shaders have no default float precision and no stage a default for 3D
// samplers. The library computes colours and positions alike, so it asks for full precision.
// 2D samplers default to lowp, and a lowp lookup may come back as a 16-bit float (Mesa's does):
// a shadow map's depth, rounded to 11 bits, then lies before the receiver's own depth and the
// lit surfaces shadow themselves.
const String kEs300Precision = "precision highp float;\n"
                               "precision highp int;\n"
                               "precision highp sampler2D;\n"
                               "precision highp sampler3D;\n";

// ES 1.00 offers highp in fragment shaders only where the device says so (2D samplers as in
// ES 3.00); transpose arrived in ES 3.00 (the library transposes rotations, always 3x3).
const String kEs100Prologue =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "precision highp sampler2D;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "mat3 Vantle_Transpose(in mat3 m)\n"
    "{\n"
    "    return mat3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], "
    "m[2][2]);\n"
    "}\n"
    "#define transpose Vantle_Transpose\n";

const GLSLTargetProfile kTargetProfiles[] = {
    {"glsl", kBodyVersionLine, ""},
    {"glsl330", "#version 330 core", kLookupMacros},
    {"glsles300", "#version 300 es", kEs300Precision + kLookupMacros},
    {"glsles100", "#version 100", kEs100Prologue},
    {"spirv", "#version 450", kLookupMacros},
};

/// The sampler words of the texture types a version may lack.
struct TextureTypeWord
{
    const char* samplerWord;
    bool GLSLProfile::*present;
};
const TextureTypeWord kTextureTypeWords[] = {
    {"sampler1D", &GLSLProfile::textures1D},
    {"sampler1DShadow", &GLSLProfile::textures1D},
    {"sampler3D", &GLSLProfile::textures3D},
};

bool lacksTextureTypes(const GLSLProfile& family)
{
    return !family.textures1D || !family.textures3D;
}

/// One function definition of a library file.
struct LibraryFunction
{
    String name;
    size_t documentationBegin; ///< the comment lines directly above the definition
    size_t begin;              ///< the first word of the return type
    size_t end;                ///< one past the closing brace
    StringVector signatureWords;
    StringVector calledNames; ///< every word followed by "(" in the body
};

struct LibraryFile
{
    String fileName;
    String text;
    std::vector<LibraryFunction> functions;
};

bool isWordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// A strict reader of the library's shape: after the version line, only comments and function
/// definitions. It knows no more of GLSL than it needs to find where definitions begin and end
/// and which names their bodies call.
class LibraryReader
{
public:
    LibraryReader(const String& fileName, const String& text) : mFileName(fileName), mText(text) {}

    std::vector<LibraryFunction> read()
    {
        // The version line, checked as the file was read.
        mPosition = kBodyVersionLine.size();
        std::vector<LibraryFunction> functions;
        size_t documentationBegin = String::npos;
        while (true)
        {
            const size_t blankLines = skipSpace();
            if (blankLines > 1)
                documentationBegin = String::npos;
            if (mPosition >= mText.size())
                return functions;
            if (startsWith("//") || startsWith("/*"))
            {
                if (documentationBegin == String::npos)
                    documentationBegin = lineStart(mPosition);
                skipComment();
                continue;
            }
            if (!isWordStart(mText[mPosition]))
                fail(mPosition, "expected a function definition or a comment");
            functions.push_back(readFunction(documentationBegin));
            documentationBegin = String::npos;
        }
    }

private:
    [[noreturn]] void fail(size_t offset, const String& what) const
    {
        const long line =
            1 + std::count(mText.begin(), mText.begin() + std::min(offset, mText.size()), '\n');
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    mFileName + ":" + std::to_string(line) + ": " + what,
                    "GLSLLibrarySource::read");
    }

    bool startsWith(const char* prefix) const
    {
        return mText.compare(mPosition, std::char_traits<char>::length(prefix), prefix) == 0;
    }

    size_t lineStart(size_t offset) const
    {
        const size_t newline = mText.rfind('\n', offset == 0 ? 0 : offset - 1);
        return newline == String::npos ? 0 : newline + 1;
    }

    /// Skips white space; returns how many line ends it crossed.
    size_t skipSpace()
    {
        size_t lineEnds = 0;
        while (mPosition < mText.size() &&
               std::isspace(static_cast<unsigned char>(mText[mPosition])))
            lineEnds += mText[mPosition++] == '\n';
        return lineEnds;
    }

    void skipComment()
    {
        const size_t start = mPosition;
        if (startsWith("//"))
        {
            mPosition = std::min(mText.find('\n', mPosition), mText.size());
            return;
        }
        const size_t close = mText.find("*/", mPosition + 2);
        if (close == String::npos)
            fail(start, "a comment that is not closed");
        mPosition = close + 2;
    }

    /// White space and comments.
    void skipGap()
    {
        skipSpace();
        while (startsWith("//") || startsWith("/*"))
        {
            skipComment();
            skipSpace();
        }
    }

    String readWord()
    {
        const size_t start = mPosition;
        while (mPosition < mText.size() && isWordChar(mText[mPosition]))
            ++mPosition;
        return mText.substr(start, mPosition - start);
    }

    LibraryFunction readFunction(size_t documentationBegin)
    {
        LibraryFunction function;
        function.begin = mPosition;
        function.documentationBegin =
            documentationBegin == String::npos ? function.begin : documentationBegin;
        // The return type and the name, then the parameters.
        while (mPosition < mText.size() && isWordStart(mText[mPosition]))
        {
            function.signatureWords.push_back(readWord());
            skipGap();
        }
        if (function.signatureWords.size() < 2 || !startsWith("("))
            fail(function.begin, "expected a function definition (a return type, a name and "
                                 "\"(\"): the library holds functions and comments only");
        function.name = function.signatureWords.back();
        const size_t parametersBegin = mPosition++;
        while (mPosition < mText.size() && mText[mPosition] != ')')
        {
            if (isWordStart(mText[mPosition]))
                function.signatureWords.push_back(readWord());
            else if (mText[mPosition] == '(' || mText[mPosition] == '{' || mText[mPosition] == ';')
                fail(mPosition, "unexpected \"" + String(1, mText[mPosition]) +
                                    "\" in the parameters of " + function.name);
            else
                ++mPosition;
        }
        if (mPosition >= mText.size())
            fail(parametersBegin, "the parameters of " + function.name + " are not closed");
        ++mPosition;
        skipGap();
        if (!startsWith("{"))
            fail(mPosition, "expected the body of " + function.name +
                                " (the library holds definitions, not declarations)");
        readBody(function);
        return function;
    }

    void readBody(LibraryFunction& function)
    {
        const size_t bodyBegin = mPosition;
        int depth = 0;
        while (mPosition < mText.size())
        {
            const char c = mText[mPosition];
            if (startsWith("//") || startsWith("/*"))
                skipComment();
            else if (isWordStart(c))
            {
                String word = readWord();
                size_t next = mPosition;
                while (next < mText.size() && (mText[next] == ' ' || mText[next] == '\t'))
                    ++next;
                if (next < mText.size() && mText[next] == '(')
                    function.calledNames.push_back(std::move(word));
            }
            else if (c == '#')
                fail(mPosition, "a preprocessor line in the body of " + function.name);
            else
            {
                ++mPosition;
                if (c == '{')
                    ++depth;
                else if (c == '}' && --depth == 0)
                {
                    function.end = mPosition;
                    return;
                }
            }
        }
        fail(bodyBegin, "the body of " + function.name + " is not closed");
    }

    const String& mFileName;
    const String& mText;
    size_t mPosition = 0;
};

String libraryFileName(const String& library)
{
    return library + ".glsl";
}

/// The file's text, which starts with the body's version line.
LibraryFile readLibrary(const String& library, const String& group)
{
    LibraryFile file;
    file.fileName = libraryFileName(library);
    file.text = ResourceGroupManager::getSingleton().openResourceAsString(file.fileName, group);
    if (file.text.compare(0, kBodyVersionLine.size() + 1, kBodyVersionLine + "\n") != 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    file.fileName + ":1: the library file must start with the line \"" +
                        kBodyVersionLine + "\"",
                    "GLSLLibrarySource::read");
    return file;
}

LibraryFile readLibraryFunctions(const String& library, const String& group)
{
    LibraryFile file = readLibrary(library, group);
    file.functions = LibraryReader(file.fileName, file.text).read();
    return file;
}

bool takesMissingSampler(const GLSLProfile& family, const LibraryFunction& function)
{
    for (const String& word : function.signatureWords)
        for (const TextureTypeWord& type : kTextureTypeWords)
            if (word == type.samplerWord && !(family.*type.present))
                return true;
    return false;
}

String joined(const StringVector& words)
{
    String text;
    for (const String& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}
} // namespace

GLSLLibrarySource GLSLLibrarySource::forTarget(const String& language)
{
    for (const GLSLTargetProfile& profile : kTargetProfiles)
        if (language == profile.language)
            if (const GLSLProfile* family = findGLSLProfile(language))
                return GLSLLibrarySource(profile, *family);
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                "\"" + language +
                    "\" is no GLSL target (glsl, glsl330, glsles300, glsles100, spirv)",
                "GLSLLibrarySource::forTarget");
}

const String& GLSLLibrarySource::getLanguage() const
{
    return mProfile->language;
}

const String& GLSLLibrarySource::getVersionLine() const
{
    return mProfile->versionLine;
}

const String& GLSLLibrarySource::getPrologue() const
{
    return mProfile->prologue;
}

bool GLSLLibrarySource::isSingleTranslationUnit() const
{
    return !mFamily->separateLibrary;
}

String GLSLLibrarySource::fileText(const String& library, const String& group) const
{
    if (mProfile->versionLine == kBodyVersionLine)
        return ResourceGroupManager::getSingleton().openResourceAsString(libraryFileName(library),
                                                                         group);
    // Only a target that leaves functions out needs to know where they are.
    const LibraryFile file = lacksTextureTypes(*mFamily) ? readLibraryFunctions(library, group)
                                                         : readLibrary(library, group);
    String text = mProfile->versionLine + "\n" + mProfile->prologue;
    size_t copied = file.text.find('\n') + 1;
    for (const LibraryFunction& function : file.functions)
        if (takesMissingSampler(*mFamily, function))
        {
            text.append(file.text, copied, function.documentationBegin - copied);
            // The line end after the body and the blank line that separates it from the next.
            copied = std::min(function.end + 1, file.text.size());
            if (copied < file.text.size() && file.text[copied] == '\n')
                ++copied;
        }
    text.append(file.text, copied, String::npos);
    return text;
}

String GLSLLibrarySource::definitionsFor(const StringVector& libraries,
                                         const std::set<String>& functionNames,
                                         const String& group) const
{
    std::vector<LibraryFile> files;
    for (const String& library : libraries)
        files.push_back(readLibraryFunctions(library, group));

    // Every definition the target has, in library and file order, and the overloads of a name.
    struct Definition
    {
        const LibraryFile* file;
        const LibraryFunction* function;
    };
    std::vector<Definition> definitions;
    std::map<String, std::vector<size_t>> overloads;
    for (const LibraryFile& file : files)
        for (const LibraryFunction& function : file.functions)
            if (!takesMissingSampler(*mFamily, function))
            {
                overloads[function.name].push_back(definitions.size());
                definitions.push_back({&file, &function});
            }

    for (const String& name : functionNames)
        if (overloads.find(name) == overloads.end())
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "no definition of " + name + " for \"" + mProfile->language +
                            "\" in the libraries " + joined(libraries),
                        "GLSLLibrarySource::definitionsFor");

    // A call in a file resolves to a function declared above it (GLSL declares before use),
    // so only those overloads of a name can be the callee; any overload in another file can.
    auto canCall = [](const Definition& caller, const Definition& callee)
    { return caller.file != callee.file || callee.function->begin < caller.function->begin; };

    // Depth first through the calls: a definition is written after everything it calls, and
    // otherwise keeps its place in the files (where the same rule already holds).
    enum class Mark
    {
        None,
        Visiting,
        Written
    };
    std::vector<Mark> marks(definitions.size(), Mark::None);
    String text;
    auto visit = [&](auto&& self, size_t index) -> void
    {
        if (marks[index] == Mark::Written)
            return;
        const Definition& definition = definitions[index];
        if (marks[index] == Mark::Visiting)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        definition.file->fileName + ": " + definition.function->name +
                            " calls itself through the library (GLSL has no recursion)",
                        "GLSLLibrarySource::definitionsFor");
        marks[index] = Mark::Visiting;
        for (const String& called : definition.function->calledNames)
        {
            const auto found = overloads.find(called);
            if (found != overloads.end())
                for (size_t callee : found->second)
                    if (canCall(definition, definitions[callee]))
                        self(self, callee);
        }
        marks[index] = Mark::Written;
        const LibraryFunction& function = *definition.function;
        text.append(definition.file->text, function.begin, function.end - function.begin);
        text += "\n\n";
    };
    for (size_t index = 0; index < definitions.size(); ++index)
        if (functionNames.count(definitions[index].function->name))
            visit(visit, index);
    if (!text.empty())
        text.pop_back();
    return text;
}
} // namespace Vesk::Vantle
