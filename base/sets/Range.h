// qmx::Range: an interval of typed values. Each end is a value or open (null), and
// inclusive or exclusive. A search condition on one field (=, <, <=, >, >=, <>,
// BETWEEN) becomes a list of ranges; the lists of conditions joined by AND are
// intersected and those joined by OR united (base/sets/RangeLists.h).
//
// Ends are compared with the values' own Compare (collating kind), which expects
// two values of one type; a range does not check its ends, Invariant tells whether
// they have one type and are in order. The flag of an open end is kept as given:
// (true, null, null, true) stands for no restriction at all (get_IsEmpty) and the
// engine builds no comparison from it.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"

namespace qmx
{

class String;

class Range : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Each end is a clone of the given value (made by Clone with its data); null
    // stays null.
    Range(bool leftIncluded, smart_ptr<const I_Value> left, smart_ptr<const I_Value> right, bool rightIncluded);
    Range(const Range&) = delete;
    Range& operator=(const Range&) = delete;
    // Releases the upper end, then the lower end.
    ~Range() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Replace an end with a clone of the value, or open it with null.
    void put_LeftValue(smart_ptr<const I_Value> value);
    void put_RightValue(smart_ptr<const I_Value> value);

    // The type code of the lower end, else of the upper end, else 0.
    uint32_t get_Type() const;
    // Both ends open and both flags set.
    bool get_IsEmpty() const;
    // "[1, 5)": "[" or "(", the lower end's text or "-inf", ", ", the upper end's text
    // or "+inf", "]" or ")".
    String get_String() const;
    // A new range with the same flags and both ends converted to `type`; open ends
    // stay open. Throws xValueError 0x62000 (the end's text, the type's name) for an
    // end that has no conversion to that type, and passes the converters' own
    // exceptions through.
    smart_ptr<Range> ConvertToType(uint32_t type) const;
    // Well formed: with both ends, the same type code, the lower end not above the
    // upper one, and equal flags when the ends are equal (not checked when the lower
    // end is remote); with one end, the flag of the open end clear; with none,
    // equal flags.
    bool Invariant() const;

    // Whether the value satisfies the lower end: always with an open lower end, never
    // for a null value; otherwise above the end, or equal and the end included.
    bool CheckLeft(smart_ptr<const I_Value> value) const;
    // The same for the upper end.
    bool CheckRight(smart_ptr<const I_Value> value) const;
    // Both checks: a null value lies only in a range open at both ends.
    bool DoesInclude(smart_ptr<const I_Value> value) const;
    // The other range's ends satisfy this range's checks, so an open end of the
    // other fits only an open end of this one. The other's flags are not consulted.
    bool DoesInclude(smart_ptr<const Range> other) const;
    // This range starts no later than the other (CheckLeft of its lower end).
    bool IsLessThan(smart_ptr<const Range> other) const;
    // Both null; or both present, comparing equal, and the flag equal to the end's.
    bool IsLeftEqual(smart_ptr<const I_Value> value, bool included) const;
    bool IsRightEqual(smart_ptr<const I_Value> value, bool included) const;
    // Both ends equal with equal flags.
    bool IsEqual(smart_ptr<const Range> other) const;

    // The data fields, read directly by the engine and the client.
    smart_ptr<const I_Value> LeftValue;  // null: open lower end
    smart_ptr<const I_Value> RightValue; // null: open upper end
    bool LeftIncluded;
    bool RightIncluded;
};

// Orders a pair so that *first starts no later than *second: exchanges them when
// the second starts at or before the first.
void SwapRanges(smart_ptr<const Range>* first, smart_ptr<const Range>* second);

// The common values of two ranges as a new range, or null when they share none
// (also when either is null).
smart_ptr<Range> DoIntersection(smart_ptr<const Range> a, smart_ptr<const Range> b);

// The union of two ranges as a new range, or null when it is not one range: they
// neither overlap nor touch ([1, 5) and [5, 9] join, [1, 5) and (5, 9] do not), or
// either is null.
smart_ptr<Range> DoUnion(smart_ptr<const Range> a, smart_ptr<const Range> b);

} // namespace qmx
