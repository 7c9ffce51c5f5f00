/*
 * Splits script text into words, quoted strings, braces and line ends, skipping blanks and
 * comments. The constructor first scans the whole text and refuses it if it holds a control byte;
 * after that, tokens are read on demand, with one token of lookahead shared by next and peek.
 * Token texts are views, not copies: they point into the script, or into a single buffer for
 * strings with escapes. The next escaped string overwrites that buffer, even when it is only
 * peeked, so copy such a text before reading on.
 */
#include "VeskScriptLexer.h"

#include "VeskScriptCompiler.h"

#include <cstdio>

namespace Vesk
{
namespace
{
bool isBlank(char c)
{
    // Carriage return counts as a blank, so a Windows line end gives one NEWLINE token.
    return c == ' ' || c == '\t' || c == '\r';
}

/// Bytes that never appear in a text script; any of them marks the file as binary.
bool isControl(unsigned char c)
{
    // The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 text, are not taken for
    // negative values below 0x20.
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

/// Characters that end a word besides blanks and line ends.
bool endsWord(const String& text, size_t at)
{
    const char c = text[at];
    if (c == '{' || c == '}' || c == '"')
        return true;
    // A single slash belongs to the word: textures/a.png is one word, while a//b gives the word a
    // and then a comment.
    if (c == '/' && at + 1 < text.size())
        return text[at + 1] == '/' || text[at + 1] == '*';
    return false;
}
} // namespace

ScriptLexer::ScriptLexer(const String& text, const String& source, ScriptCompiler* compiler)
    : mText(text), mSource(source), mCompiler(compiler)
{
    // A UTF-8 byte order mark is not part of the script.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        mAt = 3;

    uint32 line = 1;
    for (size_t i = mAt; i < text.size(); ++i)
    {
        if (text[i] == '\n')
            ++line;
        else if (isControl(static_cast<unsigned char>(text[i])))
        {
            char byte[8];
            std::snprintf(byte, sizeof(byte), "0x%02x", static_cast<unsigned char>(text[i]));
            report(ScriptCompiler::CE_INVALIDCHARACTER, line,
                   String("byte ") + byte + " in a text script; the file is not read");
            // Moving to the end makes the first read return false, so a binary file yields no
            // tokens at all.
            mAt = text.size();
            return;
        }
    }
}

void ScriptLexer::report(uint32 code, uint32 line, const String& message) const
{
    // Without a compiler the lexer is silent. The parser relies on this to lex a text twice and
    // report its errors once.
    if (mCompiler)
        mCompiler->addError(code, mSource, static_cast<int>(line), message);
}

bool ScriptLexer::next(ScriptToken& token)
{
    if (mHasPeeked)
    {
        token = mPeeked;
        mHasPeeked = false;
        return true;
    }
    return read(token);
}

bool ScriptLexer::peek(ScriptToken& token)
{
    if (!mHasPeeked)
        mHasPeeked = read(mPeeked);
    // At the end of the text nothing new was read and the token is left over from before, so
    // callers must check the result first.
    token = mPeeked;
    return mHasPeeked;
}

bool ScriptLexer::read(ScriptToken& token)
{
    const String& text = mText;
    const size_t size = text.size();
    while (mAt < size)
    {
        const char c = text[mAt];
        if (isBlank(c))
        {
            ++mAt;
        }
        else if (c == '\n')
        {
            // The token carries the number of the line it ends, so it is built before the count
            // goes up.
            token = {ScriptTokenType::NEWLINE, {}, mLine};
            ++mLine;
            ++mAt;
            return true;
        }
        else if (c == '{' || c == '}')
        {
            token = {c == '{' ? ScriptTokenType::LEFT_BRACE : ScriptTokenType::RIGHT_BRACE,
                     std::string_view(text).substr(mAt, 1), mLine};
            ++mAt;
            return true;
        }
        else if (c == '/' && mAt + 1 < size && text[mAt + 1] == '/')
        {
            while (mAt < size && text[mAt] != '\n')
                ++mAt;
        }
        else if (c == '/' && mAt + 1 < size && text[mAt + 1] == '*')
        {
            const uint32 startLine = mLine;
            const size_t close = text.find("*/", mAt + 2);
            const size_t end = close == String::npos ? size : close + 2;
            // Line ends inside the comment still count, and still end the property before it.
            bool lineEnded = false;
            for (size_t i = mAt; i < end; ++i)
                if (text[i] == '\n')
                {
                    ++mLine;
                    lineEnded = true;
                }
            if (close == String::npos)
                report(ScriptCompiler::CE_UNTERMINATEDCOMMENT, startLine,
                       "comment opened with /* is not closed");
            mAt = end;
            if (lineEnded)
            {
                token = {ScriptTokenType::NEWLINE, {}, startLine};
                return true;
            }
        }
        else if (c == '"')
        {
            // Most strings hold no escape and are handed out as a view of the text.
            const size_t start = mAt + 1;
            size_t i = start;
            bool closed = false;
            bool escaped = false;
            while (i < size && text[i] != '\n')
            {
                if (text[i] == '\\' && i + 1 < size && (text[i + 1] == '"' || text[i + 1] == '\\'))
                {
                    escaped = true;
                    i += 2;
                }
                else if (text[i] == '"')
                {
                    closed = true;
                    break;
                }
                else
                    ++i;
            }
            // A closed string is left behind its quote. An unclosed one stops at the line end,
            // which is then read as a NEWLINE, so the damage stays within that line.
            mAt = closed ? i + 1 : i;
            if (!closed)
            {
                report(ScriptCompiler::CE_UNTERMINATEDSTRING, mLine,
                       "string opened with \" is not closed on its line");
                continue;
            }
            std::string_view value = std::string_view(text).substr(start, i - start);
            if (escaped)
            {
                mUnescaped.clear();
                for (size_t j = 0; j < value.size(); ++j)
                {
                    // Uses the same test as the scan above, and the two must agree. The backslash
                    // is skipped and the character after it copied, so a\"b becomes a"b.
                    if (value[j] == '\\' && j + 1 < value.size() &&
                        (value[j + 1] == '"' || value[j + 1] == '\\'))
                        ++j;
                    mUnescaped += value[j];
                }
                value = mUnescaped;
            }
            token = {ScriptTokenType::QUOTED, value, mLine};
            return true;
        }
        else
        {
            const size_t start = mAt;
            // The branches above have ruled out every character that stops this loop, so a word
            // has at least one character and the lexer always moves on.
            while (mAt < size && !isBlank(text[mAt]) && text[mAt] != '\n' && !endsWord(text, mAt))
                ++mAt;
            token = {ScriptTokenType::WORD, std::string_view(text).substr(start, mAt - start),
                     mLine};
            return true;
        }
    }
    return false;
}
} // namespace Vesk
