// An output stream double for dumps: it keeps what is written as 8-bit text (UTF-16
// units above 127 become '?'), writes two blanks per indentation step at each
// WriteIndent, and counts the indentation calls. Numbers are written in decimal
// and doubles with "%g", as the engine's text streams write them. Reading, raw
// bytes and stream copies are unexpected calls.
#pragma once

#include <cstdint>
#include <string>

#include "base/io/I_Stream.h"

namespace qmx
{
namespace test
{

class RecordingTextStream : public I_OStream
{
    QMX_IMPLEMENT_UNKNOWN

public:
    RecordingTextStream() = default;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    const std::string& get_Text() const { return mText; }
    int32_t get_Level() const { return mLevel; }
    int32_t get_IndentRightCalls() const { return mRightCalls; }
    int32_t get_IndentLeftCalls() const { return mLeftCalls; }
    void Clear() { mText.clear(); }

    uint32_t get_LastError() const override { return 0; }
    uint32_t get_LastCount() const override { return 0; }
    uint64_t get_ByteSize() const override { return mText.size(); }
    void* get_Handle() const override { return nullptr; }
    uint64_t Seek(uint64_t, ESeekMode) override { return mText.size(); }
    uint64_t Tell() const override { return mText.size(); }
    void Flush() override {}
    void Close() override {}
    void Reset() override { mText.clear(); }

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
    I_OStream& put(const UChar* text, int32_t count) override;
    I_OStream& put(const char* text, int32_t count) override;

    void IndentRight() override;
    void IndentLeft() override;
    void WriteIndent() override;

private:
    std::string mText;
    int32_t mLevel = 0;
    int32_t mRightCalls = 0;
    int32_t mLeftCalls = 0;
};

} // namespace test
} // namespace qmx
