// Every operation of I_Field as an unexpected call, for field doubles to derive
// from: `Base` is I_Field or one of its engine-side extensions, and a double
// overrides only what its tests use.
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Each body hands UnexpectedCall a literal naming the interface and method, and the bodies that
// declare a result have no return statement. They therefore depend on UnexpectedCall not coming
// back, since running off the end of such a function is undefined behaviour in C++. No constructor
// is declared, so `Base` must be default-constructible. Because `Base` is a template parameter,
// `override` is checked only when a double instantiates the template, and a signature that no
// longer matches shows up there. Pure virtual methods that `Base` has beyond these stay pure, so
// the double must supply them itself.
template <class Base>
class FieldStubs : public Base
{
public:
    // FinishCreate and FinishConvert take the same parameter types, so only the literal tells
    // which of them was reached. Keep the literal in step with the method name when copying a
    // stub. Parameters stay unnamed because no body reads them.
    void FinishCreate(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("I_Field::FinishCreate");
    }
    void FinishConvert(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("I_Field::FinishConvert");
    }
    void InitCloned(smart_ptr<const I_Field>, smart_ptr<I_Table>) override { UnexpectedCall("I_Field::InitCloned"); }
    // No stub falls back on another. A double that overrides get_DefaultValue still ends in
    // UnexpectedCall when AssignDefault is called, and one that overrides put_Value still does so
    // for Assign, until those are overridden too.
    smart_ptr<I_Value> get_DefaultValue() const override { UnexpectedCall("I_Field::get_DefaultValue"); }
    void put_DefaultValue(smart_ptr<const I_Value>) override { UnexpectedCall("I_Field::put_DefaultValue"); }
    uint16_t get_ID() const override { UnexpectedCall("I_Field::get_ID"); }
    void put_ID(uint16_t) override { UnexpectedCall("I_Field::put_ID"); }
    smart_ptr<I_IndexStyle> get_IndexStyle() override { UnexpectedCall("I_Field::get_IndexStyle"); }
    void put_IndexStyle(smart_ptr<I_IndexStyle>) override { UnexpectedCall("I_Field::put_IndexStyle"); }
    bool get_IsMethod() const override { UnexpectedCall("I_Field::get_IsMethod"); }
    bool get_IsTemporary() const override { UnexpectedCall("I_Field::get_IsTemporary"); }
    uint32_t get_MaxLength() const override { UnexpectedCall("I_Field::get_MaxLength"); }
    // This setter returns bool where the other setters here return nothing, so an override has to
    // give the caller an answer as well as take the length.
    bool put_MaxLength(uint32_t) override { UnexpectedCall("I_Field::put_MaxLength"); }
    // The result is a reference, so an override must return a String that outlives the call, such
    // as a member of the double; a local would leave the caller with a dangling reference. The
    // same goes for get_Name.
    const String& get_MethodText() const override { UnexpectedCall("I_Field::get_MethodText"); }
    void put_MethodText(const String&) override { UnexpectedCall("I_Field::put_MethodText"); }
    const String& get_Name() const override { UnexpectedCall("I_Field::get_Name"); }
    void put_Name(const String&) override { UnexpectedCall("I_Field::put_Name"); }
    uint32_t get_RecID() const override { UnexpectedCall("I_Field::get_RecID"); }
    uint64_t get_Size() const override { UnexpectedCall("I_Field::get_Size"); }
    smart_ptr<I_Table> get_Table() const override { UnexpectedCall("I_Field::get_Table"); }
    uint32_t get_Type() const override { UnexpectedCall("I_Field::get_Type"); }
    String get_TypeString(const char*) const override { UnexpectedCall("I_Field::get_TypeString"); }
    smart_ptr<I_PropertyContainer> get_Properties() const override { UnexpectedCall("I_Field::get_Properties"); }
    bool get_Nullable() const override { UnexpectedCall("I_Field::get_Nullable"); }
    void put_Nullable(bool) override { UnexpectedCall("I_Field::put_Nullable"); }
    bool get_Indexed() const override { UnexpectedCall("I_Field::get_Indexed"); }
    void put_Indexed(bool) override { UnexpectedCall("I_Field::put_Indexed"); }
    bool get_Unique() const override { UnexpectedCall("I_Field::get_Unique"); }
    void put_Unique(bool) override { UnexpectedCall("I_Field::put_Unique"); }
    bool get_Identity() const override { UnexpectedCall("I_Field::get_Identity"); }
    uint16_t get_FlagsAlwaysON() const override { UnexpectedCall("I_Field::get_FlagsAlwaysON"); }
    uint16_t get_FlagsAlwaysOFF() const override { UnexpectedCall("I_Field::get_FlagsAlwaysOFF"); }
    bool get_IsNull() const override { UnexpectedCall("I_Field::get_IsNull"); }
    void put_IsNull(bool, EValueAccess) override { UnexpectedCall("I_Field::put_IsNull"); }
    // The two get_Value overloads differ in the access argument and in constness, yet pass the
    // same literal, so the report does not say which was called. A double that overrides just one
    // of them hides the other for calls made through the double's own type, while calls through
    // I_Field still reach both.
    smart_ptr<I_Value> get_Value() const override { UnexpectedCall("I_Field::get_Value"); }
    smart_ptr<I_Value> get_Value(EValueAccess) override { UnexpectedCall("I_Field::get_Value"); }
    void put_Value(smart_ptr<const I_Value>) override { UnexpectedCall("I_Field::put_Value"); }
    bool get_IsDirty() const override { UnexpectedCall("I_Field::get_IsDirty"); }
    void put_IsDirty(bool) override { UnexpectedCall("I_Field::put_IsDirty"); }
    void Assign(const I_Field&) override { UnexpectedCall("I_Field::Assign"); }
    void AssignDefault() override { UnexpectedCall("I_Field::AssignDefault"); }
    void SetBlank(EValueAccess) override { UnexpectedCall("I_Field::SetBlank"); }
    // The candidate set comes in as a pointer to const, so an override cannot narrow the caller's
    // set through it and has to deliver its hits in the BitSet it returns. Most of the searches
    // below share this shape.
    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value>, uint16_t, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindLike");
    }
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindRegEx");
    }
    // Here the set is not const and there is a uint32_t pointer besides, so an override can write
    // to the caller's objects as well as return the bool.
    bool ValueExists(smart_ptr<const I_Value>, smart_ptr<BitSet>, uint32_t*, ESearch) const override
    {
        UnexpectedCall("I_Field::ValueExists");
    }
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindValue");
    }
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindNotValue");
    }
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        UnexpectedCall("I_Field::FindValueAsArraySet");
    }
    // The result is a plain number and not a set, so an override needs a value of its own to
    // express that nothing matched.
    uint32_t FindSingleValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindSingleValue");
    }
    smart_ptr<BitSet> FindRange(smart_ptr<const Range>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindRange");
    }
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        UnexpectedCall("I_Field::FindRangeAsArraySet");
    }
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        UnexpectedCall("I_Field::FindValues");
    }
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        UnexpectedCall("I_Field::FindRanges");
    }
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                          ESearch) const override
    {
        UnexpectedCall("I_Field::FindValuesAndRanges");
    }
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindNulls");
    }
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindNotNulls");
    }
    // The selection is passed as a pointer to a non-const set, and there is no ESearch argument as
    // in the searches above. An override must decide whether it changes the caller's set or
    // returns another one.
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override
    {
        UnexpectedCall("I_Field::InvertSelection");
    }
    smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("I_Field::FindDistinct");
    }
    // FldBlobStubs declares Defragment with this same signature. In a double that stacks it on top
    // of this class, its stub is the final one and the literal names I_FldBlob instead.
    void Defragment() override { UnexpectedCall("I_Field::Defragment"); }
    // Both Diagnose overloads pass the same literal, and the name hiding described at get_Value
    // applies to them too.
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("I_Field::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("I_Field::Diagnose"); }
    void Compact() override { UnexpectedCall("I_Field::Compact"); }
    void Reindex() override { UnexpectedCall("I_Field::Reindex"); }
    void Repair() override { UnexpectedCall("I_Field::Repair"); }
    void OnDatabaseDestroy() override { UnexpectedCall("I_Field::OnDatabaseDestroy"); }
};

} // namespace test
} // namespace qmx
