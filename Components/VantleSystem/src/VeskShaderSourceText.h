#pragma once
// Small writers that append the pieces of generated source text to one string: words, integers
// and the literal form of real numbers. The writers build each program into one buffer with
// these instead of inserting every token into a stream.

#include "VeskGpuProgramParams.h"
#include "VeskPrerequisites.h"

#include <array>
#include <string_view>

namespace Vesk::Vantle::SourceText
{
/// Appends the decimal digits of the value, with a "-" when it is negative.
void appendInteger(String& out, long long value);

/// Appends the value in general notation with six significant digits, exactly as a stream with
/// default flags writes it: 1 gives "1", 0.5 gives "0.5", 1e+10 gives "1e+10".
void appendReal(String& out, float value);

/// The text appendReal writes, as a string.
String realText(float value);

/// A GPU type and the word a language declares it with.
struct TypeWord
{
    GpuConstantType type;
    const char* word;
};

/// Words indexed by GPU type value; null for a type the language has no word for.
using TypeWords = std::array<const char*, GCT_UNKNOWN + 1>;

/// The table of a language's type words, laid out for look-up by type value.
template <size_t Size> constexpr TypeWords wordsByType(const TypeWord (&table)[Size])
{
    TypeWords words{};
    for (const TypeWord& entry : table)
        words[entry.type] = entry.word;
    return words;
}

/// The word of a type in a table made by wordsByType, or null.
inline const char* typeWord(const TypeWords& words, GpuConstantType type)
{
    return type >= 0 && size_t(type) < words.size() ? words[size_t(type)] : nullptr;
}

/// Appends several pieces in order: one call per line of generated text instead of one per token.
template <class... Pieces> void append(String& out, const Pieces&... pieces)
{
    (out.append(std::string_view(pieces)), ...);
}
} // namespace Vesk::Vantle::SourceText
