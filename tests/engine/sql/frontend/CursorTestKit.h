// Set-up of the cursor tests: a table with records 1..n that locks through a real
// record locker (test::LockingTable), walks its records like a table without a
// selection (a current record, first/last/next/prev), says whether it is temporary,
// notes the calls a cursor forwards to it, and can be told to fail its first move;
// and an SQL database in RAM whose DropTable only notes the names it is given (the
// owned tables of these tests are such doubles, not tables of the database) and
// whose openness the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/storage/LockingTable.h"

namespace qmx
{
namespace test
{

class CursorTestTable : public LockingTable
{
public:
    explicit CursorTestTable(uint32_t records, const UChar* name = u"Result") : LockingTable(records)
    {
        put_Name(String(name));
    }

    int32_t get_ID() const override { return 77; }
    uint16_t get_FieldCount() const override { return 2; }
    bool get_IsTemporary() const override { return temporary; }
    uint32_t get_RecordCount() const override { return Count(); }
    uint32_t get_RecID() const override { return mCurrent; }
    bool put_RecID(uint32_t recID) override
    {
        if (recID == 0 || recID > Count())
            return false;
        mCurrent = recID;
        return true;
    }
    bool FirstRecord() override
    {
        if (firstRecordThrows)
            throw xInternalError(0x99000, "FirstRecord");
        ++firstRecordCalls;
        return put_RecID(1);
    }
    bool LastRecord() override { return put_RecID(Count()); }
    bool NextRecord() override { return put_RecID(mCurrent + 1); }
    bool PrevRecord() override { return mCurrent > 1 && put_RecID(mCurrent - 1); }
    smart_ptr<BitSet> SelectAllRecords() const override
    {
        smart_ptr<BitSet> all(new BitSet(Count()));
        all->SetAll();
        return all;
    }
    // The new record is the next id, free in the lock file; then `afterAdd` runs.
    uint32_t AddRecord() override
    {
        const uint32_t recID = ++get_FakeStorage().physicalCount;
        get_Locker().OnAddRecord(recID);
        if (afterAdd)
            afterAdd(recID);
        return recID;
    }
    void DeleteRecord(uint32_t recID) override { calls.push_back("DeleteRecord " + std::to_string(recID)); }
    void UpdateRecord(uint32_t recID) override { calls.push_back("UpdateRecord " + std::to_string(recID)); }
    void DeleteAllRecords(smart_ptr<Set>) override { calls.push_back("DeleteAllRecords"); }
    void UpdateAllRecords(smart_ptr<Set>) override { calls.push_back("UpdateAllRecords"); }
    void OnDatabaseDestroy() override { calls.push_back("OnDatabaseDestroy"); }
    void put_InUse(bool inUse) override { calls.push_back(inUse ? "InUse" : "NotInUse"); }

    bool temporary = true;
    bool firstRecordThrows = false;
    int32_t firstRecordCalls = 0;
    std::function<void(uint32_t)> afterAdd;
    std::vector<std::string> calls;

private:
    uint32_t Count() const { return LockingTable::get_PhysicalRecordCount(); }

    uint32_t mCurrent = 0;
};

// Notes the names of the tables it is asked to drop, in order. It answers get_IsOpen
// with `open`, so that a test can show an open database without volumes; a test
// sets it back to false before the database goes (an open one would be closed).
class DropNotingSqlDatabase : public zsql::SqlDatabase
{
public:
    // Made as the engine's factories make a database: held before it builds its
    // schema, whose tables hold the database in turn while they are made.
    static smart_ptr<DropNotingSqlDatabase> Make()
    {
        const smart_ptr<DropNotingSqlDatabase> database(new DropNotingSqlDatabase);
        database->FinishConstruction();
        return database;
    }

    bool get_IsOpen() const override { return open; }
    void DropTable(smart_ptr<I_Table> table) override { dropped.push_back(Narrow(table->get_Name())); }

    bool open = false;
    std::vector<std::string> dropped;

private:
    DropNotingSqlDatabase() : zsql::SqlDatabase(kStorage_RAM) {}
};

} // namespace test
} // namespace qmx
