#pragma once
// Text helpers.

#include "VeskPrerequisites.h"

namespace Vesk
{
class StringUtil
{
public:
    static const String BLANK;

    /// Splits on any of the delimiters; empty words are dropped. maxSplits 0 means no limit;
    /// otherwise the rest of the text after maxSplits splits is the last word.
    static StringVector split(const String& text, const String& delims = "\t\n ",
                              unsigned maxSplits = 0);
    static void toLowerCase(String& text);

    /// The candidate closest to a mistyped word, for "did you mean" hints: the one with the
    /// fewest single-character edits (insert, delete, replace, swap of neighbours), when that
    /// is at most a third of the longer of the two, rounded up (at least 1, at most 3). Empty when
    /// none is that close or the word is itself a candidate. Ties go to the earlier candidate.
    static String findClosest(const String& word, const std::vector<const char*>& candidates);
};
} // namespace Vesk
