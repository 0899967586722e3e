// qmx::I_FldStorageMaster: moves one value between a value object and a field's
// files at a record id (from 1), laid out as the field's type and flags say (w the
// storage size of the value):
//   fixed slot        the w bytes of the value at (r - 1) x w in the column file, in
//                     the volume's byte order
//   String slot       the characters from the slot's start, never swapped; a shorter
//                     text ends with a zero unit and the rest of the slot is zero
//   Fixed Binary slot a u16 data length (never swapped), then w - 2 data bytes
//   VarChar record    the bytes of a VarChar text or a VarBinary value as one record
//                     of the VarChar file
//   bit               Boolean: bit (r - 1) mod 8 of byte (r - 1) div 8, set = true
//   null bit          bit (r - 1) mod 8 of byte (r - 1) div 8 of the null-bit file;
//                     set = NULL; a record past its end is not NULL. A NULL value's
//                     slot is written too.
// A calculated field's master computes on read and writes nothing.
//
// The masters are qmx::FldStorageMaster_T over three policies: where the value lies
// (policyFileYes, policyFileYes_Str, policyFileYes_Len2, policyFileYes_Bit,
// policyFileYes_VarChar, policyFileNo), whether null
// bits are kept (policyNullYes, policyNullNo) and whether the value is computed
// (policyMethodYes, policyMethodNo). The per-value code has no switch on the type.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class FldStorage;
class I_Value;

// The values of a run of records copied from a VarChar or VarBinary column, for a
// reader of many at once (I_FldStorageMaster::ReadRecords).
struct RecordCopies
{
    struct Record
    {
        uint32_t start;  // the first of its bytes in `bytes`: a multiple of the text's unit
        uint32_t length; // bytes; 0 for NULL
        bool isNull;
    };
    // The unit of the value's text: 2 for UTF-16, 1 for 8-bit text and binary values.
    uint32_t unit = 1;
    std::vector<char> bytes;
    // Record first + i at i.
    std::vector<Record> records;
};

class I_FldStorageMaster : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FldStorageMaster;

    // The bytes the value occupies.
    virtual uint32_t ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) = 0;
    // The value's storage size.
    virtual uint32_t WriteValue(uint32_t recId, const smart_ptr<const I_Value>& value) = 0;
    // The records whose value is NULL, or null when the master keeps no null bits.
    virtual smart_ptr<BitSet> FindNulls() const = 0;
    // A hint that the values of the `count` records, of the storage size of `value`,
    // will soon be read: their slots of the column file are prefetched
    // (I_LogicalFile::Prefetch); nothing for the other layouts and for calculated
    // fields.
    virtual void PrefetchValues(const uint32_t* recIds, uint32_t count, const I_Value& value) = 0;

    // Slot copies, for a reader that takes many values of the column at once: the
    // slot size (the storage size of `value`) where the values lie in String slots
    // read as they are stored; 0 for every other layout and for calculated fields,
    // and then ReadSlots and ReadFromSlot do nothing.
    virtual uint32_t get_SlotSize(const I_Value& value) const = 0;
    // The slots of records first .. first + count - 1 (first from 1) copied into
    // `slots` (count x slot size bytes) and their NULL marks into `nulls` (1 for NULL),
    // read in file order: what ReadValue would read of each.
    virtual void ReadSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls, const I_Value& value) = 0;
    // `value` takes a copied slot as ReadValue gives it the record's.
    virtual void ReadFromSlot(const char* slot, bool isNull, I_Value& value) = 0;

    // Number copies, for a reader that aggregates a fixed-slot column at once: the
    // slot size (the storage size of `value`) where the values lie in fixed slots;
    // 0 for every other layout and for calculated fields, and then ReadNumberSlots
    // does nothing.
    virtual uint32_t get_NumberSlotSize(const I_Value& value) const = 0;
    // The slots of records first .. first + count - 1 (first from 1) in the
    // machine's byte order, as ReadValue leaves the bytes of a value, and their NULL
    // marks (1 for NULL), read in file order; a slot past the file's end is zero.
    virtual void ReadNumberSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls,
                                 const I_Value& value) = 0;

    // Record copies, for a reader that takes many values of a VarChar or VarBinary
    // column at once: the values of records first .. first + count - 1 (first from 1),
    // read in file order, each as ReadValue would leave it in `value`. True for that
    // layout; false, copying nothing, for every other layout and for calculated fields.
    virtual bool ReadRecords(uint32_t first, uint32_t count, const I_Value& value, RecordCopies& copies) = 0;
};

