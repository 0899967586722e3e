/*
 * Turns a date into the name or number of one of its parts by delegating to an inner part node
 * over the same date argument. DayName and MonthName build their inner node in InitSelf and look
 * its number up in a name table. DateName and DatePart choose theirs in Preprocess from the
 * constant unit word, through DateTimeFactory. Until the inner node exists, evaluation gives NULL.
 * After each evaluation the outer node takes over the inner null flag, and ReplaceChild passes a
 * new date argument down so that both nodes read the same child.
 */
#include "engine/expr/functions/ENode_Func_DateName.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/expr/functions/ENode_Func_DateParts.h"

namespace qmx
{

namespace
{

// The order is tied to the numbers of the inner WeekDay node: 1 is Sunday, 7 is Saturday.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The name of number n of the table, none outside 1 .. count.
template <size_t N> const char* NameAt(const char* const (&names)[N], int64_t n)
{
    // Numbers count from 1 and the table from 0, so month 12 reads names[11], while 0 and 13 give
    // no name.
    return n >= 1 && n <= static_cast<int64_t>(N) ? names[n - 1] : nullptr;
}

template <class Part> smart_ptr<ENode_Func_DateTime> Make(const smart_ptr<I_ENode>& date)
{
    // Returns the base pointer type for every part, which lets the factory choose between two part
    // classes in one conditional expression.
    return smart_ptr<ENode_Func_DateTime>(new Part(date));
}

} // namespace

smart_ptr<ENode_Func_DateTime> DateTimeFactory(const String& word, EKind kind, const smart_ptr<I_ENode>& date)
{
    // The kind matters only for the weekday and the month; the other words give the same node for
    // both kinds, and its text form is the number's own.
    const bool names = kind == kKind_Name;
    if (!names && kind != kKind_Number)
        return smart_ptr<ENode_Func_DateTime>();
    switch (UnitOfWord(word))
    {
    case EDateUnit::kSecond:
        return Make<ENode_Func_Second>(date);
    case EDateUnit::kMinute:
        return Make<ENode_Func_Minute>(date);
    case EDateUnit::kHour:
        return Make<ENode_Func_Hour>(date);
    case EDateUnit::kDay:
        return Make<ENode_Func_DayOfMonth>(date);
    case EDateUnit::kWeekDay:
        return names ? Make<ENode_Func_DayName>(date) : Make<ENode_Func_WeekDay>(date);
    case EDateUnit::kDayOfYear:
        return Make<ENode_Func_DayOfYear>(date);
    case EDateUnit::kWeek:
        return Make<ENode_Func_Week>(date);
    case EDateUnit::kQuarter:
        return Make<ENode_Func_Quarter>(date);
    case EDateUnit::kMonth:
        return names ? Make<ENode_Func_MonthName>(date) : Make<ENode_Func_Month>(date);
    case EDateUnit::kYear:
        return Make<ENode_Func_Year>(date);
    case EDateUnit::kNone:
        break;
    }
    return smart_ptr<ENode_Func_DateTime>();
}

namespace
{

// The inner node for the unit word, made at preparation; throws for a unit that is
// not a string constant or no unit word.
smart_ptr<ENode_Func_DateTime> PreparePartNode(ENode_Func_DateTime& node, EKind kind)
{
    const smart_ptr<I_ENode> unit = node.get_Child(2);
    // The constant's text does not depend on a record, so record 0 serves. The String returned is
    // owned here and freed on leaving. With another kind of node, word stays empty and so does the
    // result, which the calling Preprocess answers with ThrowWrongParam(2).
    const std::unique_ptr<String> word(unit->get_Type() == I_ENode::kNode_StrConst ? unit->str_val(0, -1) : nullptr);
    smart_ptr<ENode_Func_DateTime> inner =
        word ? DateTimeFactory(*word, kind, node.get_Child(1)) : smart_ptr<ENode_Func_DateTime>();
    // The factory's node is not ready yet. For "weekday" in name form it is a DayName node, which
    // makes its own WeekDay node in InitSelf; without this call it would give NULL for every
    // record.
    if (inner)
        inner->InitSelf(node.get_DTFormat());
    return inner;
}

// An inner node reads the date argument as its own first child.
void ReplaceInnerDate(const smart_ptr<ENode_Func_DateTime>& inner, uint32_t index, const smart_ptr<I_ENode>& child)
{
    // Only the date is passed on. The unit word, argument 2, has already done its work in choosing
    // the inner node. When the inner node is itself a DayName or MonthName, its ReplaceChild
    // carries the date one level further.
    if (index == 1 && inner)
        inner->ReplaceChild(1, child);
}

} // namespace

// Names

void ENode_Func_NamedPart::ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child)
{
    ENode_Func_DateTime::ReplaceChild(index, child);
    ReplaceInnerDate(mInner, index, child);
}

