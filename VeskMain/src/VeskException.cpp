/*
 * Turns a numeric error code into a typed C++ exception, so callers can catch by category.
 * throwException picks the class from the number and never returns normally. The Exception
 * constructor then builds the full message once, from the number, type name, description, source
 * and optional location.
 */
#include "VeskException.h"

namespace Vesk
{
Exception::Exception(int number, const String& description, const String& source,
                     const char* typeName, const char* file, long line)
    : mNumber(number), mDescription(description), mSource(source), mTypeName(typeName),
      mFile(file ? file : ""), mLine(line)
{
    mFullDescription = "VESK EXCEPTION(" + std::to_string(number) + ":" + mTypeName +
                       "): " + mDescription + " in " + mSource;
    if (!mFile.empty())
        mFullDescription += " at " + mFile + " (line " + std::to_string(mLine) + ")";
}

void throwException(int number, const String& description, const String& source, const char* file,
                    long line)
{
    switch (static_cast<Exception::ExceptionCodes>(number))
    {
    case Exception::ERR_CANNOT_WRITE_TO_FILE:
        throw IOException(number, description, source, file, line);
    case Exception::ERR_INVALID_STATE:
        throw InvalidStateException(number, description, source, file, line);
    case Exception::ERR_INVALIDPARAMS:
        throw InvalidParametersException(number, description, source, file, line);
    case Exception::ERR_RENDERINGAPI_ERROR:
        throw RenderingAPIException(number, description, source, file, line);
    // Both codes share one type, so a handler must check the number to tell a duplicate from a
    // missing item.
    case Exception::ERR_DUPLICATE_ITEM:
    case Exception::ERR_ITEM_NOT_FOUND:
        throw ItemIdentityException(number, description, source, file, line);
    case Exception::ERR_FILE_NOT_FOUND:
        throw FileNotFoundException(number, description, source, file, line);
    case Exception::ERR_INTERNAL_ERROR:
        throw InternalErrorException(number, description, source, file, line);
    case Exception::ERR_RT_ASSERTION_FAILED:
        throw RuntimeAssertionException(number, description, source, file, line);
    case Exception::ERR_NOT_IMPLEMENTED:
        throw UnimplementedException(number, description, source, file, line);
    }
    // Numbers matching no case end up here as the base type, keeping their original value.
    throw Exception(number, description, source, "Exception", file, line);
}
} // namespace Vesk
