// qmx::VolumeOnFile: a volume, one file on disk or in memory that holds many
// embedded files. The file is a 4096-byte header area followed by segments of one
// size S (P(N) = 4096 + (N - 1) × S is the position of volume segment N):
//
//   bytes                        content
//   0 to 19                      the volume header (VolumeOnFileHeader.h)
//   20 to 1023                   not used
//   1024 to 4095                 the owner's custom header, when one is attached
//   P(1) to P(MapSize + 1) - 1   the segment map (SegmentMap_RBTree.h)
//   P(N) to P(N + 1) - 1         volume segment N: free, or one segment of one
//                                embedded file; BeginOfFilesTable names the first
//                                segment of the files table (FilesTableEmb.h)
//
// The file's length is 4096 + SegmentCount × S. Every segment whose map node is in
// use lies inside the file, and segment numbers stay below 0x1FFFFF, which the map's
// 21-bit links reserve for "no child". A segment number read from the file (a
// record's head node, a link of the map) is used only once it names one of the
// segments after the map (IsFileSegment).
//
// A change of an embedded file (its creation, a write, a length change, its
// deletion) or a compaction that fails partway may leave the volume file holding
// part of it: on a journaled file the failure then stops the database's commits
// (JournaledFile::OnChangeFailed), so that the next Open rolls back to the last one.
//
// The volume owns its header, segment map and files table, and lists its live
// embedded-file objects (the files table is always item 1); the objects add and
// remove themselves. Every physical read, write, length change and deletion of an
// embedded file ends here. Single-threaded, like the whole engine.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

class Cache;
struct FileRecord;
class FilesTableEmb;
class RollbackJournal;
class SegmentMap_RBTree;
class VolumeOnFileHeader;

