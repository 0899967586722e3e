// Every qmx::I_Table operation as an unexpected call: the base of doubles that
// offer only the operations of an interface derived from I_Table (a cursor's own).
#pragma once

#include <cstdint>

#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Gives doubles of table-like interfaces a body for the I_Table operations, so that a cursor
// double has to write only the operations its own interface adds. A call that reaches one of these
// bodies passes the operation's name to UnexpectedCall and does nothing else. There is no state
// here, neither a current record nor a field list, so a double that supports navigation or fields
// has to keep its own. `Base` supplies the interface and is also what the double finally
// implements, which keeps the inheritance a single chain.
template <class Base> class TableStubs : public Base
{
public:
    // As in the other stubs, a body with a result type relies on UnexpectedCall not returning,
    // because no value is given back. The `override` on the declarations makes a changed signature
    // in the interface a compile error here instead of a silent second function.
    int32_t get_ID() const override { UnexpectedCall("I_Table::get_ID"); }
    const String& get_Name() const override { UnexpectedCall("I_Table::get_Name"); }
    void put_Name(const String&) override { UnexpectedCall("I_Table::put_Name"); }
    // Smart pointers to different classes are unrelated types to the compiler, so a double that
    // overrides this must return exactly smart_ptr<I_Database>, not a smart pointer to its own
    // database class.
    smart_ptr<I_Database> get_Database() const override { UnexpectedCall("I_Table::get_Database"); }
    bool get_IsSystem() const override { UnexpectedCall("I_Table::get_IsSystem"); }
    bool get_IsTemporary() const override { UnexpectedCall("I_Table::get_IsTemporary"); }
    // Not const, unlike the getters around it, so an override in a double must leave const out as
    // well.
    bool get_RecordExists(uint32_t) override { UnexpectedCall("I_Table::get_RecordExists"); }
    uint64_t get_Size() const override { UnexpectedCall("I_Table::get_Size"); }
    uint16_t get_FieldCount() const override { UnexpectedCall("I_Table::get_FieldCount"); }
    // The two overloads, by number and by name, report the same text, so the message alone does
    // not tell which was called. A double that overrides just one of them hides the other for
    // calls made through the double's own type, while calls through the interface still reach
    // both. A using-declaration in the double brings the hidden one back.
    smart_ptr<I_Field> get_Field(uint16_t) const override { UnexpectedCall("I_Table::get_Field"); }
    smart_ptr<I_Field> get_Field(const String&) const override { UnexpectedCall("I_Table::get_Field"); }
    uint32_t get_RecordCount() const override { UnexpectedCall("I_Table::get_RecordCount"); }
    uint32_t get_PhysicalRecordCount() const override { UnexpectedCall("I_Table::get_PhysicalRecordCount"); }
    bool get_EOF() const override { UnexpectedCall("I_Table::get_EOF"); }
    bool get_BOF() const override { UnexpectedCall("I_Table::get_BOF"); }
    uint32_t get_RecID() const override { UnexpectedCall("I_Table::get_RecID"); }
    // This setter and put_OID give a bool back, unlike the other put_ methods here, so a double
    // that overrides them has to decide on a result as well as store the value.
    bool put_RecID(uint32_t) override { UnexpectedCall("I_Table::put_RecID"); }
    int64_t get_OID() const override { UnexpectedCall("I_Table::get_OID"); }
    bool put_OID(int64_t) override { UnexpectedCall("I_Table::put_OID"); }
    bool get_ForceRead() const override { UnexpectedCall("I_Table::get_ForceRead"); }
    void put_ForceRead(bool) override { UnexpectedCall("I_Table::put_ForceRead"); }
    uint32_t get_MaxRecordCount() const override { UnexpectedCall("I_Table::get_MaxRecordCount"); }
    void put_MaxRecordCount(uint32_t) override { UnexpectedCall("I_Table::put_MaxRecordCount"); }
    bool get_IndexChanges() const override { UnexpectedCall("I_Table::get_IndexChanges"); }
    void put_IndexChanges(bool) override { UnexpectedCall("I_Table::put_IndexChanges"); }
    smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        // The signature is too long for one line with its body, but the behaviour is that of the
        // one-line stubs.
        UnexpectedCall("I_Table::CreateField");
    }
    void DropField(smart_ptr<I_Field>) override { UnexpectedCall("I_Table::DropField"); }
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field>, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("I_Table::ConvertField");
    }
    void SetBlank(EValueAccess) override { UnexpectedCall("I_Table::SetBlank"); }
    uint32_t AddRecord() override { UnexpectedCall("I_Table::AddRecord"); }
    void DeleteRecord(uint32_t) override { UnexpectedCall("I_Table::DeleteRecord"); }
    void UpdateRecord(uint32_t) override { UnexpectedCall("I_Table::UpdateRecord"); }
    void DeleteAllRecords(smart_ptr<Set>) override { UnexpectedCall("I_Table::DeleteAllRecords"); }
    void UpdateAllRecords(smart_ptr<Set>) override { UnexpectedCall("I_Table::UpdateAllRecords"); }
    void Flush() override { UnexpectedCall("I_Table::Flush"); }
    bool FirstRecord() override { UnexpectedCall("I_Table::FirstRecord"); }
    bool LastRecord() override { UnexpectedCall("I_Table::LastRecord"); }
    bool NextRecord() override { UnexpectedCall("I_Table::NextRecord"); }
    bool PrevRecord() override { UnexpectedCall("I_Table::PrevRecord"); }
    void put_RecordBufferSize(uint32_t) override { UnexpectedCall("I_Table::put_RecordBufferSize"); }
    uint32_t get_RecordBufferSize() const override { UnexpectedCall("I_Table::get_RecordBufferSize"); }
    smart_ptr<BitSet> SelectAllRecords() const override { UnexpectedCall("I_Table::SelectAllRecords"); }
    smart_ptr<BitSet> SelectNoneRecords() const override { UnexpectedCall("I_Table::SelectNoneRecords"); }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override { UnexpectedCall("I_Table::InvertSelection"); }
    // Both Sort overloads report one name: this one takes a single field and a bool, the next a
    // SortOrder. Overriding one in a double hides the other by name, as with get_Field.
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<I_Field>, bool) override { UnexpectedCall("I_Table::Sort"); }
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<SortOrder>) override { UnexpectedCall("I_Table::Sort"); }
    uint16_t get_LinkCount() const override { UnexpectedCall("I_Table::get_LinkCount"); }
    smart_ptr<I_Link> get_Link(uint16_t) const override { UnexpectedCall("I_Table::get_Link"); }
    smart_ptr<I_Link> get_Link(const String&) const override { UnexpectedCall("I_Table::get_Link"); }
    void Defragment() override { UnexpectedCall("I_Table::Defragment"); }
    // The overloads differ only in the first argument, a stream or a location. A plain nullptr
    // there could match either smart pointer, so a test should pass a typed one.
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("I_Table::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("I_Table::Diagnose"); }
    void Compact() override { UnexpectedCall("I_Table::Compact"); }
    void Reindex() override { UnexpectedCall("I_Table::Reindex"); }
    void Repair() override { UnexpectedCall("I_Table::Repair"); }
    // A double whose test tears down a database that notifies its tables needs its own version of
    // this, even an empty one, or the notification is reported as unexpected.
    void OnDatabaseDestroy() override { UnexpectedCall("I_Table::OnDatabaseDestroy"); }
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override
    {
        UnexpectedCall("I_Table::Dump");
    }
    void LoadDump(smart_ptr<I_Location>, uint8_t, const char*) override { UnexpectedCall("I_Table::LoadDump"); }
    uint32_t Export(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>) override
    {
        UnexpectedCall("I_Table::Export");
    }
    uint32_t Import(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>, uint32_t) override
    {
        UnexpectedCall("I_Table::Import");
    }
};

} // namespace test
} // namespace qmx
