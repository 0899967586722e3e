// qmx::FileIterator_RAM: the iterator of a file in memory. Reads and writes are the
// file's own; a lock is a pointer straight into the file's page, so changes made
// through it need no write-back.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "base/io/File_RAM.h"
#include "engine/storage/files/FileIterator_imp.h"

namespace qmx
{

class FileIterator_RAM : public FileIterator_imp
{
public:
    FileIterator_RAM(const smart_ptr<File_RAM>& file, EPosition start);
    FileIterator_RAM(const smart_ptr<File_RAM>& file, uint64_t position);
    FileIterator_RAM(const FileIterator_RAM& other) = default;

    smart_ptr<I_FileIterator> Clone() override;
    // The file's read; on a file that is a File_RAM itself, with a read inside a
    // page done inline.
    uint32_t Read(char* destination, uint32_t count) override;
    uint32_t ReadAt(char* destination, uint64_t position, uint32_t count) override;
    // The bytes in the file's pages, where the file has them.
    void Prefetch(const uint64_t* positions, uint32_t count) override;
    // From the first byte of the file's page that holds the position, `length` bytes;
    // empty when the file has no such page.
    CachePtr<char> Lock(uint32_t length, bool forRead) override;

private:
    File_RAM* mRAM; // the file the base holds
    bool mOwnPages; // the file is of class File_RAM, not of one derived from it
};

} // namespace qmx
