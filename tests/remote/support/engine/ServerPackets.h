// The engine-backed server's own packet objects: the base library's values, sets and
// date formats write and read their packet forms through I_PacketSnd and
// I_PacketRcv, so the server offers both over plain byte vectors (the parameter area
// of one request or one answer; the header and the envelope are ServerWire's). They
// have no converter: strings go out in the UTF-16 form, and 8-bit texts that come in
// are read in the encoding the client named at login.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/object/I_Packet.h"
#include "base/text/String.h"
#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

// A request whose parameters end early or hold a form that cannot be read.
class MalformedRequest : public std::runtime_error
{
public:
    MalformedRequest() : std::runtime_error("malformed request") {}
};

class AnswerParameters : public I_PacketSnd
{
public:
    // Room for the parameters of most answers, which then grow without moving.
    AnswerParameters() : mBytes(128) {}
    // The whole answer packet, in the envelope when it is longer than 1024 bytes.
    Bytes Packet(uint32_t code, uint16_t version, uint32_t remoteID = 0);

    void Send() override;
    void Init(uint32_t remoteID, uint32_t command, uint16_t version) override;
    void put_Converter(I_Converter*) override {}
    I_Converter* get_Converter() const override { return nullptr; }
    bool get_IsSingleByte() const override { return false; }
    void put_ParamCount(uint16_t count) override { mCount = count; }
    uint16_t get_ParamCount() const override { return mCount; }
    uint32_t get_RemoteID() const override { return 0; }
    uint16_t get_Version() const override { return 0; }
    uint32_t get_Command() const override { return 0; }
    I_OStream& get_OStream() const override;

    void put_BinaryParam(const void* data, uint32_t size) override;
    void put_BoolParam(bool value) override { Number(value ? 1 : 0, 1); }
    void put_UCharParam(uint8_t value) override { Number(value, 1); }
    void put_CharParam(char value) override { Number(static_cast<uint8_t>(value), 1); }
    void put_UCharParam2(UChar value) override { Number(value, 2); }
    void put_ShortParam(int16_t value) override { Number(static_cast<uint16_t>(value), 2); }
    void put_UShortParam(uint16_t value) override { Number(value, 2); }
    void put_LongParam(int32_t value) override { Number(static_cast<uint32_t>(value), 4); }
    void put_ULongParam(uint32_t value) override { Number(value, 4); }
    void put_FloatParam(float value) override;
    void put_DoubleParam(double value) override;
    void put_LLongParam(int64_t value) override { Number(static_cast<uint64_t>(value), 8); }
    void put_ULLongParam(uint64_t value) override { Number(value, 8); }
    void put_StringParam(const UChar* text, int32_t count) override;
    void put_StringParam(const char* text, int32_t length) override;
    void put_StringParam(const String& value) override;

private:
    // The next `size` bytes of the parameters, to be written: every value of an
    // answer goes through here, so the room is made in steps that double.
    uint8_t* Room(size_t size)
    {
        if (mBytes.size() - mEnd < size)
            mBytes.resize(std::max(2 * mBytes.size(), mEnd + size));
        uint8_t* at = mBytes.data() + mEnd;
        mEnd += size;
        return at;
    }
    void Number(uint64_t value, int size)
    {
        uint8_t* at = Room(static_cast<size_t>(size));
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            at[i] = static_cast<uint8_t>(value);
        ++mCount;
    }

    // The parameters are mBytes[0, mEnd); the rest is room.
    Bytes mBytes;
    size_t mEnd = 0;
    uint16_t mCount = 0;
};

// The last statement text a session read: the text of a prepared statement comes
// again with every call, and is decoded once. `bytes` are the 8-bit form it came in
// (empty after a UTF-16 one, which is never matched).
struct DecodedText
{
    std::string bytes;
    std::string encoding;
    String text;
};

class RequestParameters : public I_PacketRcv
{
public:
    // `encoding` decodes 8-bit texts into strings; `last`, when given, is the
    // session's last statement text, which get_StatementParam reads into.
    RequestParameters(const Bytes& bytes, std::string encoding, DecodedText* last = nullptr)
        : mBytes(bytes), mEncoding(std::move(encoding)), mLast(last)
    {
    }

    bool get_AtEnd() const { return mPosition == mBytes.size(); }
    // A string parameter that is a statement's text, given without a copy: the
    // string stays until the next statement text is read (with `last`, until the
    // session's next one).
    const String& get_StatementParam();

    void Recieve() override;
    void put_Converter(I_Converter*) override {}
    I_Converter* get_Converter() const override { return nullptr; }
    bool get_IsSingleByte() const override { return false; }
    uint16_t get_ParamCount() const override { return 0; }
    uint32_t get_RemoteID() const override { return 0; }
    uint16_t get_Version() const override { return 0; }
    uint32_t get_Command() const override { return 0; }

    void get_BinaryParam(void* data, uint32_t size) override;
    bool get_BoolParam() override { return Number(1) != 0; }
    uint8_t get_UCharParam() override { return static_cast<uint8_t>(Number(1)); }
    char get_CharParam() override { return static_cast<char>(Number(1)); }
    UChar get_UCharParam2() override { return static_cast<UChar>(Number(2)); }
    int16_t get_ShortParam() override { return static_cast<int16_t>(Number(2)); }
    uint16_t get_UShortParam() override { return static_cast<uint16_t>(Number(2)); }
    int32_t get_LongParam() override { return static_cast<int32_t>(Number(4)); }
    uint32_t get_ULongParam() override { return static_cast<uint32_t>(Number(4)); }
    float get_FloatParam() override;
    double get_DoubleParam() override;
    int64_t get_LLongParam() override { return static_cast<int64_t>(Number(8)); }
    uint64_t get_ULLongParam() override { return Number(8); }
    void get_StringParam(UChar* buffer, int32_t capacity) override;
    UChar* get_UCharStrParam() override;
    void get_StringParam(char* buffer, int32_t capacity) override;
    char* get_CharStrParam() override;
    void get_CharStrParam(String& value) override;
    void get_StringParam(String& value) override;

private:
    // Inline: every number of a request is read through them.
    const uint8_t* Take(size_t size)
    {
        if (mBytes.size() - mPosition < size)
            throw MalformedRequest();
        const uint8_t* start = mBytes.data() + mPosition;
        mPosition += size;
        return start;
    }
    uint64_t Number(int size)
    {
        const uint8_t* bytes = Take(static_cast<size_t>(size));
        uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | bytes[i];
        return value;
    }
    // The form flag and the body of a string parameter of `count` units, decoded.
    void Decode(uint32_t count, String& value);

    const Bytes& mBytes;
    std::string mEncoding;
    DecodedText* mLast;
    // The statement text of parameters made without `last`.
    std::unique_ptr<DecodedText> mOwn;
    size_t mPosition = 0;
};

} // namespace test
} // namespace qmx
