// A field double: a name, a type code and the table it belongs to; every other
// operation is an unexpected call.
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class FakeField : public I_Field
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `table` is not held: a table owns its fields, not the other way round.
    FakeField(const String& name, uint32_t type, I_Table* table = nullptr) : mName(name), mType(type), mTable(table) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    void FinishCreate(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeField::FinishCreate");
    }
    void FinishConvert(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeField::FinishConvert");
    }
    void InitCloned(smart_ptr<const I_Field>, smart_ptr<I_Table>) override { UnexpectedCall("FakeField::InitCloned"); }
    smart_ptr<I_Value> get_DefaultValue() const override { UnexpectedCall("FakeField::get_DefaultValue"); }
    void put_DefaultValue(smart_ptr<const I_Value>) override { UnexpectedCall("FakeField::put_DefaultValue"); }
    uint16_t get_ID() const override { UnexpectedCall("FakeField::get_ID"); }
    void put_ID(uint16_t) override { UnexpectedCall("FakeField::put_ID"); }
    smart_ptr<I_IndexStyle> get_IndexStyle() override { UnexpectedCall("FakeField::get_IndexStyle"); }
    void put_IndexStyle(smart_ptr<I_IndexStyle>) override { UnexpectedCall("FakeField::put_IndexStyle"); }
    bool get_IsMethod() const override { return false; }
    bool get_IsTemporary() const override { return false; }
    uint32_t get_MaxLength() const override { UnexpectedCall("FakeField::get_MaxLength"); }
    bool put_MaxLength(uint32_t) override { UnexpectedCall("FakeField::put_MaxLength"); }
    const String& get_MethodText() const override { UnexpectedCall("FakeField::get_MethodText"); }
    void put_MethodText(const String&) override { UnexpectedCall("FakeField::put_MethodText"); }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    uint32_t get_RecID() const override { UnexpectedCall("FakeField::get_RecID"); }
    uint64_t get_Size() const override { UnexpectedCall("FakeField::get_Size"); }
    smart_ptr<I_Table> get_Table() const override;
    uint32_t get_Type() const override { return mType; }
    String get_TypeString(const char*) const override { UnexpectedCall("FakeField::get_TypeString"); }
    smart_ptr<I_PropertyContainer> get_Properties() const override { UnexpectedCall("FakeField::get_Properties"); }
    bool get_Nullable() const override { UnexpectedCall("FakeField::get_Nullable"); }
    void put_Nullable(bool) override { UnexpectedCall("FakeField::put_Nullable"); }
    bool get_Indexed() const override { UnexpectedCall("FakeField::get_Indexed"); }
    void put_Indexed(bool) override { UnexpectedCall("FakeField::put_Indexed"); }
    bool get_Unique() const override { UnexpectedCall("FakeField::get_Unique"); }
    void put_Unique(bool) override { UnexpectedCall("FakeField::put_Unique"); }
    bool get_Identity() const override { UnexpectedCall("FakeField::get_Identity"); }
    uint16_t get_FlagsAlwaysON() const override { UnexpectedCall("FakeField::get_FlagsAlwaysON"); }
    uint16_t get_FlagsAlwaysOFF() const override { UnexpectedCall("FakeField::get_FlagsAlwaysOFF"); }
    bool get_IsNull() const override { UnexpectedCall("FakeField::get_IsNull"); }
    void put_IsNull(bool, EValueAccess) override { UnexpectedCall("FakeField::put_IsNull"); }
    smart_ptr<I_Value> get_Value() const override { UnexpectedCall("FakeField::get_Value"); }
    smart_ptr<I_Value> get_Value(EValueAccess) override { UnexpectedCall("FakeField::get_Value"); }
    void put_Value(smart_ptr<const I_Value>) override { UnexpectedCall("FakeField::put_Value"); }
    bool get_IsDirty() const override { UnexpectedCall("FakeField::get_IsDirty"); }
    void put_IsDirty(bool) override { UnexpectedCall("FakeField::put_IsDirty"); }
    void Assign(const I_Field&) override { UnexpectedCall("FakeField::Assign"); }
    void AssignDefault() override { UnexpectedCall("FakeField::AssignDefault"); }
    void SetBlank(EValueAccess) override { UnexpectedCall("FakeField::SetBlank"); }
    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value>, uint16_t, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindLike");
    }
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindRegEx");
    }
    bool ValueExists(smart_ptr<const I_Value>, smart_ptr<BitSet>, uint32_t*, ESearch) const override
    {
        UnexpectedCall("FakeField::ValueExists");
    }
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindValue");
    }
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindNotValue");
    }
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        UnexpectedCall("FakeField::FindValueAsArraySet");
    }
    uint32_t FindSingleValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindSingleValue");
    }
    smart_ptr<BitSet> FindRange(smart_ptr<const Range>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindRange");
    }
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        UnexpectedCall("FakeField::FindRangeAsArraySet");
    }
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        UnexpectedCall("FakeField::FindValues");
    }
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        UnexpectedCall("FakeField::FindRanges");
    }
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                          ESearch) const override
    {
        UnexpectedCall("FakeField::FindValuesAndRanges");
    }
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindNulls");
    }
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindNotNulls");
    }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override
    {
        UnexpectedCall("FakeField::InvertSelection");
    }
    smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FakeField::FindDistinct");
    }
    void Defragment() override { UnexpectedCall("FakeField::Defragment"); }
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeField::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("FakeField::Diagnose"); }
    void Compact() override { UnexpectedCall("FakeField::Compact"); }
    void Reindex() override { UnexpectedCall("FakeField::Reindex"); }
    void Repair() override { UnexpectedCall("FakeField::Repair"); }
    void OnDatabaseDestroy() override { UnexpectedCall("FakeField::OnDatabaseDestroy"); }

private:
    String mName;
    uint32_t mType;
    I_Table* mTable;
};

} // namespace test
} // namespace qmx
