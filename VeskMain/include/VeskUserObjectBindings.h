#pragma once
// Application values attached to an engine object by key.

#include "VeskAny.h"

#include <map>

namespace Vesk
{
class UserObjectBindings
{
public:
    void setUserAny(const String& key, const Any& value) { mAttributes[key] = value; }
    /// The value stored under the key, or an empty value.
    const Any& getUserAny(const String& key) const
    {
        auto it = mAttributes.find(key);
        return it == mAttributes.end() ? emptyAny() : it->second;
    }
    void eraseUserAny(const String& key) { mAttributes.erase(key); }
    void clear() { mAttributes.clear(); }

private:
    static const Any& emptyAny()
    {
        static const Any empty;
        return empty;
    }
    std::map<String, Any> mAttributes;
};
} // namespace Vesk
