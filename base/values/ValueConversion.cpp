#include "base/values/ValueConversion.h"

#include <cstring>
#include <type_traits>

#include "base/errors/xException.h"
#include "base/values/NumberCast.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_Numeric.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"

namespace qmx
{

namespace
{

// The number kind a code's storage holds, as a type, for the templates below.
enum class Kind
{
    kNone,
    kBool,
    kByte,
    kShort,
    kUShort,
    kLong,
    kULong,
    kLLong,
    kULLong,
    kFloat,
    kDouble,
    kText
};

constexpr Kind KindOf(uint32_t code)
{
    switch (code)
    {
    case kTypeBoolean:
        return Kind::kBool;
    case kTypeByte:
        return Kind::kByte;
    case kTypeShort:
        return Kind::kShort;
    case kTypeUShort:
        return Kind::kUShort;
    case kTypeMedium:
    case kTypeLong:
    case kTypeDate:
        return Kind::kLong;
    case kTypeUMedium:
    case kTypeULong:
    case kTypeTime:
    case kTypeRecID:
    case kTypeObjectPtr:
        return Kind::kULong;
    case kTypeLLong:
    case kTypeDateTime:
        return Kind::kLLong;
    case kTypeULLong:
    case kTypeOID:
    case kTypeObjectsPtr:
    case kTypeTimeStamp:
        return Kind::kULLong;
    case kTypeFloat:
        return Kind::kFloat;
    case kTypeDouble:
        return Kind::kDouble;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
        return Kind::kText;
    default:
        return Kind::kNone;
    }
}

// The number in a value's storage, which need not be aligned; a Boolean byte other
// than 0 reads as true.
template <class S> S LoadNumber(const I_Value* value)
{
    if constexpr (std::is_same_v<S, bool>)
        return *value->begin() != 0;
    else
    {
        S number;
        std::memcpy(&number, value->begin(), sizeof number);
        return number;
    }
}

template <class T> void StoreNumber(I_Value* value, T number)
{
    if constexpr (std::is_same_v<T, bool>)
        *value->begin() = number ? 1 : 0;
    else
        std::memcpy(value->begin(), &number, sizeof number);
}

// Room of a text target in characters, its terminator not counted. A target without
// a buffer reports no limit and has no storage: it takes nothing.
uint32_t TextRoom(const I_Value* target)
{
    return target->begin() ? target->get_MaxChars() : 0;
}

// Writes `count` narrow characters widened, cut to the target's room, with a zero
// unit after them, and sets the byte length.
void PutNarrowText(const char* text, uint32_t count, I_Value* target)
{
    UChar* out = reinterpret_cast<UChar*>(target->begin());
    if (!out)
        return;
    const uint32_t room = TextRoom(target);
    if (count > room)
        count = room;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[count] = 0;
    target->put_ByteLength(2 * count);
}

// The text of a value's storage as a zero-terminated copy of its first units, up
// to its zero unit or its end. The number readers never look past 40 units.
constexpr uint32_t kNumberTextUnits = 40;

void CopyNumberText(const I_Value* source, UChar (&text)[kNumberTextUnits + 1])
{
    const UChar* first = reinterpret_cast<const UChar*>(source->begin());
    const UChar* last = reinterpret_cast<const UChar*>(source->end());
    uint32_t count = 0;
    if (first)
    {
        while (count < kNumberTextUnits && first + count < last && first[count] != 0)
        {
            text[count] = first[count];
            ++count;
        }
    }
    text[count] = 0;
}

} // namespace

// Number to number by the arithmetic conversion of the two kinds.
template <class S, class T> void Convert_T_T(const I_Value* source, I_Value* target)
{
    StoreNumber(target, NumberCast<T>(LoadNumber<S>(source)));
}

// Number to text: "%lu", "%ld", "%lli", "%llu" or "%G" by the source kind.
template <class S> void Convert_T_str(const I_Value* source, I_Value* target)
{
    char text[numeric_text::MaxChars<S>() + 1];
    const char* last = numeric_text::Format(LoadNumber<S>(source), text);
    PutNarrowText(text, static_cast<uint32_t>(last - text), target);
}

// Text to number: the TRUE rule (all kinds but Byte), else the number readers.
template <class T> void Convert_str_T(const I_Value* source, I_Value* target)
{
    UChar text[kNumberTextUnits + 1];
    CopyNumberText(source, text);
    T number = T();
    numeric_text::Parse(text, number);
    StoreNumber(target, number);
}

// Text to text: the source's units up to its zero unit or its end, cut to the
// target's room. The units are moved, so a value converted into itself is unchanged.
void Convert_str_str(const I_Value* source, I_Value* target)
{
    UChar* out = reinterpret_cast<UChar*>(target->begin());
    if (!out)
        return;
    const UChar* first = reinterpret_cast<const UChar*>(source->begin());
    const UChar* last = reinterpret_cast<const UChar*>(source->end());
    const uint32_t room = TextRoom(target);
    uint32_t count = 0;
    if (first)
    {
        while (count < room && first + count < last && first[count] != 0)
            ++count;
        std::memmove(out, first, 2 * static_cast<size_t>(count));
    }
    out[count] = 0;
    target->put_ByteLength(2 * count);
}

namespace
{

template <class S> constexpr Convertor NumberCell(Kind target)
{
    switch (target)
    {
    case Kind::kBool:
        return &Convert_T_T<S, bool>;
    case Kind::kByte:
        return &Convert_T_T<S, uint8_t>;
    case Kind::kShort:
        return &Convert_T_T<S, int16_t>;
    case Kind::kUShort:
        return &Convert_T_T<S, uint16_t>;
    case Kind::kLong:
        return &Convert_T_T<S, int32_t>;
    case Kind::kULong:
        return &Convert_T_T<S, uint32_t>;
    case Kind::kLLong:
        return &Convert_T_T<S, int64_t>;
    case Kind::kULLong:
        return &Convert_T_T<S, uint64_t>;
    case Kind::kFloat:
        return &Convert_T_T<S, float>;
    case Kind::kDouble:
        return &Convert_T_T<S, double>;
    case Kind::kText:
        return &Convert_T_str<S>;
    default:
        return nullptr;
    }
}

template <class S> constexpr ConvertorRow NumberRow()
{
    ConvertorRow row{};
    for (uint32_t code = 0; code < kConversionCodes; ++code)
        row[code] = NumberCell<S>(KindOf(code));
    return row;
}

constexpr Convertor TextCell(uint32_t code)
{
    switch (code)
    {
    case kTypeDate:
        return &Convert_str_date;
    case kTypeTime:
        return &Convert_str_time;
    case kTypeDateTime:
        return &Convert_str_datetime;
    default:
        break;
    }
    switch (KindOf(code))
    {
    case Kind::kBool:
        return &Convert_str_T<bool>;
    case Kind::kByte:
        return &Convert_str_T<uint8_t>;
    case Kind::kShort:
        return &Convert_str_T<int16_t>;
    case Kind::kUShort:
        return &Convert_str_T<uint16_t>;
    case Kind::kLong:
        return &Convert_str_T<int32_t>;
    case Kind::kULong:
        return &Convert_str_T<uint32_t>;
    case Kind::kLLong:
        return &Convert_str_T<int64_t>;
    case Kind::kULLong:
        return &Convert_str_T<uint64_t>;
    case Kind::kFloat:
        return &Convert_str_T<float>;
    case Kind::kDouble:
        return &Convert_str_T<double>;
    case Kind::kText:
        return &Convert_str_str;
    default:
        return nullptr;
    }
}

constexpr ConvertorRow TextRow()
{
    ConvertorRow row{};
    for (uint32_t code = 0; code < kConversionCodes; ++code)
        row[code] = TextCell(code);
    return row;
}

} // namespace

const ConvertorRow Arr_Bool = NumberRow<bool>();
const ConvertorRow Arr_Byte = NumberRow<uint8_t>();
const ConvertorRow Arr_Short = NumberRow<int16_t>();
const ConvertorRow Arr_UShort = NumberRow<uint16_t>();
const ConvertorRow Arr_Long = NumberRow<int32_t>();
const ConvertorRow Arr_ULong = NumberRow<uint32_t>();
const ConvertorRow Arr_LLong = NumberRow<int64_t>();
const ConvertorRow Arr_ULLong = NumberRow<uint64_t>();
const ConvertorRow Arr_Float = NumberRow<float>();
const ConvertorRow Arr_Double = NumberRow<double>();
const ConvertorRow Arr_Date = NumberRow<int32_t>();
const ConvertorRow Arr_Time = NumberRow<uint32_t>();
const ConvertorRow Arr_DateTime = NumberRow<int64_t>();
const ConvertorRow Arr_Str = TextRow();

namespace
{

constexpr std::array<const ConvertorRow*, kConversionCodes> MatrixRows()
{
    std::array<const ConvertorRow*, kConversionCodes> rows{};
    for (uint32_t code = 0; code < kConversionCodes; ++code)
    {
        switch (code)
        {
        case kTypeBoolean:
            rows[code] = &Arr_Bool;
            break;
        case kTypeByte:
            rows[code] = &Arr_Byte;
            break;
        case kTypeShort:
            rows[code] = &Arr_Short;
            break;
        case kTypeUShort:
            rows[code] = &Arr_UShort;
            break;
        case kTypeMedium:
        case kTypeLong:
            rows[code] = &Arr_Long;
            break;
        case kTypeUMedium:
        case kTypeULong:
        case kTypeRecID:
        case kTypeObjectPtr:
            rows[code] = &Arr_ULong;
            break;
        case kTypeLLong:
            rows[code] = &Arr_LLong;
            break;
        case kTypeULLong:
        case kTypeOID:
        case kTypeObjectsPtr:
        case kTypeTimeStamp:
            rows[code] = &Arr_ULLong;
            break;
        case kTypeFloat:
            rows[code] = &Arr_Float;
            break;
        case kTypeDouble:
            rows[code] = &Arr_Double;
            break;
        case kTypeDate:
            rows[code] = &Arr_Date;
            break;
        case kTypeTime:
            rows[code] = &Arr_Time;
            break;
        case kTypeDateTime:
            rows[code] = &Arr_DateTime;
            break;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            rows[code] = &Arr_Str;
            break;
        default:
            break;
        }
    }
    return rows;
}

} // namespace

const std::array<const ConvertorRow*, kConversionCodes> Arr_T_T = MatrixRows();

Convertor get_Convertor(uint32_t sourceType, uint32_t targetType)
{
    if (sourceType >= kConversionCodes || targetType >= kConversionCodes || !Arr_T_T[sourceType])
        return nullptr;
    return (*Arr_T_T[sourceType])[targetType];
}

bool ConvertValue(uint32_t sourceType, uint32_t targetType, const I_Value* source, I_Value* target)
{
    const Convertor convertor = get_Convertor(sourceType, targetType);
    if (!convertor)
        return false;
    convertor(source, target);
    return true;
}

bool ConvertValue(const I_Value* source, I_Value* target)
{
    return ConvertValue(source->get_Type(), target->get_Type(), source, target);
}

smart_ptr<I_Value> ConvertValue(const I_Value& source, uint32_t targetType)
{
    const bool isNull = source.get_IsNull();
    // A source without a limit (binary values) would ask for a buffer of 4 GiB or
    // for precision 65535; such sources have no cell, so only their null form
    // arrives here, and it needs no room.
    const uint32_t chars = source.get_Category() == kCategoryString ? source.get_Length() : source.get_MaxChars();
    const int32_t n = chars == UINT32_MAX ? 0 : static_cast<int32_t>(chars);
    const bool ownFormat = targetType == kTypeDate || targetType == kTypeTime || targetType == kTypeDateTime;
    smart_ptr<I_Value> target(
        internal::CreateValue(targetType, isNull ? 1 : 0, ownFormat ? nullptr : &n, nullptr, false));
    if (!target)
        return nullptr;
    if (source.get_IsRemote())
        target->put_IsRemote(true);
    if (isNull)
        return target;
    if (!ConvertValue(&source, target.get()))
        return nullptr;
    target->put_IsNull(false);
    return target;
}

int32_t SmartCompare(smart_ptr<const I_Value> left, smart_ptr<const I_Value> right)
{
    const uint32_t lt = left->get_Type();
    const uint32_t rt = right->get_Type();
    if (lt == rt)
        return left->Compare(*right, kCompareCollate);
    if (left->get_MaxChars() > right->get_MaxChars())
    {
        const smart_ptr<I_Value> converted = ConvertValue(*right, lt);
        if (converted)
            return left->Compare(*converted, kCompareCollate);
    }
    else
    {
        const smart_ptr<I_Value> converted = ConvertValue(*left, rt);
        if (converted)
            return converted->Compare(*right, kCompareCollate);
    }
    // Not convertible: nulls keep their order, other values order by type code.
    const bool leftNull = left->get_IsNull();
    const bool rightNull = right->get_IsNull();
    if (leftNull || rightNull)
        return leftNull == rightNull ? 0 : (leftNull ? -1 : 1);
    return lt < rt ? -1 : 1;
}

namespace internal
{

void AssignConverted(const I_Value& source, I_Value& target)
{
    try
    {
        ConvertValue(&source, &target);
    }
    catch (const xException&)
    {
        // Assign reports nothing: the target keeps what the converter wrote.
    }
}

} // namespace internal

} // namespace qmx
