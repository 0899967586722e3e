// A double of the engine's side of a table: a name, the fields and links a test
// gives it (found by name without regard to case, and links also by 1-based
// position), and every other operation an unexpected call. It counts the field
// lookups and keeps the warnings mode that was in force at the last one.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/text/String.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Stands in for I_TableEx in tests of code that resolves field names and attaches links. The test
// fills it through AddField and AddLink, runs the code, and then reads the lookup count and the
// recorded warnings mode. Stubs with a return type have no return statement and so depend on
// UnexpectedCall not returning. If the interface gains a pure virtual operation, this class
// becomes abstract and cannot be created until a body for it is added here.
class FakeTableEx : public I_TableEx
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The table starts with no fields and no links, so until the test adds some, each lookup by
    // name gives null.
    explicit FakeTableEx(const UChar* name) : mName(name) {}

    // Answers I_Table and I_TableEx.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The table holds the field and the link (a link given again is kept once).
    void AddField(const smart_ptr<I_FieldEx>& field) { mFields.AddItem(field); }
    // Sameness is judged by the address of the link object, not by its name. Two different links
    // with one name are therefore both kept, and get_Link by name returns the one that comes first
    // in the array.
    void AddLink(const smart_ptr<I_Link>& link) override;
    // Takes the link out when it is held.
    void RemoveLink(const smart_ptr<I_Link>& link) override;
    // Links can be taken out only one at a time, through RemoveLink; code that clears them all at
    // once needs a double that overrides this.
    void RemoveAllLinks() override { UnexpectedCall("FakeTableEx::RemoveAllLinks"); }
    // Goes up by one for each lookup by name, found or not. get_Field by name leaves the counting
    // to get_FieldEx, so it is not counted twice: one call of each makes 2. There is no reset, so
    // a test that has already made lookups should compare with the value read before the step it
    // checks.
    uint32_t get_FieldLookups() const { return mFieldLookups; }
    // The value of gWarningsMode when the latest lookup by name began, or -1 before the first one.
    // Each lookup overwrites it, so read it before the test makes a lookup of its own; otherwise
    // it shows the mode of the test and not that of the code under test.
    int32_t get_WarningsModeAtLookup() const { return mWarningsModeAtLookup; }

    int32_t get_ID() const override { UnexpectedCall("FakeTableEx::get_ID"); }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Database> get_Database() const override { UnexpectedCall("FakeTableEx::get_Database"); }
    // FakeTable answers this and get_IsTemporary with false, but here both are unexpected. Code
    // that asks either question works with that double and not with this one.
    bool get_IsSystem() const override { UnexpectedCall("FakeTableEx::get_IsSystem"); }
    bool get_IsTemporary() const override { UnexpectedCall("FakeTableEx::get_IsTemporary"); }
    bool get_RecordExists(uint32_t) override { UnexpectedCall("FakeTableEx::get_RecordExists"); }
    uint64_t get_Size() const override { UnexpectedCall("FakeTableEx::get_Size"); }
    // The fields can be neither counted nor fetched by position or by ID from outside, although
    // the lookup walks them by position. A name is the one way to reach them, which keeps every
    // field lookup that succeeds in the count.
    uint16_t get_FieldCount() const override { UnexpectedCall("FakeTableEx::get_FieldCount"); }
    smart_ptr<I_Field> get_Field(uint16_t) const override { UnexpectedCall("FakeTableEx::get_Field"); }
    // Runs the same search as get_FieldEx and returns the same object through its I_Field side, so
    // it also moves the lookup count and the recorded warnings mode.
    smart_ptr<I_Field> get_Field(const String& name) const override;
    uint32_t get_RecordCount() const override { UnexpectedCall("FakeTableEx::get_RecordCount"); }
    uint32_t get_PhysicalRecordCount() const override { UnexpectedCall("FakeTableEx::get_PhysicalRecordCount"); }
    bool get_EOF() const override { UnexpectedCall("FakeTableEx::get_EOF"); }
    bool get_BOF() const override { UnexpectedCall("FakeTableEx::get_BOF"); }
    uint32_t get_RecID() const override { UnexpectedCall("FakeTableEx::get_RecID"); }
    bool put_RecID(uint32_t) override { UnexpectedCall("FakeTableEx::put_RecID"); }
    int64_t get_OID() const override { UnexpectedCall("FakeTableEx::get_OID"); }
    bool put_OID(int64_t) override { UnexpectedCall("FakeTableEx::put_OID"); }
    bool get_ForceRead() const override { UnexpectedCall("FakeTableEx::get_ForceRead"); }
    void put_ForceRead(bool) override { UnexpectedCall("FakeTableEx::put_ForceRead"); }
    uint32_t get_MaxRecordCount() const override { UnexpectedCall("FakeTableEx::get_MaxRecordCount"); }
    void put_MaxRecordCount(uint32_t) override { UnexpectedCall("FakeTableEx::put_MaxRecordCount"); }
    bool get_IndexChanges() const override { UnexpectedCall("FakeTableEx::get_IndexChanges"); }
    void put_IndexChanges(bool) override { UnexpectedCall("FakeTableEx::put_IndexChanges"); }
    // Unlike FakeTable, this double makes no fields. The test builds the field double it wants and
    // hands it to AddField, and so decides the field's class and behaviour itself. CreateFieldEx
    // is unexpected for the same reason.
    smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeTableEx::CreateField");
    }
    // There is no way to take a field out, so a field given to AddField stays held for as long as
    // the table lives.
    void DropField(smart_ptr<I_Field>) override { UnexpectedCall("FakeTableEx::DropField"); }
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field>, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeTableEx::ConvertField");
    }
    void SetBlank(EValueAccess) override { UnexpectedCall("FakeTableEx::SetBlank"); }
    // The double has no records and no current position, so adding, moving, selecting and sorting
    // are all reported. An invented result could hide that the code under test had gone to the
    // data.
    uint32_t AddRecord() override { UnexpectedCall("FakeTableEx::AddRecord"); }
    void DeleteRecord(uint32_t) override { UnexpectedCall("FakeTableEx::DeleteRecord"); }
    void UpdateRecord(uint32_t) override { UnexpectedCall("FakeTableEx::UpdateRecord"); }
    void DeleteAllRecords(smart_ptr<Set>) override { UnexpectedCall("FakeTableEx::DeleteAllRecords"); }
    void UpdateAllRecords(smart_ptr<Set>) override { UnexpectedCall("FakeTableEx::UpdateAllRecords"); }
    void Flush() override { UnexpectedCall("FakeTableEx::Flush"); }
    bool FirstRecord() override { UnexpectedCall("FakeTableEx::FirstRecord"); }
    bool LastRecord() override { UnexpectedCall("FakeTableEx::LastRecord"); }
    bool NextRecord() override { UnexpectedCall("FakeTableEx::NextRecord"); }
    bool PrevRecord() override { UnexpectedCall("FakeTableEx::PrevRecord"); }
    void put_RecordBufferSize(uint32_t) override { UnexpectedCall("FakeTableEx::put_RecordBufferSize"); }
    uint32_t get_RecordBufferSize() const override { UnexpectedCall("FakeTableEx::get_RecordBufferSize"); }
    smart_ptr<BitSet> SelectAllRecords() const override { UnexpectedCall("FakeTableEx::SelectAllRecords"); }
    smart_ptr<BitSet> SelectNoneRecords() const override { UnexpectedCall("FakeTableEx::SelectNoneRecords"); }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override
    {
        UnexpectedCall("FakeTableEx::InvertSelection");
    }
    // The label is the same for both overloads, so the report names Sort without telling which
    // form was called. The same holds for Diagnose, get_Field and get_FieldEx, as far as their
    // overloads are stubs.
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<I_Field>, bool) override { UnexpectedCall("FakeTableEx::Sort"); }
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<SortOrder>) override { UnexpectedCall("FakeTableEx::Sort"); }
    // Follows the list as it changes: adding links A, B and A again gives 2, and removing A then
    // gives 1. Removing a link that is not held leaves the count as it was.
    uint16_t get_LinkCount() const override { return static_cast<uint16_t>(mLinks.get_Count()); }
    // None outside 1 .. the count.
    smart_ptr<I_Link> get_Link(uint16_t position) const override;
    // Asks each link for its name at the time of the call, so a link whose name has changed is
    // found under the new one. The first match in the array wins, and null means that no link has
    // the name.
    smart_ptr<I_Link> get_Link(const String& name) const override;
    void Defragment() override { UnexpectedCall("FakeTableEx::Defragment"); }
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeTableEx::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("FakeTableEx::Diagnose"); }
    void Compact() override { UnexpectedCall("FakeTableEx::Compact"); }
    void Reindex() override { UnexpectedCall("FakeTableEx::Reindex"); }
    void Repair() override { UnexpectedCall("FakeTableEx::Repair"); }
    // A database that tells its tables of its own end would run into this stub, so such a database
    // cannot be paired with this double as it stands.
    void OnDatabaseDestroy() override { UnexpectedCall("FakeTableEx::OnDatabaseDestroy"); }
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override
    {
        UnexpectedCall("FakeTableEx::Dump");
    }
    void LoadDump(smart_ptr<I_Location>, uint8_t, const char*) override { UnexpectedCall("FakeTableEx::LoadDump"); }
    uint32_t Export(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeTableEx::Export");
    }
    uint32_t Import(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>, uint32_t) override
    {
        UnexpectedCall("FakeTableEx::Import");
    }

    // With no storage to hand out, the double suits code that stops at names and links; code that
    // goes on to the table's data ends up here.
    smart_ptr<I_TableStorage> get_Storage() const override { UnexpectedCall("FakeTableEx::get_Storage"); }
    // Returns the very object given to AddField, so a test can compare addresses to see which
    // field was found. The match ignores case: a field named "Price" is found by "PRICE". Null
    // means that no field matched.
    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override;
    // No locks are tracked, and the other lock and unlock operations below are unexpected too. A
    // double for locking code has to override them as a group, so that what one grants another can
    // release.
    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>&, uint8_t, uint16_t, bool) override
    {
        UnexpectedCall("FakeTableEx::LockSet");
    }
    bool UnlockSet(const smart_ptr<Set>&, uint16_t, bool) override { UnexpectedCall("FakeTableEx::UnlockSet"); }
    I_Record* get_Record() const override { UnexpectedCall("FakeTableEx::get_Record"); }
    uint16_t GetNextFieldID() override { UnexpectedCall("FakeTableEx::GetNextFieldID"); }
    bool get_IsStatic() const override { UnexpectedCall("FakeTableEx::get_IsStatic"); }
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override { UnexpectedCall("FakeTableEx::get_DatabaseEx"); }
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet>, Node_Explain*) const override
    {
        UnexpectedCall("FakeTableEx::InvertSelection_WithExplain");
    }
    uint16_t get_InternalFieldCount() const override { UnexpectedCall("FakeTableEx::get_InternalFieldCount"); }
    uint16_t get_MethodCount() const override { UnexpectedCall("FakeTableEx::get_MethodCount"); }
    void put_Storage(smart_ptr<I_TableStorage>) override { UnexpectedCall("FakeTableEx::put_Storage"); }
    bool get_InUse() const override { UnexpectedCall("FakeTableEx::get_InUse"); }
    void put_InUse(bool) override { UnexpectedCall("FakeTableEx::put_InUse"); }
    Table_Statistics* get_Statistics() override { UnexpectedCall("FakeTableEx::get_Statistics"); }
    // Only the overload that takes a name is answered. A call with a uint16_t position lands here,
    // despite the shared method name, and leaves the lookup count alone.
    smart_ptr<I_FieldEx> get_FieldEx(uint16_t) const override { UnexpectedCall("FakeTableEx::get_FieldEx"); }
    smart_ptr<I_FieldEx> GetFieldByID(uint16_t) const override { UnexpectedCall("FakeTableEx::GetFieldByID"); }
    smart_ptr<I_FieldEx> CreateFieldEx(const String&, uint32_t, uint16_t,
                                       smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeTableEx::CreateFieldEx");
    }
    void CopyEncryptorsTo(Field_Imp&) override { UnexpectedCall("FakeTableEx::CopyEncryptorsTo"); }
    bool put_RecID_ex(uint32_t, smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override
    {
        UnexpectedCall("FakeTableEx::put_RecID_ex");
    }
    // No triggers are held, and asking for their number is as unexpected as registering one. Code
    // that first checks whether the table has triggers therefore gets no zero from this double; it
    // needs an override of get_TriggerCount.
    void CheckTrigger(smart_ptr<I_Trigger>) override { UnexpectedCall("FakeTableEx::CheckTrigger"); }
    void RegisterTrigger(smart_ptr<I_Trigger>) override { UnexpectedCall("FakeTableEx::RegisterTrigger"); }
    void UnRegisterTrigger(smart_ptr<I_Trigger>) override { UnexpectedCall("FakeTableEx::UnRegisterTrigger"); }
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent, ETriggerActionTime, bool) const override
    {
        UnexpectedCall("FakeTableEx::get_Trigger");
    }
    uint16_t get_TriggerCount() const override { UnexpectedCall("FakeTableEx::get_TriggerCount"); }
    uint32_t AddRecordAt(uint32_t) override { UnexpectedCall("FakeTableEx::AddRecordAt"); }
    // The label repeats the long name in full, so the report tells the near-alike ways of adding
    // and updating a record apart.
    uint32_t AddRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t) override
    {
        UnexpectedCall("FakeTableEx::AddRecord_WithOut_OnEachStatement_Triggers_ex");
    }
    void UpdateRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t) override
    {
        UnexpectedCall("FakeTableEx::UpdateRecord_WithOut_OnEachStatement_Triggers_ex");
    }
    uint32_t AddRecord_WithOut_Triggers_ex(uint32_t) override { UnexpectedCall("FakeTableEx::AddRecord_WithOut_Triggers_ex"); }
    uint8_t get_LockType(uint32_t) const override { UnexpectedCall("FakeTableEx::get_LockType"); }
    std::unique_ptr<LockConflict> LockRecord(uint32_t, uint8_t, uint16_t) override
    {
        UnexpectedCall("FakeTableEx::LockRecord");
    }
    bool UnlockRecord(uint32_t, uint16_t) override { UnexpectedCall("FakeTableEx::UnlockRecord"); }
    bool CanModifyRecord(uint32_t) override { UnexpectedCall("FakeTableEx::CanModifyRecord"); }
    smart_ptr<Set> get_Locked_Set(const smart_ptr<Set>&, uint8_t, uint16_t) override
    {
        UnexpectedCall("FakeTableEx::get_Locked_Set");
    }
    std::unique_ptr<LockConflict> Lock_PointedSet(const smart_ptr<Set>&, uint8_t, uint16_t) override
    {
        UnexpectedCall("FakeTableEx::Lock_PointedSet");
    }
    bool Unlock_PointedSet(const smart_ptr<Set>&, uint16_t) override
    {
        UnexpectedCall("FakeTableEx::Unlock_PointedSet");
    }
    // The four record moves that take a list of fields are stubbed like the plain ones, so neither
    // form lets code walk this table.
    bool FirstRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override
    {
        UnexpectedCall("FakeTableEx::FirstRecord_ex");
    }
    bool LastRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override
    {
        UnexpectedCall("FakeTableEx::LastRecord_ex");
    }
    bool NextRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override
    {
        UnexpectedCall("FakeTableEx::NextRecord_ex");
    }
    bool PrevRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>) override
    {
        UnexpectedCall("FakeTableEx::PrevRecord_ex");
    }
    bool get_NeedSwap() const override { UnexpectedCall("FakeTableEx::get_NeedSwap"); }

private:
    String mName;
    // Read from 1 up to and including get_Count(). The lookup stops at the first match, so of two
    // fields whose names differ only in case, just the one nearer the front can be found.
    ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> mFields{4, true};
    // Holds each link object at most once. AddLink ensures this, and RemoveLink depends on it when
    // it stops after one removal.
    ArrayOfSmartPtrs<smart_ptr<I_Link>> mLinks{4, true};
    // Mutable, like the field below it, because the lookups by name are const in the interface and
    // still have to leave their trace here.
    mutable uint32_t mFieldLookups = 0;
    mutable int32_t mWarningsModeAtLookup = -1;
};

} // namespace test
} // namespace qmx
