// qmx::I_FieldEx: the engine's own side of a field, reached from its I_Field side
// through QueryInterface (id 651). It extends I_Field with what the table, the record,
// the indexes, the sort maps and the expressions ask of a field past its current
// value. Slot order fixed after those of I_Field; the client proxies mirror it.
//
// Access mode 2 of I_Field's get_Value and put_IsNull hands the current value out
// for change: the field first keeps it as its previous value (once per change) and
// becomes dirty; LoadOldValue gives that previous value.
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class ArraySet;
class Field_Statistics;
class I_Constraint;
class I_FldStorage;
class I_Method;
class I_Record;
class I_TableEx;
class I_Value;
class Node_Explain;

class I_FieldEx : public I_Field
{
public:
    static constexpr uint32_t kIID = IID_I_FieldEx;

    // The compiled expression of a calculated field, or null.
    virtual smart_ptr<I_Method> get_Method() const = 0;
    // The engine side of the field's table, or null.
    virtual smart_ptr<I_TableEx> get_TableEx() const = 0;
    virtual void put_StorageIndexed(bool indexed) = 0;
    virtual void put_StorageUnique(bool unique) = 0;
    // In a join table, the 1-based position of the joined table the field comes
    // from; 0 otherwise.
    virtual void put_JoinColumnIndex(uint32_t index) = 0;
    virtual uint32_t get_JoinColumnIndex() const = 0;
    virtual void put_ColumnIndex(uint16_t index) = 0;
    // The 1-based position of the field among its record's fields.
    virtual uint16_t get_ColumnIndex() const = 0;
    virtual void AddToIndex(uint32_t recId) = 0;
    virtual void DeleteFromIndex(uint32_t recId, bool usePrevious) = 0;
    // The index kind the field's index is built with (2 unique, 3 non-unique, ...).
    virtual uint32_t DefineIndexType() const = 0;
    // The field that owns this field's storage (the storage's get_Field): the field
    // itself in an ordinary table; null when the field has no storage.
    virtual smart_ptr<I_FieldEx> get_Brother() const = 0;
    // The record of the field's table; not counted (the table owns both).
    virtual I_Record* get_Record() const = 0;
    virtual smart_ptr<I_FldStorage> get_Storage() const = 0;
    // Makes the objects of the field's files (column, null bits, index) that its flags
    // call for; `creating` puts a new index of a read-only database into its
    // temporary volume.
    virtual void MakeNewFiles(bool creating) = 0;
    virtual void OnCreate_AddConstraints(smart_ptr<I_Table> table) = 0;
    virtual smart_ptr<I_Constraint> CreateConstraint(const UChar* name, uint32_t kind, bool temporary,
                                                     smart_ptr<const I_PropertyContainer> properties) = 0;
    // True when the current value differs byte-wise from the previous one.
    virtual bool CheckIfNewValueDiffer() const = 0;
    // 0 read or written, 1 handed out for change, 2 handed out keeping the previous
    // value (or restored by UndoUpdate).
    virtual uint32_t get_ValueMode() const = 0;
    // Reads the record's stored value into the field's current value.
    virtual void ReadValue(uint32_t recId) = 0;
    // Reads the record's stored value into `value`, a value of the field's own class;
    // the field's current value is left alone.
    virtual void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const = 0;
    // A hint that the values of the `count` records will soon be read
    // (I_FldStorageMaster::PrefetchValues); nothing the field answers changes.
    virtual void PrefetchValues(const uint32_t* recIds, uint32_t count) const = 0;
    // Slot copies, for a reader that takes the values of many records at once (a
    // result read in another order than the RecIDs'): the slot size where ReadValue
    // takes the stored bytes of a fixed slot as they are (I_FldStorageMaster
    // ::get_SlotSize); 0 for every other field, whose ReadSlots does nothing.
    virtual uint32_t get_SlotSize() const = 0;
    // The slots and NULL marks of records first .. first + count - 1, read in file
    // order (I_FldStorageMaster::ReadSlots).
    virtual void ReadSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls) const = 0;
    // The current value takes a copied slot as ReadValue takes a record's stored value,
    // and the field is left clean (put_IsDirty(false)); only for a field whose slot
    // size is not 0.
    virtual void ReadValueFromSlot(const char* slot, bool isNull) = 0;
    // Number copies, for a reader that aggregates a column at once: the slot size
    // where ReadValue takes the bytes of a fixed slot (I_FldStorageMaster
    // ::get_NumberSlotSize); 0 for every other field, whose ReadNumberSlots does
    // nothing.
    virtual uint32_t get_NumberSlotSize() const = 0;
    // The slots of records first .. first + count - 1 in the machine's byte order
    // and their NULL marks, read in file order (I_FldStorageMaster::ReadNumberSlots).
    virtual void ReadNumberSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls) const = 0;
    // Moves on whenever a stored value of the field's column may have changed; the
    // stamps of two storages never meet. Slots copied under one stamp are the stored
    // values while the stamp stays.
    virtual uint64_t get_ColumnStamp() const = 0;
    // Writes the current value into the record.
    virtual void WriteValue(uint32_t recId) = 0;
    virtual void WriteValue(uint32_t recId, const smart_ptr<I_Value>& value) = 0;
    virtual void OnDeleteRecord(uint32_t recId) = 0;
    virtual void UndoInsert(uint32_t recId) = 0;
    virtual void UndoUpdate(uint32_t recId) = 0;
    virtual void UndoDelete(uint32_t recId) = 0;
    virtual void ReadPrevValue(uint32_t recId) = 0;
    // The record's value as it was before the change in progress.
    virtual smart_ptr<I_Value> LoadOldValue(uint32_t recId) = 0;
    virtual smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                                    Node_Explain* explain) const = 0;
    virtual smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                                       Node_Explain* explain) const = 0;
    virtual smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection,
                                                          Node_Explain* explain) const = 0;
    // The field's own counters; not counted, lives as long as the field.
    virtual Field_Statistics* get_Statistics() = 0;

    // While record ids are converted (clone, load), the temporary pointer field of an
    // ObjectPtr field is paired with the temporary key field of the target table;
    // null for every other field.
    virtual smart_ptr<I_FieldEx> get_TmpKeyPartner() const = 0;
    virtual void put_TmpKeyPartner(smart_ptr<I_FieldEx> keyField) = 0;

    // LIKE as an array set: true when FindLike would answer the pattern as a
    // starts-with search of the field's value index, with the records found in index
    // order in `found` (null: none); false leaves the search to FindLike.
    virtual bool FindLikeAsArraySet(const smart_ptr<const I_Value>& pattern, uint16_t escape,
                                    smart_ptr<ArraySet>& found) const = 0;
};

} // namespace qmx
