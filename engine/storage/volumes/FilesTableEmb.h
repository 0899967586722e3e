// qmx::FilesTableEmb: the directory of a volume, an embedded file of 24-byte
// records (FileRecord.h), one per embedded file, free ones included; its length is
// always a multiple of 24. Record 0 describes the table itself. The volume header's
// BeginOfFilesTable names the table's first segment, so that record 0 can be read
// before the segment map is of any use; in a new volume the table is segment 2 and
// record 0 is head node 2, segment count 1, length 24.
//
// Records are read and written through one file iterator, cached in qmx::gCache2
// on a disk volume; in a big-endian volume they are converted on the way. The
// iterator and the cached aspect are made at the first read or write of a record:
// Open reads record 0 straight from the volume file, and a volume that a session
// never looks into (most often the BLOB volume) needs neither.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/files/File_Embedded_OnFile.h"
#include "engine/storage/files/I_FileIterator.h"

namespace qmx
{

// Kinds of embedded files: bits 32-47 of a numeric name.
enum EEmbeddedFileKind : int16_t
{
    kEmbFile_FilesTable = 1,
    kEmbFile_Table = 3,
    kEmbFile_Link = 4,
    kEmbFile_Index = 5,
    kEmbFile_Index2 = 6,
    kEmbFile_Blob = 7,
    kEmbFile_Locks = 8,
    kEmbFile_JoinTable = 9,
    kEmbFile_Nulls = 10,
    kEmbFile_VarChar = 12,
    kEmbFile_TimeStamp = 15
};

class FilesTableEmb : public File_Embedded_OnFile
{
public:
    // The first file of the volume's list, named kind 1 number 0, without iterator.
    explicit FilesTableEmb(VolumeOnFile* volume);
    // Drops the iterator before the base writes the remaining pages.
    ~FilesTableEmb() override;

    // Chooses the cached aspect (on qmx::gCache2, when the volume has a cache), which
    // the record iterator makes at its first use.
    void AttachToCache();
    // Releases the iterator, which holds the table.
    void DetachFromCache();

    // Record `index` in machine order; nothing for kNoRecord. Once the names are
    // noted (FindFileByName) it reads no record of the table.
    void GetFileRecord(uint32_t index, FileRecord& record);
    // Grows the table first when `index` lies past its end.
    void WriteFileRecord(const FileRecord& record, uint32_t index, bool flush);
    // Cuts the last record off the table, or zeroes any other.
    void DeleteFile(uint32_t index);
    // The lowest free record above 0, else the index after the last.
    uint32_t GetFreeFileRef();
    // The index of the first record holding `name`, kNoRecord when there is none.
    // The first search reads every record once and notes where each name first
    // occurs; later searches read no record.
    uint32_t FindFileByName(uint64_t name);
    // The first record holding `name` and its index; an all-zero record and
    // kNoRecord when there is none. Reads no record after the first search.
    FileRecord GetFileByName(uint64_t name, uint32_t* index);
    // After segment `from` moved to `to`: updates BeginOfFilesTable (in the header
    // object) and the one used record whose head node was `from`; false when no
    // record named it.
    bool MoveSegment(uint32_t from, uint32_t to);
    // 18 characters: the kind's name padded with blanks, "Unknown" for any kind
    // not listed in EEmbeddedFileKind.
    static const char* EmbTypeToString(int16_t kind);

    // Called by the volume's Create and Open. Open reads record 0 straight from the
    // segment BeginOfFilesTable names; xInternalError ERR_INTERNAL_ERROR (0x99000)
    // when that is 0, inside the map or past the volume's segments, or when the
    // volume file ends inside the record. The same read takes the rest of the
    // table's first cache page (within the segment and the table), which the first
    // read of the table's bytes then takes instead of the volume file.
    void DoCreate() override;
    void DoOpen() override;

    // Writes the dirty records.
    void Flush() override;

protected:
    void DoClose() override;
    void DoPutLength(uint64_t length) override;
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override;
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override;

private:
    uint32_t get_RecordCount() const;
    // The record iterator, made at the first use.
    I_FileIterator& Iterator();
    // One pass over the records into mRecords and mFirstOfName.
    void NoteRecords();
    // The entry of mFirstOfName for `name`, or where it would go.
    struct FirstOfName
    {
        uint64_t name;
        uint32_t index;
    };
    std::vector<FirstOfName>::iterator PlaceOfName(uint64_t name);
    // Keeps the notes true after record `index` now holds `record`.
    void NoteWrite(uint32_t index, const FileRecord& record);

    // Null until the first use; every record goes through it, so that without it
    // nothing of the table is cached or changed.
    smart_ptr<I_FileIterator> mIterator;
    bool mCached = false;
    bool mFlushing = false;
    // While mRecordsNoted: each record in machine order, and the lowest record of
    // each name, one entry a name in the order of the names. Every record is written
    // through this object, which keeps both (the volume file changes under an open
    // volume only through it: a roll-back happens before the volumes open); opening,
    // creating or closing the table drops them. A sorted array and not a hash map: it
    // is made whole on the first search after each open, from a few dozen records,
    // and changed only when a file is made or thrown out.
    bool mRecordsNoted = false;
    std::vector<FileRecord> mRecords;
    std::vector<FirstOfName> mFirstOfName;
    // The bytes of the table's first segment as Open read them, until the table's
    // first read, write, length change or close: until then the volume file holds
    // these there.
    std::vector<char> mOpeningBytes;
};

} // namespace qmx
