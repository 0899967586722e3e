/*
 * Reads and writes a table's lock words straight through the logical file, taking a word that is
 * not wholly inside the file as free without growing it.
 */
#include "engine/storage/locks/Lock_File.h"

namespace qmx
{

Lock_File::Lock_File(const smart_ptr<I_File>& file) : LogicalFile_Imp(file, 1) {}

uint32_t Lock_File::get_Value(uint32_t recID)
{
    uint32_t word = 0;
    const uint64_t offset = WordOffset(recID);
    if (offset + sizeof(word) <= get_Length())
        Read(reinterpret_cast<char*>(&word), offset, sizeof(word));
    return word;
}

void Lock_File::put_Value(uint32_t recID, uint32_t word)
{
    Write(reinterpret_cast<const char*>(&word), WordOffset(recID), sizeof(word));
}

} // namespace qmx
