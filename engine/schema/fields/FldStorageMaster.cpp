/*
 * Reads and writes the values of one field against the files an FldStorage holds, one record at a
 * time or in runs. Each master joins a file policy (how the column lays out a value), a null
 * policy (whether null bits are consulted) and a method policy (whether the value is computed);
 * the factories at the end pick the three from the type code and the nullable and method flags. A
 * read of a stored field asks the null policy first and goes to the column only when the record is
 * not NULL. A write moves the storage's change stamp, then writes the null bit, then the slot.
 * Record IDs count from 1, and the slot width comes from the storage size of the value passed in.
 */
#include "engine/schema/fields/FldStorageMaster.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/Value_Raw.h"
#include "base/values/Value_string.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/schema/fields/FldStorage.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/storage/files/VarCharFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongLength = 0x9952C; // ERR_INTERNAL_FIELD_WRONG_LENGTH

// The bytes of the Fixed Binary length in front of the data.
constexpr uint32_t kLengthBytes = 2;

// The value's text class, found by the exact class first: the value is of its
// field's class, where a dynamic_cast through its several bases costs more than the
// read.
const Value_string* TextOf(const I_Value& value)
{
    // typeid of a reference gives the run-time class, so each test below matches that exact class;
    // a class derived from either one falls through to the dynamic_cast.
    const std::type_info& type = typeid(value);
    if (type == typeid(Value_string_null))
        return &static_cast<const Value_string_null&>(value);
    if (type == typeid(Value_string))
        return &static_cast<const Value_string&>(value);
    // Null for a value that is no text, which RoomOf takes as binary.
    return dynamic_cast<const Value_string*>(&value);
}

// The bytes a VarChar record may put into `value`: a text's allocation short of its
// terminator (one unit), a binary value's whole allocation.
struct RecordRoom
{
    // The alignment a copy needs: 2 for two-byte text, 1 for single-byte text and binary values.
    uint32_t unit;
    // Zero when the allocation holds no more than the terminator; the VarChar reads then fetch
    // nothing.
    uint32_t bytes;
};

// Two-byte text with 512 bytes allocated gives unit 2 and room 510; a binary value of 512 bytes
// has terminator 0, so unit 1 and room 512.
RecordRoom RoomOf(const I_Value& value)
{
    const Value_string* text = TextOf(value);
    const uint32_t terminator = !text ? 0 : text->get_IsSingleByte() ? 1 : 2;
    const uint32_t allocated = value.get_Allocated();
    // The comparison keeps the unsigned subtraction from wrapping when nothing, or less than a
    // terminator, is allocated.
    return {std::max(terminator, 1u), allocated > terminator ? allocated - terminator : 0};
}

// Where the slot of `recId` starts in a column of `w`-byte slots.
uint64_t SlotStart(uint32_t recId, uint32_t w)
{
    // Widened before the multiplication, since a column can pass 4 GiB: record 3,000,001 with w =
    // 2000 starts at 6,000,000,000. Record 1 starts at 0; recId must not be 0, which would wrap to
    // the far end.
    return uint64_t(recId - 1) * w;
}

// The column positioned on the slot of `recId`.
I_LogicalFile& PositionedColumn(FldStorage& storage, uint32_t recId, uint32_t w)
{
    // The column must be held: the pointer is not tested here.
    I_LogicalFile& column = *storage.get_ColumnFile();
    column.put_Pos(SlotStart(recId, w));
    return column;
}

[[noreturn]] void ThrowWrongLength(const FldStorage& storage, uint32_t recId, uint32_t length)
{
    // The storage may have no field; the error then carries a null name beside the record ID and
    // the stored length.
    const smart_ptr<I_FieldEx> field = storage.get_Field();
    String id;
    id.addUInt(recId);
    String stored;
    stored.addUInt(length);
    throw xInternalError(kErrFieldWrongLength, field ? field->get_Name().c_str() : nullptr, id.c_str(),
                         stored.c_str());
}

