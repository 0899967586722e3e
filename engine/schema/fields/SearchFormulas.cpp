/*
 * Gathers or counts the records of a walk whose values qualify. CleanUp drops what an earlier walk
 * left, DoFormula tests one record and answers whether it counted, and the result is read
 * afterwards. The result sets are shared with whoever passed them in, so clearing one shows there
 * too. The limited search and the existence test also end the walk early through EndWalk.
 */
#include "engine/schema/fields/SearchFormulas.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

template <class T> const smart_ptr<T>& Required(const smart_ptr<T>& part, const char* what)
{
    if (!part)
        throw xInternalError(kErrInvalidParameter, what);
    return part;
}

} // namespace

SearchByFormula::SearchByFormula(const smart_ptr<BitSet>& result, const smart_ptr<Predicate_Field>& predicate,
                                 bool skipNulls)
    : mPredicate(Required(predicate, "SearchByFormula: no predicate")),
      mResult(Required(result, "SearchByFormula: no result set")),
      mSkipNulls(skipNulls)
{
}

void SearchByFormula::CleanUp()
{
    mResult->ClearAll();
}

bool SearchByFormula::DoFormula(uint32_t recId, const I_Value& value)
{
    // Tested first, so the predicate is not asked about a NULL; without mSkipNulls the predicate
    // itself decides.
    if (mSkipNulls && value.get_IsNull())
        return false;
    if (!(*mPredicate)(value))
        return false;
    mResult->Append(recId);
    return true;
}

smart_ptr<BitSet> SearchByFormula::get_Result() const
{
    // An empty result is given as a null pointer, which callers must test for.
    return mResult->get_IsEmpty() ? nullptr : mResult;
}

SearchByFormulaArraySet::SearchByFormulaArraySet(const smart_ptr<ArraySet>& result,
                                                 const smart_ptr<Predicate_Field>& predicate)
    : mPredicate(Required(predicate, "SearchByFormulaArraySet: no predicate")),
      mResult(Required(result, "SearchByFormulaArraySet: no result set"))
{
}

void SearchByFormulaArraySet::CleanUp()
{
    mResult->Resize(0);
}

bool SearchByFormulaArraySet::DoFormula(uint32_t recId, const I_Value& value)
{
    if (value.get_IsNull() || !(*mPredicate)(value))
        return false;
    mResult->Append(recId);
    return true;
}

smart_ptr<ArraySet> SearchByFormulaArraySet::get_Result() const
{
    return mResult->get_IsEmpty() ? nullptr : mResult;
}

SearchByFormulaLimit::SearchByFormulaLimit(const smart_ptr<ArraySet>& result,
                                           const smart_ptr<Predicate_Field>& predicate, uint32_t limit)
    : SearchByFormulaArraySet(result, predicate), mLimit(limit)
{
}

void SearchByFormulaLimit::CleanUp()
{
    // When the capacity already equals the limit, setting the count back to 0 is enough and no
    // resize is done.
    if (mResult->get_Capacity() == mLimit)
        mResult->SetItemsCount(0);
    else
        mResult->Resize(mLimit);
}

bool SearchByFormulaLimit::DoFormula(uint32_t recId, const I_Value& value)
{
    // A full set refuses the record before the predicate is asked, so a limit of 0 takes nothing.
    // Unlike the base class, this one lets NULL values reach the predicate.
    if (mResult->get_Count() >= mLimit || !(*mPredicate)(value))
        return false;
    mResult->Append(recId);
    // Checked right after the append: with a limit of 3, the third hit ends the walk.
    if (mResult->get_Count() == mLimit)
        EndWalk(I_Task::kTaskFinished);
    return true;
}

SearchNonZero::SearchNonZero(const smart_ptr<BitSet>& result) : mResult(Required(result, "SearchNonZero: no result set"))
{
}

void SearchNonZero::CleanUp()
{
    mResult->ClearAll();
}

bool SearchNonZero::DoFormula(uint32_t, const I_Value& value)
{
    const uint8_t* data = value.begin();
    // The id is read from the value's first four bytes, so a shorter value is passed over like a
    // NULL one.
    if (value.get_IsNull() || !data || value.end() - data < static_cast<ptrdiff_t>(sizeof(uint32_t)))
        return false;
    uint32_t id = 0;
    std::memcpy(&id, data, sizeof id);
    if (id == 0)
        return false;
    // What is added is the id stored in the value; the record's own id is not used.
    mResult->Append(id);
    return true;
}

ValueExistsCount::ValueExistsCount(const smart_ptr<Predicate_Field>& predicate, bool countAll)
    : mPredicate(Required(predicate, "ValueExistsCount: no predicate")), mCountAll(countAll)
{
}

void ValueExistsCount::CleanUp()
{
    mCount = 0;
    mLastRecID = 0;
}

bool ValueExistsCount::DoFormula(uint32_t recId, const I_Value& value)
{
    if (!(*mPredicate)(value))
        return false;
    ++mCount;
    // For a mere existence test the first hit ends the walk and its record id is kept. When all
    // are counted, mLastRecID stays at the 0 that CleanUp set.
    if (!mCountAll)
    {
        mLastRecID = recId;
        EndWalk(I_Task::kTaskFinished);
    }
    return true;
}

} // namespace qmx
