// A table double for links that keep their own files and apply ON DELETE rules: a
// LinkTestTable in a given database, with temporary and static flags, live records
// 1 .. count less those deleted, and a deletion that follows the protocol of a
// table towards its registered links:
//   1. every link is asked IsDeletionAllowedFor (this table, RecID, kToChild), and a
//      refusal throws xLinkError ERR_LINK_RESTRICT_VIOLATION (0x81521) with that link's
//      name;
//   2. DeleteLinkedRecords (RecID, this table, true, kToChild) of every link, the last
//      registered first; an exception stops the deletion;
//   3. the record is deleted (get_Deleted lists it).
// Its record's field 1 is a RecID field of the table; its storage counts flushes.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableStorage.h"
#include "tests/support/LinkTestTables.h"

namespace qmx
{
namespace test
{

class LinkRuleTable : public LinkTestTable
{
public:
    LinkRuleTable(const UChar* name, int32_t id, uint32_t recordCount, const smart_ptr<I_DatabaseEx>& database);
    ~LinkRuleTable() override;

    void put_IsTemporary(bool temporary) { mTemporary = temporary; }
    void put_IsStatic(bool isStatic) { mStatic = isStatic; }
    uint32_t get_FlushCount() const;

    bool get_IsTemporary() const override { return mTemporary; }
    bool get_IsStatic() const override { return mStatic; }
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override { return smart_ptr<I_DatabaseEx>(mDatabase); }
    bool get_RecordExists(uint32_t recID) override;
    // The live records.
    smart_ptr<BitSet> SelectAllRecords() const override;
    void DeleteRecord(uint32_t recID) override;
    I_Record* get_Record() const override { return mRecord.get(); }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }

private:
    bool IsLive(uint32_t recID) const;

    I_DatabaseEx* mDatabase;
    bool mTemporary = false;
    bool mStatic = false;
    smart_ptr<I_Record> mRecord;
    smart_ptr<I_TableStorage> mStorage;
};

} // namespace test
} // namespace qmx
