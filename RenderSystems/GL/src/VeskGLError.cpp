/*
 * Drains GL's error flags into one readable string and turns a non-empty result into an engine
 * exception. checkGLErrors reads first and raises only when something was read; the two halves can
 * also be called separately.
 */
#include "VeskGLError.h"

#include "VeskException.h"
#include "VeskGLPrerequisites.h"

namespace Vesk
{
namespace
{
struct ErrorWord
{
    GLenum code;
    const char* name;
};

const ErrorWord kErrorWords[] = {
    {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
    {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
    {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
    {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION"},
};
static_assert(std::size(kErrorWords) == 7, "every error code glGetError returns in GL 4.5");

// A context that is lost keeps returning errors; a bound keeps the loop finite.
constexpr int kMaxErrorsRead = 16;
} // namespace

String glErrorName(unsigned int error)
{
    for (const ErrorWord& word : kErrorWords)
        if (word.code == error)
            return word.name;
    // A code outside the table still gets a text, in decimal: 1234 becomes "GL error 1234".
    return "GL error " + std::to_string(error);
}

String readGLErrors()
{
    String errors;
    for (int i = 0; i < kMaxErrorsRead; ++i)
    {
        // Each call returns one recorded error and clears it, so a single call is not enough:
        // errors left behind would be blamed on a later operation.
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        errors += (errors.empty() ? "" : " ") + glErrorName(error);
    }
    return errors;
}

void raiseGLErrors(const String& operation, const String& errors, const char* source)
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, operation + " failed: " + errors, source);
}

void checkGLErrors(const String& operation, const char* source)
{
    const String errors = readGLErrors();
    if (!errors.empty())
        raiseGLErrors(operation, errors, source);
}
} // namespace Vesk
