// Doubles of the world a link lives in:
// - LinkTestTable: a FakeTableEx with an ID and records 1 .. count, which it walks
//   (FirstRecord, NextRecord, get_RecID), adds to (AddRecord after SetBlank) and
//   keeps the deletions it is asked for (DeleteRecord); SelectNoneRecords answers an
//   empty bit set sized to the record count.
// - LinkTestDatabase: a FakeDatabaseEx whose lookups of tables and links by name
//   (ignoring letter case) and of tables by ID answer from the lists a test fills,
//   null when nothing matches.
// - RecordingSchema: a FieldTestSchema that also keeps every item written, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/FieldTestTable.h"

namespace qmx
{
namespace test
{

class LinkTestTable : public FakeTableEx
{
public:
    LinkTestTable(const UChar* name, int32_t id, uint32_t recordCount)
        : FakeTableEx(name), mID(id), mRecordCount(recordCount)
    {
    }

    const std::vector<uint32_t>& get_Deleted() const { return mDeleted; }

    int32_t get_ID() const override { return mID; }
    uint32_t get_RecordCount() const override { return mRecordCount; }
    uint32_t get_PhysicalRecordCount() const override { return mRecordCount; }
    smart_ptr<BitSet> SelectNoneRecords() const override;
    bool FirstRecord() override;
    bool NextRecord() override;
    uint32_t get_RecID() const override { return mCurrent; }
    void SetBlank(EValueAccess) override {}
    uint32_t AddRecord() override { return ++mRecordCount; }
    void DeleteRecord(uint32_t recID) override { mDeleted.push_back(recID); }

private:
    int32_t mID;
    uint32_t mRecordCount;
    uint32_t mCurrent = 0;
    std::vector<uint32_t> mDeleted;
};

class LinkTestDatabase : public FakeDatabaseEx
{
public:
    smart_ptr<I_Table> get_Table(const String& name) const override;
    using FakeDatabase::get_Table;
    smart_ptr<I_Table> GetTableByID(int32_t id) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    using FakeDatabase::get_Link;
};

class RecordingSchema : public FieldTestSchema
{
public:
    struct Write
    {
        SysItemKind kind;
        String text;
    };

    const std::vector<Write>& get_Writes() const { return mWrites; }
    void ClearWrites() { mWrites.clear(); }

    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;
    using FieldTestSchema::SetProperty;

private:
    std::vector<Write> mWrites;
};

} // namespace test
} // namespace qmx
