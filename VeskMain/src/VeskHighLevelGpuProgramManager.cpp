/*
 * Keeps a table of program factories by language name and creates programs through them.
 * createProgram passes the language on as a creation parameter, and createImpl reads it back to
 * pick the factory. A factory therefore has to be registered before a program in its language is
 * requested. The table holds plain pointers and nothing here deletes a factory.
 */
#include "VeskHighLevelGpuProgramManager.h"

#include "VeskException.h"

namespace Vesk
{
HighLevelGpuProgramManager::HighLevelGpuProgramManager()
{
    mResourceType = "HighLevelGpuProgram";
}

HighLevelGpuProgramManager::~HighLevelGpuProgramManager()
{
    // Runs here because mFactories and this class's part of the object still exist; by the time
    // the base destructor runs, both are gone.
    removeAll();
}

void HighLevelGpuProgramManager::addFactory(HighLevelGpuProgramFactory* factory)
{
    const String& language = factory->getLanguage();
    // Tested first because emplace would silently keep the old entry for a language that is
    // already there.
    if (mFactories.count(language))
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "A program factory for language '" + language + "' is already registered",
                    "HighLevelGpuProgramManager::addFactory");
    mFactories.emplace(language, factory);
}

void HighLevelGpuProgramManager::removeFactory(HighLevelGpuProgramFactory* factory)
{
    auto it = mFactories.find(factory->getLanguage());
    // Comparing the pointer stops a factory from unregistering a different one that holds the same
    // language. An unregistered factory is ignored.
    if (it != mFactories.end() && it->second == factory)
        mFactories.erase(it);
}

bool HighLevelGpuProgramManager::isLanguageSupported(const String& language) const
{
    return mFactories.count(language) > 0;
}

HighLevelGpuProgramPtr HighLevelGpuProgramManager::createProgram(const String& name,
                                                                 const String& groupName,
                                                                 const String& language,
                                                                 GpuProgramType type)
{
    // Refuses an unknown language before createResource is asked for anything.
    if (!isLanguageSupported(language))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Cannot create program '" + name + "': no render system provides language '" +
                        language + "'",
                    "HighLevelGpuProgramManager::createProgram");
    NameValuePairList params{{"language", language}};
    auto program = std::static_pointer_cast<HighLevelGpuProgram>(
        createResource(name, groupName, false, &params));
    // The type is not among the creation parameters, so createImpl runs without it and it can only
    // be set afterwards.
    program->setType(type);
    return program;
}

HighLevelGpuProgramPtr HighLevelGpuProgramManager::getByName(const String& name,
                                                             const String& groupName) const
{
    // A null result stays null through the cast.
    return std::static_pointer_cast<HighLevelGpuProgram>(getResourceByName(name, groupName));
}

Resource* HighLevelGpuProgramManager::createImpl(const String& name, ResourceHandle handle,
                                                 const String& group, bool isManual,
                                                 const NameValuePairList* createParams)
{
    const char* source = "HighLevelGpuProgramManager::createImpl";
    // Covers both a null list and one without the key, so the at() below cannot throw.
    if (!createParams || !createParams->count("language"))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Program '" + name + "' needs a \"language\" to be created", source);
    const String& language = createParams->at("language");
    auto it = mFactories.find(language);
    if (it == mFactories.end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Cannot create program '" + name + "': no render system provides language '" +
                        language + "'",
                    source);
    HighLevelGpuProgram* program = it->second->create(this, name, handle, group, isManual);
    program->_setLanguage(language);
    return program;
}
} // namespace Vesk
