// qmx::FileOpenLock: the advisory lock that an open disk database holds on its
// description file, so that no second open of the same files, in this process or
// another, writes beside it or rolls back (and removes) the journal it is writing.
//
// The lock is the system's flock on a descriptor of its own. It belongs to that
// descriptor's open file, not to the process: a second lock of the same file taken
// through another open of it conflicts in this process as in any other, and closing
// some other descriptor of the file leaves it alone. A writer holds it exclusive;
// read-only opens hold it shared and share it with one another. The lock is never
// waited for. The descriptor is closed on exec, so that a program the host starts
// does not keep the database locked.
//
// An open lends the descriptor to the description volume's file, which then needs
// no open of its own: the descriptor, and with it the lock, lasts until both the
// lock is released and the file has closed.
#pragma once

#include <string>

#include "base/io/File_Posix.h"
#include "base/object/noncopyable.h"

namespace qmx
{

class FileOpenLock : public noncopyable
{
public:
    FileOpenLock() = default;
    ~FileOpenLock() override;

    // Locks the file at `path`, shared or exclusive, dropping a lock held before.
    // Throws xOSFileError ERR_OS_FILE_BUSY (0x59501) with the path, holding nothing,
    // when another open holds a lock that conflicts; a file that does not exist is no
    // error and leaves nothing held (whoever opens it next reports it). Other
    // failures throw xOSFileError whose code is errno.
    void Take(const std::string& path, bool shared);
    // Take for an open of the file: the file opens read-write, or read-only where
    // it cannot be written, and the lock is exclusive or shared accordingly. A
    // folder is locked as Take locks it, as writable, without a descriptor to lend.
    void TakeToOpen(const std::string& path);
    void Release();
    bool get_IsHeld() const { return mDescriptor != nullptr; }
    // An exclusive lock is held: TakeToOpen's for a file it opened read-write.
    bool get_IsExclusive() const { return mExclusive; }
    // The read-write or read-only descriptor TakeToOpen opened the file with; null
    // after Take, for a folder, and while nothing is held.
    const SharedDescriptor& get_FileDescriptor() const { return mFileDescriptor; }
    // The locked file has no name left (its link count is 0): someone removed it.
    bool get_IsFileRemoved() const;

private:
    // Locks `descriptor`, which it keeps; closes it and throws as Take when refused.
    void Lock(int descriptor, const std::string& path, bool shared);

    SharedDescriptor mDescriptor;
    SharedDescriptor mFileDescriptor;
    bool mExclusive = false;
};

} // namespace qmx
