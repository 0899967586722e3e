// The root of the object model: reference counting and lookup by interface id.
//
// Slot order of I_Unknown (fixed across libzbase, libzcore, libzremote and the host):
//   1 destructor, 2 deleting destructor, 3 AddRef, 4 Release, 5 QueryInterface.
// Objects are born with a count of 0; the first holder takes the first reference.
// Counts are plain integers: the libraries are used from one thread at a time.
#pragma once

#include <cstdint>

#include "base/object/InterfaceIds.h"

namespace qmx
{

class I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Unknown;

    virtual ~I_Unknown() {}

    // Adds one reference and returns the new count. Never throws.
    virtual int32_t AddRef() const = 0;
    // Drops one reference and returns the new count; at 0 the object deletes itself.
    virtual int32_t Release() const = 0;
    // The sub-object that implements interface `id`, or null. Adds no reference.
    virtual void* QueryInterface(uint32_t id) const = 0;
};

// The references `object` holds now, read without changing them (the count is
// only answered by AddRef and Release). For a holder asking whether it is the
// only one left before it reuses what it holds.
template <class Counted> int32_t ReferenceCountOf(const Counted& object)
{
    const int32_t count = object.AddRef() - 1;
    object.Release();
    return count;
}

// One row of a class's interface table; a row with id 0 ends the table.
struct INTERFACE_ITEM
{
    uint32_t id;     // interface id
    int32_t offset;  // displacement from the complete object to the sub-object
};
static_assert(sizeof(INTERFACE_ITEM) == 8, "interface rows are two 32-bit words");

// Id 1 answers the first row whatever its id; any other id the first matching row
// before the end row. Returns null when the table does not list `id`.
void* InterfaceTableQueryInterface(const void* object, const INTERFACE_ITEM* table, uint32_t id);

// Displacement of the `Interface` sub-object inside `self`, for the offset column
// of an interface table. Tables are function-local statics of GetInterfaceTable(),
// so they are filled from the first live object that is asked:
//     static const INTERFACE_ITEM table[] = {{IID_I_Value, OffsetOf<I_Value>(this)}, {0, 0}};
template <class Interface, class Class>
int32_t OffsetOf(const Class* self)
{
    const Interface* part = self;
    return static_cast<int32_t>(reinterpret_cast<const char*>(part) - reinterpret_cast<const char*>(self));
}

// Displacement of `part`, a sub-object of `self` reached by explicit casts, for
// the rows whose interface is not a unique base of the class (an object made of
// several stubs has one I_Connectable per stub).
inline int32_t OffsetOfPart(const void* self, const void* part)
{
    return static_cast<int32_t>(static_cast<const char*>(part) - static_cast<const char*>(self));
}

} // namespace qmx

// Reference counting and QueryInterface of a concrete class, done the same way
// everywhere: a signed 32-bit count starting at 0, deletion in the Release that
// brings it to 0, and the class's own GetInterfaceTable() for the lookup.
#define QMX_IMPLEMENT_UNKNOWN                                                                                          \
public:                                                                                                                \
    int32_t AddRef() const override { return ++mRefCount; }                                                            \
    int32_t Release() const override                                                                                   \
    {                                                                                                                  \
        if (--mRefCount == 0)                                                                                          \
        {                                                                                                              \
            delete this;                                                                                               \
            return 0;                                                                                                  \
        }                                                                                                              \
        return mRefCount;                                                                                              \
    }                                                                                                                  \
    void* QueryInterface(uint32_t id) const override                                                                   \
    {                                                                                                                  \
        return ::qmx::InterfaceTableQueryInterface(this, GetInterfaceTable(), id);                                     \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    mutable int32_t mRefCount = 0;                                                                                     \
                                                                                                                       \
public:
