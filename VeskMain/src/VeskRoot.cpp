/*
 * Starts the engine's singletons and a render system, owns the scene managers, and takes
 * everything down in a fixed order. A render system comes ready made from the caller, from a
 * registered factory, or from a shared library loaded by name. Both constructors start the
 * managers first, then initialise the render system and give its texture factory to the texture
 * manager. Managers that were already running are used but not owned, so they outlive the Root.
 * The destructor and a failed start share one shutdown path.
 */
#include "VeskRoot.h"

#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskRenderSystem.h"
#include "VeskResourceGroupManager.h"
#include "VeskSceneManager.h"
#include "VeskScriptCompiler.h"
#include "VeskTextureManager.h"

#include <algorithm>
#include <cctype>
#include <dlfcn.h>

namespace Vesk
{
namespace
{
// The map is built on the first call, so a factory can be registered from a static initialiser in
// another source file, whatever order those run in.
std::map<String, Root::RenderSystemFactory>& renderSystemFactories()
{
    static std::map<String, Root::RenderSystemFactory> factories;
    return factories;
}

/// Render system names become part of a library file name: identifiers only.
bool isPlainName(const String& name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

/// The folder the engine library was loaded from, with a trailing '/', or empty.
String engineLibraryFolder()
{
    // Looks up the address of this very function, which lies in the library being asked about. A
    // path of "/opt/vesk/libVesk.so" gives "/opt/vesk/"; one without a slash gives an empty
    // string.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&engineLibraryFolder), &info) || !info.dli_fname)
        return String();
    String path = info.dli_fname;
    size_t slash = path.find_last_of('/');
    return slash == String::npos ? String() : path.substr(0, slash + 1);
}

/// Creates the manager unless one exists already; the caller owns what was created.
template <class Manager> std::unique_ptr<Manager> startUnlessRunning()
{
    // A null result leaves the owning member empty, so shutdown's reset of it does not touch a
    // manager that was created elsewhere.
    if (Manager::getSingletonPtr())
        return nullptr;
    return std::make_unique<Manager>();
}
} // namespace

void Root::registerRenderSystemFactory(const String& name, RenderSystemFactory factory)
{
    renderSystemFactories()[name] = std::move(factory);
}

RenderSystem* Root::createRenderSystem(const String& name)
{
    // Factories come first, so a registered name hides a library of the same name and need not be
    // a plain name.
    auto it = renderSystemFactories().find(name);
    if (it != renderSystemFactories().end())
        return it->second();
    if (!isPlainName(name))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Render system name '" + name + "' is not a plain name (letters, digits, _)",
                    "Root::createRenderSystem");

    // Each render system library exports one creation function; the handle stays open for the
    // life of the process, as the render system's code must outlive every object it made.
    const String fileName = "libRenderSystem_" + name + ".so";
    const String folder = engineLibraryFolder();
    // The engine's own folder is tried first, then the bare file name, which leaves the search to
    // the system's library paths. RTLD_NOW makes a library with unresolved functions fail here and
    // not in the middle of a frame.
    void* library = dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        // Tells of the latest failure, which is that of the bare file name.
        const char* reason = dlerror();
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "No render system called '" + name + "': no registered factory and " +
                        fileName + " cannot be loaded (" + (reason ? reason : "unknown") + ")",
                    "Root::createRenderSystem");
    }
    using CreateFunction = RenderSystem* (*)();
    auto create = reinterpret_cast<CreateFunction>(dlsym(library, "veskCreateRenderSystem"));
    if (!create)
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    fileName + " has no function veskCreateRenderSystem",
                    "Root::createRenderSystem");
    return create();
}

Root::Root(const String& renderSystemName)
{
    startManagers();
    try
    {
        startRenderSystem(createRenderSystem(renderSystemName));
    }
    catch (...)
    {
        // A destructor does not run for an object whose constructor threw, so what was started has
        // to be taken down here.
        shutdown();
        throw;
    }
}