// The ways a column lays out its values. StoredMaster turns each into a file policy; kNone means
// the type has no stored form.
enum class ESlot
{
    kNone,
    kFixed,
    kString,
    kLength2,
    kBit,
    kVarChar
};

// Codes named in no test give kNone, for example 14, 15 and 26 to 29. A code added here also needs
// a look at KeepsNullBits and HasMethodMaster, which keep lists of their own.
ESlot SlotOf(uint32_t type)
{
    if (type == 2)
        return ESlot::kBit;
    if (type == 20 || type == 22)
        return ESlot::kVarChar;
    if ((type >= 3 && type <= 13) || (type >= 16 && type <= 18) || (type >= 23 && type <= 25) || type == 30 ||
        type == 31)
        return ESlot::kFixed;
    if (type == 19)
        return ESlot::kString;
    return type == 21 ? ESlot::kLength2 : ESlot::kNone;
}

// BLOB, Text and Picture keep NULL as first segment 0; ObjectsPtr cannot be NULL.
bool KeepsNullBits(uint32_t type)
{
    // Type 31 does not get this far: CreateStorageMaster_File_Null turns it away before asking.
    return type != 23 && type != 24 && type != 25;
}

// Not the same set as the stored types: 28 and 29 can be computed but have no slot, while 23, 25,
// 30 and 31 have a slot but no method master.
bool HasMethodMaster(uint32_t type)
{
    return (type >= 2 && type <= 13) || (type >= 16 && type <= 22) || type == 24 || type == 28 || type == 29;
}

// The template's members are defined in this source file, and the `new` expressions here and in
// CreateStorageMaster_Method instantiate them, so a new combination of policies has to be named in
// this file. Null for a type without a slot.
template <class NullPolicy> I_FldStorageMaster* StoredMaster(uint32_t type, FldStorage* storage)
{
    switch (SlotOf(type))
    {
    case ESlot::kFixed:
        return new FldStorageMaster_T<policyFileYes, NullPolicy, policyMethodNo>(storage);
    case ESlot::kString:
        return new FldStorageMaster_T<policyFileYes_Str, NullPolicy, policyMethodNo>(storage);
    case ESlot::kLength2:
        return new FldStorageMaster_T<policyFileYes_Len2, NullPolicy, policyMethodNo>(storage);
    case ESlot::kBit:
        return new FldStorageMaster_T<policyFileYes_Bit, NullPolicy, policyMethodNo>(storage);
    case ESlot::kVarChar:
        return new FldStorageMaster_T<policyFileYes_VarChar, NullPolicy, policyMethodNo>(storage);
    case ESlot::kNone:
        break;
    }
    return nullptr;
}

} // namespace

// ---- File policies ----

void policyFileYes::Prefetch(FldStorage& storage, const uint32_t* recIds, uint32_t count, const I_Value& value)
{
    // Without a column there is nothing to fetch ahead, and no error either.
    I_LogicalFile* column = storage.get_ColumnFile();
    if (!column)
        return;
    const uint32_t w = value.get_StorageSize();
    // Positions go over in batches so that they fit in a small array on the stack: 40 records make
    // batches of 16, 16 and 8.
    constexpr uint32_t kSlots = 16;
    uint64_t positions[kSlots];
    for (uint32_t done = 0; done < count;)
    {
        const uint32_t n = std::min(count - done, kSlots);
        for (uint32_t i = 0; i < n; ++i)
            positions[i] = SlotStart(recIds[done + i], w);
        column->Prefetch(positions, n);
        done += n;
    }
}

