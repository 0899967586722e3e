// smart_ptr<T>: holds exactly one reference to a non-null object, or nothing.
#pragma once

#include <type_traits>
#include <utility>

#include "base/object/I_Unknown.h"

namespace qmx
{

namespace detail
{

// An interface is an abstract class without data of its own (one virtual-table
// pointer) that names its interface id. A concrete or mix-in class inherits the id
// of some base, so the sub-object the object answers for that id is not of its type.
template <class X, class = void>
struct HasInterfaceId : std::false_type
{
};
template <class X>
struct HasInterfaceId<X, std::void_t<decltype(X::kIID)>>
    : std::bool_constant<std::is_abstract_v<X> && sizeof(X) == sizeof(void*) && X::kIID != 0>
{
};

} // namespace detail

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

    // From a holder of another interface type: the source object is asked for T's
    // id, so that T is the sub-object the object's table names (for I_Unknown, its
    // identity); empty when it does not offer T. A holder of a concrete class, or
    // one of an interface without an id of its own, upcasts plainly.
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
    // The answer of QueryInterface adds no reference: the holder built from it takes
    // the one reference it owns.
    template <class U>
    static T* Convert(U* p)
    {
        using Source = std::remove_cv_t<U>;
        using Target = std::remove_cv_t<T>;
        if constexpr (std::is_convertible_v<U*, T*> &&
                      (std::is_same_v<Source, Target> ||
                       !(detail::HasInterfaceId<Source>::value && detail::HasInterfaceId<Target>::value)))
            return p;
        else
            return p ? static_cast<T*>(p->QueryInterface(Target::kIID)) : nullptr;
    }

    T* mPtr = nullptr;
};

} // namespace qmx
