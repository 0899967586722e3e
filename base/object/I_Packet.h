// The packet objects of the client library through which sets, properties and
// values write and read their packet forms. libzbase only declares them; the
// client's PacketSnd and PacketRcv implement them (remote/packets/Packet.h holds
// the header, the envelope and the rules of sending and receiving).
//
// The slot order below is fixed: the client, the engine and the host agree on it.
//
// Parameter forms (every writer adds its bytes to the body and 1 to the parameter
// count; a reader takes exactly what the matching writer wrote, in the same order).
// Multi-byte numbers travel most significant byte first:
//
//   writer            bytes
//   put_BoolParam     1     1 for true, 0 for false (a reader takes any non-zero as true)
//   put_UCharParam    1     also put_CharParam
//   put_UCharParam2   2     one UTF-16 unit as an unsigned 16-bit number
//   put_ShortParam    2     also put_UShortParam
//   put_LongParam     4     also put_ULongParam
//   put_LLongParam    8     also put_ULLongParam
//   put_FloatParam    4     IEEE 754 binary32 (1.0 is 3F 80 00 00)
//   put_DoubleParam   8     IEEE 754 binary64 (1.0 is 3F F0 00 00 00 00 00 00)
//   put_BinaryParam   n     the n bytes as they are, no length
//   put_StringParam   4     length L in characters (8-bit: bytes); 0 ends the
//                           parameter (empty or null string)
//                     1     flag: 1 for 8-bit text, 0 for UTF-16
//                     L     flag 1: the 8-bit bytes, no terminator
//                     2L    flag 0: the UTF-16 units as they lie in memory (little-endian)
// A String travels in the 8-bit form when it is single-byte, else in the UTF-16 form.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

class I_Converter;
class I_OStream;
class String;

class I_PacketSnd
{
public:
    virtual ~I_PacketSnd() {}

    // Ends the packet and writes it to its stream, flushed.
    virtual void Send() = 0;
    // Starts a packet made without its header: writes the header for these values.
    virtual void Init(uint32_t remoteID, uint32_t command, uint16_t version) = 0;
    virtual void put_Converter(I_Converter* converter) = 0;
    // The connection's converter, possibly null.
    virtual I_Converter* get_Converter() const = 0;
    // True when the converter exists and is single-byte.
    virtual bool get_IsSingleByte() const = 0;
    // Sets the number of parameters and does nothing else.
    virtual void put_ParamCount(uint16_t count) = 0;
    // The number of parameters written so far.
    virtual uint16_t get_ParamCount() const = 0;
    virtual uint32_t get_RemoteID() const = 0;
    virtual uint16_t get_Version() const = 0;
    virtual uint32_t get_Command() const = 0;
    // The stream the packet is sent to.
    virtual I_OStream& get_OStream() const = 0;

    virtual void put_BinaryParam(const void* data, uint32_t size) = 0;
    virtual void put_BoolParam(bool value) = 0;
    virtual void put_UCharParam(uint8_t value) = 0;
    virtual void put_CharParam(char value) = 0;
    virtual void put_UCharParam2(UChar value) = 0;
    virtual void put_ShortParam(int16_t value) = 0;
    virtual void put_UShortParam(uint16_t value) = 0;
    virtual void put_LongParam(int32_t value) = 0;
    virtual void put_ULongParam(uint32_t value) = 0;
    virtual void put_FloatParam(float value) = 0;
    virtual void put_DoubleParam(double value) = 0;
    virtual void put_LLongParam(int64_t value) = 0;
    virtual void put_ULLongParam(uint64_t value) = 0;
    // A count of -1 measures up to the terminating zero; a null text sends length 0.
    // Each string is one parameter, however many pieces it has.
    virtual void put_StringParam(const UChar* text, int32_t count) = 0;
    virtual void put_StringParam(const char* text, int32_t length) = 0;
    virtual void put_StringParam(const String& value) = 0;
};

class I_PacketRcv
{
public:
    virtual ~I_PacketRcv() {}

    // Reads one whole packet from its stream; the readers then take its parameters.
    virtual void Recieve() = 0;
    virtual void put_Converter(I_Converter* converter) = 0;
    // The connection's converter, possibly null.
    virtual I_Converter* get_Converter() const = 0;
    virtual bool get_IsSingleByte() const = 0;
    virtual uint16_t get_ParamCount() const = 0;
    virtual uint32_t get_RemoteID() const = 0;
    virtual uint16_t get_Version() const = 0;
    virtual uint32_t get_Command() const = 0;

    // Copies the next `size` bytes to `data`; a null `data` skips them.
    virtual void get_BinaryParam(void* data, uint32_t size) = 0;
    virtual bool get_BoolParam() = 0;
    virtual uint8_t get_UCharParam() = 0;
    virtual char get_CharParam() = 0;
    virtual UChar get_UCharParam2() = 0;
    virtual int16_t get_ShortParam() = 0;
    virtual uint16_t get_UShortParam() = 0;
    virtual int32_t get_LongParam() = 0;
    virtual uint32_t get_ULongParam() = 0;
    virtual float get_FloatParam() = 0;
    virtual double get_DoubleParam() = 0;
    virtual int64_t get_LLongParam() = 0;
    virtual uint64_t get_ULLongParam() = 0;
    // The raw-buffer readers skip the flag byte without looking at it and take the
    // body as UTF-16 (2 x L bytes) or 8-bit (L bytes) by their own type. They copy at
    // most capacity - 1 characters and a terminator after them, skip the rest, and
    // copy nothing for a capacity below 1.
    virtual void get_StringParam(UChar* buffer, int32_t capacity) = 0;
    // A new[] copy with a terminator, which the caller delete[]s; null for length 0.
    virtual UChar* get_UCharStrParam() = 0;
    virtual void get_StringParam(char* buffer, int32_t capacity) = 0;
    virtual char* get_CharStrParam() = 0;
    // Replaces `value` by the 8-bit text that put_StringParam wrote.
    virtual void get_CharStrParam(String& value) = 0;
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
