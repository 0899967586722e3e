/*
 * Turns bytes into a hexadecimal dump and hexadecimal text back into bytes. DataToHexString works
 * out the exact size first, then builds the dump line by line. Both decoders go through Decode,
 * which gets its pairs from WalkPairs; IsWellFormedHexString runs the same walk without storing
 * anything, so both split a text alike. Decoding does not report malformed text, so a caller who
 * cares has to ask the check separately.
 */
#include "base/text/HexDump.h"

#include <cctype>
#include <string>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

// clang-format off
const char gHexByteTexts[256][3] = {
    "00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "0A", "0B", "0C", "0D", "0E", "0F",
    "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "1A", "1B", "1C", "1D", "1E", "1F",
    "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "2A", "2B", "2C", "2D", "2E", "2F",
    "30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "3A", "3B", "3C", "3D", "3E", "3F",
    "40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "4A", "4B", "4C", "4D", "4E", "4F",
    "50", "51", "52", "53", "54", "55", "56", "57", "58", "59", "5A", "5B", "5C", "5D", "5E", "5F",
    "60", "61", "62", "63", "64", "65", "66", "67", "68", "69", "6A", "6B", "6C", "6D", "6E", "6F",
    "70", "71", "72", "73", "74", "75", "76", "77", "78", "79", "7A", "7B", "7C", "7D", "7E", "7F",
    "80", "81", "82", "83", "84", "85", "86", "87", "88", "89", "8A", "8B", "8C", "8D", "8E", "8F",
    "90", "91", "92", "93", "94", "95", "96", "97", "98", "99", "9A", "9B", "9C", "9D", "9E", "9F",
    "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "AA", "AB", "AC", "AD", "AE", "AF",
    "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "BA", "BB", "BC", "BD", "BE", "BF",
    "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "CA", "CB", "CC", "CD", "CE", "CF",
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "DA", "DB", "DC", "DD", "DE", "DF",
    "E0", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "EA", "EB", "EC", "ED", "EE", "EF",
    "F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "FA", "FB", "FC", "FD", "FE", "FF",
};
// clang-format on