class VolumeOnFile : public I_Volume
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint64_t kFirstSegmentOffset = 4096;
    // The first segment number that the map cannot name.
    static constexpr uint32_t kSegmentLimit = 0x1FFFFF;
    // Volume kind of the database's description volume: Open keeps its file whole
    // when it is at most File::kMaxKeptHead bytes, as the schema is read from its
    // embedded files next, in a dozen small pieces.
    static constexpr uint16_t kDescriptionVolumeKind = 0;
    // Volume kind of the database's temporary volume: its files drop their pages
    // unwritten when they close.
    static constexpr uint16_t kTemporaryVolumeKind = 4;

    // `file` is the unopened volume file; `cache` is the page cache of the embedded
    // files (not owned), null for a volume in memory.
    VolumeOnFile(uint16_t kind, const smart_ptr<I_File>& file, Cache* cache);
    // Closes an open volume (errors are dropped: a destructor cannot report them),
    // then detaches every live embedded file, which outlives the volume.
    ~VolumeOnFile() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    uint64_t get_Size() const override;
    // A segment size below 16 or not a multiple of 8 leaves no room for the map to
    // grow: xInternalError ERR_INTERNAL_INVALID_PARAMETER, before anything is made.
    void Create() override;
    // xOSFileError ERR_OS_FILE_OPEN (0x59504) with the path when already open. On
    // disk the file's head (the header area and the two pages after it, or a small
    // description file whole) is read at once and kept until the volume's first
    // write (I_File::KeepHead). A
    // header that does not describe a volume (Read's errors, a segment size Create
    // would refuse) leaves the volume closed; so does a file whose bytes the header
    // does not describe (ThrowDamaged): an empty one, one that ends inside a segment, or whose map or
    // files table lies outside its segments. A volume not flagged open in its header is flagged so, on a
    // journaled file with the session's first change (JournaledFile::AtFirstChange).
    void Open() override;
    // xOSFileError ERR_OS_FILE_NOT_OPEN (0x59505) with the path when not open.
    void Close() override;
    // The files table, the map and the header; nothing while closed.
    void Flush() override;
    // Deletes the volume file, only while it is closed.
    void ThrowOut() override;

    smart_ptr<I_Location> get_Location() const override;
    void put_Location(const smart_ptr<I_Location>& location) override;
    uint32_t get_SegmentSize() const override;
    void put_SegmentSize(uint32_t size) override;
    void put_BigEndian(bool bigEndian) override;
    // Whether the numbers stored in the volume must be byte-swapped: the volume's
    // byte order is not the machine's. Valid after Create or Open.
    bool get_NeedSwap() const override;
    uint32_t get_SegmentCount() const override;
    // Null until the first Create or Open.
    smart_ptr<I_SegmentMap> get_SegmentMap() const override;
    bool get_ZeroAllocated() const override { return mZeroAllocated; }
    void put_ZeroAllocated(bool zero) override { mZeroAllocated = zero; }
    bool get_ZeroDeleted() const override { return mZeroDeleted; }
    void put_ZeroDeleted(bool zero) override { mZeroDeleted = zero; }
    smart_ptr<I_VolumeHeader> get_Header() const override;
    uint32_t get_FileCount() const override { return mFiles.get_Count(); }
    // Null outside 1 to get_FileCount.
    smart_ptr<I_File_Embedded> get_File(uint32_t index) const override;
    uint16_t get_VolumeKind() const override { return mKind; }
    uint32_t get_MacCreator() const override { return 0; }
    uint32_t get_MacType() const override { return 0; }
    void put_MacCreator(uint32_t) override {}
    void put_MacType(uint32_t) override {}

    // Moves the last segment into the lowest free one until no free segment is
    // left below it, cutting free segments off the end; nothing while closed.
    void Compact() override;
    void Defragment() override {}
    bool Diagnose(String* report, uint32_t* first, uint32_t* second) override;
    // Checks the segment tree of every live embedded file; without a stream it
    // stops at the first bad one.
    bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;
    void Repair() override {}

    // A new, unopened embedded file of that name, cached when the volume has a cache.
    smart_ptr<I_File> MakeEmbeddedFile(uint64_t numericName) override;
    // Gives a new embedded file its first segment and its record. Reaching the
    // segment limit throws as AllocateSegment.
    void CreateFile(I_File_Embedded* file) override;
    void ThrowOutFile(I_File_Embedded* file, EZeroInfo zeroing) override;
    // A file always keeps one segment, also at length 0. The bytes cut off inside the
    // segment that stays read as zeros when the file grows again. A length that needs
    // 0x1FFFFF segments or more is refused as AllocateSegment refuses.
    void SetFileLength(I_File_Embedded* file, uint64_t length, EZeroInfo zeroingForAllocation,
                       EZeroInfo zeroingForRelease) override;
    // Both throw ERR_OS_FILE_NOT_OPEN with the volume's path for a closed file.
    // ReadFile throws ThrowDamaged's error when the volume file ends inside a piece,
    // or when the map gives no segment for one; WriteFile
    // throws xOSFileError ERR_OS_FILE (0x59000) with the path when the volume file
    // takes fewer bytes than given, and refuses to grow the file to 0x1FFFFF segments
    // or more as AllocateSegment does. A write past the file's end allocates every
    // segment up to the end of the write, and the rest of the last new segment
    // reads as zeros.
    uint32_t ReadFile(I_File_Embedded* file, char* buffer, uint64_t position, uint32_t count) override;
    uint32_t WriteFile(I_File_Embedded* file, const char* buffer, uint64_t position, uint32_t count) override;
    void FlushFile(I_File_Embedded*) override {}

    // Opens a temporary object for each stored file but the files table and calls
    // `function` with it.
    void ForEachEmbeddedFile(EmbeddedFileFunction function) override;
    // The path, a blank line, then one line per used record: kind text, number,
    // a tab, qualifier.
    void DumpEmbeddedFiles(const smart_ptr<I_OStream>& stream) override;

    // A free segment, zero-filled when `zeroing` asks for it; otherwise only the
    // volume file is extended to hold it. Grows the map when it has no free node.
    // Refuses a segment number of 0x1FFFFF or more before anything is written: the
    // volume's segment limit is reached (RefuseAtSegmentLimit). A free node further
    // than one past the end of the file means nodes in use for segments the file does
    // not have: ThrowDamaged, before the file grows there.
    uint32_t AllocateSegment(EZeroInfo zeroing);
    // Appends `count` new segments to the file.
    void AllocateSegments(I_File_Embedded* file, uint32_t count, EZeroInfo zeroing);
    // Frees the file's `count` highest segments, then cuts free segments off the
    // end. A damaged segment tree is logged as a warning and the record's count is
    // lowered all the same, so that a damaged file can still be thrown out.
    void DeallocateSegments(I_File_Embedded* file, uint32_t count, EZeroInfo zeroing);
    // Nothing for record index 0xFFFFFFFF.
    void DoThrowOutFile(I_File_Embedded* file, uint32_t recordIndex, EZeroInfo zeroing);
    // Adds one segment to a full map: the segment after the map moves to a new last
    // segment and its old place, zero-filled, becomes the map's.
    void IncreaseMapSize();
    // Copies segment `from` to `to`, zero-fills `from` when asked, moves its map
    // node and redirects every reference to it. `value` is not used.
    void MoveSegment(uint32_t from, uint32_t to, EZeroInfo zeroing, uint32_t value);
    // Cuts the free segments off the end of the volume file.
    void Truncate(EZeroInfo zeroing);
    // Redirects the last-used segment or the head node naming `from` of the first
    // live file that has one.
    void UpdateEmbeddedFiles(uint32_t from, uint32_t to);

    // For the collaborators.
    I_File* get_VolumeFile() const { return mFile.get(); }
    VolumeOnFileHeader* get_HeaderObject() const { return mHeader.get(); }
    FilesTableEmb* get_FilesTable() const { return mFilesTable.get(); }
    Cache* get_Cache() const { return mCache; }
    // The live embedded file at 1-based `index` of the list, not counted.
    I_File_Embedded* get_FileAt(uint32_t index) const { return mFiles.get_ItemAt(index); }
    void AddEmbeddedFile(I_File_Embedded* file) { mFiles.AddItem(file); }
    void RemoveEmbeddedFile(I_File_Embedded* file);
    uint64_t SegmentPosition(uint32_t segment) const;
    // A files-table record read from the volume: its segments must fit the volume,
    // its length its segments, and its head node must be a segment of an embedded
    // file (IsFileSegment; 0 only for a record without segments), else the volume is
    // damaged (ThrowDamaged).
    void CheckFileRecord(const FileRecord& record) const;
    // Whether volume segment `segment` can belong to an embedded file: it follows the
    // map and lies inside the volume file.
    bool IsFileSegment(uint32_t segment) const;
    // ThrowDamaged for a segment number read from the volume that IsFileSegment
    // refuses: `what` names where it was read; the number and the segments that it
    // may name follow.
    [[noreturn]] void ThrowOutsideFileSegments(String what, uint32_t segment) const;
    // The volume file holds what no volume written by the engine holds (cut short,
    // overwritten, or another database's file put in its place): xOSFileError
    // ERR_OS_FILE_DAMAGED (0x59514) with the volume's path and `what` is wrong.
    [[noreturn]] void ThrowDamaged(const String& what) const;

