/*
 * Reads, writes and reports the script lines of a section from tables that describe each line's
 * keyword, selecting word and values. read() matches a property against one such table, checks the
 * number of values and hands each to readValue(); an empty result means either that the line is
 * another's, which is silent, or that a fault was reported. LineWriter goes through the same table
 * in the other direction, one call per value in table order. reportUnclaimed() deals with a
 * property that no table's reader took, searching all the section's lines for the likeliest
 * explanation.
 */
#include "VeskShaderScriptGrammar.h"

#include "VeskScriptTranslator.h"

#include <algorithm>

namespace Vesk::Vantle::ScriptGrammar
{
namespace
{
/// "a", "a or b", "a, b or c".
String listWords(const std::vector<String>& words)
{
    String list;
    // The first word is tested before the last, so a single word gets no separator. With three
    // words the separators are none, then a comma, then "or".
    for (size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : (i + 1 == words.size() ? " or " : ", ")) + words[i];
    return list;
}

String countOf(size_t count)
{
    return count == 0 ? "no values" : std::to_string(count) + (count == 1 ? " value" : " values");
}

/// Where the faults of one property are reported, and how the line it reads is named in them:
/// the keyword and the selecting word as the script gives it ("'lighting_stage normal_map'").
class Report
{
public:
    // Keeps a reference to the property, which must outlive the report, but its own copy of the
    // head, so the head has to be complete by now.
    Report(ScriptCompiler* compiler, const PropertyAbstractNode& prop, String head)
        : mCompiler(compiler), mProperty(prop), mHead("'" + head + "': ")
    {
    }

