#pragma once
// The abstract script tree and the parser that builds it from the lexer's tokens.
//
// A script is a list of objects and properties:
//   object   = class [name [value ...]] "{" { object | property } "}"
//   property = name [value ...] <end of line>
// An object's header and its "{" may stand on the same line or on consecutive lines. A "}" also
// ends a property on its line, so "camera { fov 45 }" is one object holding one property.
// Every node knows the file and line it was read from and its parent object; translators keep
// what they build for an object in its context (a pass object's context holds its Pass*).
//
// The tree is held compactly, because a script may be large or hostile: every text is stored
// once in the tree's text pool, the file name once per tree, and nodes are small records in
// chunked arrays (no per-node allocation, no copy of a growing array). Nodes are handed out as
// small values (AbstractNode and the handles of each kind) that refer to the tree; they stay
// valid as long as the tree does.

#include "VeskAny.h"
#include "VeskPrerequisites.h"
#include "VeskSharedPtr.h"

#include <iterator>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace Vesk
{
/// Engine values of the node kinds; translators compare against these numbers.
enum AbstractNodeType : uint8
{
    ANT_UNKNOWN = 0,
    ANT_ATOM = 1,
    ANT_OBJECT = 2,
    ANT_PROPERTY = 3
};

class ScriptTree;
class AtomAbstractNode;
class PropertyAbstractNode;
class ObjectAbstractNode;
class AbstractNodeList;
class AbstractNode;

/// A node the way translators receive it: the pointee is the handle class of the node's kind
/// (ObjectAbstractNode for an object, and so on), so it may be cast to that class.
using AbstractNodePtr = SharedPtr<AbstractNode>;

/// One node of a parsed script: a small value referring to the tree that holds it. A default
/// constructed node is null (false).
class AbstractNode
{
public:
    AbstractNode() = default;

    explicit operator bool() const { return mTree != nullptr; }
    AbstractNodeType type() const { return mType; }
    /// The line the node stands on (an atom's is its property's or its object header's).
    uint32 line() const;
    /// The script's name as the compiler was given it; one string shared by every node.
    const String& file() const;
    /// The object holding the node (for an atom, the property or object it is a value of);
    /// null for a top-level node.
    AbstractNode parent() const;
    /// The node's own text: an atom's value, a property's name, an object's class.
    std::string_view getValue() const;
    /// What a translator made of this node (for example the Pass* of a pass object). Held by
    /// the tree, so every handle of the node sees the same context; a null node has none
    /// (InvalidParametersException).
    Any& context() const;

    /// A shared copy of the handle, as translators receive it (null for a null node).
    AbstractNodePtr share() const;

    /// The node as its kind; null when it is of another kind.
    AtomAbstractNode asAtom() const;
    PropertyAbstractNode asProperty() const;
    ObjectAbstractNode asObject() const;

    /// The same node of the same tree.
    bool operator==(const AbstractNode& other) const
    {
        return mTree == other.mTree && mType == other.mType && mIndex == other.mIndex;
    }

protected:
    friend class ScriptTree;
    friend class ScriptTreeBuilder;
    friend class AbstractNodeList;
    AbstractNode(const ScriptTree* tree, AbstractNodeType type, uint32 index, uint32 owner = 0,
                 AbstractNodeType ownerType = ANT_UNKNOWN)
        : mTree(tree), mIndex(index), mOwner(owner), mType(type), mOwnerType(ownerType)
    {
    }

    const ScriptTree* mTree = nullptr;
    /// Index of the node's record among the records of its kind.
    uint32 mIndex = 0;
    /// Atoms only: the property or object whose value the atom is (atoms store no parent).
    uint32 mOwner = 0;
    AbstractNodeType mType = ANT_UNKNOWN;
    AbstractNodeType mOwnerType = ANT_UNKNOWN;
};

/// The nodes of one list in script order: a property's values, an object's header values, an
/// object's children, or the script's top-level nodes.
class AbstractNodeList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AbstractNode;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = AbstractNode;

        const_iterator() = default;
        AbstractNode operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const
        {
            return mPosition == other.mPosition && mTree == other.mTree;
        }

    private:
        friend class AbstractNodeList;
        const ScriptTree* mTree = nullptr;
        /// An atom's index, or a child's packed reference (ScriptTree::NONE at the end).
        uint32 mPosition = 0;
        /// Atom lists: the property or object the atoms belong to.
        uint32 mOwner = 0;
        AbstractNodeType mOwnerType = ANT_UNKNOWN;
        bool mAtoms = false;
    };

    AbstractNodeList() = default;

    const_iterator begin() const;
    const_iterator end() const;
    size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    /// The first node; null for an empty list.
    AbstractNode front() const;
    /// The node at the index, null past the end; at once for values, a walk for children.
    AbstractNode at(size_t index) const;

