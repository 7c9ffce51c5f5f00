/*
 * Holds one generated shader function as lists of input, output and local parameters plus the
 * atoms that form its body. Callers ask for parameters through the resolve methods, which first
 * look for one to share and otherwise create and register a new one. Registration keeps names and
 * channels (semantic plus index) from colliding, and conflicts raise exceptions instead of
 * returning. Atoms may be added in any order, so the list has to be sorted before the body is
 * written out.
 */
#include "VeskShaderFunction.h"

#include "VeskException.h"
#include "VeskShaderParameterFactory.h"
#include "VeskStringConverter.h"

#include <algorithm>

namespace Vesk::Vantle
{
namespace
{
// Width 0 and cleared format flags give bare digits. Generated local names depend on this as well,
// since padding would put blanks into an identifier.
String decimal(int value)
{
    return StringConverter::toString(value, 0, ' ', std::ios::fmtflags(0));
}

String resolveFailure(Parameter::Semantic semantic, int index, const char* reason,
                      const String& functionName)
{
    // The reason is appended straight after the index, so it has to begin with a blank: index 2
    // then reads "index: 2 due to type mismatch."
    return "Can not resolve parameter - semantic: " + decimal(semantic) +
           " - index: " + decimal(index) + reason + " Function <" + functionName + ">";
}

// Group first, then the order within the group.
bool executesBefore(const FunctionAtom* lhs, const FunctionAtom* rhs)
{
    // Atoms with equal keys compare false both ways, which the sort needs. Group 100 with inner
    // order 5 precedes group 200 with inner order 0, because the inner order counts only within
    // one group.
    if (lhs->getGroupExecutionOrder() != rhs->getGroupExecutionOrder())
        return lhs->getGroupExecutionOrder() < rhs->getGroupExecutionOrder();
    return lhs->getInternalExecutionOrder() < rhs->getInternalExecutionOrder();
}
} // namespace

Function::Function(const String& name, const String& description, const FunctionType functionType)
    : mName(name), mDescription(description), mFunctionType(functionType)
{
}

Function::~Function() = default;

// Returns the object to the state the constructor leaves, so it can be filled again for another
// function.
void Function::reset(const String& name, const String& description, FunctionType functionType)
{
    mName = name;
    mDescription = description;
    mFunctionType = functionType;
    mInputParameters.clear();
    mOutputParameters.clear();
    mLocalParameters.clear();
    // The list owns its atoms, so clearing it deletes them and any raw pointer a caller kept
    // becomes invalid.
    mAtomInstances.clear();
}

// ---- resolution ----

ParameterPtr Function::resolveInOutParameter(bool isInput, Parameter::Semantic semantic, int index,
                                             Parameter::Content content, GpuConstantType type)
{
    ShaderParameterList& parameters = isInput ? mInputParameters : mOutputParameters;
    const char* source =
        isInput ? "Function::resolveInputParameter" : "Function::resolveOutputParameter";

    // What an earlier stage declared for this content is shared.
    ParameterPtr parameter = getParameterByContent(parameters, content, type);
    // A match on content and type wins even if its semantic or index differs from the request.
    // Asking for texture coordinate 3 can therefore return the parameter at 0, so callers must use
    // the returned handle and not assume the channel.
    if (parameter)
        return parameter;

    if (index == -1)
    {
        // The next free index of the semantic.
        index = static_cast<int>(std::count_if(parameters.begin(), parameters.end(),
                                               [semantic](const ParameterPtr& p)
                                               { return p->getSemantic() == semantic; }));
    }
    else
    {
        parameter = getParameterBySemantic(parameters, semantic, index);
        if (parameter && parameter->getContent() == content)
        {
            // Only CONTENT_NONE gets as far as this return, because any other content with an
            // equal type was already found by the content lookup above.
            if (parameter->getType() == type)
                return parameter;
            // One channel cannot carry the same content in two types, so the request is refused
            // rather than answered with a parameter of the wrong type.
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        resolveFailure(semantic, index, " due to type mismatch.", mName), source);
        }
        // A parameter of this channel with another content is not shared: the add below then
        // refuses the taken semantic and index.
    }

