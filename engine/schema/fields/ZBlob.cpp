/*
 * Keeps each value as the number of the first segment of a chain in a segment file; the record's
 * column holds only that number, and 0 means null. New data goes into a fresh chain at once, and
 * mUnsaved remembers it until WriteValue puts its number in the column. Until then a further
 * change, a read of another record or the destructor frees it, while the record's old chain stays
 * intact. Whether mCompressor is set decides if data is deflated on writing and inflated on
 * reading, so it must agree with how the chains were stored.
 */
#include "engine/schema/fields/ZBlob.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Compressor.h"
#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/BLOBStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/storage/volumes/SegmentFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kTypeBLOB = 23;
// The value mode of a change not yet saved. ReadValue and WriteValue set the mode back to 0.
constexpr EValueAccess kAccessKeepPrevious = static_cast<EValueAccess>(2);

// The compressor of a compressed field: zlib level 9 through a 32 KiB buffer.
constexpr int16_t kCompressionLevel = 9;
constexpr uint32_t kCompressorBuffer = 0x8000;
// Deflate never expands data more than 1032 times.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint32_t kErrDbReadOnly = 0x51503;   // ERR_DB_READ_ONLY

// Closes a file on every way out of a scope once it was opened.
class FileCloser
{
public:
    // The file is held by reference, so it must be declared before the closer: locals are
    // destroyed in reverse order, and the closer still needs it.
    explicit FileCloser(File_Posix& file) : mFile(file) {}
    ~FileCloser()
    {
        if (mFile.get_IsOpen())
            mFile.Close();
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    File_Posix& mFile;
};

} // namespace

// A size below the minimum, 0 included, is raised to it.
ZBlob::ZBlob(const String& name, uint32_t segmentSize)
    : Field_Imp(name), mSegmentSize(std::max(segmentSize, kMinSegmentSize))
{
}

ZBlob::~ZBlob()
{
    // A value written but never saved in a record gives its segments back. A
    // destructor cannot report that this failed: after a failed write of the database
    // the next Open rolls the segments back anyway, and the files of a table whose
    // creation failed hold none to free.
    if (get_Record())
    {
        try
        {
            FreeUnsaved();
        }
        catch (...)
        {
        }
    }
    // The segment file is let go only after FreeUnsaved, which deletes through it.
    mCompressor = nullptr;
    mSegmentFile = nullptr;
}

const INTERFACE_ITEM* ZBlob::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_FldBlob, OffsetOf<I_FldBlob>(this)},
                                           {0, 0}};
    return table;
}

// ---- Creation ----

void ZBlob::FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                         smart_ptr<const I_PropertyContainer> properties)
{
    // The storage must exist once the base returns, since its flags are set below without a test.
    Field_Imp::FinishCreate(table, type, flags, properties);
    // A compressor that is already there means the field was set up as compressed before, and
    // nothing is done again.
    if ((flags & kFldCompressed) && !mCompressor)
    {
        MakeCompressor();
        get_FldStorage()->put_Flags(kFldCompressed);
        // Records are rewritten only in a database that is open and past its opening.
        if (IsLiveDatabase())
            CompressAllRecords();
    }
}

// The container must not be null. The size is raised to the minimum, or ignored once the segment
// file exists.
void ZBlob::ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties)
{
    if (const smart_ptr<I_Property> size = properties->get_Property(String("segmentSize")))
        put_SegmentSize(static_cast<uint32_t>(size->get_Long()));
}

void ZBlob::MakeNewStorage(uint16_t flags)
{
    // A storage already in place is kept, with whatever files it holds.
    if (!get_FldStorage())
        put_Storage(smart_ptr<FldStorage>(new BLOBStorage(this, get_OwnerTableStorage().get(), flags)));
}

