/*
 * Keeps a boolean column as one bit a record and answers searches on it with bit sets. FindValue
 * loads the column's bits, or evaluates a calculated field record by record, and then takes out
 * missing and NULL records; FindNotValue, FindValueAsArraySet and the counting form of ValueExists
 * all rest on it. A bare existence test on a stored column scans the file block by block instead
 * and stops at the first match. The bit file is reached through the storage that MakeNewStorage
 * creates. Convert_23_24 packs a column of one byte a record into bits and puts the new file in
 * the old one's place, going back to the old file on failure.
 */
#include "engine/schema/fields/ZBoolean.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/FldStorage_Bool.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/volumes/FilesTableEmb.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// File-iterator kind of every field file: read-write.
constexpr uint32_t kReadWriteIterator = 1;
// The blocks in which whole columns are read.
constexpr uint32_t kBlock = 4096;
// The field-ID part of the name a new column has until it is installed.
constexpr uint16_t kProvisionalNumber = 0xFFFF;
// The kind part of the name the old column has while the new one takes its name: a
// kind no file of the table has.
constexpr int16_t kSpareKind = -1;

smart_ptr<I_File_Embedded> EmbeddedOf(const smart_ptr<I_LogicalFile>& file)
{
    return smart_ptr<I_File_Embedded>(file->get_FileStorage());
}

// Renames an embedded file; a file that is not embedded has no name to change.
void Rename(const smart_ptr<I_LogicalFile>& file, uint64_t name)
{
    const smart_ptr<I_File_Embedded> embedded = EmbeddedOf(file);
    if (embedded && !embedded->put_NumericName(name))
        throw xInternalError(kErrInternalError, "ZBoolean::Convert_23_24 (rename)");
}

// A null set and an index past the set's array both read as 0, so the scan below can treat a
// missing NULL set, or one shorter than the column, as "no NULL here".
uint8_t ByteAt(const BitSet* set, uint32_t index)
{
    return set && index < set->get_BytesInArray() ? set->get_ArrayPtr()[index] : 0;
}

} // namespace

ZBoolean::ZBoolean(const String& name) : Field_Imp(name) {}

ZBoolean::~ZBoolean() = default;

const INTERFACE_ITEM* ZBoolean::GetInterfaceTable() const
{
    // Built once, on the first call. The entries are offsets within the object, not addresses, so
    // the one table serves later objects too; the zero pair ends it.
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

// ---- Storage ----

void ZBoolean::MakeNewStorage(uint16_t flags)
{
    // A storage that is already there is kept, with its file; the flags of a second call have no
    // effect.
    if (get_FldStorage())
        return;
    put_Storage(smart_ptr<FldStorage>(new FldStorage_Bool(this, get_OwnerTableStorage().get(), flags)));
}

// Null until a storage exists; the searches then take the column as all zero bits or go through
// FindValue.
FileOfBits* ZBoolean::get_BitFile() const
{
    const smart_ptr<FldStorage>& storage = get_FldStorage();
    return storage ? storage->get_BitFile() : nullptr;
}

// ---- Searches ----

smart_ptr<BitSet> ZBoolean::EvaluateAll(uint32_t count, const smart_ptr<BitSet>& existing) const
{
    const smart_ptr<BitSet> found(new BitSet(count));
    // Records are read into a clone, so the field's own current value is not disturbed by the
    // search.
    const smart_ptr<I_Value> value = get_Value()->Clone(false);
    const smart_ptr<SetIterator> it = existing->get_Iterator();
    for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
    {
        ReadValue(id, value);
        // A NULL result is left out here just like false; FindValue has to subtract the NULLs
        // itself once it inverts the set.
        if (!value->get_IsNull() && value->get_Boolean())
            found->Append(id);
    }
    return found;
}

// Builds the set of true records first and derives the answer from it. A table without record
// slots gives null, one with slots but no existing records an empty set, so callers must handle
// both.
smart_ptr<BitSet> ZBoolean::FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                      ESearch) const
{
    const smart_ptr<I_Table> table = get_Table();
    const uint32_t count = table ? table->get_PhysicalRecordCount() : 0;
    if (count == 0)
        return smart_ptr<BitSet>();
    const smart_ptr<BitSet> existing = table->SelectAllRecords();
    if (!existing)
        return smart_ptr<BitSet>(new BitSet(count));

    smart_ptr<BitSet> found;
    if (get_IsMethod())
    {
        found = EvaluateAll(count, existing);
    }
    else
    {
        found = smart_ptr<BitSet>(new BitSet(count));
        if (FileOfBits* bits = get_BitFile())
        {
            // Rounded up to whole bytes: 10 records need (10 + 7) / 8 = 2. A file shorter than
            // that is read only to its end, and the records beyond it keep 0 bits, that is false.
            const uint32_t bytes = std::min((count + 7) / 8, bits->get_DataLength());
            if (bytes != 0)
                bits->Read(reinterpret_cast<char*>(found->get_ArrayPtr()), uint64_t(0), bytes);
        }
    }
    // Inverting turns on every clear bit, including those of deleted records and NULLs, so the two
    // subtractions below must come after it.
    if (!value->get_Boolean())
        found->Invert();
    found->Intersection(*existing);
    if (const smart_ptr<BitSet> nulls = get_StorageMaster()->FindNulls())
        found->Difference(*nulls);
    if (selection)
        found->Intersection(*selection);
    return found;
}