    // Only the texture coordinate creators receive the requested type and content. The other
    // creators get just the index, so the factory alone settles the rest of the parameter.
    switch (semantic)
    {
    case Parameter::SEMANTIC_POSITION:
        parameter = isInput ? ParameterFactory::createInPosition(index)
                            : ParameterFactory::createOutPosition(index);
        break;
    case Parameter::SEMANTIC_BLEND_WEIGHTS:
    case Parameter::SEMANTIC_BLEND_INDICES:
        VESK_EXCEPT(
            Exception::ERR_INVALIDPARAMS,
            resolveFailure(semantic, index, " since support in it is not implemented yet.", mName),
            source);
    case Parameter::SEMANTIC_NORMAL:
        parameter = isInput ? ParameterFactory::createInNormal(index)
                            : ParameterFactory::createOutNormal(index);
        break;
    case Parameter::SEMANTIC_COLOR:
        parameter = isInput ? ParameterFactory::createInColor(index)
                            : ParameterFactory::createOutColor(index);
        break;
    case Parameter::SEMANTIC_TEXTURE_COORDINATES:
        parameter = isInput ? ParameterFactory::createInTexcoord(type, index, content)
                            : ParameterFactory::createOutTexcoord(type, index, content);
        break;
    case Parameter::SEMANTIC_BINORMAL:
        parameter = isInput ? ParameterFactory::createInBiNormal(index)
                            : ParameterFactory::createOutBiNormal(index);
        break;
    case Parameter::SEMANTIC_TANGENT:
        parameter = isInput ? ParameterFactory::createInTangent(index)
                            : ParameterFactory::createOutTangent(index);
        break;
    case Parameter::SEMANTIC_NONE:
        // No creator: a parameter found above with another content is added again (and
        // refused); otherwise the handle stays empty.
        break;
    }

    // The add methods dereference the handle at once, so an empty one is handed back unregistered.
    // Callers have to test for it, as FFPTransform does with its output position.
    if (!parameter)
        return parameter;
    if (isInput)
        addInputParameter(parameter);
    else
        addOutputParameter(parameter);
    return parameter;
}

ParameterPtr Function::resolveInputParameter(Parameter::Semantic semantic, int index,
                                             const Parameter::Content content, GpuConstantType type)
{
    return resolveInOutParameter(true, semantic, index, content, type);
}

ParameterPtr Function::resolveOutputParameter(Parameter::Semantic semantic, int index,
                                              const Parameter::Content content,
                                              GpuConstantType type)
{
    return resolveInOutParameter(false, semantic, index, content, type);
}

ParameterPtr Function::resolveLocalParameter(Parameter::Semantic semantic, int index,
                                             const String& name, GpuConstantType type)
{
    // A named local is shared only if type, semantic and index all agree. The same name with any
    // difference is an error, since one body cannot declare it twice.
    ParameterPtr parameter = getParameterByName(mLocalParameters, name);
    if (parameter)
    {
        if (parameter->getType() == type && parameter->getSemantic() == semantic &&
            parameter->getIndex() == index)
            return parameter;
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Can not resolve local parameter due to type mismatch. Function <" + mName +
                        ">",
                    "Function::resolveLocalParameter");
    }

    // CONTENT_NONE keeps this local out of content lookups, so the overload below cannot hand it
    // to a caller that asked by content.
    parameter = makeParameter<Parameter>(type, name, semantic, index, Parameter::CONTENT_NONE);
    addParameter(mLocalParameters, parameter);
    return parameter;
}

ParameterPtr Function::resolveLocalParameter(Parameter::Semantic semantic, int index,
                                             const Parameter::Content content, GpuConstantType type)
{
    // Semantic and index play no part in this match; they are used only when a new local has to be
    // made.
    ParameterPtr parameter = getParameterByContent(mLocalParameters, content, type);
    if (parameter)
        return parameter;

    // The list size serves as a running number: with two locals present, the new one is
    // lLocalParam_2. Named locals count too, so generated numbers may skip values.
    parameter = makeParameter<Parameter>(
        type, "lLocalParam_" + decimal(static_cast<int>(mLocalParameters.size())), semantic, index,
        content);
    addParameter(mLocalParameters, parameter);
    return parameter;
}

// ---- lookup ----

ParameterPtr Function::getParameterByName(const ShaderParameterList& parameterList,
                                          const String& name)
{
    // The name must match exactly. A miss gives an empty handle and no exception, leaving the
    // caller to decide whether that is an error; the other two lookups work the same way.
    for (const ParameterPtr& parameter : parameterList)
    {
        if (parameter->getName() == name)
            return parameter;
    }
    return ParameterPtr();
}

ParameterPtr Function::getParameterBySemantic(const ShaderParameterList& parameterList,
                                              const Parameter::Semantic semantic, int index)
{
    for (const ParameterPtr& parameter : parameterList)
    {
        // Among inputs, and likewise among outputs, at most one parameter can match, because the
        // add methods refuse a second one with the same pair.
        if (parameter->getSemantic() == semantic && parameter->getIndex() == index)
            return parameter;
    }
    return ParameterPtr();
}

ParameterPtr Function::getParameterByContent(const ShaderParameterList& parameterList,
                                             const Parameter::Content content, GpuConstantType type)
{
    // Parameters without a declared content are never shared by content.
    if (content == Parameter::CONTENT_NONE)
        return ParameterPtr();
    for (const ParameterPtr& parameter : parameterList)
    {
        // The type is part of the match, so one content may exist in several types on different
        // channels, for example as a three- and a four-component vector.
        if (parameter->getContent() == content && parameter->getType() == type)
            return parameter;
    }
    return ParameterPtr();
}

