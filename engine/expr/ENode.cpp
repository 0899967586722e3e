/*
 * Supplies the default behaviour that expression nodes inherit, plus two helpers that work on
 * finished nodes. A value accessor reports NULL through mIsNull beside its return value, so a
 * caller reads is_null after the accessor. Text results rest on the length protocol: str_val and
 * DefineFieldParameters ask max_length or GetLengthType, which let setup_length_type and
 * define_length fill the cached fields on first demand. Tree operations reach the children through
 * get_ChildCount and get_Child, counted from 1. CreateResultValue turns what DefineFieldParameters
 * reports into a value object.
 */
#include "engine/expr/ENode.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/AssignToValue.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint16_t kNullableFlag = 1;

} // namespace

const INTERFACE_ITEM* ENode::GetInterfaceTable() const
{
    // Built once, from the first object that asks, and then shared: the base parts lie at the same
    // offsets in every ENode.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Node, OffsetOf<Node>(this)}, {IID_I_ENode, OffsetOf<I_ENode>(this)}, {0, 0}};
    return table;
}

void* ENode::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

smart_ptr<I_ENode> ENode::get_Child(uint32_t) const
{
    return nullptr;
}

smart_ptr<I_Table> ENode::get_BaseTable() const
{
    return nullptr;
}

void ENode::UsePrevValues(bool usePrevious)
{
    const uint32_t count = get_ChildCount();
    // Positions run from 1 to count inclusive, and an empty position is skipped. A leaf reports 0
    // children, so the walk ends at once.
    for (uint32_t i = 1; i <= count; ++i)
    {
        if (smart_ptr<I_ENode> child = get_Child(i))
            child->UsePrevValues(usePrevious);
    }
}

void ENode::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    const uint32_t count = get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        if (smart_ptr<I_ENode> child = get_Child(i))
            child->Set_JoinMixedFields_Values(recIds);
    }
}

int32_t ENode::long_val(uint32_t)
{
    // The 0 alone could be a real number; the flag is what marks it as NULL. An override that has
    // a value must clear the flag again.
    mIsNull = true;
    return 0;
}

int64_t ENode::llong_val(uint32_t)
{
    mIsNull = true;
    return 0;
}

double ENode::double_val(uint32_t)
{
    mIsNull = true;
    return 0.0;
}

UChar* ENode::str_val(uint32_t, UChar* buffer, int32_t)
{
    mIsNull = true;
    return buffer;
}

String* ENode::str_val(uint32_t recId, int32_t limit)
{
    // A negative limit means no limit. With max_length 20 and limit 5, n is 5; with max_length -1
    // and limit 10, n is 10; with both negative, n stays negative and is refused below.
    int32_t n = max_length(recId);
    if (limit >= 0 && (n < 0 || limit < n))
        n = limit;
    // Leaves before the buffer accessor runs, so the null flag keeps its earlier state.
    if (n == 0)
        return nullptr;
    // INT32_MAX is refused as well because n + 1 would overflow.
    if (n < 0 || n == INT32_MAX)
        throw xInternalError(kErrInvalidParameter, "ENode::str_val: the length of the text is not known");

    // Holds the string until the end so that it is freed if the accessor throws; the caller then
    // owns the released pointer.
    std::unique_ptr<String> text(new String());
    // One unit more than n: the buffer forms may put a terminating zero after n units.
    UChar* buffer = text->getBuffer(n + 1);
    const UChar* end = str_val(recId, buffer, n);
    // The accessor returns the position after its last unit, so the difference is the length.
    // Null, or the unmoved buffer of the default accessor, gives an empty string rather than none.
    const int32_t written = end ? static_cast<int32_t>(std::clamp<ptrdiff_t>(end - buffer, 0, n)) : 0;
    text->releaseBuffer(written);
    return text.release();
}

I_ENode::LengthType ENode::GetLengthType()
{
    // The type must be settled first, since only a fixed one has its length cached.
    if (mLengthType == kLength_Unknown)
        setup_length_type();
    // Zero doubles as "not worked out yet", so a node whose length really is 0 is asked again at
    // each call.
    if (mLengthType == kLength_Fixed && mDefinedLength == 0)
        mDefinedLength = define_length(0);
    return mLengthType;
}

int32_t ENode::max_length(uint32_t recId)
{
    if (GetLengthType() == kLength_Fixed)
        return mDefinedLength;
    // An override of define_length must not call max_length on the same node, or the two would
    // recurse without end.
    return define_length(recId);
}