void ZBlob::MakeNewFiles(bool creating)
{
    Field_Imp::MakeNewFiles(creating);
    const BLOBStorage* storage = dynamic_cast<const BLOBStorage*>(get_FldStorage().get());
    // The storage has its segment file only after the base made the files. With no storage, or one
    // of another kind, the cast gives null and the field has no segment file.
    mSegmentFile = smart_ptr<SegmentFile>(storage ? storage->get_SegmentFile() : nullptr);
    KeepSegmentsPlainBefore25();
}

// The clone works on the same segment file and compressor as its source. mUnsaved is not copied,
// so the source alone stays answerable for freeing its unsaved chain.
void ZBlob::InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table)
{
    Field_Imp::InitCloned(source, table);
    const ZBlob& original = dynamic_cast<const ZBlob&>(*source);
    mSegmentSize = original.mSegmentSize;
    mSegmentFile = original.mSegmentFile;
    mCompressor = original.mCompressor;
}

void ZBlob::InitClonedValues(const Field_Imp&)
{
    // The clone gets a fresh segment number of its own, not the source's current one.
    const smart_ptr<I_Value> value(internal::CreateValue(kTypeBLOB, kFldNullable));
    put_OwnValue(value);
}

void ZBlob::OnDatabaseDestroy()
{
    // The unsaved chain is forgotten, not freed, as its file goes with the database. With the file
    // pointer null, a later FreeChain does nothing.
    mSegmentFile = nullptr;
    mUnsaved = 0;
    put_IsDirty(false);
    Field_Imp::OnDatabaseDestroy();
}

smart_ptr<I_PropertyContainer> ZBlob::get_Properties() const
{
    const smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    return properties;
}

// A field without a table, or a table without a database, counts as not live. The opening phase is
// left out so that loading a field neither converts its records nor writes its catalogue items.
bool ZBlob::IsLiveDatabase() const
{
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
    return database && database->get_IsOpen() && !get_DbOpening();
}

void ZBlob::MakeCompressor()
{
    mCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kCompressionLevel, kCompressorBuffer));
}

// ---- Settings ----

void ZBlob::put_SegmentSize(uint32_t size)
{
    // Once the segment file exists its segment size is settled, so a later call is ignored without
    // an error.
    if (mSegmentFile)
        return;
    mSegmentSize = std::max(size, kMinSegmentSize);
    WriteItem(kSysItem_Segment, static_cast<int32_t>(mSegmentSize));
}

void ZBlob::put_Compressed(bool compressed)
{
    // The compressor's presence is the field's compressed state; asking for the state it already
    // has converts nothing.
    if (compressed == static_cast<bool>(mCompressor))
        return;
    if (compressed)
    {
        MakeCompressor();
        CompressAllRecords();
        get_FldStorage()->put_Flags(kFldCompressed);
    }
    else
    {
        // The compressor is dropped only after the records are converted, because readData
        // inflates only while it is set.
        DecompressAllRecords();
        mCompressor = nullptr;
        get_FldStorage()->ClearFlags(kFldCompressed);
    }
    if (IsLiveDatabase())
        WriteFlagItem(kSysItem_Compressed, compressed);
}

// ---- The value ----

uint32_t ZBlob::get_BlobNumber() const
{
    // Null reads as 0, so the callers can test the number alone for "no chain".
    const smart_ptr<I_Value> value = get_BlobValue();
    return value->get_IsNull() ? 0 : value->get_ULong();
}

// Number and null state change together: 0 makes the value null and any other number makes it not
// null.
void ZBlob::put_BlobNumber(uint32_t first)
{
    const smart_ptr<I_Value> value = get_BlobValue();
    value->put_ULong(first);
    value->put_IsNull(first == 0);
}

uint32_t ZBlob::get_FirstSegment() const
{
    return get_BlobNumber();
}

// For a compressed field this is the inflated size, which is the buffer size a reader must
// provide.
uint32_t ZBlob::get_DataSize() const
{
    return get_BLOBSize(get_BlobNumber());
}

