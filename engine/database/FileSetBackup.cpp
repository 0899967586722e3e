/*
 * Keeps copies of a set of files so that a caller can undo changes to them with Restore or drop
 * the copies with Discard, which the destructor also does.
 */
#include "engine/database/FileSetBackup.h"

#include <filesystem>
#include <system_error>

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrOsFile = 0x59000; // ERR_OS_FILE

} // namespace

FileSetBackup::FileSetBackup(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
    {
        std::error_code error;
        const bool existed = std::filesystem::exists(path, error);
        if (existed)
            std::filesystem::copy_file(path, CopyPathOf(path), std::filesystem::copy_options::overwrite_existing,
                                       error);
        // The failed path is not in mEntries yet, so its partial copy is removed separately.
        // Discard must be called here because a throwing constructor never runs the destructor.
        if (error)
        {
            std::error_code ignored;
            std::filesystem::remove(CopyPathOf(path), ignored);
            Discard();
            throw xOSFileError(kErrOsFile, CopyPathOf(path).c_str());
        }
        mEntries.push_back(Entry{path, existed});
    }
}

FileSetBackup::~FileSetBackup()
{
    Discard();
}

void FileSetBackup::Restore()
{
    for (const Entry& entry : mEntries)
    {
        std::error_code error;
        // Renaming puts the old content back and uses up the copy; a path absent at backup time is
        // removed instead.
        if (entry.existed)
            std::filesystem::rename(CopyPathOf(entry.path), entry.path, error);
        else
            std::filesystem::remove(entry.path, error);
    }
    mEntries.clear();
}

void FileSetBackup::Discard()
{
    for (const Entry& entry : mEntries)
    {
        std::error_code error;
        if (entry.existed)
            std::filesystem::remove(CopyPathOf(entry.path), error);
    }
    mEntries.clear();
}

} // namespace qmx
