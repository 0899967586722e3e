// qmx::Array: the growable list of the whole system, itself a reference-counted
// object so that lists are passed between objects and libraries in a smart_ptr.
//
// Positions are 1-based; position 0 stands for "no position". Items occupy slots
// 1 to get_Count() of a block of get_Capacity() slots; a full array grows to twice
// its count, or to 10 slots when it is empty.
//
// Two policies fix the behaviour, resolved at compile time (no per-item virtual call):
//   item policy    PtrItems       T is an object pointer; an owning array deletes it
//                  SmartPtrItems  T is a smart_ptr; every slot holds its own reference
//                  NativeItems    T is a plain value; nothing to dispose of
//                  ClassItems     T has its own copy and destruction; copied by assignment
//   removal policy RPSetZero      the slot that a removal frees at the end is emptied
//                  RPNothing      that slot keeps a copy of the last item
// Empty slots hold T() (null, empty holder, zero, default value).
//
// Ownership is fixed at construction and never copied. An owning array disposes of its
// items when they are removed (unless kept), cut off by Resize/SetItemsCount, or when
// it dies; a smart-pointer array drops its references in every case, owned or not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

template <class T> struct IsSmartPtr : std::false_type
{
};
template <class U> struct IsSmartPtr<smart_ptr<U>> : std::true_type
{
};

// Item policies: Dispose is what an owning array does to an item it lets go;
// Shift moves an item one slot along while the array shifts its items.
struct PtrItems
{
    template <class T> static void Dispose(T& item)
    {
        static_assert(std::is_pointer_v<T>, "PtrItems holds object pointers");
        delete item;
        item = nullptr;
    }
    template <class T> static void Shift(T& to, T& from) { to = from; }
};

struct SmartPtrItems
{
    template <class T> static void Dispose(T& item)
    {
        static_assert(IsSmartPtr<T>::value, "SmartPtrItems holds smart_ptr items");
        item = nullptr;
    }
    // Moving leaves the source slot empty, so a shift takes no extra reference.
    template <class T> static void Shift(T& to, T& from) { to = std::move(from); }
};

struct NativeItems
{
    template <class T> static void Dispose(T&) {}
    template <class T> static void Shift(T& to, T& from) { to = from; }
};

// Handled like plain values: the items destroy themselves with the storage, and a
// shift copies (rather than moves) so that under RPNothing the slot freed at the end
// still holds a copy of the last item.
struct ClassItems : NativeItems
{
};

// Removal policies: what becomes of the slot freed at the old end by a removal.
struct RPSetZero
{
    template <class T> static void FreeSlot(T& slot) { slot = T(); }
};

struct RPNothing
{
    template <class T> static void FreeSlot(T&) {}
};

