// An output stream that appends the text forms of values to a qmx::String.
#pragma once

#include <cstdint>

#include "base/io/I_Stream.h"

namespace qmx
{

class String;

// Interface rows 902 and 1501. The input side reads nothing: every get leaves its
// argument unchanged. Indentation does nothing: appended text has none.
class String_Stream : public I_IStream, public I_OStream
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `target` is not owned and must outlive the stream.
    explicit String_Stream(String* target);
    ~String_Stream() override;

    uint32_t get_LastError() const override { return 0; }
    uint32_t get_LastCount() const override { return 0; }
    // The target's length in units.
    uint64_t get_ByteSize() const override;
    void* get_Handle() const override { return nullptr; }
    uint64_t Seek(uint64_t, ESeekMode) override { return 0; }
    uint64_t Tell() const override { return 0; }
    void Flush() override {}
    void Close() override {}
    void Reset() override {}

    bool get_Eof() const override { return false; }
    bool CanRead() const override { return false; }
    I_IStream& get(void* buffer, uint32_t count) override;
    I_IStream& get(I_OStream& out) override;
    I_IStream& get(bool& value) override;
    I_IStream& get(uint8_t& value) override;
    I_IStream& get(char& value) override;
    I_IStream& get(int16_t& value) override;
    I_IStream& get(uint16_t& value) override;
    I_IStream& get(int32_t& value) override;
    I_IStream& get(uint32_t& value) override;
    I_IStream& get(float& value) override;
    I_IStream& get(double& value) override;
    I_IStream& get(int64_t& value) override;
    I_IStream& get(uint64_t& value) override;
    I_IStream& get(UChar* buffer, int32_t count) override;

    // Raw bytes and other streams append nothing.
    I_OStream& put(const void* buffer, uint32_t count) override;
    I_OStream& put(I_IStream& in) override;
    // The digit 0 or 1.
    I_OStream& put(bool value) override;
    I_OStream& put(uint8_t value) override;
    // One unit converted from the default code page.
    I_OStream& put(char value) override;
    I_OStream& put(int16_t value) override;
    I_OStream& put(uint16_t value) override;
    I_OStream& put(int32_t value) override;
    I_OStream& put(uint32_t value) override;
    I_OStream& put(float value) override;
    I_OStream& put(double value) override;
    I_OStream& put(int64_t value) override;
    I_OStream& put(uint64_t value) override;
    // A null text appends nothing; -1 counts up to the terminator.
    I_OStream& put(const UChar* text, int32_t count = -1) override;
    // Converted by the string.
    I_OStream& put(const char* text, int32_t count = -1) override;

    void IndentRight() override {}
    void IndentLeft() override {}
    void WriteIndent() override {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

private:
    String* mTarget;
};

} // namespace qmx
