/*
 * Tests, converts and combines intervals whose ends are cloned values, or null when open. The
 * checks of single values rest on CheckEnd, and the inclusion and ordering tests are built from
 * those checks. DoIntersection and DoUnion first order their pair with SwapRanges, then look for
 * contact, then choose the upper end; their later steps rely on that order. The inputs stay
 * unchanged, as each result is a new Range with its own clones.
 */
#include "base/sets/Range.h"

#include <utility>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"

namespace qmx
{

namespace
{

smart_ptr<const I_Value> CloneOf(const smart_ptr<const I_Value>& value)
{
    return value ? smart_ptr<const I_Value>(value->Clone(true)) : nullptr;
}

int32_t Compare(const I_Value& a, const I_Value& b)
{
    return a.Compare(b, kCompareCollate);
}

// Whether the end satisfies a value, given how the end compares with it: `side` is
// -1 for a lower end (it must lie below the value) and 1 for an upper end.
bool CheckEnd(const smart_ptr<const I_Value>& end, bool included, const smart_ptr<const I_Value>& value, int32_t side)
{
    // The open end is tested first, so a null value passes an open end and fails a closed one.
    if (!end)
        return true;
    if (!value)
        return false;
    const int32_t c = Compare(*end, *value);
    // Needs Compare to answer exactly -1, 0 or 1. For the upper end of [1, 5), value 3 gives 1,
    // which equals side, and passes; value 5 gives 0, so the exclusive flag rejects it.
    return c == 0 ? included : c == side;
}

bool IsEndEqual(const smart_ptr<const I_Value>& end, bool endIncluded, const smart_ptr<const I_Value>& value,
                bool included)
{
    // Two open ends are equal whatever their flags; an open and a closed end never are.
    if (!end || !value)
        return !end && !value;
    return Compare(*end, *value) == 0 && included == endIncluded;
}

smart_ptr<const I_Value> ConvertEnd(const smart_ptr<const I_Value>& end, uint32_t type)
{
    if (!end)
        return nullptr;
    smart_ptr<I_Value> converted = ConvertValue(*end, type);
    // An end that silently became open would widen the range to every value.
    if (!converted)
    {
        const String text = end->get_String(-1);
        const String typeName = TypeCode2String(type, nullptr);
        throw xValueError(0x62000, text.c_str() ? text.c_str() : u"", typeName.c_str() ? typeName.c_str() : u"");
    }
    return converted;
}

// After SwapRanges (a starts first): whether b's lower end lies in a. An open lower
// end of b means that a's is open too.
bool StartsInside(const Range& a, const Range& b)
{
    return !b.LeftValue || a.DoesInclude(b.LeftValue);
}

} // namespace

Range::Range(bool leftIncluded, smart_ptr<const I_Value> left, smart_ptr<const I_Value> right, bool rightIncluded)
    : LeftValue(CloneOf(left)), RightValue(CloneOf(right)), LeftIncluded(leftIncluded), RightIncluded(rightIncluded)
{
}

Range::~Range()
{
    RightValue = nullptr;
    LeftValue = nullptr;
}

const INTERFACE_ITEM* Range::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void Range::put_LeftValue(smart_ptr<const I_Value> value)
{
    // Neither setter checks the type or order of the ends or adjusts the flags, so Invariant can
    // turn false after a call.
    LeftValue = CloneOf(value);
}

void Range::put_RightValue(smart_ptr<const I_Value> value)
{
    RightValue = CloneOf(value);
}

uint32_t Range::get_Type() const
{
    if (LeftValue)
        return LeftValue->get_Type();
    return RightValue ? RightValue->get_Type() : 0;
}

bool Range::get_IsEmpty() const
{
    // The flags matter here: both ends open with both flags clear is also unbounded, yet does not
    // count as empty.
    return !LeftValue && !RightValue && LeftIncluded && RightIncluded;
}

String Range::get_String() const
{
    String text(64, u' ', 0);
    text += LeftIncluded ? u"[" : u"(";
    text += LeftValue ? LeftValue->get_String(-1) : String(u"-inf");
    text += u", ";
    text += RightValue ? RightValue->get_String(-1) : String(u"+inf");
    text += RightIncluded ? u"]" : u")";
    return text;
}

smart_ptr<Range> Range::ConvertToType(uint32_t type) const
{
    // Both ends are converted before the new range is made, so a failing end throws with this
    // range untouched.
    const smart_ptr<const I_Value> left = ConvertEnd(LeftValue, type);
    const smart_ptr<const I_Value> right = ConvertEnd(RightValue, type);
    return smart_ptr<Range>(new Range(LeftIncluded, left, right, RightIncluded));
}

bool Range::Invariant() const
{
    if (LeftValue && RightValue)
    {
        // A remote lower end is accepted before types or values are compared.
        if (LeftValue->get_IsRemote())
            return true;
        if (LeftValue->get_Type() != RightValue->get_Type())
            return false;
        const int32_t c = Compare(*LeftValue, *RightValue);
        // Equal ends need equal flags: [5, 5] passes and [5, 5) does not.
        return c < 0 || (c == 0 && LeftIncluded == RightIncluded);
    }
    if (LeftValue)
        return !RightIncluded;
    if (RightValue)
        return !LeftIncluded;
    return LeftIncluded == RightIncluded;
}

bool Range::CheckLeft(smart_ptr<const I_Value> value) const
{
    return CheckEnd(LeftValue, LeftIncluded, value, -1);
}

bool Range::CheckRight(smart_ptr<const I_Value> value) const
{
    return CheckEnd(RightValue, RightIncluded, value, 1);
}

bool Range::DoesInclude(smart_ptr<const I_Value> value) const
{
    return CheckLeft(value) && CheckRight(value);
}

bool Range::DoesInclude(smart_ptr<const Range> other) const
{
    return CheckLeft(other->LeftValue) && CheckRight(other->RightValue);
}

bool Range::IsLessThan(smart_ptr<const Range> other) const
{
    return CheckLeft(other->LeftValue);
}

bool Range::IsLeftEqual(smart_ptr<const I_Value> value, bool included) const
{
    return IsEndEqual(LeftValue, LeftIncluded, value, included);
}

bool Range::IsRightEqual(smart_ptr<const I_Value> value, bool included) const
{
    return IsEndEqual(RightValue, RightIncluded, value, included);
}

bool Range::IsEqual(smart_ptr<const Range> other) const
{
    return IsLeftEqual(other->LeftValue, other->LeftIncluded) && IsRightEqual(other->RightValue, other->RightIncluded);
}

void SwapRanges(smart_ptr<const Range>* first, smart_ptr<const Range>* second)
{
    const Range& a = **first;
    const Range& b = **second;
    // At the same start value the inclusive range goes first: (1, 9] followed by [1, 5] is
    // exchanged, because [1, 5] admits 1, while the opposite order stays. Exact ties are exchanged
    // too.
    if (b.IsLessThan(*first) || b.IsLeftEqual(a.LeftValue, a.LeftIncluded))
        std::swap(*first, *second);
}

smart_ptr<Range> DoIntersection(smart_ptr<const Range> a, smart_ptr<const Range> b)
{
    if (!a || !b)
        return nullptr;
    // From here on b is the later starter, which is why a result takes its lower end from b.
    SwapRanges(&a, &b);
    if (!StartsInside(*a, *b))
        return nullptr;
    // b starting at a's upper end shares that one value only when b includes it too:
    // [1, 5] and (5, 9] have nothing in common.
    if (b->LeftValue && !b->LeftIncluded && a->RightValue && Compare(*a->RightValue, *b->LeftValue) == 0)
        return nullptr;

    // The upper end that stops first wins. For [1, 5) and [3, 5], b admits 5, so a's end and its
    // exclusive flag give [3, 5); for [1, 9] and [3, 5], b rejects 9 and its own end is used.
    const Range& upper = b->DoesInclude(a->RightValue) ? *a : *b;
    return smart_ptr<Range>(new Range(b->LeftIncluded, b->LeftValue, upper.RightValue, upper.RightIncluded));
}

smart_ptr<Range> DoUnion(smart_ptr<const Range> a, smart_ptr<const Range> b)
{
    if (!a || !b)
        return nullptr;
    SwapRanges(&a, &b);
    // The second test catches ranges that only touch: [1, 5) does not admit the 5 that starts [5,
    // 9], but [5, 9] admits the 5 that ends [1, 5), so they join.
    if (!StartsInside(*a, *b) && !b->DoesInclude(a->RightValue))
        return nullptr;

    // The upper end that reaches further wins: [1, 9] admits the 5 of [3, 5] and keeps its own
    // end, while [1, 5] rejects the 9 of [3, 9] and takes b's.
    const Range& upper = a->DoesInclude(b->RightValue) ? *a : *b;
    return smart_ptr<Range>(new Range(a->LeftIncluded, a->LeftValue, upper.RightValue, upper.RightIncluded));
}

} // namespace qmx
