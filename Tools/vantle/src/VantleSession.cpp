/*
 * Runs the engine, the shader generator and a renderer as one session that loads scripts,
 * generates shader techniques and draws scenes. A material script is compiled and checked, its
 * materials are registered and built into the destination scheme, and the resulting technique is
 * looked up on the material. A scene script becomes a definition that buildScene puts into the
 * scene manager, which render then draws with the techniques of a chosen scheme. Materials that
 * fail to build are remembered with their reason until they are released or unloaded; the log
 * recorder supplies the compile error for that reason.
 */
#include "VantleSession.h"

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskFileSystem.h"
#include "VeskGLRenderSystem.h"
#include "VeskGLTexture.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"
#include "VeskShaderExNormalMapLighting.h"
#include "VeskShaderMaterialSerializerListener.h"
#include "VeskShaderProgramWriterManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace Vesk::Vantle::Tools
{
namespace
{
namespace fs = std::filesystem;

const String kSourceScheme = "Default";
const String kSceneManagerName = "VantleScene";
const String kCameraName = "VantleCamera";

// The engine and the generator are reached through singletons, so a second session would share
// them. Set once Root exists, cleared by the destructor and by the constructor's catch block.
bool sSessionActive = false;

/// The first error with its location, every error in the message (one per line, each with its
/// own location) so that one run shows every mistake of a script.
InputError scriptError(const ScriptCompiler& compiler)
{
    // The list must not be empty, since front() is read below; the callers come here after the
    // compiler has reported failure.
    const ScriptCompiler::ErrorList& errors = compiler.getErrors();
    auto describe = [](const ScriptCompiler::Error& error)
    {
        String text = ScriptCompiler::formatErrorCode(error.code);
        if (!error.message.empty())
            text += ": " + error.message;
        return text;
    };
    // The first error's place goes into the InputError itself, so its text carries none; the loop
    // starts at 1 and puts a place before each further error.
    const ScriptCompiler::Error& first = errors.front();
    String message = describe(first);
    for (size_t i = 1; i < errors.size(); ++i)
        message += "\n" + InputError::format(errors[i].file, errors[i].line, describe(errors[i]));
    // The compiler keeps the first errors of a hopeless file and counts the rest.
    if (compiler.getErrorCount() > errors.size())
        message += "\n... and " + std::to_string(compiler.getErrorCount() - errors.size()) +
                   " more errors";
    // With 20 errors kept and 23 counted, the message ends in "... and 3 more errors".
    return InputError(first.file, first.line, message);
}

/// The files a property names as textures: a texture unit's `texture` (each face of a cube map
/// counts) and the normal map of a `lighting_stage normal_map` section line. Procedural
/// textures name no file.
StringVector texturesNamedBy(const String& objectClass, const PropertyAbstractNode& property)
{
    const AbstractNodeList values = property.values();
    String name;
    bool cubic = false;
    if (objectClass == "texture_unit" && property.name() == "texture" && !values.empty())
    {
        // In "texture sky.png cubic" the first word is the name and the second makes it a cube
        // map, which counts as six face files.
        name = values.front().getValue();
        cubic = values.size() > 1 && values.at(1).getValue() == "cubic";
    }
    else if (objectClass == "vantle_system" && property.name() == "lighting_stage" &&
             values.size() > 1 &&
             (values.front().getValue() == "normal_map" ||
              values.front().getValue() == NormalMapLighting::Type))
        name = values.at(1).getValue();
    if (name.empty() || Image::isProceduralName(name))
        return {};
    if (!cubic)
        return {name};
    const std::array<String, 6> faces = GLTexture::getCubeFaceNames(name);
    return StringVector(faces.begin(), faces.end());
}

/// The first texture the nodes name (see texturesNamedBy) that no resource location holds, or
/// that a location refuses (a name leaving its folders, a link leading out of them), reported
/// at the line that names it.
std::optional<InputError> findMissingTexture(const AbstractNodeList& nodes)
{
    ResourceGroupManager& resources = ResourceGroupManager::getSingleton();
    for (const AbstractNode& node : nodes)
    {
        const ObjectAbstractNode object = node.asObject();
        if (!object)
            continue;
        // Nested objects are searched before the object's own properties, so a texture unit is
        // reached through the objects around it, and the first find ends the whole search.
        if (std::optional<InputError> missing = findMissingTexture(object.children()))
            return missing;
        for (const AbstractNode& child : object.children())
        {
            const PropertyAbstractNode property = child.asProperty();
            if (!property)
                continue;
            for (const String& file : texturesNamedBy(String(object.cls()), property))
            {
                // A refused name arrives as an exception, not as false; it is turned into an error
                // at the script line, like a missing file.
                try
                {
                    if (resources.resourceExists(ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                                 file))
                        continue;
                }
                catch (const Exception& refused)
                {
                    return InputError(property.file(), int(property.line()),
                                      "texture '" + file + "': " + refused.getDescription());
                }
                String searched;
                for (const String& folder : resources.getResourceLocations(
                         ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME))
                    searched += (searched.empty() ? "" : ", ") + folder;
                return InputError(property.file(), int(property.line()),
                                  "texture '" + file + "' not found; searched " +
                                      (searched.empty() ? String("no folder") : searched));
            }
        }
    }
    return std::nullopt;
}

/// A lit pass that iterates per light without naming the light type, which the generator cannot
/// build programs for (it does not know which type of light each iteration gets), reported at
/// its `iteration` line. The script compiled, so the line is well formed: per light unless
/// "once", and a type is its last word when it names one.
std::optional<InputError> findUntypedLightIteration(const AbstractNodeList& nodes)
{
    for (const AbstractNode& node : nodes)
    {
        const ObjectAbstractNode object = node.asObject();
        if (!object)
            continue;
        if (std::optional<InputError> found = findUntypedLightIteration(object.children()))
            return found;
        if (object.cls() != "pass")
            continue;
        // A later iteration line replaces an earlier one. The pass is taken as lit unless a
        // lighting line turns that off.
        std::optional<PropertyAbstractNode> iteration;
        bool lit = true;
        for (const AbstractNode& child : object.children())
            if (const PropertyAbstractNode property = child.asProperty())
            {
                if (property.name() == "iteration")
                    iteration = property;
                else if (property.name() == "lighting" && !property.values().empty())
                    ScriptTranslator::getBoolean(property.values().front(), &lit);
            }
        if (!iteration || !lit)
            continue;
        // Reading the first and last word needs at least one value. "iteration once_per_light
        // point" ends in a type and passes; in "iteration once_per_light" one word is both first
        // and last, is not "once" and names no type, so the line is reported.
        const AbstractNodeList values = iteration->values();
        const String last(values.at(values.size() - 1).getValue());
        if (values.front().getValue() != "once" && last != "point" && last != "directional" &&
            last != "spot")
            return InputError(iteration->file(), int(iteration->line()),
                              "'iteration': a lit pass iterated per light must name the light "
                              "type (point, directional or spot) to be generated");
    }
    return std::nullopt;
}

// The caller owns the result. The GL context kind follows from the language, so the language must
// be known before the device opens. The Null renderer does not look at the language here; the
// session checks it later.
RenderSystem* createRenderSystem(Renderer renderer, const String& language)
{
    switch (renderer)
    {
    case Renderer::GL:
    {
        GLContextKind kind = GLContextKind::Compatibility;
        try
        {
            kind = GLRenderSystem::getContextKindForLanguage(language);
        }
        catch (const InvalidParametersException&)
        {
            throw UnsupportedLanguageError("", 0,
                                           "the GL renderer runs no '" + language + "' programs");
        }
        return new GLRenderSystem(kind);
    }
    case Renderer::Null:
        return new NullRenderSystem();
    }
    return nullptr;
}
} // namespace

String defaultMediaFolder()
{
    // A variable that is set but empty counts as not set.
    if (const char* named = std::getenv(kMediaEnvironmentVariable); named && *named)
        return named;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return "share/vantle/Media";
    // Drops the program's name and then its folder: /opt/tool/bin/vantle gives
    // /opt/tool/share/vantle/Media.
    return (program.parent_path().parent_path() / "share" / "vantle" / "Media")
        .lexically_normal()
        .string();
}

const String& Session::getSourceScheme()
{
    return kSourceScheme;
}

// The steps run from checks that leave nothing behind to work that must be undone: settings and
// folders first, then the render system, then the engine, and last the generator with its scheme,
// scene manager and camera.
Session::Session(const SessionSettings& settings) : mSettings(settings)
{
    if (sSessionActive)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "only one session can run at a time",
                    "Session::Session");
    if (mSettings.mediaFolder.empty())
        mSettings.mediaFolder = defaultMediaFolder();
    mDestinationScheme = mSettings.destinationScheme.empty() ? ShaderGenerator::DEFAULT_SCHEME_NAME
                                                             : mSettings.destinationScheme;

    // Non-throwing checks: a path too long or inside a link loop is a message, not an abort.
    const fs::path media(mSettings.mediaFolder);
    std::error_code error;
    if (!fs::is_regular_file(media / "VantleLib" / "FFPLib_Common.glsl", error))
        throw InputError(mSettings.mediaFolder, 0,
                         "media folder without the shader library (VantleLib/FFPLib_Common.glsl)" +
                             (error ? " (" + error.message() + ")" : String()) +
                             "; name the media folder with --media or the environment variable " +
                             String(kMediaEnvironmentVariable));
    for (const String& folder : mSettings.resourceFolders)
        if (!fs::is_directory(folder, error))
            throw InputError(folder, 0,
                             "resource folder does not exist" +
                                 (error ? ": " + error.message() : String()));

    // The render system opens its device before the engine starts, so a machine without one
    // fails here with the device's own message and nothing to undo.
    std::unique_ptr<RenderSystem> renderSystem(
        createRenderSystem(mSettings.renderer, mSettings.language));
    // Taken before release() empties the pointer. mGL does not own the render system, and it is
    // null for the Null renderer, which render and drawsFixedFunction test for.
    mGL = dynamic_cast<GLRenderSystem*>(renderSystem.get());
    mRoot = std::make_unique<Root>(renderSystem.release());
    // Set only now, so a failure above leaves the next session free to start.
    sSessionActive = true;
    if (Log* log = LogManager::getSingleton().getDefaultLog())
        log->setConsoleThreshold(mSettings.logConsoleLevel);
    // The recorder attaches to the default log in its constructor, so it has to follow the
    // engine's start.
    mLog = std::make_unique<LogRecorder>();

    // A constructor that throws runs no destructor, so what has started is taken down in the catch
    // block.
    try
    {
        ResourceGroupManager& resources = ResourceGroupManager::getSingleton();
        resources.addResourceLocation((media / "VantleLib").string(), "FileSystem");
        if (fs::is_directory(media / "Textures", error))
            resources.addResourceLocation((media / "Textures").string(), "FileSystem");
        for (const String& folder : mSettings.resourceFolders)
            resources.addResourceLocation(folder, "FileSystem");

        // The language is checked twice: the renderer must run its programs, and further down the
        // generator must be able to write them.
        if (!HighLevelGpuProgramManager::getSingleton().isLanguageSupported(mSettings.language))
            throw UnsupportedLanguageError("", 0,
                                           "the " + mRoot->getRenderSystem()->getName() +
                                               " renderer runs no '" + mSettings.language +
                                               "' programs");
        if (!ShaderGenerator::initialize())
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "the shader generator did not start",
                        "Session::Session");
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        if (!ProgramWriterManager::getSingleton().isLanguageSupported(mSettings.language))
            throw UnsupportedLanguageError(
                "", 0, "the shader generator writes no '" + mSettings.language + "' programs");
        generator.setTargetLanguage(mSettings.language);
        generator.setOutputPackingLevel(mSettings.packing);
        if (!mSettings.cacheFolder.empty())
        {
            // The outcome is judged by whether the folder is there, since it may have existed
            // before. The second error code keeps the creation error intact for the message.
            fs::create_directories(mSettings.cacheFolder, error);
            std::error_code isFolderError;
            if (!fs::is_directory(mSettings.cacheFolder, isFolderError))
                throw InputError(mSettings.cacheFolder, 0,
                                 "cannot create the cache folder: " + error.message());
            // The generator appends file names to the path as it stands.
            generator.setShaderCachePath((fs::path(mSettings.cacheFolder) / "").string());
        }
        // Created up front, because materials are registered and looked up under this scheme.
        generator.createScheme(mDestinationScheme);

        mSceneManager = mRoot->createSceneManager(kSceneManagerName);
        mCamera = mSceneManager->createCamera(kCameraName);
        generator.addSceneManager(mSceneManager);
    }
    catch (...)
    {
        ShaderGenerator::finalize();
        mLog.reset();
        mRoot.reset();
        sSessionActive = false;
        throw;
    }
}

