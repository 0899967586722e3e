// The passes of the BLOB field over all of its stored values: compression on and
// off, compaction of the segment file, diagnosis, the searches for NULL, the
// ciphers of the segment file and the upgrade of its files from format 2.4.
#include "engine/schema/fields/ZBlob.h"

#include <vector>

#include "base/errors/xException.h"
#include "base/io/Compressor.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/BitSetIterator.h"
#include "base/values/I_Value.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_DatabaseVolumes.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/FldStorage.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "engine/storage/volumes/SegmentFile.h"

namespace qmx
{

namespace
{

smart_ptr<I_File> FileUnder(const SegmentFile* file)
{
    return file ? file->get_FileStorage() : smart_ptr<I_File>();
}

constexpr uint16_t kFormat25 = 592;

I_File_Embedded* EmbeddedOf(const smart_ptr<I_File>& file)
{
    return file ? static_cast<I_File_Embedded*>(file->QueryInterface(IID_I_File_Embedded)) : nullptr;
}

} // namespace

// ---- Compression of every value ----

// Every record's chain is read whole in the old form, written as a new chain in the
// new form, put into the column, and only then freed, so a record never names a
// chain half rewritten. A record whose chain cannot be read or rewritten becomes
// NULL: a chain of the old form would not read under the new one.
void ZBlob::CompressAllRecords()
{
    const smart_ptr<I_Table> table = get_Table();
    const uint32_t count = table ? table->get_PhysicalRecordCount() : 0;
    const smart_ptr<I_Value> column = get_BlobValue()->Clone(false);
    for (uint32_t recId = 1; recId <= count; ++recId)
    {
        const uint32_t old = StoredFirstSegment(recId);
        if (old == 0)
            continue;
        uint32_t fresh = 0;
        try
        {
            const uint32_t size = CheckedSize(old, false);
            if (size == 0)
                continue; // an empty value stays uncompressed
            std::vector<char> bytes(size);
            mSegmentFile->ReadRecord(bytes.data(), size, old);
            writeCompressedData(bytes.data(), size, fresh);
        }
        catch (const xException&)
        {
            fresh = 0;
        }
        column->put_ULong(fresh);
        column->put_IsNull(fresh == 0);
        Field_Imp::WriteValue(recId, column);
        FreeChain(old);
    }
    if (table)
        table->Flush();
}

void ZBlob::DecompressAllRecords()
{
    const smart_ptr<I_Table> table = get_Table();
    const uint32_t count = table ? table->get_PhysicalRecordCount() : 0;
    const smart_ptr<I_Value> column = get_BlobValue()->Clone(false);
    for (uint32_t recId = 1; recId <= count; ++recId)
    {
        const uint32_t old = StoredFirstSegment(recId);
        if (old == 0)
            continue;
        uint32_t fresh = 0;
        try
        {
            if (mSegmentFile->get_RecordSize(old) == 0)
                continue;
            const uint32_t size = CheckedSize(old, true);
            std::vector<char> bytes(size);
            readCompressedData(old, bytes.data(), size);
            // A stream that ends early is a damaged value: the record becomes NULL.
            if (mCompressor->get_TotalUncompressed() == size)
            {
                fresh = mSegmentFile->WriteRecord(bytes.data(), size, 0);
                mSegmentFile->put_UncompressedSize(fresh, 0);
            }
        }
        catch (const xException&)
        {
            fresh = 0;
        }
        column->put_ULong(fresh);
        column->put_IsNull(fresh == 0);
        Field_Imp::WriteValue(recId, column);
        FreeChain(old);
    }
    if (table)
        table->Flush();
}

// ---- Compaction ----

bool ZBlob::Compact(uint32_t steps)
{
    if (!mSegmentFile)
        return true;
    uint32_t n = steps == 0 ? 1 : steps;
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Value> column = get_BlobValue()->Clone(false);
    for (;;)
    {
        uint32_t old = 0;
        const uint32_t moved = mSegmentFile->Compact(n, old);
        if (moved != old && old != 0)
        {
            // The one record that names the moved chain takes its new number; so do
            // the field's own references to it.
            const smart_ptr<BitSet> records = table ? table->SelectAllRecords() : smart_ptr<BitSet>();
            if (records)
            {
                BitSetIterator it(*records);
                for (uint32_t recId = it.FirstItem(); recId != 0; recId = it.NextItem())
                {
                    if (StoredFirstSegment(recId) != old)
                        continue;
                    column->put_ULong(moved);
                    column->put_IsNull(false);
                    Field_Imp::WriteValue(recId, column);
                    break;
                }
            }
            if (get_BlobNumber() == old)
                put_BlobNumber(moved);
            if (mUnsaved == old)
                mUnsaved = moved;
            const smart_ptr<I_Value>& previous = get_PrevValue();
            if (!previous->get_IsNull() && previous->get_ULong() == old)
                previous->put_ULong(moved);
        }
        if (n == 1 || mSegmentFile->get_IsCompact())
            break;
        --n;
    }
    return mSegmentFile->get_IsCompact();
}

// ---- Diagnosis ----

bool ZBlob::DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level)
{
    const bool common = Field_Imp::DiagnoseCommon(report, level);
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<BitSet> records = table ? table->SelectAllRecords() : smart_ptr<BitSet>();
    if (!mSegmentFile || !records || records->get_IsEmpty())
        return common;
    const bool write = report && level == kVerbose_VeryHigh;
    const uint32_t last = mSegmentFile->get_LastSegment();
    const smart_ptr<BitSet> used(new BitSet(last));
    const smart_ptr<I_Value> value = get_BlobValue()->Clone(false);
    bool unique = true;
    BitSetIterator it(*records);
    for (uint32_t recId = it.FirstItem(); recId != 0; recId = it.NextItem())
    {
        ZBlob::ReadValue(recId, value);
        const uint32_t first = value->get_IsNull() ? 0 : value->get_ULong();
        if (first == 0)
            continue;
        if (first > last)
        {
            if (write)
                report->put("First Segment ")
                    .put(first)
                    .put(" of record with RecID = ")
                    .put(recId)
                    .put(" is bigger of the last segment ")
                    .put(last)
                    .put("\n");
            return false;
        }
        if (used->Include(first))
        {
            if (write)
                report->put("\t.RecID: ").put(recId).put(". Segment: ").put(first).put(". already in use.\n");
            unique = false;
            continue;
        }
        used->Append(first);
    }
    const bool chains = mSegmentFile->Diagnose(report, level, used);
    return common && chains && unique;
}

