#pragma once
// A JSON document written while it is made: its last member is an array whose elements are
// appended one at a time, so a manifest of a hundred thousand materials never stands whole in
// memory, as a tree or as text. The text is what jsonText() writes for the whole document.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace Vesk::Vantle::Tools
{
using Json = nlohmann::ordered_json;

/// The document as text, two blanks an indent. Names come from scripts and may hold bytes that
/// are not UTF-8, which JSON cannot carry: each such byte is written as U+FFFD instead of
/// failing the whole document.
std::string jsonText(const Json& document);

class JsonArrayStream
{
public:
    /// Receives the text piece by piece, in order.
    using Sink = std::function<void(const std::string&)>;

    /// Writes `head`, an object whose last member is an empty array, and leaves that array open.
    JsonArrayStream(Sink sink, const Json& head);
    JsonArrayStream(const JsonArrayStream&) = delete;
    JsonArrayStream& operator=(const JsonArrayStream&) = delete;

    /// Appends one element to the open array.
    void add(const Json& element);
    /// Closes the array and the document, and ends the text with a line break.
    void finish();

private:
    Sink mSink;
    bool mEmpty = true;
};
} // namespace Vesk::Vantle::Tools
