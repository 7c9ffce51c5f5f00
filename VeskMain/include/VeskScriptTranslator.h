#pragma once
// Translators turn abstract script nodes into engine objects. Managers say which translator
// answers for a node; the compiler manager asks them newest first.
//
// The value readers are static so that code holding only a property node (stage factories, for
// example) reads values exactly as the built-in translators do. Each returns false and leaves the
// result untouched when the node does not hold a value of the type.

#include "VeskColourValue.h"
#include "VeskScriptParser.h"

namespace Vesk
{
class ScriptTranslator
{
public:
    virtual ~ScriptTranslator() = default;
    /// The node is valid while the compile that hands it over runs (its tree lives that long).
    virtual void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) = 0;

    /// Hands an object node to the translator that answers for it; an object no translator
    /// takes is reported (CE_OBJECTNOTALLOWED), with the closest of `blocks` (the block names its
    /// parent holds) as a hint. Other nodes are ignored.
    static void processNode(ScriptCompiler* compiler, const AbstractNode& node,
                            const std::vector<const char*>& blocks = {});

    /// "; did you mean 'name'?" for the candidate closest to a mistyped word, or nothing (see
    /// StringUtil::findClosest), so every script error offers its hint in the same words.
    static String didYouMean(const String& word, const std::vector<const char*>& candidates);

    /// The element at index, or the list's end when it has fewer elements. The iterator stays
    /// usable after the list it came from, as long as the tree lives.
    static AbstractNodeList::const_iterator getNodeAt(const AbstractNodeList& nodes, int index);

    /// Any atom's text (quoted or not).
    static bool getString(const AbstractNode& node, String* result);
    /// on, true, yes / off, false, no.
    static bool getBoolean(const AbstractNode& node, bool* result);
    static bool getReal(const AbstractNode& node, Real* result);
    static bool getInt(const AbstractNode& node, int* result);
    static bool getUInt(const AbstractNode& node, uint32* result);
    /// Exactly count integers from the range; false (nothing written) when the range holds
    /// fewer or one of them is not an integer. Nodes after the first count are not looked at.
    static bool getInts(AbstractNodeList::const_iterator begin,
                        AbstractNodeList::const_iterator end, int* values, int count);
    static bool getReals(AbstractNodeList::const_iterator begin,
                         AbstractNodeList::const_iterator end, Real* values, int count);
    /// Three numbers (red, green, blue) and, when maxEntries is 4 and a fourth number follows,
    /// alpha (1 otherwise). Reading stops at the first node that is not a number after the third.
    static bool getColour(AbstractNodeList::const_iterator begin,
                          AbstractNodeList::const_iterator end, ColourValue* result,
                          int maxEntries = 4);
    /// How many of the range's nodes getColour would consume (0 when it would fail).
    static int countColourEntries(AbstractNodeList::const_iterator begin,
                                  AbstractNodeList::const_iterator end, int maxEntries = 4);
};

class ScriptTranslatorManager
{
public:
    virtual ~ScriptTranslatorManager() = default;
    virtual size_t getNumTranslators() const = 0;
    /// The translator for the node, or null when this manager does not answer for it.
    virtual ScriptTranslator* getTranslator(const AbstractNodePtr& node) = 0;
};
} // namespace Vesk
