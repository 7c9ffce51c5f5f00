/*
 * Maps each target language name to the factory that creates writers for it, so that a caller
 * picks a program writer by language string alone.
 */
#include "VeskShaderProgramWriterManager.h"

#include "VeskException.h"
#include "VeskShaderProgramWriter.h"

namespace Vesk
{
namespace Vantle
{
ProgramWriterManager::ProgramWriterManager() = default;

ProgramWriterManager::~ProgramWriterManager() = default;

// A second factory for the same language replaces the first without destroying it, since the table
// is keyed by language.
void ProgramWriterManager::addFactory(ProgramWriterFactory* factory)
{
    mFactories[factory->getTargetLanguage()] = factory;
}

void ProgramWriterManager::removeFactory(ProgramWriterFactory* factory)
{
    // A newer factory may have replaced this one; its entry stays.
    auto entry = mFactories.find(factory->getTargetLanguage());
    if (entry != mFactories.end() && entry->second == factory)
        mFactories.erase(entry);
}

bool ProgramWriterManager::isLanguageSupported(const String& language) const
{
    return mFactories.find(language) != mFactories.end();
}

ProgramWriter* ProgramWriterManager::createProgramWriter(const String& language)
{
    auto entry = mFactories.find(language);
    // An unknown language throws here, so callers that want to avoid the exception ask
    // isLanguageSupported first.
    if (entry == mFactories.end())
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Could not create ShaderProgramWriter unknown language ",
                    "ShaderProgramWriterManager::createProgramWriter");
    return entry->second->create();
}

} // namespace Vantle
} // namespace Vesk
