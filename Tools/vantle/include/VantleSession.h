#pragma once
// One running engine for the tool and the image comparison tests: the engine core with a render
// system, the shader generator, the resource locations, a scene manager hooked into the
// generator, and a camera. It reads material and scene scripts, registers materials with the
// generator, builds scenes and renders them.
//
// Only one Session exists at a time in a process (the engine core and the generator are one per
// process); constructing a second one while the first lives raises InvalidStateException.
//
// How a material reaches the generated technique, as an application does it:
//   ShaderGenerator::initialize(), the scene manager added with addSceneManager (the
//   constructor); createShaderBasedTechnique(material, "Default", destination scheme) and
//   validateScheme(destination scheme) (generateTechnique); rendering a viewport whose material
//   scheme is the destination scheme then draws every object with the generated programs
//   (render), while a viewport of scheme "Default" draws the material's own fixed-function
//   technique.
// A pass's vantle_system section registers its material while the script is read, in the scheme
// the section names or the default scheme, with the section's stages in the pass's custom render
// state; generateTechnique builds that registration when the schemes agree.
//
// Resource locations (group "General"): the shader library folder Media/VantleLib and
// Media/Textures of the media folder, the folder of every material or scene file read, and the
// extra folders of the settings. Materials are created in "General".

#include "VantleInputError.h"
#include "VantleLogRecorder.h"

#include "VeskImage.h"
#include "VeskMaterialSerializer.h"
#include "VeskSceneScriptTranslator.h"
#include "VeskShaderProgramProcessor.h"

#include <map>
#include <memory>

namespace Vesk
{
class Camera;
class GLRenderSystem;
class Root;
class Technique;
} // namespace Vesk

namespace Vesk::Vantle::Tools
{
enum class Renderer
{
    /// The headless OpenGL renderer, in the kind of context the language runs in
    /// (GLRenderSystem::getContextKindForLanguage): draws, compiles the programs.
    GL,
    /// No GPU: programs of every language are created without compiling; nothing is drawn.
    Null
};

struct SessionSettings
{
    Renderer renderer = Renderer::GL;
    /// Language of the generated programs: "glsl", "glsl330", "glsles300", "glsles100",
    /// "spirv", "cg" or "hlsl".
    String language = "glsl";
    /// Scheme of the generated techniques; empty means the generator's default scheme
    /// ("ShaderGeneratorDefaultScheme").
    String destinationScheme;
    OutputPackingLevel packing = OPL_RELAXED;
    /// Folder for the generator's source cache; empty: none.
    String cacheFolder;
    /// Further resource locations.
    std::vector<String> resourceFolders;
    /// Holds VantleLib, Textures and Scenes; empty: defaultMediaFolder().
    String mediaFolder;
    /// Engine log messages at or above this level are printed to stderr (0: none).
    int logConsoleLevel = 3;
};

/// The renderer cannot compile or run programs of the settings' language.
class UnsupportedLanguageError : public InputError
{
public:
    using InputError::InputError;
};

/// Where a material was defined.
struct MaterialOrigin
{
    String file;
    int line = 0;
};

class Session
{
public:
    /// Starts the engine and the generator. A renderer that cannot start raises
    /// RenderingAPIException; a language the renderer cannot run raises
    /// UnsupportedLanguageError; a media folder without the shader library, or a resource
    /// folder that does not exist raises InputError.
    explicit Session(const SessionSettings& settings = SessionSettings());
    /// Finalises the generator, then the engine.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const SessionSettings& getSettings() const { return mSettings; }
    /// The scheme generated techniques are given.
    const String& getDestinationScheme() const { return mDestinationScheme; }
    /// The scheme of the fixed-function techniques that are compared and generated from.
    static const String& getSourceScheme();

    // ---- materials ----
    /// Largest material or scene script read: 64 MiB. Only regular files are read; a folder,
    /// a device such as /dev/zero, a pipe or a larger file raises InputError naming the file.
    static constexpr std::size_t MAX_SCRIPT_BYTES = std::size_t(64) << 20;

    /// Compiles a material script file; returns the names of the materials it defines, in the
    /// order of the file. Script errors raise InputError naming the file and line of the first
    /// error (the message lists every error); a file that cannot be read raises InputError.
    /// Nothing of a script with errors stays loaded.
    StringVector loadMaterialFile(const String& path);
    /// The same for script text; `sourceName` labels the errors.
    StringVector loadMaterialScript(const String& text, const String& sourceName);
    /// Where a loaded material was defined (empty file when it was not loaded by the session).
    MaterialOrigin getMaterialOrigin(const String& materialName) const;
    /// Forgets the generated techniques of the material and removes it from the engine.
    void unloadMaterial(const String& materialName);
    /// The engine's warnings logged since the last call (LogRecorder::takeWarnings).
    StringVector takeWarnings() { return mLog->takeWarnings(); }
    /// Forgets the generated techniques of the material (and a refusal of it); the material
    /// stays, and can be generated again.
    void releaseGeneratedTechniques(const String& materialName);
    /// The generator's export listener: writes each generated pass's stage settings back as
    /// the vantle_system section and leaves generated techniques out.
    MaterialSerializer::Listener* getGeneratorExportListener();

