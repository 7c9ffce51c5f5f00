#pragma once
// Compiles material and scene scripts: the text is lexed and parsed into the abstract tree, and
// every top-level object is handed to the translator that answers for it. Translators
// come from the translator managers of the ScriptCompilerManager, newest first, so a manager that
// an extension adds answers before the built-in one for the keys it knows.
//
// Errors never throw: each is recorded with its code, file, line and an optional message, passed
// to the listener, and written to the log; compiling goes on so one run reports every mistake.

#include "VeskResource.h"
#include "VeskResourceGroupManager.h"
#include "VeskScriptParser.h"
#include "VeskSingleton.h"

#include <memory>

namespace Vesk
{
class ScriptTranslator;
class ScriptTranslatorManager;
class BuiltinScriptTranslatorManager;
class SceneDefinition;

class ScriptCompilerListener
{
public:
    virtual ~ScriptCompilerListener() = default;
    virtual void handleError(ScriptCompiler* compiler, uint32 code, const String& file, int line,
                             const String& message) = 0;
};

class ScriptCompiler
{
public:
    /// Error codes. The numbers are fixed: translators outside the engine report with them.
    enum ErrorCode : uint32
    {
        CE_STRINGEXPECTED = 0,          ///< a value that is not a word where a word belongs
        CE_NUMBEREXPECTED = 1,          ///< a word where a number belongs
        CE_FEWERPARAMETERSEXPECTED = 2, ///< more values than the property takes
        CE_MOREPARAMETERSEXPECTED = 3,  ///< fewer values than the property needs
        CE_OBJECTNAMEEXPECTED = 4,      ///< an object that needs a name has none
        CE_OBJECTNOTALLOWED = 5,        ///< an object class unknown where it stands
        CE_REFERENCENOTFOUND = 6,       ///< a name that refers to nothing known
        CE_INVALIDPARAMETERS = 7,       ///< values of the right kind but not a valid setting
        CE_OBJECTALREADYDEFINED = 8,    ///< a second definition of the same name
        CE_UNEXPECTEDTOKEN = 9,         ///< a brace or word where the grammar has no place for it
        CE_UNKNOWNPROPERTY = 10,        ///< a property name the object does not have
        CE_UNTERMINATEDSTRING = 11,     ///< a quote not closed on its line
        CE_UNTERMINATEDCOMMENT = 12,    ///< a /* not closed before the end of the file
        CE_CLOSEBRACEEXPECTED = 13,     ///< an object still open at the end of the file
        CE_INVALIDCHARACTER = 14,       ///< a control byte: the file is not a text script
        CE_FILENOTFOUND = 15,           ///< a script file that cannot be opened
        CE_EMPTYSCRIPT = 16,            ///< a script without a single object or property
        CE_COUNT
    };

    struct Error
    {
        uint32 code;
        String file;
        int line;
        String message;
    };
    using ErrorList = std::vector<Error>;

    ScriptCompiler() = default;
    ScriptCompiler(const ScriptCompiler&) = delete;
    ScriptCompiler& operator=(const ScriptCompiler&) = delete;

    /// Parses and translates a script; objects go into the resource group. True when this
    /// script reported no error. The error list is cleared first unless keepErrors is set.
    bool compile(const String& text, const String& source, const String& group,
                 bool keepErrors = false);
    /// Translates an already parsed tree (the error list is kept).
    bool compile(const ScriptTreePtr& tree, const String& group);
    /// Lexes and parses only; errors are added to the list.
    ScriptTreePtr parse(const String& text, const String& source);

    /// Errors kept, passed to the listener and logged since the list was cleared; later ones
    /// are only counted (a binary or hostile file would otherwise report millions of lines).
    static constexpr size_t MAX_REPORTED_ERRORS = 100;

    void addError(uint32 code, const String& file, int line, const String& message = String());
    /// The first MAX_REPORTED_ERRORS errors.
    const ErrorList& getErrors() const { return mErrors; }
    /// Every error since the list was cleared, the ones only counted included.
    size_t getErrorCount() const { return mErrorCount; }
    void clearErrors()
    {
        mErrors.clear();
        mErrorCount = 0;
    }

    /// The short description of a code ("number expected"), or "unknown error" for another value.
    static const char* formatErrorCode(uint32 code);
    /// "file(line): description (code N): message" as it is logged.
    static String formatError(const Error& error);
    /// What starts the critical log line of every error added: the prefix, then formatError.
    static constexpr const char* kLoggedErrorPrefix = "Script error: ";

