/*
 * Walks a set of records and answers each RecID both as the value and as the RecID. The set
 * iterator does the moving; mOrdinal and mCurrent follow it only when a move succeeds. FirstPair
 * must come first, because the other moves return 0 while mOrdinal is 0. Clone and Assign carry a
 * position over by its ordinal, which names the same record only within one shared set.
 */
#include "engine/index/iterators/IndexIterator_RecID.h"

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"

namespace qmx
{

// The set is dereferenced here, so it must not be null; MakeNewIndexIterator_RecID tests for that
// before it constructs.
IndexIterator_RecID::IndexIterator_RecID(const smart_ptr<BitSet>& records)
    : mRecords(records), mCount(records->get_Count()), mIterator(records->get_Iterator())
{
}

IndexIterator_RecID::~IndexIterator_RecID() = default;

smart_ptr<I_Value> IndexIterator_RecID::get_BaseValue() const
{
    return smart_ptr<I_Value>(CreateValueULong(false));
}

void IndexIterator_RecID::get_Value(I_Value& value)
{
    value.put_ULong(mCurrent);
}

uint32_t IndexIterator_RecID::FirstPair()
{
    const uint32_t recID = mIterator->FirstItem();
    if (recID != 0)
    {
        mOrdinal = 1;
        mCurrent = recID;
    }
    return recID;
}

uint32_t IndexIterator_RecID::NextPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    if (mOrdinal == 0)
        return 0;
    const uint32_t recID = mIterator->NextItem();
    if (recID != 0)
    {
        ++mOrdinal;
        mCurrent = recID;
    }
    return recID;
}

uint32_t IndexIterator_RecID::PrevPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    if (mOrdinal == 0)
        return 0;
    const uint32_t recID = mIterator->PrevItem();
    if (recID != 0)
    {
        --mOrdinal;
        mCurrent = recID;
    }
    return recID;
}

void IndexIterator_RecID::GoToOrdinal(uint32_t ordinal, uint32_t recID)
{
    // recID is not compared with the set: callers pass an ordinal and a RecID taken together from
    // an iterator over the same set.
    if (ordinal != 0 && mIterator->GoTo(ordinal))
    {
        mOrdinal = ordinal;
        mCurrent = recID;
    }
    else
    {
        mOrdinal = 0;
        mCurrent = 0;
    }
}

bool IndexIterator_RecID::Assign(const I_IndexIterator& other)
{
    const IndexIterator_RecID* same = dynamic_cast<const IndexIterator_RecID*>(&other);
    // Compares the set objects and not their contents, since ordinal 3 may be a different record
    // in another set.
    if (!same || same->mRecords.get() != mRecords.get())
        return false;
    GoToOrdinal(same->mOrdinal, same->mCurrent);
    return true;
}

smart_ptr<I_IndexIterator> IndexIterator_RecID::Clone() const
{
    smart_ptr<IndexIterator_RecID> copy(new IndexIterator_RecID(mRecords));
    copy->mCount = mCount;
    copy->GoToOrdinal(mOrdinal, mCurrent);
    return smart_ptr<I_IndexIterator>(copy.get());
}

smart_ptr<I_IndexIterator> MakeNewIndexIterator_RecID(const I_Field* field)
{
    const smart_ptr<I_Table> table = field ? field->get_Table() : nullptr;
    const smart_ptr<BitSet> records = table ? table->SelectAllRecords() : nullptr;
    if (!records)
        return nullptr;
    return smart_ptr<I_IndexIterator>(new IndexIterator_RecID(records));
}

} // namespace qmx
