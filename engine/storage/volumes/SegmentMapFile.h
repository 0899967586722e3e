// qmx::SegmentMapFile: the segment map's region of a volume (volume segments 1 to
// MapSize) seen as a file, so that the map's nodes are read and written through a
// file iterator and, on disk, cached in qmx::gCache3. Position p of the map file is
// byte 4096 + p of the volume file; nothing passes the end of segment MapSize.
//
// It is always "open", never encrypted, has no numeric name, no record and no
// segment tree of its own, and is not in the volume's list of embedded files.
#pragma once

#include <cstdint>
#include <optional>

#include "base/io/File.h"
#include "base/text/String.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/volumes/FileRecord.h"

namespace qmx
{

class VolumeOnFile;

class SegmentMapFile : public I_File_Embedded, public File
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The volume is not counted.
    explicit SegmentMapFile(VolumeOnFile* volume);
    ~SegmentMapFile() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The file's iterator (kind 1), made at the first ask with the cached aspect on
    // qmx::gCache3 when the volume has a page cache: a volume that a session never
    // looks into (most often the BLOB volume) makes neither. Only the iterator
    // reads or writes the map, so that without it nothing of the map is cached or
    // changed. The file must be held by a counted reference.
    I_FileIterator* get_Iterator();
    // Drops the iterator, which holds the file.
    void DetachFromCache();

    smart_ptr<I_Volume> get_Volume() const override;
    uint64_t get_NumericName() const override { return 0; }
    bool put_NumericName(uint64_t) override { return false; }
    FileRecord* get_FileRecord() override { return &mRecord; }
    uint32_t get_FileRef() const override { return 0; }
    void put_FileRef(uint32_t) override {}
    RBTree_Node* get_HeadNode() const override { return nullptr; }
    void put_HeadNode(RBTree_Node*) override {}
    bool get_EncryptionAttributesApplied() const override { return false; }
    void put_EncryptionAttributesApplied(bool) override {}
    void GetLastUsedSegment(uint32_t&, uint32_t&) const override {}
    void SetLastUsedSegment(uint32_t, uint32_t) override {}
    smart_ptr<I_Encryptor> GetEncryptor(I_Encryptor::EDirection) const override { return nullptr; }
    void SetEncryptor(const smart_ptr<I_Encryptor>&, I_Encryptor::EDirection) override {}
    void ApplyEncryptionAttributes() override {}
    void OnCloseVolume() override {}
    void OnDestroyVolume() override {}

    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    // Writes the dirty map pages (cached) or the iterator's window and the volume
    // file (in memory).
    void Flush() override;
    // Both are "SegmentMapFile", made on the first ask: most volumes are opened and
    // closed without it being asked for.
    const String& get_Name() const override;
    const String& get_Path() const override { return get_Name(); }

    // Called by the map when its volume is created and opened: the length becomes 0
    // or the map's current size.
    void DoCreate() override;
    void DoOpen() override;

protected:
    // Writes and drops the cached pages.
    void DoClose() override;
    uint64_t DoGetLengthOfClosed() const override { return MapBytes(); }
    uint64_t DoGetLengthOfOpened() const override { return MapBytes(); }
    void DoPutLength(uint64_t) override {}
    void DoThrowOut() override {}
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override;
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override;

private:
    // Segment size × the header's current MapSize.
    uint64_t MapBytes() const;
    // The part of `count` bytes at `position` that lies inside the map.
    uint32_t Clip(uint64_t position, uint32_t count) const;

    VolumeOnFile* mVolume;
    FileRecord mRecord{};
    uint32_t mSegmentSize;
    bool mCached;
    bool mFlushing = false;
    mutable std::optional<String> mName;
    smart_ptr<I_FileIterator> mIterator;
};

} // namespace qmx
