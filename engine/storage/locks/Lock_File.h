// qmx::Lock_File: the lock words of a table, one 32-bit word per record, record r at
// byte (r-1)·4, kept as raw words in the machine's byte order (never swapped: the
// file lives only while its table is open).
//
// Lock word (qmx::LockEncoded):
//   bits 0-1    kind: 0 free, 1 shared, 2 exclusive (3 is never written)
//   bits 2-16   shared count, 15 bits: the number of shared holders
//   bits 17-31  owner of an exclusive lock, 15 bits (0 = none)
// A shared lock records no owner; an exclusive lock has count 0.
#pragma once

#include <cstdint>

#include "engine/storage/files/LogicalFile_Imp.h"

namespace qmx
{

struct LockEncoded
{
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kShared = 1;
    static constexpr uint32_t kExclusive = 2;
    static constexpr uint32_t kKindMask = 0x3;
    static constexpr uint32_t kCountShift = 2;
    static constexpr uint32_t kCountMask = 0x7FFF;
    static constexpr uint32_t kOwnerShift = 17;
    static constexpr uint32_t kOwnerMask = 0x7FFF;
    // The largest shared count and owner id the word can hold.
    static constexpr uint32_t kMaxCount = kCountMask;
    static constexpr uint16_t kMaxOwner = kOwnerMask;

    static uint32_t Kind(uint32_t word) { return word & kKindMask; }
    static uint32_t Count(uint32_t word) { return (word >> kCountShift) & kCountMask; }
    static uint32_t Owner(uint32_t word) { return (word >> kOwnerShift) & kOwnerMask; }
    static uint32_t Shared(uint32_t count) { return kShared | (count << kCountShift); }
    static uint32_t Exclusive(uint16_t owner) { return kExclusive | (uint32_t(owner) << kOwnerShift); }
};

class Lock_File : public LogicalFile_Imp
{
public:
    // Over the table's locks file, with a read-write iterator.
    explicit Lock_File(const smart_ptr<I_File>& file);

    // The word of record `recID` (from 1); 0 (free) for a word past the end of the
    // file.
    uint32_t get_Value(uint32_t recID);
    void put_Value(uint32_t recID, uint32_t word);

    static uint64_t WordOffset(uint32_t recID) { return (uint64_t(recID) - 1) * 4; }
};

} // namespace qmx
