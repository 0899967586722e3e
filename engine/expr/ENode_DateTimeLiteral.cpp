/*
 * Turns the text of date, time and timestamp literals into encoded numbers and back into value
 * objects. One template holds the text, encoding and format, while the three classes supply the
 * parser, the result type and the accessors. Construction with a database, Preprocess and Assign
 * all end in Parse, the first two by way of CalculateValue, which sets the format. A literal built
 * from a value object takes over its encoding without parsing, but a later Preprocess parses the
 * text again.
 */
#include "engine/expr/ENode_DateTimeLiteral.h"

#include <memory>
#include <type_traits>

#include "base/errors/xException.h"
#include "base/values/ExchangeText.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

[[noreturn]] void ThrowNoFormat(const String& text)
{
    throw xInternalError(kErrInvalidParameter, text.c_str());
}

// The value type of a literal by its encoding; the three encodings are distinct types.
template <class Encoded> constexpr uint32_t TypeCodeOf()
{
    if constexpr (std::is_same_v<Encoded, DateEncoded>)
        return kTypeDate;
    else if constexpr (std::is_same_v<Encoded, TimeEncoded>)
        return kTypeTime;
    else
        return kTypeDateTime;
}

// A null value gives the empty text, which the value constructors pair with the encoding 0.
String TextOf(const smart_ptr<const I_Value>& value)
{
    return value ? value->get_String(-1) : String();
}

} // namespace

template <class Encoded>
ENode_DateTimeLiteral<Encoded>::ENode_DateTimeLiteral(ResultType resultType, Parser parse, const String& text,
                                                      Encoded value)
    : ENode_Const(kNode_IntConst), mText(text), mValue(value), mParse(parse)
{
    mResultType = resultType;
}

// Delegates first, so that text, parser and the zero value are in place before CalculateValue uses
// them.
template <class Encoded>
ENode_DateTimeLiteral<Encoded>::ENode_DateTimeLiteral(ResultType resultType, Parser parse, const String& text,
                                                      const smart_ptr<I_Database>& database)
    : ENode_DateTimeLiteral(resultType, parse, text, Encoded(0))
{
    if (database)
        CalculateValue(database.get());
}

template <class Encoded> void ENode_DateTimeLiteral<Encoded>::Assign(const smart_ptr<I_ENode>& source)
{
    // Checked before the source, so a literal without a format throws even when the source is
    // null.
    if (!mFormat)
        ThrowNoFormat(mText);
    if (!source)
        return;
    // str_val hands over a new string, which is owned here, or null when the length is 0.
    const std::unique_ptr<String> text(source->str_val(0, -1));
    if (text)
        mText = *text;
    else
        mText.clear();
    // The text is already replaced at this point, so it stays the new one if the parser throws.
    Parse();
}

template <class Encoded> smart_ptr<I_ENode> ENode_DateTimeLiteral<Encoded>::Preprocess(Environment* environment)
{
    // Must precede the call through mDatabase below. Should the query itself give null,
    // CalculateValue throws the same error.
    if (!environment || !environment->mDatabase)
        ThrowNoFormat(mText);
    // Asked without a reference: the environment does not count its database.
    CalculateValue(static_cast<const I_Database*>(environment->mDatabase->QueryInterface(IID_I_Database)));
    return nullptr;
}

template <class Encoded> void ENode_DateTimeLiteral<Encoded>::DumpSelf(I_OStream& stream)
{
    print(stream, mText);
}

template <class Encoded> void ENode_DateTimeLiteral<Encoded>::CalculateValue(const I_Database* database)
{
    const DTFormat* format = database ? database->get_DTFormat() : nullptr;
    if (!format)
        ThrowNoFormat(mText);
    // Stored before parsing, because Parse hands mFormat to the parser. It is replaced only after
    // the null test, so a failed lookup keeps the earlier format.
    mFormat = format;
    Parse();
}

template <class Encoded> void ENode_DateTimeLiteral<Encoded>::Parse()
{
    // The exchange form, which SQL dumps write, means the same in every date format.
    if (!mText.isEmpty() && HasExchangeForm(TypeCodeOf<Encoded>(), mText.begin(), mText.end()))
    {
        mValue = static_cast<Encoded>(ExchangeFormEncoding(TypeCodeOf<Encoded>(), mText.begin(), mText.end()));
        // The database format is not consulted on this path: 2005-12-31 gives the same date in a
        // day-first and in a month-first database.
        return;
    }
    // An empty text has no 8-bit form, and the parsers leave the value alone for none.
    mParse(mText.isEmpty() ? nullptr : mText.getBufferA(nullptr), mFormat, mValue);
}