// With two values, "not true" is a search for false. NULL records are in neither answer, because
// FindValue removes them for both values.
smart_ptr<BitSet> ZBoolean::FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                         ESearch search) const
{
    const smart_ptr<I_Value> opposite = value->Clone(true);
    opposite->put_Boolean(!value->get_Boolean());
    return FindValue(smart_ptr<const I_Value>(opposite.get()), selection, search);
}

smart_ptr<ArraySet> ZBoolean::FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                                  uint32_t limit, ESearch search) const
{
    const smart_ptr<BitSet> found = FindValue(value, selection, search);
    return found ? smart_ptr<ArraySet>(new ArraySet(*found, limit)) : smart_ptr<ArraySet>();
}

bool ZBoolean::ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                           ESearch) const
{
    if (selection || count)
        return ValueExists_SomeRecords(value, selection, count);
    return ValueExists_AllRecords(*value);
}

bool ZBoolean::ValueExists_SomeRecords(const smart_ptr<const I_Value>& value, const smart_ptr<BitSet>& selection,
                                       uint32_t* count) const
{
    // FindValue ignores its search argument, so the 0 passed here selects nothing.
    const smart_ptr<BitSet> found = FindValue(value, smart_ptr<const BitSet>(selection.get()), static_cast<ESearch>(0));
    const uint32_t n = found ? found->get_Count() : 0;
    // The count is written also when nothing is found, as 0.
    if (count)
        *count = n;
    return n != 0;
}

// Compares the column with the value a byte, that is eight records, at a time, without building a
// result set. A calculated field or a missing bit file has no bytes to scan and goes through
// FindValue.
bool ZBoolean::ValueExists_AllRecords(const I_Value& value) const
{
    const smart_ptr<I_Table> table = get_Table();
    const uint32_t count = table ? table->get_PhysicalRecordCount() : 0;
    if (count == 0)
        return false;
    FileOfBits* bits = get_BitFile();
    if (get_IsMethod() || !bits)
    {
        const smart_ptr<BitSet> found = FindValue(smart_ptr<const I_Value>(&value), smart_ptr<const BitSet>(),
                                                  static_cast<ESearch>(0));
        return found && !found->get_IsEmpty();
    }
    const smart_ptr<BitSet> existing = table->SelectAllRecords();
    if (!existing)
        return false;
    // Plain copies: a constant set has no buffer to read bytes from.
    const BitSet records(*existing);
    const smart_ptr<BitSet> nullSet = get_StorageMaster()->FindNulls();
    const smart_ptr<BitSet> nulls = nullSet ? smart_ptr<BitSet>(new BitSet(*nullSet)) : smart_ptr<BitSet>();

    // A record counts when it exists and is not NULL; the bits past the last record
    // slot count for nothing.
    const uint8_t test = value.get_Boolean() ? 0x00 : 0xFF;
    const uint32_t bytes = (count + 7) / 8;
    // Keeps only the bits of real record slots in the last byte: for 10 records, 10 % 8 = 2 gives
    // (1 << 2) - 1 = 0x03. A multiple of 8 fills the byte, hence 0xFF.
    const uint8_t lastMask = count % 8 == 0 ? 0xFF : static_cast<uint8_t>((1u << (count % 8)) - 1);
    uint8_t buffer[kBlock];
    for (uint32_t done = 0; done < bytes;)
    {
        const uint32_t piece = std::min(bytes - done, kBlock);
        // Cleared for each piece, so bytes the read does not fill count as false and not as
        // leftovers of the previous piece.
        std::memset(buffer, 0, piece);
        bits->Read(reinterpret_cast<char*>(buffer), uint64_t(done), piece);
        for (uint32_t i = 0; i < piece; ++i)
        {
            const uint32_t index = done + i;
            uint8_t mask = static_cast<uint8_t>(ByteAt(&records, index) & ~ByteAt(nulls.get(), index));
            if (index == bytes - 1)
                mask &= lastMask;
            // The XOR sets a bit where the record holds the wanted value: searching false, buffer
            // 0x05 ^ 0xFF = 0xFA, so bits 0 and 2 drop out. The mask then removes missing and NULL
            // records.
            if ((buffer[i] ^ test) & mask)
                return true;
        }
        done += piece;
    }
    return false;
}