// File policies: Read and Write of one slot; each returns w. kCopiesSlots: the
// policy's slots are copied as they are stored (ReadSlots, TakeSlot). kCopiesRecords:
// its records are (ReadRecords).
struct policyFileYes
{
    static constexpr bool kCopiesSlots = false;
    static constexpr bool kCopiesRecords = false;
    // `count` whole slots from record `first` on, in one read of the column, each in
    // the machine's byte order.
    static void ReadNumberSlots(FldStorage& storage, uint32_t first, uint32_t count, char* slots,
                                const I_Value& value);
    static uint32_t Read(FldStorage& storage, uint32_t recId, I_Value& value);
    static void Prefetch(FldStorage& storage, const uint32_t* recIds, uint32_t count, const I_Value& value);
    static uint32_t Write(FldStorage& storage, uint32_t recId, const I_Value& value);
};

struct policyFileYes_Str
{
    static constexpr bool kCopiesSlots = true;
    static constexpr bool kCopiesRecords = false;
    // `count` whole slots from record `first` on, in one read of the column.
    static void ReadSlots(FldStorage& storage, uint32_t first, uint32_t count, char* slots, const I_Value& value);
    static void TakeSlot(const char* slot, I_Value& value);
    static uint32_t Read(FldStorage& storage, uint32_t recId, I_Value& value);
    static void Prefetch(FldStorage& storage, const uint32_t* recIds, uint32_t count, const I_Value& value);
    static uint32_t Write(FldStorage& storage, uint32_t recId, const I_Value& value);
};

// A stored length past the slot's data area throws xInternalError
// ERR_INTERNAL_FIELD_WRONG_LENGTH (0x9952C) with the field's name, the RecID and the
// length in decimal; the value is left as it was.
struct policyFileYes_Len2
{
    static constexpr bool kCopiesSlots = false;
    static constexpr bool kCopiesRecords = false;
    static void Prefetch(FldStorage& storage, const uint32_t* recIds, uint32_t count, const I_Value& value);
    static uint32_t Read(FldStorage& storage, uint32_t recId, uint32_t w, I_Value& value);
    static uint32_t Read(FldStorage& storage, uint32_t recId, I_Value& value);
    static uint32_t Write(FldStorage& storage, uint32_t recId, const I_Value& value);
};

// The Boolean column, one bit per record in a bit file without header (true = set).
// A record past the file reads false; a write past it grows the file with zero
// bytes; a NULL value writes false. Without a bit file nothing is read or written.
struct policyFileYes_Bit
{
    static constexpr bool kCopiesSlots = false;
    static constexpr bool kCopiesRecords = false;
    static void Prefetch(FldStorage&, const uint32_t*, uint32_t, const I_Value&) {}
    static uint32_t Read(FldStorage& storage, uint32_t recId, I_Value& value);
    static uint32_t Write(FldStorage& storage, uint32_t recId, const I_Value& value);
};

// The VarChar and VarBinary columns: a record's bytes in the field's VarChar file, as
// many as the value holds (at most the value's room: a text's short of its
// terminating zero, a binary value's whole allocation). Without a VarChar file a read
// gives an empty value and a write stores nothing.
struct policyFileYes_VarChar
{
    static constexpr bool kCopiesSlots = false;
    static constexpr bool kCopiesRecords = true;
    static void Prefetch(FldStorage&, const uint32_t*, uint32_t, const I_Value&) {}
    static uint32_t Read(FldStorage& storage, uint32_t recId, I_Value& value);
    // The `count` records from `first` on, given their NULL marks: what Read would
    // put into `value` of each that is not NULL.
    static void ReadRecords(FldStorage& storage, uint32_t first, uint32_t count, const uint8_t* nulls,
                            const I_Value& value, RecordCopies& copies);
    static uint32_t Write(FldStorage& storage, uint32_t recId, const I_Value& value);
};

