// qmx::DiskIo: the system calls through which the journaled volume files and their
// rollback journal reach the disk: positioned reads and writes, length changes,
// lengths, and the syncs that order what reaches the disk.
//
// One object serves the process. The default one calls the system; a test installs
// its own to count the calls, stop the process at a chosen call, or keep the bytes
// written but not yet synced apart, as a disk's write cache does until power fails.
// Failing calls throw xOSFileError whose code is errno, without parameters.
#pragma once

#include <cstdint>
#include <string>

namespace qmx
{

class DiskIo
{
public:
    virtual ~DiskIo() = default;

    // Fewer bytes than asked only at the end of the file.
    virtual uint32_t Read(int descriptor, char* buffer, uint32_t count, uint64_t position);
    // Every byte or an exception.
    virtual void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position);
    virtual void Truncate(int descriptor, uint64_t length);
    virtual uint64_t Length(int descriptor);
    // Makes the file's bytes and length durable (not its times: fdatasync).
    virtual void Sync(int descriptor);
    // Makes the folder's entries (files created or removed in it) durable.
    virtual void SyncFolder(const std::string& folder);
    // Removes the file; a missing file is no error.
    virtual void Remove(const std::string& path);

    // The object in use.
    static DiskIo& Get();
    // Not owned; null restores the system's.
    static void Install(DiskIo* io);
};

} // namespace qmx
