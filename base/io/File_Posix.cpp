/*
 * Carries out the file primitives with POSIX calls on one descriptor. DoCreate and DoOpen set it,
 * the calls in between use it, and DoClose gives it up. It is either the file's own, opened by
 * path and closed here, or a shared one that is merely released. Failed calls generally surface as
 * xOSFileError, while the length queries answer 0 instead.
 */
#include "base/io/File_Posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors/xException.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFileNotFound = 0x59502; // ERR_OS_FILE_NOT_FOUND
constexpr uint32_t kErrFileReadOnly = 0x59508; // ERR_OS_FILE_READ_ONLY

[[noreturn]] void ThrowSystemError()
{
    // Copied at once, since building the exception could change errno.
    const int code = errno;
    throw xOSFileError(static_cast<uint32_t>(code));
}

} // namespace

// The result owns the descriptor from here on, so the caller must not close it as well.
SharedDescriptor ShareDescriptor(int descriptor)
{
    return SharedDescriptor(new int(descriptor),
                            [](const int* shared)
                            {
                                close(*shared);
                                delete shared;
                            });
}

File_Posix::~File_Posix()
{
    // A shared descriptor is let go by mShared's own destruction; closing it here would pull it
    // away from the other holders.
    if (mDescriptor != -1 && !mShared)
        close(mDescriptor);
}

void File_Posix::put_DescriptorToOpen(SharedDescriptor descriptor, bool readOnly)
{
    // A descriptor given earlier and not yet opened is released by this assignment.
    mToOpen = std::move(descriptor);
    mToOpenReadOnly = readOnly;
}

const INTERFACE_ITEM* File_Posix::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_File, OffsetOf<I_File>(this)}, {IID_I_AspectHost, OffsetOf<I_AspectHost>(this)}, {0, 0}};
    return table;
}

void File_Posix::Flush()
{
    if (mDescriptor != -1 && fsync(mDescriptor) != 0)
        ThrowSystemError();
}

uint64_t File_Posix::Seek(uint64_t position, uint16_t origin)
{
    // Moves the descriptor's own offset, which pread64 and pwrite64 ignore, so the position kept
    // by File and later reads and writes are unaffected.
    const off64_t offset = lseek64(mDescriptor, static_cast<off64_t>(position), origin);
    if (offset < 0)
        ThrowSystemError();
    return static_cast<uint64_t>(offset);
}

void File_Posix::DoClose()
{
    // Sent while the descriptor is still valid, so an aspect can still reach the open file.
    SendMessageToAll(kAspectMessage_FileClosing, nullptr);
    // The descriptor is gone even when close reports an error, so it must not be
    // closed again (by now its number may belong to another file).
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    if (mShared)
    {
        mShared.reset();
        return;
    }
    if (close(descriptor) != 0)
        ThrowSystemError();
}

void File_Posix::DoCreate()
{
    // A descriptor waiting for the next Open belongs to the file that lay here before, so it must
    // not be taken for the new one.
    mToOpen.reset();
    const int descriptor = open64(PathA(), O_RDWR | O_CREAT | O_EXCL | O_LARGEFILE, 0600);
    // The plain errno becomes the error code: File::CreateIfAbsent recognises a taken name by
    // EEXIST.
    if (descriptor < 0)
        ThrowWithPath(static_cast<uint32_t>(errno));
    mDescriptor = descriptor;
}

void File_Posix::DoOpen()
{
    if (mToOpen)
    {
        // The offer is good for one Open; the next goes by the path again unless another
        // descriptor is given.
        mShared = std::move(mToOpen);
        mToOpen.reset();
        mDescriptor = *mShared;
        mReadOnly = mToOpenReadOnly;
        return;
    }
    const char* path = PathA();
    int descriptor = open64(path, O_RDWR | O_LARGEFILE);
    if (descriptor < 0)
    {
        // A folder refuses O_RDWR but would open with O_RDONLY, so it is turned away before the
        // second try.
        if (errno == EISDIR)
            ThrowWithPath(kErrFileNotFound);
        descriptor = open64(path, O_RDONLY | O_LARGEFILE);
        if (descriptor < 0)
            ThrowWithPath(kErrFileNotFound);
        mReadOnly = true;
    }
    mDescriptor = descriptor;
}

void File_Posix::DoPutLength(uint64_t length)
{
    CheckWritable();
    if (ftruncate64(mDescriptor, static_cast<off64_t>(length)) != 0)
        ThrowSystemError();
}

uint64_t File_Posix::DoGetLengthOfClosed() const
{
    struct stat64 info;
    // Also serves a file just created and still open, whose length File does not know yet.
    return stat64(PathA(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

uint64_t File_Posix::DoGetLengthOfOpened() const
{
    // fstat tells the length without moving the descriptor's offset.
    struct stat64 info;
    return fstat64(mDescriptor, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

void File_Posix::DoThrowOut()
{
    if (unlink(PathA()) != 0)
        ThrowSystemError();
}

uint32_t File_Posix::DoRead(char* buffer, uint64_t position, uint32_t count)
{
    for (;;)
    {
        const ssize_t n = pread64(mDescriptor, buffer, count, static_cast<off64_t>(position));
        if (n >= 0)
            return static_cast<uint32_t>(n);
        // Only an interrupted call is repeated. A short count, or 0 at the end of the file, is
        // returned as it is.
        if (errno != EINTR)
            ThrowSystemError();
    }
}

uint32_t File_Posix::DoWrite(const char* buffer, uint64_t position, uint32_t count)
{
    CheckWritable();
    // A regular file takes fewer bytes than offered only when interrupted or full;
    // the next call then goes on or reports why.
    uint32_t done = 0;
    // An error is thrown only when nothing was written. If 4096 of 8192 bytes went out and the
    // next call fails, the answer is 4096, and the caller must compare it with `count`.
    while (done < count)
    {
        const ssize_t n = pwrite64(mDescriptor, buffer + done, count - done, static_cast<off64_t>(position + done));
        if (n > 0)
            done += static_cast<uint32_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && done == 0)
            ThrowSystemError();
        else
            break;
    }
    return done;
}

const char* File_Posix::PathA() const
{
    return get_Path().getBufferA(static_cast<const char*>(nullptr));
}

void File_Posix::CheckWritable() const
{
    if (mReadOnly)
        throw xOSFileError(kErrFileReadOnly);
}

} // namespace qmx
