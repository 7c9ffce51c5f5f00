#include "VeskScriptParser.h"

#include "VeskException.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptLexer.h"
#include "VeskStringUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vesk
{
namespace
{
/// Records in fixed chunks: growing never copies what is there, so the heap never holds the old
/// and the new array at once, and the slack is at most one chunk.
template <class Record> class ChunkedArray
{
public:
    static constexpr uint32 CHUNK = 256;

    uint32 size() const { return mSize; }
    Record& operator[](uint32 index) { return mChunks[index / CHUNK][index % CHUNK]; }
    const Record& operator[](uint32 index) const { return mChunks[index / CHUNK][index % CHUNK]; }

    uint32 push(const Record& record)
    {
        if (mSize % CHUNK == 0 && mSize / CHUNK == mChunks.size())
            mChunks.emplace_back(new Record[CHUNK]);
        (*this)[mSize] = record;
        return mSize++;
    }
    /// Forgets the records from `size` on (their chunks are kept for the next ones).
    void truncate(uint32 size) { mSize = std::min(mSize, size); }

private:
    std::vector<std::unique_ptr<Record[]>> mChunks;
    uint32 mSize = 0;
};

/// Every text of the tree, each stored once, at offsets of one address space over chunks. A
/// text never straddles two chunks; long ones get a chunk of their own.
class TextPool
{
public:
    static constexpr size_t CHUNK = 16384;
    static constexpr size_t OWN_CHUNK = CHUNK / 4;

    /// The offset of the stored copy.
    uint32 append(std::string_view text)
    {
        const uint32 offset = mUsed;
        if (text.empty())
            return offset;
        if (text.size() > mRoom)
        {
            const size_t capacity = text.size() > OWN_CHUNK ? text.size() : CHUNK;
            mChunks.emplace_back(new char[capacity]);
            mStarts.push_back(offset);
            mCursor = mChunks.back().get();
            mRoom = capacity;
        }
        std::memcpy(mCursor, text.data(), text.size());
        mCursor += text.size();
        mRoom -= text.size();
        mUsed += static_cast<uint32>(text.size());
        return offset;
    }

    std::string_view view(uint32 offset, uint32 length) const
    {
        if (length == 0)
            return {};
        // The chunk is the last one starting at or before the offset.
        const size_t chunk =
            size_t(std::upper_bound(mStarts.begin(), mStarts.end(), offset) - mStarts.begin()) - 1;
        return {mChunks[chunk].get() + (offset - mStarts[chunk]), length};
    }

private:
    std::vector<std::unique_ptr<char[]>> mChunks;
    /// The offset each chunk's first byte has.
    std::vector<uint32> mStarts;
    char* mCursor = nullptr;
    size_t mRoom = 0;
    uint32 mUsed = 0;
};

struct TextRef
{
    uint32 offset = 0;
    uint32 length = 0;
};

/// Atoms store neither line nor parent: both are their owner's, and atoms are only reached
/// through their owner.
struct AtomRecord
{
    uint32 offset;
    /// The text's length, with QUOTED_BIT for a quoted atom.
    uint32 lengthAndFlags;
};
static_assert(sizeof(AtomRecord) == 8, "an atom is the densest node a script can ask for");

constexpr uint32 QUOTED_BIT = 0x80000000u;

/// A property's values are contiguous atoms.
struct PropertyRecord
{
    TextRef name;
    uint32 line;
    uint32 parent;
    uint32 firstAtom;
    uint32 atomCount;
    uint32 next;
};
static_assert(sizeof(PropertyRecord) == 28, "a property on every line must stay small");

/// An object's atoms are its name (when it has one) and then its header values.
struct ObjectRecord
{
    TextRef cls;
    uint32 line;
    uint32 parent;
    uint32 firstAtom;
    uint32 atomCount;
    uint32 firstChild;
    uint32 childCount;
    uint32 next;
    bool hasName;
};
static_assert(sizeof(ObjectRecord) == 40, "an empty object on every few bytes must stay small");

/// Children are chained by packed references: the top bit marks an object.
constexpr uint32 OBJECT_BIT = 0x80000000u;

uint32 packObject(uint32 index)
{
    return index | OBJECT_BIT;
}

uint64 contextKey(AbstractNodeType type, uint32 index)
{
    return (uint64(type) << 32) | index;
}
} // namespace

struct ScriptTree::Storage
{
    TextPool texts;
    ChunkedArray<AtomRecord> atoms;
    ChunkedArray<PropertyRecord> properties;
    ChunkedArray<ObjectRecord> objects;
    uint32 firstRoot = NONE;
    uint32 rootCount = 0;

    std::string_view text(const TextRef& ref) const { return texts.view(ref.offset, ref.length); }
    std::string_view text(const AtomRecord& atom) const
    {
        return texts.view(atom.offset, atom.lengthAndFlags & ~QUOTED_BIT);
    }

    /// The node a packed child reference names.
    AbstractNode node(const ScriptTree* tree, uint32 packed) const;
    uint32 next(uint32 packed) const
    {
        return packed & OBJECT_BIT ? objects[packed & ~OBJECT_BIT].next : properties[packed].next;
    }
};

/// Builds a tree while the parser reads; the parser's only door into the storage.
class ScriptTreeBuilder
{
public:
    explicit ScriptTreeBuilder(ScriptTree& tree) : mTree(tree), mStorage(*tree.mStorage) {}

    uint32 addText(std::string_view text) { return mStorage.texts.append(text); }
    uint32 atomCount() const { return mStorage.atoms.size(); }
    void addAtom(std::string_view text, bool quoted)
    {
        const uint32 offset = addText(text);
        mStorage.atoms.push(
            {offset, static_cast<uint32>(text.size()) | (quoted ? QUOTED_BIT : 0u)});
    }
    /// Forgets the atoms from `count` on (a line that turned out to be skipped).
    void dropAtoms(uint32 count) { mStorage.atoms.truncate(count); }

    /// Appends a property to the open object (or the top level) whose index is `parent`.
    void addProperty(TextRef name, uint32 line, uint32 parent, uint32 firstAtom, uint32 count,
                     uint32& lastChild)
    {
        const uint32 index =
            mStorage.properties.push({name, line, parent, firstAtom, count, ScriptTree::NONE});
        link(index, parent, lastChild);
    }
    uint32 addObject(TextRef cls, uint32 line, uint32 parent, uint32 firstAtom, uint32 count,
                     bool hasName, uint32& lastChild)
    {
        const uint32 index = mStorage.objects.push(
            {cls, line, parent, firstAtom, count, ScriptTree::NONE, 0, ScriptTree::NONE, hasName});
        link(packObject(index), parent, lastChild);
        return index;
    }
    std::string_view text(const TextRef& ref) const { return mStorage.text(ref); }
    ObjectAbstractNode object(uint32 index) const
    {
        return AbstractNode(&mTree, ANT_OBJECT, index).asObject();
    }

private:
    void link(uint32 packed, uint32 parent, uint32& lastChild)
    {
        if (lastChild != ScriptTree::NONE)
        {
            if (lastChild & OBJECT_BIT)
                mStorage.objects[lastChild & ~OBJECT_BIT].next = packed;
            else
                mStorage.properties[lastChild].next = packed;
        }
        else if (parent == ScriptTree::NONE)
            mStorage.firstRoot = packed;
        else
            mStorage.objects[parent].firstChild = packed;
        if (parent == ScriptTree::NONE)
            ++mStorage.rootCount;
        else
            ++mStorage.objects[parent].childCount;
        lastChild = packed;
    }

    ScriptTree& mTree;
    ScriptTree::Storage& mStorage;
};

AbstractNode ScriptTree::Storage::node(const ScriptTree* tree, uint32 packed) const
{
    if (packed == NONE)
        return AbstractNode();
    if (packed & OBJECT_BIT)
        return AbstractNode(tree, ANT_OBJECT, packed & ~OBJECT_BIT);
    return AbstractNode(tree, ANT_PROPERTY, packed);
}

// ---- the tree ----

ScriptTree::ScriptTree(String source)
    : mSource(std::move(source)), mStorage(std::make_unique<Storage>())
{
}

ScriptTree::~ScriptTree() = default;

AbstractNodeList ScriptTree::roots() const
{
    return AbstractNodeList(this, AbstractNodeList::SIBLINGS, mStorage->firstRoot,
                            mStorage->rootCount);
}

// ---- nodes ----

// A null node (type ANT_UNKNOWN) answers line 0, an empty file and value, and no parent.

uint32 AbstractNode::line() const
{
    switch (mType)
    {
    case ANT_ATOM:
        return AbstractNode(mTree, mOwnerType, mOwner).line();
    case ANT_OBJECT:
        return mTree->mStorage->objects[mIndex].line;
    case ANT_PROPERTY:
        return mTree->mStorage->properties[mIndex].line;
    case ANT_UNKNOWN:
        break;
    }
    return 0;
}

const String& AbstractNode::file() const
{
    return mTree ? mTree->mSource : StringUtil::BLANK;
}

AbstractNode AbstractNode::parent() const
{
    uint32 parent = ScriptTree::NONE;
    switch (mType)
    {
    case ANT_ATOM:
        return AbstractNode(mTree, mOwnerType, mOwner);
    case ANT_OBJECT:
        parent = mTree->mStorage->objects[mIndex].parent;
        break;
    case ANT_PROPERTY:
        parent = mTree->mStorage->properties[mIndex].parent;
        break;
    case ANT_UNKNOWN:
        break;
    }
    return parent == ScriptTree::NONE ? AbstractNode() : AbstractNode(mTree, ANT_OBJECT, parent);
}

std::string_view AbstractNode::getValue() const
{
    switch (mType)
    {
    case ANT_ATOM:
        return mTree->mStorage->text(mTree->mStorage->atoms[mIndex]);
    case ANT_OBJECT:
        return mTree->mStorage->text(mTree->mStorage->objects[mIndex].cls);
    case ANT_PROPERTY:
        return mTree->mStorage->text(mTree->mStorage->properties[mIndex].name);
    case ANT_UNKNOWN:
        break;
    }
    return {};
}

Any& AbstractNode::context() const
{
    if (!mTree)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "a null script node has no context",
                    "AbstractNode::context");
    return mTree->mContexts[contextKey(mType, mIndex)];
}

