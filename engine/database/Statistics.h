// Usage counters: a fixed block of unsigned 64-bit counters addressed by a 0-based
// index, and the process-wide block of the engine (page caches and warnings).
//
// Counters are plain numbers without any lock: the engine is entered by one thread
// at a time. The global blocks live from the loading of the library to its unloading;
// engine start-up and shut-down do not reset them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/noncopyable.h"

namespace qmx
{

// One row of a counter dictionary: the counter's level (0 shown always, 1 only in
// detailed listings) and its name, in index order.
struct StatisticsEntry
{
    uint16_t level;
    const char* name;
};

// Indexes are not checked: callers use fixed indexes below get_Count().
class Statistics : public noncopyable
{
public:
    // `count` zeroed counters; none when the count is 0.
    explicit Statistics(int32_t count);
    ~Statistics() override;

    int32_t get_Count() const { return mCount; }
    uint64_t* get_Statistics(uint32_t index) { return &mCounters[index]; }
    void Increment(uint32_t index) { ++mCounters[index]; }
    void Set(uint32_t index, int64_t value) { mCounters[index] = static_cast<uint64_t>(value); }
    int64_t Get(uint32_t index) const { return static_cast<int64_t>(mCounters[index]); }

private:
    std::unique_ptr<uint64_t[]> mCounters;
    int32_t mCount;
};

// The engine's counters; the page caches keep indexes 0, 1 and 3 to 8, the warnings
// log index 9, and nothing updates index 2.
class Kernel_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kCacheDirtyPages = 0,
        kCacheFlush = 1,
        kCacheFoundPages = 2,
        kCacheLockedPages = 3,
        kCacheNewPages = 4,
        kCacheReadPages = 5,
        kCacheRequestRead = 6,
        kCacheRequestWrite = 7,
        kCacheWritePages = 8,
        kWarnings = 9
    };

    static constexpr uint32_t sElementCount = 10;
    static const StatisticsEntry sStatistics_Dict[sElementCount];

    Kernel_Statistics() : Statistics(sElementCount) {}
};

extern Kernel_Statistics gKernelStatistics;

// The counters of one field, built and destroyed with it.
class Field_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kFindIndexed = 0,
        kFindNotIndexed = 1,
        kFindNulls = 2,
        kReadValue = 3,
        kWriteValue = 4
    };

    static constexpr uint32_t sElementCount = 5;

    Field_Statistics() : Statistics(sElementCount) {}
};

} // namespace qmx