// A null value has no chain whose header could take the size, so the call does nothing.
void ZBlob::put_DataSize(uint32_t size)
{
    const uint32_t first = get_BlobNumber();
    if (first != 0)
        mSegmentFile->put_RecordSize(first, size);
}

uint32_t ZBlob::get_BLOBSize(uint32_t first) const
{
    return first == 0 ? 0 : CheckedSize(first, static_cast<bool>(mCompressor));
}

uint32_t ZBlob::CheckedSize(uint32_t first, bool inflated) const
{
    // Sizes come from the chain's header: callers allocate them, so a size the file
    // cannot hold (or, compressed, one deflate cannot reach from the stored bytes) is
    // a damaged chain, never an allocation.
    // The record names the chain: one that begins past the file's segments was
    // written into another BLOB file than this one (another database's, or one cut
    // short).
    const uint32_t last = mSegmentFile->get_LastSegment();
    // Builds the message around the segment number and the file's segment count, such as "a
    // value's chain at segment 900 lies past the file's 500 segments".
    const auto damaged = [&](const char* wrong)
    {
        String what("a value's chain at segment ");
        what.addUInt(first);
        what += wrong;
        what.addUInt(last);
        what += " segments";
        mSegmentFile->ThrowDamaged(what);
    };
    // This comes before the sizes are read, as they are looked up at that very segment.
    if (first > last)
        damaged(" lies past the file's ");
    const uint32_t stored = mSegmentFile->get_RecordSize(first);
    // The product is taken in 64 bits, since a large file's room can pass what a u32 holds. 10
    // segments of 100 payload bytes give a room of 1000.
    const uint64_t room = uint64_t(last) * mSegmentFile->get_PayloadSize();
    // An empty chain has size 0 without its uncompressed size being asked for.
    const uint32_t size = inflated && stored != 0 ? mSegmentFile->get_UncompressedSize(first) : stored;
    // The added ratio leaves slack for tiny chains: 10 stored bytes may inflate to at most 10 *
    // 1032 + 1032 = 11352. For plain data the size equals the stored one, so only the room test
    // can fail.
    if (stored > room || uint64_t(size) > uint64_t(stored) * kMaxDeflateRatio + kMaxDeflateRatio)
        damaged(" gives a size that cannot fit the file's ");
    return size;
}

void ZBlob::CopyValueIntoPrev()
{
    // Only the first change since the field was clean is recorded. A later one would overwrite the
    // record's original number with that of an intermediate value.
    if (get_IsDirty())
        return;
    mPrevRecID = get_RecID();
    if (mPrevRecID != 0)
        get_PrevValue()->Assign(*get_BlobValue());
}

// Chain 0 and a field without a segment file are accepted and ignored, so callers need not test
// for them.
void ZBlob::FreeChain(uint32_t first)
{
    if (first != 0 && mSegmentFile)
        mSegmentFile->DeleteRecord(first);
}

void ZBlob::FreeUnsaved()
{
    const uint32_t unsaved = mUnsaved;
    // Cleared before the delete, so that if DeleteRecord throws, the destructor or a later change
    // does not free the same chain twice.
    mUnsaved = 0;
    FreeChain(unsaved);
}

void ZBlob::put_IsNull(bool isNull, EValueAccess access)
{
    // The null state is already as asked, so only the mode changes and no chain is touched.
    if (get_BlobValue()->get_IsNull() == isNull)
    {
        put_ValueMode(access);
        return;
    }
    // A null value cannot be made not null by itself, as there is no data for it to name; writing
    // data does that.
    if (!isNull)
        return;
    // An unsaved chain belongs to no record and can go now. A chain the record holds stays until
    // WriteValue has replaced the reference in the column.
    if (mUnsaved != 0)
        FreeUnsaved();
    else if (access == kAccessKeepPrevious)
        CopyValueIntoPrev();
    put_BlobNumber(0);
    put_IsDirty(true);
    put_ValueMode(access);
}

void ZBlob::AssignDefault()
{
    // The qualified name calls this class's version directly, even when a derived class overrides
    // put_IsNull.
    ZBlob::put_IsNull(true, kAccessKeepPrevious);
}