// ---- Upgrade of a byte column to bits ----

void ZBoolean::Convert_23_24()
{
    // The field must already have its storage, of the bit kind; the reference cast throws for any
    // other.
    FldStorage_Bool& storage = dynamic_cast<FldStorage_Bool&>(*get_FldStorage());
    // This reference keeps the old file object alive after the storage has switched to the new
    // one, until it is thrown out at the end.
    const smart_ptr<FileOfBits> old = storage.get_BitFile();
    const smart_ptr<I_TableEx> table = get_TableEx();
    const smart_ptr<I_TableStorage> tableStorage = get_OwnerTableStorage();
    if (!old || !table || !tableStorage)
        return;
    const smart_ptr<I_File> file =
        tableStorage->MakeNewFile(kEmbFile_Table, kProvisionalNumber, kStorage_Default, false, false);
    if (!file)
        return;
    const smart_ptr<FileOfBits> bits(new FileOfBits(file, kReadWriteIterator, 0));
    const int32_t tableId = table->get_ID();
    const uint64_t columnName = FieldFileName(tableId, kEmbFile_Table, get_ID());
    bool oldMoved = false;
    try
    {
        bits->Create();
        // One old byte per record, read and packed block by block.
        const smart_ptr<I_File> raw = old->get_FileStorage();
        const uint64_t length = raw->get_Length();
        // Eight input bytes pack into one output byte, so a full input of 32768 bytes fills
        // exactly one block of 4096.
        std::vector<char> in(kBlock * 8);
        std::vector<char> out(kBlock);
        for (uint64_t done = 0; done < length;)
        {
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(length - done, in.size()));
            std::fill(in.begin(), in.end(), 0);
            raw->Read(in.data(), done, piece);
            const uint32_t packed = (piece + 7) / 8;
            std::fill(out.begin(), out.end(), 0);
            for (uint32_t i = 0; i < piece; ++i)
            {
                // Any nonzero byte counts as true. Old byte 10 goes to output byte 10 / 8 = 1,
                // under mask 10 % 8 = 2.
                if (in[i] != 0)
                    out[i / 8] = static_cast<char>(out[i / 8] | FileOfBits::sMasks[i % 8]);
            }
            // Only the last piece can be short, so done is a multiple of 32768 here and done / 8
            // is exact. A column of 40000 bytes is written as 4096 bytes at 0 and 904 at 4096.
            bits->Write(out.data(), done / 8, packed);
            done += piece;
        }
        if (old->get_IsOpen())
            old->Close();
        // The old file has to give up the column's name before the new one can take it. The flag
        // is set only after the rename succeeded, so the handler undoes nothing that did not
        // happen.
        Rename(old, FieldFileName(tableId, kSpareKind, get_ID()));
        oldMoved = true;
        bits->Close();
        Rename(bits, columnName);
        bits->Open();
    }
    catch (...)
    {
        // The field stays on its old column, under its name.
        if (bits->get_IsOpen())
            bits->Close();
        // The new file goes first: it may already bear the column's name, which the old file is
        // about to take back.
        bits->ThrowOut();
        if (oldMoved)
            Rename(old, columnName);
        if (!old->get_IsOpen())
            old->Open();
        throw;
    }
    // The storage is switched before the old file is thrown out, so it never refers to a discarded
    // column.
    storage.putFile_24(smart_ptr<I_LogicalFile>(bits.get()));
    old->ThrowOut();
}

} // namespace qmx
