/*
 * Stands in for a GPU back end by checking the order of the calls it receives and storing what
 * each draw would have used. A target is opened with _beginViewport or _beginShadowTexture,
 * _setPass stores the draw state, and _render turns that state and the mesh into a record; calls
 * outside this order raise ERR_INVALID_STATE. mInViewport and mShadowTarget hold which target is
 * open. Between _initialise and _shutdown it also keeps one program factory per language
 * registered with the high-level program manager, and those programs ask it for injected compile
 * errors.
 */
#include "VeskNullRenderSystem.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskMesh.h"
#include "VeskPass.h"
#include "VeskRenderable.h"
#include "VeskViewport.h"

namespace Vesk
{
namespace
{
const char* const ProgramLanguages[] = {"glsl",      "cg",        "hlsl", "glsl330",
                                        "glsles300", "glsles100", "spirv"};
// A new language needs this count raised too; _initialise makes one factory per entry.
static_assert(sizeof(ProgramLanguages) / sizeof(ProgramLanguages[0]) == 7,
              "the languages the generator writes");

/// Every named constant of a parameter block, as floats.
std::map<String, std::vector<float>> snapshot(const GpuProgramParametersSharedPtr& params)
{
    // Values are copied, so a record keeps what the draw saw even if the parameters change
    // afterwards. A null or unnamed parameter block gives an empty map.
    std::map<String, std::vector<float>> values;
    if (!params || !params->hasNamedParameters())
        return values;
    for (const auto& [name, def] : params->getConstantDefinitions().map)
    {
        // Covers whole arrays: elementSize 4, arraySize 2 and physicalIndex 8 read buffer entries
        // 8 to 15. If the buffer ends sooner, the constant keeps its name with fewer values,
        // possibly none.
        const size_t count = def.elementSize * def.arraySize;
        std::vector<float>& out = values[name];
        if (def.isFloat())
        {
            const std::vector<float>& buffer = params->getFloatConstantList();
            for (size_t i = 0; i < count && def.physicalIndex + i < buffer.size(); ++i)
                out.push_back(buffer[def.physicalIndex + i]);
        }
        else
        {
            const std::vector<int>& buffer = params->getIntConstantList();
            for (size_t i = 0; i < count && def.physicalIndex + i < buffer.size(); ++i)
                out.push_back(static_cast<float>(buffer[def.physicalIndex + i]));
        }
    }
    return values;
}
} // namespace

NullRenderSystem::NullRenderSystem()
{
    mCapabilities.syntaxes = {"glsl", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0"};
}

NullRenderSystem::~NullRenderSystem()
{
    // The manager holds plain pointers to the factories owned here, so they must be withdrawn
    // before the members are destroyed.
    if (mInitialised)
        _shutdown();
}

const String& NullRenderSystem::getName() const
{
    static const String name = "Null";
    return name;
}

void NullRenderSystem::_initialise()
{
    RenderSystem::_initialise();
    if (HighLevelGpuProgramManager* programs = HighLevelGpuProgramManager::getSingletonPtr())
    {
        for (const char* language : ProgramLanguages)
        {
            // Held by unique_ptr, so the factories stay at the same address when the vector grows
            // and the pointers given to the manager remain valid.
            mFactories.push_back(std::make_unique<NullGpuProgramFactory>(language, this));
            programs->addFactory(mFactories.back().get());
        }
    }
    // Set even when there is no program manager, because the base class has been initialised and
    // needs its shutdown.
    mInitialised = true;
}

void NullRenderSystem::_shutdown()
{
    // Withdraw first, destroy second: clearing mFactories earlier would leave the manager with
    // dangling pointers. If the manager is already gone, there is nothing to withdraw from.
    if (HighLevelGpuProgramManager* programs = HighLevelGpuProgramManager::getSingletonPtr())
        for (const auto& factory : mFactories)
            programs->removeFactory(factory.get());
    mFactories.clear();
    RenderSystem::_shutdown();
    mInitialised = false;
}

void NullRenderSystem::addSupportedSyntax(const String& syntax)
{
    mCapabilities.syntaxes.insert(syntax);
    // Before _initialise and after _shutdown only the capability set changes.
    if (mInitialised && GpuProgramManager::getSingletonPtr())
        GpuProgramManager::getSingleton()._addSupportedSyntax(syntax);
}

void NullRenderSystem::removeSupportedSyntax(const String& syntax)
{
    mCapabilities.syntaxes.erase(syntax);
    if (mInitialised && GpuProgramManager::getSingletonPtr())
        GpuProgramManager::getSingleton()._removeSupportedSyntax(syntax);
}

void NullRenderSystem::injectCompileError(const String& programName, const String& log)
{
    // A second injection for the same name replaces the first. The entry isn't used up by a failed
    // compile; it stays until clearInjectedCompileErrors.
    mInjectedErrors[programName] = log;
}

const String* NullRenderSystem::_getInjectedCompileError(const String& programName) const
{
    auto it = mInjectedErrors.find(programName);
    // Null means no injection, while an injected empty log still gives a pointer and so still
    // fails the compile. The pointer refers into the map and ends with clearInjectedCompileErrors.
    return it == mInjectedErrors.end() ? nullptr : &it->second;
}

void NullRenderSystem::logEvent(const String& event)
{
    if (mEventLog)
        mEventLog->push_back(event);
}

void NullRenderSystem::_beginViewport(Viewport* viewport)
{
    // Checked before anything changes, so a refused call leaves the counters and the log as they
    // were.
    if (mInViewport)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "A viewport is already being rendered",
                    "NullRenderSystem::_beginViewport");
    mInViewport = true;
    ++mViewportCount;
    // A viewport that doesn't clear leaves the colour of the last one that did.
    if (viewport->getClearEveryFrame())
        mLastClearColour = viewport->getBackgroundColour();
    logEvent("beginViewport");
}

void NullRenderSystem::_endViewport(Viewport*)
{
    mInViewport = false;
    logEvent("endViewport");
}

void NullRenderSystem::_beginShadowTexture(size_t index, const ShadowTextureConfig& config)
{
    // Index 0 is a valid shadow texture, so the test is for 0 and above; -1 means none is open.
    if (mInViewport || mShadowTarget >= 0)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "shadow texture " + std::to_string(index) +
                        " begun while another target is being rendered",
                    "NullRenderSystem::_beginShadowTexture");
    // Grows to fit and never shrinks: beginning texture 2 first makes three entries, with 0 and 1
    // holding default configurations.
    if (mShadowTextures.size() <= index)
        mShadowTextures.resize(index + 1);
    mShadowTextures[index] = config;
    mShadowTarget = int(index);
    logEvent("beginShadowTexture " + std::to_string(index));
}