private:
    friend class ScriptTree;
    friend class PropertyAbstractNode;
    friend class ObjectAbstractNode;
    enum Kind : uint8
    {
        ATOMS,   ///< contiguous atom records [mFirst, mFirst + mCount)
        SIBLINGS ///< a chain of object and property records linked by their next sibling
    };
    AbstractNodeList(const ScriptTree* tree, Kind kind, uint32 first, uint32 count,
                     uint32 owner = 0, AbstractNodeType ownerType = ANT_UNKNOWN)
        : mTree(tree), mFirst(first), mCount(count), mOwner(owner), mOwnerType(ownerType),
          mKind(kind)
    {
    }

    const ScriptTree* mTree = nullptr;
    uint32 mFirst = 0;
    uint32 mCount = 0;
    uint32 mOwner = 0;
    AbstractNodeType mOwnerType = ANT_UNKNOWN;
    Kind mKind = ATOMS;
};

class AtomAbstractNode : public AbstractNode
{
public:
    AtomAbstractNode() = default;
    std::string_view value() const { return getValue(); }
    /// The atom was written between quotes (it may hold blanks or braces).
    bool quoted() const;

private:
    friend class AbstractNode;
    explicit AtomAbstractNode(const AbstractNode& node) : AbstractNode(node) {}
};

class PropertyAbstractNode : public AbstractNode
{
public:
    PropertyAbstractNode() = default;
    std::string_view name() const { return getValue(); }
    AbstractNodeList values() const;

private:
    friend class AbstractNode;
    explicit PropertyAbstractNode(const AbstractNode& node) : AbstractNode(node) {}
};

class ObjectAbstractNode : public AbstractNode
{
public:
    ObjectAbstractNode() = default;
    std::string_view cls() const { return getValue(); }
    /// Empty when the header has no name.
    std::string_view name() const;
    /// Header words after the name.
    AbstractNodeList values() const;
    /// Nested objects and properties in script order.
    AbstractNodeList children() const;

private:
    friend class AbstractNode;
    explicit ObjectAbstractNode(const AbstractNode& node) : AbstractNode(node) {}
};

/// A parsed script: its nodes, their texts and the name it was read under.
class ScriptTree
{
public:
    /// A packed reference meaning "no node".
    static constexpr uint32 NONE = 0xffffffffu;

    explicit ScriptTree(String source);
    ScriptTree(const ScriptTree&) = delete;
    ScriptTree& operator=(const ScriptTree&) = delete;
    ~ScriptTree();

    const String& getSource() const { return mSource; }
    /// The top-level objects and properties.
    AbstractNodeList roots() const;

private:
    friend class AbstractNode;
    friend class AbstractNodeList;
    friend class AtomAbstractNode;
    friend class PropertyAbstractNode;
    friend class ObjectAbstractNode;
    friend class ScriptTreeBuilder;

    struct Storage;

    String mSource;
    std::unique_ptr<Storage> mStorage;
    /// Contexts translators set, by packed node reference; made only when one is asked for.
    mutable std::unordered_map<uint64, Any> mContexts;
};
using ScriptTreePtr = SharedPtr<ScriptTree>;

class ScriptParser
{
public:
    /// Objects nested deeper than this are reported and skipped, so no input can exhaust the
    /// stack of the code that walks the tree.
    static constexpr int MAX_NESTING = 64;

    /// The tree of the text; errors go to the compiler (may be null), the lexer's first, then
    /// the grammar's. Parsing goes on after an error so later mistakes are reported too.
    static ScriptTreePtr parse(const String& text, const String& source, ScriptCompiler* compiler);
};
} // namespace Vesk
