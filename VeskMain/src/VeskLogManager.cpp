/*
 * Passes messages to listeners and then, if allowed, to standard error. LogManager owns the logs
 * by name and sends its own messages to a default log, which it creates when there is none.
 */
#include "VeskLogManager.h"

#include <algorithm>
#include <iostream>

namespace Vesk
{
void Log::logMessage(const String& message, LogMessageLevel level, bool maskDebug)
{
    bool skip = false;
    for (LogListener* listener : mListeners)
        listener->messageLogged(message, level, maskDebug, mName, skip);
    // A listener's skip stops only this console output; the remaining listeners are still called.
    // A threshold of 0 turns the console off.
    if (!skip && mConsoleThreshold > 0 && level >= mConsoleThreshold && !maskDebug)
        std::cerr << message << '\n';
}

void Log::addListener(LogListener* listener)
{
    // Registering twice has no effect, so a listener gets each message once.
    if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void Log::removeListener(LogListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

LogManager::LogManager() = default;
LogManager::~LogManager() = default;

Log* LogManager::createLog(const String& name, bool defaultLog)
{
    auto& slot = mLogs[name];
    // An existing name returns the same log with its listeners intact.
    if (!slot)
        slot = std::make_unique<Log>(name);
    if (defaultLog || !mDefaultLog)
        mDefaultLog = slot.get();
    return slot.get();
}

Log* LogManager::getLog(const String& name) const
{
    auto it = mLogs.find(name);
    return it == mLogs.end() ? nullptr : it->second.get();
}

void LogManager::destroyLog(const String& name)
{
    auto it = mLogs.find(name);
    if (it == mLogs.end())
        return;
    // Cleared before the erase frees the log; another remaining log then takes over as default.
    if (mDefaultLog == it->second.get())
        mDefaultLog = nullptr;
    mLogs.erase(it);
    if (!mDefaultLog && !mLogs.empty())
        mDefaultLog = mLogs.begin()->second.get();
}

void LogManager::logMessage(const String& message, LogMessageLevel level, bool maskDebug)
{
    if (!mDefaultLog)
        createLog("Vesk.log", true);
    mDefaultLog->logMessage(message, level, maskDebug);
}
} // namespace Vesk
