// Feeds arbitrary bytes to the script compiler, with the shader generator running on the no-GPU
// render system so that vantle_system sections are translated, built and exported too.
// Whatever the input, lexing, parsing, translating, generating and exporting never crash, hang
// or leak, every error names the file and a line, and every material that was read survives
// export: exporting it with the generator's listener, reading the export and exporting again
// gives text that reads back to itself, and the export holds no generated technique.

#include "VeskShaderGenerator.h"
#include "VeskShaderMaterialSerializerListener.h"

#include "FuzzSupport.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialSerializer.h"
#include "VeskNullRenderSystem.h"
#include "VeskRoot.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"
#include "VeskTechnique.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{
using Vesk::Vantle::ShaderGenerator;

/// Visits every node the way translators do, so broken links in the tree show up.
size_t walk(const Vesk::AbstractNodeList& nodes, const Vesk::AbstractNode& parent)
{
    size_t count = 0;
    for (const Vesk::AbstractNode& node : nodes)
    {
        if (!(node.parent() == parent) || node.line() < 1)
            __builtin_trap();
        ++count;
        if (const Vesk::ObjectAbstractNode object = node.asObject())
            count += walk(object.values(), node) + walk(object.children(), node);
        else if (const Vesk::PropertyAbstractNode property = node.asProperty())
            count += walk(property.values(), node);
    }
    if (count < nodes.size())
        __builtin_trap();
    return count;
}

/// The engine on the no-GPU render system, the generator and its shader library.
struct Engine
{
    Engine() : root(std::make_unique<Vesk::Root>(new Vesk::NullRenderSystem))
    {
        VantleFuzz::startGenerator();
        ShaderGenerator::getSingleton().setTargetLanguage("glsl");
    }

    void removeAllMaterials()
    {
        ShaderGenerator::getSingleton().removeAllShaderBasedTechniques();
        Vesk::MaterialManager::getSingleton().removeAll();
    }

    std::unique_ptr<Vesk::Root> root;
};

/// Builds every generated technique of the materials: only built techniques are exported with
/// their sections. Each is built on its own, so one the generator refuses with its exception
/// (a texture unit bound to the vertex program, for one) leaves the others as they would be
/// without it.
void validate(const Vesk::StringVector& names)
{
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    for (const Vesk::String& name : names)
    {
        const ShaderGenerator::SGMaterial* entry = generator.getMaterialEntry(name);
        if (!entry)
            continue;
        Vesk::StringVector schemes;
        for (const ShaderGenerator::SGTechnique* technique : entry->getTechniqueList())
            schemes.push_back(technique->getDestinationTechniqueSchemeName());
        for (const Vesk::String& scheme : schemes)
        {
            try
            {
                generator.validateMaterial(scheme, name);
            }
            catch (const Vesk::Exception&)
            {
            }
        }
    }
}

Vesk::String exportAll(const Vesk::StringVector& names)
{
    Vesk::MaterialSerializer serializer;
    serializer.addListener(ShaderGenerator::getSingleton().getMaterialSerializerListener());
    Vesk::MaterialManager& materials = Vesk::MaterialManager::getSingleton();
    for (const Vesk::String& name : names)
        serializer.queueForExport(materials.getByName(name));
    return serializer.getQueuedAsString();
}

/// Techniques of the materials that the generator did not make.
size_t sourceTechniqueCount(const Vesk::StringVector& names)
{
    size_t count = 0;
    for (const Vesk::String& name : names)
        if (Vesk::MaterialPtr material = Vesk::MaterialManager::getSingleton().getByName(name))
            for (const Vesk::Technique* technique : material->getTechniques())
                if (!technique->getUserObjectBindings()
                         .getUserAny(ShaderGenerator::SGTechnique::UserKey)
                         .has_value())
                    ++count;
    return count;
}

void checkErrorLocations(const Vesk::ScriptCompiler& compiler, const char* file)
{
    for (const Vesk::ScriptCompiler::Error& error : compiler.getErrors())
        if (error.line < 1 || error.file != file)
        {
            std::fprintf(stderr, "an error without its place: %s\n",
                         Vesk::ScriptCompiler::formatError(error).c_str());
            __builtin_trap();
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Engine* engine = new Engine;
    const Vesk::String text(reinterpret_cast<const char*>(data), size);

    // The tree on its own.
    {
        Vesk::ScriptCompiler compiler;
        const Vesk::ScriptTreePtr tree = compiler.parse(text, "fuzz.material");
        walk(tree->roots(), Vesk::AbstractNode());
        checkErrorLocations(compiler, "fuzz.material");
    }

    // Through the translators and the generator, then export, read back and export again.
    engine->removeAllMaterials();
    Vesk::ScriptCompilerManager& compilers = Vesk::ScriptCompilerManager::getSingleton();
    compilers.removeAllSceneDefinitions();
    Vesk::ScriptCompiler& compiler = compilers.getCompiler();
    compilers.parseScript(text, "fuzz.material", "General");
    checkErrorLocations(compiler, "fuzz.material");

    const Vesk::StringVector read = VantleFuzz::definedMaterials(text);
    if (read.empty())
        return 0;
    validate(read);
    const size_t sourceTechniques = sourceTechniqueCount(read);
    const Vesk::String exported = exportAll(read);

    // Sections are written without their scheme names, so the first read-back may register less
    // than the input did (two techniques whose sections named different schemes meet in the
    // default scheme, and the second is refused); from there on the text must stay as it is.
    Vesk::String previous = exported;
    for (int round = 0; round < 2; ++round)
    {
        engine->removeAllMaterials();
        if (!compilers.parseScript(previous, "exported.material", "General"))
        {
            std::fprintf(stderr, "the export does not read back:\n%s\n", previous.c_str());
            for (const Vesk::ScriptCompiler::Error& error : compiler.getErrors())
                std::fprintf(stderr, "%s\n", Vesk::ScriptCompiler::formatError(error).c_str());
            __builtin_trap();
        }
        if (sourceTechniqueCount(read) != sourceTechniques)
        {
            std::fprintf(stderr, "the export holds other techniques than the sources:\n%s\n",
                         previous.c_str());
            __builtin_trap();
        }
        validate(read);
        const Vesk::String again = exportAll(read);
        if (round == 1 && again != previous)
        {
            std::fprintf(stderr, "the export changes when read back:\n%s\n---\n%s\n",
                         previous.c_str(), again.c_str());
            __builtin_trap();
        }
        previous = again;
    }
    return 0;
}
