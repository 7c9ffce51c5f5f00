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

    /// Strict forms: false when the text is not a value of the type.
    static bool parse(const String& text, Real& value);
    static bool parse(const String& text, int& value);
    static bool parse(const String& text, unsigned int& value);
    static bool parse(const String& text, bool& value);
};
} // namespace Vesk
