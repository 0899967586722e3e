/*
 * Keeps a field's current value, its previous value and per-record stored values in step. Changes
 * pass through OpenForChange, which may save the previous value before it marks the field dirty,
 * and reads of stored records pass through ReadInto, which counts them. The dirty flag decides
 * whether a previous value may still be taken or loaded.
 */
#include "tests/support/FakeFieldEx.h"

#include "base/object/I_Table.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{
namespace test
{

namespace
{

constexpr int32_t kAccessKeepPrevious = 2;

} // namespace

FakeFieldEx::FakeFieldEx(const String& name, uint32_t type, const smart_ptr<I_Value>& value, I_Table* table)
    : mName(name), mType(type), mValue(value), mTable(table)
{
}

const INTERFACE_ITEM* FakeFieldEx::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)}, {0, 0}};
    return table;
}

void FakeFieldEx::put_Stored(uint32_t recId, const I_Value& value)
{
    // Storing again for the same record replaces the earlier copy.
    mStored[recId] = value.Clone(true);
}

smart_ptr<I_Value> FakeFieldEx::Stored(uint32_t recId) const
{
    const auto found = mStored.find(recId);
    return found == mStored.end() ? nullptr : found->second;
}

void FakeFieldEx::ReadInto(uint32_t recId, I_Value& value) const
{
    // Counted before the lookup, so reading a record that was never stored counts too.
    ++mReadCount;
    if (const smart_ptr<I_Value> stored = Stored(recId))
        value.Assign(*stored);
    else
        value.put_IsNull(true);
}

void FakeFieldEx::ReadValue(uint32_t recId)
{
    ReadInto(recId, *mValue);
    mDirty = false;
    mPrevious = nullptr;
}

void FakeFieldEx::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const
{
    // Leaves the current value, the dirty flag and the previous value alone; only the read count
    // changes.
    ReadInto(recId, *value);
}

smart_ptr<I_Value> FakeFieldEx::LoadOldValue(uint32_t recId)
{
    // A dirty field answers what was kept when it was opened, which is null if it became dirty
    // without access mode 2.
    if (!mDirty)
    {
        // A separate object to fill, so that loading the old value does not overwrite the current
        // one.
        mPrevious = mValue->Clone(false);
        if (recId == 0)
            mPrevious->Assign(*mValue);
        else
            ReadInto(recId, *mPrevious);
    }
    return mPrevious;
}

smart_ptr<I_Table> FakeFieldEx::get_Table() const
{
    return smart_ptr<I_Table>(mTable);
}

smart_ptr<I_TableEx> FakeFieldEx::get_TableEx() const
{
    return smart_ptr<I_TableEx>(mTable ? static_cast<I_TableEx*>(mTable->QueryInterface(IID_I_TableEx)) : nullptr);
}

void FakeFieldEx::OpenForChange(EValueAccess access)
{
    // Must be tested before the flag is set. With a current value of 5, the first mode 2 access
    // keeps 5; after a change to 8, a second one finds the field dirty and still leaves 5.
    if (static_cast<int32_t>(access) == kAccessKeepPrevious && !mDirty)
        mPrevious = mValue->Clone(true);
    mDirty = true;
}

void FakeFieldEx::put_IsNull(bool isNull, EValueAccess access)
{
    OpenForChange(access);
    mValue->put_IsNull(isNull);
}

smart_ptr<I_Value> FakeFieldEx::get_Value(EValueAccess access)
{
    OpenForChange(access);
    return mValue;
}

void FakeFieldEx::put_Value(smart_ptr<const I_Value> value)
{
    OpenForChange(kValueAccess_ForChange);
    if (value)
        mValue->Assign(*value);
}

void FakeFieldEx::SetBlank(EValueAccess access)
{
    OpenForChange(access);
    if (mDefault)
        mValue->Assign(*mDefault);
    else
        mValue->put_IsNull(true);
}

} // namespace test
} // namespace qmx
