// A database double for the database manager and the pointer checks: a name, a
// local or remote kind, an open flag, and lists of tables, links and index styles
// that the test fills. Every other operation is an unexpected call.
//
// Like the engine's databases it unregisters itself from the DatabaseManager when
// it closes and when it is destroyed; it registers only when the test says so.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/I_Database.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class FakeDatabase : public I_Database
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Open from the start.
    explicit FakeDatabase(const UChar* name, bool remote = false) : mName(name), mRemote(remote) {}
    ~FakeDatabase() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Registers this database in the DatabaseManager; answers its position.
    uint32_t Register();
    void AddTable(smart_ptr<I_Table> table) { mTables.push_back(table); }
    void AddLink(smart_ptr<I_Link> link) { mLinks.push_back(link); }
    // Releases the tables, links and index styles given (a derived double whose
    // children point back to one of its other parts lets them go first).
    void ReleaseObjects()
    {
        mTables.clear();
        mLinks.clear();
        mStyles.clear();
    }
    void AddIndexStyle(smart_ptr<I_IndexStyle> style) { mStyles.push_back(style); }
    // Close throws xInternalError 0x99000 before it changes anything.
    void set_CloseThrows(bool throws) { mCloseThrows = throws; }
    // get_Table (by position) throws xInternalError 0x99000.
    void set_GetTableThrows(bool throws) { mGetTableThrows = throws; }
    int32_t get_CloseCalls() const { return mCloseCalls; }
    void set_Open(bool open) { mOpen = open; }
    // The links given to DropLink, in order.
    const std::vector<smart_ptr<I_Link>>& get_DroppedLinks() const { return mDroppedLinks; }

    const String& get_Name() const override { return mName; }
    uint32_t get_TableCount() const override { return static_cast<uint32_t>(mTables.size()); }
    uint32_t get_LinkCount() const override { return static_cast<uint32_t>(mLinks.size()); }
    uint32_t get_Error() const override { UnexpectedCall("FakeDatabase::get_Error"); }
    uint16_t get_SchemaVersion() const override { UnexpectedCall("FakeDatabase::get_SchemaVersion"); }
    void put_SchemaVersion(uint16_t) override { UnexpectedCall("FakeDatabase::put_SchemaVersion"); }
    uint64_t get_Size() const override { UnexpectedCall("FakeDatabase::get_Size"); }
    uint32_t get_IndexCount() const override { UnexpectedCall("FakeDatabase::get_IndexCount"); }
    EDateFormat get_DateFormat() const override { UnexpectedCall("FakeDatabase::get_DateFormat"); }
    void put_DateFormat(EDateFormat) override { UnexpectedCall("FakeDatabase::put_DateFormat"); }
    uint16_t get_DateSep() const override { UnexpectedCall("FakeDatabase::get_DateSep"); }
    void put_DateSep(uint16_t) override { UnexpectedCall("FakeDatabase::put_DateSep"); }
    uint16_t get_TimeSep() const override { UnexpectedCall("FakeDatabase::get_TimeSep"); }
    void put_TimeSep(uint16_t) override { UnexpectedCall("FakeDatabase::put_TimeSep"); }
    uint16_t get_CenturyBound() const override { UnexpectedCall("FakeDatabase::get_CenturyBound"); }
    void put_CenturyBound(uint16_t) override { UnexpectedCall("FakeDatabase::put_CenturyBound"); }
    uint32_t get_Century1() const override { UnexpectedCall("FakeDatabase::get_Century1"); }
    void put_Century1(uint32_t) override { UnexpectedCall("FakeDatabase::put_Century1"); }
    uint32_t get_Century2() const override { UnexpectedCall("FakeDatabase::get_Century2"); }
    void put_Century2(uint32_t) override { UnexpectedCall("FakeDatabase::put_Century2"); }
    const DTFormat* get_DTFormat() const override { UnexpectedCall("FakeDatabase::get_DTFormat"); }
    bool get_BigEndian() const override { UnexpectedCall("FakeDatabase::get_BigEndian"); }
    void put_BigEndian(bool) override { UnexpectedCall("FakeDatabase::put_BigEndian"); }
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override { return false; }
    bool get_IsRemote() const override { return mRemote; }
    // No file: an error that names the database's file names none.
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location>) override { UnexpectedCall("FakeDatabase::put_Location"); }
    DbMode get_Mode() const override { UnexpectedCall("FakeDatabase::get_Mode"); }
    void put_Mode(DbMode) override { UnexpectedCall("FakeDatabase::put_Mode"); }
    uint32_t get_SegmentSize() const override { UnexpectedCall("FakeDatabase::get_SegmentSize"); }
    void put_SegmentSize(uint32_t) override { UnexpectedCall("FakeDatabase::put_SegmentSize"); }
    void Create() override { UnexpectedCall("FakeDatabase::Create"); }
    void Open() override { UnexpectedCall("FakeDatabase::Open"); }
    // Counts the call; unless told to throw, the database is closed and unregistered.
    void Close() override;
    void Flush() override { UnexpectedCall("FakeDatabase::Flush"); }
    void ThrowOut() override { UnexpectedCall("FakeDatabase::ThrowOut"); }
    void CloneDB(smart_ptr<I_Database>, bool) override { UnexpectedCall("FakeDatabase::CloneDB"); }
    void CloneDB(smart_ptr<I_Location>, bool) override { UnexpectedCall("FakeDatabase::CloneDB"); }
    // By 1-based position; null for 0 or beyond the count.
    smart_ptr<I_Table> get_Table(uint32_t position) const override;
    // The first table, or link, whose name equals `name` without regard to case.
    smart_ptr<I_Table> get_Table(const String& name) const override;
    smart_ptr<I_Table> GetTableByID(int32_t) const override { UnexpectedCall("FakeDatabase::GetTableByID"); }
    smart_ptr<I_Link> get_Link(uint32_t position) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> GetLinkByID(int32_t) const override { UnexpectedCall("FakeDatabase::GetLinkByID"); }
    smart_ptr<I_Value> CreateValue(uint32_t, uint16_t, void*) override { UnexpectedCall("FakeDatabase::CreateValue"); }
    smart_ptr<I_Table> CreateTable(const String&, ETableKind, EStorageType, uint32_t) override
    {
        UnexpectedCall("FakeDatabase::CreateTable");
    }
    void DropTable(smart_ptr<I_Table>) override { UnexpectedCall("FakeDatabase::DropTable"); }
    smart_ptr<I_Link> CreateLink(const String&, ELinkKind, smart_ptr<const I_PropertyContainer>, bool, bool) override
    {
        UnexpectedCall("FakeDatabase::CreateLink");
    }
    // Records the link; the lists are not changed.
    void DropLink(smart_ptr<I_Link> link) override { mDroppedLinks.push_back(link); }
    uint32_t GetNextIndStyleID(bool) override { UnexpectedCall("FakeDatabase::GetNextIndStyleID"); }
    smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(uint32_t position) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(uint32_t) const override { UnexpectedCall("FakeDatabase::get_IndexStyle"); }
    smart_ptr<I_IndexStyle> get_IndexStyle(const String&) const override
    {
        UnexpectedCall("FakeDatabase::get_IndexStyle");
    }
    uint32_t get_IndexStyleCount() const override { return static_cast<uint32_t>(mStyles.size()); }
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String&, bool) override
    {
        UnexpectedCall("FakeDatabase::CreateIndexStyle");
    }
    void DropIndexStyle(smart_ptr<I_IndexStyle>) override { UnexpectedCall("FakeDatabase::DropIndexStyle"); }
    void Compact() override { UnexpectedCall("FakeDatabase::Compact"); }
    void Defragment() override { UnexpectedCall("FakeDatabase::Defragment"); }
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeDatabase::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("FakeDatabase::Diagnose"); }
    void Reindex() override { UnexpectedCall("FakeDatabase::Reindex"); }
    void Repair() override { UnexpectedCall("FakeDatabase::Repair"); }
    void SetMacTypes(uint32_t, uint32_t, uint32_t, uint32_t) override { UnexpectedCall("FakeDatabase::SetMacTypes"); }
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override
    {
        UnexpectedCall("FakeDatabase::Dump");
    }
    void LoadDump(smart_ptr<I_Location>, smart_ptr<I_Location>, uint8_t, const char*) override
    {
        UnexpectedCall("FakeDatabase::LoadDump");
    }
    uint32_t get_LastInserted_RecID() const override { UnexpectedCall("FakeDatabase::get_LastInserted_RecID"); }

private:
    String mName;
    bool mRemote;
    bool mOpen = true;
    bool mCloseThrows = false;
    bool mGetTableThrows = false;
    int32_t mCloseCalls = 0;
    std::vector<smart_ptr<I_Table>> mTables;
    std::vector<smart_ptr<I_Link>> mLinks;
    std::vector<smart_ptr<I_IndexStyle>> mStyles;
    std::vector<smart_ptr<I_Link>> mDroppedLinks;
};

} // namespace test
} // namespace qmx
