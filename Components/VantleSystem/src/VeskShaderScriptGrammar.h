#pragma once
// The grammar of a pass's vantle_system section. Every line the library reads is described by
// one table, kept next to the factory (or, for light_count, the section) it belongs to; the
// factory reads the line with it and writes the stage back from it, so an exported section
// reads back to the same settings. A line is a keyword, for stages the word that selects the
// stage (the stage's type name is accepted in its place), then the stage's values in order:
//
//   fog_stage ffp per_pixel
//   lighting_stage SGX_NormalMapLighting "my normal.png" tangent_space 0 trilinear 8 -0.5
//   integrated_pssm4 0.5 7 18 45
//
// Words are compared exactly and case-sensitively. A line that does not fit is reported with
// the property's file and line, and a mistyped word or keyword with the closest one the line
// could have held.

#include "VeskMaterialScriptTranslators.h"
#include "VeskMaterialSerializer.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptParser.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace Vesk::Vantle::ScriptGrammar
{
enum ValueKind
{
    VK_WORD,     ///< one of the value's words
    VK_NAME,     ///< any word, such as a texture name (written in quotes where it needs them)
    VK_UNSIGNED, ///< a whole number of 0 or more
    VK_REAL      ///< a number
};

/// One value of a line after its keyword and selecting word.
struct Value
{
    /// What the value sets, for messages ("calculation mode").
    const char* what;
    ValueKind kind;
    /// The words a VK_WORD value may be and the setting each stands for.
    std::span<const ScriptWord<int>> words = {};
};

/// One form of a property line.
struct Line
{
    const char* keyword;
    /// The word after the keyword that selects the stage; null when the values follow the
    /// keyword directly.
    const char* selector;
    /// The stage's type name, accepted in place of the selector; null for the section's own
    /// line.
    const String* typeName;
    std::span<const Value> values;
    /// How many values a line must give; the ones after them are optional, in order.
    size_t required;
    /// The code every value fault of the line is reported with (a count or number that does
    /// not fit); CE_COUNT gives each kind of fault its own code.
    uint32 valueErrorCode = ScriptCompiler::CE_COUNT;
};

/// The values one property gave, by their position in the line's values.
class Reading
{
public:
    /// One value as it was read.
    struct Read
    {
        String text;
        int meaning = 0;
        uint32 whole = 0;
        Real real = 0;
    };

    bool given(size_t index) const { return index < mValues.size(); }
    /// VK_WORD: the setting of the word.
    int meaning(size_t index) const { return mValues.at(index).meaning; }
    /// VK_NAME.
    const String& name(size_t index) const { return mValues.at(index).text; }
    /// VK_UNSIGNED.
    uint32 whole(size_t index) const { return mValues.at(index).whole; }
    /// VK_REAL.
    Real real(size_t index) const { return mValues.at(index).real; }

private:
    std::vector<Read> mValues;

    friend std::optional<Reading> read(ScriptCompiler*, const PropertyAbstractNode*, const Line&);
};

/// The values of the property when it is this line. A property of another keyword or another
/// selecting word gives nothing and reports nothing. A property of this line whose values do
/// not fit gives nothing and reports the first fault to the compiler (when there is one) at the
/// property's file and line.
std::optional<Reading> read(ScriptCompiler* compiler, const PropertyAbstractNode* prop,
                            const Line& line);

/// Appends one line to the serializer (nothing without one): a newline, four tabs, the keyword
/// and the selector, then each value given, in the line's order, after one blank.
class LineWriter
{
public:
    LineWriter(MaterialSerializer* serializer, const Line& line);

    /// The word of the setting in the next value's words.
    LineWriter& word(int meaning);
    LineWriter& name(const String& name);
    LineWriter& whole(uint32 value);
    LineWriter& real(Real value);

private:
    LineWriter& append(const String& text);

    MaterialSerializer* mSerializer;
    const Line& mLine;
    size_t mNext = 0;
};

/// The lines of the library's stage factories, each defined next to its factory.
extern const Line TRANSFORM_LINE;
extern const Line COLOUR_LINE;
extern const Line FFP_LIGHTING_LINE;
extern const Line TEXTURING_LINE;
extern const Line FOG_LINE;
extern const Line PER_PIXEL_LIGHTING_LINE;
extern const Line NORMAL_MAP_LIGHTING_LINE;
extern const Line INTEGRATED_PSSM_LINE;
/// The section's own line: `light_count point directional spot`, counts of 0 or more.
extern const Line LIGHT_COUNT_LINE;

/// Reports a property of the section that no factory took and that nothing has reported yet:
/// an unknown keyword (CE_UNKNOWNPROPERTY), a keyword without its stage word
/// (CE_MOREPARAMETERSEXPECTED), a stage word the keyword does not have (CE_INVALIDPARAMETERS),
/// or a stage whose factory is not registered (CE_REFERENCENOTFOUND). A property no line of the
/// library describes is an application factory's, or nobody's: it is reported as unknown.
void reportUnclaimed(ScriptCompiler* compiler, const PropertyAbstractNode& prop,
                     const std::function<bool(const String& type)>& isRegistered);
} // namespace Vesk::Vantle::ScriptGrammar
