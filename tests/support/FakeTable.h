// A table double: a name and a list of fields. CreateField appends a FakeField of
// the name and type asked for and records what it was given; every other operation
// beyond the name and the fields is an unexpected call.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Stands in for I_Table where a test needs a name and fields but no data. The stubs that have a
// return type contain no return statement, so they rely on UnexpectedCall not coming back; running
// off the end of such a body would be undefined behaviour. The label passed to UnexpectedCall is
// plain text that the compiler does not check, so it has to be changed by hand along with the
// method name.
class FakeTable : public I_Table
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // What one CreateField call was given.
    struct CreateFieldCall
    {
        String name;
        uint32_t type;
        // Kept only in this record: CreateField does not hand the flags to the FakeField, so a
        // test has to check them here.
        uint16_t flags;
        // The plain address taken from the smart pointer that was passed in. It holds no
        // reference, so it tells which container was given, but may be followed only while
        // somebody else still holds that container.
        const I_PropertyContainer* properties;
    };

    // The table starts without fields. CreateField is the one way to put a field in, so each field
    // of this double also has an entry in the call record.
    explicit FakeTable(const UChar* name) : mName(name) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Entries stand in the order of the calls. The reference is to the live vector, so a later
    // CreateField may move the entries; do not keep a reference to a single entry across such a
    // call.
    const std::vector<CreateFieldCall>& get_CreateFieldCalls() const { return mCreateFieldCalls; }

    int32_t get_ID() const override { UnexpectedCall("FakeTable::get_ID"); }
    const String& get_Name() const override { return mName; }
    // A reference obtained earlier from get_Name shows the new name, since both work on mName.
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Database> get_Database() const override { UnexpectedCall("FakeTable::get_Database"); }
    // Answered with a fixed false, as is get_IsTemporary, so code that sorts out system or
    // temporary tables treats this one as an ordinary table.
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return false; }
    bool get_RecordExists(uint32_t) override { UnexpectedCall("FakeTable::get_RecordExists"); }
    uint64_t get_Size() const override { UnexpectedCall("FakeTable::get_Size"); }
    // The highest valid position: after two CreateField calls it is 2, and get_Field(2) gives the
    // newer field.
    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
    // Null for 0 or beyond the count.
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    // Gives null when no field has the name. The comparison is String's ==, unlike FakeTableEx,
    // which uses caseCompare.
    smart_ptr<I_Field> get_Field(const String& name) const override;
    uint32_t get_RecordCount() const override { UnexpectedCall("FakeTable::get_RecordCount"); }
    uint32_t get_PhysicalRecordCount() const override { UnexpectedCall("FakeTable::get_PhysicalRecordCount"); }
    bool get_EOF() const override { UnexpectedCall("FakeTable::get_EOF"); }
    bool get_BOF() const override { UnexpectedCall("FakeTable::get_BOF"); }
    uint32_t get_RecID() const override { UnexpectedCall("FakeTable::get_RecID"); }
    bool put_RecID(uint32_t) override { UnexpectedCall("FakeTable::put_RecID"); }
    int64_t get_OID() const override { UnexpectedCall("FakeTable::get_OID"); }
    bool put_OID(int64_t) override { UnexpectedCall("FakeTable::put_OID"); }
    bool get_ForceRead() const override { UnexpectedCall("FakeTable::get_ForceRead"); }
    void put_ForceRead(bool) override { UnexpectedCall("FakeTable::put_ForceRead"); }
    uint32_t get_MaxRecordCount() const override { UnexpectedCall("FakeTable::get_MaxRecordCount"); }
    void put_MaxRecordCount(uint32_t) override { UnexpectedCall("FakeTable::put_MaxRecordCount"); }
    bool get_IndexChanges() const override { UnexpectedCall("FakeTable::get_IndexChanges"); }
    void put_IndexChanges(bool) override { UnexpectedCall("FakeTable::put_IndexChanges"); }
    // Does not look for a field of the same name first. Two calls with one name leave two fields,
    // of which the lookup by name finds the earlier; the later can be reached by position.
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override;
    // As fields cannot be dropped, the list only grows, and a position keeps naming the same field
    // for the life of the table.
    void DropField(smart_ptr<I_Field>) override { UnexpectedCall("FakeTable::DropField"); }
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field>, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeTable::ConvertField");
    }
    void SetBlank(EValueAccess) override { UnexpectedCall("FakeTable::SetBlank"); }
    // No record state is kept, so record calls are reported instead of answered. A made-up 0 or
    // false would let the code under test carry on as if a real table had replied.
    uint32_t AddRecord() override { UnexpectedCall("FakeTable::AddRecord"); }
    void DeleteRecord(uint32_t) override { UnexpectedCall("FakeTable::DeleteRecord"); }
    void UpdateRecord(uint32_t) override { UnexpectedCall("FakeTable::UpdateRecord"); }
    void DeleteAllRecords(smart_ptr<Set>) override { UnexpectedCall("FakeTable::DeleteAllRecords"); }
    void UpdateAllRecords(smart_ptr<Set>) override { UnexpectedCall("FakeTable::UpdateAllRecords"); }
    void Flush() override { UnexpectedCall("FakeTable::Flush"); }
    bool FirstRecord() override { UnexpectedCall("FakeTable::FirstRecord"); }
    bool LastRecord() override { UnexpectedCall("FakeTable::LastRecord"); }
    bool NextRecord() override { UnexpectedCall("FakeTable::NextRecord"); }
    bool PrevRecord() override { UnexpectedCall("FakeTable::PrevRecord"); }
    void put_RecordBufferSize(uint32_t) override { UnexpectedCall("FakeTable::put_RecordBufferSize"); }
    uint32_t get_RecordBufferSize() const override { UnexpectedCall("FakeTable::get_RecordBufferSize"); }
    smart_ptr<BitSet> SelectAllRecords() const override { UnexpectedCall("FakeTable::SelectAllRecords"); }
    smart_ptr<BitSet> SelectNoneRecords() const override { UnexpectedCall("FakeTable::SelectNoneRecords"); }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override
    {
        UnexpectedCall("FakeTable::InvertSelection");
    }
    // Both Sort overloads pass the same label, so the report does not tell which of them was
    // called.
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<I_Field>, bool) override { UnexpectedCall("FakeTable::Sort"); }
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<SortOrder>) override { UnexpectedCall("FakeTable::Sort"); }
    uint16_t get_LinkCount() const override { UnexpectedCall("FakeTable::get_LinkCount"); }
    smart_ptr<I_Link> get_Link(uint16_t) const override { UnexpectedCall("FakeTable::get_Link"); }
    smart_ptr<I_Link> get_Link(const String&) const override { UnexpectedCall("FakeTable::get_Link"); }
    void Defragment() override { UnexpectedCall("FakeTable::Defragment"); }
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeTable::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("FakeTable::Diagnose"); }
    void Compact() override { UnexpectedCall("FakeTable::Compact"); }
    void Reindex() override { UnexpectedCall("FakeTable::Reindex"); }
    void Repair() override { UnexpectedCall("FakeTable::Repair"); }
    // Even this notification counts as unexpected, so a database that sends it to its tables needs
    // a double that overrides it.
    void OnDatabaseDestroy() override { UnexpectedCall("FakeTable::OnDatabaseDestroy"); }
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override
    {
        UnexpectedCall("FakeTable::Dump");
    }
    void LoadDump(smart_ptr<I_Location>, uint8_t, const char*) override { UnexpectedCall("FakeTable::LoadDump"); }
    uint32_t Export(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("FakeTable::Export");
    }
    uint32_t Import(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>, uint32_t) override
    {
        UnexpectedCall("FakeTable::Import");
    }

private:
    String mName;
    // In order of creation, with position p at index p - 1.
    std::vector<smart_ptr<I_Field>> mFields;
    // Runs parallel to mFields: once a CreateField call has completed, entry i describes the field
    // at index i.
    std::vector<CreateFieldCall> mCreateFieldCalls;
};

} // namespace test
} // namespace qmx