namespace
{

// The slots of `count` records from `first` on, of `w` bytes each, in one read of the
// column file. Slots past the file's end read as zero bytes, as one read of each
// gives them.
void ReadSlotRun(FldStorage& storage, uint32_t first, uint32_t count, char* slots, uint32_t w)
{
    // The product is taken in 64 bits, but the file's Read takes a 32-bit length, so callers must
    // keep one run below 4 GiB.
    const uint64_t bytes = uint64_t(count) * w;
    const uint32_t read = storage.get_ColumnFile()->Read(slots, SlotStart(first, w), static_cast<uint32_t>(bytes));
    // Ten slots of 4 bytes of which the file has only 28 bytes leave the last 12 to be cleared;
    // otherwise the caller's buffer would show through.
    if (read < bytes)
        std::memset(slots + read, 0, static_cast<size_t>(bytes - read));
}

} // namespace

// Unlike the raw slots of the text policy, these come out in the byte order of the machine, so the
// caller can use them as numbers directly.
void policyFileYes::ReadNumberSlots(FldStorage& storage, uint32_t first, uint32_t count, char* slots,
                                    const I_Value& value)
{
    const uint32_t w = value.get_StorageSize();
    ReadSlotRun(storage, first, count, slots, w);
    // Each slot is reversed by itself, as the run as a whole must keep its record order: with w =
    // 4 the bytes 01 02 03 04 become 04 03 02 01. A width of 0 ends the loop at once.
    if (storage.get_ColumnFile()->get_NeedByteSwap())
        for (char* slot = slots; slot < slots + uint64_t(count) * w; slot += w)
            std::reverse(slot, slot + w);
}

// Reads straight into the value's own buffer, which must have room for w bytes, and swaps them
// there. The NULL flag is not touched; ReadValue has set it before.
uint32_t policyFileYes::Read(FldStorage& storage, uint32_t recId, I_Value& value)
{
    const uint32_t w = value.get_StorageSize();
    I_LogicalFile& column = *storage.get_ColumnFile();
    column.Read(reinterpret_cast<char*>(value.begin()), SlotStart(recId, w), w);
    if (column.get_NeedByteSwap())
        value.SwapBytes();
    return w;
}

uint32_t policyFileYes::Write(FldStorage& storage, uint32_t recId, const I_Value& value)
{
    const uint32_t w = value.get_StorageSize();
    // A value without a storage size has no slot, so the column is not even asked for.
    if (w == 0)
        return 0;
    I_LogicalFile& column = *storage.get_ColumnFile();
    if (column.get_NeedByteSwap())
    {
        // The caller's value is const and must keep its bytes, so the swap is done on a clone.
        const smart_ptr<I_Value> swapped = value.Clone(true);
        swapped->SwapBytes();
        column.Write(reinterpret_cast<const char*>(swapped->begin()), SlotStart(recId, w), w);
    }
    else
    {
        column.Write(reinterpret_cast<const char*>(value.begin()), SlotStart(recId, w), w);
    }
    return w;
}

void policyFileYes_Str::Prefetch(FldStorage& storage, const uint32_t* recIds, uint32_t count, const I_Value& value)
{
    policyFileYes::Prefetch(storage, recIds, count, value);
}

uint32_t policyFileYes_Str::Read(FldStorage& storage, uint32_t recId, I_Value& value)
{
    // The cast is unchecked: a master with this policy must be given a Value_string.
    Value_string& text = static_cast<Value_string&>(value);
    const uint32_t w = text.get_StorageSize();
    storage.get_ColumnFile()->Read(reinterpret_cast<char*>(text.begin()), SlotStart(recId, w), w);
    // The slot holds no length, only text and zero padding, so the end has to be found anew once
    // the bytes are in the buffer.
    text.LocateEnd();
    return w;
}

// The slots stay as the file has them; TakeSlot later turns one of them into a value, so only the
// slots actually wanted cost that work.
void policyFileYes_Str::ReadSlots(FldStorage& storage, uint32_t first, uint32_t count, char* slots,
                                  const I_Value& value)
{
    ReadSlotRun(storage, first, count, slots, value.get_StorageSize());
}