    void setListener(ScriptCompilerListener* listener) { mListener = listener; }
    ScriptCompilerListener* getListener() const { return mListener; }
    /// The group the current compile creates its objects in.
    const String& getResourceGroup() const { return mGroup; }
    /// The tree the current compile translates; null between compiles.
    const ScriptTreePtr& getCurrentTree() const { return mTree; }

    /// Translates one object of a tree compiled earlier, as the compile of that tree would have
    /// (the tree's contexts are those its compile left).
    void translateObject(const ScriptTreePtr& tree, const AbstractNode& object,
                         const String& group);

private:
    ErrorList mErrors;
    size_t mErrorCount = 0;
    ScriptCompilerListener* mListener = nullptr;
    String mGroup;
    ScriptTreePtr mTree;
};

/// Also the resource groups' loader of "*.material" files: when a ResourceGroupManager exists
/// at construction the manager registers with it, so initialising a group compiles its
/// materials. Scene scripts are compiled on request (parseFile).
class ScriptCompilerManager : public Singleton<ScriptCompilerManager>, public ScriptLoader
{
public:
    /// Creates the built-in translator manager (materials and scenes) as the first manager.
    ScriptCompilerManager();
    ~ScriptCompilerManager() override;

    /// Managers added later are asked first. Not owned.
    void addTranslatorManager(ScriptTranslatorManager* manager);
    void removeTranslatorManager(ScriptTranslatorManager* manager);
    /// The translator of the first manager, newest first, that answers for the node; null if
    /// none does.
    ScriptTranslator* getTranslator(const AbstractNodePtr& node) const;

    /// Keeps an object of a pass that no translator answers for yet (an extension's section,
    /// read before the extension registered its translator), so that it is translated when one
    /// does. False, and nothing kept, for an object anywhere else or outside a compile.
    bool keepUnclaimedObject(ScriptCompiler* compiler, const AbstractNode& object);
    /// Translates every kept object a translator now answers for, with this manager's compiler
    /// (errors carry the object's file and line). An object whose pass is gone (its material
    /// was removed or rebuilt) is dropped with a line in the log. Called by
    /// addTranslatorManager; a manager that registers keys later calls it after doing so.
    void translatePendingObjects();
    /// Objects kept and not translated yet.
    size_t getPendingObjectCount() const { return mPending.size(); }

    /// Compiles script text with the manager's compiler; true when no error was reported.
    bool parseScript(const String& text, const String& source, const String& group);
    /// Scenes read from scripts, by name; null when no scene of that name was read.
    const SceneDefinition* getSceneDefinition(const String& name) const;
    StringVector getSceneDefinitionNames() const;
    /// Called by the scene translator; replaces a scene of the same name.
    void _addSceneDefinition(const SceneDefinition& scene);
    void removeAllSceneDefinitions();

    /// Compiles a script found through the resource groups; a name that cannot be opened is
    /// reported as CE_FILENOTFOUND (line 0) with the reason.
    bool parseFile(const String& name, const String& group);

    // ScriptLoader
    const StringVector& getScriptPatterns() const override;
    void parseScript(DataStreamPtr& stream, const String& groupName) override;
    /// Errors of the files a group initialisation compiles add up in the compiler's list.
    /// Materials load before anything that refers to them.
    Real getLoadingOrder() const override { return 100; }

    /// The compiler every parse of the manager uses; its errors are those of the last parse.
    ScriptCompiler& getCompiler() { return mCompiler; }
    void setListener(ScriptCompilerListener* listener) { mCompiler.setListener(listener); }

private:
    /// An object of a pass kept for a translator registered later, with what finds the pass
    /// again: the material by handle (a material made anew under the name is another one) and
    /// the technique and pass it was read into.
    struct PendingObject
    {
        ScriptTreePtr tree;
        AbstractNode object;
        String group;
        ResourceHandle material;
        const Technique* technique;
        const Pass* pass;
    };
    /// True when the pass the object was read into is still where it was.
    static bool passStillExists(const PendingObject& pending);

    std::vector<PendingObject> mPending;
    std::vector<ScriptTranslatorManager*> mManagers;
    ResourceGroupManager* mRegisteredWith = nullptr;
    std::unique_ptr<BuiltinScriptTranslatorManager> mBuiltin;
    ScriptCompiler mCompiler;
    std::map<String, std::unique_ptr<SceneDefinition>> mScenes;
};
} // namespace Vesk
