/*
 * Lets an object's settings be read and written as text by name, through getter and setter pairs
 * registered with addParameter.
 */
#include "VeskStringInterface.h"

namespace Vesk
{
bool StringInterface::setParameter(const String& name, const String& value)
{
    auto it = mParams.find(name);
    if (it == mParams.end())
        return false;
    // True means the name is known, not that the setter accepted the value.
    it->second.set(*this, value);
    return true;
}

String StringInterface::getParameter(const String& name) const
{
    auto it = mParams.find(name);
    return it == mParams.end() ? String() : it->second.get(*this);
}

void StringInterface::setParameterList(const NameValuePairList& values)
{
    // Unknown names are skipped silently.
    for (const auto& [name, value] : values)
        setParameter(name, value);
}

bool StringInterface::hasParameter(const String& name) const
{
    return mParams.count(name) > 0;
}

void StringInterface::addParameter(const String& name, ParamGetter getter, ParamSetter setter)
{
    // Registering a name again replaces its commands but keeps its first place in the order.
    if (mParams.find(name) == mParams.end())
        mParamOrder.push_back(name);
    mParams[name] = ParamCommand{std::move(getter), std::move(setter)};
}
} // namespace Vesk