// ---- Searches for NULL ----

smart_ptr<BitSet> ZBlob::FindNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    return FindNulls_WithExplain(selection, search, nullptr);
}

smart_ptr<BitSet> ZBlob::FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    return FindNotNulls_WithExplain(selection, search, nullptr);
}

smart_ptr<BitSet> ZBlob::FindNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch,
                                               Node_Explain* explain) const
{
    return FindNullsOrNot(selection, explain, true);
}

smart_ptr<BitSet> ZBlob::FindNotNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch,
                                                  Node_Explain* explain) const
{
    return FindNullsOrNot(selection, explain, false);
}

// Every record of the selection (every existing record without one) is read: NULL
// is a 0 in the column of a stored value; a calculated one has no column and is
// NULL when its value is (its text, not the number its text reads as). Null when
// none is found.
smart_ptr<BitSet> ZBlob::FindNullsOrNot(const smart_ptr<const BitSet>& selection, Node_Explain* explain,
                                        bool nulls) const
{
    const smart_ptr<Node_Explain> step = explain ? explain->MakeNewChild() : smart_ptr<Node_Explain>();
    if (step)
    {
        step->mKind = String(u"Field");
        step->mObject = get_Name();
        step->mStartTime = GetMiliseconds();
    }
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<const BitSet> visited = selection ? selection : smart_ptr<const BitSet>(table->SelectAllRecords());
    smart_ptr<BitSet> found;
    if (visited)
    {
        found = smart_ptr<BitSet>(new BitSet(table->get_PhysicalRecordCount()));
        const bool calculated = get_IsMethod();
        const smart_ptr<I_Value> value = (calculated ? get_Value() : get_BlobValue())->Clone(false);
        BitSetIterator it(*visited);
        for (uint32_t recId = it.FirstItem(); recId != 0; recId = it.NextItem())
        {
            if (calculated)
                ReadValue(recId, value);
            else
                ZBlob::ReadValue(recId, value);
            if (value->get_IsNull() == nulls)
                found->Append(recId);
        }
        if (found->get_IsEmpty())
            found = nullptr;
    }
    if (step)
    {
        step->mEndTime = GetMiliseconds();
        step->mAction = String(nulls ? u"FindNulls" : u"FindNotNulls");
        step->mRows = found ? found->get_Count() : 0;
        step->mRowsShown = true;
    }
    return found;
}

