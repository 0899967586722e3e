/*
 * Keeps a file and a position, and turns sequential calls into the file's positioned ones. Derived
 * iterators replace the steps for which they have a buffer or page of their own.
 */
#include "engine/storage/files/FileIterator_imp.h"

namespace qmx
{

// Any start other than kPosBegin means the file's length at this moment; later growth does not
// move the position.
FileIterator_imp::FileIterator_imp(const smart_ptr<I_File>& file, EPosition start)
    : mFile(file), mPos(start == kPosBegin ? 0 : file->get_Length())
{
}

FileIterator_imp::FileIterator_imp(const smart_ptr<I_File>& file, uint64_t position) : mFile(file), mPos(position) {}

FileIterator_imp::FileIterator_imp(const FileIterator_imp& other)
    : I_FileIterator(), mFile(other.mFile), mPos(other.mPos)
{
}

FileIterator_imp::~FileIterator_imp() = default;

const INTERFACE_ITEM* FileIterator_imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_FileIterator, OffsetOf<I_FileIterator>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_FileIterator> FileIterator_imp::Clone()
{
    return smart_ptr<I_FileIterator>(new FileIterator_imp(*this));
}

bool FileIterator_imp::get_EOF() const
{
    return get_Pos() == mFile->get_Length();
}

void FileIterator_imp::Flush()
{
    mFile->Flush();
}

uint32_t FileIterator_imp::Read(char* destination, uint32_t count)
{
    const uint32_t n = mFile->Read(destination, mPos, count);
    // Advances by what the file reports, not by the count asked for, so a short read leaves the
    // position after the last byte delivered.
    mPos += n;
    return n;
}

uint32_t FileIterator_imp::ReadAt(char* destination, uint64_t position, uint32_t count)
{
    // Both calls are virtual, so a derived iterator's page link follows the new position.
    put_Pos(position);
    return Read(destination, count);
}

uint32_t FileIterator_imp::Write(const char* source, uint32_t count)
{
    const uint32_t n = mFile->Write(source, mPos, count);
    mPos += n;
    return n;
}

CachePtr<char> FileIterator_imp::Lock(uint32_t, bool)
{
    return CachePtr<char>();
}

} // namespace qmx
