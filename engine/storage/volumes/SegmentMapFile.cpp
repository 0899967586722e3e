/*
 * Shows the segment map's part of the volume file as a file of its own, whose end follows the
 * MapSize in the volume's header. DoRead and DoWrite clip a request to that end and pass the rest
 * on to the volume file, shifted by kFirstSegmentOffset. Whether the volume has a page cache is
 * noted once, in the constructor; get_Iterator, Flush and DoClose each take their cached or
 * uncached course from that.
 */
#include "engine/storage/volumes/SegmentMapFile.h"

#include <algorithm>

#include "engine/storage/files/MakeNewFileIterator.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "engine/storage/volumes/VolumeOnFile.h"
#include "engine/storage/volumes/VolumeOnFileHeader.h"

namespace qmx
{

SegmentMapFile::SegmentMapFile(VolumeOnFile* volume)
    : mVolume(volume), mSegmentSize(volume->get_SegmentSize()), mCached(volume->get_Cache() != nullptr)
{
}

I_FileIterator* SegmentMapFile::get_Iterator()
{
    if (mIterator)
        return mIterator.get();
    // The aspect is not kept here; DoClose finds it again through Get_Aspect_Cached.
    if (mCached)
        new File_Aspect_Cached(this, gCache3);
    mIterator = MakeNewFileIterator(smart_ptr<I_File>(static_cast<I_File*>(this)), 1);
    return mIterator.get();
}

const String& SegmentMapFile::get_Name() const
{
    if (!mName)
        mName.emplace("SegmentMapFile");
    return *mName;
}

SegmentMapFile::~SegmentMapFile()
{
    DetachFromCache();
}

const INTERFACE_ITEM* SegmentMapFile::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_File_Embedded, OffsetOf<I_File_Embedded>(this)},
                                           {IID_I_File, OffsetOf<I_File>(this)},
                                           {IID_I_AspectHost, OffsetOf<I_AspectHost>(this)},
                                           {0, 0}};
    return table;
}

void SegmentMapFile::DetachFromCache()
{
    // File and iterator hold each other by counted references, so this has to be called from
    // outside before the file can go away; the destructor alone would never be reached.
    mIterator.reset();
}

smart_ptr<I_Volume> SegmentMapFile::get_Volume() const
{
    return smart_ptr<I_Volume>(mVolume);
}

void SegmentMapFile::Flush()
{
    if (FlushThroughIterator(mIterator.get(), mFlushing))
        return;
    if (!mCached)
        mVolume->get_VolumeFile()->Flush();
}

void SegmentMapFile::DoCreate()
{
    mSegmentSize = mVolume->get_SegmentSize();
    mLength = 0;
}

void SegmentMapFile::DoOpen()
{
    mSegmentSize = mVolume->get_SegmentSize();
    mLength = MapBytes();
}

void SegmentMapFile::DoClose()
{
    if (mCached)
    {
        const smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(this);
        if (aspect && aspect->get_Cache())
            aspect->get_Cache()->FreePagesOf(aspect.get(), true);
    }
    else
    {
        Flush();
    }
    if (mIterator)
        mIterator->OnFileClose();
}

uint64_t SegmentMapFile::MapBytes() const
{
    // Widened before the multiplication, so that a large map does not overflow 32 bits.
    return uint64_t(mSegmentSize) * mVolume->get_HeaderObject()->get_MapSize();
}

uint32_t SegmentMapFile::Clip(uint64_t position, uint32_t count) const
{
    const uint64_t end = MapBytes();
    // With a map of 4096 bytes, 200 bytes at 4000 become 96, and a position of 4096 gives 0.
    // Testing the position first keeps the subtraction from wrapping.
    return position >= end ? 0 : static_cast<uint32_t>(std::min<uint64_t>(count, end - position));
}

uint32_t SegmentMapFile::DoRead(char* buffer, uint64_t position, uint32_t count)
{
    const uint32_t n = Clip(position, count);
    return n == 0 ? 0 : mVolume->get_VolumeFile()->Read(buffer, VolumeOnFile::kFirstSegmentOffset + position, n);
}

uint32_t SegmentMapFile::DoWrite(const char* buffer, uint64_t position, uint32_t count)
{
    const uint32_t n = Clip(position, count);
    return n == 0 ? 0 : mVolume->get_VolumeFile()->Write(buffer, VolumeOnFile::kFirstSegmentOffset + position, n);
}

} // namespace qmx
