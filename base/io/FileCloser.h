// qmx::FileCloser: closes a file when the scope that opened it ends, on every path.
#pragma once

#include "base/errors/xException.h"
#include "base/io/I_File.h"

namespace qmx
{

// Close on a file that is not open does nothing, so a path that already closed the
// file itself (to see the failure of a successful run) leaves nothing to do here.
class FileCloser
{
public:
    explicit FileCloser(I_File& file) : mFile(file) {}
    ~FileCloser()
    {
        // A failure to close must not replace the failure that is on its way.
        try
        {
            mFile.Close();
        }
        catch (const xException&)
        {
        }
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    I_File& mFile;
};

} // namespace qmx