void ZBlob::Assign(const I_Field& source)
{
    // Another BLOB-family field gives its data: its value is only a segment number.
    if (const I_FldBlob* blob = static_cast<const I_FldBlob*>(source.QueryInterface(IID_I_FldBlob)))
    {
        if (source.get_IsNull())
        {
            DeleteData();
            return;
        }
        // The data is read out whole before WriteData runs, because WriteData frees this field's
        // unsaved chain, which is the source's own when a field is assigned to itself.
        std::vector<char> bytes(blob->get_DataSize());
        if (!bytes.empty())
            blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return;
    }
    const smart_ptr<I_Value> value = source.get_Value();
    if (!value || value->get_IsNull())
    {
        DeleteData();
        return;
    }
    WriteData(reinterpret_cast<const char*>(value->begin()), value->get_ByteLength());
}

void ZBlob::DeleteData()
{
    if (mUnsaved != 0)
        FreeUnsaved();
    else
        CopyValueIntoPrev();
    // The dirty flag and the number change only after CopyValueIntoPrev, which does nothing on a
    // dirty field and copies the number still in place.
    put_IsDirty(true);
    put_BlobNumber(0);
    put_ValueMode(kAccessKeepPrevious);
}

// ---- Data ----

void ZBlob::PreWriteData()
{
    // A null value has no chain to free and no number to remember.
    if (get_BlobNumber() == 0)
        return;
    if (mUnsaved != 0)
        FreeUnsaved();
    else
        CopyValueIntoPrev();
}

void ZBlob::WriteNewData(const char* data, uint32_t size)
{
    const smart_ptr<I_TableEx> table = get_TableEx();
    const smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : smart_ptr<I_TableStorage>();
    // Refused before PreWriteData, so a read-only table loses neither the current value nor its
    // unsaved chain.
    if (storage && storage->get_IsReadOnly())
        throw xDBError(kErrDbReadOnly);
    PreWriteData();
    const uint32_t first = writeData(data, size);
    // From here the field owns the chain until WriteValue hands it to a record.
    mUnsaved = first;
    put_BlobNumber(first);
    put_ValueMode(kAccessKeepPrevious);
    put_IsDirty(true);
}

void ZBlob::WriteData(const char* data, uint32_t size)
{
    // The key check sits here and not in WriteNewData because FromFile makes it earlier, before it
    // reads its file.
    CheckEncryptionKey_();
    WriteNewData(data, size);
}

uint32_t ZBlob::writeData(const char* data, uint32_t size)
{
    uint32_t first = 0;
    // Empty data goes to WriteRecord even in a compressed field: the compressor would yield no
    // chain, and 0 is the number of a null value.
    if (size != 0 && mCompressor)
        writeCompressedData(data, size, first);
    else
        first = mSegmentFile->WriteRecord(data, size, 0);
    return first;
}

// Returns the stored, compressed byte count and gives the chain through first. On entry first must
// be 0: any other chain would be written over, and freed if an error occurs.
uint32_t ZBlob::writeCompressedData(const char* data, uint32_t size, uint32_t& first)
{
    if (size == 0)
        return 0;
    uint32_t total = 0;
    mCompressor->PrepareCompress(data, size);
    try
    {
        // Each filled buffer is appended to the chain at once, so the compressed form
        // is never held whole in memory.
        for (uint32_t n = mCompressor->Compress(); n != 0; n = mCompressor->Compress())
        {
            // The first call begins a chain, as first is 0, and later ones continue it at offset
            // total. Data deflated to 40000 bytes through a 32768-byte buffer goes as 32768 bytes
            // at offset 0 and 7232 at offset 32768.
            first = mSegmentFile->WriteRecord(reinterpret_cast<const char*>(mCompressor->get_Buffer()), n, first,
                                              total);
            total += n;
            mCompressor->ResetBuffer(true);
        }
        // The chain's own record size is the compressed one, so the original size is kept beside
        // it; get_BLOBSize needs it to size a reader's buffer.
        mSegmentFile->put_UncompressedSize(first, size);
    }
    catch (...)
    {
        mCompressor->FinalizeCompress();
        // A chain begun here is no one's.
        FreeChain(first);
        // The caller must not be left with the number of a chain that was just freed.
        first = 0;
        throw;
    }
    mCompressor->FinalizeCompress();
    return total;
}