// ---- Ciphers of the segment file ----

void ZBlob::PropagateEncryptionAttributes()
{
    if (get_FldStorage() && mSegmentFile && !IsFormatBefore25())
        AssignEncryptionAttributes(FileUnder(mSegmentFile.get()), true);
}

// A pair handed down before the database's header was read is taken off again.
void ZBlob::KeepSegmentsPlainBefore25()
{
    if (!mSegmentFile || !IsFormatBefore25())
        return;
    if (I_File_Embedded* embedded = EmbeddedOf(FileUnder(mSegmentFile.get())))
    {
        embedded->SetEncryptor(smart_ptr<I_Encryptor>(), I_Encryptor::kEncrypt);
        embedded->SetEncryptor(smart_ptr<I_Encryptor>(), I_Encryptor::kDecrypt);
    }
}

bool ZBlob::IsFormatBefore25() const
{
    const smart_ptr<I_TableEx> table = get_TableEx();
    const smart_ptr<I_DatabaseEx> database = table ? table->get_DatabaseEx() : smart_ptr<I_DatabaseEx>();
    const smart_ptr<I_DatabaseStorage> storage = database ? database->get_Storage() : smart_ptr<I_DatabaseStorage>();
    const I_DatabaseVolumes* volumes = dynamic_cast<const I_DatabaseVolumes*>(storage.get());
    return volumes && volumes->get_FormatVersion() < kFormat25;
}

void ZBlob::ApplyEncryptionAttributes()
{
    if (!mSegmentFile)
        return;
    const smart_ptr<I_File> file = FileUnder(mSegmentFile.get());
    AssignEncryptionAttributes(file, false);
    if (I_File_Embedded* embedded = EmbeddedOf(file))
        embedded->ApplyEncryptionAttributes();
}

// ---- Upgrade of format 2.4 ----

void ZBlob::Convert_24_25()
{
    const FldStorage* storage = get_FldStorage().get();
    const smart_ptr<I_LogicalFile> column = storage ? storage->get_File() : smart_ptr<I_LogicalFile>();
    if (!column)
        return;
    Convert_24_25_Helper_(column->get_FileStorage(), true);
    if (!mSegmentFile)
        return;
    Convert_24_25_Helper_(FileUnder(mSegmentFile.get()), false);
    // The header is read again, now through the pair.
    mSegmentFile->Close();
    mSegmentFile->Open();
}

void ZBlob::Convert_24_25_Helper_(const smart_ptr<I_File>& file, bool toPlain)
{
    I_File_Embedded* embedded = EmbeddedOf(file);
    if (!embedded)
        return;
    // Pages cached so far hold what was read under the file's old pair; the rewrite
    // must read every page through the new decryptor, so they are written back and
    // dropped first.
    if (const smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file.get()))
        if (Cache* cache = aspect->get_Cache())
            cache->FreePagesOf(aspect.get(), true);
    // A file rereads every page through its decryptor and writes it back through
    // its encryptor.
    const smart_ptr<I_Encryptor> none;
    if (toPlain)
    {
        embedded->SetEncryptor(none, I_Encryptor::kEncrypt);
        embedded->SetEncryptor(get_Decryptor(), I_Encryptor::kDecrypt);
        embedded->ApplyEncryptionAttributes();
        embedded->SetEncryptor(none, I_Encryptor::kDecrypt);
    }
    else
    {
        embedded->SetEncryptor(get_Encryptor(), I_Encryptor::kEncrypt);
        embedded->SetEncryptor(none, I_Encryptor::kDecrypt);
        embedded->ApplyEncryptionAttributes();
        embedded->SetEncryptor(get_Decryptor(), I_Encryptor::kDecrypt);
    }
    embedded->put_EncryptionAttributesApplied(true);
}

} // namespace qmx
