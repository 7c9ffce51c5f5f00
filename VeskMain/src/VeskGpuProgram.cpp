/*
 * Base behaviour of a GPU program resource: it takes source text or a file name, compiles on load
 * and builds the table of named constants. The source setters only record where the text comes
 * from; loadImpl fetches it, calls compileImpl and passes the result to finishCompile, which logs
 * a failure or rebuilds the constant layout. Parameter blocks share the definition table and the
 * two logical maps, so these are refilled in place and not replaced.
 */
#include "VeskGpuProgram.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"

namespace Vesk
{
GpuProgram::GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                       const String& group, bool isManual)
    : Resource(creator, name, handle, group, isManual),
      mConstantDefs(std::make_shared<GpuNamedConstants>()),
      mFloatLogicalToPhysical(std::make_shared<GpuLogicalBufferStruct>()),
      mIntLogicalToPhysical(std::make_shared<GpuLogicalBufferStruct>())
{
}

GpuProgram::~GpuProgram() = default;

void GpuProgram::setSourceFile(const String& filename)
{
    mFilename = filename;
    mSource.clear();
    mSourceFileRead = false;
}

// Takes text that has already been read. The file name stays for log messages, and the flag keeps
// loadImpl from opening the file and overwriting this source.
void GpuProgram::_setSourceFromFile(const String& filename, const String& source)
{
    mFilename = filename;
    mSource = source;
    mSourceFileRead = true;
}

void GpuProgram::setSource(const String& source)
{
    mSource = source;
    mFilename.clear();
    mSourceFileRead = false;
}

const String& GpuProgram::getLanguage() const
{
    static const String assembly = "asm";
    return assembly;
}

bool GpuProgram::hasCompileError() const
{
    // A program created and given its source but never loaded answers for that source.
    if (!mCompileError && getLoadingState() == LOADSTATE_UNLOADED &&
        (!mSource.empty() || !mFilename.empty()))
        const_cast<GpuProgram*>(this)->load();
    return mCompileError;
}

void GpuProgram::resetCompileError()
{
    mCompileError = false;
    mCompileLog.clear();
}

bool GpuProgram::isSupported() const
{
    // Reads the flag directly and so starts no load, unlike hasCompileError.
    if (mCompileError)
        return false;
    if (mSyntaxCode.empty())
        return true;
    const GpuProgramManager* manager = GpuProgramManager::getSingletonPtr();
    return !manager || manager->isSyntaxSupported(mSyntaxCode);
}

GpuProgramParametersSharedPtr GpuProgram::getDefaultParameters()
{
    // After a failed compile no new load is tried; the block is built on whatever definitions
    // exist, possibly none.
    if (!isLoaded() && !mCompileError)
        load();
    if (!mDefaultParams)
    {
        mDefaultParams = std::make_shared<GpuProgramParameters>();
        mDefaultParams->_setNamedConstants(mConstantDefs);
        mDefaultParams->_setLogicalIndexes(mFloatLogicalToPhysical, mIntLogicalToPhysical);
    }
    return mDefaultParams;
}

GpuProgramParametersSharedPtr GpuProgram::createParameters()
{
    // A copy of the defaults shares the layout (definitions and logical maps) and takes the
    // values and auto-constants that processors bound on the defaults.
    return std::make_shared<GpuProgramParameters>(*getDefaultParameters());
}

void GpuProgram::loadSourceFromFile()
{
    ResourceGroupManager& groups = ResourceGroupManager::getSingleton();
    bool plainName = true;
    // A name that is not a plain resource name throws here. That is not fatal, since it may be a
    // path that _resolveLocationPath can split into group and name.
    try
    {
        ResourceGroupManager::_checkResourceName(mFilename, mGroup, "GpuProgram::load");
    }
    catch (const InvalidParametersException&)
    {
        plainName = false;
    }
    String group;
    String name;
    if (plainName &&
        !groups
             .findResourceFileName(mFilename, ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME)
             .empty())
        mSource = groups.openResourceAsString(mFilename, mGroup, true);
    else if (groups._resolveLocationPath(mFilename, group, name))
        mSource = groups.openResourceAsString(name, group, false);
    else
        mSource = groups.openResourceAsString(mFilename, mGroup, true); // raises the reason
}

bool GpuProgram::compileImpl(String& /*log*/)
{
    return true;
}

void GpuProgram::loadImpl()
{
    // mSourceFileRead stays false after this read, so each later load reads the file again.
    if (!mFilename.empty() && !mSourceFileRead)
        loadSourceFromFile();
    mCompileError = false;
    mCompileLog.clear();
    String log;
    const bool compiled = compileImpl(log);
    finishCompile(compiled, log);
}

void GpuProgram::finishCompile(bool compiled, const String& log)
{
    mCompileError = !compiled;
    mCompileLog = compiled ? String() : log;
    if (!compiled)
    {
        if (LogManager* logManager = LogManager::getSingletonPtr())
            logManager->logMessage("Compile error in " + getLanguage() + " program '" + mName +
                                       "'" + (mFilename.empty() ? "" : " (" + mFilename + ")") +
                                       ":\n" + log,
                                   LML_CRITICAL);
        // Leaving here keeps the earlier definitions, so existing parameter blocks still find
        // their names.
        return;
    }
    // Clearing must come first: addConstantDefinition ignores a name already present, so a
    // constant whose type changed would keep its old definition.
    clearConstantDefinitions();
    buildConstantDefinitions();
    if (mDefaultParams)
    {
        // The same shared objects are handed over again so that the block grows its value buffers
        // to the new sizes.
        mDefaultParams->_setNamedConstants(mConstantDefs);
        mDefaultParams->_setLogicalIndexes(mFloatLogicalToPhysical, mIntLogicalToPhysical);
    }
}

void GpuProgram::unloadImpl()
{
    unloadProgramImpl();
}

size_t GpuProgram::calculateSize() const
{
    return mSource.size();
}

// Gives a constant the next free slot in the float or int buffer, without padding. A float3
// followed by a float4 array of 2 gets index 0 with size 3, then index 3 with size 8, and the
// buffer ends at 11.
void GpuProgram::addConstantDefinition(const String& name, GpuConstantType type, size_t arraySize)
{
    if (mConstantDefs->map.count(name))
        return;
    GpuConstantDefinition def;
    def.constType = type;
    def.arraySize = arraySize;
    def.elementSize = GpuConstantDefinition::getElementSize(type, false);
    const size_t size = def.elementSize * arraySize;
    // constType must be set by now, as isFloat uses it to pick the map and the counter.
    GpuLogicalBufferStruct& logical =
        def.isFloat() ? *mFloatLogicalToPhysical : *mIntLogicalToPhysical;
    size_t& bufferSize =
        def.isFloat() ? mConstantDefs->floatBufferSize : mConstantDefs->intBufferSize;
    def.physicalIndex = bufferSize;
    def.logicalIndex = bufferSize;
    bufferSize += size;
    GpuLogicalIndexUse use;
    use.physicalIndex = def.physicalIndex;
    use.currentSize = size;
    use.variability = def.variability;
    logical.map.emplace(def.logicalIndex, use);
    logical.bufferSize = bufferSize;
    mConstantDefs->map.emplace(name, def);
}

void GpuProgram::clearConstantDefinitions()
{
    // Cleared in place: parameter blocks created earlier share these objects.
    *mConstantDefs = GpuNamedConstants();
    *mFloatLogicalToPhysical = GpuLogicalBufferStruct();
    *mIntLogicalToPhysical = GpuLogicalBufferStruct();
}
} // namespace Vesk
