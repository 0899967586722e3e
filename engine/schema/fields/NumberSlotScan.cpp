/*
 * Answers a comparison of a numeric field with constants by testing raw column slots in bulk.
 * OfRange or OfValue first turns the constants into at most two bounds, or gives null when this
 * way does not apply and the caller has to search otherwise. Run then takes the ids a run at a
 * time: the callback fills slots and NULL marks, the marks become one hit byte per record, Narrow
 * clears the hits that fail a bound, and the survivors are packed into the bits of the result set.
 */
#include "engine/schema/fields/NumberSlotScan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/sets/BitSet.h"
#include "base/sets/BitSet_01.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"

namespace qmx
{

namespace
{

// Read only by OfRange and OfValue, so a scan that is already made runs on unaffected by a later
// change.
bool gAllowed = true;


// Copies the bytes instead of casting the pointer, since a char buffer may be neither aligned for
// a Number nor read as one under the aliasing rules.
template <class Number> Number Load(const char* bytes)
{
    Number number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

// Clears hits[i] where the i-th number fails `passes`.
template <class Number, class Passes> void NarrowWhere(const char* slots, uint32_t count, uint8_t* hits, Passes passes)
{
    // The hit is ANDed, so a record cleared by its NULL mark or by an earlier bound stays cleared.
    for (uint32_t i = 0; i < count; ++i)
        hits[i] &= passes(Load<Number>(slots + size_t(i) * sizeof(Number))) ? 1 : 0;
}

} // namespace

uint32_t NumberSlotScan::SlotWidthOf(uint32_t type)
{
    switch (type)
    {
    case kTypeShort:
    case kTypeUShort:
        return 2;
    case kTypeLong:
    case kTypeULong:
    case kTypeFloat:
        return 4;
    case kTypeLLong:
    case kTypeULLong:
    case kTypeDouble:
        return 8;
    default:
        return 0;
    }
}

std::unique_ptr<NumberSlotScan> NumberSlotScan::OfRange(uint32_t type, uint32_t slotSize, const Range& range)
{
    const uint32_t width = SlotWidthOf(type);
    // Narrowing steps through the slots by the number's own size, so slots of another width would
    // be read out of step.
    if (!gAllowed || width == 0 || width != slotSize)
        return nullptr;
    std::unique_ptr<NumberSlotScan> scan(new NumberSlotScan(type, width));
    // An open side adds no bound; a range open on both sides gives a scan that passes every
    // selected record that is not NULL. If one bound is refused the whole scan is dropped, as the
    // other bound alone would let too many records through.
    if (range.LeftValue && !scan->AddBound(range.LeftIncluded ? Pass::kAtLeast : Pass::kAbove, *range.LeftValue))
        return nullptr;
    if (range.RightValue && !scan->AddBound(range.RightIncluded ? Pass::kAtMost : Pass::kBelow, *range.RightValue))
        return nullptr;
    return scan;
}

std::unique_ptr<NumberSlotScan> NumberSlotScan::OfValue(uint32_t type, uint32_t slotSize, const I_Value& value,
                                                        bool negated)
{
    const uint32_t width = SlotWidthOf(type);
    if (!gAllowed || width == 0 || width != slotSize)
        return nullptr;
    std::unique_ptr<NumberSlotScan> scan(new NumberSlotScan(type, width));
    // Not equal leaves NULL records out as well, because Run clears them before any bound is
    // tested.
    if (!scan->AddBound(negated ? Pass::kNotEqual : Pass::kEqual, value))
        return nullptr;
    return scan;
}

NumberSlotScan::~NumberSlotScan() = default;

void NumberSlotScan::put_Allowed(bool allowed)
{
    gAllowed = allowed;
}

bool NumberSlotScan::AddBound(Pass pass, const I_Value& value)
{
    // The bytes are later read as the field's type, so the constant must have exactly that type
    // and width. Nothing is stored on refusal. mBounds has room for two: a range adds at most one
    // for each side, a value adds one.
    if (value.get_Type() != mType || value.get_IsNull() || !value.begin() ||
        value.end() - value.begin() != static_cast<ptrdiff_t>(mWidth))
        return false;
    Bound& bound = mBounds[mBoundCount++];
    bound.pass = pass;
    // Narrow types fill only the first bytes of bits; NarrowBy loads from the same address, so the
    // number comes back intact in either byte order.
    bound.bits = 0;
    std::memcpy(&bound.bits, value.begin(), mWidth);
    return true;
}

// The comparison of bound b with number x gives 0 when b == x, -1 when b < x and 1
// otherwise; each pass is its sign's condition written out, NaNs included.
template <class Number>
void NumberSlotScan::NarrowBy(const Bound& bound, const char* slots, uint32_t count, uint8_t* hits)
{
    const Number b = Load<Number>(reinterpret_cast<const char*>(&bound.bits));
    // Each case passes its own lambda type, so the kind of test is chosen once per run and not
    // once per record.
    const auto narrow = [&](auto passes) { NarrowWhere<Number>(slots, count, hits, passes); };
    switch (bound.pass)
    {
    case Pass::kAtLeast:
        narrow([b](Number x) { return b <= x; });
        break;
    case Pass::kAbove:
        narrow([b](Number x) { return b < x; });
        break;
    case Pass::kAtMost:
        // The negation matters for NaN: with b = 5.0 and x a NaN, b >= x would be false, but !(b <
        // x) is true and the record passes. The kBelow case is negated for the same reason.
        narrow([b](Number x) { return !(b < x); });
        break;
    case Pass::kBelow:
        narrow([b](Number x) { return !(b <= x); });
        break;
    case Pass::kEqual:
        narrow([b](Number x) { return b == x; });
        break;
    case Pass::kNotEqual:
        narrow([b](Number x) { return !(b == x); });
        break;
    }
}

void NumberSlotScan::Narrow(const char* slots, uint32_t count, uint8_t* hits) const
{
    // Each bound goes over the whole run, and a record must pass them all. For a range from 10 to
    // 20 and the numbers 5, 15, 25, the left bound clears the first hit and the right bound the
    // third, leaving 0, 1, 0.
    for (uint32_t i = 0; i < mBoundCount; ++i)
    {
        const Bound& bound = mBounds[i];
        switch (mType)
        {
        case kTypeShort:
            NarrowBy<int16_t>(bound, slots, count, hits);
            break;
        case kTypeUShort:
            NarrowBy<uint16_t>(bound, slots, count, hits);
            break;
        case kTypeLong:
            NarrowBy<int32_t>(bound, slots, count, hits);
            break;
        case kTypeULong:
            NarrowBy<uint32_t>(bound, slots, count, hits);
            break;
        case kTypeLLong:
            NarrowBy<int64_t>(bound, slots, count, hits);
            break;
        case kTypeULLong:
            NarrowBy<uint64_t>(bound, slots, count, hits);
            break;
        case kTypeFloat:
            NarrowBy<float>(bound, slots, count, hits);
            break;
        // Only kTypeDouble gets here: the other types with a slot width have their case above, and
        // a type without one never gets a scan.
        default:
            NarrowBy<double>(bound, slots, count, hits);
            break;
        }
    }
}

void NumberSlotScan::Run(const BitSet& visited, uint32_t lastId, const ReadSlots& read, BitSet& found) const
{
    // A constant set has no buffer: all ids or none.
    const BitSet_01* constant = dynamic_cast<const BitSet_01*>(&visited);
    if (constant && !constant->get_Value())
        return;
    // A null pointer from here on stands for the constant set of all ids, whose bytes are taken as
    // 0xFF.
    const uint8_t* members = constant ? nullptr : visited.get_ArrayPtr();
    uint8_t* out = found.get_ArrayPtr();
    if ((!constant && !members) || !out)
        return;
    // Raw bytes past MaxValue may hold stray bits, which are no members.
    lastId = std::min(lastId, visited.get_MaxValue());
    // Bit 0 of the first byte is id 1, so n bytes hold ids 1 to 8n; this keeps the reads below
    // inside the buffer.
    if (!constant)
        lastId = std::min(lastId, visited.get_BytesInArray() * 8);

    // The buffers are made once and used again by each run; for 8-byte numbers the slots take 4096
    // x 8 = 32768 bytes.
    std::vector<char> slots(size_t(kRunRecords) * mWidth);
    std::vector<uint8_t> nulls(kRunRecords);
    std::vector<uint8_t> hits(kRunRecords);
    uint8_t selected[kRunRecords / 8];
    // Runs start at ids 1 + k x kRunRecords, on a byte of the bits.
    for (uint64_t first = 1; first <= lastId; first += kRunRecords)
    {
        // The last run may be short: with lastId = 5001 the second run starts at 4097, so count =
        // 905, bytes = 114 and at = 512.
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(kRunRecords, lastId - first + 1));
        const uint32_t bytes = (count + 7) / 8;
        const size_t at = size_t(first - 1) / 8;
        uint8_t any = 0;
        for (uint32_t b = 0; b < bytes; ++b)
        {
            selected[b] = members ? members[at + b] : 0xFF;
            any |= selected[b];
        }
        // Drops the bits past lastId in the last byte; for count = 905, 905 % 8 = 1 and the mask
        // 0x01 keeps one bit.
        if (count % 8 != 0)
            selected[bytes - 1] &= static_cast<uint8_t>((1u << (count % 8)) - 1);
        if (any == 0)
            continue;
        // The run is read and tested whole even when few of its ids are selected; the selection is
        // applied when the hits are packed.
        read(static_cast<uint32_t>(first), count, slots.data(), nulls.data());
        for (uint32_t i = 0; i < count; ++i)
            hits[i] = nulls[i] == 0 ? 1 : 0;
        Narrow(slots.data(), count, hits.data());
        for (uint32_t b = 0; b < bytes; ++b)
        {
            const uint8_t* byteHits = &hits[size_t(b) * 8];
            // In the last byte only the records of this run are packed, since the hit bytes after
            // them may be left from an earlier run.
            const uint32_t n = std::min<uint32_t>(8, count - b * 8);
            uint8_t byte = 0;
            // The first record of the eight goes to the lowest bit: hits 1, 0, 1, 1, 0, 0, 0, 0
            // give 1 + 4 + 8 = 0x0D.
            for (uint32_t bit = 0; bit < n; ++bit)
                byte |= static_cast<uint8_t>(byteHits[bit] << bit);
            // ORed in, so ids that were in the set before the scan stay there.
            out[at + b] |= byte & selected[b];
        }
    }
}

} // namespace qmx