uint32_t ZBlob::ReadData(char* buffer, uint32_t size) const
{
    return readData(get_BlobNumber(), buffer, size);
}

uint32_t ZBlob::readData(uint32_t first, char* buffer, uint32_t size) const
{
    // A null value leaves the buffer untouched and reports 0 bytes; otherwise the result is the
    // size asked for.
    if (first == 0)
        return 0;
    if (mCompressor)
        readCompressedData(first, buffer, size);
    else
        mSegmentFile->ReadRecord(buffer, size, first);
    return size;
}

void ZBlob::readCompressedData(uint32_t first, char* buffer, uint32_t size) const
{
    // The loop below runs over the compressed length, while size is the room for the inflated
    // data.
    const uint32_t stored = mSegmentFile->get_RecordSize(first);
    if (stored == 0)
        return;
    mCompressor->PrepareUncompress(buffer, size);
    try
    {
        uint32_t offset = 0;
        for (uint32_t remaining = stored; remaining != 0;)
        {
            const uint32_t piece = std::min(remaining, mCompressor->get_BufferSize());
            mSegmentFile->ReadRecord(reinterpret_cast<char*>(mCompressor->get_Buffer()), piece, first, offset);
            // The piece must be used up before the next turn, which reads into the same buffer.
            mCompressor->Uncompress(piece);
            mCompressor->ResetBuffer(false);
            remaining -= piece;
            offset += piece;
        }
    }
    catch (...)
    {
        mCompressor->FinalizeUncompress();
        throw;
    }
    mCompressor->FinalizeUncompress();
}

// Copies the stored bytes as they are, so a compressed chain is neither inflated nor deflated
// again.
uint32_t ZBlob::CloneBlobData(uint32_t first)
{
    const uint32_t size = mSegmentFile->get_RecordSize(first);
    // An empty value also gets a chain of its own; sharing one would let the deletion of one
    // record free the other's.
    if (size == 0)
        return mSegmentFile->WriteRecord(nullptr, 0, 0);
    const uint32_t piece = std::min(size, mSegmentSize);
    std::vector<char> buffer(piece);
    uint32_t copy = 0;
    try
    {
        for (uint32_t offset = 0; offset < size; offset += piece)
        {
            // The last piece may be short: 10000 bytes in pieces of 4096 are copied as 4096, 4096
            // and 1808.
            const uint32_t n = std::min(piece, size - offset);
            mSegmentFile->ReadRecord(buffer.data(), n, first, offset);
            copy = mSegmentFile->WriteRecord(buffer.data(), n, copy, offset);
        }
        // Without this the copy of a compressed chain would lack the size its reader allocates.
        mSegmentFile->put_UncompressedSize(copy, mSegmentFile->get_UncompressedSize(first));
    }
    catch (...)
    {
        FreeChain(copy);
        throw;
    }
    return copy;
}

// ---- Records ----

uint32_t ZBlob::StoredFirstSegment(uint32_t recId) const
{
    const smart_ptr<FldStorage>& storage = get_FldStorage();
    const smart_ptr<I_LogicalFile> column = storage ? storage->get_File() : smart_ptr<I_LogicalFile>();
    // Record ids start at 1 and each takes 4 bytes, so record 5 needs a column of 20 bytes. With
    // only 16 there, the record has no entry yet and 0 is returned.
    if (recId == 0 || !column || uint64_t(recId) * 4 > column->get_Length())
        return 0;
    // Read into a clone, so the field's current value, perhaps changed and unsaved, is not
    // disturbed.
    const smart_ptr<I_Value> probe = get_BlobValue()->Clone(false);
    Field_Imp::ReadValue(recId, probe);
    return probe->get_ULong();
}

