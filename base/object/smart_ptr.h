// smart_ptr<T>: holds exactly one reference to a non-null object, or nothing.
#pragma once

#include <type_traits>
#include <utility>

#include "base/object/I_Unknown.h"

namespace qmx
{

template <class T>
class smart_ptr
{
    template <class U>
    friend class smart_ptr;

public:
    smart_ptr() noexcept = default;
    smart_ptr(std::nullptr_t) noexcept {}

    // Holds `p`; takes a reference when `addRef` is true (the usual case).
    smart_ptr(T* p, bool addRef = true) : mPtr(p)
    {
        if (mPtr && addRef)
            mPtr->AddRef();
    }

    smart_ptr(const smart_ptr& other) : smart_ptr(other.mPtr) {}
    smart_ptr(smart_ptr&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }

    // From another interface type: a plain upcast when U derives from T, otherwise
    // the source object is asked for T's id; empty when it does not offer T.
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    smart_ptr(const smart_ptr<U>& other) : smart_ptr(Convert(other.mPtr))
    {
    }

    template <class U, class = std::enable_if_t<!std::is_convertible_v<U*, T*> && !std::is_same_v<U, std::nullptr_t>>>
    explicit smart_ptr(U* p) : smart_ptr(Convert(p))
    {
    }

    ~smart_ptr()
    {
        if (mPtr)
            mPtr->Release();
    }

    // The new object gains its reference before the old one loses its own, so
    // assigning an object to the holder that already owns it keeps it alive.
    smart_ptr& operator=(T* p)
    {
        if (p)
            p->AddRef();
        T* old = mPtr;
        mPtr = p;
        if (old)
            old->Release();
        return *this;
    }
    smart_ptr& operator=(const smart_ptr& other) { return *this = other.mPtr; }
    smart_ptr& operator=(smart_ptr&& other) noexcept
    {
        if (this != &other)
        {
            T* old = mPtr;
            mPtr = other.mPtr;
            other.mPtr = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    smart_ptr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    void reset()
    {
        T* old = mPtr;
        mPtr = nullptr;
        if (old)
            old->Release();
    }

    // Gives up the held reference without releasing it.
    T* detach() noexcept { return std::exchange(mPtr, nullptr); }

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

    friend bool operator==(const smart_ptr& a, const smart_ptr& b) { return a.mPtr == b.mPtr; }
    friend bool operator!=(const smart_ptr& a, const smart_ptr& b) { return a.mPtr != b.mPtr; }
    friend bool operator==(const smart_ptr& a, std::nullptr_t) { return a.mPtr == nullptr; }
    friend bool operator!=(const smart_ptr& a, std::nullptr_t) { return a.mPtr != nullptr; }

private:
    template <class U>
    static T* Convert(U* p)
    {
        if constexpr (std::is_convertible_v<U*, T*>)
            return p;
        else
            return p ? static_cast<T*>(p->QueryInterface(std::remove_cv_t<T>::kIID)) : nullptr;
    }

    T* mPtr = nullptr;
};

} // namespace qmx
