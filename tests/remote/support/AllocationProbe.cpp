#include "tests/remote/support/AllocationProbe.h"

#include <new>

namespace qmx
{
namespace test
{

namespace
{

thread_local AllocationProbe* tProbe = nullptr;

} // namespace

// Notes a request of `size` bytes; false when a probe's ceiling refuses it.
bool NoteArrayAllocation(size_t size)
{
    bool allowed = true;
    for (AllocationProbe* probe = tProbe; probe; probe = probe->mOuter)
    {
        if (size > probe->mLargest)
            probe->mLargest = size;
        probe->mLatest = size;
        allowed = allowed && size <= probe->mCeiling;
    }
    return allowed;
}

AllocationProbe::AllocationProbe() : mOuter(tProbe)
{
    tProbe = this;
}

AllocationProbe::~AllocationProbe()
{
    tProbe = mOuter;
}

} // namespace test
} // namespace qmx

void* operator new[](std::size_t size)
{
    if (!qmx::test::NoteArrayAllocation(size))
        throw std::bad_alloc();
    return ::operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    if (!qmx::test::NoteArrayAllocation(size))
        return nullptr;
    return ::operator new(size, tag);
}

// The array forms above take their blocks from the single-object forms, so their
// blocks go back the same way (a sanitizer checks that the two forms pair).
void operator delete[](void* block) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
