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

void NoteArrayAllocation(size_t size)
{
    for (AllocationProbe* probe = tProbe; probe; probe = probe->mOuter)
    {
        if (size > probe->mLargest)
            probe->mLargest = size;
        probe->mLatest = size;
    }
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
    qmx::test::NoteArrayAllocation(size);
    return ::operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    qmx::test::NoteArrayAllocation(size);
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
