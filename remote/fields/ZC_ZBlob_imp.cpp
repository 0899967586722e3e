#include "remote/fields/ZC_ZBlob_imp.h"

#include <memory>
#include <new>

#include "base/errors/xException.h"
#include "base/io/FileCloser.h"
#include "base/io/File_Posix.h"

namespace qmx
{
namespace blobfile
{

namespace
{

// The largest file whose length is a value's u32 byte count.
constexpr uint64_t kLargestValueFile = 0xFFFFFFFEu;

smart_ptr<File_Posix> FileAt(const smart_ptr<I_Disk_Location>& location)
{
    smart_ptr<File_Posix> file(new File_Posix);
    file->put_Location(location);
    return file;
}

// A buffer for a whole value; a size that cannot be had is xInsufficientError
// 0x53502, like a page that cannot be had.
std::unique_ptr<char[]> ValueBuffer(uint32_t size)
{
    try
    {
        return std::unique_ptr<char[]>(new char[size]);
    }
    catch (const std::bad_alloc&)
    {
        throw xInsufficientError(kErrInsufficientMemory);
    }
}

} // namespace

void ValueToFile(const smart_ptr<I_Disk_Location>& location, const I_FldBlob* bytes)
{
    const smart_ptr<File_Posix> file = FileAt(location);
    file->Create();
    const FileCloser closer(*file);
    const uint32_t size = bytes ? bytes->get_DataSize() : 0;
    if (size != 0)
    {
        const std::unique_ptr<char[]> buffer = ValueBuffer(size);
        const uint32_t delivered = bytes->ReadData(buffer.get(), size);
        file->Write(buffer.get(), uint64_t{0}, delivered);
    }
    file->Close();
}

void FileToValue(const smart_ptr<I_Disk_Location>& location, I_FldBlob* bytes)
{
    const smart_ptr<File_Posix> file = FileAt(location);
    file->Open();
    const FileCloser closer(*file);
    const uint64_t length = file->get_Length();
    if (length > kLargestValueFile)
        throw xInsufficientError(kErrInsufficientMemory);
    if (bytes)
    {
        const uint32_t size = static_cast<uint32_t>(length);
        const std::unique_ptr<char[]> buffer = size != 0 ? ValueBuffer(size) : nullptr;
        const uint32_t read = size != 0 ? file->Read(buffer.get(), uint64_t{0}, size) : 0;
        bytes->WriteData(buffer.get(), read);
    }
    file->Close();
}

} // namespace blobfile
} // namespace qmx
