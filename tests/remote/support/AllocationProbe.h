// Watches the array allocations (new[]) of the calling thread: the test binary
// replaces operator new[] with one that notes the largest and the latest request
// made while a probe is alive on that thread, and otherwise allocates as the
// default does.
// Readers of outside bytes use it to show that a length from the peer never
// reaches an allocation before it was checked against the bytes that arrived.
#pragma once

#include <cstddef>

namespace qmx
{
namespace test
{

class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();

    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    // The largest new[] request since the probe began; 0 for none.
    size_t get_Largest() const { return mLargest; }
    // The latest new[] request since the probe began; 0 for none.
    size_t get_Latest() const { return mLatest; }

private:
    friend void NoteArrayAllocation(size_t size);

    size_t mLargest = 0;
    size_t mLatest = 0;
    AllocationProbe* mOuter;
};

} // namespace test
} // namespace qmx