// The header declares these instantiations extern, so the member bodies are generated here.
// Another encoding would need its own line here and its own branch in TypeCodeOf, whose last
// branch takes whatever is left.
template class ENode_DateTimeLiteral<DateEncoded>;
template class ENode_DateTimeLiteral<TimeEncoded>;
template class ENode_DateTimeLiteral<DateTimeEncoded>;

ENode_Date::ENode_Date(const smart_ptr<const I_Value>& value)
    : ENode_DateTimeLiteral(kResult_Date, Convert_str_date_aa_aux, TextOf(value), value ? value->get_Long() : 0)
{
}

ENode_Date::ENode_Date(const String& text, const smart_ptr<I_Database>& database)
    : ENode_DateTimeLiteral(kResult_Date, Convert_str_date_aa_aux, text, database)
{
}

ENode_Date::ENode_Date(const char* text, const smart_ptr<I_Database>& database) : ENode_Date(String(text), database) {}

int32_t ENode_Date::long_val(uint32_t)
{
    return mValue;
}

int64_t ENode_Date::llong_val(uint32_t)
{
    return mValue;
}

smart_ptr<I_Value> ENode_Date::toValue()
{
    // The encoding is taken apart because the value class is built from parts. The format pointer
    // is passed on as it is, null included.
    return smart_ptr<I_Value>(new Value_date(DateYear(mValue), DateMonth(mValue), DateDay(mValue), mFormat));
}

ENode_Time::ENode_Time(const smart_ptr<const I_Value>& value)
    : ENode_DateTimeLiteral(kResult_Time, Convert_str_time_aa_aux, TextOf(value), value ? value->get_ULong() : 0)
{
}

ENode_Time::ENode_Time(const String& text, const smart_ptr<I_Database>& database)
    : ENode_DateTimeLiteral(kResult_Time, Convert_str_time_aa_aux, text, database)
{
}

ENode_Time::ENode_Time(const char* text, const smart_ptr<I_Database>& database) : ENode_Time(String(text), database) {}

int32_t ENode_Time::long_val(uint32_t)
{
    // Encodings with the top bit set come out negative here, so times should be ordered by
    // llong_val: 0x80000000 stays 2147483648 there.
    return static_cast<int32_t>(mValue);
}

int64_t ENode_Time::llong_val(uint32_t)
{
    return static_cast<int64_t>(mValue);
}

smart_ptr<I_Value> ENode_Time::toValue()
{
    return smart_ptr<I_Value>(
        new Value_time(TimeHours(mValue), TimeMinutes(mValue), TimeSeconds(mValue), TimeMilliseconds(mValue), mFormat));
}

ENode_DateTime::ENode_DateTime(const smart_ptr<const I_Value>& value)
    : ENode_DateTimeLiteral(kResult_DateTime, Convert_str_datetime_aa_aux, TextOf(value),
                            value ? value->get_LLong() : 0)
{
}

ENode_DateTime::ENode_DateTime(const String& text, const smart_ptr<I_Database>& database)
    : ENode_DateTimeLiteral(kResult_DateTime, Convert_str_datetime_aa_aux, text, database)
{
}

ENode_DateTime::ENode_DateTime(const char* text, const smart_ptr<I_Database>& database)
    : ENode_DateTime(String(text), database)
{
}

int32_t ENode_DateTime::long_val(uint32_t)
{
    // Equal times on different days give the same number, so this cannot tell two timestamps
    // apart.
    return static_cast<int32_t>(TimeOf(mValue));
}

int64_t ENode_DateTime::llong_val(uint32_t)
{
    return mValue;
}

smart_ptr<I_Value> ENode_DateTime::toValue()
{
    // The date sits in the high 32 bits and the time in the low 32; each half is split off before
    // its parts are read.
    const DateEncoded date = DateOf(mValue);
    const TimeEncoded time = TimeOf(mValue);
    return smart_ptr<I_Value>(new Value_datetime(DateYear(date), DateMonth(date), DateDay(date), TimeHours(time),
                                                 TimeMinutes(time), TimeSeconds(time), TimeMilliseconds(time),
                                                 mFormat));
}

void PrepareDateTimeLiteral(I_ENode& node, Environment* environment)
{
    // The literals are instantiations of a template and share no base of their own, so each class
    // is tried in turn. Calling Preprocess on the node directly would also run it for other kinds
    // of node. The result is dropped because a literal is never replaced.
    if (auto* date = dynamic_cast<ENode_Date*>(&node))
        date->Preprocess(environment);
    else if (auto* time = dynamic_cast<ENode_Time*>(&node))
        time->Preprocess(environment);
    else if (auto* dateTime = dynamic_cast<ENode_DateTime*>(&node))
        dateTime->Preprocess(environment);
}

} // namespace qmx
