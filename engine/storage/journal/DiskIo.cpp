/*
 * Reads and writes at explicit positions, so the descriptor's own file offset plays no part.
 * Callers go through the object that Get returns, which is the built-in one until Install replaces
 * it. A failing call turns errno into an exception before another call can change it.
 */
#include "engine/storage/journal/DiskIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

[[noreturn]] void ThrowSystemError()
{
    throw xOSFileError(static_cast<uint32_t>(errno));
}

DiskIo gSystemIo;
DiskIo* gIo = &gSystemIo;

} // namespace

uint32_t DiskIo::Read(int descriptor, char* buffer, uint32_t count, uint64_t position)
{
    uint32_t done = 0;
    while (done < count)
    {
        // A read may deliver less than asked, so the loop goes on at position + done. 0 means the
        // end of the file, and a call interrupted by a signal is repeated.
        const ssize_t n = pread64(descriptor, buffer + done, count - done, static_cast<off64_t>(position + done));
        if (n > 0)
            done += static_cast<uint32_t>(n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ThrowSystemError();
    }
    return done;
}

void DiskIo::Write(int descriptor, const char* buffer, uint32_t count, uint64_t position)
{
    uint32_t done = 0;
    while (done < count)
    {
        const ssize_t n = pwrite64(descriptor, buffer + done, count - done, static_cast<off64_t>(position + done));
        if (n > 0)
            done += static_cast<uint32_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            // A write of 0 bytes sets no errno, so the exception would otherwise carry the code of
            // some earlier call.
            if (n == 0)
                errno = ENOSPC;
            ThrowSystemError();
        }
    }
}

void DiskIo::Truncate(int descriptor, uint64_t length)
{
    if (ftruncate64(descriptor, static_cast<off64_t>(length)) != 0)
        ThrowSystemError();
}

uint64_t DiskIo::Length(int descriptor)
{
    struct stat64 info;
    if (fstat64(descriptor, &info) != 0)
        ThrowSystemError();
    return static_cast<uint64_t>(info.st_size);
}

void DiskIo::Sync(int descriptor)
{
    if (fdatasync(descriptor) != 0)
        ThrowSystemError();
}

void DiskIo::SyncFolder(const std::string& folder)
{
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        ThrowSystemError();
    const int result = fsync(descriptor);
    // close may change errno, so the code of fsync is kept across it.
    const int code = errno;
    close(descriptor);
    if (result != 0)
    {
        errno = code;
        ThrowSystemError();
    }
}

void DiskIo::Remove(const std::string& path)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        ThrowSystemError();
}

DiskIo& DiskIo::Get()
{
    return *gIo;
}

void DiskIo::Install(DiskIo* io)
{
    gIo = io ? io : &gSystemIo;
}

} // namespace qmx
