// qmx::Record_Imp: the field list and record id shared by every current-record
// class. The field list is also the name map: a name is found by walking the fields
// in column order, so taking a field out of the list takes its name out too.
// Invariant: the field at position i has column index i. The subclasses move the
// values between the fields and their storage.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"

namespace qmx
{

class Record_Imp : public I_Record, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `table` is not counted: the table owns its record.
    // Room for as many interfaces as the field list first holds: a table's fields
    // come one by one while it is built.
    explicit Record_Imp(I_TableEx* table) : mTable(table) { mInterfaces.reserve(kFirstCapacity); }

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_TableEx> get_Table() const override;
    // Final, so that the table's count for a host is a plain read.
    uint16_t get_FieldCount() const final { return static_cast<uint16_t>(mFields.get_Count()); }
    uint32_t get_RecID() const override { return mRecID; }
    void put_RecID(uint32_t recId) override { mRecID = recId; }
    smart_ptr<I_FieldEx> get_Field(uint16_t position) const override;
    smart_ptr<I_FieldEx> get_Field(const String& name) const override;
    void AddField(smart_ptr<I_FieldEx> field) override;
    void AddFieldAt(smart_ptr<I_FieldEx> field, uint32_t position) override;
    uint32_t RemoveField(smart_ptr<I_FieldEx> field) override;
    uint32_t RemoveField(uint32_t position) override;
    uint16_t FindField(smart_ptr<I_FieldEx> field) const override;
    void SortFields() override;
    uint32_t get_FieldsVersion() const override { return mFieldsVersion; }
    void SetBlank(EValueAccess access) override;
    void ReadRecord_Into_PrevValues(const smart_ptr<FieldExArray>&) override {}
    smart_ptr<I_Field> get_FieldInterface(uint16_t position) const override;
    // get_FieldInterface without the reference, for the table's per-row reads.
    I_Field* FieldInterfaceAt(uint16_t position) const
    {
        return position == 0 || position > mInterfaces.size() ? nullptr : mInterfaces[position - 1u];
    }
    const FieldExArray& get_Fields() const override { return mFields; }

protected:
    // The number of built-in fields at the head of the list.
    uint16_t get_InternalFieldCount() const;
    // `fields`, or the whole list for null.
    const FieldExArray& FieldsToRead(const smart_ptr<FieldExArray>& fields) const
    {
        return fields ? *fields : mFields;
    }

private:
    // The field list changed: the version moves on and the interfaces are asked
    // again from `position` (1-based) on.
    void FieldsChangedFrom(uint32_t position);

    static constexpr uint32_t kFirstCapacity = 10;

    I_TableEx* mTable;
    ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> mFields{kFirstCapacity, true};
    // mInterfaces[i - 1] is the I_Field of mFields' item i, not counted: the list
    // holds the field.
    std::vector<I_Field*> mInterfaces;
    uint32_t mRecID = 0;
    uint32_t mFieldsVersion = 0;
};

} // namespace qmx