int32_t ENode::GetBytes(uint32_t recId)
{
    const int32_t length = max_length(recId);
    // The unbounded mark must pass through unchanged; adding 2 would turn it into a length of 1.
    if (length == -1)
        return -1;
    return length + 2;
}

uint32_t ENode::DefineFieldParameters(uint16_t& flags, int32_t& length)
{
    flags = kNullableFlag;
    // Asked, not read: a function node works its result type out on first demand.
    switch (get_ResultType())
    {
    case kResult_Unknown:
    case kResult_Int:
        return kTypeLLong;
    case kResult_Double:
        return kTypeDouble;
    case kResult_String:
        // Length is written only on the fixed-length path below, so a caller sets it beforehand.
        if (GetLengthType() == kLength_Variable)
            return kTypeText;
        length = max_length(0);
        return kTypeString;
    case kResult_DateTime:
        return kTypeDateTime;
    case kResult_Date:
        return kTypeDate;
    case kResult_Time:
        return kTypeTime;
    }
    return kTypeEmpty;
}

smart_ptr<I_ENode> ENode::Preprocess(Environment*)
{
    // Null means that there is no replacement and this node stays in the tree.
    return nullptr;
}

smart_ptr<I_ENode> ENode::OptimiseSelf()
{
    return nullptr;
}

bool ENode::CompareTree(const smart_ptr<const I_ENode>& other) const
{
    if (!other || get_Type() != other->get_Type())
        return false;
    const uint32_t count = get_ChildCount();
    if (count != other->get_ChildCount())
        return false;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_ENode> mine = get_Child(i);
        const smart_ptr<I_ENode> theirs = other->get_Child(i);
        // Two empty positions match each other; an empty one against a child does not.
        if (!mine || !theirs)
        {
            if (mine || theirs)
                return false;
            continue;
        }
        // A virtual call, so a child class with a stricter comparison applies it at its own level.
        if (!mine->CompareTree(smart_ptr<const I_ENode>(theirs.get())))
            return false;
    }
    return true;
}

smart_ptr<I_ENode::RangeArray> ENode::toRange()
{
    return nullptr;
}

smart_ptr<I_Value> ENode::toValue()
{
    return nullptr;
}

smart_ptr<Range> ENode::toSingleRange()
{
    const smart_ptr<RangeArray> ranges = toRange();
    if (!ranges || ranges->get_Count() == 0)
        return nullptr;
    // Items count from 1. Further ranges are dropped, so the result may cover less than toRange
    // does.
    return ranges->get_ItemAt(1);
}

I_ENode::ResultType CmpType(I_ENode::ResultType first, I_ENode::ResultType second)
{
    using RT = I_ENode::ResultType;
    constexpr RT kU = I_ENode::kResult_Unknown;
    constexpr RT kI = I_ENode::kResult_Int;
    constexpr RT kD = I_ENode::kResult_Double;
    constexpr RT kS = I_ENode::kResult_String;
    // Rows: the first operand's result type 0-6; columns: the second's.
    static const RT kTable[7][7] = {
        {kU, kU, kU, kU, kU, kU, kU}, // unknown
        {kU, kI, kD, kD, kI, kI, kI}, // integer
        {kU, kD, kD, kD, kI, kI, kI}, // double
        {kU, kD, kD, kS, kI, kI, kI}, // string
        {kU, kI, kI, kI, kI, kI, kI}, // date-time
        {kU, kI, kI, kI, kI, kI, kI}, // date
        {kU, kI, kI, kI, kI, kI, kI}, // time
    };
    // Keeps the indexes inside the table. The table is symmetric, so operand order does not
    // matter: string with double and double with string both give double.
    if (first < 0 || first > 6 || second < 0 || second > 6)
        return kU;
    return kTable[first][second];
}

smart_ptr<I_Value> CreateResultValue(const smart_ptr<I_ENode>& node)
{
    if (!node)
        return nullptr;
    uint16_t flags = 0;
    int32_t length = 0;
    const uint32_t type = node->DefineFieldParameters(flags, length);
    // The factory reads its first argument by type (a precision, a date format, a
    // room): only a String value is given the length, as its maximum characters.
    const void* first = (type == kTypeString && length >= 0) ? &length : nullptr;
    smart_ptr<I_Value> value(internal::CreateValue(type, flags, first, nullptr, false));
    // Only a constant can be evaluated here, as no record is at hand; RecID 0 stands in for one.
    if (value && node->is_const())
        AssignToValue(value, node, 0);
    return value;
}

} // namespace qmx