AbstractNodePtr AbstractNode::share() const
{
    switch (mType)
    {
    case ANT_ATOM:
        return std::make_shared<AtomAbstractNode>(asAtom());
    case ANT_OBJECT:
        return std::make_shared<ObjectAbstractNode>(asObject());
    case ANT_PROPERTY:
        return std::make_shared<PropertyAbstractNode>(asProperty());
    case ANT_UNKNOWN:
        break;
    }
    return nullptr;
}

AtomAbstractNode AbstractNode::asAtom() const
{
    return mType == ANT_ATOM ? AtomAbstractNode(*this) : AtomAbstractNode();
}

PropertyAbstractNode AbstractNode::asProperty() const
{
    return mType == ANT_PROPERTY ? PropertyAbstractNode(*this) : PropertyAbstractNode();
}

ObjectAbstractNode AbstractNode::asObject() const
{
    return mType == ANT_OBJECT ? ObjectAbstractNode(*this) : ObjectAbstractNode();
}

bool AtomAbstractNode::quoted() const
{
    return mTree && (mTree->mStorage->atoms[mIndex].lengthAndFlags & QUOTED_BIT) != 0;
}

AbstractNodeList PropertyAbstractNode::values() const
{
    if (!mTree)
        return {};
    const PropertyRecord& record = mTree->mStorage->properties[mIndex];
    return AbstractNodeList(mTree, AbstractNodeList::ATOMS, record.firstAtom, record.atomCount,
                            mIndex, ANT_PROPERTY);
}

