// The common base of every file: open state, cached length and current position,
// with each public operation turned into a few primitives that a concrete file
// supplies (on disk, in memory, or embedded in a volume by the engine).
#pragma once

#include <cstdint>

#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/object/AddOnSlots.h"
#include "base/object/noncopyable.h"

namespace qmx
{

class String;

// Abstract; the concrete class supplies the reference counting, QueryInterface,
// get_IsOpen, get_IsReadOnly, Flush and the primitives. Every file is an aspect
// host with three slots (the engine's page cache in 0, its byte swapper in 1).
//
// Errors are qmx::xOSFileError: ERR_OS_FILE_OPEN (0x59504) for Create, Open or
// ThrowOut of an open file and ERR_OS_FILE_READ_ONLY (0x59508) for ThrowOut of a
// read-only one, each with the path as parameter (none without a location). A
// failing step leaves the cached length and the position as they were.
class File : public I_File, public AspectHost_imp, public noncopyable
{
public:
    static constexpr uint64_t kUnknownLength = UINT64_MAX;
    static constexpr uint16_t kAspectSlots = 3;
    // KeepHead keeps at most kMaxKeptHead bytes: a small database's description
    // file whole.
    static constexpr uint32_t kMaxKeptHead = 96 * 1024;

    ~File() override;

    bool get_Exists() const override;
    // The cached length, 0 while it is not known; never asks the file.
    uint64_t get_Size() const override;
    // Removes an existing file first (see ThrowOut), then creates it empty.
    void Create() override;
    // Creates the file empty and open only when nothing lies at its path: a file
    // there, even one another process makes at the same moment, is never thrown out,
    // and the answer is false. Other failures throw as Create's do.
    bool CreateIfAbsent();
    // Caches the length of the opened file; the position stays what it was.
    void Open() override;
    // Closes an open file; the cached length, position and read-only flag survive.
    void Close() override;
    void KeepHead(uint32_t count) override;
    // Nothing for a file that does not exist.
    void ThrowOut() override;

    smart_ptr<I_Location> get_Location() const override;
    // Keeps the location when it is a disk location, else keeps none.
    void put_Location(const smart_ptr<I_Location>& location) override;
    // The cached length, else the stored length of the closed file (not cached).
    uint64_t get_Length() const override;
    void put_Length(uint64_t length, bool physical) override;
    uint64_t get_Pos() const override { return mPos; }
    void put_Pos(uint64_t position) override { mPos = position; }
    bool get_EOF() const override;
    bool get_IsEmpty() const override;
    uint32_t Read(char* buffer, uint32_t count) override;
    // Neither checks the position against the length nor changes the length.
    uint32_t Read(char* buffer, uint64_t position, uint32_t count) override;
    // A write beyond the cached length first extends the file to `position`, so
    // the gap reads as zero bytes.
    uint32_t Write(const char* buffer, uint64_t position, uint32_t count) override;
    uint32_t Write(const char* buffer, uint32_t count) override;
    void EnsureLength(uint64_t length, bool physical) override;

    virtual void put_Location(const smart_ptr<I_Disk_Location>& location);
    // The location's file name and path; the shared empty string without location.
    virtual const String& get_Name() const;
    virtual const String& get_Path() const;

protected:
    File();

    virtual void DoClose() = 0;
    virtual void DoCreate() = 0;
    virtual void DoOpen() = 0;
    virtual void DoPutLength(uint64_t length) = 0;
    virtual uint64_t DoGetLengthOfClosed() const = 0;
    virtual uint64_t DoGetLengthOfOpened() const = 0;
    virtual void DoThrowOut() = 0;
    // Return the bytes moved.
    virtual uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) = 0;
    virtual uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) = 0;

    // Throws xOSFileError `code` with the path as its parameter (none without a location).
    [[noreturn]] void ThrowWithPath(uint32_t code) const;
    // Forgets the read-only flag, the cached length, the position and the kept head.
    void ResetState();
    void DropHead();

    smart_ptr<I_Disk_Location> mLocation;
    bool mReadOnly = false;
    uint64_t mLength = kUnknownLength;
    uint64_t mPos = 0;

private:
    // What KeepHead read: the bytes from position 0 (null when none are kept), and
    // whether they end where the file ended.
    char* mHead = nullptr;
    uint32_t mHeadLength = 0;
    bool mHeadIsWhole = false;
};

} // namespace qmx
