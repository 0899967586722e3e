/*
 * Turns a selection of record ids into typed column arrays, one block of ids at a time. The
 * constructor sizes the buffers for a full run and derives the last id from the selection's bits.
 * Each Next call then steps to the following block, unpacks its selection bits into one byte per
 * record, and only if a bit is set has the columns read and widened to 64-bit integers or doubles.
 * The buffers are reused, so a run's arrays hold only until the next call that finds a run.
 */
#include "engine/sql/aggregates/columnar/NumberRuns.h"

#include <algorithm>
#include <cstring>

#include "base/sets/BitSet.h"
#include "base/values/TypeCodes.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/schema/fields/NumberSlotScan.h"

namespace qmx
{
namespace zsql
{

namespace
{

NumberKind KindOf(uint32_t type)
{
    switch (type)
    {
    case kTypeShort:
    case kTypeLong:
    case kTypeLLong:
        return NumberKind::kSigned;
    case kTypeUShort:
    case kTypeULong:
    case kTypeULLong:
        return NumberKind::kUnsigned;
    case kTypeFloat:
    case kTypeDouble:
        return NumberKind::kDouble;
    default:
        return NumberKind::kNone;
    }
}

// The target type is deduced from the output pointer, and the cast widens, so a negative 16-bit
// number keeps its sign in 64 bits. The copy through memcpy avoids reading a char buffer through a
// pointer to another type.
template <class Stored, class Number> void Convert(const char* slots, uint32_t count, Number* numbers)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Stored stored;
        std::memcpy(&stored, slots + size_t(i) * sizeof(Stored), sizeof(Stored));
        numbers[i] = static_cast<Number>(stored);
    }
}

} // namespace

NumberKind NumberKindOf(const I_FieldEx& field)
{
    const uint32_t type = field.get_Type();
    const uint32_t width = NumberSlotScan::SlotWidthOf(type);
    // Width 0 marks a type the slot scan does not take. The field's own slot size must match too,
    // since ReadColumn steps through the slots by the type's size.
    return width != 0 && field.get_NumberSlotSize() == width ? KindOf(type) : NumberKind::kNone;
}

// Without a selection or its bit array, mLastId stays 0 and Next answers false at once.
NumberRuns::NumberRuns(const std::vector<I_FieldEx*>& fields, const smart_ptr<BitSet>& selection)
    : mSelection(selection), mSelected(kRunRecords)
{
    for (I_FieldEx* field : fields)
    {
        const uint32_t type = field->get_Type();
        Column column{field, type, NumberSlotScan::SlotWidthOf(type), {}, {}, {}, {}, {}};
        column.slots.resize(size_t(kRunRecords) * column.width);
        column.nulls.resize(kRunRecords);
        // Only the array of the column's kind gets a size; ReadColumn later tells the kind by
        // which one is not empty.
        switch (KindOf(type))
        {
        case NumberKind::kSigned:
            column.signedNumbers.resize(kRunRecords);
            break;
        case NumberKind::kUnsigned:
            column.unsignedNumbers.resize(kRunRecords);
            break;
        default:
            column.doubles.resize(kRunRecords);
            break;
        }
        mColumns.push_back(std::move(column));
    }
    // Raw bytes past MaxValue may hold stray bits, which are no members.
    if (mSelection && mSelection->get_ArrayPtr())
        mLastId = std::min(mSelection->get_MaxValue(), mSelection->get_BytesInArray() * 8);
}

bool NumberRuns::Next()
{
    // mNext wraps to 0 past the highest id.
    while (mNext != 0 && mNext <= mLastId)
    {
        mFirst = mNext;
        // With mLastId 5000 the first run is ids 1 to 4096; the second starts at 4097 and counts
        // min(4096, 904) = 904, leaving mNext at 5001, which ends the loop.
        mCount = std::min(kRunRecords, mLastId - mFirst + 1);
        mNext = mFirst + mCount;
        // The selection comes first so that a run without members costs no column read.
        if (SelectRun())
        {
            for (Column& column : mColumns)
                ReadColumn(column);
            return true;
        }
    }
    mCount = 0;
    return false;
}

bool NumberRuns::SelectRun()
{
    // Runs start at ids 1 + k x kRunRecords, on a byte of the bits: a byte at a time.
    const uint8_t* bits = mSelection->get_ArrayPtr() + (mFirst - 1) / 8;
    uint8_t any = 0;
    for (uint32_t i = 0; i < mCount; i += 8)
    {
        const uint8_t byte = bits[i / 8];
        any |= byte;
        const uint32_t n = std::min<uint32_t>(8, mCount - i);
        if (byte == 0xFF || byte == 0)
            std::memset(&mSelected[i], byte & 1, n);
        else
            for (uint32_t bit = 0; bit < n; ++bit)
                mSelected[i + bit] = (byte >> bit) & 1;
    }
    // A stray bit past MaxValue in the last byte makes a run read for nothing, no more.
    return any != 0;
}

void NumberRuns::ReadColumn(Column& column)
{
    column.field->ReadNumberSlots(mFirst, mCount, column.slots.data(), column.nulls.data());
    const char* slots = column.slots.data();
    switch (column.type)
    {
    case kTypeShort:
        Convert<int16_t>(slots, mCount, column.signedNumbers.data());
        break;
    case kTypeLong:
        Convert<int32_t>(slots, mCount, column.signedNumbers.data());
        break;
    case kTypeLLong:
        Convert<int64_t>(slots, mCount, column.signedNumbers.data());
        break;
    case kTypeUShort:
        Convert<uint16_t>(slots, mCount, column.unsignedNumbers.data());
        break;
    case kTypeULong:
        Convert<uint32_t>(slots, mCount, column.unsignedNumbers.data());
        break;
    case kTypeULLong:
        Convert<uint64_t>(slots, mCount, column.unsignedNumbers.data());
        break;
    case kTypeFloat:
        Convert<float>(slots, mCount, column.doubles.data());
        break;
    default:
        Convert<double>(slots, mCount, column.doubles.data());
        break;
    }
    // A NULL record's number is 0, whatever bytes its slot keeps.
    if (!std::memchr(column.nulls.data(), 1, mCount))
        return;
    // Unselected records are cleared as well, since the whole run was read.
    for (uint32_t i = 0; i < mCount; ++i)
        if (column.nulls[i])
        {
            if (!column.signedNumbers.empty())
                column.signedNumbers[i] = 0;
            if (!column.unsignedNumbers.empty())
                column.unsignedNumbers[i] = 0;
            if (!column.doubles.empty())
                column.doubles[i] = 0;
        }
}

} // namespace zsql
} // namespace qmx