void ZBlob::WriteNullAt(uint32_t recId)
{
    const smart_ptr<I_Value> null = get_BlobValue()->Clone(false);
    null->put_ULong(0);
    null->put_IsNull(true);
    // The base's version is named because this class's own overload for a given value does not
    // write to the column.
    Field_Imp::WriteValue(recId, null);
}

void ZBlob::ReadValue(uint32_t recId)
{
    // The current value is about to be overwritten, and with it the last use of an unsaved chain.
    FreeUnsaved();
    const smart_ptr<I_Value> value = get_BlobValue();
    get_StorageMaster()->ReadValue(recId, value);
    // The null state is derived from the number in the column, where 0 stands for null.
    value->put_IsNull(value->get_ULong() == 0);
    put_ValueMode(0);
    get_PrevValue()->Assign(*value);
    mPrevRecID = recId;
    get_Statistics()->Increment(Field_Statistics::kReadValue);
}

// Fills only the caller's value: the field's current and previous values and its unsaved chain
// stay as they are.
void ZBlob::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const
{
    get_StorageMaster()->ReadValue(recId, value);
    value->put_IsNull(value->get_ULong() == 0);
    const_cast<ZBlob*>(this)->get_Statistics()->Increment(Field_Statistics::kReadValue);
}

void ZBlob::WriteValue(uint32_t recId)
{
    CheckEncryptionKey_();
    // Fetched before the column is overwritten, as this is the only way to find the chain that
    // must be freed afterwards.
    const uint32_t stored = StoredFirstSegment(recId);
    uint32_t first = get_BlobNumber();
    // A value that is neither this change's chain nor the record's own names another
    // record's chain: the record gets a copy.
    if (first != 0 && first != mUnsaved && first != stored)
    {
        // If the record holds chain 12 and the value names chain 30 of another record, a copy, say
        // 45, goes into the column and 12 is freed below, while 30 stays with its own record.
        first = CloneBlobData(first);
        mUnsaved = first;
        put_BlobNumber(first);
    }
    get_StorageMaster()->WriteValue(recId, get_BlobValue());
    // The chain now belongs to the record, so a later FreeUnsaved must not touch it.
    mUnsaved = 0;
    // Only now, with the new reference in the column, the chain it held goes.
    if (stored != 0 && stored != first)
        FreeChain(stored);
    // The previous value may name the chain just freed, so it is emptied.
    const smart_ptr<I_Value>& previous = get_PrevValue();
    previous->put_ULong(0);
    previous->put_IsNull(true);
    mPrevRecID = 0;
    put_ValueMode(0);
    get_Statistics()->Increment(Field_Statistics::kWriteValue);
}

void ZBlob::WriteValue(uint32_t, const smart_ptr<I_Value>&)
{
    CheckEncryptionKey_();
}

void ZBlob::DeleteBLOBOfRecord(uint32_t recId)
{
    // The number is read and its chain freed before the null is written, which wipes the number
    // from the column.
    FreeChain(StoredFirstSegment(recId));
    WriteNullAt(recId);
}

void ZBlob::OnDeleteRecord(uint32_t recId)
{
    if (recId != get_RecID())
    {
        DeleteBLOBOfRecord(recId);
        return;
    }
    // For the current record the values in memory are emptied too, since they may name the chain
    // about to be freed, and a later WriteValue would take it for live data.
    FreeUnsaved();
    const smart_ptr<I_Value>& previous = get_PrevValue();
    previous->put_ULong(0);
    previous->put_IsNull(true);
    mPrevRecID = 0;
    put_BlobNumber(0);
    DeleteBLOBOfRecord(recId);
}

