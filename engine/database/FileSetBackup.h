// qmx::FileSetBackup: copies of a set of files taken before they are changed in
// place, put back when the change fails. Each copy lies beside its file, named after
// it with ".upgrade" appended, so that putting it back is a rename within one folder.
#pragma once

#include <string>
#include <vector>

#include "base/object/noncopyable.h"

namespace qmx
{

class FileSetBackup : public noncopyable
{
public:
    // Copies every file of `paths` that exists; a path with no file is remembered as
    // absent. A copy that fails removes the copies made and throws xOSFileError
    // ERR_OS_FILE (0x59000) with the path of the copy.
    explicit FileSetBackup(const std::vector<std::string>& paths);
    // Removes the copies that were neither put back nor discarded.
    ~FileSetBackup() override;

    // Every file back as it was copied; a file that was absent is removed again. The
    // files must be closed. Errors are dropped: the copies that cannot be put back
    // stay beside their files.
    void Restore();
    // The change succeeded: the copies go.
    void Discard();

private:
    struct Entry
    {
        std::string path;
        bool existed;
    };
    static std::string CopyPathOf(const std::string& path) { return path + ".upgrade"; }

    std::vector<Entry> mEntries;
};

} // namespace qmx
