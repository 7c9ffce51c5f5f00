/*
 * Carries an input error with its location, so that what() reads "wall.material:12: bad value",
 * without the number when the line is 0 and without any location when the file is empty.
 */
#include "VantleInputError.h"

namespace Vesk::Vantle::Tools
{
InputError::InputError(const String& file, int line, const String& message)
    : std::runtime_error(format(file, line, message)), mFile(file), mLine(line), mMessage(message)
{
}

String InputError::format(const String& file, int line, const String& message)
{
    if (file.empty())
        return message;
    if (line > 0)
        return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}
} // namespace Vesk::Vantle::Tools