// False for the Null renderer, which has no GL context to ask.
bool Session::drawsFixedFunction() const
{
    return mGL && mGL->getContextKind() == GLContextKind::Compatibility;
}

Session::~Session()
{
    // Entities and lights go while the materials and the engine they refer to still exist.
    if (mSceneManager)
    {
        mSceneManager->destroyAllEntities();
        mSceneManager->destroyAllLights();
    }
    // Generated techniques leave their materials before the engine destroys the materials.
    ShaderGenerator::finalize();
    // The recorder takes itself off the log in its destructor, so it goes before the engine.
    mLog.reset();
    mRoot.reset();
    sSessionActive = false;
}

// ---- materials ----

String Session::readFile(const String& path)
{
    try
    {
        return FileSystem::readRegularFile(path, MAX_SCRIPT_BYTES);
    }
    catch (const Exception& e)
    {
        // The location carries the path; the engine's message names it once more.
        String message = e.getDescription();
        // Each form takes one space with it, so no double space is left: "cannot open
        // 'a.material': denied" becomes "cannot open: denied".
        for (const String& named : {"'" + path + "' ", " '" + path + "'"})
            if (const String::size_type at = message.find(named); at != String::npos)
                message.erase(at, named.size());
        throw InputError(path, 0, message);
    }
}

