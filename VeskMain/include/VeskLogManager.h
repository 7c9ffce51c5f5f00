#pragma once
// Logs with message levels and listeners. Messages reach every listener; only messages at or
// above the log's console threshold are also printed to stderr.

#include "VeskPrerequisites.h"
#include "VeskSingleton.h"

#include <memory>

namespace Vesk
{
enum LogMessageLevel
{
    LML_TRIVIAL = 1,
    LML_NORMAL = 2,
    LML_CRITICAL = 3
};

class LogListener
{
public:
    virtual ~LogListener() = default;
    virtual void messageLogged(const String& message, LogMessageLevel level, bool maskDebug,
                               const String& logName, bool& skipThisMessage) = 0;
};

class Log
{
public:
    explicit Log(const String& name) : mName(name) {}
    const String& getName() const { return mName; }
    void logMessage(const String& message, LogMessageLevel level = LML_NORMAL,
                    bool maskDebug = false);
    void addListener(LogListener* listener);
    void removeListener(LogListener* listener);
    /// Messages at or above this level are printed to stderr; 0 turns printing off.
    void setConsoleThreshold(int level) { mConsoleThreshold = level; }

private:
    String mName;
    std::vector<LogListener*> mListeners;
    int mConsoleThreshold = LML_CRITICAL;
};

class LogManager : public Singleton<LogManager>
{
public:
    LogManager();
    ~LogManager();

    Log* createLog(const String& name, bool defaultLog = false);
    Log* getLog(const String& name) const;
    Log* getDefaultLog() const { return mDefaultLog; }
    void destroyLog(const String& name);
    /// Writes to the default log (created on demand as "Vesk.log").
    void logMessage(const String& message, LogMessageLevel level = LML_NORMAL,
                    bool maskDebug = false);

private:
    std::map<String, std::unique_ptr<Log>> mLogs;
    Log* mDefaultLog = nullptr;
};
} // namespace Vesk
