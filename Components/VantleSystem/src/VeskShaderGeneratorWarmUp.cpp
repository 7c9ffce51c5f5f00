// ShaderGenerator::prepareScheme: the scheme's programs made and warmed before its first frame.
#include "VeskShaderGenerator.h"

#include "VeskRoot.h"
#include "VeskTechnique.h"

namespace Vesk::Vantle
{
bool ShaderGenerator::prepareScheme(const String& schemeName,
                                    const RenderSystem::ProgramWarmUpProgress& progress)
{
    // Validation comes first: a scheme that fails it returns here, before its entry is looked up
    // and dereferenced below.
    if (!validateScheme(schemeName))
        return false;
    std::vector<const Pass*> passes;
    // Entries with no destination technique add nothing; two techniques with 2 and 1 passes give a
    // list of three.
    for (const SGTechnique* techEntry : getSchemeEntry(schemeName)->getTechniqueEntries())
        if (const Technique* technique = techEntry->getDestinationTechnique())
            for (unsigned short i = 0; i < technique->getNumPasses(); ++i)
                passes.push_back(technique->getPass(i));
    // With no render system the warm-up is skipped, yet the result is still true.
    if (RenderSystem* renderSystem = Root::getSingleton().getRenderSystem())
        renderSystem->warmUpPrograms(passes, progress);
    return true;
}
} // namespace Vesk::Vantle
