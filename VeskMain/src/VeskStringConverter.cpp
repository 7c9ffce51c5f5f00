/*
 * Converts numbers to text and text back to numbers and booleans. The streams use the classic
 * locale, so decimal point and digit grouping do not change with the program's locale. The integer
 * toString overloads share integerText and the numeric parse overloads share parseWhole; parse
 * returns false for text it refuses and writes its result only on success.
 */
#include "VeskStringConverter.h"

#include <locale>
#include <sstream>

namespace Vesk
{
namespace
{
std::ostringstream makeStream(unsigned short width, char fill, std::ios::fmtflags flags)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.width(width);
    os.fill(fill);
    if (flags)
        os.setf(flags);
    return os;
}

// The shortcut need not look at fill, which shows only when width leaves a gap: 7 with width 4 and
// fill '0' becomes 0007.
template <class T>
String integerText(T value, unsigned short width, char fill, std::ios::fmtflags flags)
{
    // Plain decimal needs no stream; the generator names every parameter of every program
    // through here, and building a stream per name was a fifth of its generation time.
    if (width == 0 && flags == std::ios::fmtflags(0))
        return std::to_string(value);
    std::ostringstream os = makeStream(width, fill, flags);
    os << value;
    return os.str();
}

// The whole text must be one value, with white space allowed around it: " 12 " reads as 12, while
// "12x", an empty text and "3.5" for an int are refused. A number too large for T sets fail() and
// is refused, not clipped.
template <class T> bool parseWhole(const String& text, T& value)
{
    std::istringstream is(text);
    is.imbue(std::locale::classic());
    T parsed{};
    is >> parsed;
    if (is.fail())
        return false;
    is >> std::ws;
    if (!is.eof())
        return false;
    value = parsed;
    return true;
}
} // namespace

// precision counts significant digits unless flags ask for fixed or scientific: 3.14159 with
// precision 3 gives 3.14.
String StringConverter::toString(Real value, unsigned short precision, unsigned short width,
                                 char fill, std::ios::fmtflags flags)
{
    std::ostringstream os = makeStream(width, fill, flags);
    os.precision(precision);
    os << value;
    return os.str();
}

String StringConverter::toString(int value, unsigned short width, char fill,
                                 std::ios::fmtflags flags)
{
    return integerText(value, width, fill, flags);
}

String StringConverter::toString(unsigned int value, unsigned short width, char fill,
                                 std::ios::fmtflags flags)
{
    return integerText(value, width, fill, flags);
}

String StringConverter::toString(unsigned long value, unsigned short width, char fill,
                                 std::ios::fmtflags flags)
{
    return integerText(value, width, fill, flags);
}

String StringConverter::toString(long value, unsigned short width, char fill,
                                 std::ios::fmtflags flags)
{
    return integerText(value, width, fill, flags);
}

bool StringConverter::parse(const String& text, Real& value)
{
    return parseWhole(text, value);
}
bool StringConverter::parse(const String& text, int& value)
{
    return parseWhole(text, value);
}

bool StringConverter::parse(const String& text, unsigned int& value)
{
    // Streams accept "-1" for unsigned types by wrapping; a count never starts with a minus.
    if (text.find('-') != String::npos)
        return false;
    return parseWhole(text, value);
}

// The return value says whether the word was known, not what it means: "off" sets value to false
// and returns true. Case matters.
bool StringConverter::parse(const String& text, bool& value)
{
    static const char* yes[] = {"true", "yes", "on", "1"};
    static const char* no[] = {"false", "no", "off", "0"};
    for (const char* word : yes)
        if (text == word)
            return value = true, true;
    for (const char* word : no)
        if (text == word)
            return value = false, true;
    return false;
}
} // namespace Vesk
