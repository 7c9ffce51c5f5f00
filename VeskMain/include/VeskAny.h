#pragma once
// A value of any copyable type. any_cast raises InvalidParametersException on a type mismatch,
// which is what readers of user object bindings rely on.

#include "VeskException.h"

#include <any>
#include <typeinfo>

namespace Vesk
{
class Any
{
public:
    Any() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Any>>>
    Any(T&& value) : mValue(std::forward<T>(value))
    {
    }

    bool isEmpty() const noexcept { return !mValue.has_value(); }
    bool has_value() const noexcept { return mValue.has_value(); }
    const std::type_info& getType() const noexcept { return mValue.type(); }
    void reset() noexcept { mValue.reset(); }

    template <class T> friend T any_cast(const Any& value);
    template <class T> friend const T* any_cast(const Any* value) noexcept;

private:
    std::any mValue;
};

/// Typed extraction; a mismatch (or an empty value) raises InvalidParametersException.
template <class T> T any_cast(const Any& value)
{
    if (const T* held = std::any_cast<T>(&value.mValue))
        return *held;
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                String("Bad cast from type '") + value.getType().name() + "' to '" +
                    typeid(T).name() + "'",
                "Vesk::any_cast");
}

/// Pointer form: null on a mismatch, never throws.
template <class T> const T* any_cast(const Any* value) noexcept
{
    return value ? std::any_cast<T>(&value->mValue) : nullptr;
}
} // namespace Vesk