UChar* ENode_Func_NamedPart::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    const char* name = NameOf(recId);
    if (!name)
        return nullptr;
    // The null flag stays false here: the value exists, there is just no place to write it.
    if (!buffer)
        return nullptr;
    const int32_t length = static_cast<int32_t>(std::strlen(name));
    // A negative limit means no limit, and the buffer must then hold the whole name and a
    // terminator, 10 characters for "Wednesday".
    const int32_t copied = limit < 0 ? length : std::min(length, limit);
    for (int32_t i = 0; i < copied; ++i)
        buffer[i] = static_cast<UChar>(static_cast<unsigned char>(name[i]));
    // The terminator is written only when room is left. "Sunday" with limit 7 is terminated, with
    // limit 6 it is not, and with limit 3 it is cut to "Sun". Callers should take the length from
    // the returned end pointer.
    if (limit < 0 || copied < limit)
        buffer[copied] = 0;
    return buffer + copied;
}

String* ENode_Func_NamedPart::str_val(uint32_t recId, int32_t)
{
    const char* name = NameOf(recId);
    // The caller owns the new String. The limit is not applied; the whole name is returned.
    return name ? new String(name) : nullptr;
}

void ENode_Func_NamedPart::SetResultType()
{
    mResultType = kResult_String;
}

const char* ENode_Func_NamedPart::NameOf(uint32_t recId)
{
    // Set first, so that each early return below reports NULL. This version reads the day table;
    // MonthName overrides it for the months.
    mIsNull = true;
    if (!mInner)
        return nullptr;
    const int64_t day = mInner->llong_val(recId);
    if (mInner->is_null())
        return nullptr;
    const char* name = NameAt(kDayNames, day);
    mIsNull = name == nullptr;
    return name;
}

ENode_Func_DayName::ENode_Func_DayName()
{
    InitInfo("DayName", 1, 1);
}

ENode_Func_DayName::ENode_Func_DayName(const smart_ptr<I_ENode>& date) : ENode_Func_NamedPart(date)
{
    InitInfo("DayName", 1, 1);
}

smart_ptr<I_ENode> ENode_Func_DayName::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    return smart_ptr<I_ENode>();
}

void ENode_Func_DayName::InitSelf(const DTFormat* format)
{
    ENode_Func_DateTime::InitSelf(format);
    // Built from the current child, so a later InitSelf starts again from whatever argument the
    // node then has; between such calls ReplaceChild keeps the two in step.
    mInner = smart_ptr<ENode_Func_DateTime>(new ENode_Func_WeekDay(get_Child(1)));
    mInner->InitSelf(format);
}

ENode_Func_MonthName::ENode_Func_MonthName()
{
    InitInfo("MonthName", 1, 1);
}

ENode_Func_MonthName::ENode_Func_MonthName(const smart_ptr<I_ENode>& date) : ENode_Func_NamedPart(date)
{
    InitInfo("MonthName", 1, 1);
}

smart_ptr<I_ENode> ENode_Func_MonthName::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    return smart_ptr<I_ENode>();
}