// Makes files beside the script findable, which has to happen before compiling because
// findMissingTexture searches the resource locations. A path without a folder has an empty parent,
// which stands for the current folder. The folder stays a resource location after the script is
// done.
void Session::addFolderOf(const String& path)
{
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    ResourceGroupManager::getSingleton().addResourceLocation(folder.string(), "FileSystem");
}

StringVector Session::loadMaterialFile(const String& path)
{
    const String text = readFile(path);
    addFolderOf(path);
    return compileMaterials(text, path);
}

StringVector Session::loadMaterialScript(const String& text, const String& sourceName)
{
    return compileMaterials(text, sourceName);
}

// Parses first and compiles the tree second, so the new materials are known before they exist and
// the tree can be checked afterwards. Either the script stays loaded and the names of its new
// materials are returned, or an InputError is thrown and those materials are removed again.
StringVector Session::compileMaterials(const String& text, const String& sourceName)
{
    MaterialManager& materials = MaterialManager::getSingleton();
    ScriptCompiler& compiler = ScriptCompilerManager::getSingleton().getCompiler();
    // The compiler is shared with earlier scripts, whose errors would otherwise count against this
    // one.
    compiler.clearErrors();
    const ScriptTreePtr tree = compiler.parse(text, sourceName);

    StringVector names;
    std::map<String, MaterialOrigin> origins;
    for (const AbstractNode& node : tree->roots())
    {
        const ObjectAbstractNode object = node.asObject();
        if (!object || object.cls() != "material" || object.name().empty())
            continue;
        // The test below has to run before the compile creates the materials. A name that is
        // already known stays out of the list, so forgetMaterials does not remove a material
        // loaded earlier.
        const String name(object.name());
        // A second definition of a known name is the script's error, not a new material.
        if (materials.resourceExists(name) || origins.count(name))
            continue;
        names.push_back(name);
        origins[name] = MaterialOrigin{object.file(), static_cast<int>(object.line())};
    }
    if (tree->roots().empty() && compiler.getErrors().empty())
        compiler.addError(ScriptCompiler::CE_EMPTYSCRIPT, sourceName, 1,
                          "the script defines nothing");
    compiler.compile(tree, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);

    // Nothing of a script with errors stays loaded.
    auto forgetMaterials = [&]
    {
        // The script's vantle_system sections registered its materials with the generator.
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        for (const String& name : names)
        {
            generator.removeAllShaderBasedTechniques(name);
            if (materials.resourceExists(name))
                materials.remove(name);
        }
    };
    if (compiler.getErrorCount() > 0)
    {
        forgetMaterials();
        throw scriptError(compiler);
    }
    // This check and the next read the tree, not the materials, because the nodes still carry the
    // file and line of each property.
    if (std::optional<InputError> missing = findMissingTexture(tree->roots()))
    {
        forgetMaterials();
        throw *missing;
    }
    if (std::optional<InputError> untyped = findUntypedLightIteration(tree->roots()))
    {
        forgetMaterials();
        throw *untyped;
    }
    if (names.empty())
        throw InputError(sourceName, 0, "the script defines no material");
    // Recorded after the last check, so a refused script leaves no origins behind.
    mMaterialOrigins.insert(origins.begin(), origins.end());
    return names;
}