namespace
{

constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kBytesPerLine = 16;
// Two digits and one separator for each byte of a full line, 48 units.
constexpr uint32_t kHexColumnWidth = 3 * kBytesPerLine;

// Value of one hexadecimal digit; other characters give what the arithmetic gives,
// kept to 8 bits by the caller.
template <class Ch> bool IsHexDigit(Ch digit)
{
    const uint32_t code = static_cast<uint32_t>(digit);
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F');
}

// Does not reject other characters: 'G' gives 71 - 65 + 10 = 16. IsHexDigit is the test for
// validity.
template <class Ch> uint32_t DigitValue(Ch digit)
{
    const uint32_t code = static_cast<uint32_t>(digit);
    if (code <= '9')
        return code - '0';
    if (code >= 'a' && code <= 'f')
        return code - 'a' + 10;
    return code - 'A' + 10;
}

// Walks the text as the decoder reads it, handing each pair of characters to
// `pair`; answers whether the text was whole pairs of hexadecimal digits, each
// followed (in the spaced form) by white space or the end.
template <class Ch, class IsSpace, class OnPair>
bool WalkPairs(const Ch* text, uint32_t end, IsSpace isSpace, OnPair pair)
{
    // The third character alone settles the form for the whole text: "0A 1B" is spaced, "0A1B" is
    // packed.
    const bool spaced = end > 2 && isSpace(text[2]);
    bool wellFormed = true;
    uint32_t pos = 0;
    while (pos < end && isSpace(text[pos]))
        ++pos;
    // pos never passes end, so this unsigned subtraction can't wrap.
    while (end - pos >= 2)
    {
        // A bad pair only clears the flag; the walk goes on, so the decoder still receives the
        // pairs that follow.
        wellFormed = wellFormed && IsHexDigit(text[pos]) && IsHexDigit(text[pos + 1]);
        pair(text[pos], text[pos + 1]);
        if (!spaced)
        {
            pos += 2;
            continue;
        }
        // The pair, the one separator after it (which may lie past the end), then
        // any further white space.
        wellFormed = wellFormed && (end - pos == 2 || isSpace(text[pos + 2]));
        // With two or three characters left the walk jumps to end, because pos + 3 would pass it
        // when the last pair has no separator.
        pos = end - pos > 3 ? pos + 3 : end;
        while (pos < end && isSpace(text[pos]))
            ++pos;
    }
    // A last digit without partner.
    return wellFormed && pos == end;
}

// Stops at length or at a zero character, whichever comes first, so a terminated text may be given
// with a larger length.
template <class Ch> uint32_t TextEnd(const Ch* text, uint32_t length)
{
    uint32_t end = 0;
    while (end < length && text[end] != 0)
        ++end;
    return end;
}

// length goes in as characters and comes out as bytes. A null text gives null and leaves length
// alone; an empty one gives a non-null array and length 0. The caller owns the array and frees it
// with delete[].
template <class Ch, class IsSpace> uint8_t* Decode(const Ch* text, uint32_t& length, IsSpace isSpace)
{
    if (!text)
        return nullptr;
    const uint32_t end = TextEnd(text, length);
    // Must stay the same test as in WalkPairs: if the walk took a text as packed while this took
    // it as spaced, the pairs would overrun the smaller array.
    const bool spaced = end > 2 && isSpace(text[2]);
    // Every spaced step consumes at least three characters, every packed one two.
    uint8_t* const bytes = new uint8_t[spaced ? end / 3 + 1 : end / 2 + 1];
    uint32_t count = 0;
    // "1F" becomes 16 * 1 + 15 = 31.
    WalkPairs(text, end, isSpace,
              [&](Ch high, Ch low) { bytes[count++] = static_cast<uint8_t>(16 * DigitValue(high) + DigitValue(low)); });
    length = count;
    return bytes;
}

bool IsSpaceA(char c)
{
    // The cast matters because isspace is undefined for negative values, which a plain char above
    // 0x7F can have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

String DataToHexString(const uint8_t* data, uint32_t length, bool withText, uint32_t tabs)
{
    // Comes before the null check below, so null data with length 0 gives an empty text instead of
    // an exception.
    if (length == 0)
        return String();

    // A tabs value above 0 indents by one more than asked: 1 gives two tab characters, while 0
    // gives none.
    const uint64_t indent = tabs > 0 ? uint64_t(tabs) + 1 : 0;
    const uint64_t lines = (uint64_t(length) + kBytesPerLine - 1) / kBytesPerLine;
    // Counted in 64 bits so that large lengths don't wrap. For 20 bytes without tabs there are 2
    // lines: 20 + 50 * 2 = 120 units with text, the 2 being the tab and the newline, or 60
    // without.
    const uint64_t size =
        withText ? length + (indent + kHexColumnWidth + 2) * lines : 3 * uint64_t(length) + indent * lines;
    // String takes an int32_t length, so a larger dump is refused before memory is reserved.
    if (!data || size > INT32_MAX)
        throw xInternalError(kErrInternalInvalidParameter);

    std::u16string dump;
    dump.reserve(size);
    for (uint32_t start = 0; start < length; start += kBytesPerLine)
    {
        const uint32_t onLine = length - start < kBytesPerLine ? length - start : kBytesPerLine;
        dump.append(indent, u'\t');
        for (uint32_t i = 0; i < onLine; ++i)
        {
            const char* pair = gHexByteTexts[data[start + i]];
            dump.push_back(static_cast<UChar>(pair[0]));
            dump.push_back(static_cast<UChar>(pair[1]));
            // Without the text column the newline replaces the last blank, keeping three units per
            // byte. Such a dump, made without tabs, can be read back by DataFromHexString as
            // spaced text.
            dump.push_back(!withText && i + 1 == onLine ? u'\n' : u' ');
        }
        if (!withText)
            continue;
        // Pads a short last line so that its text column lines up: 4 bytes use 12 units and get 36
        // blanks.
        dump.append(kHexColumnWidth - 3 * onLine, u' ');
        dump.push_back(u'\t');
        for (uint32_t i = 0; i < onLine; ++i)
        {
            const uint8_t byte = data[start + i];
            // One character per byte keeps the columns aligned; which bytes count as printable
            // depends on the C locale.
            dump.push_back(std::isprint(byte) ? static_cast<UChar>(byte) : u'.');
        }
        dump.push_back(u'\n');
    }
    return String(dump.data(), static_cast<int32_t>(dump.size()));
}

uint8_t* DataFromHexString(const char* text, uint32_t& length)
{
    return Decode(text, length, IsSpaceA);
}

bool IsWellFormedHexString(const char* text, uint32_t length)
{
    // Null and empty texts count as well formed. The handler does nothing, so no array is
    // allocated.
    return !text || WalkPairs(text, TextEnd(text, length), IsSpaceA, [](char, char) {});
}

uint8_t* DataFromHexString(const UChar* text, uint32_t& length)
{
    return Decode(text, length, [](UChar c) { return pzu_isspace(c); });
}

} // namespace qmx
