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
        return *getSingletonPtr();
    }
    // The downcast happens here, on a fully constructed object; doing it in the base constructor
    // would cast to a type whose construction has not started yet.
    static T* getSingletonPtr() { return static_cast<T*>(msSingleton); }

protected:
    Singleton()
    {
        assert(!msSingleton);
        msSingleton = this;
    }
    ~Singleton() { msSingleton = nullptr; }

    static inline Singleton* msSingleton = nullptr;
};
} // namespace Vesk
