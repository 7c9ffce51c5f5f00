#include "VeskStringUtil.h"

#include <algorithm>
#include <cctype>

namespace Vesk
{
const String StringUtil::BLANK;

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

void StringUtil::trim(String& text, bool left, bool right)
{
    static const char* blanks = " \t\r\n";
    if (right)
        text.erase(text.find_last_not_of(blanks) + 1);
    if (left)
        text.erase(0, text.find_first_not_of(blanks));
}

void StringUtil::toLowerCase(String& text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

bool StringUtil::startsWith(const String& text, const String& prefix, bool lowerCase)
{
    if (prefix.empty() || text.size() < prefix.size())
        return false;
    String start = text.substr(0, prefix.size());
    String wanted = prefix;
    if (lowerCase)
    {
        toLowerCase(start);
        toLowerCase(wanted);
    }
    return start == wanted;
}

bool StringUtil::endsWith(const String& text, const String& suffix, bool lowerCase)
{
    if (suffix.empty() || text.size() < suffix.size())
        return false;
    String end = text.substr(text.size() - suffix.size());
    String wanted = suffix;
    if (lowerCase)
    {
        toLowerCase(end);
        toLowerCase(wanted);
    }
    return end == wanted;
}
} // namespace Vesk
