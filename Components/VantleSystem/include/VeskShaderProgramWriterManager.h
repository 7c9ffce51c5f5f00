#pragma once
// The registry of writer factories by language name. It does not own the factories: the program
// manager creates, registers, unregisters and deletes them.

#include "VeskMemoryAllocatorConfig.h"
#include "VeskPrerequisites.h"
#include "VeskSingleton.h"

#include <map>

namespace Vesk
{
namespace Vantle
{
class ProgramWriter;
class ProgramWriterFactory;

class ProgramWriterManager : public Singleton<ProgramWriterManager>, public GeneralAllocatedObject
{
public:
    using FactoryMap = std::map<String, ProgramWriterFactory*>;

    ProgramWriterManager();
    ~ProgramWriterManager();

    /// Maps the factory's language to it; a factory registered earlier for that language is
    /// replaced without notice.
    void addFactory(ProgramWriterFactory* factory);

    /// Removes the entry of the factory's language, only when it maps to this very factory.
    void removeFactory(ProgramWriterFactory* factory);

    /// Exact, case-sensitive match of a registered language.
    bool isLanguageSupported(const String& language) const;

    /// A new writer from the registered factory; the caller owns it. Throws
    /// ItemIdentityException when no factory writes the language.
    ProgramWriter* createProgramWriter(const String& language);

private:
    FactoryMap mFactories;
};

} // namespace Vantle
} // namespace Vesk