// A material that no script of this session loaded gets a default origin, so callers need no test
// of their own.
MaterialOrigin Session::getMaterialOrigin(const String& materialName) const
{
    auto found = mMaterialOrigins.find(materialName);
    return found == mMaterialOrigins.end() ? MaterialOrigin() : found->second;
}

// Undoes what loading and generation left behind. The entity list is copied because destroyEntity
// changes the list being walked, and the generated techniques are removed while their material
// still exists.
void Session::unloadMaterial(const String& materialName)
{
    // Entities keep their material by name; none may draw with a material that is gone.
    for (Entity* entity : std::vector<Entity*>(mSceneManager->getEntities()))
        if (entity->getMaterialName() == materialName)
            mSceneManager->destroyEntity(entity->getName());
    ShaderGenerator::getSingleton().removeAllShaderBasedTechniques(materialName);
    MaterialManager& materials = MaterialManager::getSingleton();
    if (materials.resourceExists(materialName))
        materials.remove(materialName);
    mMaterialOrigins.erase(materialName);
    mRefusedMaterials.erase(materialName);
}

// The material and its origin stay loaded. Forgetting the refusal lets registerForGeneration try
// the material again.
void Session::releaseGeneratedTechniques(const String& materialName)
{
    ShaderGenerator::getSingleton().removeAllShaderBasedTechniques(materialName);
    mRefusedMaterials.erase(materialName);
}

