// The slot that the compiler gave a virtual operation (Itanium C++ ABI, as on
// x86-64 Linux: a pointer to a virtual member holds 1 + the byte offset of its
// slot), for tests of the binary layout of interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qmx
{
namespace test
{

struct MemberPointerRep
{
    uintptr_t ptr;
    ptrdiff_t adjustment;
};

// The 0-based slot of a virtual operation: 0 and 1 are the destructors, 2 to 4 the
// operations of I_Unknown. -1 for a non-virtual member.
template <class MemberPointer> ptrdiff_t SlotOf(MemberPointer member)
{
    static_assert(sizeof(MemberPointer) == sizeof(MemberPointerRep), "Itanium member pointers");
    MemberPointerRep rep;
    std::memcpy(&rep, &member, sizeof rep);
    return (rep.ptr & 1) ? static_cast<ptrdiff_t>((rep.ptr - 1) / sizeof(void*)) : -1;
}

} // namespace test
} // namespace qmx
