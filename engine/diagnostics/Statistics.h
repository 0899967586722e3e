// Usage counters: a fixed block of unsigned 64-bit counters addressed by a 0-based
// index, one block kind per object kind, and the two process-wide blocks of the
// engine (page caches and warnings) and of a hosting server (connections).
//
// Each block kind names its counters in a static dictionary, in index order, which
// SHOW STATISTICS lists as rows of name, value and level. Counters are plain
// numbers without any lock: the engine is entered by one thread at a time. The
// global blocks live from the loading of the library to its unloading; engine
// start-up and shut-down do not reset them.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>

#include "base/object/noncopyable.h"

namespace qmx
{

// One row of a counter dictionary: the counter's level (0 shown always, 1 only in
// detailed listings) and its name.
struct StatisticsEntry
{
    uint16_t level;
    const char* name;
};

// Callers address counters by the fixed indexes of their block kind. An index at or
// beyond the count is a caller's fault: debug builds stop on it, release builds
// leave the block untouched (writes are dropped, reads give 0, the address is null).
class Statistics : public noncopyable
{
public:
    // `count` zeroed counters; none when the count is 0 or less. The block is
    // allocated by the first write or address taken: most objects (the columns and
    // tables made for every statement's result) never count anything.
    explicit Statistics(int32_t count);
    ~Statistics() override;

    int32_t get_Count() const { return mCount; }

    uint64_t* get_Statistics(uint32_t index) { return Holds(index) ? &Counters()[index] : nullptr; }
    // Adds 1 to the 64-bit counter.
    void Increment(uint32_t index)
    {
        if (Holds(index))
            ++Counters()[index];
    }
    void Set(uint32_t index, int64_t value)
    {
        if (Holds(index))
            Counters()[index] = static_cast<uint64_t>(value);
    }
    int64_t Get(uint32_t index) const
    {
        return Holds(index) && mCounters ? static_cast<int64_t>(mCounters[index]) : 0;
    }

private:
    uint64_t* Counters()
    {
        if (!mCounters)
            mCounters.reset(new uint64_t[static_cast<size_t>(mCount)]());
        return mCounters.get();
    }

    bool Holds(uint32_t index) const
    {
        const bool inside = index < static_cast<uint32_t>(mCount);
        assert(inside && "statistics counter index out of range");
        return inside;
    }

    std::unique_ptr<uint64_t[]> mCounters;
    int32_t mCount;
};

// A database: creations and drops of schema objects, transactions, flushes and the
// SQL statements run on it.
class Db_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kCommit = 0,
        kCreateIndexStyle = 1,
        kCreateLink = 2,
        kCreateStoredProcedure = 3,
        kCreateTable = 4,
        kCreateTableSystem = 5,
        kCreateTableTmp = 6,
        kCreateTrigger = 7,
        kCreateView = 8,
        kDropIndexStyle = 9,
        kDropLink = 10,
        kDropStoredProcedure = 11,
        kDropTable = 12,
        kDropTrigger = 13,
        kDropView = 14,
        kExecute = 15,
        kFlush = 16,
        kPoolUsage = 17,
        kRollback = 18,
        kSelect = 19
    };

    static constexpr uint32_t sElementCount = 20;
    static const StatisticsEntry sStatistics_Dict[sElementCount];

    Db_Statistics() : Statistics(sElementCount) {}
};

// A table: record changes, locks, sorts and changes of its structure.
class Table_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kAddRecord = 0,
        kCreateConstraint = 1,
        kCreateField = 2,
        kDeleteRecord = 3,
        kDropConstraint = 4,
        kDropField = 5,
        kFlush = 6,
        kLockRecord = 7,
        kLockSet = 8,
        kSort = 9,
        kUnlockRecord = 10,
        kUnlockSet = 11,
        kUpdateRecord = 12
    };

    static constexpr uint32_t sElementCount = 13;
    static const StatisticsEntry sStatistics_Dict[sElementCount];

    Table_Statistics() : Statistics(sElementCount) {}
};

// A link: searches of linked records, linking and unlinking, flushes.
class Link_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kCountLinked = 0,
        kFindAllLinked = 1,
        kFindExclusivelyLinked = 2,
        kFindLinked = 3,
        kFlush = 4,
        kLinkRecords = 5,
        kUnlinkRecords = 6
    };

    static constexpr uint32_t sElementCount = 7;
    static const StatisticsEntry sStatistics_Dict[sElementCount];

    Link_Statistics() : Statistics(sElementCount) {}
};

// A field: searches with and without an index, null searches, value reads and writes.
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
    static const StatisticsEntry sStatistics_Dict[sElementCount];

    Field_Statistics() : Statistics(sElementCount) {}
};

// The one counter of a trigger, a stored procedure and a view: executions of the
// trigger, fetches of the compiled query of the procedure or view. The three kinds
// share it and differ only by their class.
class Execute_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kExecute = 0
    };

    static constexpr uint32_t sElementCount = 1;
    static const StatisticsEntry sStatistics_Dict[sElementCount];

protected:
    Execute_Statistics() : Statistics(sElementCount) {}
};

class Trigger_Statistics : public Execute_Statistics
{
};

class SP_Statistics : public Execute_Statistics
{
};

class View_Statistics : public Execute_Statistics
{
};

// A hosting server's connections; nothing in the engine counts them.
class Server_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kConnect = 0,
        kDisconnect = 1
    };

    static constexpr uint32_t sElementCount = 2;
    static const StatisticsEntry sStatistics_Dict[sElementCount];

    Server_Statistics() : Statistics(sElementCount) {}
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
extern Server_Statistics gServerStatistics;

} // namespace qmx
