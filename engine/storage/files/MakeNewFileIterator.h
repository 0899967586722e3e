// qmx::MakeNewFileIterator: the one factory through which the engine gets an
// iterator over any file. The kind of the file, not the caller, decides the class.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/storage/files/I_FileIterator.h"

namespace qmx
{

class I_File;

// A file with a cached aspect (every file embedded in a disk volume) gets a cached
// iterator of `kind` (1 to 6, see FileIterator_Cached.h; null for any other kind),
// a qmx::File_RAM a RAM iterator, any other file an uncached one. The last two
// ignore the kind. Every iterator starts at position 0.
smart_ptr<I_FileIterator> MakeNewFileIterator(const smart_ptr<I_File>& file, uint32_t kind);

// Whether MakeNewFileIterator gives an iterator of `kind` for any file.
constexpr bool IsIteratorKindOfEveryFile(uint32_t kind)
{
    return kind >= 1 && kind <= 6;
}

} // namespace qmx
