// qmx::I_Record: the current record of a table. It owns the table's fields in column
// order (1-based, the built-in fields first), finds them by name, and knows the
// record id their values belong to. Slot order fixed after the five operations of
// I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Field;
class I_FieldEx;
class I_TableEx;
class String;

// The fields a record read names; null means every field of the record.
using FieldExArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

class I_Record : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Record;

    // The table, with a new reference.
    virtual smart_ptr<I_TableEx> get_Table() const = 0;
    virtual uint16_t get_FieldCount() const = 0;
    virtual uint32_t get_RecID() const = 0;
    // Sets the record id; no storage is read.
    virtual void put_RecID(uint32_t recId) = 0;
    // Null for 0 and beyond the count.
    virtual smart_ptr<I_FieldEx> get_Field(uint16_t position) const = 0;
    // The field of that name (letter case ignored), or null.
    virtual smart_ptr<I_FieldEx> get_Field(const String& name) const = 0;
    // Appends the field (counted) and makes it findable by its name.
    virtual void AddField(smart_ptr<I_FieldEx> field) = 0;
    // Puts the field at `position` in place of the one there, without shifting.
    virtual void AddFieldAt(smart_ptr<I_FieldEx> field, uint32_t position) = 0;
    // Takes the field out (no longer findable by name); the later fields move up one
    // place and learn their new column index. The position it held, 0 when absent.
    virtual uint32_t RemoveField(smart_ptr<I_FieldEx> field) = 0;
    virtual uint32_t RemoveField(uint32_t position) = 0;
    // The position of the field, 0 when absent.
    virtual uint16_t FindField(smart_ptr<I_FieldEx> field) const = 0;
    // Puts every field at the position its column index names. The indexes come from
    // the catalogue: anything but a permutation of 1 to the count throws
    // xInternalError ERR_INTERNAL_DATA_CORRUPTED (0x99501) with the table's name and
    // leaves the order unchanged.
    virtual void SortFields() = 0;
    // Changes with every change of the field list above (a field added, put in place
    // of another, taken out, or the fields reordered): what was worked out from the
    // list while it answered the same still holds.
    virtual uint32_t get_FieldsVersion() const = 0;
    // Blanks every field after the table's built-in ones.
    virtual void SetBlank(EValueAccess access) = 0;
    // Reads the record's stored values into the fields (all of them for null).
    virtual void ReadRecord(const smart_ptr<FieldExArray>& fields) = 0;
    // The stored values become the previous values of the clean fields.
    virtual void ReadRecord_Into_PrevValues(const smart_ptr<FieldExArray>& fields) = 0;
    // Writes every field after the built-in ones; a field that was written is clean.
    virtual void WriteRecord() = 0;
    // Takes back what a failed insert wrote (the clean fields), leaving them dirty.
    virtual void UndoInsert() = 0;
    virtual void UndoUpdate() = 0;
    virtual void UndoDelete() = 0;
    // The I_Field that the field at `position` answers to QueryInterface, asked once
    // when the field took its place in the list, with a new reference; null for 0
    // and beyond the count. A host reads the columns of every row through this.
    virtual smart_ptr<I_Field> get_FieldInterface(uint16_t position) const = 0;
    // The field list itself, in column order with the built-in fields first, for the
    // walks over every field that a record change makes; it holds while no field is
    // added, put in place, taken out or reordered.
    virtual const FieldExArray& get_Fields() const = 0;
};

} // namespace qmx