void ZBlob::UndoInsert(uint32_t recId)
{
    const uint32_t stored = StoredFirstSegment(recId);
    if (stored != 0)
    {
        // WriteValue had passed the chain to the record. If the field still shows it, the field
        // takes it back as unsaved, so the user's data survives and can be saved again. With chain
        // 20 in both places, mUnsaved becomes 20 and the column gets null.
        if (stored == get_BlobNumber() && mUnsaved == 0)
            mUnsaved = stored;
        else if (stored != mUnsaved)
            FreeChain(stored);
    }
    WriteNullAt(recId);
    put_ValueMode(kAccessKeepPrevious);
}

void ZBlob::UndoDelete(uint32_t recId)
{
    if (get_BlobNumber() == recId)
        return;
    FreeUnsaved();
    put_BlobNumber(0);
    WriteNullAt(recId);
    put_ValueMode(kAccessKeepPrevious);
}

// ---- Files ----

void ZBlob::FromFile(smart_ptr<I_Disk_Location> location)
{
    // A missing key is reported before the file is opened or read.
    CheckEncryptionKey_();
    std::vector<char> bytes;
    {
        // The inner scope closes the file before the database is written to.
        File_Posix file;
        file.put_Location(smart_ptr<I_Location>(location.get()));
        file.Open();
        const FileCloser closer(file);
        const uint64_t length = file.get_Length();
        // A value's length is a u32: a larger file cannot be held.
        if (length > UINT32_MAX)
            throw xFieldError(0x80511, get_Name().c_str());
        bytes.resize(static_cast<size_t>(length));
        if (!bytes.empty())
            file.Read(bytes.data(), uint64_t(0), static_cast<uint32_t>(length));
    }
    WriteNewData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void ZBlob::ToFile(smart_ptr<I_Disk_Location> location)
{
    // An export never replaces a file that is there.
    if (location && location->get_Exists())
        throw xOSFileError(static_cast<uint32_t>(EEXIST));
    File_Posix file;
    file.put_Location(smart_ptr<I_Location>(location.get()));
    // Created before the value is looked at, so a null or empty value gives an empty file.
    file.Create();
    const FileCloser closer(file);
    const uint32_t first = get_BlobNumber();
    // This size has passed the checks on the chain's header, so the allocation below is bounded by
    // what the segment file can hold.
    const uint32_t size = get_BLOBSize(first);
    if (size == 0)
        return;
    std::vector<char> bytes(size);
    readData(first, bytes.data(), size);
    file.Write(bytes.data(), uint64_t(0), size);
}

void ZBlob::Dump(const smart_ptr<I_OStream>& stream)
{
    // Before the files are made there is nothing to dump.
    if (mSegmentFile)
        mSegmentFile->Dump(stream);
}

// ---- Catalogue ----

void ZBlob::WriteProperties()
{
    // The test covers the base's items too, so either the whole set is written or none of it.
    if (!CanWriteItems())
        return;
    Field_Imp::WriteProperties();
    WriteItem(kSysItem_Segment, static_cast<int32_t>(mSegmentSize));
    WriteFlagItem(kSysItem_Compressed, CheckFlags(kFldCompressed));
}

void ZBlob::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    // The size goes first: the files made while the base reads its items take it.
    const smart_ptr<I_SchemaStorable> self = AsStorable();
    bool found = false;
    const int32_t segment = schema->GetPropertyAsLong(self, kSysItem_Segment, &found);
    // Without the item, the size from the constructor stays.
    if (found)
        mSegmentSize = static_cast<uint32_t>(segment);
    Field_Imp::ReadProperties();
    // The flag and compressor are set directly, not through put_Compressed, which would compress
    // records that are already stored compressed. This follows the base's reading because the
    // storage must exist.
    if (schema->GetPropertyAsLong(self, kSysItem_Compressed, nullptr) != 0)
    {
        get_FldStorage()->put_Flags(kFldCompressed);
        if (!mCompressor)
            MakeCompressor();
    }
}

} // namespace qmx
