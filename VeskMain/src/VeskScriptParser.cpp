#include "VeskScriptParser.h"

#include "VeskScriptCompiler.h"

namespace Vesk
{
namespace
{
bool isWord(const ScriptToken& token)
{
    return token.type == ScriptTokenType::WORD || token.type == ScriptTokenType::QUOTED;
}

AbstractNodePtr makeAtom(const ScriptToken& token, const String& source, AbstractNode* parent)
{
    auto atom = std::make_shared<AtomAbstractNode>(parent);
    atom->file = source;
    atom->line = token.line;
    atom->value = token.text;
    atom->quoted = token.type == ScriptTokenType::QUOTED;
    return atom;
}

/// One open object while parsing; the bottom frame is the script itself.
struct OpenObject
{
    ObjectAbstractNode* object;
    AbstractNodeList* children;
};
} // namespace

AbstractNodeListPtr ScriptParser::parse(const ScriptTokenList& tokens, const String& source,
                                        ScriptCompiler* compiler)
{
    auto report = [&](uint32 code, uint32 line, const String& message)
    {
        if (compiler)
            compiler->addError(code, source, static_cast<int>(line), message);
    };

    auto roots = std::make_shared<AbstractNodeList>();
    std::vector<OpenObject> open{{nullptr, roots.get()}};
    // Braces inside a skipped object (too deep, or without a class) are only counted.
    int skipDepth = 0;

    const size_t count = tokens.size();
    size_t at = 0;
    while (at < count)
    {
        const ScriptToken& token = tokens[at];
        if (token.type == ScriptTokenType::NEWLINE)
        {
            ++at;
            continue;
        }
        if (token.type == ScriptTokenType::RIGHT_BRACE)
        {
            if (skipDepth > 0)
                --skipDepth;
            else if (open.size() == 1)
                report(ScriptCompiler::CE_UNEXPECTEDTOKEN, token.line,
                       "'}' without an open object");
            else
                open.pop_back();
            ++at;
            continue;
        }
        if (token.type == ScriptTokenType::LEFT_BRACE)
        {
            if (skipDepth == 0)
                report(ScriptCompiler::CE_UNEXPECTEDTOKEN, token.line,
                       "'{' without an object class before it; the block is skipped");
            ++skipDepth;
            ++at;
            continue;
        }

        // The words of one line, up to its end or a brace.
        size_t wordsEnd = at;
        while (wordsEnd < count && isWord(tokens[wordsEnd]))
            ++wordsEnd;
        size_t next = wordsEnd;
        while (next < count && tokens[next].type == ScriptTokenType::NEWLINE)
            ++next;
        const bool isObject = next < count && tokens[next].type == ScriptTokenType::LEFT_BRACE;

        if (skipDepth > 0)
        {
            at = isObject ? next : wordsEnd;
            continue;
        }
        if (token.type == ScriptTokenType::QUOTED)
        {
            report(ScriptCompiler::CE_UNEXPECTEDTOKEN, token.line,
                   "\"" + token.text + "\" in quotes where " +
                       (isObject ? "an object class" : "a property name") + " belongs");
            if (isObject)
                skipDepth = 1;
            at = isObject ? next + 1 : wordsEnd;
            continue;
        }

        AbstractNode* parent = open.back().object;
        if (isObject)
        {
            if (static_cast<int>(open.size()) > MAX_NESTING)
            {
                report(ScriptCompiler::CE_UNEXPECTEDTOKEN, token.line,
                       "object '" + token.text + "' nested deeper than " +
                           std::to_string(MAX_NESTING) + " levels; the block is skipped");
                skipDepth = 1;
                at = next + 1;
                continue;
            }
            auto object = std::make_shared<ObjectAbstractNode>(parent);
            object->file = source;
            object->line = token.line;
            object->cls = token.text;
            if (at + 1 < wordsEnd)
                object->name = tokens[at + 1].text;
            for (size_t i = at + 2; i < wordsEnd; ++i)
                object->values.push_back(makeAtom(tokens[i], source, object.get()));
            open.back().children->push_back(object);
            open.push_back({object.get(), &object->children});
            at = next + 1;
        }
        else
        {
            auto property = std::make_shared<PropertyAbstractNode>(parent);
            property->file = source;
            property->line = token.line;
            property->name = token.text;
            for (size_t i = at + 1; i < wordsEnd; ++i)
                property->values.push_back(makeAtom(tokens[i], source, property.get()));
            open.back().children->push_back(property);
            at = wordsEnd;
        }
    }

    // Innermost first, each at the line its header stands on.
    for (size_t i = open.size(); i-- > 1;)
    {
        const ObjectAbstractNode* object = open[i].object;
        report(ScriptCompiler::CE_CLOSEBRACEEXPECTED, object->line,
               "'" + object->cls + (object->name.empty() ? "" : " " + object->name) +
                   "' is not closed before the end of the file");
    }
    return roots;
}
} // namespace Vesk
