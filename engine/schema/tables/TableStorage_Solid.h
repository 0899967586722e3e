// qmx::TableStorage_Solid: the storage of a fixed-row table (storage kind 2), which
// keeps no record bookkeeping. Nothing in the system gives it a data file, so it has
// no file to create or open: it answers false, 0 and null, and its lifecycle hooks
// do nothing. Such a table holds no records.
#pragma once

#include "base/sets/BitSet.h"
#include "engine/schema/tables/TableStorage_Imp.h"
#include "engine/storage/locks/Lock_File.h"

namespace qmx
{

class TableStorage_Solid : public TableStorage_Imp
{
public:
    // Always table kind 0 and storage type 0, whatever the caller asks for.
    explicit TableStorage_Solid(I_TableEx* table) : TableStorage_Imp(table, kTblDefault, kStorage_Default) {}

    bool get_Exists() const override { return false; }
    bool get_IsOpen() const override { return false; }
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return 0; }
    void put_RecordCount(uint32_t) override {}
    smart_ptr<Lock_File> get_LockFile(bool) override { return smart_ptr<Lock_File>(); }
    void OnAddRecord(uint32_t) override {}
    uint32_t OnDeleteRecord(uint32_t) override { return 0; }
    uint32_t First() override { return 0; }
    uint32_t Last() override { return 0; }
    uint32_t Next() override { return 0; }
    uint32_t Prev() override { return 0; }
    uint32_t GoTo(uint32_t) override { return 0; }
    bool get_RecordExists(uint32_t) const override { return false; }
    uint32_t AllocateFreeRecord() override { return 1; }
    bool AllocateRecord(uint32_t) override { return false; }
    smart_ptr<BitSet> SelectAllRecords() const override { return smart_ptr<BitSet>(); }

protected:
    void OnCreate() override {}
    void OnOpen() override {}
    void OnClose() override {}
    void OnFlush() override {}
    void OnThrowOut() override {}
    void ReadHeader() override {}
    void WriteHeader() override {}
};

} // namespace qmx
