#include "VantleJsonStream.h"

#include <stdexcept>
#include <string_view>

namespace Vesk::Vantle::Tools
{
namespace
{
// What the whole document's text has for an empty array as its last member, up to its end.
constexpr std::string_view kOpenArray = "[]\n}";
// The array's elements stand two levels deep.
constexpr std::string_view kElementIndent = "    ";
} // namespace

std::string jsonText(const Json& document)
{
    return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

JsonArrayStream::JsonArrayStream(Sink sink, const Json& head) : mSink(std::move(sink))
{
    std::string text = jsonText(head);
    if (!head.is_object() || head.empty() || !head.back().is_array() || !head.back().empty() ||
        !text.ends_with(kOpenArray))
        throw std::logic_error("JsonArrayStream: the head must end with an empty array");
    text.resize(text.size() - kOpenArray.size());
    mSink(text + "[");
}

void JsonArrayStream::add(const Json& element)
{
    std::string text(mEmpty ? "\n" : ",\n");
    text += kElementIndent;
    mEmpty = false;
    // A JSON string holds no raw line break, so each line break of the element's own text starts
    // one of its lines, which stand two levels deeper here.
    for (const char c : jsonText(element))
    {
        text += c;
        if (c == '\n')
            text += kElementIndent;
    }
    mSink(text);
}

void JsonArrayStream::finish()
{
    mSink(mEmpty ? "]\n}\n" : "\n  ]\n}\n");
}
} // namespace Vesk::Vantle::Tools