Root::Root(RenderSystem* renderSystem)
{
    // Checked before any manager starts, so there is nothing to undo. From startRenderSystem on,
    // the Root owns the object passed in.
    if (!renderSystem)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Root needs a render system", "Root::Root");
    startManagers();
    try
    {
        startRenderSystem(renderSystem);
    }
    catch (...)
    {
        shutdown();
        throw;
    }
}

void Root::startManagers()
{
    // The log manager starts first and goes last in shutdown, so it is there while the others
    // start and stop.
    mLogManager = startUnlessRunning<LogManager>();
    mResourceGroupManager = startUnlessRunning<ResourceGroupManager>();
    mControllerManager = startUnlessRunning<ControllerManager>();
    mMaterialManager = startUnlessRunning<MaterialManager>();
    mScriptCompilerManager = startUnlessRunning<ScriptCompilerManager>();
    mGpuProgramManager = startUnlessRunning<GpuProgramManager>();
    mHighLevelGpuProgramManager = startUnlessRunning<HighLevelGpuProgramManager>();
    mTextureManager = startUnlessRunning<TextureManager>();
}

void Root::startRenderSystem(RenderSystem* renderSystem)
{
    // Ownership is taken before _initialise: if that throws, the constructor's shutdown still
    // finds the render system, calls _shutdown on it and deletes it. _shutdown must therefore cope
    // with a start that was only partly done.
    mRenderSystem.reset(renderSystem);
    mRenderSystem->_initialise();
    if (TextureManager* textures = TextureManager::getSingletonPtr())
        textures->setTextureFactory(mRenderSystem->_getTextureFactory());
    LogManager::getSingleton().logMessage(
        "Root: render system '" + mRenderSystem->getName() + "' started", LML_TRIVIAL);
}

Root::~Root()
{
    shutdown();
}

void Root::shutdown()
{
    // Scene managers go first, newest to oldest, as they hold a plain pointer to the render
    // system. Every step below leaves its member empty, so a second call does nothing.
    while (!mSceneManagers.empty())
        mSceneManagers.pop_back();
    mScriptCompilerManager.reset();
    mMaterialManager.reset();
    // A texture manager the Root does not own lives on, and must not keep a factory that belongs
    // to the render system deleted below. If another factory has been set since, it is left in
    // place.
    if (mRenderSystem)
        if (TextureManager* textures = TextureManager::getSingletonPtr())
            if (textures->getTextureFactory() == mRenderSystem->_getTextureFactory())
                textures->setTextureFactory(nullptr);
    // These two managers go while the render system is still running; the GPU program manager goes
    // after it.
    mTextureManager.reset();
    mHighLevelGpuProgramManager.reset();
    if (mRenderSystem)
    {
        mRenderSystem->_shutdown();
        mRenderSystem.reset();
    }
    mGpuProgramManager.reset();
    mControllerManager.reset();
    mResourceGroupManager.reset();
    mLogManager.reset();
}

SceneManager* Root::createSceneManager(const String& name)
{
    if (getSceneManager(name))
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "A scene manager named '" + name + "' already exists",
                    "Root::createSceneManager");
    mSceneManagers.push_back(std::make_unique<SceneManager>(name, mRenderSystem.get()));
    return mSceneManagers.back().get();
}

SceneManager* Root::getSceneManager(const String& name) const
{
    for (const auto& sceneManager : mSceneManagers)
        if (sceneManager->getName() == name)
            return sceneManager.get();
    return nullptr;
}

void Root::destroySceneManager(SceneManager* sceneManager)
{
    // Compares addresses without following the pointer, so null or a scene manager of another Root
    // matches nothing and is ignored.
    auto it = std::find_if(mSceneManagers.begin(), mSceneManagers.end(),
                           [&](const auto& owned) { return owned.get() == sceneManager; });
    if (it != mSceneManagers.end())
        mSceneManagers.erase(it);
}

void Root::setElapsedTime(Real seconds)
{
    ControllerManager::getSingleton().setElapsedTime(seconds);
}

Real Root::getElapsedTime() const
{
    return ControllerManager::currentTime();
}
} // namespace Vesk