    /// Registers the material with the generator (source scheme "Default", the destination
    /// scheme), validates the scheme and returns the generated technique. A material without a
    /// fixed-function technique in "Default" raises InputError at the material's definition;
    /// a generator that builds no technique, or fails building it, raises Vesk::Exception
    /// (the material's comparison fails) and leaves the other materials unharmed; the
    /// description ends with the compiler's first error ("FILE:LINE: error: ...") when a
    /// program or library file did not compile.
    Technique* generateTechnique(const String& materialName);

    /// What generateTechniques made of one material.
    struct Generated
    {
        /// The generated technique; null when one of the errors says why not.
        Technique* technique = nullptr;
        /// "file:line: message" of a material without a technique to generate from.
        String inputError;
        /// The generator's description of a failure to build the technique.
        String failure;
    };
    /// generateTechnique for many materials at once: every material is registered, then the
    /// scheme is validated once, so n materials cost n builds rather than n validations of a
    /// growing scheme. Each material's result is reported on its own.
    std::vector<Generated> generateTechniques(const StringVector& materialNames);
    /// Validates every scheme the material's generated techniques belong to (a vantle_system
    /// section may name a scheme of its own), so each of them is built.
    void validateMaterialSchemes(const String& materialName);

    // ---- scenes ----
    /// Reads a scene script file that defines exactly one scene. Errors as for materials.
    SceneDefinition loadSceneFile(const String& path);
    SceneDefinition loadSceneScript(const String& text, const String& sourceName);
    /// Media/Scenes/Default.scene: a torus, a key directional and a fill point light, ambient
    /// light.
    SceneDefinition loadDefaultScene();
    /// Empties the scene (lights and entities) and builds the definition into it; objects
    /// without a material get the material under test. The camera follows the definition.
    void buildScene(const SceneDefinition& scene, const String& materialUnderTest);

    // ---- rendering ----
    /// True when the renderer compiles the programs with the language's compiler (GL: Mesa for
    /// "glsl", glslang for "hlsl"); the Null renderer creates them without compiling.
    bool compilesPrograms() const { return mGL != nullptr; }
    /// True when the renderer draws (GL).
    bool canRender() const { return mGL != nullptr; }
    /// True when the renderer draws the fixed-function reference: GL in its compatibility
    /// profile, the context of "glsl", "cg" and "hlsl". The other targets' sessions draw in the
    /// context their programs are for (the 4.5 core profile, OpenGL ES 3.2), which has none.
    bool drawsFixedFunction() const;
    /// Renders the scene into a width x height target through a viewport of the material
    /// scheme and reads it back. Raises InvalidStateException without a drawing renderer.
    Image render(const String& materialScheme, uint32 width, uint32 height);

    SceneManager& getSceneManager() { return *mSceneManager; }
    Camera& getCamera() { return *mCamera; }

private:
    StringVector compileMaterials(const String& text, const String& sourceName);
    /// Builds each material waiting in the destination scheme on its own (scripts register
    /// materials with sections as they are read); a material the generator refuses is recorded
    /// and taken out of the scheme, so it cannot make the scheme's validation fail for the rest.
    void buildMarkedMaterials();
    /// The failure's description, followed by the first compiler error recorded since the last
    /// look, if any.
    String describeFailure(const Exception& failure);
    SceneDefinition compileScene(const String& text, const String& sourceName);
    void addFolderOf(const String& path);
    void registerForGeneration(const String& materialName);
    Technique* findGeneratedTechnique(const String& materialName) const;
    static String readFile(const String& path);

    SessionSettings mSettings;
    String mDestinationScheme;
    std::unique_ptr<Root> mRoot;
    GLRenderSystem* mGL = nullptr;
    SceneManager* mSceneManager = nullptr;
    Camera* mCamera = nullptr;
    std::map<String, MaterialOrigin> mMaterialOrigins;
    /// Materials the generator refused with its exception, with the exception's description.
    /// They leave the destination scheme, whose validation would otherwise fail for every
    /// material after them.
    std::map<String, String> mRefusedMaterials;
    /// The first compiler error of a failed generation, for its message.
    std::unique_ptr<LogRecorder> mLog;
};

/// The environment variable that names the media folder when no setting does.
inline constexpr const char* kMediaEnvironmentVariable = "VANTLE_MEDIA";

/// The media folder used when the settings name none: the folder the environment variable
/// names, otherwise share/vantle/Media beside the running program's bin folder. The install puts
/// the media there, and the build links the source tree's media folder into the same place, so
/// neither the tool nor the library carries a path of the machine it was built on.
String defaultMediaFolder();
} // namespace Vesk::Vantle::Tools
