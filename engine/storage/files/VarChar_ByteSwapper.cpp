/*
 * Passes each page on to the VarChar file, which converts between file and machine byte order; a
 * swapper built with a null file leaves its pages as they are.
 */
#include "engine/storage/files/VarChar_ByteSwapper.h"

#include "engine/storage/files/VarCharFile.h"

namespace qmx
{

const INTERFACE_ITEM* VarChar_ByteSwapper::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Page_ByteSwapper, OffsetOf<I_Page_ByteSwapper>(this)}, {0, 0}};
    return table;
}

void VarChar_ByteSwapper::SwapFromNative(const CachePtr<char>& page)
{
    if (mFile)
        mFile->SwapPageBytesFromNative(page);
}

void VarChar_ByteSwapper::SwapToNative(const CachePtr<char>& page)
{
    if (mFile)
        mFile->SwapPageBytesToNative(page);
}

} // namespace qmx