void policyFileYes_Str::TakeSlot(const char* slot, I_Value& value)
{
    static_cast<Value_string&>(value).TakeStored(slot);
}

// The bytes after the text are zero, so no byte of an earlier value of the buffer
// reaches the file.
uint32_t policyFileYes_Str::Write(FldStorage& storage, uint32_t recId, const I_Value& value)
{
    const uint32_t w = value.get_StorageSize();
    if (w == 0)
        return 0;
    // Text longer than the slot is cut to w. With w = 10, a text of 6 bytes is written and 4 zero
    // bytes follow at start + 6; a text of 14 bytes writes 10 and fills nothing.
    const uint32_t text = value.get_ByteLength() < w ? value.get_ByteLength() : w;
    I_LogicalFile& column = *storage.get_ColumnFile();
    const uint64_t start = SlotStart(recId, w);
    // An empty text skips the write and the whole slot is filled with zeros.
    if (text != 0)
        column.Write(reinterpret_cast<const char*>(value.begin()), start, text);
    if (text < w)
        column.FillBy(start + text, w - text, 0);
    return w;
}

uint32_t policyFileYes_Len2::Read(FldStorage& storage, uint32_t recId, uint32_t w, I_Value& value)
{
    // The length and the data are read one after the other from the file's current position, so
    // nothing may move that position between the two reads.
    I_LogicalFile& column = PositionedColumn(storage, recId, w);
    // Starts at 0 so that a read that brings no bytes gives an empty value.
    uint16_t length = 0;
    column.Read(reinterpret_cast<char*>(&length), kLengthBytes);
    // The width is tested first because w - 2 would wrap for a smaller w. With w = 10 a length of
    // 8 passes and 9 throws, before the value has been changed.
    if (w < kLengthBytes || length > w - kLengthBytes)
        ThrowWrongLength(storage, recId, length);
    static_cast<Value_Raw&>(value).put_Length(length);
    if (length != 0)
        column.Read(reinterpret_cast<char*>(value.begin()), length);
    return w;
}

void policyFileYes_Len2::Prefetch(FldStorage& storage, const uint32_t* recIds, uint32_t count, const I_Value& value)
{
    policyFileYes::Prefetch(storage, recIds, count, value);
}

uint32_t policyFileYes_Len2::Read(FldStorage& storage, uint32_t recId, I_Value& value)
{
    return Read(storage, recId, value.get_StorageSize(), value);
}

uint32_t policyFileYes_Len2::Write(FldStorage& storage, uint32_t recId, const I_Value& value)
{
    const uint32_t w = value.get_StorageSize();
    if (w == 0)
        return 0;
    // As in Read, the length and the data follow each other from one position.
    I_LogicalFile& column = PositionedColumn(storage, recId, w);
    const uint16_t length = static_cast<uint16_t>(value.get_Length());
    column.Write(reinterpret_cast<const char*>(&length), kLengthBytes);
    if (w > kLengthBytes)
        column.Write(reinterpret_cast<const char*>(value.begin()), w - kLengthBytes);
    return w;
}

uint32_t policyFileYes_Bit::Read(FldStorage& storage, uint32_t recId, I_Value& value)
{
    FileOfBits* bits = storage.get_BitFile();
    // A missing bit file reads as false.
    value.put_Boolean(bits && bits->Get(recId));
    return 1;
}

uint32_t policyFileYes_Bit::Write(FldStorage& storage, uint32_t recId, const I_Value& value)
{
    // NULL is stored as a cleared bit, and the Boolean is not asked of a NULL value.
    if (FileOfBits* bits = storage.get_BitFile())
        bits->Set(recId, !value.get_IsNull() && value.get_Boolean());
    return 1;
}

