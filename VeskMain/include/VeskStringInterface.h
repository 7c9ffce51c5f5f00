#pragma once
// Named string parameters of an object ("entry_point", "target", ... on GPU programs).
//
// A class registers each parameter it understands once, with a getter and a setter; setting
// an unknown name answers false and changes nothing, getting one answers an empty string.

#include "VeskPrerequisites.h"

#include <functional>

namespace Vesk
{
class StringInterface
{
public:
    using ParamGetter = std::function<String(const StringInterface&)>;
    using ParamSetter = std::function<void(StringInterface&, const String&)>;

    StringInterface() = default;
    StringInterface(const StringInterface&) = default;
    StringInterface& operator=(const StringInterface&) = default;
    virtual ~StringInterface() = default;

    /// Sets a registered parameter; false (and no change) for a name the object does not know.
    virtual bool setParameter(const String& name, const String& value);
    /// The parameter's current value; empty for an unknown name.
    virtual String getParameter(const String& name) const;
    /// Sets every pair; unknown names are skipped.
    void setParameterList(const NameValuePairList& values);
    bool hasParameter(const String& name) const;
    /// Registered names in registration order.
    const StringVector& getParameterNames() const { return mParamOrder; }

protected:
    /// Registers (or replaces) a parameter; derived constructors call this.
    void addParameter(const String& name, ParamGetter getter, ParamSetter setter);

private:
    struct ParamCommand
    {
        ParamGetter get;
        ParamSetter set;
    };
    std::map<String, ParamCommand> mParams;
    StringVector mParamOrder;
};
} // namespace Vesk
