// Watches the array allocations (new[]) of the calling thread: the test binary
// replaces operator new[] with one that notes the largest and the latest request
// made while a probe is alive on that thread, and otherwise allocates as the
// default does. A probe with a ceiling refuses larger requests as a system whose
// memory ran out does: std::bad_alloc (null for the nothrow form).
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
    // Requests of more than `bytes` fail from now on, while the probe lives.
    void put_Ceiling(size_t bytes) { mCeiling = bytes; }

private:
    friend bool NoteArrayAllocation(size_t size);

    size_t mLargest = 0;
    size_t mLatest = 0;
    size_t mCeiling = static_cast<size_t>(-1);
    AllocationProbe* mOuter;
};

} // namespace test
} // namespace qmx
