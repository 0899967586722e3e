/*
 * Chooses the iterator class by testing the file in a fixed order: cached aspect, RAM file, then
 * the uncached iterator as fallback.
 */
#include "engine/storage/files/MakeNewFileIterator.h"

#include "base/io/File_RAM.h"
#include "engine/storage/files/FileIterator_Cached.h"
#include "engine/storage/files/FileIterator_NotCached.h"
#include "engine/storage/files/FileIterator_RAM.h"
#include "engine/storage/pages/CachedFileAddOn.h"

namespace qmx
{

smart_ptr<I_FileIterator> MakeNewFileIterator(const smart_ptr<I_File>& file, uint32_t kind)
{
    // Tested first, so a File_RAM that carries a cached aspect gets the cached iterator too; only
    // this branch uses `kind`.
    if (const smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file.get()))
        return CreateCachedIterator(file, kind, aspect);
    if (File_RAM* ram = dynamic_cast<File_RAM*>(file.get()))
        return smart_ptr<I_FileIterator>(new FileIterator_RAM(smart_ptr<File_RAM>(ram), I_FileIterator::kPosBegin));
    return smart_ptr<I_FileIterator>(new FileIterator_NotCached(file, I_FileIterator::kPosBegin));
}

} // namespace qmx
