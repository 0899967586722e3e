#include "engine/expr/ENode_StringField.h"

#include <cstddef>
#include <cstring>

#include "base/text/NumberConversions.h"
#include "base/text/UChar.h"
#include "base/values/I_Value.h"
#include "base/values/Value_string.h"

namespace qmx
{

namespace
{

// Room for the text handed to the number readers, terminator included; characters
// beyond it are not read.
constexpr uint32_t kNumberRoom = 512;

bool IsBlank(uint32_t unit)
{
    return unit == ' ' || (unit >= '\t' && unit <= '\r');
}

// The value's characters after any leading white space as 8-bit text, ended by the
// value's length, the room, a zero or a character beyond 7 bits (which no number
// reader takes). A text value holds UTF-16 units, or bytes when it holds 8-bit
// text (as many bytes as characters); a binary value holds bytes.
void NumberText(const I_Value& value, char (&out)[kNumberRoom])
{
    const uint8_t* data = value.begin();
    const ptrdiff_t available = data ? value.end() - data : 0;
    uint32_t count = value.get_Length();
    const uint32_t width =
        (value.get_Category() == kCategoryString && count > 0 && value.get_ByteLength() >= 2 * count) ? 2 : 1;
    if (available <= 0)
        count = 0;
    else if (count > static_cast<uint64_t>(available) / width)
        count = static_cast<uint32_t>(available / width);

    const auto unitAt = [data, width](uint32_t i) -> uint32_t
    {
        if (width == 1)
            return data[i];
        UChar unit;
        std::memcpy(&unit, data + 2 * i, sizeof unit);
        return unit;
    };
    uint32_t i = 0;
    while (i < count && IsBlank(unitAt(i)))
        ++i;
    uint32_t n = 0;
    for (; i < count && n < kNumberRoom - 1; ++i)
    {
        const uint32_t unit = unitAt(i);
        if (unit == 0 || unit > 0x7F)
            break;
        out[n++] = static_cast<char>(unit);
    }
    out[n] = 0;
}

} // namespace

int32_t ENode_StringField::long_val(uint32_t recId)
{
    if (LoadValueFromField(recId))
        return 0;
    char text[kNumberRoom];
    NumberText(*mBuffer, text);
    return za_atol(text);
}

int64_t ENode_StringField::llong_val(uint32_t recId)
{
    if (LoadValueFromField(recId))
        return 0;
    char text[kNumberRoom];
    NumberText(*mBuffer, text);
    return za_atoll(text);
}

double ENode_StringField::double_val(uint32_t recId)
{
    if (LoadValueFromField(recId))
        return 0.0;
    char text[kNumberRoom];
    NumberText(*mBuffer, text);
    return za_atof(text);
}

I_Collator* ENode_StringField::DefineUsedCollator()
{
    if (!mUsedCollator)
    {
        if (const auto* text = dynamic_cast<const Value_string*>(mBuffer.get()))
            mUsedCollator = text->get_Collator();
    }
    return mUsedCollator;
}

ENode_TextField::ENode_TextField(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                                 ETriggerReferencing referencing)
    : ENode_StringField(columnRef, field, referencing)
{
    mLengthType = kLength_Variable;
}

int32_t ENode_TextField::define_length(uint32_t recId)
{
    if (LoadValueFromField(recId))
        return 0;
    return static_cast<int32_t>(mBuffer->get_Length());
}

} // namespace qmx