MaterialSerializer::Listener* Session::getGeneratorExportListener()
{
    return ShaderGenerator::getSingleton().getMaterialSerializerListener();
}

// Puts the material up for generation without building it; buildMarkedMaterials does that. The
// origin places errors at the material's line in its script, and an unknown material gets the
// default one.
void Session::registerForGeneration(const String& materialName)
{
    const MaterialOrigin origin = getMaterialOrigin(materialName);
    if (!MaterialManager::getSingleton().getByName(materialName))
        throw InputError(origin.file, origin.line, "no material '" + materialName + "'");
    // A refused material stays out: registering it again would drop its section's stages.
    if (mRefusedMaterials.count(materialName))
        return;
    if (!ShaderGenerator::getSingleton().createShaderBasedTechnique(materialName, kSourceScheme,
                                                                    mDestinationScheme))
        throw InputError(origin.file, origin.line,
                         "material '" + materialName +
                             "' has no fixed-function technique in scheme \"" + kSourceScheme +
                             "\" to generate from");
}

// Builds the waiting materials one at a time. One that fails is noted in mRefusedMaterials and
// taken out of the scheme, so a later validateScheme does not run into it again.
void Session::buildMarkedMaterials()
{
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    const ShaderGenerator::SGScheme* scheme = generator.getSchemeEntry(mDestinationScheme);
    if (!scheme)
        return;
    // The names are copied first, so the scheme's entries are not being walked while
    // removeShaderBasedTechnique takes some of them out.
    std::vector<std::pair<String, String>> marked; // material, source scheme
    for (const ShaderGenerator::SGTechnique* techEntry : scheme->getTechniqueEntries())
        if (techEntry->getBuildDestinationTechnique())
            marked.emplace_back(techEntry->getParent()->getMaterialName(),
                                techEntry->getSourceTechniqueSchemeName());
    for (const auto& [name, sourceScheme] : marked)
    {
        try
        {
            // Drops an error left from earlier work, so describeFailure cannot blame this material
            // for it.
            mLog->takeFirstError();
            generator.validateMaterial(mDestinationScheme, name);
        }
        catch (const Exception& e)
        {
            mRefusedMaterials[name] = describeFailure(e);
            generator.removeShaderBasedTechnique(name, sourceScheme, mDestinationScheme);
        }
    }
}