uint32_t policyFileYes_VarChar::Read(FldStorage& storage, uint32_t recId, I_Value& value)
{
    VarCharFile* file = storage.get_VarCharFile();
    const uint32_t room = RoomOf(value).bytes;
    // Without a file or room the count is 0, and the length set below then empties the value
    // instead of leaving an earlier record's text in it.
    const uint32_t bytes = file && room != 0 ? file->ReadRecord(recId, reinterpret_cast<char*>(value.begin()), room) : 0;
    value.put_ByteLength(bytes);
    return bytes;
}

// Copies a run of records page by page into one buffer, noting for each its start, length and NULL
// flag. Whatever `copies` held before is replaced.
void policyFileYes_VarChar::ReadRecords(FldStorage& storage, uint32_t first, uint32_t count, const uint8_t* nulls,
                                        const I_Value& value, RecordCopies& copies)
{
    VarCharFile* file = storage.get_VarCharFile();
    const RecordRoom room = RoomOf(value);
    copies.unit = room.unit;
    copies.bytes.clear();
    copies.records.assign(count, RecordCopies::Record{0, 0, false});
    // The flags are set before the early return below, so they are right even when there is
    // nothing to copy.
    for (uint32_t i = 0; i < count; ++i)
        copies.records[i].isNull = nulls[i] != 0;
    if (!file || room.bytes == 0)
        return;
    // Room for what the records can hold at most: their rooms, or all the pages' bytes
    // with a unit of alignment each.
    copies.bytes.reserve(static_cast<size_t>(
        std::min(uint64_t(count) * room.bytes,
                 uint64_t(file->get_LogicalPageCount()) * VarCharFile::kPageSize + uint64_t(count) * room.unit)));
    // Each record's bytes from the next multiple of the unit after the last record's
    // end; the bytes between stay zero.
    size_t end = 0;
    // Where each record of the current page ends, counted from the `strings` pointer.
    std::vector<uint32_t> ends;
    // The inner loop moves i on, one step per entry of `ends`, so `ends` must hold at least one
    // entry and at most count - i.
    for (uint32_t i = 0; i < count;)
    {
        // A NULL record reads nothing: a page that holds only such records is not loaded.
        const char* strings = nullptr;
        // One end at 0 makes the inner loop take this record alone, with length 0 and no use of
        // the null `strings`.
        if (copies.records[i].isNull)
            ends.assign(1, 0);
        else
            strings = file->RecordsFrom(first + i, count - i, ends);
        // Room for the page's records, each with its alignment.
        copies.bytes.resize(end + ends.back() + ends.size() * room.unit);
        // A record starts where the one before it ended. This moves on over NULL records in the
        // middle of a page too, so that the next one still starts at the right place.
        uint32_t from = 0;
        // With unit 1 and ends 5, 5, 12 the records have 5, 0 and 7 bytes and, in an empty buffer,
        // start at 0, 5 and 5.
        for (const uint32_t to : ends)
        {
            RecordCopies::Record& copy = copies.records[i++];
            // Rounds up to the unit: with unit 2 an end of 7 gives 8, and an end of 8 stays 8.
            copy.start = static_cast<uint32_t>((end + room.unit - 1) / room.unit * room.unit);
            if (!copy.isNull)
                copy.length = std::min(to - from, room.bytes);
            // Also keeps memcpy away from the null `strings` of a NULL record.
            if (copy.length != 0)
                std::memcpy(copies.bytes.data() + copy.start, strings + from, copy.length);
            end = copy.start + copy.length;
            from = to;
        }
    }
    // Gives back the alignment bytes that were allowed for but not used.
    copies.bytes.resize(end);
}

uint32_t policyFileYes_VarChar::Write(FldStorage& storage, uint32_t recId, const I_Value& value)
{
    VarCharFile* file = storage.get_VarCharFile();
    return file ? file->WriteRecord(recId, reinterpret_cast<const char*>(value.begin()), value.get_ByteLength()) : 0;
}

// A calculated field has no column, so nothing is stored; the size is reported as for a stored
// value.
uint32_t policyFileNo::Write(FldStorage&, uint32_t, const I_Value& value)
{
    return value.get_StorageSize();
}