template <class T, class Items, class Removal> class Array : public I_Unknown
{
    // A smart-pointer slot left as it was would keep its object alive unseen.
    static_assert(!std::is_same_v<Items, SmartPtrItems> || std::is_same_v<Removal, RPSetZero>,
                  "smart-pointer items are always combined with RPSetZero");

    QMX_IMPLEMENT_UNKNOWN

public:
    // Room for `capacity` items, all empty. The slots are allocated when the first
    // item comes (many arrays of a statement stay empty all their life), so a failed
    // allocation shows there rather than here.
    Array(uint32_t capacity, bool owns) : mCapacity(capacity), mOwns(owns) {}

    // Same count, capacity and items (smart-pointer items take a reference each);
    // the copy never owns its items, whatever the source does.
    Array(const Array& other) : mCount(other.mCount), mCapacity(other.mCapacity), mOwns(false)
    {
        if (other.mItems)
        {
            mItems.reset(new T[mCapacity]());
            std::copy(other.mItems.get(), other.mItems.get() + mCount, mItems.get());
        }
    }

    Array& operator=(const Array&) = delete;

    ~Array() override { DisposeItems(); }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }

    uint32_t get_Count() const { return mCount; }
    uint32_t get_Capacity() const { return mCapacity; }

    // The item at `position`, from 1 to get_Count(); the range is the caller's to keep.
    const T& get_ItemAt(uint32_t position) const { return mItems[position - 1]; }

    void AddItem(const T& item)
    {
        if (mCount == mCapacity)
        {
            T value(item); // `item` may live in the storage that Grow frees
            Grow();
            mItems[mCount] = std::move(value);
        }
        else
        {
            Slots()[mCount] = item;
        }
        ++mCount;
    }

    // Inserts after `position`: 0 puts the item first, a position above the count appends.
    void InsertAfterAt(const T& item, uint32_t position)
    {
        T value(item); // `item` may live in a slot that the shift or Grow changes
        const uint32_t p = std::min(position, mCount);
        if (mCount == mCapacity)
            Grow();
        else
            Slots();
        for (uint32_t i = mCount; i > p; --i)
            Items::Shift(mItems[i], mItems[i - 1]);
        mItems[p] = std::move(value);
        ++mCount;
    }

    // Removes the item at `position`; positions 0 and beyond the count do nothing.
    // An owning array disposes of the item unless `keep` is true.
    void RemoveItemAt(uint32_t position, bool keep = false)
    {
        if (position == 0 || position > mCount)
            return;
        if (mOwns && !keep)
            Items::Dispose(mItems[position - 1]);
        for (uint32_t i = position; i < mCount; ++i)
            Items::Shift(mItems[i - 1], mItems[i]);
        Removal::FreeSlot(mItems[mCount - 1]);
        --mCount;
    }

    // Exchanges the items at two positions from 1 to get_Count(); no item is
    // disposed of and every reference stays where its item goes.
    void SwapItems(uint32_t a, uint32_t b) { std::swap(mItems[a - 1], mItems[b - 1]); }

    // The first position whose item equals `item` (the same pointer for pointer
    // items), or 0.
    uint32_t FindIndex(const T& item) const
    {
        for (uint32_t i = 0; i < mCount; ++i)
        {
            if (mItems[i] == item)
                return i + 1;
        }
        return 0;
    }

    // Sets the count directly. Growing beyond the capacity resizes (new slots empty);
    // otherwise an owning array disposes of the items beyond `count`. Positions between
    // the old and the new count hold whatever their slots hold.
    void SetItemsCount(uint32_t count)
    {
        if (mCapacity < count)
        {
            Resize(count);
        }
        else if (count > 0 && !mItems)
        {
            Slots();
        }
        else if (count < mCapacity && mOwns)
        {
            for (uint32_t i = count; i < mCount; ++i)
                Items::Dispose(mItems[i]);
        }
        mCount = count;
    }

    // Changes the capacity, keeping the first min(count, capacity) items. Items cut off
    // are disposed of when the array owns them, and their slots are freed in any case.
    // When the allocation fails the array is left as it was.
    void Resize(uint32_t capacity)
    {
        if (capacity == 0)
        {
            DisposeItems();
            return;
        }
        std::unique_ptr<T[]> items(new T[capacity]());
        const uint32_t kept = std::min(mCount, capacity);
        for (uint32_t i = 0; i < kept; ++i)
            Items::Shift(items[i], mItems[i]);
        if (mOwns)
        {
            for (uint32_t i = kept; i < mCount; ++i)
                Items::Dispose(mItems[i]);
        }
        mItems = std::move(items);
        mCount = kept;
        mCapacity = capacity;
    }

    // Disposes of every item when the array owns them, then frees the storage
    // (which releases smart-pointer items and destroys class items in any case).
    void DisposeItems()
    {
        if (mOwns)
        {
            for (uint32_t i = 0; i < mCount; ++i)
                Items::Dispose(mItems[i]);
        }
        mItems.reset();
        mCount = 0;
        mCapacity = 0;
    }

private:
    // The slots, allocated empty on first use. Slots exist whenever the count is
    // above 0, so every read of an item finds them.
    T* Slots()
    {
        if (!mItems)
            mItems.reset(new T[mCapacity]());
        return mItems.get();
    }

    void Grow()
    {
        if (mCount == UINT32_MAX)
            throw std::bad_alloc();
        Resize(mCount == 0 ? 10 : (mCount > UINT32_MAX / 2 ? UINT32_MAX : mCount * 2));
    }

    std::unique_ptr<T[]> mItems;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
    bool mOwns = false;
};

// The usual combinations. The template argument is the item type itself:
// ArrayOfPtrs<I_Database*>, ArrayOfSmartPtrs<smart_ptr<I_Value>>, ArrayOfSimples<uint32_t>,
// ArrayOfClasses<String>.
template <class T> class ArrayOfPtrs : public Array<T, PtrItems, RPNothing>
{
    static_assert(std::is_pointer_v<T>, "ArrayOfPtrs<X*> takes the pointer type");

public:
    using Array<T, PtrItems, RPNothing>::Array;
};

template <class T> class ArrayOfSmartPtrs : public Array<T, SmartPtrItems, RPSetZero>
{
    static_assert(IsSmartPtr<T>::value, "ArrayOfSmartPtrs<smart_ptr<I_X>> takes the holder type");

public:
    using Array<T, SmartPtrItems, RPSetZero>::Array;
};

template <class T> class ArrayOfSimples : public Array<T, NativeItems, RPNothing>
{
public:
    using Array<T, NativeItems, RPNothing>::Array;
};

template <class T> class ArrayOfClasses : public Array<T, ClassItems, RPNothing>
{
public:
    using Array<T, ClassItems, RPNothing>::Array;
};

} // namespace qmx
