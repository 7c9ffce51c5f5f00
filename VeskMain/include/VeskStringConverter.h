#pragma once
// Conversions between values and text. Numbers go through a standard stream so the text is
// exactly what a stream with the given precision, width, fill and flags gives (general notation
// with six significant digits by default: 1 -> "1", 0.5 -> "0.5").

#include "VeskColourValue.h"
#include "VeskMatrix4.h"

#include <ios>

namespace Vesk
{
class StringConverter
{
public:
    static String toString(Real value, unsigned short precision = 6, unsigned short width = 0,
                           char fill = ' ', std::ios::fmtflags flags = std::ios::fmtflags(0));
    static String toString(int value, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    static String toString(unsigned int value, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    static String toString(unsigned long value, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    static String toString(long value, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    /// "true"/"false", or "yes"/"no" when yesNo is set.
    static String toString(bool value, bool yesNo = false);
    static String toString(const Vector2& v);
    static String toString(const Vector3& v);
    static String toString(const Vector4& v);
    static String toString(const ColourValue& c);
    static String toString(const Matrix4& m);

    /// The parsers return the default value when the text is not entirely a value of the type
    /// (leading and trailing blanks allowed).
    static Real parseReal(const String& text, Real defaultValue = 0);
    static int parseInt(const String& text, int defaultValue = 0);
    static unsigned int parseUnsignedInt(const String& text, unsigned int defaultValue = 0);
    static bool parseBool(const String& text, bool defaultValue = false);
    /// Strict forms: false when the text is not a value of the type.
    static bool parse(const String& text, Real& value);
    static bool parse(const String& text, int& value);
    static bool parse(const String& text, unsigned int& value);
    static bool parse(const String& text, bool& value);
    static bool isNumber(const String& text);
};
} // namespace Vesk
