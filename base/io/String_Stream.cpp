/*
 * Turns typed puts into text appended to the string behind mTarget, while the input half and the
 * raw puts just return the stream so that chained calls continue. The string formats the numbers
 * and keeps the result. The stream has no buffer or position of its own, so there is nothing to
 * flush or close.
 */
#include "base/io/String_Stream.h"

#include "base/text/String.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

String_Stream::String_Stream(String* target) : mTarget(target) {}

String_Stream::~String_Stream() = default;

const INTERFACE_ITEM* String_Stream::GetInterfaceTable() const
{
    // The offsets are the same for every object of the class, so one static table, built on the
    // first call, serves them all.
    static const INTERFACE_ITEM table[] = {
        {IID_I_IStream, OffsetOf<I_IStream>(this)}, {IID_I_OStream, OffsetOf<I_OStream>(this)}, {0, 0}};
    return table;
}

uint64_t String_Stream::get_ByteSize() const
{
    return static_cast<uint64_t>(mTarget->length());
}

I_IStream& String_Stream::get(void*, uint32_t)
{
    return *this;
}

I_IStream& String_Stream::get(I_OStream&)
{
    return *this;
}

I_IStream& String_Stream::get(bool&)
{
    return *this;
}

I_IStream& String_Stream::get(uint8_t&)
{
    return *this;
}

I_IStream& String_Stream::get(char&)
{
    return *this;
}

I_IStream& String_Stream::get(int16_t&)
{
    return *this;
}

I_IStream& String_Stream::get(uint16_t&)
{
    return *this;
}

I_IStream& String_Stream::get(int32_t&)
{
    return *this;
}

I_IStream& String_Stream::get(uint32_t&)
{
    return *this;
}

I_IStream& String_Stream::get(float&)
{
    return *this;
}

I_IStream& String_Stream::get(double&)
{
    return *this;
}

I_IStream& String_Stream::get(int64_t&)
{
    return *this;
}

I_IStream& String_Stream::get(uint64_t&)
{
    return *this;
}

I_IStream& String_Stream::get(UChar*, int32_t)
{
    return *this;
}

I_OStream& String_Stream::put(const void*, uint32_t)
{
    return *this;
}

I_OStream& String_Stream::put(I_IStream&)
{
    return *this;
}

I_OStream& String_Stream::put(bool value)
{
    *mTarget += value ? u'1' : u'0';
    return *this;
}

I_OStream& String_Stream::put(uint8_t value)
{
    // The byte is appended as a number, not as a character: 65 adds the digits 65.
    mTarget->addUInt(value);
    return *this;
}

I_OStream& String_Stream::put(char value)
{
    UChar unit = 0;
    // A char that does not convert to exactly one unit adds nothing.
    if (pFromDefaultCPToUnicode(&value, 1, &unit, 1) == 1)
        *mTarget += unit;
    return *this;
}

I_OStream& String_Stream::put(int16_t value)
{
    mTarget->addInt(value);
    return *this;
}

I_OStream& String_Stream::put(uint16_t value)
{
    mTarget->addUInt(value);
    return *this;
}

I_OStream& String_Stream::put(int32_t value)
{
    mTarget->addInt(value);
    return *this;
}

I_OStream& String_Stream::put(uint32_t value)
{
    mTarget->addUInt(value);
    return *this;
}

I_OStream& String_Stream::put(float value)
{
    // The value is widened to double first, so the text is formed from the widened value.
    mTarget->addDouble(value);
    return *this;
}

I_OStream& String_Stream::put(double value)
{
    mTarget->addDouble(value);
    return *this;
}

I_OStream& String_Stream::put(int64_t value)
{
    mTarget->addLLong(value);
    return *this;
}

I_OStream& String_Stream::put(uint64_t value)
{
    mTarget->addULLong(value);
    return *this;
}

I_OStream& String_Stream::put(const UChar* text, int32_t count)
{
    // The count is passed on as it came, -1 included, so finding the terminator is left to append.
    if (text)
        mTarget->append(text, count);
    return *this;
}

I_OStream& String_Stream::put(const char* text, int32_t count)
{
    if (text)
        mTarget->append(text, count);
    return *this;
}

} // namespace qmx