Technique* Session::findGeneratedTechnique(const String& materialName) const
{
    // Asked first, since the technique of a refused material was taken out and the search would
    // end in the general message, hiding the reason.
    auto refusal = mRefusedMaterials.find(materialName);
    if (refusal != mRefusedMaterials.end())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, refusal->second, "Session::generateTechnique");
    MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    for (unsigned short i = 0; material && i < material->getNumTechniques(); ++i)
    {
        Technique* technique = material->getTechnique(i);
        if (technique->getSchemeName() != mDestinationScheme)
            continue;
        // A pass without its programs would draw with the fixed-function path and match the
        // reference without proving anything.
        for (unsigned short p = 0; p < technique->getNumPasses(); ++p)
            if (!technique->getPass(p)->hasVertexProgram() ||
                !technique->getPass(p)->hasFragmentProgram())
                VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                            "pass " + std::to_string(p) + " of the generated technique of '" +
                                materialName + "' has no vertex and fragment program",
                            "Session::generateTechnique");
        return technique;
    }
    VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                "the shader generator built no technique of scheme '" + mDestinationScheme +
                    "' for material '" + materialName + "'",
                "Session::generateTechnique");
}

// Empties the recorder as it reads, so call it once per failure. With a recorded error the text
// reads like "stage failed: a.glsl:12: error: bad".
String Session::describeFailure(const Exception& failure)
{
    // The generator's message names the stage that failed; the compiler's says what to fix.
    const std::optional<String> compileError = mLog->takeFirstError();
    return compileError ? failure.getDescription() + ": " + *compileError
                        : failure.getDescription();
}

// Generates one material and throws on failure. Other waiting materials are built as well, and
// validateScheme covers the whole scheme, so a failure there is raised even if it comes from
// another material.
Technique* Session::generateTechnique(const String& materialName)
{
    registerForGeneration(materialName);
    buildMarkedMaterials();
    mLog->takeFirstError();
    try
    {
        ShaderGenerator::getSingleton().validateScheme(mDestinationScheme);
    }
    catch (const Exception& e)
    {
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, describeFailure(e),
                    "Session::generateTechnique");
    }
    return findGeneratedTechnique(materialName);
}

