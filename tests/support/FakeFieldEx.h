// A double of the engine side of a field (I_FieldEx): a name, a type code, a current
// value, the stored values of some records and the previous value of a change in
// progress, kept the way a field keeps them:
// - get_Value and put_IsNull with access mode 2 first keep the current value as the
//   previous one (once, while the field is clean) and make the field dirty;
// - ReadValue(recId) reads the stored value into the current value and cleans the
//   field; ReadValue(recId, value) reads it into the given value; a record that was
//   never stored reads as NULL;
// - LoadOldValue gives the previous value, which a clean field first loads from the
//   record (RecID 0: from the current value);
// - put_Value assigns a value of the field's class to the current value, keeping
//   the previous one as access mode 2 does; a null value only opens the field;
// - SetBlank opens the field as get_Value does and gives it the default a test set
//   with put_Default, or NULL without one.
// It counts the reads of stored records. Every other operation is an unexpected call.
#pragma once

#include <cstdint>
#include <map>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_FieldEx.h"
#include "tests/support/FieldExStubs.h"

namespace qmx
{
namespace test
{

class FakeFieldEx : public FieldExStubs<I_FieldEx>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `value` is the current value (its class is the field's); `table` is not held.
    FakeFieldEx(const String& name, uint32_t type, const smart_ptr<I_Value>& value, I_Table* table = nullptr);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Stores a copy of `value` as the record's value.
    void put_Stored(uint32_t recId, const I_Value& value);
    uint32_t get_ReadCount() const { return mReadCount; }
    void put_MaxLengthValue(uint32_t length) { mMaxLength = length; }
    // The value that access mode 2 kept, or null.
    const smart_ptr<I_Value>& get_PreviousValue() const { return mPrevious; }
    // The value SetBlank gives (of the field's class); null for NULL.
    void put_Default(const smart_ptr<I_Value>& value) { mDefault = value; }

    // I_FieldEx.
    void ReadValue(uint32_t recId) override;
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    smart_ptr<I_Value> LoadOldValue(uint32_t recId) override;

    // I_Field: what the double offers.
    uint32_t get_MaxLength() const override { return mMaxLength; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Table> get_Table() const override;
    // The table as I_TableEx; null without a table or for one that is not.
    smart_ptr<I_TableEx> get_TableEx() const override;
    uint32_t get_Type() const override { return mType; }
    bool get_IsNull() const override { return mValue->get_IsNull(); }
    void put_IsNull(bool isNull, EValueAccess access) override;
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    smart_ptr<I_Value> get_Value(EValueAccess access) override;
    // Assigns the value to the current one as get_Value with access mode 2 opens it.
    void put_Value(smart_ptr<const I_Value> value) override;
    void SetBlank(EValueAccess access) override;
    bool get_IsDirty() const override { return mDirty; }
    void put_IsDirty(bool dirty) override { mDirty = dirty; }
    bool get_IsMethod() const override { return false; }
    bool get_Identity() const override { return false; }
    // The double takes NULL: the statements' NOT NULL rule lets its values through.
    bool get_Nullable() const override { return true; }
    bool get_IsTemporary() const override { return false; }

private:
    // Keeps the current value as the previous one when the field is clean, and
    // makes it dirty; access modes other than 2 only make it dirty.
    void OpenForChange(EValueAccess access);
    // The stored value of the record, or null.
    smart_ptr<I_Value> Stored(uint32_t recId) const;
    // `value` takes the stored value of the record (NULL for a record never stored).
    void ReadInto(uint32_t recId, I_Value& value) const;

    String mName;
    uint32_t mType;
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Value> mPrevious;
    smart_ptr<I_Value> mDefault;
    std::map<uint32_t, smart_ptr<I_Value>> mStored;
    I_Table* mTable;
    uint32_t mMaxLength = 0;
    bool mDirty = false;
    mutable uint32_t mReadCount = 0;
};

} // namespace test
} // namespace qmx
