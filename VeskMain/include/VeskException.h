/*
 * Failures are raised through VESK_EXCEPT, a macro so that __FILE__ and __LINE__ name the place of
 * the failing call, not a shared helper. It passes them with the number and texts to
 * throwException, which never returns, so no code after the macro runs. The derived types add no
 * data, only a distinct C++ type and its name, so a handler can catch one kind or the common base
 * and read the same fields.
 */
#pragma once
// The engine's exception family. Every exception carries the error number, a description, the
// source (class and operation), the type name, and the file and line it was raised at.

#include "VeskPrerequisites.h"

#include <exception>

namespace Vesk
{
class Exception : public std::exception
{
public:
    // Codes and derived types do not pair one to one: there are ten codes but nine types, so read
    // getNumber() when the exact code matters.
    enum ExceptionCodes
    {
        ERR_CANNOT_WRITE_TO_FILE = 0,
        ERR_INVALID_STATE = 1,
        ERR_INVALIDPARAMS = 2,
        ERR_RENDERINGAPI_ERROR = 3,
        ERR_DUPLICATE_ITEM = 4,
        ERR_ITEM_NOT_FOUND = 5,
        ERR_FILE_NOT_FOUND = 6,
        ERR_INTERNAL_ERROR = 7,
        ERR_RT_ASSERTION_FAILED = 8,
        ERR_NOT_IMPLEMENTED = 9
    };

    Exception(int number, const String& description, const String& source, const char* typeName,
              const char* file, long line);

    int getNumber() const noexcept { return mNumber; }
    const String& getDescription() const noexcept { return mDescription; }
    const String& getSource() const noexcept { return mSource; }
    const String& getTypeName() const noexcept { return mTypeName; }
    const String& getFile() const noexcept { return mFile; }
    long getLine() const noexcept { return mLine; }
    /// "VESK EXCEPTION(number:Type): description in source at file (line N)"
    const String& getFullDescription() const noexcept { return mFullDescription; }
    // The pointer refers to text owned by this exception, so a handler that needs the message
    // after the exception is gone must copy it.
    const char* what() const noexcept override { return mFullDescription.c_str(); }

private:
    int mNumber;
    String mDescription;
    String mSource;
    String mTypeName;
    String mFile;
    long mLine;
    // Kept as a member because what() returns a bare pointer, which needs text that outlives the
    // call.
    String mFullDescription;
};

// #Name turns the class name into text, so declaring IOException passes "IOException" to the base
// as the type name.
#define VESK_DECLARE_EXCEPTION(Name)                                                               \
    class Name : public Exception                                                                  \
    {                                                                                              \
    public:                                                                                        \
        Name(int number, const String& description, const String& source, const char* file,        \
             long line)                                                                            \
            : Exception(number, description, source, #Name, file, line)                            \
        {                                                                                          \
        }                                                                                          \
    };

// The macro supplies the closing semicolon of the class, so none follows here. It is undefined
// after the list, so new types must be declared before that.
VESK_DECLARE_EXCEPTION(UnimplementedException)
VESK_DECLARE_EXCEPTION(FileNotFoundException)
VESK_DECLARE_EXCEPTION(IOException)
VESK_DECLARE_EXCEPTION(InvalidStateException)
VESK_DECLARE_EXCEPTION(InvalidParametersException)
VESK_DECLARE_EXCEPTION(ItemIdentityException)
VESK_DECLARE_EXCEPTION(InternalErrorException)
VESK_DECLARE_EXCEPTION(RenderingAPIException)
VESK_DECLARE_EXCEPTION(RuntimeAssertionException)
#undef VESK_DECLARE_EXCEPTION

/// Raises the exception type that belongs to an error number.
[[noreturn]] void throwException(int number, const String& description, const String& source,
                                 const char* file, long line);

} // namespace Vesk

/// VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "what went wrong", "Class::operation")
#define VESK_EXCEPT(number, description, source)                                                   \
    ::Vesk::throwException(number, description, source, __FILE__, __LINE__)
