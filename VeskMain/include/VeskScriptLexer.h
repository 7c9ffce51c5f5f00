#pragma once
// Splits script text into the tokens of the block grammar: words, quoted strings, braces and line
// ends. Comments ("//" to the end of the line, "/* ... */" across lines) and blanks are dropped.
// Problems (an unterminated string or comment, a control byte that shows the file is not text)
// are reported to the compiler with the line they start on; lexing never throws.
//
// Tokens are read one at a time and hold views into the text, so lexing holds no memory that
// grows with the script.

#include "VeskPrerequisites.h"

#include <string_view>

namespace Vesk
{
enum class ScriptTokenType
{
    WORD,        ///< a run of characters up to a blank, a brace, a quote or a comment
    QUOTED,      ///< the contents of "..." with \" and \\ unescaped
    LEFT_BRACE,  ///< {
    RIGHT_BRACE, ///< }
    NEWLINE      ///< end of a line; ends a property
};

struct ScriptToken
{
    ScriptTokenType type;
    /// A view into the text, or (quoted strings with escapes) into the lexer's own buffer; valid
    /// until the next token is read.
    std::string_view text;
    uint32 line;
};

class ScriptLexer
{
public:
    /// Reads the text (which must outlive the lexer); errors go to the compiler (may be null)
    /// under the source name. A text holding a control byte (a binary file) is reported once
    /// here and yields no tokens.
    ScriptLexer(const String& text, const String& source, ScriptCompiler* compiler);

    /// The next token; false at the end of the text.
    bool next(ScriptToken& token);
    /// The next token without taking it; false at the end of the text.
    bool peek(ScriptToken& token);

private:
    bool read(ScriptToken& token);
    void report(uint32 code, uint32 line, const String& message) const;

    const String& mText;
    const String& mSource;
    ScriptCompiler* mCompiler;
    size_t mAt = 0;
    uint32 mLine = 1;
    /// A quoted string whose escapes had to be undone.
    String mUnescaped;
    ScriptToken mPeeked{};
    bool mHasPeeked = false;
};
} // namespace Vesk
