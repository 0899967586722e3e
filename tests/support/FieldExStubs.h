// Every operation that I_FieldEx adds to I_Field as an unexpected call, over the
// I_Field stubs, for engine field doubles to derive from: `Base` is I_FieldEx, and a
// double overrides only what its tests use.
#pragma once

#include <cstdint>

#include "engine/interfaces/I_FieldEx.h"
#include "tests/support/FieldStubs.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Base has to declare every operation overridden here, so it must be I_FieldEx or a class derived
// from it. As the base class depends on the template parameter, a signature that no longer fits
// the interface shows up when a double instantiates the template. Stubs with a return type have no
// return statement and rely on UnexpectedCall not returning.
template <class Base>
class FieldExStubs : public FieldStubs<Base>
{
public:
    // The labels name I_FieldEx and not the double, since one body serves every class built on
    // this template. A report therefore tells which operation was called, but not on which double.
    smart_ptr<I_Method> get_Method() const override { UnexpectedCall("I_FieldEx::get_Method"); }
    smart_ptr<I_TableEx> get_TableEx() const override { UnexpectedCall("I_FieldEx::get_TableEx"); }
    void put_StorageIndexed(bool) override { UnexpectedCall("I_FieldEx::put_StorageIndexed"); }
    void put_StorageUnique(bool) override { UnexpectedCall("I_FieldEx::put_StorageUnique"); }
    void put_JoinColumnIndex(uint32_t) override { UnexpectedCall("I_FieldEx::put_JoinColumnIndex"); }
    uint32_t get_JoinColumnIndex() const override { UnexpectedCall("I_FieldEx::get_JoinColumnIndex"); }
    void put_ColumnIndex(uint16_t) override { UnexpectedCall("I_FieldEx::put_ColumnIndex"); }
    uint16_t get_ColumnIndex() const override { UnexpectedCall("I_FieldEx::get_ColumnIndex"); }
    void AddToIndex(uint32_t) override { UnexpectedCall("I_FieldEx::AddToIndex"); }
    void DeleteFromIndex(uint32_t, bool) override { UnexpectedCall("I_FieldEx::DeleteFromIndex"); }
    uint32_t DefineIndexType() const override { UnexpectedCall("I_FieldEx::DefineIndexType"); }
    smart_ptr<I_FieldEx> get_Brother() const override { UnexpectedCall("I_FieldEx::get_Brother"); }
    I_Record* get_Record() const override { UnexpectedCall("I_FieldEx::get_Record"); }
    smart_ptr<I_FldStorage> get_Storage() const override { UnexpectedCall("I_FieldEx::get_Storage"); }
    void MakeNewFiles(bool) override { UnexpectedCall("I_FieldEx::MakeNewFiles"); }
    void OnCreate_AddConstraints(smart_ptr<I_Table>) override { UnexpectedCall("I_FieldEx::OnCreate_AddConstraints"); }
    smart_ptr<I_Constraint> CreateConstraint(const UChar*, uint32_t, bool,
                                             smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("I_FieldEx::CreateConstraint");
    }
    bool CheckIfNewValueDiffer() const override { UnexpectedCall("I_FieldEx::CheckIfNewValueDiffer"); }
    uint32_t get_ValueMode() const override { UnexpectedCall("I_FieldEx::get_ValueMode"); }
    void ReadValue(uint32_t) override { UnexpectedCall("I_FieldEx::ReadValue"); }
    // Both forms of ReadValue report under one label, as do the two forms of WriteValue. A double
    // that overrides just one of them hides the other from calls made through the double's own
    // type, though not from calls through the interface.
    void ReadValue(uint32_t, const smart_ptr<I_Value>&) const override { UnexpectedCall("I_FieldEx::ReadValue"); }
    // A hint that changes nothing: a stub has nothing to load.
    void PrefetchValues(const uint32_t*, uint32_t) const override {}
    // A stub has no slots to copy.
    uint32_t get_SlotSize() const override { return 0; }
    // Code that heeds the slot size of 0 has no reason to come here, so a call is reported.
    void ReadSlots(uint32_t, uint32_t, char*, uint8_t*) const override { UnexpectedCall("I_FieldEx::ReadSlots"); }
    void ReadValueFromSlot(const char*, bool) override { UnexpectedCall("I_FieldEx::ReadValueFromSlot"); }
    // Zero goes together with ReadNumberSlots being unexpected. A double that returns a real size
    // has to override that reader as well, or the code that believes the size ends up in the stub.
    // The same pairing holds for get_SlotSize and ReadSlots.
    uint32_t get_NumberSlotSize() const override { return 0; }
    void ReadNumberSlots(uint32_t, uint32_t, char*, uint8_t*) const override
    {
        UnexpectedCall("I_FieldEx::ReadNumberSlots");
    }
    // A constant, whatever is done to the field; a double whose tests need the stamp to move has
    // to override it.
    uint64_t get_ColumnStamp() const override { return 0; }
    void WriteValue(uint32_t) override { UnexpectedCall("I_FieldEx::WriteValue"); }
    void WriteValue(uint32_t, const smart_ptr<I_Value>&) override { UnexpectedCall("I_FieldEx::WriteValue"); }
    void OnDeleteRecord(uint32_t) override { UnexpectedCall("I_FieldEx::OnDeleteRecord"); }
    void UndoInsert(uint32_t) override { UnexpectedCall("I_FieldEx::UndoInsert"); }
    void UndoUpdate(uint32_t) override { UnexpectedCall("I_FieldEx::UndoUpdate"); }
    void UndoDelete(uint32_t) override { UnexpectedCall("I_FieldEx::UndoDelete"); }
    void ReadPrevValue(uint32_t) override { UnexpectedCall("I_FieldEx::ReadPrevValue"); }
    smart_ptr<I_Value> LoadOldValue(uint32_t) override { UnexpectedCall("I_FieldEx::LoadOldValue"); }
    smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<const BitSet>, ESearch, Node_Explain*) const override
    {
        UnexpectedCall("I_FieldEx::FindNulls_WithExplain");
    }
    smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<const BitSet>, ESearch, Node_Explain*) const override
    {
        UnexpectedCall("I_FieldEx::FindNotNulls_WithExplain");
    }
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet>, Node_Explain*) const override
    {
        UnexpectedCall("I_FieldEx::InvertSelection_WithExplain");
    }
    Field_Statistics* get_Statistics() override { UnexpectedCall("I_FieldEx::get_Statistics"); }
    // Kept as the engine's fields keep it.
    smart_ptr<I_FieldEx> get_TmpKeyPartner() const override { return mTmpKeyPartner; }
    // The smart pointer holds the partner until another one, or null, is put in its place. Nothing
    // is checked or passed on to the partner, so setting it on one field leaves the other field's
    // partner as it was.
    void put_TmpKeyPartner(smart_ptr<I_FieldEx> keyField) override { mTmpKeyPartner = keyField; }
    bool FindLikeAsArraySet(const smart_ptr<const I_Value>&, uint16_t, smart_ptr<ArraySet>&) const override
    {
        UnexpectedCall("I_FieldEx::FindLikeAsArraySet");
    }

private:
    // Private, so a derived double reaches it through the get and put pair. It is empty until a
    // partner is put.
    smart_ptr<I_FieldEx> mTmpKeyPartner;
};

} // namespace test
} // namespace qmx