void NullRenderSystem::_endShadowTexture(size_t index)
{
    // Only the target is reset; the configuration stays readable through getShadowTextures.
    mShadowTarget = -1;
    logEvent("endShadowTexture " + std::to_string(index));
}

RenderSystem::ShadowCasterPrograms NullRenderSystem::getShadowCasterPrograms() const
{
    // parseUniforms finds two constants in the vertex source, worldViewProj as a 4x4 matrix and
    // depthOffset as one float. The attribute line is no uniform, and the fragment source declares
    // none.
    return ShadowCasterPrograms{"glsl",
                                "uniform mat4 worldViewProj;\n"
                                "uniform float depthOffset;\n"
                                "attribute vec4 vertex;\n"
                                "void main() {}\n",
                                "void main() {}\n"};
}

void NullRenderSystem::_setPass(const PassDrawState& state)
{
    if (!mInViewport && mShadowTarget < 0)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "_setPass outside a viewport",
                    "NullRenderSystem::_setPass");
    // Forgets the old pass before the budget check. If that check raises, a following _render is
    // refused instead of recording a draw with the previous pass.
    mCurrentState.pass = nullptr;
    // Passes with either program are checked as programmable. A null pass is accepted here, but
    // _render then raises.
    if (state.pass)
        checkTextureUnitBudget(*state.pass,
                               state.pass->hasVertexProgram() || state.pass->hasFragmentProgram());
    // This copies the state, but the pass, renderable and light list are pointers, so what they
    // point to must live until the _render calls that use it.
    mCurrentState = state;
    logEvent("setPass " + (state.renderable ? state.renderable->getName() : String()) + " " +
             std::to_string(state.passIndex));
}

void NullRenderSystem::_render(const Mesh& mesh)
{
    // Accepts either kind of target, and needs a pass from a _setPass that succeeded.
    if ((!mInViewport && mShadowTarget < 0) || !mCurrentState.pass)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "_render without a pass set in a viewport",
                    "NullRenderSystem::_render");
    const Pass& pass = *mCurrentState.pass;
    NullDrawRecord record;
    if (mCurrentState.renderable)
    {
        record.objectName = mCurrentState.renderable->getName();
        record.materialName = mCurrentState.renderable->getMaterialName();
    }
    record.pass = &pass;
    record.passIndex = mCurrentState.passIndex;
    record.passIteration = mCurrentState.passIteration;
    // Program names and parameters are filled per stage, so a pass with just a vertex program
    // leaves the fragment fields empty.
    if (pass.hasVertexProgram())
    {
        record.vertexProgram = pass.getVertexProgramName();
        record.vertexParameters = snapshot(pass.getVertexProgramParameters());
    }
    if (pass.hasFragmentProgram())
    {
        record.fragmentProgram = pass.getFragmentProgramName();
        record.fragmentParameters = snapshot(pass.getFragmentProgramParameters());
    }
    // Copies the list of pointers, not the lights: later changes to a light show through the
    // record, unlike the parameter values above.
    if (mCurrentState.lights)
        record.lights.assign(mCurrentState.lights->begin(), mCurrentState.lights->end());
    record.ambientLight = mCurrentState.ambientLight;
    record.fog = mCurrentState.fog;
    record.triangleCount = mesh.getTriangleCount();
    record.shadowTextureTarget = mShadowTarget;
    record.shadowTextureUnits = getShadowTextureIndices(pass);
    // The record is moved from here, so the log line below takes the name from the stored copy.
    mDraws.push_back(std::move(record));
    logEvent("render " + mDraws.back().objectName);
}
} // namespace Vesk

/// The creation function Root looks up when it loads this library by name.
extern "C" Vesk::RenderSystem* veskCreateRenderSystem()
{
    // C linkage keeps the exported symbol name unmangled, which lookup by name depends on. The
    // object is allocated here and handed to the caller; nothing in this library deletes it.
    return new Vesk::NullRenderSystem();
}
