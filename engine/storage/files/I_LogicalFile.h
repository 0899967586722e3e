// qmx::I_LogicalFile: a file with a current position, typed reads and writes of
// numbers in the byte order of the volume that holds it, and block helpers. Every
// read and write goes through one file iterator, so a file embedded in a disk
// volume is read and written through the page cache.
//
// Widths: char and uchar 1 byte, short and ushort 2, long, ulong and float 4 (IEEE
// single), llong, ullong and double 8 (IEEE double). When get_NeedByteSwap is true
// the 2, 4 or 8 bytes of a typed value are reversed on the way in and out; char and
// uchar never are.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_File;
class I_FileIterator;

class I_LogicalFile : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_LogicalFile;

    virtual uint64_t get_Length() const = 0;
    // With `apply` the stored bytes are cut or extended too (see I_File::put_Length).
    virtual void put_Length(uint64_t length, bool apply) = 0;
    virtual uint64_t get_Pos() const = 0;
    virtual void put_Pos(uint64_t position) = 0;
    virtual bool get_EOF() const = 0;
    virtual bool get_IsEmpty() const = 0;
    // The file underneath.
    virtual smart_ptr<I_File> get_FileStorage() const = 0;
    virtual smart_ptr<I_FileIterator> get_FileIterator() const = 0;
    virtual bool get_NeedByteSwap() const = 0;

    // Raw bytes, never swapped; each returns the count the iterator moved. The
    // forms without a position use the current one, and all leave the position
    // after the bytes moved.
    virtual uint32_t Read(char* buffer, uint32_t count) = 0;
    virtual uint32_t Read(char* buffer, uint64_t position, uint32_t count) = 0;
    // The iterator's Prefetch (I_FileIterator.h) of the positions.
    virtual void Prefetch(const uint64_t* positions, uint32_t count) = 0;
    virtual uint32_t Write(const char* buffer, uint32_t count) = 0;
    virtual uint32_t Write(const char* buffer, uint64_t position, uint32_t count) = 0;
    // Writes `count` bytes from `position`: 0xFF when `value` is not 0, else 0x00.
    virtual void FillBy(uint64_t position, uint32_t count, uint8_t value) = 0;

    // At the current position, which moves past the value. Bytes the file does not
    // deliver read as zero.
    virtual int8_t Read_char() = 0;
    virtual uint8_t Read_uchar() = 0;
    virtual int16_t Read_short() = 0;
    virtual uint16_t Read_ushort() = 0;
    virtual int32_t Read_long() = 0;
    virtual uint32_t Read_ulong() = 0;
    virtual int64_t Read_llong() = 0;
    virtual uint64_t Read_ullong() = 0;
    virtual float Read_float() = 0;
    virtual double Read_double() = 0;

    virtual void Write_char(int8_t value) = 0;
    virtual void Write_uchar(uint8_t value) = 0;
    virtual void Write_short(int16_t value) = 0;
    virtual void Write_ushort(uint16_t value) = 0;
    virtual void Write_long(int32_t value) = 0;
    virtual void Write_ulong(uint32_t value) = 0;
    virtual void Write_llong(int64_t value) = 0;
    virtual void Write_ullong(uint64_t value) = 0;
    virtual void Write_float(float value) = 0;
    virtual void Write_double(double value) = 0;
};

} // namespace qmx
