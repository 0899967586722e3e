// A packet pair for tests: TestPacketSnd collects the parameter bytes that the
// client would put into a packet body (most significant byte first, the forms of
// base/object/I_Packet.h), and TestPacketRcv reads such bytes back. No header,
// no transport, no logging.
//
// A read beyond the bytes there throws std::out_of_range: it means the reader under
// test takes more than its writer wrote. The slots that only the client's own code
// calls (sending, receiving, the raw-buffer string readers) throw xInternalError
// 0x99514 through test::UnexpectedCall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/object/I_Packet.h"

namespace qmx
{
namespace test
{

class TestPacketSnd : public I_PacketSnd
{
public:
    explicit TestPacketSnd(I_Converter* converter = nullptr) : mConverter(converter) {}

    const std::vector<uint8_t>& get_Bytes() const { return mBytes; }

    void Send() override;
    void Init(uint32_t remoteID, uint32_t command, uint16_t version) override;
    void put_Converter(I_Converter* converter) override { mConverter = converter; }
    I_Converter* get_Converter() const override { return mConverter; }
    bool get_IsSingleByte() const override;
    void put_ParamCount(uint16_t count) override { mParamCount = count; }
    uint16_t get_ParamCount() const override { return mParamCount; }
    uint32_t get_RemoteID() const override { return 0; }
    uint16_t get_Version() const override { return 0; }
    uint32_t get_Command() const override { return 0; }
    I_OStream& get_OStream() const override;

    void put_BinaryParam(const void* data, uint32_t size) override;
    void put_BoolParam(bool value) override;
    void put_UCharParam(uint8_t value) override;
    void put_CharParam(char value) override { put_UCharParam(static_cast<uint8_t>(value)); }
    void put_UCharParam2(UChar value) override { put_UShortParam(value); }
    void put_ShortParam(int16_t value) override;
    void put_UShortParam(uint16_t value) override;
    void put_LongParam(int32_t value) override;
    void put_ULongParam(uint32_t value) override;
    void put_FloatParam(float value) override;
    void put_DoubleParam(double value) override;
    void put_LLongParam(int64_t value) override;
    void put_ULLongParam(uint64_t value) override;
    void put_StringParam(const UChar* text, int32_t count) override;
    void put_StringParam(const char* text, int32_t length) override;
    void put_StringParam(const String& value) override;

private:
    void Append(const void* data, size_t size);
    void AppendBigEndian(uint64_t value, int bytes);

    I_Converter* mConverter;
    std::vector<uint8_t> mBytes;
    uint16_t mParamCount = 0;
};

class TestPacketRcv : public I_PacketRcv
{
public:
    explicit TestPacketRcv(std::vector<uint8_t> bytes, I_Converter* converter = nullptr)
        : mConverter(converter), mBytes(std::move(bytes))
    {
    }

    // Bytes not read yet.
    size_t get_Remaining() const { return mBytes.size() - mPosition; }

    void Recieve() override;
    void put_Converter(I_Converter* converter) override { mConverter = converter; }
    I_Converter* get_Converter() const override { return mConverter; }
    bool get_IsSingleByte() const override;
    uint16_t get_ParamCount() const override { return 0; }
    uint32_t get_RemoteID() const override { return 0; }
    uint16_t get_Version() const override { return 0; }
    uint32_t get_Command() const override { return 0; }

    void get_BinaryParam(void* data, uint32_t size) override;
    bool get_BoolParam() override;
    uint8_t get_UCharParam() override;
    char get_CharParam() override { return static_cast<char>(get_UCharParam()); }
    UChar get_UCharParam2() override { return get_UShortParam(); }
    int16_t get_ShortParam() override;
    uint16_t get_UShortParam() override;
    int32_t get_LongParam() override;
    uint32_t get_ULongParam() override;
    float get_FloatParam() override;
    double get_DoubleParam() override;
    int64_t get_LLongParam() override;
    uint64_t get_ULLongParam() override;
    void get_StringParam(UChar* buffer, int32_t capacity) override;
    UChar* get_UCharStrParam() override;
    void get_StringParam(char* buffer, int32_t capacity) override;
    char* get_CharStrParam() override;
    void get_CharStrParam(String& value) override;
    void get_StringParam(String& value) override;

private:
    // The next `size` bytes, which the reader then moves past.
    const uint8_t* Take(size_t size);
    uint64_t TakeBigEndian(int bytes);

    I_Converter* mConverter;
    std::vector<uint8_t> mBytes;
    size_t mPosition = 0;
};

} // namespace test
} // namespace qmx
