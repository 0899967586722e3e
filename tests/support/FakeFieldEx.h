// A double of the engine side of a field (I_FieldEx): a name, a type code, a current
// value, the stored values of some records and the previous value of a change in
// progress, kept the way a field keeps them:
// - get_Value and put_IsNull with access mode 2 first keep the current value as the
//   previous one (once, while the field is clean) and make the field dirty;
// - ReadValue(recId) reads the stored value into the current value and cleans the
//   field; ReadValue(recId, value) reads it into the given value; a record that was
//   never stored reads as NULL;
// - LoadOldValue gives the previous value, which a clean field first loads from the
//   record (RecID 0: from the current value).
// It counts the reads of stored records. Every other operation is an unexpected call.
#pragma once

#include <cstdint>
#include <map>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/schema/I_FieldEx.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class FakeFieldEx : public I_FieldEx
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

    // I_FieldEx.
    void ReadValue(uint32_t recId) override;
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    smart_ptr<I_Value> LoadOldValue(uint32_t recId) override;

    // I_Field: what the double offers.
    uint32_t get_MaxLength() const override { return mMaxLength; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Table> get_Table() const override;
    uint32_t get_Type() const override { return mType; }
    bool get_IsNull() const override { return mValue->get_IsNull(); }
    void put_IsNull(bool isNull, EValueAccess access) override;
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    smart_ptr<I_Value> get_Value(EValueAccess access) override;
    bool get_IsDirty() const override { return mDirty; }
    void put_IsDirty(bool dirty) override { mDirty = dirty; }
    bool get_IsMethod() const override { return false; }
    bool get_IsTemporary() const override { return false; }

    // I_Field: unexpected.
    void FinishCreate(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeFieldEx::FinishCreate");
    }
    void FinishConvert(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeFieldEx::FinishConvert");
    }
    void InitCloned(smart_ptr<const I_Field>, smart_ptr<I_Table>) override
    {
        UnexpectedCall("FakeFieldEx::InitCloned");
    }
    smart_ptr<I_Value> get_DefaultValue() const override { UnexpectedCall("FakeFieldEx::get_DefaultValue"); }
    void put_DefaultValue(smart_ptr<const I_Value>) override { UnexpectedCall("FakeFieldEx::put_DefaultValue"); }
    uint16_t get_ID() const override { UnexpectedCall("FakeFieldEx::get_ID"); }
    void put_ID(uint16_t) override { UnexpectedCall("FakeFieldEx::put_ID"); }
    smart_ptr<I_IndexStyle> get_IndexStyle() override { UnexpectedCall("FakeFieldEx::get_IndexStyle"); }
    void put_IndexStyle(smart_ptr<I_IndexStyle>) override { UnexpectedCall("FakeFieldEx::put_IndexStyle"); }
    bool put_MaxLength(uint32_t) override { UnexpectedCall("FakeFieldEx::put_MaxLength"); }
    const String& get_MethodText() const override { UnexpectedCall("FakeFieldEx::get_MethodText"); }
    void put_MethodText(const String&) override { UnexpectedCall("FakeFieldEx::put_MethodText"); }
    uint32_t get_RecID() const override { UnexpectedCall("FakeFieldEx::get_RecID"); }
    uint64_t get_Size() const override { UnexpectedCall("FakeFieldEx::get_Size"); }
    String get_TypeString(const char*) const override { UnexpectedCall("FakeFieldEx::get_TypeString"); }
    smart_ptr<I_PropertyContainer> get_Properties() const override { UnexpectedCall("FakeFieldEx::get_Properties"); }
    bool get_Nullable() const override { UnexpectedCall("FakeFieldEx::get_Nullable"); }
    void put_Nullable(bool) override { UnexpectedCall("FakeFieldEx::put_Nullable"); }
    bool get_Indexed() const override { UnexpectedCall("FakeFieldEx::get_Indexed"); }
    void put_Indexed(bool) override { UnexpectedCall("FakeFieldEx::put_Indexed"); }
    bool get_Unique() const override { UnexpectedCall("FakeFieldEx::get_Unique"); }
    void put_Unique(bool) override { UnexpectedCall("FakeFieldEx::put_Unique"); }
    bool get_Identity() const override { UnexpectedCall("FakeFieldEx::get_Identity"); }
    uint16_t get_FlagsAlwaysON() const override { UnexpectedCall("FakeFieldEx::get_FlagsAlwaysON"); }
    uint16_t get_FlagsAlwaysOFF() const override { UnexpectedCall("FakeFieldEx::get_FlagsAlwaysOFF"); }
    void put_Value(smart_ptr<const I_Value>) override { UnexpectedCall("FakeFieldEx::put_Value"); }
    void Assign(const I_Field&) override { UnexpectedCall("FakeFieldEx::Assign"); }
    void AssignDefault() override { UnexpectedCall("FakeFieldEx::AssignDefault"); }
    void SetBlank(EValueAccess) override { UnexpectedCall("FakeFieldEx::SetBlank"); }
    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value>, uint16_t, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindLike");
    }
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindRegEx");
    }
    bool ValueExists(smart_ptr<const I_Value>, smart_ptr<BitSet>, uint32_t*, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::ValueExists");
    }
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindValue");
    }
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindNotValue");
    }
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindValueAsArraySet");
    }
    uint32_t FindSingleValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindSingleValue");
    }
    smart_ptr<BitSet> FindRange(smart_ptr<const Range>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindRange");
    }
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindRangeAsArraySet");
    }
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindValues");
    }
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindRanges");
    }
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                          ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindValuesAndRanges");
    }
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindNulls");
    }
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindNotNulls");
    }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override
    {
        UnexpectedCall("FakeFieldEx::InvertSelection");
    }
    smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeFieldEx::FindDistinct");
    }
    void Defragment() override { UnexpectedCall("FakeFieldEx::Defragment"); }
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeFieldEx::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("FakeFieldEx::Diagnose"); }
    void Compact() override { UnexpectedCall("FakeFieldEx::Compact"); }
    void Reindex() override { UnexpectedCall("FakeFieldEx::Reindex"); }
    void Repair() override { UnexpectedCall("FakeFieldEx::Repair"); }
    void OnDatabaseDestroy() override { UnexpectedCall("FakeFieldEx::OnDatabaseDestroy"); }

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
    std::map<uint32_t, smart_ptr<I_Value>> mStored;
    I_Table* mTable;
    uint32_t mMaxLength = 0;
    bool mDirty = false;
    mutable uint32_t mReadCount = 0;
};

} // namespace test
} // namespace qmx
