/*
 * Passes the conversion of a cached page on to the index, one method for each direction, and
 * leaves the bytes alone while the index pointer is null.
 */
#include "engine/index/pages/IndexByteSwapAddOn.h"

#include "engine/index/Index_Imp.h"

namespace qmx
{

Index_File_Aspect_ByteSwapped::Index_File_Aspect_ByteSwapped(I_File* file, Index_Imp* index)
    : File_Aspect_ByteSwapped(file, nullptr), mIndex(index)
{
}

void Index_File_Aspect_ByteSwapped::SwapFromNative(const CachePtr<char>& page)
{
    if (mIndex)
        mIndex->SwapPageBytesFromNative(page);
}

void Index_File_Aspect_ByteSwapped::SwapToNative(const CachePtr<char>& page)
{
    if (mIndex)
        mIndex->SwapPageBytesToNative(page);
}

} // namespace qmx
