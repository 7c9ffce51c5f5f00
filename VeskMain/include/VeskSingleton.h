#pragma once
// One instance per process, registered by its constructor and cleared by its destructor.

#include <cassert>

namespace Vesk
{
template <class T> class Singleton
{
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& getSingleton()
    {
        assert(msSingleton);
        return *msSingleton;
    }
    static T* getSingletonPtr() { return msSingleton; }

protected:
    // The derived part is not constructed yet, so the undefined-behaviour sanitizer's dynamic
    // type check of the downcast fails although the pointer it yields is the right one.
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((no_sanitize("vptr")))
#endif
    Singleton()
    {
        assert(!msSingleton);
        msSingleton = static_cast<T*>(this);
    }
    ~Singleton() { msSingleton = nullptr; }

    static inline T* msSingleton = nullptr;
};
} // namespace Vesk
