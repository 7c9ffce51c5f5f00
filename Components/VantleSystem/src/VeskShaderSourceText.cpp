#include "VeskShaderSourceText.h"

#include <charconv>

namespace Vesk::Vantle::SourceText
{
namespace
{
// Room for the longest text of either number: 20 digits and a sign for an integer; sign, six
// digits, point, "e", exponent sign and two exponent digits (or "-nan") for a float.
constexpr size_t kNumberRoom = 24;
} // namespace

void appendInteger(String& out, long long value)
{
    char digits[kNumberRoom];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, written.ptr);
}

void appendReal(String& out, float value)
{
    // General notation with a precision is defined as printf's "%.6g" of the value, which is
    // also what a stream of default flags and precision 6 writes for a float.
    char digits[kNumberRoom];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, 6);
    out.append(digits, written.ptr);
}

String realText(float value)
{
    String text;
    appendReal(text, value);
    return text;
}
} // namespace Vesk::Vantle::SourceText