// ---- Null policies ----

bool policyNullYes::IsNull(const FldStorage& storage, uint32_t recId)
{
    // The temporary smart pointer ends with this statement; the storage's own reference keeps the
    // file alive for the rest of the call.
    FileOfBits* bits = storage.get_NullFile().get();
    // Two data bytes cover records 1 to 16, so record 17 counts as not NULL. The product is 64-bit
    // because a long file's bit count can pass 32 bits.
    if (recId == 0 || !bits || uint64_t(bits->get_DataLength()) * 8 < recId)
        return false;
    char byte = 0;
    // Record 11 is item 10: byte 1 after the header, bit 2.
    bits->Read(&byte, bits->get_HeaderSize() + uint64_t(recId - 1) / 8, 1);
    return (uint8_t(byte) & FileOfBits::sMasks[(recId - 1) % 8]) != 0;
}

void policyNullYes::ReadNulls(const FldStorage& storage, uint32_t first, uint32_t count, uint8_t* nulls)
{
    // Cleared first, so each early return below leaves the records as not NULL.
    std::memset(nulls, 0, count);
    FileOfBits* bits = storage.get_NullFile().get();
    if (!bits || count == 0)
        return;
    // The data bytes of the records, cut at the bits' end: records past it are not NULL.
    const uint32_t firstByte = (first - 1) / 8;
    // The byte of the last record's bit: first = 7 and count = 4 are items 6 to 9, so bytes 0 to
    // 1. The sum is 64-bit so that it cannot wrap.
    const uint32_t lastByte = static_cast<uint32_t>((uint64_t(first) + count - 2) / 8);
    const uint32_t dataLength = bits->get_DataLength();
    // The whole run lies past the end; the subtraction below relies on firstByte being inside the
    // data.
    if (firstByte >= dataLength)
        return;
    std::vector<char> bytes(std::min(lastByte, dataLength - 1) - firstByte + 1, 0);
    bits->Read(bytes.data(), bits->get_HeaderSize() + uint64_t(firstByte), static_cast<uint32_t>(bytes.size()));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t item = first + i - 1;
        const uint32_t at = item / 8 - firstByte;
        // A byte cut off above counts as not NULL: with one data byte, items 6 and 7 are looked up
        // and items 8 and 9 give 0.
        nulls[i] = at < bytes.size() && (uint8_t(bytes[at]) & FileOfBits::sMasks[item % 8]) != 0;
    }
}

void policyNullYes::Write(FldStorage& storage, uint32_t recId, const I_Value& value)
{
    // Sets or clears the bit, so writing a value over a NULL record also ends its NULL state.
    if (FileOfBits* bits = storage.get_NullFile().get())
        bits->Set(recId, value.get_IsNull());
}

smart_ptr<BitSet> policyNullYes::FindNulls(const FldStorage& storage)
{
    FileOfBits* bits = storage.get_NullFile().get();
    smart_ptr<BitSet> nulls = bits ? bits->GetBitSet() : smart_ptr<BitSet>();
    // The bits come in whole bytes and can reach past the last record, as 10 records take 16 bits;
    // the table's physical record count is therefore given to the set as its limit. The storage
    // must have a field that belongs to a table.
    if (nulls)
        nulls->put_MaxValue(storage.get_Field()->get_Table()->get_PhysicalRecordCount());
    return nulls;
}

void policyNullNo::ReadNulls(const FldStorage&, uint32_t, uint32_t count, uint8_t* nulls)
{
    // The caller's flags are cleared rather than left alone, so they can be used the same way as
    // with null bits.
    std::memset(nulls, 0, count);
}

smart_ptr<BitSet> policyNullNo::FindNulls(const FldStorage&)
{
    // A null pointer, not an empty set; policyNullYes answers the same when no null-bit file is
    // held.
    return smart_ptr<BitSet>();
}

