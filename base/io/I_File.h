// Files: bytes at 64-bit positions, with a current position and a length that the
// file object keeps, so neither costs a system call per query.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Location;

class I_File : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_File;

    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(const smart_ptr<I_Location>& location) = 0;
    virtual uint64_t get_Length() const = 0;
    // With `physical` the stored bytes are cut or extended to `length`; without,
    // only the length the file object keeps changes. A position beyond the new
    // length moves back to it.
    virtual void put_Length(uint64_t length, bool physical) = 0;
    virtual uint64_t get_Pos() const = 0;
    // Any value; the stored bytes are not touched.
    virtual void put_Pos(uint64_t position) = 0;
    virtual bool get_EOF() const = 0;
    virtual bool get_IsEmpty() const = 0;
    // Return the bytes moved; the position ends after them.
    virtual uint32_t Read(char* buffer, uint32_t count) = 0;
    virtual uint32_t Read(char* buffer, uint64_t position, uint32_t count) = 0;
    virtual uint32_t Write(const char* buffer, uint64_t position, uint32_t count) = 0;
    virtual uint32_t Write(const char* buffer, uint32_t count) = 0;
    // put_Length when the length is not known or is below `length`.
    virtual void EnsureLength(uint64_t length, bool physical) = 0;
    // Reads the first `count` bytes of the open file (fewer at its end) in one read
    // and keeps them: a read that they hold, or one that starts in them when they are
    // the whole file, comes from memory until the file is written, its length is set,
    // or it closes or opens again. A file that is read in many small pieces soon
    // after its open is read once. Nothing for a count of 0.
    virtual void KeepHead(uint32_t count) = 0;
};

} // namespace qmx
