/*
 * Both ways of taking the lock drop the earlier one, open the file and pass the descriptor to
 * Lock, which tries flock without waiting and either keeps the descriptor or closes it and throws.
 * The exclusive mark and the lent descriptor are set only after Lock returns, so a refusal leaves
 * nothing held.
 */
#include "engine/storage/locks/FileOpenLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFileBusy = 0x59501; // ERR_OS_FILE_BUSY

} // namespace

FileOpenLock::~FileOpenLock()
{
    Release();
}

void FileOpenLock::Take(const std::string& path, bool shared)
{
    Release();
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_LARGEFILE);
    if (descriptor < 0)
    {
        if (errno == ENOENT)
            return;
        throw xOSFileError(static_cast<uint32_t>(errno));
    }
    Lock(descriptor, path, shared);
    mExclusive = !shared;
}

void FileOpenLock::TakeToOpen(const std::string& path)
{
    Release();
    int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC | O_LARGEFILE);
    const bool writable = descriptor >= 0;
    if (!writable)
    {
        // A folder refuses a read-write open with EISDIR, but flock works on a read-only
        // descriptor, even for an exclusive lock.
        if (errno == EISDIR)
        {
            Take(path, false);
            return;
        }
        if (errno != ENOENT)
            descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_LARGEFILE);
        if (descriptor < 0)
        {
            // errno is still the first open's when that gave ENOENT, since the retry was skipped,
            // and the retry's otherwise.
            if (errno == ENOENT)
                return;
            throw xOSFileError(static_cast<uint32_t>(errno));
        }
    }
    Lock(descriptor, path, !writable);
    mExclusive = writable;
    mFileDescriptor = mDescriptor;
}

void FileOpenLock::Lock(int descriptor, const std::string& path, bool shared)
{
    int result;
    do
        result = flock(descriptor, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        // close may overwrite errno, so the code is kept first.
        const int code = errno;
        close(descriptor);
        if (code == EWOULDBLOCK)
            throw xOSFileError(kErrFileBusy, path.c_str());
        throw xOSFileError(static_cast<uint32_t>(code));
    }
    mDescriptor = ShareDescriptor(descriptor);
}

void FileOpenLock::Release()
{
    // The lock ends when its descriptor closes: now, unless a file still holds it.
    mDescriptor.reset();
    mFileDescriptor.reset();
    mExclusive = false;
}

bool FileOpenLock::get_IsFileRemoved() const
{
    struct stat64 info;
    // The descriptor is asked, not the path, so a new file under the old name does not hide the
    // removal.
    return mDescriptor && fstat64(*mDescriptor, &info) == 0 && info.st_nlink == 0;
}

} // namespace qmx
