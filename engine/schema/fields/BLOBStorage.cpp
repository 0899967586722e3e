/*
 * Manages the two files behind a BLOB field: a column of fixed-size slots and a segment file
 * holding the chains the slots point to. The slots are the way to find the chains, so
 * SetRecordCount frees values while their slots can still be read and only then cuts the column.
 * Resizing and the segment file's renaming do nothing unless both files are held.
 */
#include "engine/schema/fields/BLOBStorage.h"

#include "base/io/I_File.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/sets/BitSetIterator.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/volumes/SegmentFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE

// File-iterator kind of every field file: read-write.
constexpr uint32_t kReadWriteIterator = 1;

// The bytes of a slot: a first-segment number.
constexpr uint64_t kSlotSize = 4;

// The size comes from the field's I_FldBlob interface; a field without it is refused with its type
// number as text.
uint32_t SegmentSizeOf(const I_FieldEx& field)
{
    const I_FldBlob* blob = static_cast<const I_FldBlob*>(field.QueryInterface(IID_I_FldBlob));
    if (blob)
        return blob->get_SegmentSize();
    String code;
    code.addUInt(field.get_Type());
    throw xFieldError(kErrFieldWrongType, field.get_Name().c_str(), code.c_str());
}

} // namespace

SegmentFile* BLOBStorage::get_SegmentFile() const
{
    // The cast gives null both for no second file and for one of another class, so callers need a
    // single test.
    return dynamic_cast<SegmentFile*>(get_File2().get());
}

void BLOBStorage::MakeNewFile()
{
    if (Has(kFldMethod) || get_File() || !get_TableStorage())
        return;
    const bool withSegments = !get_File2();
    // The size is fetched before either file is made, so a field of the wrong type throws without
    // leaving a new column behind.
    const uint32_t segmentSize = withSegments ? SegmentSizeOf(*get_FieldObject()) : 0;
    const smart_ptr<I_File> column = MakeFieldFile(kEmbFile_Table, false, Has(kFldTemporary));
    if (column)
        put_File(smart_ptr<I_LogicalFile>(CreateLogicalFile(column.get(), kReadWriteIterator)), nullptr, nullptr);
    if (!withSegments)
        return;
    const smart_ptr<I_File> segments = MakeFieldFile(kEmbFile_Blob, false, Has(kFldTemporary));
    if (!segments)
        return;
    // The field gets the bare file first, before a SegmentFile is built over it.
    if (Field_Imp* field = get_FieldImp())
        field->OnAfterMakeNewFileStorage(segments);
    put_File2(smart_ptr<I_LogicalFile>(new SegmentFile(segments, segmentSize)));
}

void BLOBStorage::RenameFile()
{
    FldStorage::RenameFile();
    if (get_File() && get_SegmentFile())
        Rename(get_File2(), kEmbFile_Blob);
}

void BLOBStorage::SetRecordCount(uint32_t count)
{
    SegmentFile* segments = get_SegmentFile();
    if (!get_File() || !segments)
        return;
    // kSlotSize is 64 bits wide, so the product cannot wrap: 1,500,000,000 records need
    // 6,000,000,000 bytes, more than 32 bits hold.
    const uint64_t wanted = kSlotSize * count;
    const uint64_t length = get_File()->get_Length();
    // Cutting first would lose the chains' starting numbers. Going from 10 records to 7, the
    // length is 40 and wanted is 28, so the chains of existing records 8 to 10 are freed before
    // the column shrinks.
    if (length > wanted && get_TableStorage())
        FreeValuesPast(count, *segments);
    if (length != wanted)
        ResizeColumn(wanted);
    if (const smart_ptr<FileOfBits>& nulls = get_NullFile())
        nulls->SetItemsCount(count, false);
}

void BLOBStorage::FreeValuesPast(uint32_t count, SegmentFile& segments)
{
    if (count == 0)
    {
        segments.DeleteAllRecords();
        return;
    }
    const smart_ptr<I_TableEx> table = get_TableStorage()->get_Table();
    const smart_ptr<BitSet> records = table ? table->SelectAllRecords() : smart_ptr<BitSet>();
    if (!records)
        return;
    BitSetIterator it(*records);
    // A set that ends before `count` has no record past it; the position of a failed
    // move is no place to walk on from.
    if (!it.GoToBit(count))
        return;
    const smart_ptr<I_Value> first(CreateValueULong(true));
    const I_FieldEx& field = *get_FieldObject();
    // Only existing records are visited: with a count of 7 and record 8 deleted, the first one
    // read is 9.
    for (uint32_t recId = it.NextItem(); recId != 0; recId = it.NextItem())
    {
        field.ReadValue(recId, first);
        // A NULL slot has no chain. Otherwise the value is the chain's first segment number, which
        // is what DeleteRecord takes: a slot holding 12 frees the chain that begins at segment 12.
        if (!first->get_IsNull())
            segments.DeleteRecord(first->get_ULong());
    }
}

} // namespace qmx
