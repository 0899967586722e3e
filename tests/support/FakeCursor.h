// A cursor double: a name, a list of fields that the test adds, read through
// get_FieldCount and get_Field like a table's, and a record count that the test
// sets (0 at first). Every other table and cursor operation is an unexpected call.
#pragma once

#include <cstdint>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// The working part is small: AddField, put_RecordCount and put_Name fill three members that a few
// getters read back, and two getters answer fixed values. The remaining overrides end in
// UnexpectedCall with no return statement after it, so UnexpectedCall must not return: running off
// the end of a function with a result is undefined behaviour. A new pure virtual in a base
// interface needs an override here, or the double can no longer be constructed.
class FakeCursor : public zsql::I_Cursor
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit FakeCursor(const UChar* name) : mName(name) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The order of the calls fixes the positions: the first field added is 1, the second 2.
    // Nothing is checked, so a null or repeated field takes a place and is counted too.
    void AddField(smart_ptr<I_Field> field) { mFields.push_back(field); }
    // Sets the number alone. There are no records behind it, so reading or moving through them is
    // still an unexpected call.
    void put_RecordCount(uint32_t count) { mRecordCount = count; }

    int32_t get_ID() const override { UnexpectedCall("FakeCursor::get_ID"); }
    // The reference is to the member itself, so it shows a later put_Name and is valid only while
    // the double lives.
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Database> get_Database() const override { UnexpectedCall("FakeCursor::get_Database"); }
    bool get_IsSystem() const override { return false; }
    // With get_IsSystem this is a fixed answer: code that branches on the kind of table sees a
    // temporary, non-system one, whatever the test sets up.
    bool get_IsTemporary() const override { return true; }
    // Unexpected even after put_RecordCount(5): the count does not say which records exist.
    bool get_RecordExists(uint32_t) override { UnexpectedCall("FakeCursor::get_RecordExists"); }
    uint64_t get_Size() const override { UnexpectedCall("FakeCursor::get_Size"); }
    // This is also the last valid position for get_Field: three fields give 3, found at 1 to 3.
    // The interface counts in 16 bits, so the cast is exact up to 65535 fields.
    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
    // Null for 0 or beyond the count.
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    // Look-up by name is refused even for a field that was added, so callers must walk the
    // positions from 1 to get_FieldCount.
    smart_ptr<I_Field> get_Field(const String&) const override { UnexpectedCall("FakeCursor::get_Field"); }
    uint32_t get_RecordCount() const override { return mRecordCount; }
    uint32_t get_PhysicalRecordCount() const override { UnexpectedCall("FakeCursor::get_PhysicalRecordCount"); }
    // The double keeps no current record, so there is no end, start or record ID to answer, nor
    // one to move to.
    bool get_EOF() const override { UnexpectedCall("FakeCursor::get_EOF"); }
    bool get_BOF() const override { UnexpectedCall("FakeCursor::get_BOF"); }
    uint32_t get_RecID() const override { UnexpectedCall("FakeCursor::get_RecID"); }
    bool put_RecID(uint32_t) override { UnexpectedCall("FakeCursor::put_RecID"); }
    int64_t get_OID() const override { UnexpectedCall("FakeCursor::get_OID"); }
    bool put_OID(int64_t) override { UnexpectedCall("FakeCursor::put_OID"); }
    bool get_ForceRead() const override { UnexpectedCall("FakeCursor::get_ForceRead"); }
    // Settings are refused on writing as well as on reading, so a changed option cannot be lost
    // unnoticed.
    void put_ForceRead(bool) override { UnexpectedCall("FakeCursor::put_ForceRead"); }
    uint32_t get_MaxRecordCount() const override { UnexpectedCall("FakeCursor::get_MaxRecordCount"); }
    void put_MaxRecordCount(uint32_t) override { UnexpectedCall("FakeCursor::put_MaxRecordCount"); }
    bool get_IndexChanges() const override { UnexpectedCall("FakeCursor::get_IndexChanges"); }
    void put_IndexChanges(bool) override { UnexpectedCall("FakeCursor::put_IndexChanges"); }
    // mFields changes through AddField alone. As creating, converting and dropping are refused, a
    // position keeps its field for the life of the double.
    smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeCursor::CreateField");
    }
    void DropField(smart_ptr<I_Field>) override { UnexpectedCall("FakeCursor::DropField"); }
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field>, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeCursor::ConvertField");
    }
    void SetBlank(EValueAccess) override { UnexpectedCall("FakeCursor::SetBlank"); }
    // Adding and deleting are refused, so the record count stays what the test set last.
    uint32_t AddRecord() override { UnexpectedCall("FakeCursor::AddRecord"); }
    void DeleteRecord(uint32_t) override { UnexpectedCall("FakeCursor::DeleteRecord"); }
    void UpdateRecord(uint32_t) override { UnexpectedCall("FakeCursor::UpdateRecord"); }
    void DeleteAllRecords(smart_ptr<Set>) override { UnexpectedCall("FakeCursor::DeleteAllRecords"); }
    void UpdateAllRecords(smart_ptr<Set>) override { UnexpectedCall("FakeCursor::UpdateAllRecords"); }
    void Flush() override { UnexpectedCall("FakeCursor::Flush"); }
    bool FirstRecord() override { UnexpectedCall("FakeCursor::FirstRecord"); }
    bool LastRecord() override { UnexpectedCall("FakeCursor::LastRecord"); }
    bool NextRecord() override { UnexpectedCall("FakeCursor::NextRecord"); }
    bool PrevRecord() override { UnexpectedCall("FakeCursor::PrevRecord"); }
    void put_RecordBufferSize(uint32_t) override { UnexpectedCall("FakeCursor::put_RecordBufferSize"); }
    uint32_t get_RecordBufferSize() const override { UnexpectedCall("FakeCursor::get_RecordBufferSize"); }
    smart_ptr<BitSet> SelectAllRecords() const override { UnexpectedCall("FakeCursor::SelectAllRecords"); }
    smart_ptr<BitSet> SelectNoneRecords() const override { UnexpectedCall("FakeCursor::SelectNoneRecords"); }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override
    {
        UnexpectedCall("FakeCursor::InvertSelection");
    }
    // Both overloads report the same text, as do the two get_Link and the two Diagnose, so the
    // message names the operation but not the overload.
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<I_Field>, bool) override { UnexpectedCall("FakeCursor::Sort"); }
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<SortOrder>) override { UnexpectedCall("FakeCursor::Sort"); }
    uint16_t get_LinkCount() const override { UnexpectedCall("FakeCursor::get_LinkCount"); }
    smart_ptr<I_Link> get_Link(uint16_t) const override { UnexpectedCall("FakeCursor::get_Link"); }
    smart_ptr<I_Link> get_Link(const String&) const override { UnexpectedCall("FakeCursor::get_Link"); }
    void Defragment() override { UnexpectedCall("FakeCursor::Defragment"); }
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeCursor::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("FakeCursor::Diagnose"); }
    void Compact() override { UnexpectedCall("FakeCursor::Compact"); }
    void Reindex() override { UnexpectedCall("FakeCursor::Reindex"); }
    void Repair() override { UnexpectedCall("FakeCursor::Repair"); }
    void OnDatabaseDestroy() override { UnexpectedCall("FakeCursor::OnDatabaseDestroy"); }
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override
    {
        UnexpectedCall("FakeCursor::Dump");
    }
    void LoadDump(smart_ptr<I_Location>, uint8_t, const char*) override { UnexpectedCall("FakeCursor::LoadDump"); }
    uint32_t Export(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeCursor::Export");
    }
    uint32_t Import(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>, uint32_t) override
    {
        UnexpectedCall("FakeCursor::Import");
    }

    // Unlike FakeDatabase, which answers false to the same question, the cursor has no read-only
    // state to give.
    bool get_IsReadOnly() const override { UnexpectedCall("FakeCursor::get_IsReadOnly"); }
    bool CanInsert() const override { UnexpectedCall("FakeCursor::CanInsert"); }
    bool CanUpdate() const override { UnexpectedCall("FakeCursor::CanUpdate"); }
    bool CanDelete() const override { UnexpectedCall("FakeCursor::CanDelete"); }
    uint32_t get_Error() const override { UnexpectedCall("FakeCursor::get_Error"); }
    smart_ptr<I_Table> get_Table() const override { UnexpectedCall("FakeCursor::get_Table"); }
    void put_Table(smart_ptr<I_Table>) override { UnexpectedCall("FakeCursor::put_Table"); }
    bool FirstRecord_ODBC() override { UnexpectedCall("FakeCursor::FirstRecord_ODBC"); }
    bool LastRecord_ODBC() override { UnexpectedCall("FakeCursor::LastRecord_ODBC"); }
    bool NextRecord_ODBC() override { UnexpectedCall("FakeCursor::NextRecord_ODBC"); }
    bool PrevRecord_ODBC() override { UnexpectedCall("FakeCursor::PrevRecord_ODBC"); }
    int32_t Prepare(const String&) override { UnexpectedCall("FakeCursor::Prepare"); }
    int32_t Execute() override { UnexpectedCall("FakeCursor::Execute"); }
    uint32_t get_Position() const override { UnexpectedCall("FakeCursor::get_Position"); }
    bool put_Position(uint32_t) override { UnexpectedCall("FakeCursor::put_Position"); }
    // Taking over a table or cursor is refused, so the fields are the only interface pointers the
    // double holds.
    void put_OwnsTable(smart_ptr<I_Table>) override { UnexpectedCall("FakeCursor::put_OwnsTable"); }
    void put_OwnsCursor(smart_ptr<zsql::I_Cursor>) override { UnexpectedCall("FakeCursor::put_OwnsCursor"); }
    void DropRecord() override { UnexpectedCall("FakeCursor::DropRecord"); }
    void ReduceSelection(uint32_t, uint32_t) override { UnexpectedCall("FakeCursor::ReduceSelection"); }
    smart_ptr<ArraySet> ToArraySet() override { UnexpectedCall("FakeCursor::ToArraySet"); }

private:
    String mName;
    // Append-only. Position p is at index p - 1, so position 1 is mFields[0].
    std::vector<smart_ptr<I_Field>> mFields;
    // Set by the test, never derived from mFields: a double may have fields and no records, or
    // records and no fields.
    uint32_t mRecordCount = 0;
};

} // namespace test
} // namespace qmx