// Results keep the order and size of the names. A bad input or a failed build fills that entry's
// inputError or failure instead of throwing, so the other materials go on.
std::vector<Session::Generated> Session::generateTechniques(const StringVector& materialNames)
{
    std::vector<Generated> results(materialNames.size());
    for (size_t i = 0; i < materialNames.size(); ++i)
        try
        {
            registerForGeneration(materialNames[i]);
        }
        catch (const InputError& e)
        {
            results[i].inputError = e.what();
        }

    // Each waiting material is built on its own, so the one that fails is known and leaves the
    // scheme, whose validation then succeeds for the others.
    buildMarkedMaterials();
    try
    {
        ShaderGenerator::getSingleton().validateScheme(mDestinationScheme);
    }
    catch (const Exception&)
    {
        // Every material was built above; what still fails shows as a missing technique.
    }
    // An entry with an input error was not registered, so looking for its technique would add a
    // second, misleading message.
    for (size_t i = 0; i < materialNames.size(); ++i)
        if (results[i].inputError.empty())
            try
            {
                results[i].technique = findGeneratedTechnique(materialNames[i]);
            }
            catch (const Exception& e)
            {
                results[i].failure = e.getDescription();
            }
    return results;
}

// Validates each scheme the material has generated techniques for, not just the session's own. A
// material the generator has no entry for is left alone.
void Session::validateMaterialSchemes(const String& materialName)
{
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    const ShaderGenerator::SGMaterial* entry = generator.getMaterialEntry(materialName);
    if (!entry)
        return;
    StringVector schemes;
    for (const ShaderGenerator::SGTechnique* techEntry : entry->getTechniqueList())
        schemes.push_back(techEntry->getDestinationTechniqueSchemeName());
    for (const String& scheme : schemes)
        generator.validateScheme(scheme);
}

// ---- scenes ----

SceneDefinition Session::loadSceneFile(const String& path)
{
    const String text = readFile(path);
    addFolderOf(path);
    return compileScene(text, path);
}

SceneDefinition Session::loadSceneScript(const String& text, const String& sourceName)
{
    return compileScene(text, sourceName);
}

// Goes through loadSceneFile, so the Scenes folder becomes a resource location too.
SceneDefinition Session::loadDefaultScene()
{
    return loadSceneFile((fs::path(mSettings.mediaFolder) / "Scenes" / "Default.scene").string());
}

SceneDefinition Session::compileScene(const String& text, const String& sourceName)
{
    ScriptCompilerManager& manager = ScriptCompilerManager::getSingleton();
    // Definitions collect in the manager; clearing them first makes the count below that of this
    // script alone.
    manager.removeAllSceneDefinitions();
    ScriptCompiler& compiler = manager.getCompiler();
    if (!compiler.compile(text, sourceName, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME))
        throw scriptError(compiler);
    const StringVector names = manager.getSceneDefinitionNames();
    if (names.size() != 1)
        throw InputError(sourceName, 0,
                         "a scene file defines exactly one scene; this one defines " +
                             std::to_string(names.size()));
    // A copy, because the next line removes the manager's definition.
    SceneDefinition scene = *manager.getSceneDefinition(names.front());
    manager.removeAllSceneDefinitions();
    return scene;
}

// Replaces the previous scene's entities and lights; the camera is kept and set anew from the
// definition.
void Session::buildScene(const SceneDefinition& scene, const String& materialUnderTest)
{
    mSceneManager->destroyAllEntities();
    mSceneManager->destroyAllLights();
    scene.build(*mSceneManager, materialUnderTest);
    scene.applyCamera(*mCamera);
}

// ---- rendering ----

Image Session::render(const String& materialScheme, uint32 width, uint32 height)
{
    // Drawing needs the GL renderer and a nonzero size; both are checked before the render target
    // is touched.
    if (!mGL)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "the " + mRoot->getRenderSystem()->getName() + " renderer draws nothing",
                    "Session::render");
    if (width == 0 || height == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "a render target needs a size",
                    "Session::render");
    // The size is compared first, so a run of images of one size does not set the target up again.
    if (mGL->getRenderTargetWidth() != width || mGL->getRenderTargetHeight() != height)
        mGL->setRenderTargetSize(width, height);
    // The viewport lives for this one draw. Its scheme picks the techniques, so the same scene can
    // be drawn once with the source scheme and once with the generated one.
    Viewport viewport(mCamera, 0, 0, int(width), int(height));
    viewport.setMaterialScheme(materialScheme);
    mSceneManager->renderViewport(&viewport);
    return mGL->readPixels();
}
} // namespace Vesk::Vantle::Tools
