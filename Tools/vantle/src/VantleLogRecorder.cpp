/*
 * Listens to the engine's default log and sorts what it hears into the first program compile error
 * and a list of distinct warnings, both kept until a take call hands them over and empties them.
 * messageLogged passes each message to firstError, which turns a compile log into one located
 * line; what is not a compile error may become a warning.
 */
#include "VantleLogRecorder.h"

#include "VeskResourceGroupManager.h"
#include "VeskScriptCompiler.h"

#include <algorithm>
#include <utility>

#include <regex>
#include <sstream>

namespace Vesk::Vantle::Tools
{
LogRecorder::LogRecorder()
{
    if (Log* log = LogManager::getSingleton().getDefaultLog())
        log->addListener(this);
}

LogRecorder::~LogRecorder()
{
    // The pointer form allows for a log manager that is already gone.
    if (LogManager* manager = LogManager::getSingletonPtr())
        if (Log* log = manager->getDefaultLog())
            log->removeListener(this);
}

void LogRecorder::messageLogged(const String& message, LogMessageLevel level, bool, const String&,
                                bool&)
{
    std::optional<String> error =
        firstError(message,
                   [](const String& file)
                   {
                       const String path =
                           ResourceGroupManager::getSingleton().findResourceFileName(file);
                       return path.empty() ? file : path;
                   });
    // Compile errors are picked out whatever their level; the first is kept until taken, and later
    // ones are dropped without becoming warnings.
    if (error)
    {
        if (!mFirstError)
            mFirstError = std::move(error);
        return;
    }
    if (level < LML_CRITICAL || message.starts_with(ScriptCompiler::kLoggedErrorPrefix))
        return;
    if (std::find(mWarnings.begin(), mWarnings.end(), message) == mWarnings.end())
        mWarnings.push_back(message);
}

StringVector LogRecorder::takeWarnings()
{
    return std::exchange(mWarnings, StringVector());
}

std::optional<String> LogRecorder::takeFirstError()
{
    // Moving out of an optional leaves it engaged, so without the reset messageLogged would keep
    // no further error.
    std::optional<String> first = std::move(mFirstError);
    mFirstError.reset();
    return first;
}

std::optional<String> LogRecorder::firstError(const String& message,
                                              const std::function<String(const String&)>& resolve)
{
    static const std::regex header(R"(^Compile error in \S+ program '([^']*)'(?: \(([^)]*)\))?:)");
    static const std::regex mesa(R"(^\d+:(\d+)\(\d+\): (error: .*)$)");
    // glslang names the file an error is in: an included library file, or a number for the
    // program's own text.
    static const std::regex glslang(R"(^ERROR: ([^:]*):(\d+): (.*)$)");
    // The Cg toolkit: "/FFPLib_Common.cg(18) : error C0000: ...", the file as included.
    static const std::regex cg(R"(^/?([^()]+)\((\d+)\) : (error .*)$)");
    std::smatch match;
    if (!std::regex_search(message, match, header))
        return std::nullopt;
    // Copied out now, because match is reused for the lines below.
    const String where = match[2].matched ? resolve(match[2].str()) : "program " + match[1].str();

    std::istringstream lines(message);
    String line;
    std::getline(lines, line);
    std::optional<String> plain;
    while (std::getline(lines, line))
    {
        // The search ends here, so program text that looks like an error is not taken for one.
        if (line == "source:")
            break;
        // With where as "a.glsl", the line "0:12(5): error: bad" gives "a.glsl:12: error: bad".
        if (std::regex_match(line, match, mesa))
            return where + ":" + match[1].str() + ": " + match[2].str();
        if (std::regex_match(line, match, glslang))
        {
            const String file = match[1].str();
            const bool ownText = file.find_first_not_of("0123456789") == String::npos;
            return (ownText ? where : resolve(file)) + ":" + match[2].str() +
                   ": error: " + match[3].str();
        }
        if (std::regex_match(line, match, cg))
            return resolve(match[1].str()) + ":" + match[2].str() + ": " + match[3].str();
        // An error line without a location is the fallback; a located line further on still wins.
        if (!plain && line.find("error") != String::npos)
            plain = where + ": " + line;
    }
    return plain;
}
} // namespace Vesk::Vantle::Tools
