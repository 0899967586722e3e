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
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        if (errno == ENOENT)
            return;
        throw xOSFileError(static_cast<uint32_t>(errno));
    }
    int result;
    do
        result = flock(descriptor, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        const int code = errno;
        close(descriptor);
        if (code == EWOULDBLOCK)
            throw xOSFileError(kErrFileBusy, path.c_str());
        throw xOSFileError(static_cast<uint32_t>(code));
    }
    mDescriptor = descriptor;
}

void FileOpenLock::Release()
{
    // Closing the lock's only descriptor ends the lock.
    if (mDescriptor != -1)
        close(mDescriptor);
    mDescriptor = -1;
}

bool FileOpenLock::get_IsFileRemoved() const
{
    struct stat64 info;
    return mDescriptor != -1 && fstat64(mDescriptor, &info) == 0 && info.st_nlink == 0;
}

} // namespace qmx
