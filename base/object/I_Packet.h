// The packet objects of the client library through which sets, properties and
// values write and read their packet forms. libzbase only declares them; the
// client's PacketSnd and PacketRcv implement them.
//
// Parameter forms (every writer adds its bytes to the body and 1 to the parameter
// count; a reader takes exactly what the matching writer wrote, in the same order).
// Multi-byte numbers travel most significant byte first:
//
//   writer            bytes
//   put_BoolParam     1     1 for true, 0 for false (a reader takes any non-zero as true)
//   put_UCharParam    1
//   put_ShortParam    2     also put_UShortParam
//   put_LongParam     4     also put_ULongParam
//   put_LLongParam    8     also put_ULLongParam
//   put_FloatParam    4     IEEE 754 binary32 (1.0 is 3F 80 00 00)
//   put_DoubleParam   8     IEEE 754 binary64 (1.0 is 3F F0 00 00 00 00 00 00)
//   put_BinaryParam   n     the n bytes as they are, no length
//   put_StringParam   4     length L in characters; 0 ends the parameter (empty string)
//                     1     flag: 1 when the string is single-byte, else 0
//                     L     flag 1: the string's 8-bit bytes
//                     2L    flag 0: its UTF-16 units as they lie in memory (little-endian)
#pragma once

#include <cstdint>

namespace qmx
{

class I_Converter;
class String;

class I_PacketSnd
{
public:
    virtual ~I_PacketSnd() {}

    // The connection's converter, possibly null.
    virtual I_Converter* get_Converter() const = 0;
    // True when the converter exists and is single-byte.
    virtual bool get_IsSingleByte() const = 0;
    // Sets the number of parameters and does nothing else.
    virtual void put_ParamCount(uint16_t count) = 0;
    // The number of parameters written so far.
    virtual uint16_t get_ParamCount() const = 0;

    virtual void put_BinaryParam(const void* data, uint32_t size) = 0;
    virtual void put_BoolParam(bool value) = 0;
    virtual void put_UCharParam(uint8_t value) = 0;
    virtual void put_ShortParam(int16_t value) = 0;
    virtual void put_UShortParam(uint16_t value) = 0;
    virtual void put_LongParam(int32_t value) = 0;
    virtual void put_ULongParam(uint32_t value) = 0;
    virtual void put_FloatParam(float value) = 0;
    virtual void put_DoubleParam(double value) = 0;
    virtual void put_LLongParam(int64_t value) = 0;
    virtual void put_ULLongParam(uint64_t value) = 0;
    // One parameter, however many pieces it has.
    virtual void put_StringParam(const String& value) = 0;
};

class I_PacketRcv
{
public:
    virtual ~I_PacketRcv() {}

    // The connection's converter, possibly null.
    virtual I_Converter* get_Converter() const = 0;

    // Copies the next `size` bytes to `data`; a null `data` skips them.
    virtual void get_BinaryParam(void* data, uint32_t size) = 0;
    virtual bool get_BoolParam() = 0;
    virtual uint8_t get_UCharParam() = 0;
    virtual int16_t get_ShortParam() = 0;
    virtual uint16_t get_UShortParam() = 0;
    virtual int32_t get_LongParam() = 0;
    virtual uint32_t get_ULongParam() = 0;
    virtual float get_FloatParam() = 0;
    virtual double get_DoubleParam() = 0;
    virtual int64_t get_LLongParam() = 0;
    virtual uint64_t get_ULLongParam() = 0;
    // Replaces `value` by the string that put_StringParam wrote; length 0 empties it.
    virtual void get_StringParam(String& value) = 0;
};

// Makes a composite writer count as one parameter on every exit, normal or by
// exception: built with the packet and the count it must end with, it puts that
// count back when it goes out of scope, whatever the pieces added.
class FixParamCount
{
public:
    FixParamCount(I_PacketSnd& packet, uint16_t count) : mPacket(packet), mCount(count) {}
    virtual ~FixParamCount();

    FixParamCount(const FixParamCount&) = delete;
    FixParamCount& operator=(const FixParamCount&) = delete;

private:
    I_PacketSnd& mPacket;
    uint16_t mCount;
};

} // namespace qmx