std::string_view ObjectAbstractNode::name() const
{
    if (!mTree)
        return {};
    const ScriptTree::Storage& storage = *mTree->mStorage;
    const ObjectRecord& record = storage.objects[mIndex];
    return record.hasName ? storage.text(storage.atoms[record.firstAtom]) : std::string_view();
}

AbstractNodeList ObjectAbstractNode::values() const
{
    if (!mTree)
        return {};
    const ObjectRecord& record = mTree->mStorage->objects[mIndex];
    const uint32 name = record.hasName ? 1 : 0;
    return AbstractNodeList(mTree, AbstractNodeList::ATOMS, record.firstAtom + name,
                            record.atomCount - name, mIndex, ANT_OBJECT);
}

AbstractNodeList ObjectAbstractNode::children() const
{
    if (!mTree)
        return {};
    const ObjectRecord& record = mTree->mStorage->objects[mIndex];
    return AbstractNodeList(mTree, AbstractNodeList::SIBLINGS, record.firstChild,
                            record.childCount);
}

// ---- lists ----

AbstractNodeList::const_iterator AbstractNodeList::begin() const
{
    const_iterator at;
    at.mTree = mTree;
    at.mPosition = mFirst;
    at.mOwner = mOwner;
    at.mOwnerType = mOwnerType;
    at.mAtoms = mKind == ATOMS;
    return at;
}

