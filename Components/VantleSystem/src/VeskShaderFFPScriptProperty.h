#pragma once
// Reading and writing of the fixed-function stages' lines of a pass's vantle_system section,
// shared by their factories. A line is a keyword followed by whitespace-separated words; the
// factories compare the words exactly and case-sensitively.

#include "VeskMaterialSerializer.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptParser.h"
#include "VeskScriptTranslator.h"

#include <initializer_list>

namespace Vesk::Vantle::FFPScriptProperty
{
/// The word of the property's value at the position. A value that is not a word is reported to
/// the compiler under the error code, at the property's file and line, and gives false.
inline bool readWord(ScriptCompiler* compiler, const PropertyAbstractNode& prop, int position,
                     uint32 errorCode, String& word)
{
    const AbstractNodeList::const_iterator value =
        ScriptTranslator::getNodeAt(prop.values(), position);
    if (value == prop.values().end() || !ScriptTranslator::getString(*value, &word))
    {
        if (compiler != nullptr)
            compiler->addError(errorCode, prop.file(), static_cast<int>(prop.line()));
        return false;
    }
    return true;
}

/// True for the line "keyword word" with exactly that one value. Another keyword, another word
/// or another number of values is declined silently; a value that is not a word is reported
/// as invalid parameters (code 7) and declined.
inline bool isSingleWordLine(ScriptCompiler* compiler, const PropertyAbstractNode* prop,
                             const char* keyword, const char* expected)
{
    if (prop == nullptr || prop->name() != keyword || prop->values().size() != 1)
        return false;
    String word;
    if (!readWord(compiler, *prop, 0, ScriptCompiler::CE_INVALIDPARAMETERS, word))
        return false;
    return word == expected;
}

/// True for the line "keyword ffp", read as isSingleWordLine reads it.
inline bool isSingleFfpLine(ScriptCompiler* compiler, const PropertyAbstractNode* prop,
                            const char* keyword)
{
    return isSingleWordLine(compiler, prop, keyword, "ffp");
}

/// Appends one section line: a newline, four tabs, the keyword and each value after a blank.
inline void writeLine(MaterialSerializer* serializer, const char* keyword,
                      std::initializer_list<const char*> values)
{
    if (serializer == nullptr)
        return;
    String line = "\n\t\t\t\t";
    line += keyword;
    // Values come from the script, a texture name with a blank or a brace among them: each is
    // written so that it reads back as one word.
    for (const char* value : values)
    {
        line += ' ';
        line += MaterialSerializer::formatWord(value);
    }
    serializer->writeValue(line);
}
} // namespace Vesk::Vantle::FFPScriptProperty
