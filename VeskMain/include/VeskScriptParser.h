#pragma once
// The abstract script tree and the parser that builds it from tokens.
//
// A script is a list of objects and properties:
//   object   = class [name [value ...]] "{" { object | property } "}"
//   property = name [value ...] <end of line>
// An object's header and its "{" may stand on the same line or on consecutive lines. A "}" also
// ends a property on its line, so "camera { fov 45 }" is one object holding one property.
// Every node knows the file and line it was read from and its parent object; translators keep
// what they build for an object in its context (a pass object's context holds its Pass*).

#include "VeskAny.h"
#include "VeskPrerequisites.h"
#include "VeskScriptLexer.h"
#include "VeskSharedPtr.h"

#include <list>

namespace Vesk
{
/// Engine values of the node kinds; translators compare against these numbers.
enum AbstractNodeType
{
    ANT_UNKNOWN = 0,
    ANT_ATOM = 1,
    ANT_OBJECT = 2,
    ANT_PROPERTY = 3
};

class AbstractNode;
using AbstractNodePtr = SharedPtr<AbstractNode>;
using AbstractNodeList = std::list<AbstractNodePtr>;
using AbstractNodeListPtr = SharedPtr<AbstractNodeList>;

class AbstractNode
{
public:
    explicit AbstractNode(AbstractNode* parentNode) : parent(parentNode) {}
    virtual ~AbstractNode() = default;
    /// The node's own text: an atom's value, a property's name, an object's class.
    virtual const String& getValue() const = 0;

    String file;
    uint32 line = 0;
    AbstractNodeType type = ANT_UNKNOWN;
    AbstractNode* parent = nullptr;
    /// What a translator made of this node (for example the Pass* of a pass object).
    Any context;
};

class AtomAbstractNode : public AbstractNode
{
public:
    explicit AtomAbstractNode(AbstractNode* parentNode) : AbstractNode(parentNode)
    {
        type = ANT_ATOM;
    }
    const String& getValue() const override { return value; }

    String value;
    /// The atom was written between quotes (it may hold blanks or braces).
    bool quoted = false;
};

class PropertyAbstractNode : public AbstractNode
{
public:
    explicit PropertyAbstractNode(AbstractNode* parentNode) : AbstractNode(parentNode)
    {
        type = ANT_PROPERTY;
    }
    const String& getValue() const override { return name; }

    String name;
    AbstractNodeList values;
};

class ObjectAbstractNode : public AbstractNode
{
public:
    explicit ObjectAbstractNode(AbstractNode* parentNode) : AbstractNode(parentNode)
    {
        type = ANT_OBJECT;
    }
    const String& getValue() const override { return cls; }

    String cls;
    /// Empty when the header has no name.
    String name;
    /// Header words after the name.
    AbstractNodeList values;
    /// Nested objects and properties in script order.
    AbstractNodeList children;
};

class ScriptParser
{
public:
    /// Objects nested deeper than this are reported and skipped, so no input can exhaust the
    /// stack of the code that walks or frees the tree.
    static constexpr int MAX_NESTING = 64;

    /// The top-level nodes of the tokens; errors go to the compiler (may be null). Parsing goes
    /// on after an error so later mistakes are reported too.
    static AbstractNodeListPtr parse(const ScriptTokenList& tokens, const String& source,
                                     ScriptCompiler* compiler);
};
} // namespace Vesk
