#include "tests/support/SearchTestTable.h"

#include <vector>

#include "base/sets/SetIterator.h"
#include "engine/expr/Node_Explain.h"

namespace qmx
{
namespace test
{

namespace
{

// The entry an inversion writes under `explain`, or null.
smart_ptr<Node_Explain> OpenInversion(Node_Explain* explain, const char* kind, const String& name)
{
    if (!explain)
        return nullptr;
    smart_ptr<Node_Explain> entry = explain->MakeNewChild();
    entry->mKind = String(kind);
    entry->mObject = name;
    entry->mStartTime = GetMiliseconds();
    return entry;
}

void CloseInversion(Node_Explain* entry, const smart_ptr<BitSet>& answer)
{
    if (!entry)
        return;
    entry->mEndTime = GetMiliseconds();
    entry->mAction = String("InvertSelection");
    entry->mRows = answer ? answer->get_Count() : 0;
    entry->mRowsShown = true;
}

} // namespace

SearchTestTable::SearchTestTable(const UChar* name, uint32_t physicalCount, std::initializer_list<uint32_t> records)
    : FakeTableEx(name), mRecords(physicalCount)
{
    for (const uint32_t recId : records)
        mRecords.Append(recId);
}

bool SearchTestTable::put_RecID(uint32_t recId)
{
    if (!mRecords.Include(recId))
        return false;
    mCurrent = recId;
    ++mMoves;
    for (FakeFieldEx* field : mSearchFields)
        field->ReadValue(recId);
    return true;
}

smart_ptr<BitSet> SearchTestTable::SelectAllRecords() const
{
    return mHasRecordMap ? smart_ptr<BitSet>(new BitSet(mRecords)) : nullptr;
}

smart_ptr<BitSet> SearchTestTable::SelectNoneRecords() const
{
    return smart_ptr<BitSet>(new BitSet(mRecords.get_MaxValue()));
}

smart_ptr<BitSet> SearchTestTable::InvertSelection_WithExplain(smart_ptr<BitSet> selection,
                                                                Node_Explain* explain) const
{
    const smart_ptr<Node_Explain> entry = OpenInversion(explain, "Table", get_Name());
    smart_ptr<BitSet> answer(new BitSet(mRecords));
    if (selection)
        answer->Difference(*selection);
    CloseInversion(entry.get(), answer);
    return answer;
}

SearchTestField::SearchTestField(const String& name, uint32_t type, const smart_ptr<I_Value>& value,
                                 SearchTestTable& table)
    : FakeFieldEx(name, type, value, &table), mSearchTable(table)
{
}

smart_ptr<BitSet> SearchTestField::InvertSelection_WithExplain(smart_ptr<BitSet> selection,
                                                                Node_Explain* explain) const
{
    const smart_ptr<Node_Explain> entry = OpenInversion(explain, "Field", get_Name());
    smart_ptr<BitSet> answer = mSearchTable.InvertSelection_WithExplain(selection, entry.get());
    const smart_ptr<I_Value> value = get_Value()->Clone(false);
    std::vector<uint32_t> nulls;
    const smart_ptr<SetIterator> records = answer->get_Iterator();
    for (uint32_t recId = records->FirstItem(); recId != 0; recId = records->NextItem())
    {
        ReadValue(recId, value);
        if (value->get_IsNull())
            nulls.push_back(recId);
    }
    for (const uint32_t recId : nulls)
        answer->Remove(recId);
    CloseInversion(entry.get(), answer);
    return answer;
}

} // namespace test
} // namespace qmx