uint32_t policyMethodYes::Read(FldStorage& storage, uint32_t recId, const smart_ptr<I_Value>& value)
{
    // Without a method the value stays as the caller passed it, and its present length is
    // returned.
    if (const smart_ptr<I_Method>& method = storage.get_Method())
        method->Evaluate(recId, value);
    return value->get_Length();
}

// ---- The master ----

template <class F, class N, class M> const INTERFACE_ITEM* FldStorageMaster_T<F, N, M>::GetInterfaceTable() const
{
    // One table per instantiation, ended by the zero pair; the offset is the same for all objects
    // of that class.
    static const INTERFACE_ITEM table[] = {{IID_I_FldStorageMaster, OffsetOf<I_FldStorageMaster>(this)}, {0, 0}};
    return table;
}

template <class F, class N, class M>
uint32_t FldStorageMaster_T<F, N, M>::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value)
{
    if constexpr (M::kComputed)
    {
        // The method alone decides the value; neither the null nor the file policy is asked.
        return M::Read(*mStorage, recId, value);
    }
    else
    {
        // The null bit comes first: the slot of a NULL record is not read, and the value's buffer
        // keeps its old bytes.
        if (N::IsNull(*mStorage, recId))
        {
            value->put_IsNull(true);
            return value->get_StorageSize();
        }
        // Cleared before the read, as the same value object may have taken a NULL record just
        // before.
        value->put_IsNull(false);
        return F::Read(*mStorage, recId, *value);
    }
}

template <class F, class N, class M>
void FldStorageMaster_T<F, N, M>::PrefetchValues(const uint32_t* recIds, uint32_t count, const I_Value& value)
{
    // A computed value has no slot to fetch ahead.
    if constexpr (!M::kComputed)
        F::Prefetch(*mStorage, recIds, count, value);
}

template <class F, class N, class M>
uint32_t FldStorageMaster_T<F, N, M>::WriteValue(uint32_t recId, const smart_ptr<const I_Value>& value)
{
    // Moved before any byte changes, so that copies held by a reader count as stale even when one
    // of the writes below throws.
    mStorage->NoteChange();
    N::Write(*mStorage, recId, *value);
    // The slot is written for a NULL value too; with null bits, the bit written above keeps a
    // later read away from it.
    return F::Write(*mStorage, recId, *value);
}

template <class F, class N, class M>
uint32_t FldStorageMaster_T<F, N, M>::get_SlotSize(const I_Value& value) const
{
    // Zero tells the caller that ReadSlots will copy nothing: the layout has no raw slots, the
    // value is computed, or no column is held.
    if constexpr (F::kCopiesSlots && !M::kComputed)
        return mStorage->get_ColumnFile() ? value.get_StorageSize() : 0;
    else
        return 0;
}

template <class F, class N, class M>
void FldStorageMaster_T<F, N, M>::ReadSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls,
                                            const I_Value& value)
{
    if constexpr (F::kCopiesSlots && !M::kComputed)
    {
        // Leaves both buffers untouched, so callers should ask get_SlotSize first.
        if (count == 0 || !mStorage->get_ColumnFile())
            return;
        N::ReadNulls(*mStorage, first, count, nulls);
        // Slots of NULL records are copied along with the rest; only the flags in `nulls` tell
        // them apart.
        F::ReadSlots(*mStorage, first, count, slots, value);
    }
}

template <class F, class N, class M>
void FldStorageMaster_T<F, N, M>::ReadFromSlot(const char* slot, bool isNull, I_Value& value)
{
    if constexpr (F::kCopiesSlots && !M::kComputed)
    {
        // As ReadValue: a NULL value keeps the bytes it had.
        value.put_IsNull(isNull);
        if (!isNull)
            F::TakeSlot(slot, value);
    }
}

