/*
 * Writes values as text and parses them back on top of the subclass's DoPut and DoGet. Number puts
 * format into a local array and go through PutIt; number gets take a token from ReadToken, which
 * builds on SkipSpaces and GetChar, and then convert it. The caller must write a delimiter between
 * two numbers, or they are read as one token: 12 and then 34 come back as 1234. Reading tokens
 * also needs a medium that can seek back.
 */
#include "base/io/Text_Stream.h"

#include "base/errors/xException.h"
#include "base/text/Converters.h"
#include "base/text/NumberConversions.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrStreamReadError = 0x6050A; // ERR_STREAM_READ_ERROR

constexpr UChar kTab = 0x0009;
constexpr UChar kLineFeed = 0x000A;
constexpr UChar kCarriageReturn = 0x000D;
constexpr UChar kBlank = 0x0020;

bool IsDelimiter(int32_t unit)
{
    // The end-of-data answer, -1, matches none of these, so a loop that skips delimiters stops
    // when the data ends.
    return unit == kTab || unit == kLineFeed || unit == kBlank;
}

int32_t LengthOf(const UChar* text)
{
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

const UChar Text_Stream::sIndents[kIndentUnits] = {
    kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab,
    kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab,
    kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab,
    kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab};

Text_Stream::~Text_Stream() = default;

I_IStream& Text_Stream::get(void* buffer, uint32_t count)
{
    DoGet(buffer, count);
    return *this;
}

I_IStream& Text_Stream::get(I_OStream&)
{
    return *this;
}

I_IStream& Text_Stream::get(bool& value)
{
    UChar token[7 + 1];
    ReadToken<7>(token);
    value = u_utol(token) != 0;
    return *this;
}

I_IStream& Text_Stream::get(uint8_t& value)
{
    UChar token[3 + 1];
    ReadToken<3>(token);
    // A three-digit token can exceed the type: 300 keeps its low 8 bits and becomes 44.
    value = static_cast<uint8_t>(u_utol(token));
    return *this;
}

I_IStream& Text_Stream::get(char& value)
{
    UChar unit;
    // The unit comes straight from DoGet, so a carriage return is not skipped here, and a short
    // read leaves the value unchanged.
    if (DoGet(&unit, sizeof unit) == sizeof unit)
        pFromUnicodeToDefaultCP(&unit, 1, &value, 1);
    return *this;
}

I_IStream& Text_Stream::get(int16_t& value)
{
    // Six units hold the type's longest text, -32768, and the extra element takes the terminator.
    UChar token[6 + 1];
    ReadToken<6>(token);
    value = static_cast<int16_t>(u_utol(token));
    return *this;
}

I_IStream& Text_Stream::get(uint16_t& value)
{
    UChar token[5 + 1];
    ReadToken<5>(token);
    value = static_cast<uint16_t>(u_ustoul(token));
    return *this;
}

I_IStream& Text_Stream::get(int32_t& value)
{
    UChar token[11 + 1];
    ReadToken<11>(token);
    value = u_utol(token);
    return *this;
}

I_IStream& Text_Stream::get(uint32_t& value)
{
    UChar token[10 + 1];
    ReadToken<10>(token);
    value = u_ustoul(token);
    return *this;
}

I_IStream& Text_Stream::get(float& value)
{
    UChar token[20 + 1];
    ReadToken<20>(token);
    value = static_cast<float>(u_utof(token));
    return *this;
}

I_IStream& Text_Stream::get(double& value)
{
    UChar token[40 + 1];
    ReadToken<40>(token);
    value = u_utof(token);
    return *this;
}

I_IStream& Text_Stream::get(int64_t& value)
{
    UChar token[20 + 1];
    ReadToken<20>(token);
    value = u_utoll(token);
    return *this;
}

I_IStream& Text_Stream::get(uint64_t& value)
{
    UChar token[20 + 1];
    ReadToken<20>(token);
    value = u_ustoull(token);
    return *this;
}

I_IStream& Text_Stream::get(UChar* buffer, int32_t count)
{
    if (count > 0)
        DoGet(buffer, static_cast<uint32_t>(count) * 2);
    return *this;
}

I_OStream& Text_Stream::put(const void*, uint32_t)
{
    return *this;
}

I_OStream& Text_Stream::put(I_IStream&)
{
    return *this;
}

I_OStream& Text_Stream::put(bool value)
{
    return put(int32_t(value ? 1 : 0));
}

I_OStream& Text_Stream::put(uint8_t value)
{
    // The cast selects the int32_t overload; with the bare value this method would call itself
    // without end.
    return put(int32_t(value));
}

I_OStream& Text_Stream::put(char value)
{
    UChar unit = 0;
    if (pFromDefaultCPToUnicode(&value, 1, &unit, 1) == 1)
        PutIt(&unit, 1);
    return *this;
}

I_OStream& Text_Stream::put(int16_t value)
{
    return put(int32_t(value));
}

I_OStream& Text_Stream::put(uint16_t value)
{
    return put(uint32_t(value));
}

I_OStream& Text_Stream::put(int32_t value)
{
    UChar text[kLongTextSize];
    // The converter returns the end of the text it wrote, so the difference is the unit count: 3
    // for -42.
    PutIt(text, static_cast<int32_t>(u_ltou(value, text) - text));
    return *this;
}

I_OStream& Text_Stream::put(uint32_t value)
{
    UChar text[kULongTextSize];
    PutIt(text, static_cast<int32_t>(u_ultous(value, text) - text));
    return *this;
}

I_OStream& Text_Stream::put(float value)
{
    return put(static_cast<double>(value));
}

I_OStream& Text_Stream::put(double value)
{
    UChar text[kDoubleTextSize];
    PutIt(text, static_cast<int32_t>(u_ftos(value, text) - text));
    return *this;
}

I_OStream& Text_Stream::put(int64_t value)
{
    UChar text[kLLongTextSize];
    PutIt(text, static_cast<int32_t>(u_lltou(value, text) - text));
    return *this;
}

I_OStream& Text_Stream::put(uint64_t value)
{
    UChar text[kLLongTextSize];
    PutIt(text, static_cast<int32_t>(u_ulltous(value, text) - text));
    return *this;
}

I_OStream& Text_Stream::put(const UChar* text, int32_t count)
{
    if (text)
        PutIt(text, count);
    return *this;
}

I_OStream& Text_Stream::put(const char* text, int32_t count)
{
    const StToUTF16 wide(text, count, static_cast<const char*>(nullptr));
    if (wide.u_str())
        PutIt(wide.u_str(), wide.length());
    return *this;
}

void Text_Stream::WriteIndent()
{
    // As an unsigned number a negative level becomes huge, 4294967295 for -1, and so takes the
    // 63-tab branch below.
    const uint32_t level = static_cast<uint32_t>(mIndentLevel);
    PutIt(sIndents, level < uint32_t(kIndentUnits) ? static_cast<int32_t>(level) : kIndentUnits - 1);
}

void Text_Stream::PutIt(const UChar* text, int32_t count)
{
    if (count == -1)
        count = LengthOf(text);
    // Zero and negative counts other than -1 write nothing; the test also keeps a negative count
    // from becoming a huge byte count below.
    if (count <= 0)
        return;
    const uint32_t bytes = static_cast<uint32_t>(count) * 2;
    if (DoPut(text, bytes) < bytes)
        Overflow();
}

int32_t Text_Stream::GetChar()
{
    for (;;)
    {
        UChar unit;
        // A lone byte left at the end is not a unit and counts as the end of the data.
        if (DoGet(&unit, sizeof unit) < sizeof unit)
        {
            Underflow();
            return kEndOfData;
        }
        // The wider return type keeps the unit 0xFFFF, returned as 65535, distinct from the
        // end-of-data answer.
        if (unit != kCarriageReturn)
            return unit;
    }
}

void Text_Stream::UnGet()
{
    // One step is enough after GetChar, because the unit it returned is the last one read; skipped
    // carriage returns lie before it.
    Seek(2, kBackFromCurrent);
}

void Text_Stream::SkipSpaces()
{
    int32_t unit;
    do
        unit = GetChar();
    while (IsDelimiter(unit));
    // When the data has ended no unit was taken, so a step back would return to one already
    // consumed.
    if (unit != kEndOfData)
        UnGet();
}

template <int N> void Text_Stream::ReadToken(UChar (&token)[N + 1])
{
    SkipSpaces();
    // SkipSpaces stepped back before this unit, so it is read a second time here, now to be
    // checked and kept.
    const int32_t first = GetChar();
    if (first == kEndOfData || !(pzu_isdigit(first) || first == u'+' || first == u'-'))
        throw xExternalError(kErrStreamReadError, u"");

    int32_t kept = 0;
    token[kept++] = static_cast<UChar>(first);
    for (;;)
    {
        const int32_t unit = GetChar();
        if (unit == kEndOfData || IsDelimiter(unit))
            break;
        if (kept == N)
            break; // a full token drops the unit after it
        // Only the first unit is checked; later ones are stored as they come, so 1.5e3 arrives
        // whole and its meaning is left to the caller's conversion.
        token[kept++] = static_cast<UChar>(unit);
    }
    // At most N units were kept, so the terminator fits in the last of the N + 1 elements.
    token[kept] = 0;
}

} // namespace qmx
