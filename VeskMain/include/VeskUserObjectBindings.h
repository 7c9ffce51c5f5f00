#pragma once
// Application values attached to an engine object by key.

#include "VeskAny.h"

#include <utility>
#include <vector>

namespace Vesk
{
class UserObjectBindings
{
public:
    void setUserAny(const String& key, const Any& value)
    {
        if (Any* held = find(*this, key))
            *held = value;
        else
            mAttributes.emplace_back(key, value);
    }
    /// The value stored under the key, or an empty value.
    const Any& getUserAny(const String& key) const
    {
        const Any* held = find(*this, key);
        return held != nullptr ? *held : emptyAny();
    }
    void eraseUserAny(const String& key)
    {
        for (auto it = mAttributes.begin(); it != mAttributes.end(); ++it)
        {
            if (it->first == key)
            {
                mAttributes.erase(it);
                return;
            }
        }
    }
    void clear() { mAttributes.clear(); }

private:
    static const Any& emptyAny()
    {
        static const Any empty;
        return empty;
    }
    // An object carries a handful of bindings at most, and the renderer looks one up for every
    // object it draws: a short list beats a tree whose every step is a string comparison.
    template <class Bindings>
    static auto find(Bindings& bindings, const String& key)
        -> decltype(&bindings.mAttributes.front().second)
    {
        for (auto& [name, value] : bindings.mAttributes)
            if (name == key)
                return &value;
        return nullptr;
    }
    std::vector<std::pair<String, Any>> mAttributes;
};
} // namespace Vesk