template <class F, class N, class M>
uint32_t FldStorageMaster_T<F, N, M>::get_NumberSlotSize(const I_Value& value) const
{
    // Holds for the plain fixed policy alone, as the exact type is compared; text slots are served
    // by get_SlotSize instead.
    if constexpr (std::is_same_v<F, policyFileYes> && !M::kComputed)
        return mStorage->get_ColumnFile() ? value.get_StorageSize() : 0;
    else
        return 0;
}

template <class F, class N, class M>
void FldStorageMaster_T<F, N, M>::ReadNumberSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls,
                                                  const I_Value& value)
{
    if constexpr (std::is_same_v<F, policyFileYes> && !M::kComputed)
    {
        if (count == 0 || !mStorage->get_ColumnFile())
            return;
        N::ReadNulls(*mStorage, first, count, nulls);
        // The slots come back already in machine byte order, so they must not be swapped again.
        F::ReadNumberSlots(*mStorage, first, count, slots, value);
    }
}

template <class F, class N, class M>
bool FldStorageMaster_T<F, N, M>::ReadRecords(uint32_t first, uint32_t count, const I_Value& value,
                                              RecordCopies& copies)
{
    // False means that `copies` was not touched and the caller has to read the records one by one.
    if constexpr (F::kCopiesRecords && !M::kComputed)
    {
        std::vector<uint8_t> nulls(count, 0);
        // An empty vector may have a null data pointer, so an empty run skips the null bits;
        // ReadRecords still resets `copies`.
        if (count != 0)
            N::ReadNulls(*mStorage, first, count, nulls.data());
        F::ReadRecords(*mStorage, first, count, nulls.data(), value, copies);
        return true;
    }
    else
    {
        return false;
    }
}

template <class F, class N, class M> smart_ptr<BitSet> FldStorageMaster_T<F, N, M>::FindNulls() const
{
    return N::FindNulls(*mStorage);
}

// ---- Factories ----

bool HasStorageMaster(uint32_t type, bool nullable, bool method)
{
    // Must agree with CreateStorageMaster: true exactly where that returns a master, so a field
    // can be refused before anything is made. As there, nullable plays no part for a method.
    if (method)
        return HasMethodMaster(type);
    return SlotOf(type) != ESlot::kNone && !(nullable && type == 31);
}

I_FldStorageMaster* CreateStorageMaster(uint32_t type, bool nullable, bool method, const smart_ptr<FldStorage>& storage)
{
    // The method flag wins over nullable, so a calculated field gets no null bits even when both
    // are set.
    if (method)
        return CreateStorageMaster_Method(type, storage);
    if (nullable)
        return CreateStorageMaster_File_Null(type, storage);
    return CreateStorageMaster_File(type, storage);
}

I_FldStorageMaster* CreateStorageMaster_File(uint32_t type, const smart_ptr<FldStorage>& storage)
{
    return StoredMaster<policyNullNo>(type, storage.get());
}

I_FldStorageMaster* CreateStorageMaster_File_Null(uint32_t type, const smart_ptr<FldStorage>& storage)
{
    // Has to come before the test below, since KeepsNullBits says yes to 31 and a master would be
    // made.
    if (type == 31)
        return nullptr;
    // Types 23 to 25 are accepted as nullable but get the same master as a field that is not, so
    // no null-bit file is read or written for them.
    if (!KeepsNullBits(type))
        return StoredMaster<policyNullNo>(type, storage.get());
    return StoredMaster<policyNullYes>(type, storage.get());
}

I_FldStorageMaster* CreateStorageMaster_Method(uint32_t type, const smart_ptr<FldStorage>& storage)
{
    // The type only decides whether a master exists; the master itself is the same class for each
    // accepted type, as the method fills in the value.
    if (!HasMethodMaster(type))
        return nullptr;
    return new FldStorageMaster_T<policyFileNo, policyNullNo, policyMethodYes>(storage.get());
}

} // namespace qmx
