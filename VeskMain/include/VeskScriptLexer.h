#pragma once
// Splits script text into the tokens of the block grammar: words, quoted strings, braces and line
// ends. Comments ("//" to the end of the line, "/* ... */" across lines) and blanks are dropped.
// Problems (an unterminated string or comment, a control byte that shows the file is not text)
// are reported to the compiler with the line they start on; lexing never throws.

#include "VeskPrerequisites.h"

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
    String text;
    uint32 line;
};

using ScriptTokenList = std::vector<ScriptToken>;

class ScriptLexer
{
public:
    /// Tokens of the text; errors go to the compiler (may be null) under the source name. A text
    /// holding a control byte (a binary file) is reported once and yields no tokens.
    static ScriptTokenList tokenize(const String& text, const String& source,
                                    ScriptCompiler* compiler);
};
} // namespace Vesk
