#include "engine/schema/tables/ResultColumnCopy.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace qmx
{

namespace
{

// The bytes one read of a column moves at most (whole slots, at least one): its
// byte count is 32 bits.
constexpr uint32_t kBytesPerRead = 16u << 20;
// Slots wider than this are not copied.
constexpr uint32_t kMaxSlotSize = 1u << 12;

// Room for the slots, in pages of 2 MiB where the system gives them: the walk reads
// the slots in no order, and a translation of a small page per slot would cost as
// much as the read.
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLargePagesFrom = 4 * kLargePage;

} // namespace

void ResultColumnCopy::FreeSlots::operator()(char* slots) const
{
    std::free(slots);
}

std::unique_ptr<char[], ResultColumnCopy::FreeSlots> ResultColumnCopy::AllocateSlots(size_t bytes)
{
    // A copy that the processor's translations of small pages cover does without.
    const bool large = bytes >= kLargePagesFrom;
    const size_t rounded = large ? (bytes + kLargePage - 1) / kLargePage * kLargePage : bytes;
    char* slots = static_cast<char*>(large ? std::aligned_alloc(kLargePage, rounded) : std::malloc(rounded));
    if (!slots)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only a hint: without large pages the copy works the same.
    if (large)
        madvise(slots, rounded, MADV_HUGEPAGE);
#endif
    return std::unique_ptr<char[], FreeSlots>(slots);
}

std::unique_ptr<ResultColumnCopy> ResultColumnCopy::Make(const FieldExArray& fields, const uint32_t* recIds,
                                                         uint32_t count)
{
    if (count == 0 || !CopiesAny(fields))
        return nullptr;
    uint32_t lowest = recIds[0];
    uint32_t highest = recIds[0];
    bool ascending = true;
    for (uint32_t i = 1; i < count; ++i)
    {
        ascending = ascending && recIds[i - 1] <= recIds[i];
        lowest = std::min(lowest, recIds[i]);
        highest = std::max(highest, recIds[i]);
    }
    const uint64_t span = uint64_t(highest) - lowest + 1;
    if (ascending || lowest == 0 || span > uint64_t(count) * kMinDensity)
        return nullptr;
    std::unique_ptr<ResultColumnCopy> copy(new ResultColumnCopy(lowest, static_cast<uint32_t>(span)));
    copy->mColumnOf.assign(fields.get_Count(), -1);
    uint64_t bytes = 0;
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = fields.get_ItemAt(i);
        copy->mFields.push_back(field);
        const uint32_t slotSize = field ? field->get_SlotSize() : 0;
        if (slotSize == 0 || slotSize > kMaxSlotSize)
            continue;
        bytes += span * (slotSize + 1);
        copy->mColumnOf[i - 1] = static_cast<int32_t>(copy->mColumns.size());
        Column column;
        column.index = i;
        column.field = field.get();
        column.slotSize = slotSize;
        copy->mColumns.push_back(std::move(column));
    }
    if (copy->mColumns.empty() || bytes > kMaxBytes)
        return nullptr;
    copy->Fill();
    return copy;
}

bool ResultColumnCopy::CopiesAny(const FieldExArray& fields)
{
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = fields.get_ItemAt(i);
        const uint32_t slotSize = field ? field->get_SlotSize() : 0;
        if (slotSize != 0 && slotSize <= kMaxSlotSize)
            return true;
    }
    return false;
}

void ResultColumnCopy::Fill()
{
    for (Column& column : mColumns)
    {
        const I_FieldEx& field = *column.field;
        // The stamp before the read: a change while reading shows as a later stamp.
        column.stamp = field.get_ColumnStamp();
        const uint32_t w = column.slotSize;
        column.slots = AllocateSlots(size_t(mSpan) * w);
        column.nulls.reset(new uint8_t[mSpan]);
        for (uint32_t done = 0; done < mSpan;)
        {
            const uint32_t n = std::min(std::max(1u, kBytesPerRead / w), mSpan - done);
            field.ReadSlots(mLowest + done, n, column.slots.get() + size_t(done) * w, column.nulls.get() + done);
            done += n;
        }
        // A column without NULL among the records keeps no marks.
        if (std::find(column.nulls.get(), column.nulls.get() + mSpan, uint8_t(1)) == column.nulls.get() + mSpan)
            column.nulls.reset();
    }
}

bool ResultColumnCopy::Holds(const FieldExArray& fields, uint32_t recId) const
{
    if (recId < mLowest || recId - mLowest >= mSpan || fields.get_Count() != mFields.size())
        return false;
    // The other items are read from their columns, whatever field holds their place.
    for (const Column& column : mColumns)
        if (fields.get_ItemAt(column.index).get() != column.field || column.field->get_ColumnStamp() != column.stamp)
            return false;
    return true;
}

void ResultColumnCopy::ReadRecord(const FieldExArray& fields, uint32_t recId) const
{
    const size_t slot = recId - mLowest;
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        I_FieldEx& field = *fields.get_ItemAt(i);
        const int32_t c = mColumnOf[i - 1];
        if (c < 0)
        {
            field.ReadValue(recId);
            field.put_IsDirty(false);
        }
        else
        {
            // Leaves the field clean.
            const Column& column = mColumns[size_t(c)];
            field.ReadValueFromSlot(column.slots.get() + slot * column.slotSize,
                                    column.nulls && column.nulls[slot] != 0);
        }
    }
}

bool ResultColumnCopy::Copies(uint32_t index) const
{
    return index >= 1 && index <= mColumnOf.size() && mColumnOf[index - 1] >= 0;
}

void ResultColumnCopy::Prefetch(const uint32_t* recIds, uint32_t count) const
{
    for (const Column& column : mColumns)
    {
        const char* const slots = column.slots.get();
        const uint8_t* const nulls = column.nulls.get();
        const size_t w = column.slotSize;
        for (uint32_t i = 0; i < count; ++i)
        {
            // A RecID below mLowest wraps past mSpan.
            const uint32_t slot = recIds[i] - mLowest;
            if (slot >= mSpan)
                continue;
            // The slot's last byte too, which may start the next cache line: a second
            // request for a line already asked for costs less than the test.
            const char* start = slots + slot * w;
            __builtin_prefetch(start);
            __builtin_prefetch(start + w - 1);
            if (nulls)
                __builtin_prefetch(nulls + slot);
        }
    }
}

} // namespace qmx
