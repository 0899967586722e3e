// Helpers of the file and location tests: a temporary folder per test, the bytes
// of a disk file, the number of open descriptors, and running a check as an
// unprivileged user (tests may run as root, who may write any file).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace qmx
{
namespace test
{

// A fresh folder under /tmp, readable by everyone, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/zk_io_test_XXXXXX";
        if (mkdtemp(pattern))
        {
            mPath = pattern;
            chmod(pattern, 0755);
        }
    }
    ~TempFolder()
    {
        if (mPath.empty())
            return;
        // Folders that a test locked must be writable again to be emptied.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mPath, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// -1 when the path cannot be stat'ed.
inline long long DiskSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

inline int OpenDescriptorCount()
{
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd"))
    {
        while (readdir(fds))
            ++count;
        closedir(fds);
    }
    return count;
}

// Runs `body` in a forked child that, when the tests run as root, first becomes the
// user "nobody". The body answers an empty text on success and a description of
// what failed otherwise; that text (or the reason the child did not finish) is
// returned to the parent.
inline std::string RunAsUnprivileged(const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child < 0)
        return "fork failed";
    if (child == 0)
    {
        close(channel[0]);
        std::string result;
        if (geteuid() == 0)
        {
            const passwd* nobody = getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (setgid(gid) != 0 || setuid(uid) != 0)
                result = "could not drop privileges";
        }
        if (result.empty())
        {
            try
            {
                result = body();
            }
            catch (...)
            {
                result = "unexpected exception";
            }
        }
        const ssize_t written = write(channel[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string report;
    char block[256];
    ssize_t n;
    while ((n = read(channel[0], block, sizeof block)) > 0)
        report.append(block, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (child did not finish)";
    return report;
}

} // namespace test
} // namespace qmx
