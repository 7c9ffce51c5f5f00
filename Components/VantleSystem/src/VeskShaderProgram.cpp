/*
 * Holds the CPU-side description of one shader program: its functions, its uniforms, the libraries
 * it depends on and its entry point. Uniforms live in one list in the order they were added, and
 * an index over that list answers look-ups by name, by type and index, and by auto constant type
 * with positions, so list and index have to change together. The resolve methods first look for a
 * fitting uniform and add a new one when there is none. A program can be reset and filled again,
 * and its function objects are then reused.
 */
#include "VeskShaderProgram.h"

#include "VeskException.h"
#include "VeskShaderParameterFactory.h"
#include "VeskStringConverter.h"

#include <algorithm>

namespace Vesk::Vantle
{
Program::Program(GpuProgramType type) : mType(type), mEntryPointFunction(nullptr) {}

Program::~Program()
{
    destroyParameters();
    destroyFunctions();
}

// ---- functions ----

Function* Program::createFunction(const String& name, const String& description,
                                  const Function::FunctionType functionType)
{
    // Runs before a spare is taken, so a rejected name leaves both function lists as they were.
    if (getFunctionByName(name) != nullptr)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Function " + name + " already declared in program.",
                    "Program::createFunction");

    if (mSpareFunctions.empty())
    {
        mFunctions.push_back(std::make_unique<Function>(name, description, functionType));
    }
    else
    {
        mFunctions.push_back(std::move(mSpareFunctions.back()));
        mSpareFunctions.pop_back();
        // A spare carries an empty name and FUNCTION_INTERNAL since its last reset and gets its
        // real identity only here.
        mFunctions.back()->reset(name, description, functionType);
    }
    return mFunctions.back().get();
}

Function* Program::getFunctionByName(const String& name) const
{
    for (const std::unique_ptr<Function>& function : mFunctions)
    {
        if (function->getName() == name)
            return function.get();
    }
    return nullptr;
}

void Program::destroyFunctions()
{
    mFunctions.clear();
    // A plain pointer that may name one of the functions just destroyed, so it must not outlive
    // them.
    mEntryPointFunction = nullptr;
}

void Program::reset(GpuProgramType type)
{
    mType = type;
    destroyParameters();
    // The functions' bodies go now; the functions wait for the next createFunction.
    for (std::unique_ptr<Function>& function : mFunctions)
    {
        function->reset(String(), String(), Function::FUNCTION_INTERNAL);
        mSpareFunctions.push_back(std::move(function));
    }
    // Only moved-from, null handles are left by now, and getFunctionByName would dereference them.
    mFunctions.clear();
    mEntryPointFunction = nullptr;
    mDependencies.clear();
    mFlatColours = false;
}

// ---- uniforms ----

UniformParameterPtr Program::resolveParameter(GpuConstantType type, int index, uint16 variability,
                                              const String& suggestedName)
{
    if (index == -1)
    {
        // Numbered per GPU type in resolution order, so a request with index -1 is always new.
        const auto counted = mParameterIndex.plainCountByType.find(int(type));
        // Auto constants are not counted. A type without plain uniforms starts at 0, and after two
        // plain GCT_FLOAT4 uniforms the next one gets index 2.
        index = counted != mParameterIndex.plainCountByType.end() ? counted->second : 0;
    }
    else
    {
        // The name is not compared: the first uniform of this type and index is the one.
        UniformParameterPtr parameter = getParameterByType(type, index);
        if (parameter)
            return parameter;
    }

    UniformParameterPtr parameter =
        ParameterFactory::createUniform(type, index, variability, suggestedName);
    // A new type and index can still meet a name that is taken; addParameter then throws and the
    // list stays as it was.
    addParameter(parameter);
    return parameter;
}

UniformParameterPtr
Program::resolveAutoParameterReal(GpuProgramParameters::AutoConstantType autoType, float data)
{
    // Only the first uniform of the type is compared (see the header of resolveAutoParameterInt).
    UniformParameterPtr parameter = getParameterByAutoType(autoType);
    // The datum is compared exactly, so two floats that differ in the last bit count as different
    // data.
    if (parameter && parameter->isAutoConstantReal() && parameter->autoConstantRealData() == data)
        return parameter;

    parameter = makeParameter<UniformParameter>(autoType, data);
    addParameter(parameter);
    return parameter;
}