// ---- adding and removing parameters ----

void Function::addParameter(ShaderParameterList& parameterList, ParameterPtr parameter)
{
    // Inputs and outputs form the parameter list of the generated function, and locals live
    // in its body: no parameter may take the name of an input or output.
    if (getParameterByName(mInputParameters, parameter->getName()) ||
        getParameterByName(mOutputParameters, parameter->getName()))
    {
        // Both lists are searched whatever the target list is, so an input and an output cannot
        // share a name either. Two locals with one name are not caught here; resolveLocalParameter
        // looks the name up beforehand.
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Parameter <" + parameter->getName() + "> already declared in function <" +
                        mName + ">",
                    "Function::addParameter");
    }
    parameterList.push_back(std::move(parameter));
}

void Function::addInputParameter(ParameterPtr parameter)
{
    // Only the inputs are compared, so an input and an output may both use position 0. The test
    // runs before anything is stored, and a refused parameter leaves the list unchanged.
    if (getParameterBySemantic(mInputParameters, parameter->getSemantic(), parameter->getIndex()))
    {
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Parameter <" + parameter->getName() +
                        "> has equal sematic parameter in function <" + mName + ">",
                    "Function::addInputParameter");
    }
    addParameter(mInputParameters, std::move(parameter));
}

void Function::addOutputParameter(ParameterPtr parameter)
{
    // Mirrors the input check against the output list; the name check across both lists follows in
    // addParameter.
    if (getParameterBySemantic(mOutputParameters, parameter->getSemantic(), parameter->getIndex()))
    {
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Parameter <" + parameter->getName() +
                        "> has equal sematic parameter in function <" + mName + ">",
                    "Function::addOutputParameter");
    }
    addParameter(mOutputParameters, std::move(parameter));
}

void Function::deleteInputParameter(ParameterPtr parameter)
{
    deleteParameter(mInputParameters, std::move(parameter));
}

void Function::deleteOutputParameter(ParameterPtr parameter)
{
    deleteParameter(mOutputParameters, std::move(parameter));
}

void Function::deleteAllInputParameters()
{
    // Locals and atoms stay as they are; only reset clears everything together.
    mInputParameters.clear();
}

void Function::deleteAllOutputParameters()
{
    mOutputParameters.clear();
}

void Function::deleteParameter(ShaderParameterList& parameterList, ParameterPtr parameter)
{
    // Compares handles, not names or semantics, so the caller must pass the very parameter that
    // was registered. One that is not in the list is ignored silently.
    auto found = std::find(parameterList.begin(), parameterList.end(), parameter);
    if (found != parameterList.end())
        parameterList.erase(found);
}

// ---- atoms ----

void Function::addAtomInstace(FunctionAtom* atomInstance)
{
    // Owned from here on, so that the atom is deleted even when the list cannot grow.
    std::unique_ptr<FunctionAtom> owned(atomInstance);
    // Appending does not keep the execution order; sortAtomInstances restores it later. The atom
    // must not be null, since sorting reads its order keys, and the caller must not delete it any
    // more.
    mAtomInstances.push_back(std::move(owned));
}

bool Function::deleteAtomInstance(FunctionAtom* atomInstance)
{
    // Atoms are matched by address, so an equal but separate atom is not found and the result is
    // false.
    auto found = std::find_if(mAtomInstances.begin(), mAtomInstances.end(),
                              [atomInstance](const std::unique_ptr<FunctionAtom>& atom)
                              { return atom.get() == atomInstance; });
    if (found == mAtomInstances.end())
        return false;
    // Erasing destroys the atom, so after a true result the pointer passed in must not be used
    // again. The remaining atoms keep their relative order.
    mAtomInstances.erase(found);
    return true;
}

void Function::sortAtomInstances()
{
    // Stable, so atoms with equal keys keep the order in which they were added. Stages add
    // most bodies in order, and every writer sorts again: an ordered body is left as it is,
    // without the buffer a stable sort takes.
    const auto before =
        [](const std::unique_ptr<FunctionAtom>& lhs, const std::unique_ptr<FunctionAtom>& rhs)
    { return executesBefore(lhs.get(), rhs.get()); };
    // Equal neighbours count as sorted, so skipping the sort never changes the result: groups 100,
    // 100, 300 are left alone, while 100, 300, 200 become 100, 200, 300.
    if (!std::is_sorted(mAtomInstances.begin(), mAtomInstances.end(), before))
        std::stable_sort(mAtomInstances.begin(), mAtomInstances.end(), before);
}
} // namespace Vesk::Vantle
