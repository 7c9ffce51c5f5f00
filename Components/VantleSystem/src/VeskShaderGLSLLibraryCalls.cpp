/*
 * Cuts library files into function definitions by plain text scanning and copies out those a
 * program needs. definitionsOf strips a file, splits it at matching braces and caches the pieces
 * per library. appendDefinitions loads the libraries through it, checks the requested names,
 * follows calls until no new name turns up, and only then writes. Calls are linked to definitions
 * by name, not by signature, so the overloads of a name are taken together.
 */
#include "VeskShaderGLSLLibraryCalls.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"
#include "VeskShaderGLSLProfile.h"

#include <cctype>

namespace Vesk::Vantle
{
namespace
{
bool isIdentifierChar(char c)
{
    // The cast matters because std::isalnum is undefined for negative char values, which bytes
    // above 127 can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The text without comments and preprocessor lines; line ends stay.
String withoutComments(const String& text)
{
    String out;
    out.reserve(text.size());
    // Stays true across leading blanks, so an indented "#" still counts as a preprocessor line.
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (lineStart && text[i] == '#')
        {
            // Moves to the line end instead of past it, so the append below still copies the
            // newline and sets lineStart again.
            i = text.find('\n', i);
            if (i == String::npos)
                break;
        }
        else if (text.compare(i, 2, "//") == 0)
        {
            i = text.find('\n', i);
            if (i == String::npos)
                break;
        }
        else if (text.compare(i, 2, "/*") == 0)
        {
            const size_t end = text.find("*/", i + 2);
            // Lands on the closing slash, which the loop's ++i then steps over; an unclosed
            // comment drops the rest of the text.
            i = end == String::npos ? text.size() : end + 1;
            continue;
        }
        out += text[i];
        if (text[i] == '\n')
            lineStart = true;
        else if (!std::isspace(static_cast<unsigned char>(text[i])))
            lineStart = false;
    }
    return out;
}

/// Whether the header names a sampler type the profile has not.
bool lacksSampler(const String& header, const GLSLProfile& profile)
{
    // A substring search, so "sampler1D" also finds sampler1DShadow.
    return (!profile.textures1D && header.find("sampler1D") != String::npos) ||
           (!profile.textures3D && header.find("sampler3D") != String::npos);
}

/// The names followed by "(" in a body.
std::set<String> calledNames(const String& text)
{
    // Keywords, constructors and the definition's own name land here too, for instance "if" and
    // "vec4"; appendDefinitions drops them by looking only for names that are defined and not yet
    // reached.
    std::set<String> names;
    for (size_t i = 0; i < text.size();)
    {
        if (!isIdentifierChar(text[i]))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && isIdentifierChar(text[end]))
            ++end;
        size_t next = end;
        while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
            ++next;
        if (next < text.size() && text[next] == '(')
            names.insert(text.substr(i, end - i));
        i = end;
    }
    return names;
}
} // namespace

const std::vector<GLSLLibraryCalls::Definition>&
GLSLLibraryCalls::definitionsOf(const String& library)
{
    // The references handed out stay valid while other libraries are added, since std::map does
    // not move its entries.
    auto [entry, isNew] = mLibraries.try_emplace(library);
    if (!isNew)
        return entry->second;
    try
    {
        const String file = library + ".glsl";
        const String text =
            withoutComments(ResourceGroupManager::getSingleton().openResourceAsString(file));
        size_t position = 0;
        while (true)
        {
            const size_t start = text.find_first_not_of(" \t\r\n", position);
            if (start == String::npos)
                break;
            const size_t open = text.find('{', start);
            const size_t parenthesis = text.find('(', start);
            // A parameter list has to open before the body does. The reported offset counts in the
            // stripped text.
            if (open == String::npos || parenthesis == String::npos || parenthesis > open)
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "The library file " + file +
                                " holds text that is no function definition at offset " +
                                std::to_string(start),
                            "GLSLLibraryCalls::appendDefinitions");
            size_t nameEnd = parenthesis;
            while (nameEnd > start && std::isspace(static_cast<unsigned char>(text[nameEnd - 1])))
                --nameEnd;
            // Walks back from the parenthesis: in "vec3 f (in vec3 v)" the blank is skipped first,
            // then the name "f" is taken up to the blank after vec3.
            size_t nameStart = nameEnd;
            while (nameStart > start && isIdentifierChar(text[nameStart - 1]))
                --nameStart;
            int depth = 0;
            size_t close = open;
            // Starts on the opening brace, so depth is 1 at once and returns to 0 only at the
            // brace that closes the body, past any nested blocks.
            for (; close < text.size(); ++close)
            {
                if (text[close] == '{')
                    ++depth;
                else if (text[close] == '}' && --depth == 0)
                    break;
            }
            if (close == text.size())
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "The library file " + file + " ends inside a function body",
                            "GLSLLibraryCalls::appendDefinitions");
            entry->second.push_back({text.substr(nameStart, nameEnd - nameStart),
                                     text.substr(start, open - start),
                                     text.substr(start, close + 1 - start)});
            position = close + 1;
        }
    }
    catch (...)
    {
        // Without this a failed load would leave an empty or partial list that the next call takes
        // for the finished library.
        mLibraries.erase(entry);
        throw;
    }
    return entry->second;
}

void GLSLLibraryCalls::appendDefinitions(String& out, const GLSLProfile& profile,
                                         const StringVector& libraries,
                                         const std::set<String>& functionNames)
{
    // The names the library defines for the profile, then every name reached from the calls.
    std::set<String> defined;
    // This pass loads every library before out is touched, so a file that cannot be opened or a
    // name that is not defined throws with out unchanged.
    for (const String& library : libraries)
    {
        for (const Definition& definition : definitionsOf(library))
        {
            if (!lacksSampler(definition.header, profile))
                defined.insert(definition.name);
        }
    }
    for (const String& name : functionNames)
    {
        if (defined.count(name) == 0)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "No library file of the program defines " + name + " for " +
                            profile.language,
                        "GLSLLibraryCalls::appendDefinitions");
    }
    // Example: if f is requested, f calls g and g calls only vec4, then pending goes from f to g
    // to empty, and reached ends as f and g.
    std::set<String> reached = functionNames;
    std::vector<String> pending(functionNames.begin(), functionNames.end());
    while (!pending.empty())
    {
        const String name = std::move(pending.back());
        pending.pop_back();
        for (const String& library : libraries)
        {
            for (const Definition& definition : definitionsOf(library))
            {
                // Goes on after a match, because other overloads of the name may call different
                // functions.
                if (definition.name != name || lacksSampler(definition.header, profile))
                    continue;
                for (const String& called : calledNames(definition.text))
                {
                    // The insert succeeds once per name, so a name is queued at most once and the
                    // loop ends even if functions call each other.
                    if (defined.count(called) != 0 && reached.insert(called).second)
                        pending.push_back(called);
                }
            }
        }
    }

    // File order: each library file defines a function before the functions that call it.
    for (const String& library : libraries)
    {
        for (const Definition& definition : definitionsOf(library))
        {
            // The sampler test is repeated because reached holds names only, and one name can have
            // overloads both with and without a missing sampler type.
            if (reached.count(definition.name) != 0 && !lacksSampler(definition.header, profile))
            {
                out += definition.text;
                out += "\n\n";
            }
        }
    }
}
} // namespace Vesk::Vantle
