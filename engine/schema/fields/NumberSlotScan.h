// qmx::NumberSlotScan: the scan of a field's records for a comparison with constants,
// when the field keeps its numbers in fixed slots of a column file: the slots are
// read a run of records at a time, in file order, and tested in tight loops of the
// stored type, instead of one record at a time through a value and a predicate.
//
// It takes the types whose values compare as plain numbers of their slots (Short,
// Long, Long Long and their unsigned types, Float, Double), and constants of the
// field's own type that are not NULL, which is what the field's searches have made
// of the query's constants by then. Each test is the values' comparison: bound b and
// number x are equal when b == x, b is less when b < x, else b is greater (so a NaN
// is greater than everything, and everything greater than a NaN; +0 equals -0); a
// NULL record never passes. The answer is, bit for bit, the set the record walk of
// the predicate over the same selection gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_Value;
class Range;

class NumberSlotScan
{
public:
    // Reads the slots of records first .. first + count - 1, in the machine's byte
    // order, and their NULL marks (1 for NULL).
    using ReadSlots = std::function<void(uint32_t first, uint32_t count, char* slots, uint8_t* nulls)>;

    static constexpr uint32_t kRunRecords = 4096;

    // The slot width of the numbers of a type whose values compare as plain numbers of
    // their slots (Short, Long, Long Long, their unsigned types, Float, Double); 0 for
    // any other type.
    static uint32_t SlotWidthOf(uint32_t type);

    // The scan of a field of type `type` whose slots are `slotSize` bytes wide for the
    // range's bounds (either may be open), or for the value (equal to it, or with
    // `negated` not equal); null for a type or slot it does not read, a bound of
    // another type or a NULL bound, and while not allowed.
    static std::unique_ptr<NumberSlotScan> OfRange(uint32_t type, uint32_t slotSize, const Range& range);
    static std::unique_ptr<NumberSlotScan> OfValue(uint32_t type, uint32_t slotSize, const I_Value& value,
                                                   bool negated);

    // While not allowed (it is by default), OfRange and OfValue make no scan: every
    // search walks its records, so that the two ways can be compared.
    static void put_Allowed(bool allowed);

    // Adds to `found` the members of `visited` among ids 1 .. lastId whose number
    // passes; lastId must not pass found's MaxValue nor the records `read` reads. A
    // run without a member of `visited` is not read.
    void Run(const BitSet& visited, uint32_t lastId, const ReadSlots& read, BitSet& found) const;

    ~NumberSlotScan();
    NumberSlotScan(const NumberSlotScan&) = delete;
    NumberSlotScan& operator=(const NumberSlotScan&) = delete;

private:
    // What a number must be to pass one bound b, from the comparison's sign.
    enum class Pass : uint8_t
    {
        kAtLeast,   // b <= x
        kAbove,     // b < x
        kAtMost,    // b >= x, as b is not less than x
        kBelow,     // b > x, as b is neither less than nor equal to x
        kEqual,     // b == x
        kNotEqual,  // b != x
    };
    struct Bound
    {
        Pass pass;
        // The bound's slot bytes, in the machine's order.
        uint64_t bits;
    };

    NumberSlotScan(uint32_t type, uint32_t width) : mType(type), mWidth(width) {}
    // The bound, when its value is of the scan's type and not NULL.
    bool AddBound(Pass pass, const I_Value& value);
    // Clears, in `hits` (one byte per record of a run of `count`), each record whose
    // number in `slots` fails a bound.
    void Narrow(const char* slots, uint32_t count, uint8_t* hits) const;
    template <class Number> static void NarrowBy(const Bound& bound, const char* slots, uint32_t count, uint8_t* hits);

    uint32_t mType;
    uint32_t mWidth;
    Bound mBounds[2];
    uint32_t mBoundCount = 0;
};

} // namespace qmx
