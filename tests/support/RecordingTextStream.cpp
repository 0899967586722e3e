/*
 * Collects formatted output in one string, each working put appending to it and returning the
 * stream so that calls can be chained. The indentation level is kept apart from the text: changing
 * it writes nothing until WriteIndent, and clearing the text leaves the level and call counts as
 * they are.
 */
#include "tests/support/RecordingTextStream.h"

#include <cstdio>
#include <cstring>

#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* RecordingTextStream::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_OStream, OffsetOf<I_OStream>(this)}, {0, 0}};
    return table;
}

I_OStream& RecordingTextStream::put(const void*, uint32_t)
{
    // There is no return statement, so UnexpectedCall must not come back; the same holds for the
    // stream copy below.
    UnexpectedCall("RecordingTextStream::put(raw bytes)");
}

I_OStream& RecordingTextStream::put(I_IStream&)
{
    UnexpectedCall("RecordingTextStream::put(stream)");
}

I_OStream& RecordingTextStream::put(bool value)
{
    mText += value ? '1' : '0';
    return *this;
}

I_OStream& RecordingTextStream::put(uint8_t value)
{
    // A byte is written as a number, so 65 gives "65", whereas put(char) would give "A".
    mText += std::to_string(value);
    return *this;
}

I_OStream& RecordingTextStream::put(char value)
{
    mText += value;
    return *this;
}

I_OStream& RecordingTextStream::put(int16_t value)
{
    mText += std::to_string(value);
    return *this;
}

I_OStream& RecordingTextStream::put(uint16_t value)
{
    mText += std::to_string(value);
    return *this;
}

I_OStream& RecordingTextStream::put(int32_t value)
{
    mText += std::to_string(value);
    return *this;
}

I_OStream& RecordingTextStream::put(uint32_t value)
{
    mText += std::to_string(value);
    return *this;
}

I_OStream& RecordingTextStream::put(float value)
{
    return put(static_cast<double>(value));
}

I_OStream& RecordingTextStream::put(double value)
{
    char buffer[64];
    // "%g" keeps six significant digits: 1234567.0 becomes 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    mText += buffer;
    return *this;
}

I_OStream& RecordingTextStream::put(int64_t value)
{
    mText += std::to_string(value);
    return *this;
}

I_OStream& RecordingTextStream::put(uint64_t value)
{
    mText += std::to_string(value);
    return *this;
}

I_OStream& RecordingTextStream::put(const UChar* text, int32_t count)
{
    if (!text)
        return *this;
    // A negative count reads up to the terminating zero; otherwise exactly count units are taken,
    // zeros included. A surrogate pair becomes two question marks.
    for (int32_t i = 0; count < 0 ? text[i] != 0 : i < count; ++i)
        mText += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return *this;
}

I_OStream& RecordingTextStream::put(const char* text, int32_t count)
{
    if (text)
        mText.append(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
    return *this;
}

void RecordingTextStream::IndentRight()
{
    ++mLevel;
    ++mRightCalls;
}

void RecordingTextStream::IndentLeft()
{
    --mLevel;
    ++mLeftCalls;
}

void RecordingTextStream::WriteIndent()
{
    // The level may fall below zero, and a negative value cast to size_t would be huge, so it is
    // treated as no indentation: level 2 gives four blanks, level -1 none.
    mText.append(static_cast<size_t>(mLevel > 0 ? mLevel * 2 : 0), ' ');
}

} // namespace test
} // namespace qmx
