/*
 * Turns script text into engine objects: the parser builds a tree, and its root objects go to
 * ScriptTranslator::processNode under the group and tree of the running compile. Parse errors and
 * errors found here meet in addError, and a compile succeeds when the error count has not risen
 * while it ran. ScriptCompilerManager feeds the compiler from streams, files or strings and picks
 * a translator from the registered managers. Blocks inside a pass that nobody can translate yet
 * are kept with their tree and tried again when another manager is added.
 */
#include "VeskScriptCompiler.h"

#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialScriptTranslators.h"
#include "VeskPass.h"
#include "VeskSceneScriptTranslator.h"
#include "VeskScriptTranslator.h"
#include "VeskTechnique.h"

#include <algorithm>
#include <iterator>

namespace Vesk
{
namespace
{
/// Descriptions by error code, in code order.
constexpr const char* ERROR_DESCRIPTIONS[] = {
    "string expected",          "number expected",        "fewer parameters expected",
    "more parameters expected", "object name expected",   "object not allowed here",
    "reference not found",      "invalid parameters",     "object already defined",
    "unexpected token",         "unknown property",       "unterminated string",
    "unterminated comment",     "closing brace expected", "invalid character",
    "file not found",           "empty script",
};
// formatErrorCode uses the code as an index, so a code without a text would read past the table.
// Only the count is checked here; the order has to be kept by hand.
static_assert(std::size(ERROR_DESCRIPTIONS) == ScriptCompiler::CE_COUNT,
              "one description per script error code");

/// An engine block out of its place is a mistake, never an extension's section.
bool isMaterialBlock(std::string_view cls)
{
    using namespace MaterialScriptWords;
    const auto among = [cls](const auto& blocks)
    { return std::find(std::begin(blocks), std::end(blocks), cls) != std::end(blocks); };
    return cls == "material" || among(MATERIAL_BLOCKS) || among(TECHNIQUE_BLOCKS) ||
           among(PASS_BLOCKS);
}

/// The tree and group of the compile running, restored afterwards (a translator may compile
/// another script while it works).
class CompileScope
{
public:
    // The outer values are copied in the initialiser list, before the body overwrites the members
    // they come from.
    CompileScope(String& group, ScriptTreePtr& tree, const String& newGroup,
                 const ScriptTreePtr& newTree)
        : mGroup(group), mTree(tree), mOuterGroup(group), mOuterTree(tree)
    {
        mGroup = newGroup;
        mTree = newTree;
    }
    // Runs on an exception from a translator as well, so a failed inner compile still hands the
    // outer one its group and tree back.
    ~CompileScope()
    {
        mGroup = mOuterGroup;
        mTree = mOuterTree;
    }
    CompileScope(const CompileScope&) = delete;
    CompileScope& operator=(const CompileScope&) = delete;

private:
    String& mGroup;
    ScriptTreePtr& mTree;
    String mOuterGroup;
    // Shares ownership, so the outer tree stays alive while the inner compile has replaced it in
    // the compiler.
    ScriptTreePtr mOuterTree;
};
} // namespace

const char* ScriptCompiler::formatErrorCode(uint32 code)
{
    return code < CE_COUNT ? ERROR_DESCRIPTIONS[code] : "unknown error";
}

String ScriptCompiler::formatError(const Error& error)
{
    String text = error.file + "(" + std::to_string(error.line) +
                  "): " + formatErrorCode(error.code) + " (code " + std::to_string(error.code) +
                  ")";
    if (!error.message.empty())
        text += ": " + error.message;
    return text;
}

void ScriptCompiler::addError(uint32 code, const String& file, int line, const String& message)
{
    // Counting goes on past the limit although nothing more is stored, passed on or logged: the
    // compile functions compare counts, so a script whose errors are all over the limit still
    // fails.
    if (++mErrorCount > MAX_REPORTED_ERRORS)
        return;
    mErrors.push_back({code, file, line, message});
    if (mListener)
        mListener->handleError(this, code, file, line, message);
    if (LogManager* log = LogManager::getSingletonPtr())
        log->logMessage(kLoggedErrorPrefix + formatError(mErrors.back()), LML_CRITICAL);
}

ScriptTreePtr ScriptCompiler::parse(const String& text, const String& source)
{
    return ScriptParser::parse(text, source, this);
}

bool ScriptCompiler::compile(const String& text, const String& source, const String& group,
                             bool keepErrors)
{
    if (!keepErrors)
        clearErrors();
    // Taken after the optional clearing. With 3 errors kept from earlier scripts and none added, 3
    // == 3 and this script succeeds.
    const size_t errorsBefore = mErrorCount;
    const ScriptTreePtr tree = parse(text, source);
    // A script that holds nothing is almost always a wrong file name or a truncated copy.
    if (tree->roots().empty() && mErrorCount == errorsBefore)
        addError(CE_EMPTYSCRIPT, source, 1, "the script defines nothing");
    // Whatever could be parsed is translated even after parse errors. The result is not needed,
    // since the comparison below covers both the parse and the translation.
    compile(tree, group);
    return mErrorCount == errorsBefore;
}

bool ScriptCompiler::compile(const ScriptTreePtr& tree, const String& group)
{
    const size_t errorsBefore = mErrorCount;
    const CompileScope scope(mGroup, mTree, group, tree);
    for (const AbstractNode& node : tree->roots())
    {
        // A property at the top level has no object to belong to; it is reported and the remaining
        // roots are still processed.
        if (node.type() == ANT_PROPERTY)
            addError(CE_UNKNOWNPROPERTY, node.file(), static_cast<int>(node.line()),
                     "property '" + String(node.getValue()) + "' outside any object");
        else
            ScriptTranslator::processNode(this, node);
    }
    return mErrorCount == errorsBefore;
}

// Handles one node instead of a tree's roots, for blocks translated long after their script was
// compiled. Earlier errors are not cleared, and new ones show only in the error list.
void ScriptCompiler::translateObject(const ScriptTreePtr& tree, const AbstractNode& object,
                                     const String& group)
{
    const CompileScope scope(mGroup, mTree, group, tree);
    ScriptTranslator::processNode(this, object);
}

ScriptCompilerManager::ScriptCompilerManager()
    : mBuiltin(std::make_unique<BuiltinScriptTranslatorManager>())
{
    // First in the list means asked last, because getTranslator searches from the back.
    mManagers.push_back(mBuiltin.get());
    mRegisteredWith = ResourceGroupManager::getSingletonPtr();
    if (mRegisteredWith)
        mRegisteredWith->_registerScriptLoader(this);
}

ScriptCompilerManager::~ScriptCompilerManager()
{
    // The resource groups may already be gone when the engine shuts down in another order.
    if (mRegisteredWith && ResourceGroupManager::getSingletonPtr() == mRegisteredWith)
        mRegisteredWith->_unregisterScriptLoader(this);
}

const StringVector& ScriptCompilerManager::getScriptPatterns() const
{
    static const StringVector patterns{"*.material"};
    return patterns;
}

// Errors are kept, so loading several scripts in a row collects the errors of them all.
void ScriptCompilerManager::parseScript(DataStreamPtr& stream, const String& groupName)
{
    mCompiler.compile(stream->getAsString(), stream->name, groupName, true);
}

bool ScriptCompilerManager::parseFile(const String& name, const String& group)
{
    String text;
    try
    {
        ResourceGroupManager* groups = ResourceGroupManager::getSingletonPtr();
        if (!groups)
            VESK_EXCEPT(Exception::ERR_INVALID_STATE, "no resource groups",
                        "ScriptCompilerManager::parseFile");
        text = groups->openResourceAsString(name, group);
    }
    catch (const Exception& e)
    {
        mCompiler.clearErrors();
        mCompiler.addError(ScriptCompiler::CE_FILENOTFOUND, name, 0, e.getDescription());
        return false;
    }
    // Outside the try block, so an exception from a translator is not reported as a missing file.
    return mCompiler.compile(text, name, group);
}

// Null and already registered managers are ignored. The list holds plain pointers, so the caller
// keeps the manager alive until it is removed.
void ScriptCompilerManager::addTranslatorManager(ScriptTranslatorManager* manager)
{
    if (manager && std::find(mManagers.begin(), mManagers.end(), manager) == mManagers.end())
    {
        mManagers.push_back(manager);
        translatePendingObjects();
    }
}

bool ScriptCompilerManager::keepUnclaimedObject(ScriptCompiler* compiler,
                                                const AbstractNode& object)
{
    const AbstractNode parent = object.parent();
    // The current tree is required because a node only points into its tree, and the entry must
    // hold that tree to outlive the compile.
    if (!compiler || !compiler->getCurrentTree() || !parent || parent.type() != ANT_OBJECT ||
        parent.getValue() != "pass" || isMaterialBlock(object.getValue()))
        return false;
    // The pointer form of any_cast gives null when the parent's context holds no Pass*, for
    // instance when the pass was never translated.
    Pass* const* pass = any_cast<Pass*>(&parent.context());
    if (!pass || !*pass || !(*pass)->getParent() || !(*pass)->getParent()->getParent())
        return false;
    const Technique* technique = (*pass)->getParent();
    mPending.push_back({compiler->getCurrentTree(), object, compiler->getResourceGroup(),
                        technique->getParent()->getHandle(), technique, *pass});
    if (LogManager* log = LogManager::getSingletonPtr())
        log->logMessage("Script: " + object.file() + "(" + std::to_string(object.line()) +
                        "): no translator for '" + String(object.getValue()) +
                        "' in 'pass' yet; the block is kept and read when one is registered");
    return true;
}

bool ScriptCompilerManager::passStillExists(const PendingObject& pending)
{
    MaterialManager* materials = MaterialManager::getSingletonPtr();
    if (!materials)
        return false;
    // Looked up by handle, so a material removed in the meantime comes back as null.
    const auto material =
        std::static_pointer_cast<Material>(materials->getByHandle(pending.material));
    if (!material)
        return false;
    for (const Technique* technique : material->getTechniques())
        if (technique == pending.technique)
            return pending.pass->getIndex() < technique->getNumPasses() &&
                   technique->getPass(pending.pass->getIndex()) == pending.pass;
    return false;
}

void ScriptCompilerManager::translatePendingObjects()
{
    // Taken out first: a translator may compile scripts that keep objects of their own.
    std::vector<PendingObject> pending;
    pending.swap(mPending);
    std::vector<PendingObject> unclaimed;
    for (PendingObject& entry : pending)
    {
        // Asked before the pass is checked, so an entry without a translator stays pending even if
        // its pass is gone; it is dropped once a translator turns up.
        if (!getTranslator(entry.object.share()))
        {
            unclaimed.push_back(std::move(entry));
            continue;
        }
        if (!passStillExists(entry))
        {
            if (LogManager* log = LogManager::getSingletonPtr())
                log->logMessage("Script: " + entry.object.file() + "(" +
                                std::to_string(entry.object.line()) + "): '" +
                                String(entry.object.getValue()) +
                                "' is dropped: the pass it was read for is gone");
            continue;
        }
        mCompiler.translateObject(entry.tree, entry.object, entry.group);
    }
    // Older entries go in front of those kept during the loop, which preserves the order in which
    // blocks were read.
    mPending.insert(mPending.begin(), std::make_move_iterator(unclaimed.begin()),
                    std::make_move_iterator(unclaimed.end()));
}

void ScriptCompilerManager::removeTranslatorManager(ScriptTranslatorManager* manager)
{
    if (manager != mBuiltin.get())
        mManagers.erase(std::remove(mManagers.begin(), mManagers.end(), manager), mManagers.end());
}

// The manager added last wins: with the built-in one, then A, then B, the order is B, A, built-in.
// Null means that none of them takes the node.
ScriptTranslator* ScriptCompilerManager::getTranslator(const AbstractNodePtr& node) const
{
    for (auto manager = mManagers.rbegin(); manager != mManagers.rend(); ++manager)
        if (ScriptTranslator* translator = (*manager)->getTranslator(node))
            return translator;
    return nullptr;
}

bool ScriptCompilerManager::parseScript(const String& text, const String& source,
                                        const String& group)
{
    return mCompiler.compile(text, source, group);
}

// Returns null for an unknown name. The scene stays owned by the manager, so don't hold the
// pointer across a redefinition of that name or removeAllSceneDefinitions.
const SceneDefinition* ScriptCompilerManager::getSceneDefinition(const String& name) const
{
    auto found = mScenes.find(name);
    return found == mScenes.end() ? nullptr : found->second.get();
}

StringVector ScriptCompilerManager::getSceneDefinitionNames() const
{
    StringVector names;
    for (const auto& [name, scene] : mScenes)
        names.push_back(name);
    return names;
}

void ScriptCompilerManager::_addSceneDefinition(const SceneDefinition& scene)
{
    // Stores a copy, and a later scene with the same name replaces the earlier one.
    mScenes[scene.name] = std::make_unique<SceneDefinition>(scene);
}

void ScriptCompilerManager::removeAllSceneDefinitions()
{
    mScenes.clear();
}
} // namespace Vesk
