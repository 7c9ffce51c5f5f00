/*
 * Splits and lower-cases strings and finds the likely intended word for a mistyped one.
 * findClosest measures each candidate with editDistance until an exact match ends the search, and
 * accepts only those within a limit that depends on length.
 */
#include "VeskStringUtil.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

namespace Vesk
{
const String StringUtil::BLANK;

// Runs of delimiters give no empty words, and a maxSplits of 0 means no limit. Once the limit is
// reached the rest stays whole: "a b c" with a limit of 1 gives "a" and "b c".
StringVector StringUtil::split(const String& text, const String& delims, unsigned maxSplits)
{
    StringVector words;
    unsigned splits = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t pos = text.find_first_of(delims, start);
        if (pos == start)
        {
            ++start; // a delimiter right here: an empty word, dropped
            continue;
        }
        if (pos == String::npos || (maxSplits && splits == maxSplits))
        {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, pos - start));
        start = pos + 1;
        ++splits;
    }
    return words;
}

void StringUtil::toLowerCase(String& text)
{
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

namespace
{
/// Optimal string alignment distance: edits, with a swap of neighbours counting as one.
size_t editDistance(const String& a, const String& b)
{
    // d[i][j] is the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap makes "teh" against "the" cost 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}
} // namespace

String StringUtil::findClosest(const String& word, const std::vector<const char*>& candidates)
{
    String closest;
    size_t best = std::numeric_limits<size_t>::max();
    for (const char* candidate : candidates)
    {
        const size_t distance = editDistance(word, candidate);
        // An exact match needs no suggestion, even if a near one was found before it.
        if (distance == 0)
            return String();
        const size_t longer = std::max(word.size(), std::char_traits<char>::length(candidate));
        // One edit per three letters, rounded up: a length up to 3 allows 1, 4 to 6 allows 2, more
        // allows 3. Among equally close candidates the first is kept.
        const size_t allowed = std::clamp<size_t>((longer + 2) / 3, 1, 3);
        if (distance <= allowed && distance < best)
        {
            best = distance;
            closest = candidate;
        }
    }
    return closest;
}
} // namespace Vesk