private:
    // The segment map and the files table's iterator, made at the first Create or
    // Open: a volume that is never opened (a database's temporary one, most often)
    // goes without them.
    void AttachMapAndFilesTable();
    // The bytes Open keeps of the volume file's head (I_File::KeepHead).
    uint32_t HeadToKeep() const;
    // Sets the header's open flag and writes it, for a journaled file only once the
    // session first changes a volume of the database.
    void MarkOpenAtFirstChange();
    // The file's length and the header's map and files table agree (Open).
    void CheckShape() const;
    // The write and the length change of an open file, run as a change (AsChange).
    void WriteOpenFile(I_File_Embedded* file, const char* buffer, uint64_t position, uint32_t count);
    void ChangeFileLength(I_File_Embedded* file, uint64_t length, EZeroInfo zeroingForAllocation,
                          EZeroInfo zeroingForRelease);
    // Runs a change of the volume; a failure that escapes it stops the database's
    // commits when the volume file is journaled, then passes on.
    template <class Change> void AsChange(const Change& change);
    // xInsufficientError ERR_INSUFFICIENT_DISKSPACE (0x53501) with the path and a
    // text saying that the volume's segment limit is reached.
    [[noreturn]] void RefuseAtSegmentLimit() const;
    // ThrowDamaged when `segment`, a free node found in the map (or the last segment
    // the map's growth would make), lies more than one past the end of the file.
    void CheckFreeSegment(uint64_t segment) const;
    // The path of the volume's location, empty without one.
    String get_PathText() const;
    [[noreturn]] void ThrowWithPath(uint32_t code) const;
    bool WantsZero(EZeroInfo zeroing, bool flag) const;
    // In pieces, so that no buffer of a whole (possibly huge) segment is needed.
    void WriteZeros(uint64_t position, uint64_t count);
    // xOSFileError ERR_OS_FILE (0x59000) with the path when the volume file takes
    // fewer bytes than given.
    void WriteAll(const char* buffer, uint64_t position, uint32_t count);
    // Calls `visit`(volume position, bytes done so far, piece) for each piece of the
    // file's bytes [position, position + count) that lies in one segment, in order;
    // returns the volume segment of the last piece (0 for a count of 0).
    template <class Visit> uint32_t ForEachPiece(I_File_Embedded* file, uint64_t position, uint32_t count, Visit visit);
    // Segment 0, from the map or a caller, is xInternalError ERR_INTERNAL_ERROR.
    static void CheckSegment(uint32_t segment);
    static I_File* FileOf(I_File_Embedded* file);
    void CheckOpen(I_File_Embedded* file) const;

    uint16_t mKind;
    smart_ptr<I_File> mFile;
    Cache* mCache;
    ArrayOfSimples<I_File_Embedded*> mFiles;
    bool mZeroAllocated = true;
    bool mZeroDeleted = false;
    smart_ptr<VolumeOnFileHeader> mHeader;
    smart_ptr<FilesTableEmb> mFilesTable;
    smart_ptr<SegmentMap_RBTree> mMap;
};

// A new volume of that kind over an unopened disk file whose location the caller
// sets, cached in qmx::gCache; reference count 0. With a journal the file is a
// JournaledFile of that journal, whose slot is the kind.
I_Volume* Create_VolumeOnFile(uint16_t kind, RollbackJournal* journal = nullptr);
// The same over a file in memory, without a page cache.
I_Volume* Create_VolumeOnRAM(uint16_t kind);

} // namespace qmx