void ENode_Func_MonthName::InitSelf(const DTFormat* format)
{
    ENode_Func_DateTime::InitSelf(format);
    mInner = smart_ptr<ENode_Func_DateTime>(new ENode_Func_Month(get_Child(1)));
    mInner->InitSelf(format);
}

const char* ENode_Func_MonthName::NameOf(uint32_t recId)
{
    mIsNull = true;
    if (!mInner)
        return nullptr;
    const int64_t month = mInner->llong_val(recId);
    if (mInner->is_null())
        return nullptr;
    const char* name = NameAt(kMonthNames, month);
    mIsNull = name == nullptr;
    return name;
}

// datename

ENode_Func_DateName::ENode_Func_DateName()
{
    InitInfo("DateName", 2, 2);
}

ENode_Func_DateName::ENode_Func_DateName(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit)
    : ENode_Func_NamedPart(date, unit)
{
    InitInfo("DateName", 2, 2);
}

UChar* ENode_Func_DateName::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    mIsNull = true;
    if (!mInner)
        return nullptr;
    // The inner node writes straight into the caller's buffer, so the limit and terminator rules
    // are its own. Its null flag is valid only after this call.
    UChar* end = mInner->str_val(recId, buffer, limit);
    mIsNull = mInner->is_null();
    return mIsNull ? nullptr : end;
}

String* ENode_Func_DateName::str_val(uint32_t recId, int32_t limit)
{
    mIsNull = true;
    if (!mInner)
        return nullptr;
    // Held by a unique_ptr so that a text returned together with a set null flag is freed;
    // otherwise ownership passes to the caller.
    std::unique_ptr<String> text(mInner->str_val(recId, limit));
    mIsNull = mInner->is_null();
    return mIsNull ? nullptr : text.release();
}

void ENode_Func_DateName::InitSelf(const DTFormat* format)
{
    ENode_Func_DateTime::InitSelf(format);
    // Sets a Month node whatever the unit word is. Preprocess replaces it with the node for the
    // word, so an InitSelf run after that would bring the month back.
    mInner = smart_ptr<ENode_Func_DateTime>(new ENode_Func_Month(get_Child(1)));
    mInner->InitSelf(format);
}

smart_ptr<I_ENode> ENode_Func_DateName::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    // Comes after the date check, so when both arguments are wrong, the date is the one reported.
    mInner = PreparePartNode(*this, kKind_Name);
    if (!mInner)
        ThrowWrongParam(2);
    return smart_ptr<I_ENode>();
}

// datepart

void ENode_Func_DatePart::ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child)
{
    // Repeated here because this class derives directly from ENode_Func_DateTime and does not
    // inherit the forwarding of ENode_Func_NamedPart.
    ENode_Func_DateTime::ReplaceChild(index, child);
    ReplaceInnerDate(mInner, index, child);
}

ENode_Func_DatePart::ENode_Func_DatePart()
{
    InitInfo("DatePart", 2, 2);
}

ENode_Func_DatePart::ENode_Func_DatePart(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit)
    : ENode_Func_DateTime(date, unit)
{
    InitInfo("DatePart", 2, 2);
}

int32_t ENode_Func_DatePart::long_val(uint32_t recId)
{
    mIsNull = true;
    if (!mInner)
        return 0;
    // Each part is read through llong_val, whichever class the factory chose, and cut to 32 bits.
    const int32_t value = static_cast<int32_t>(mInner->llong_val(recId));
    mIsNull = mInner->is_null();
    return mIsNull ? 0 : value;
}

smart_ptr<I_ENode> ENode_Func_DatePart::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    // The number form makes "weekday" and "month" give WeekDay and Month nodes instead of the name
    // nodes. This is the only place where DatePart gets its inner node, so long_val gives NULL
    // before it has run.
    mInner = PreparePartNode(*this, kKind_Number);
    if (!mInner)
        ThrowWrongParam(2);
    return smart_ptr<I_ENode>();
}

void ENode_Func_DatePart::SetResultType()
{
    mResultType = kResult_Int;
}

} // namespace qmx
