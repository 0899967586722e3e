/*
 * Creates a uniquely named folder under /tmp, makes it the working directory, and on destruction
 * goes back and deletes it with its contents. The working directory belongs to the whole process,
 * so nested instances must end in reverse order.
 */
#include "tests/support/ScratchFolder.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qmx
{
namespace test
{

ScratchFolder::ScratchFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return;
    mPath = buffer.data();
    char previous[4096];
    if (!getcwd(previous, sizeof previous))
        return;
    mPrevious = previous;
    mEntered = chdir(mPath.c_str()) == 0;
}

ScratchFolder::~ScratchFolder()
{
    // If the way back fails, the folder is left in place rather than deleted while it is still the
    // working directory.
    if (mEntered && chdir(mPrevious.c_str()) != 0)
        return;
    std::error_code ignored;
    if (!mPath.empty())
        std::filesystem::remove_all(mPath, ignored);
}

std::string ScratchFolder::FindFile(const char* prefix) const
{
    std::string found;
    DIR* dir = opendir(mPath.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir))
    {
        // Matches names that start with the prefix; of several, the last one readdir returns wins,
        // and that order is not sorted.
        if (std::string(entry->d_name).rfind(prefix, 0) == 0)
            found = entry->d_name;
    }
    closedir(dir);
    return found;
}

std::string ScratchFolder::ReadFile(const char* name) const
{
    std::ifstream in(mPath + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ScratchFolder::WriteFile(const char* name, const std::string& bytes) const
{
    std::ofstream(mPath + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadUtf16TextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // Skips the two-byte mark and keeps the first byte of each pair, so FF FE 41 00 42 00 gives
    // "AB". This suits little-endian text with units below 256.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    return text;
}

} // namespace test
} // namespace qmx
