// qmx::Index_File_Aspect_ByteSwapped: the byte-swap aspect of an index file whose
// volume has the other byte order. The page cache hands it every page it loads or
// writes back; it passes them to its index, which knows the layout of each page.
// The index detaches itself (put_Index(nullptr)) before it goes; a detached aspect
// converts nothing.
#pragma once

#include "engine/storage/pages/ByteSwappedFileAddOn.h"

namespace qmx
{

class Index_Imp;

class Index_File_Aspect_ByteSwapped : public File_Aspect_ByteSwapped
{
public:
    // Neither the file nor the index is counted.
    Index_File_Aspect_ByteSwapped(I_File* file, Index_Imp* index);

    void SwapFromNative(const CachePtr<char>& page) override;
    void SwapToNative(const CachePtr<char>& page) override;

    Index_Imp* get_Index() const { return mIndex; }
    void put_Index(Index_Imp* index) { mIndex = index; }

private:
    Index_Imp* mIndex;
};

} // namespace qmx
