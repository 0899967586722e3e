/*
 * Reads a file in memory at the cursor's position, choosing between the file's general Read and
 * ReadOwnPages by a test made once, at construction.
 */
#include "engine/storage/files/FileIterator_RAM.h"

namespace qmx
{

// typeid gives the object's actual class, so a file derived from File_RAM, which may read in its
// own way, gets false and keeps to Read.
FileIterator_RAM::FileIterator_RAM(const smart_ptr<File_RAM>& file, EPosition start)
    : FileIterator_imp(smart_ptr<I_File>(file.get()), start), mRAM(file.get()),
      mOwnPages(typeid(*file) == typeid(File_RAM))
{
}

FileIterator_RAM::FileIterator_RAM(const smart_ptr<File_RAM>& file, uint64_t position)
    : FileIterator_imp(smart_ptr<I_File>(file.get()), position), mRAM(file.get()),
      mOwnPages(typeid(*file) == typeid(File_RAM))
{
}

smart_ptr<I_FileIterator> FileIterator_RAM::Clone()
{
    return smart_ptr<I_FileIterator>(new FileIterator_RAM(*this));
}

uint32_t FileIterator_RAM::Read(char* destination, uint32_t count)
{
    const uint32_t n = mOwnPages ? mRAM->ReadOwnPages(destination, mPos, count) : mRAM->Read(destination, mPos, count);
    mPos += n;
    return n;
}

uint32_t FileIterator_RAM::ReadAt(char* destination, uint64_t position, uint32_t count)
{
    mPos = position;
    // The qualified name binds the call at compile time, without virtual dispatch.
    return FileIterator_RAM::Read(destination, count);
}

void FileIterator_RAM::Prefetch(const uint64_t* positions, uint32_t count)
{
    // Positions for which the file returns no page are skipped.
    for (uint32_t i = 0; i < count; ++i)
        if (const char* page = mRAM->GetPageDataFromPos(positions[i]))
            __builtin_prefetch(page + positions[i] % File_RAM::kPageSize);
}

CachePtr<char> FileIterator_RAM::Lock(uint32_t length, bool)
{
    return CachePtr<char>(mRAM->GetPageDataFromPos(mPos), length, nullptr);
}

} // namespace qmx