// Nothing is stored.
struct policyFileNo
{
    static constexpr bool kCopiesSlots = false;
    static constexpr bool kCopiesRecords = false;
    static void Prefetch(FldStorage&, const uint32_t*, uint32_t, const I_Value&) {}
    static uint32_t Write(FldStorage& storage, uint32_t recId, const I_Value& value);
};

struct policyNullYes
{
    static bool IsNull(const FldStorage& storage, uint32_t recId);
    // The NULL marks of records first .. first + count - 1, from one read of the bits.
    static void ReadNulls(const FldStorage& storage, uint32_t first, uint32_t count, uint8_t* nulls);
    static void Write(FldStorage& storage, uint32_t recId, const I_Value& value);
    // The null-bit file's bits up to the table's record slots.
    static smart_ptr<BitSet> FindNulls(const FldStorage& storage);
};

struct policyNullNo
{
    static bool IsNull(const FldStorage&, uint32_t) { return false; }
    static void ReadNulls(const FldStorage&, uint32_t, uint32_t count, uint8_t* nulls);
    static void Write(FldStorage&, uint32_t, const I_Value&) {}
    static smart_ptr<BitSet> FindNulls(const FldStorage&);
};

// The storage's method computes the value; its result is the value's length.
struct policyMethodYes
{
    static constexpr bool kComputed = true;
    static uint32_t Read(FldStorage& storage, uint32_t recId, const smart_ptr<I_Value>& value);
};

struct policyMethodNo
{
    static constexpr bool kComputed = false;
};

template <class FilePolicy, class NullPolicy, class MethodPolicy>
class FldStorageMaster_T : public I_FldStorageMaster, public FilePolicy, public NullPolicy, public MethodPolicy
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The storage is not counted: the field owns both.
    explicit FldStorageMaster_T(FldStorage* storage) : mStorage(storage) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) override;
    uint32_t WriteValue(uint32_t recId, const smart_ptr<const I_Value>& value) override;
    smart_ptr<BitSet> FindNulls() const override;
    void PrefetchValues(const uint32_t* recIds, uint32_t count, const I_Value& value) override;
    uint32_t get_SlotSize(const I_Value& value) const override;
    void ReadSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls, const I_Value& value) override;
    void ReadFromSlot(const char* slot, bool isNull, I_Value& value) override;
    uint32_t get_NumberSlotSize(const I_Value& value) const override;
    void ReadNumberSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls, const I_Value& value) override;
    bool ReadRecords(uint32_t first, uint32_t count, const I_Value& value, RecordCopies& copies) override;

private:
    FldStorage* mStorage;
};

// Whether CreateStorageMaster gives a master for that type code and those flags.
bool HasStorageMaster(uint32_t type, bool nullable, bool method);

// A new master (count 0) for a field of that type code: the method master for a
// calculated field, else the master with null bits for a nullable one, else the plain
// one; null for a type code without a master of that kind. The storage is not counted.
I_FldStorageMaster* CreateStorageMaster(uint32_t type, bool nullable, bool method, const smart_ptr<FldStorage>& storage);
// The master of a stored field that is not nullable; null for a type without one.
I_FldStorageMaster* CreateStorageMaster_File(uint32_t type, const smart_ptr<FldStorage>& storage);
// The master of a nullable stored field: BLOB, Text and Picture keep their NULL in
// the first-segment number and get the master without null bits; null for ObjectsPtr
// and for a type without one.
I_FldStorageMaster* CreateStorageMaster_File_Null(uint32_t type, const smart_ptr<FldStorage>& storage);
// The master of a calculated field; null for a type that cannot be computed.
I_FldStorageMaster* CreateStorageMaster_Method(uint32_t type, const smart_ptr<FldStorage>& storage);

} // namespace qmx
