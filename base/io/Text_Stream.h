// A stream that writes and reads values as UTF-16 text in the machine's byte order
// (little-endian): each unit moves 2 bytes through DoPut or DoGet.
//
// Text forms, with no separator before or after a value (callers write their own
// blanks, tabs and line ends): bool and every integer in decimal ("%ld", "%lu" at
// 32 bits, "%lli", "%llu"), float and double "%g" (a float widened to double),
// char one unit converted from the default code page.
#pragma once

#include <cstdint>

#include "base/io/Stream_Imp.h"

namespace qmx
{

// Abstract: the medium, the reference counting, get_Eof, CanRead, Seek, Tell,
// Flush and Close come from a subclass.
class Text_Stream : public Stream_Imp, public I_IStream, public I_OStream
{
public:
    static constexpr int32_t kIndentUnits = 64;
    // 64 tab units; WriteIndent writes a prefix of them.
    static const UChar sIndents[kIndentUnits];

    ~Text_Stream() override;

    // Raw bytes straight from DoGet; the last count is not changed.
    I_IStream& get(void* buffer, uint32_t count) override;
    // Does nothing: text holds no raw data to copy.
    I_IStream& get(I_OStream& out) override;
    // The numbers and bool are read by the token reader: delimiters (tab, line
    // feed, blank; carriage returns are invisible) are skipped, then a token that
    // begins with a digit, '+' or '-' is read up to a delimiter or up to the type's
    // longest text (bool 7, uint8 3, int16 6, uint16 5, int32 11, uint32 10,
    // float 20, double 40, 64-bit 20 units), and the unit that ends it is consumed.
    // Any other first unit, or no data at all, throws qmx::xExternalError
    // ERR_STREAM_READ_ERROR (0x6050A) with the empty text as parameter; data that
    // ends inside a token ends the token. Values are narrowed to their type's bits.
    I_IStream& get(bool& value) override;
    I_IStream& get(uint8_t& value) override;
    // One unit read raw (no delimiter handling), converted to the default code page.
    I_IStream& get(char& value) override;
    I_IStream& get(int16_t& value) override;
    I_IStream& get(uint16_t& value) override;
    I_IStream& get(int32_t& value) override;
    I_IStream& get(uint32_t& value) override;
    I_IStream& get(float& value) override;
    I_IStream& get(double& value) override;
    I_IStream& get(int64_t& value) override;
    I_IStream& get(uint64_t& value) override;
    // `count` units straight from DoGet; a negative count reads nothing.
    I_IStream& get(UChar* buffer, int32_t count) override;

    // Do nothing: raw data does not go into a text stream.
    I_OStream& put(const void* buffer, uint32_t count) override;
    I_OStream& put(I_IStream& in) override;
    I_OStream& put(bool value) override;
    I_OStream& put(uint8_t value) override;
    I_OStream& put(char value) override;
    I_OStream& put(int16_t value) override;
    I_OStream& put(uint16_t value) override;
    I_OStream& put(int32_t value) override;
    I_OStream& put(uint32_t value) override;
    I_OStream& put(float value) override;
    I_OStream& put(double value) override;
    I_OStream& put(int64_t value) override;
    I_OStream& put(uint64_t value) override;
    // A null text writes nothing; -1 counts up to the terminator.
    I_OStream& put(const UChar* text, int32_t count = -1) override;
    // Widened with the default converter, then written as UTF-16.
    I_OStream& put(const char* text, int32_t count = -1) override;

    void IndentRight() override { ++mIndentLevel; }
    // The level may become negative.
    void IndentLeft() override { --mIndentLevel; }
    // As many tabs as the level when it is from 0 to 63, else 63.
    void WriteIndent() override;

    // Hooks for a subclass; here they do nothing.
    // A write moved fewer bytes than asked (it is not retried).
    virtual void Overflow() {}
    virtual void PutFailed() {}
    // A unit could not be read completely.
    virtual void Underflow() {}
    virtual void GetFailed() {}

protected:
    Text_Stream() = default;

    // What GetChar answers when the data has ended.
    static constexpr int32_t kEndOfData = -1;

    // Writes `count` units (-1: up to the terminator); calls Overflow on a short write.
    void PutIt(const UChar* text, int32_t count);
    // The next unit other than a carriage return, or kEndOfData once fewer than two
    // bytes arrive (after Underflow).
    int32_t GetChar();
    // Steps back one unit (Seek by 2 bytes back from the current position).
    void UnGet();
    // Skips delimiters and steps back before the first other unit.
    void SkipSpaces();

private:
    // Reads one token of at most N units into `token` (zero-terminated).
    template <int N> void ReadToken(UChar (&token)[N + 1]);

    int32_t mIndentLevel = 0;
};

} // namespace qmx
