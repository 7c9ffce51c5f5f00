#include "VeskScriptLexer.h"

#include "VeskScriptCompiler.h"

#include <cstdio>

namespace Vesk
{
namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

/// Bytes that never appear in a text script; any of them marks the file as binary.
bool isControl(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

/// Characters that end a word besides blanks and line ends.
bool endsWord(const String& text, size_t at)
{
    const char c = text[at];
    if (c == '{' || c == '}' || c == '"')
        return true;
    if (c == '/' && at + 1 < text.size())
        return text[at + 1] == '/' || text[at + 1] == '*';
    return false;
}

void report(ScriptCompiler* compiler, uint32 code, const String& source, uint32 line,
            const String& message)
{
    if (compiler)
        compiler->addError(code, source, static_cast<int>(line), message);
}
} // namespace

ScriptTokenList ScriptLexer::tokenize(const String& text, const String& source,
                                      ScriptCompiler* compiler)
{
    ScriptTokenList tokens;
    size_t at = 0;
    // A UTF-8 byte order mark is not part of the script.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;

    uint32 line = 1;
    for (size_t i = at; i < text.size(); ++i)
    {
        if (text[i] == '\n')
            ++line;
        else if (isControl(static_cast<unsigned char>(text[i])))
        {
            char byte[8];
            std::snprintf(byte, sizeof(byte), "0x%02x", static_cast<unsigned char>(text[i]));
            report(compiler, ScriptCompiler::CE_INVALIDCHARACTER, source, line,
                   String("byte ") + byte + " in a text script; the file is not read");
            return tokens;
        }
    }

    line = 1;
    const size_t size = text.size();
    while (at < size)
    {
        const char c = text[at];
        if (isBlank(c))
        {
            ++at;
        }
        else if (c == '\n')
        {
            tokens.push_back({ScriptTokenType::NEWLINE, String(), line});
            ++line;
            ++at;
        }
        else if (c == '{' || c == '}')
        {
            tokens.push_back({c == '{' ? ScriptTokenType::LEFT_BRACE : ScriptTokenType::RIGHT_BRACE,
                              String(1, c), line});
            ++at;
        }
        else if (c == '/' && at + 1 < size && text[at + 1] == '/')
        {
            while (at < size && text[at] != '\n')
                ++at;
        }
        else if (c == '/' && at + 1 < size && text[at + 1] == '*')
        {
            const uint32 startLine = line;
            const size_t close = text.find("*/", at + 2);
            const size_t end = close == String::npos ? size : close + 2;
            // Line ends inside the comment still count, and still end the property before it.
            bool lineEnded = false;
            for (size_t i = at; i < end; ++i)
                if (text[i] == '\n')
                {
                    ++line;
                    lineEnded = true;
                }
            if (lineEnded)
                tokens.push_back({ScriptTokenType::NEWLINE, String(), startLine});
            if (close == String::npos)
                report(compiler, ScriptCompiler::CE_UNTERMINATEDCOMMENT, source, startLine,
                       "comment opened with /* is not closed");
            at = end;
        }
        else if (c == '"')
        {
            String value;
            size_t i = at + 1;
            bool closed = false;
            while (i < size && text[i] != '\n')
            {
                if (text[i] == '\\' && i + 1 < size && (text[i + 1] == '"' || text[i + 1] == '\\'))
                {
                    value += text[i + 1];
                    i += 2;
                }
                else if (text[i] == '"')
                {
                    closed = true;
                    ++i;
                    break;
                }
                else
                    value += text[i++];
            }
            if (closed)
                tokens.push_back({ScriptTokenType::QUOTED, value, line});
            else
                report(compiler, ScriptCompiler::CE_UNTERMINATEDSTRING, source, line,
                       "string opened with \" is not closed on its line");
            at = i;
        }
        else
        {
            const size_t start = at;
            while (at < size && !isBlank(text[at]) && text[at] != '\n' && !endsWord(text, at))
                ++at;
            tokens.push_back({ScriptTokenType::WORD, text.substr(start, at - start), line});
        }
    }
    return tokens;
}
} // namespace Vesk