AbstractNodeList::const_iterator AbstractNodeList::end() const
{
    const_iterator at = begin();
    at.mPosition = mKind == ATOMS ? mFirst + mCount : ScriptTree::NONE;
    return at;
}

AbstractNode AbstractNodeList::front() const
{
    return empty() ? AbstractNode() : *begin();
}

AbstractNode AbstractNodeList::at(size_t index) const
{
    if (index >= mCount)
        return AbstractNode();
    if (mKind == ATOMS)
        return AbstractNode(mTree, ANT_ATOM, mFirst + static_cast<uint32>(index), mOwner,
                            mOwnerType);
    const_iterator node = begin();
    for (size_t i = 0; i < index; ++i)
        ++node;
    return *node;
}

AbstractNode AbstractNodeList::const_iterator::operator*() const
{
    if (mAtoms)
        return AbstractNode(mTree, ANT_ATOM, mPosition, mOwner, mOwnerType);
    return mTree->mStorage->node(mTree, mPosition);
}

AbstractNodeList::const_iterator& AbstractNodeList::const_iterator::operator++()
{
    mPosition = mAtoms ? mPosition + 1 : mTree->mStorage->next(mPosition);
    return *this;
}

// ---- the parser ----

ScriptTreePtr ScriptParser::parse(const String& text, const String& source,
                                  ScriptCompiler* compiler)
{
    auto report = [&](uint32 code, uint32 line, const String& message)
    {
        if (compiler)
            compiler->addError(code, source, static_cast<int>(line), message);
    };

    auto tree = std::make_shared<ScriptTree>(source);
    // Offsets into the text pool are 32 bits wide, and every stored text is part of the input.
    if (text.size() >= ScriptTree::NONE)
    {
        report(ScriptCompiler::CE_INVALIDPARAMETERS, 1,
               "a script of " + std::to_string(text.size()) +
                   " bytes is larger than the parser reads; the file is not read");
        return tree;
    }

    // The lexer's errors come first, as they would if the whole text were lexed before parsing.
    {
        ScriptLexer reporting(text, source, compiler);
        ScriptToken token;
        while (reporting.next(token))
        {
        }
    }
    ScriptLexer lexer(text, source, nullptr);
    ScriptTreeBuilder builder(*tree);

    /// One open object while parsing; the bottom frame is the script itself.
    struct OpenObject
    {
        uint32 object;
        uint32 lastChild;
    };
    std::vector<OpenObject> open{{ScriptTree::NONE, ScriptTree::NONE}};
    // Braces inside a skipped object (too deep, or without a class) are only counted.
    int skipDepth = 0;

    ScriptToken token;
    while (lexer.next(token))
    {
        if (token.type == ScriptTokenType::NEWLINE)
            continue;
        if (token.type == ScriptTokenType::RIGHT_BRACE)
        {
            if (skipDepth > 0)
                --skipDepth;
            else if (open.size() == 1)
                report(ScriptCompiler::CE_UNEXPECTEDTOKEN, token.line,
                       "'}' without an open object");
            else
                open.pop_back();
            continue;
        }
        if (token.type == ScriptTokenType::LEFT_BRACE)
        {
            if (skipDepth == 0)
                report(ScriptCompiler::CE_UNEXPECTEDTOKEN, token.line,
                       "'{' without an object class before it; the block is skipped");
            ++skipDepth;
            continue;
        }

        // The words of one line, up to its end or a brace. The first is the property's name or
        // the object's class; the later ones go straight into the tree as atoms, because
        // whether they belong to an object or a property shows only at the token after them.
        const uint32 line = token.line;
        const bool keep = skipDepth == 0 && token.type == ScriptTokenType::WORD;
        const String quotedFirst =
            token.type == ScriptTokenType::QUOTED && skipDepth == 0 ? String(token.text) : String();
        const uint32 firstAtom = builder.atomCount();
        TextRef first;
        if (keep)
            first = {builder.addText(token.text), static_cast<uint32>(token.text.size())};
        while (lexer.peek(token) &&
               (token.type == ScriptTokenType::WORD || token.type == ScriptTokenType::QUOTED))
        {
            lexer.next(token);
            if (keep)
                builder.addAtom(token.text, token.type == ScriptTokenType::QUOTED);
        }
        const uint32 atomCount = builder.atomCount() - firstAtom;
        while (lexer.peek(token) && token.type == ScriptTokenType::NEWLINE)
            lexer.next(token);
        const bool isObject = lexer.peek(token) && token.type == ScriptTokenType::LEFT_BRACE;

        if (skipDepth > 0)
            continue; // a '{' after the words is counted as the loop reads it
        if (!keep)
        {
            report(ScriptCompiler::CE_UNEXPECTEDTOKEN, line,
                   "\"" + quotedFirst + "\" in quotes where " +
                       (isObject ? "an object class" : "a property name") + " belongs");
            if (isObject)
            {
                lexer.next(token);
                skipDepth = 1;
            }
            continue;
        }

        OpenObject& parent = open.back();
        if (isObject)
        {
            lexer.next(token);
            if (static_cast<int>(open.size()) > MAX_NESTING)
            {
                report(ScriptCompiler::CE_UNEXPECTEDTOKEN, line,
                       "object '" + String(builder.text(first)) + "' nested deeper than " +
                           std::to_string(MAX_NESTING) + " levels; the block is skipped");
                // The line's texts stay in the pool: no more than the line's own bytes.
                builder.dropAtoms(firstAtom);
                skipDepth = 1;
                continue;
            }
            const uint32 object = builder.addObject(first, line, parent.object, firstAtom,
                                                    atomCount, atomCount > 0, parent.lastChild);
            open.push_back({object, ScriptTree::NONE});
        }
        else
            builder.addProperty(first, line, parent.object, firstAtom, atomCount, parent.lastChild);
    }

    // Innermost first, each at the line its header stands on.
    for (size_t i = open.size(); i-- > 1;)
    {
        const ObjectAbstractNode object = builder.object(open[i].object);
        report(ScriptCompiler::CE_CLOSEBRACEEXPECTED, object.line(),
               "'" + String(object.cls()) +
                   (object.name().empty() ? "" : " " + String(object.name())) +
                   "' is not closed before the end of the file");
    }
    return tree;
}
} // namespace Vesk
