#pragma once
// What the tool reads from the engine's log, which it prints whole only with --verbose.
//
// The first compiler error of the programs the engine compiled, as a user wants to read it:
// "FILE:LINE: error: MESSAGE", the file being the shader library file (or the program's name for
// a generated program) and the line the compiler named. The engine logs every compile error with
// the compiler's whole log and the numbered source, which the tool prints only with --verbose;
// this keeps the one line that says what to fix.
//
// The warnings: every critical message that is not an error the tool reports in its own words
// (a compile error, a script error), such as a material whose shadow splits disagree with the
// scene's, so that a run that succeeds with a warning never does so silently.

#include "VeskLogManager.h"

#include <functional>
#include <optional>

namespace Vesk::Vantle::Tools
{
/// Listens to the default log while it lives.
class LogRecorder : public LogListener
{
public:
    LogRecorder();
    ~LogRecorder() override;
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void messageLogged(const String& message, LogMessageLevel level, bool maskDebug,
                       const String& logName, bool& skipThisMessage) override;

    /// The first error recorded since the last call, and forgets it.
    std::optional<String> takeFirstError();
    /// The warnings recorded since the last call, each once, in the order logged, and forgets
    /// them.
    StringVector takeWarnings();

    /// The first error of one engine compile-error message ("Compile error in LANGUAGE program
    /// 'NAME' (FILE):" and the compiler's log), or nothing when the message is not one. Mesa
    /// ("0:16(1): error: ..."), glslang ("ERROR: 0:16: ...") and Cg toolkit
    /// ("/FILE(16) : error ...") logs give their line; `resolve`
    /// turns the program's file name into the path shown.
    static std::optional<String> firstError(const String& message,
                                            const std::function<String(const String&)>& resolve);

private:
    std::optional<String> mFirstError;
    StringVector mWarnings;
};
} // namespace Vesk::Vantle::Tools
