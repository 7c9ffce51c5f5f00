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
    if (getFunctionByName(name) != nullptr)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Function " + name + " already declared in program.",
                    "Program::createFunction");

    Function* function = new Function(name, description, functionType);
    mFunctions.push_back(function);
    return function;
}

Function* Program::getFunctionByName(const String& name) const
{
    for (Function* function : mFunctions)
    {
        if (function->getName() == name)
            return function;
    }
    return nullptr;
}

void Program::destroyFunctions()
{
    for (Function* function : mFunctions)
        delete function;
    mFunctions.clear();
    mEntryPointFunction = nullptr;
}

// ---- uniforms ----

UniformParameterPtr Program::resolveParameter(GpuConstantType type, int index, uint16 variability,
                                              const String& suggestedName)
{
    if (index == -1)
    {
        // Numbered per GPU type in resolution order, so a request with index -1 is always new.
        index =
            static_cast<int>(std::count_if(mParameters.begin(), mParameters.end(),
                                           [type](const UniformParameterPtr& p) {
                                               return p->getType() == type && !p->isAutoConstant();
                                           }));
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
    addParameter(parameter);
    return parameter;
}

UniformParameterPtr
Program::resolveAutoParameterReal(GpuProgramParameters::AutoConstantType autoType, float data)
{
    // Only the first uniform of the type is compared (see the header of resolveAutoParameterInt).
    UniformParameterPtr parameter = getParameterByAutoType(autoType);
    if (parameter && parameter->isAutoConstantReal() && parameter->autoConstantRealData() == data)
        return parameter;

    parameter = UniformParameterPtr(new UniformParameter(autoType, data));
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

    parameter = UniformParameterPtr(new UniformParameter(autoType, data));
    addParameter(parameter);
    return parameter;
}

void Program::addParameter(UniformParameterPtr parameter)
{
    if (getParameterByName(parameter->getName()))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Parameter <" + parameter->getName() + "> already declared in program.",
                    "Program::addParameter");
    mParameters.push_back(std::move(parameter));
}

void Program::removeParameter(UniformParameterPtr parameter)
{
    auto found = std::find(mParameters.begin(), mParameters.end(), parameter);
    if (found != mParameters.end())
        mParameters.erase(found);
}

UniformParameterPtr Program::getParameterByName(const String& name) const
{
    for (const UniformParameterPtr& parameter : mParameters)
    {
        if (parameter->getName() == name)
            return parameter;
    }
    return UniformParameterPtr();
}

UniformParameterPtr Program::getParameterByType(GpuConstantType type, int index) const
{
    for (const UniformParameterPtr& parameter : mParameters)
    {
        if (parameter->getType() == type && parameter->getIndex() == index)
            return parameter;
    }
    return UniformParameterPtr();
}

UniformParameterPtr
Program::getParameterByAutoType(GpuProgramParameters::AutoConstantType autoType) const
{
    for (const UniformParameterPtr& parameter : mParameters)
    {
        if (parameter->isAutoConstant() && parameter->autoConstantType() == autoType)
            return parameter;
    }
    return UniformParameterPtr();
}

void Program::destroyParameters()
{
    mParameters.clear();
}

// ---- dependencies ----

void Program::addDependency(const String& libraryName)
{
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
