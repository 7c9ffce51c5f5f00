/*
 * Wraps std::vector so that each non-const call that can alter elements or hand out write access
 * sets a stale flag, while const calls leave it alone. getHash() is the one place that clears the
 * flag: it walks the elements, stores the result and returns that stored value until the flag is
 * set again. Which overload runs depends on the constness of the object, so reading through a
 * const reference keeps the cached hash.
 */
#pragma once
// A vector that keeps a hash of its contents, so a listener that receives the same light list
// for many objects can tell cheaply whether it changed. The hash is recomputed on demand after
// any modification.

#include "VeskPrerequisites.h"

#include <functional>
#include <initializer_list>

namespace Vesk
{
template <class T> class HashedVector
{
public:
    using VectorImpl = std::vector<T>;
    using value_type = T;
    using size_type = typename VectorImpl::size_type;
    using iterator = typename VectorImpl::iterator;
    using const_iterator = typename VectorImpl::const_iterator;
    using reference = typename VectorImpl::reference;
    using const_reference = typename VectorImpl::const_reference;

    HashedVector() = default;
    HashedVector(std::initializer_list<T> values) : mList(values) {}
    explicit HashedVector(size_type n, const T& value = T()) : mList(n, value) {}
    template <class InputIt> HashedVector(InputIt first, InputIt last) : mList(first, last) {}

    // ---- read access ----
    size_type size() const { return mList.size(); }
    bool empty() const { return mList.empty(); }
    const_reference operator[](size_type n) const { return mList[n]; }
    const_reference at(size_type n) const { return mList.at(n); }
    const_reference front() const { return mList.front(); }
    const_reference back() const { return mList.back(); }
    const_iterator begin() const { return mList.begin(); }
    const_iterator end() const { return mList.end(); }
    const VectorImpl& getVector() const { return mList; }
    bool operator==(const HashedVector& other) const { return mList == other.mList; }

    // ---- write access marks the hash stale ----
    reference operator[](size_type n)
    {
        // Set when the reference is handed out, not when it is written through, so finish writing
        // before the next getHash() call.
        mHashDirty = true;
        return mList[n];
    }
    iterator begin()
    {
        // A range-for over a non-const list lands here and costs a rehash even if it only reads.
        mHashDirty = true;
        return mList.begin();
    }
    iterator end()
    {
        mHashDirty = true;
        return mList.end();
    }
    void push_back(const T& value)
    {
        mList.push_back(value);
        mHashDirty = true;
    }
    void pop_back()
    {
        mList.pop_back();
        mHashDirty = true;
    }
    iterator insert(const_iterator pos, const T& value)
    {
        mHashDirty = true;
        return mList.insert(pos, value);
    }
    template <class InputIt> void assign(InputIt first, InputIt last)
    {
        mList.assign(first, last);
        mHashDirty = true;
    }
    iterator erase(const_iterator pos)
    {
        mHashDirty = true;
        return mList.erase(pos);
    }
    void clear()
    {
        mList.clear();
        mHashDirty = true;
    }
    void resize(size_type n, const T& value = T())
    {
        mList.resize(n, value);
        mHashDirty = true;
    }
    // Capacity is not part of the hash, so the flag stays as it is.
    void reserve(size_type n) { mList.reserve(n); }

    /// Hash of the elements in order (pointers hash by address).
    uint32 getHash() const
    {
        if (mHashDirty)
        {
            // Seeding with the size makes an empty list hash to 0. Each step then mixes in the
            // running value, which makes the result depend on element order.
            size_t h = mList.size();
            for (const T& value : mList)
                h ^= std::hash<T>()(value) + 0x9e3779b9u + (h << 6) + (h >> 2);
            // Folds the upper 32 bits into the lower ones, so they still count after the
            // narrowing.
            mHash = static_cast<uint32>(h ^ (h >> 32));
            mHashDirty = false;
        }
        return mHash;
    }

private:
    VectorImpl mList;
    // Mutable because the const getHash() fills the cache; concurrent first calls on a shared list
    // therefore need outside locking.
    mutable uint32 mHash = 0;
    mutable bool mHashDirty = true;
};

using LightList = HashedVector<Light*>;
} // namespace Vesk
