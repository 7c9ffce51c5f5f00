/*
 * Turns nodes of a parsed script into engine calls and typed values. processNode hands an object
 * node to the translator its manager finds for it, and reports to the compiler a node that nobody
 * claims or whose translation throws an engine exception. The readers after it take atom nodes:
 * numbers go through one shared parser, and the list and colour readers build on the single-value
 * ones. A reader signals failure by returning false and leaves the caller's result as it was.
 */
#include "VeskScriptTranslator.h"

#include "VeskException.h"
#include "VeskScriptCompiler.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

namespace Vesk
{
namespace
{
bool isReal(const AbstractNode& node)
{
    Real ignored;
    return ScriptTranslator::getReal(node, &ignored);
}
} // namespace

// Null nodes and nodes that are not objects are ignored without an error. Without a manager no
// translator can be found, so an object node then ends in the error at the bottom.
void ScriptTranslator::processNode(ScriptCompiler* compiler, const AbstractNode& node,
                                   const std::vector<const char*>& blocks)
{
    if (!node || node.type() != ANT_OBJECT)
        return;
    const AbstractNodePtr shared = node.share();
    ScriptCompilerManager* manager = ScriptCompilerManager::getSingletonPtr();
    ScriptTranslator* translator = manager ? manager->getTranslator(shared) : nullptr;
    if (translator)
    {
        // An engine object that refuses a value read from a script is a mistake in the script,
        // not a reason to abandon the rest of it.
        try
        {
            translator->translate(compiler, shared);
        }
        catch (const Exception& e)
        {
            compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, node.file(),
                               static_cast<int>(node.line()),
                               "'" + String(node.getValue()) + "': " + e.getDescription());
        }
        return;
    }
    const String cls(node.getValue());
    // The hint is also empty when cls equals an entry of blocks, since findClosest returns nothing
    // for a perfect match. Only a near miss keeps the node from being offered to
    // keepUnclaimedObject.
    const String hint = didYouMean(cls, blocks);
    // A section of a pass that is no engine block may belong to an extension not started yet;
    // a mistyped block is reported at once.
    if (hint.empty() && manager && manager->keepUnclaimedObject(compiler, node))
        return;
    String where = "at the top level";
    if (const AbstractNode parent = node.parent(); parent && parent.type() == ANT_OBJECT)
        where = "in '" + String(parent.getValue()) + "'";
    compiler->addError(ScriptCompiler::CE_OBJECTNOTALLOWED, node.file(),
                       static_cast<int>(node.line()),
                       "no object '" + cls + "' " + where + "; the block is skipped" + hint);
}

String ScriptTranslator::didYouMean(const String& word, const std::vector<const char*>& candidates)
{
    const String closest = StringUtil::findClosest(word, candidates);
    return closest.empty() ? String() : "; did you mean '" + closest + "'?";
}

// Stops at end(), so an index past the list yields end() and a negative one yields begin().
// Compare the result with end() before dereferencing it.
AbstractNodeList::const_iterator ScriptTranslator::getNodeAt(const AbstractNodeList& nodes,
                                                             int index)
{
    auto at = nodes.begin();
    for (int i = 0; i < index && at != nodes.end(); ++i)
        ++at;
    return at;
}

bool ScriptTranslator::getString(const AbstractNode& node, String* result)
{
    if (!node.asAtom())
        return false;
    result->assign(node.getValue());
    return true;
}

// Words are matched exactly, in lower case; 1 and 0 are not accepted here, unlike in
// StringConverter::parse for bool.
bool ScriptTranslator::getBoolean(const AbstractNode& node, bool* result)
{
    if (!node.asAtom())
        return false;
    const std::string_view word = node.getValue();
    if (word == "on" || word == "true" || word == "yes")
        *result = true;
    else if (word == "off" || word == "false" || word == "no")
        *result = false;
    else
        return false;
    return true;
}

namespace
{
/// The atom's text read as a number of the type; false (nothing written) when it is not one.
template <class Number> bool readNumber(const AbstractNode& node, Number* result)
{
    if (!node.asAtom() || node.getValue().empty())
        return false;
    Number value;
    if (!StringConverter::parse(String(node.getValue()), value))
        return false;
    *result = value;
    return true;
}
} // namespace

bool ScriptTranslator::getReal(const AbstractNode& node, Real* result)
{
    return readNumber(node, result);
}

bool ScriptTranslator::getInt(const AbstractNode& node, int* result)
{
    return readNumber(node, result);
}

bool ScriptTranslator::getUInt(const AbstractNode& node, uint32* result)
{
    // The unsigned int selects the parse overload that refuses a minus sign, so "-1" fails instead
    // of wrapping.
    unsigned int value;
    if (!readNumber(node, &value))
        return false;
    *result = value;
    return true;
}

// All or nothing: numbers are collected in read first, so with nodes 1 2 and a count of 3, values
// keeps its old contents. Nodes beyond count are not looked at. count must not be negative, and
// values needs room for that many.
bool ScriptTranslator::getInts(AbstractNodeList::const_iterator begin,
                               AbstractNodeList::const_iterator end, int* values, int count)
{
    std::vector<int> read(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i, ++begin)
        if (begin == end || !getInt(*begin, &read[static_cast<size_t>(i)]))
            return false;
    std::copy(read.begin(), read.end(), values);
    return true;
}

bool ScriptTranslator::getReals(AbstractNodeList::const_iterator begin,
                                AbstractNodeList::const_iterator end, Real* values, int count)
{
    std::vector<Real> read(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i, ++begin)
        if (begin == end || !getReal(*begin, &read[static_cast<size_t>(i)]))
            return false;
    std::copy(read.begin(), read.end(), values);
    return true;
}

// Counts leading numbers up to maxEntries and stops at the first node that is not one. Fewer than
// three make no colour: 1 0 gives 0, 1 0 0 gives 3, and 1 0 0 1 7 with a limit of 4 gives 4.
int ScriptTranslator::countColourEntries(AbstractNodeList::const_iterator begin,
                                         AbstractNodeList::const_iterator end, int maxEntries)
{
    int entries = 0;
    for (; begin != end && entries < maxEntries && isReal(*begin); ++begin)
        ++entries;
    return entries >= 3 ? entries : 0;
}

bool ScriptTranslator::getColour(AbstractNodeList::const_iterator begin,
                                 AbstractNodeList::const_iterator end, ColourValue* result,
                                 int maxEntries)
{
    const int entries = countColourEntries(begin, end, maxEntries);
    if (entries == 0)
        return false;
    // Alpha starts at 1, so three entries give an opaque colour. maxEntries must not exceed these
    // four channels.
    Real channels[4] = {0, 0, 0, 1};
    // The result needs no test: countColourEntries has already read the same nodes as numbers.
    getReals(begin, end, channels, entries);
    *result = ColourValue(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
} // namespace Vesk
