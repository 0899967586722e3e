// A field double for the per-field storage and storage master tests, for value
// classes whose engine field is not needed: it holds a value object of any type, an
// ID, a maximum length, and a storage of the given class (a FldStorage or one of its
// subclasses) with the flags given over a FieldTestTable's storage, plus the master
// that CreateStorageMaster gives for its type and flags (null when none). The type
// code can be set apart from the value's to reach codes that no value class has. It
// is not in the table's record.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/FldStorage.h"
#include "engine/schema/fields/FldStorageMaster.h"
#include "tests/support/FieldExStubs.h"
#include "tests/support/FieldTestTable.h"

namespace qmx
{
namespace test
{

template <class StorageClass> class StorageTestField_T : public FieldExStubs<I_FieldEx>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    StorageTestField_T(FieldTestTable& table, const smart_ptr<I_Value>& value, uint16_t flags, uint16_t id = 2)
        : mTable(&table), mValue(value), mType(value->get_Type()), mID(id), mName("f"),
          mStorage(new StorageClass(this, &table.get_TestStorage(), flags))
    {
        MakeMaster();
    }
    ~StorageTestField_T() override { mStorage->put_Field(nullptr); }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)}, {0, 0}};
        return table;
    }

    StorageClass& Storage() const { return *mStorage; }
    const smart_ptr<I_FldStorageMaster>& Master() const { return mMaster; }
    void put_TypeCode(uint32_t type) { mType = type; }
    void put_MaxLengthOfField(uint32_t length) { mMaxLength = length; }
    // The master for the current type and flags.
    void MakeMaster()
    {
        const uint16_t flags = mStorage->get_Flags();
        mMaster = smart_ptr<I_FldStorageMaster>(CreateStorageMaster(
            mType, (flags & kFldNullable) != 0, (flags & kFldMethod) != 0, smart_ptr<FldStorage>(mStorage.get())));
    }

    uint16_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    uint32_t get_Type() const override { return mType; }
    uint32_t get_MaxLength() const override { return mMaxLength; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(mTable); }
    smart_ptr<I_TableEx> get_TableEx() const override { return smart_ptr<I_TableEx>(mTable); }
    I_Record* get_Record() const override { return nullptr; }
    smart_ptr<I_FldStorage> get_Storage() const override { return mStorage; }
    smart_ptr<I_IndexStyle> get_IndexStyle() override { return nullptr; }
    uint32_t DefineIndexType() const override { return (mStorage->get_Flags() & kFldUnique) ? 2 : 3; }
    void MakeNewFiles(bool creating) override
    {
        mStorage->MakeNewFile();
        mStorage->MakeNewNullFile();
        mStorage->MakeNewIndexFile(creating);
    }
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override { mMaster->ReadValue(recId, value); }

private:
    FieldTestTable* mTable;
    smart_ptr<I_Value> mValue;
    uint32_t mType;
    uint16_t mID;
    String mName;
    uint32_t mMaxLength = 0;
    smart_ptr<StorageClass> mStorage;
    smart_ptr<I_FldStorageMaster> mMaster;
};

using StorageTestField = StorageTestField_T<FldStorage>;

} // namespace test
} // namespace qmx