    void operator()(uint32 code, const String& message) const
    {
        // With no compiler, faults are dropped silently and the callers still fail in the same
        // way.
        if (mCompiler != nullptr)
            mCompiler->addError(code, mProperty.file(), static_cast<int>(mProperty.line()),
                                mHead + message);
    }

private:
    ScriptCompiler* mCompiler;
    const PropertyAbstractNode& mProperty;
    String mHead;
};

/// One value read as its kind; false after reporting what does not fit. Numbers that do not
/// read are reported under the line's code for value faults.
bool readValue(const Report& report, const Line& line, const Value& value, const AbstractNode& node,
               Reading::Read& read)
{
    const String text(node.getValue());
    const String what(value.what);
    // Returns false after reporting, so a failed conversion can be chained to it with "||".
    // CE_COUNT in the table means that the line has no code of its own, and the general number
    // code is used.
    const auto refuse = [&](const char* expected)
    {
        report(line.valueErrorCode == ScriptCompiler::CE_COUNT ? ScriptCompiler::CE_NUMBEREXPECTED
                                                               : line.valueErrorCode,
               "'" + text + "' is not a " + what + " (" + expected + ")");
        return false;
    };
    // Words and names need their text before the switch: VK_WORD compares it and VK_NAME accepts
    // it as it is. A failure here keeps its own code, whatever the line's value code.
    if (value.kind == VK_WORD || value.kind == VK_NAME)
    {
        if (!ScriptTranslator::getString(node, &read.text))
        {
            report(ScriptCompiler::CE_STRINGEXPECTED, "a word expected for the " + what);
            return false;
        }
    }
    switch (value.kind)
    {
    case VK_WORD:
    {
        std::vector<String> words;
        std::vector<const char*> candidates;
        // The words passed over are collected on the way, so when none matches, the error can list
        // them all and suggest a near one.
        for (const ScriptWord<int>& word : value.words)
        {
            if (read.text == word.word)
            {
                read.meaning = word.value;
                return true;
            }
            words.emplace_back(word.word);
            candidates.push_back(word.word);
        }
        report(ScriptCompiler::CE_INVALIDPARAMETERS,
               "'" + text + "' is not a " + what + " (" + listWords(words) + ")" +
                   ScriptTranslator::didYouMean(text, candidates));
        return false;
    }
    case VK_NAME:
        return true;
    case VK_UNSIGNED:
        return ScriptTranslator::getUInt(node, &read.whole) ||
               refuse("a whole number of 0 or more");
    case VK_REAL:
        return ScriptTranslator::getReal(node, &read.real) || refuse("a number");
    }
    // Each case above returns, so only a kind without a case gets here, and it counts as unread.
    return false;
}

// Holds addresses, not copies, so a line can be listed before its definition, as LIGHT_COUNT_LINE
// is. A line missing from this list is unknown to the hints and to reportUnclaimed().
constexpr const Line* SECTION_LINES[] = {
    &TRANSFORM_LINE,           &COLOUR_LINE,    &FFP_LIGHTING_LINE, &PER_PIXEL_LIGHTING_LINE,
    &NORMAL_MAP_LIGHTING_LINE, &TEXTURING_LINE, &FOG_LINE,          &INTEGRATED_PSSM_LINE,
    &LIGHT_COUNT_LINE};

/// A stage's type name where another line is meant: "; did you mean 'lighting_stage
/// FFP_Lighting'?" (or the keyword alone for a line without a selecting word).
String typeNameHint(std::string_view word)
{
    // The first line with this type name wins; lines without one are passed over. An empty result
    // tells the caller to fall back on a spelling suggestion.
    for (const Line* line : SECTION_LINES)
        if (line->typeName != nullptr && word == *line->typeName)
            return "; did you mean '" + String(line->keyword) +
                   (line->selector != nullptr ? " " + *line->typeName : String()) + "'?";
    return String();
}

// The line must have both a selector and a type name, as both are used untested; callers check the
// selector first. Either spelling picks the line.
bool selects(const Line& line, std::string_view word)
{
    return word == line.selector || word == *line.typeName;
}
} // namespace

std::optional<Reading> read(ScriptCompiler* compiler, const PropertyAbstractNode* prop,
                            const Line& line)
{
    if (prop == nullptr || prop->name() != line.keyword)
        return std::nullopt;
    const AbstractNodeList values = prop->values();
    String head(line.keyword);
    size_t first = 0;
    if (line.selector != nullptr)
    {
        String word;
        // Not reported here, since several lines may share the keyword and none can claim it yet;
        // reportUnclaimed() has the message that names the possible stages.
        if (values.empty())
            return std::nullopt;
        if (!ScriptTranslator::getString(values.front(), &word))
        {
            Report(compiler, *prop, head)(ScriptCompiler::CE_INVALIDPARAMETERS,
                                          "a word expected for the stage");
            return std::nullopt;
        }
        if (!selects(line, word))
            return std::nullopt;
        // Takes the word as the script spelled it, so messages quote the user's own line even
        // where the type name was used.
        head += " " + word;
        first = 1;
    }

    const Report report(compiler, *prop, head);
    // Cannot wrap below zero: first is 1 only after the list was found not to be empty.
    const size_t given = values.size() - first;
    const auto countCode = [&](uint32 code)
    { return line.valueErrorCode == ScriptCompiler::CE_COUNT ? code : line.valueErrorCode; };
    // Given counts from zero, so it is also the index of the first missing value. For "light_count
    // 2 1" it is 2, and the message reads "needs 3 values, has 2; the spot light count is
    // missing".
    if (given < line.required)
    {
        report(countCode(ScriptCompiler::CE_MOREPARAMETERSEXPECTED),
               "needs " + countOf(line.required) + ", has " + std::to_string(given) + "; the " +
                   line.values[given].what + " is missing");
        return std::nullopt;
    }
    // "At most" appears only where some values are optional. Four values after light_count give
    // "takes 3 values, has 4".
    if (given > line.values.size())
    {
        report(countCode(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED),
               String(line.values.size() > line.required ? "takes at most " : "takes ") +
                   countOf(line.values.size()) + ", has " + std::to_string(given));
        return std::nullopt;
    }

    Reading reading;
    // Sized by what the script gave, so optional values left out have no element at all. The first
    // value that does not read ends the whole line.
    reading.mValues.resize(given);
    for (size_t i = 0; i < given; ++i)
        if (!readValue(report, line, line.values[i], values.at(first + i), reading.mValues[i]))
            return std::nullopt;
    return reading;
}

// Writes the keyword and selector at once. A null serializer is allowed: the later calls then
// write nothing but still step through the values. The selector is always the form written, even
// if the script had used the type name.
LineWriter::LineWriter(MaterialSerializer* serializer, const Line& line)
    : mSerializer(serializer), mLine(line)
{
    if (mSerializer == nullptr)
        return;
    mSerializer->writeValue(String("\n\t\t\t\t") + line.keyword);
    if (line.selector != nullptr)
        mSerializer->writeValue(String(" ") + line.selector);
}

// Looks in the word list of the value whose turn it is, so the calls must follow the table's
// order. If two words share a meaning, the first in the table is written.
LineWriter& LineWriter::word(int meaning)
{
    const std::span<const ScriptWord<int>> words = mLine.values[mNext].words;
    for (const ScriptWord<int>& word : words)
        if (word.value == meaning)
            return append(word.word);
    // A setting no word stands for is left out.
    return append(String());
}

LineWriter& LineWriter::name(const String& name)
{
    return append(MaterialSerializer::formatWord(name));
}

LineWriter& LineWriter::whole(uint32 value)
{
    return append(std::to_string(value));
}

LineWriter& LineWriter::real(Real value)
{
    return append(MaterialSerializer::formatReal(value));
}

LineWriter& LineWriter::append(const String& text)
{
    // The position moves on even when nothing is written, so the next word() searches its own
    // value's list and not this one's.
    ++mNext;
    if (mSerializer != nullptr && !text.empty())
        mSerializer->writeValue(" " + text);
    return *this;
}

namespace
{
constexpr Value LIGHT_COUNTS[] = {{"point light count", VK_UNSIGNED},
                                  {"directional light count", VK_UNSIGNED},
                                  {"spot light count", VK_UNSIGNED}};
} // namespace

// The section reads its light counts itself; a count line that does not fit is reported as
// invalid parameters, whatever the fault.
const Line LIGHT_COUNT_LINE{"light_count", nullptr, nullptr,
                            LIGHT_COUNTS,  3,       ScriptCompiler::CE_INVALIDPARAMETERS};

void reportUnclaimed(ScriptCompiler* compiler, const PropertyAbstractNode& prop,
                     const std::function<bool(const String& type)>& isRegistered)
{
    const String keyword(prop.name());
    std::vector<const Line*> lines;
    std::vector<const char*> keywords;
    for (const Line* line : SECTION_LINES)
    {
        if (line->keyword == keyword)
            lines.push_back(line);
        // Several lines can share a keyword, so each is kept once as a candidate. The comparison
        // is by text, not by pointer.
        if (std::find_if(keywords.begin(), keywords.end(),
                         [&](const char* known)
                         { return std::string_view(known) == line->keyword; }) == keywords.end())
            keywords.push_back(line->keyword);
    }
    if (lines.empty())
    {
        // A stage's type name used as the keyword is tried first, because that hint can show the
        // full line to write; a spelling suggestion comes second.
        String hint = typeNameHint(keyword);
        if (hint.empty())
            hint = ScriptTranslator::didYouMean(keyword, keywords);
        compiler->addError(ScriptCompiler::CE_UNKNOWNPROPERTY, prop.file(),
                           static_cast<int>(prop.line()),
                           "'" + keyword + "' is not a property of vantle_system" + hint);
        return;
    }

    const Report report(compiler, prop, keyword);
    const AbstractNodeList values = prop.values();
    const String word = values.empty() ? String() : String(values.front().getValue());
    std::vector<String> stages;
    std::vector<const char*> candidates;
    for (const Line* line : lines)
    {
        // A line of this keyword that nobody took and nobody reported: its factory is gone.
        if (line->typeName != nullptr && (line->selector == nullptr || selects(*line, word)) &&
            !isRegistered(*line->typeName))
        {
            report(ScriptCompiler::CE_REFERENCENOTFOUND,
                   "no factory of the stage " + *line->typeName + " is registered");
            return;
        }
        if (line->selector == nullptr)
            continue;
        // Both spellings become candidates because selects() accepts both, so a slip in either can
        // be suggested.
        stages.push_back(String(line->selector) + " (" + *line->typeName + ")");
        candidates.push_back(line->selector);
        candidates.push_back(line->typeName->c_str());
    }
    if (values.empty())
    {
        report(ScriptCompiler::CE_MOREPARAMETERSEXPECTED, "needs its stage: " + listWords(stages));
        return;
    }
    // The word may be the type name of a stage under another keyword; this hint then points to
    // that line, which the candidates of this keyword could not do.
    String hint = typeNameHint(word);
    if (hint.empty())
        hint = ScriptTranslator::didYouMean(word, candidates);
    report(ScriptCompiler::CE_INVALIDPARAMETERS,
           "'" + word + "' is not " + listWords(stages) + hint);
}
} // namespace Vesk::Vantle::ScriptGrammar
