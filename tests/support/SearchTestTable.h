// Doubles of a table and its fields for the plan tests, keeping the contracts the
// plan nodes rely on:
// - SearchTestTable: record slots 1..n (the physical count), of which the ones given
//   exist. SelectAllRecords answers a new set of them (null when told the table has
//   no record map); put_RecID makes a record current and reads it into every field
//   added with AddSearchField, so that expressions reading RecID 0 see it; it counts
//   the moves. InvertSelection_WithExplain answers the existing records not in the
//   set and writes the table's explain entry.
// - SearchTestField: a FakeFieldEx whose InvertSelection_WithExplain answers, through
//   its table's, the records not in the set whose value is not NULL, with the field's
//   explain entry; whether it is indexed is what the test sets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/sets/BitSet.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"

namespace qmx
{
namespace test
{

class SearchTestTable : public FakeTableEx
{
public:
    SearchTestTable(const UChar* name, uint32_t physicalCount, std::initializer_list<uint32_t> records);

    // Fields that put_RecID reads (not held: the test holds them).
    void AddSearchField(FakeFieldEx* field) { mSearchFields.push_back(field); }
    void put_HasRecordMap(bool has) { mHasRecordMap = has; }
    uint32_t get_Moves() const { return mMoves; }

    bool get_RecordExists(uint32_t recId) override { return mRecords.Include(recId); }
    uint32_t get_RecordCount() const override { return mRecords.get_Count(); }
    uint32_t get_PhysicalRecordCount() const override { return mRecords.get_MaxValue(); }
    uint32_t get_RecID() const override { return mCurrent; }
    // False, and no move, for a record that does not exist.
    bool put_RecID(uint32_t recId) override;
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const override;

private:
    BitSet mRecords;
    std::vector<FakeFieldEx*> mSearchFields;
    uint32_t mCurrent = 0;
    uint32_t mMoves = 0;
    bool mHasRecordMap = true;
};

class SearchTestField : public FakeFieldEx
{
public:
    SearchTestField(const String& name, uint32_t type, const smart_ptr<I_Value>& value, SearchTestTable& table);

    void put_Indexed(bool indexed) { mIndexed = indexed; }

    bool get_Indexed() const override { return mIndexed; }
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const override;

private:
    SearchTestTable& mSearchTable;
    bool mIndexed = false;
};

} // namespace test
} // namespace qmx