UniformParameterPtr
Program::resolveAutoParameterInt(GpuProgramParameters::AutoConstantType autoType, unsigned int data)
{
    // Only the first uniform of the type is compared; a second distinct datum of one type gets a
    // uniform of its own, a third one clashes by name with the second in addParameter.
    UniformParameterPtr parameter = getParameterByAutoType(autoType);
    if (parameter && parameter->isAutoConstantInt() && parameter->autoConstantIntData() == data)
        return parameter;

    parameter = makeParameter<UniformParameter>(autoType, data);
    addParameter(parameter);
    return parameter;
}

void Program::addParameter(UniformParameterPtr parameter)
{
    if (mParameterIndex.byName.count(parameter->getName()) != 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Parameter <" + parameter->getName() + "> already declared in program.",
                    "Program::addParameter");
    // The position is read before the push, while the size still equals the place the parameter is
    // about to take.
    mParameterIndex.add(*parameter, mParameters.size());
    mParameters.push_back(std::move(parameter));
}

// A parameter that is not in the list is ignored. The match is made on the handle, not on the
// name.
void Program::removeParameter(UniformParameterPtr parameter)
{
    auto found = std::find(mParameters.begin(), mParameters.end(), parameter);
    if (found == mParameters.end())
        return;
    // Later uniforms move down one place here, so the indexed positions are wrong until the
    // rebuild below is done.
    mParameters.erase(found);
    // Rare: the indexes are made again, so that "first of its key" keeps meaning list order.
    mParameterIndex.clear();
    for (size_t position = 0; position < mParameters.size(); ++position)
        mParameterIndex.add(*mParameters[position], position);
}

// A missing key gives a null handle instead of an exception, which lets the resolve methods probe
// before they create.
template <class Map, class Key>
UniformParameterPtr Program::findParameter(const Map& map, const Key& key) const
{
    const auto found = map.find(key);
    return found != map.end() ? mParameters[found->second] : UniformParameterPtr();
}

UniformParameterPtr Program::getParameterByName(const String& name) const
{
    return findParameter(mParameterIndex.byName, std::string_view(name));
}

UniformParameterPtr Program::getParameterByType(GpuConstantType type, int index) const
{
    return findParameter(mParameterIndex.byTypeAndIndex, typeAndIndexKey(type, index));
}

UniformParameterPtr
Program::getParameterByAutoType(GpuProgramParameters::AutoConstantType autoType) const
{
    const size_t type = size_t(autoType);
    // A type beyond the table counts as not found, the same as a type that no uniform uses yet.
    if (type >= mParameterIndex.byAutoType.size() ||
        mParameterIndex.byAutoType[type] == ParameterIndex::kNone)
        return UniformParameterPtr();
    return mParameters[mParameterIndex.byAutoType[type]];
}

void Program::destroyParameters()
{
    mParameters.clear();
    mParameterIndex.clear();
}

uint64 Program::typeAndIndexKey(GpuConstantType type, int index)
{
    // The type fills the upper 32 bits and the index the lower ones: type 2 with index 3 gives
    // 0x0000000200000003, so different pairs get different keys. The cast through uint32 stops a
    // negative index from spreading its sign into the type half.
    return uint64(uint32(type)) << 32 | uint32(index);
}

void Program::ParameterIndex::add(const UniformParameter& parameter, size_t position)
{
    byName.emplace(parameter.getName(), position);
    // emplace keeps the first entry of a key: look-ups find the first uniform in list order.
    byTypeAndIndex.emplace(typeAndIndexKey(parameter.getType(), parameter.getIndex()), position);
    if (parameter.isAutoConstant())
    {
        size_t& first = byAutoType.at(size_t(parameter.autoConstantType()));
        if (first == kNone)
            first = position;
    }
    else
        ++plainCountByType[int(parameter.getType())];
}

void Program::ParameterIndex::clear()
{
    byName.clear();
    byTypeAndIndex.clear();
    // Position 0 is a valid one, so an unused type has to be marked with kNone rather than zero.
    byAutoType.fill(kNone);
    plainCountByType.clear();
}

// ---- dependencies ----

void Program::addDependency(const String& libraryName)
{
    // Names stay unique and in the order of their first request, so an index given to
    // getDependency keeps its meaning while more are added.
    if (std::find(mDependencies.begin(), mDependencies.end(), libraryName) == mDependencies.end())
        mDependencies.push_back(libraryName);
}

const String& Program::getDependency(unsigned int index) const
{
    if (index >= mDependencies.size())
        VESK_EXCEPT(
            Exception::ERR_INVALIDPARAMS,
            "Dependency index " + StringConverter::toString(index) +
                " is out of range; the program has " +
                StringConverter::toString(static_cast<unsigned long>(mDependencies.size())) +
                " dependencies.",
            "Program::getDependency");
    return mDependencies[index];
}
} // namespace Vesk::Vantle
