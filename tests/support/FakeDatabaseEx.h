// An engine database double for the expression and table layers: one object that
// answers I_Database (a FakeDatabase with a date format the test sets), I_DatabaseEx
// and I_Localizable (a TestLocalizable, whose collator the environments take). Its
// storage is the one the test gives (none at first); its table-name map starts
// empty and is filled by the test, as the database fills it when it makes a table.
// Views, triggers and stored procedures are the named objects the test adds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/values/DTFormat.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/HashMap.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/expr/FuncFactory.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_View.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_Trigger.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class FakeDatabaseEx : public FakeDatabase, public I_DatabaseEx, public TestLocalizable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The format starts as the defaults of a new DTFormat.
    FakeDatabaseEx();
    // The tables given (their locale parent is this object's localizable side) go
    // before that side does.
    ~FakeDatabaseEx() override;

    // 401 I_Database, 451 I_DatabaseEx, 1004 I_Localizable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    DTFormat& get_Format() { return mFormat; }
    // With false get_DTFormat answers null, as a database that keeps no format.
    void set_HasFormat(bool hasFormat) { mHasFormat = hasFormat; }

    const DTFormat* get_DTFormat() const override { return mHasFormat ? &mFormat : nullptr; }

    FuncMap* get_FuncFactory() override { return &mFuncs; }
    // The tables a test gave with put_Tables (none at first).
    smart_ptr<TableExArray> get_Tables() const override { return mTables; }
    void put_Tables(const smart_ptr<TableExArray>& tables) { mTables = tables; }
    // The registry of indexes: each index once, in the order of registration; a place
    // taken by a storage whose index is not made yet holds null until it is filled.
    void OnCreateIndex(const smart_ptr<I_Index>& index) override;
    void OnDropIndex(const smart_ptr<I_Index>& index) override;
    void OnListIndex(const smart_ptr<I_FldStorage>& storage) override;
    void OnMakeListedIndex(const I_FldStorage* storage, const smart_ptr<I_Index>& index) override;
    void OnDropListedIndex(const I_FldStorage* storage) override;
    // The registry as a look-up sees it: every index not made yet is made first.
    const std::vector<smart_ptr<I_Index>>& get_Indexes() const;
    // The places whose index is not made yet, making none.
    size_t get_UnmadeIndexCount() const;
    // Counted, nothing else.
    void DestroyApplicationDomain() override { ++mDestroyedDomains; }
    uint32_t get_DestroyedDomains() const { return mDestroyedDomains; }
    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    void put_Storage(const smart_ptr<I_DatabaseStorage>& storage) { mStorage = storage; }
    HashMap* get_HashOfTables() override { return &mTableNames; }
    void put_LastInserted_RecID(uint32_t recId) override { mLastInserted = recId; }
    uint32_t get_LastInserted_RecID() const override { return mLastInserted; }
    // Each dump hand-off is noted as one line of text, in order: "DumpTable <table>
    // <location given> <kind> <data> <formatted> <line ends> <encoding>" and
    // "LoadDumpTable <table> <location given> <kind> <encoding>".
    void DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> target, uint8_t kind, EDumpData data,
                   bool formatted, OS_Type lineEnds, const char* encoding) override;
    void LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, uint8_t kind,
                       const char* encoding) override;
    const std::vector<std::string>& get_DumpCalls() const { return mDumpCalls; }
    void DumpEmbeddedFiles(smart_ptr<I_OStream>) override { UnexpectedCall("FakeDatabaseEx::DumpEmbeddedFiles"); }
    // The tables given with AddTable, seen as I_TableEx.
    smart_ptr<I_TableEx> get_TableEx(uint32_t index) const override;
    smart_ptr<I_View> get_View(const String& name) const override { return Find(mViews, name); }
    smart_ptr<I_Trigger> get_Trigger(const String& name) const override { return Find(mTriggers, name); }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override
    {
        return Find(mProcedures, name);
    }
    void AddView(const String& name, smart_ptr<I_View> view) { mViews.emplace_back(name, view); }
    // A double's views are only found: making and dropping them is not offered.
    smart_ptr<I_View> CreateView(const String&, const String&, smart_ptr<ColumnName_List>, smart_ptr<I_Node>) override
    {
        UnexpectedCall("FakeDatabaseEx::CreateView");
    }
    void AddView(smart_ptr<I_View>) override { UnexpectedCall("FakeDatabaseEx::AddView"); }
    void DropView(smart_ptr<I_View>) override { UnexpectedCall("FakeDatabaseEx::DropView"); }
    // Empty, and never changing, as the double's views are never made or dropped.
    HashMap* get_HashOfViews() override { return &mViewNames; }
    // Triggers are only found too.
    smart_ptr<I_Trigger> CreateTrigger(const String&, smart_ptr<I_TableEx>, bool, const String&, bool, uint32_t,
                                       uint16_t) override
    {
        UnexpectedCall("FakeDatabaseEx::CreateTrigger");
    }
    smart_ptr<I_Trigger> CreateTrigger(const String&, smart_ptr<I_View>, bool, const String&, bool, uint32_t,
                                       uint16_t) override
    {
        UnexpectedCall("FakeDatabaseEx::CreateTrigger");
    }
    void DropTrigger(smart_ptr<I_Trigger>) override { UnexpectedCall("FakeDatabaseEx::DropTrigger"); }
    void put_CurrentSession_TriggersEnabled(bool) override
    {
        UnexpectedCall("FakeDatabaseEx::put_CurrentSession_TriggersEnabled");
    }
    smart_ptr<I_View> GetViewByID(int32_t) const override { UnexpectedCall("FakeDatabaseEx::GetViewByID"); }
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String&, const String&, smart_ptr<I_Node>) override
    {
        UnexpectedCall("FakeDatabaseEx::CreateStoredProcedure");
    }
    void DropStoredProcedure(smart_ptr<I_StoredProcedure>) override
    {
        UnexpectedCall("FakeDatabaseEx::DropStoredProcedure");
    }
    HashMap* get_HashOfStoredProcedures() override { UnexpectedCall("FakeDatabaseEx::get_HashOfStoredProcedures"); }
    void AddTrigger(const String& name, smart_ptr<I_Trigger> trigger) { mTriggers.emplace_back(name, trigger); }
    void AddStoredProcedure(const String& name, smart_ptr<I_StoredProcedure> procedure)
    {
        mProcedures.emplace_back(name, procedure);
    }

private:
    template <class T> using Named = std::vector<std::pair<String, smart_ptr<T>>>;

    template <class T> static smart_ptr<T> Find(const Named<T>& objects, const String& name)
    {
        for (const auto& object : objects)
            if (object.first.caseCompare(name) == 0)
                return object.second;
        return smart_ptr<T>();
    }

    Named<I_View> mViews;
    Named<I_Trigger> mTriggers;
    Named<I_StoredProcedure> mProcedures;
    DTFormat mFormat;
    bool mHasFormat = true;
    FuncMap mFuncs;
    smart_ptr<TableExArray> mTables;
    std::vector<smart_ptr<I_Index>> mIndexes;
    // Beside each place of mIndexes: the storage that makes its index, or null.
    std::vector<smart_ptr<I_FldStorage>> mIndexMakers;
    uint32_t mDestroyedDomains = 0;
    smart_ptr<I_DatabaseStorage> mStorage;
    HashMap mTableNames;
    HashMap mViewNames;
    uint32_t mLastInserted = 0;
    std::vector<std::string> mDumpCalls;
};

} // namespace test
} // namespace qmx
