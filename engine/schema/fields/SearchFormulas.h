// The search formulas: they collect the records whose value a predicate accepts
// (into a bit set or an array set, the latter with an optional limit), collect the
// record ids held in a field's values, or count the matches.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/schema/fields/Formula.h"

namespace qmx
{

class ArraySet;
class BitSet;

// The records whose value the predicate accepts, as bits; NULL values are passed
// over when `skipNulls`, else tested like any other.
class SearchByFormula : public ConstFormula
{
public:
    // Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513) without a
    // result set or a predicate (as do the other search formulas).
    SearchByFormula(const smart_ptr<BitSet>& result, const smart_ptr<Predicate_Field>& predicate, bool skipNulls);

    // Clears the result.
    void CleanUp() override;
    bool DoFormula(uint32_t recId, const I_Value& value) override;

    // The result, or null when it is empty.
    smart_ptr<BitSet> get_Result() const;

private:
    smart_ptr<Predicate_Field> mPredicate;
    smart_ptr<BitSet> mResult;
    bool mSkipNulls;
};

// The records whose value (never NULL) the predicate accepts, in walk order.
class SearchByFormulaArraySet : public ConstFormula
{
public:
    SearchByFormulaArraySet(const smart_ptr<ArraySet>& result, const smart_ptr<Predicate_Field>& predicate);

    // Empties the result.
    void CleanUp() override;
    bool DoFormula(uint32_t recId, const I_Value& value) override;

    // The result, or null when it is empty.
    smart_ptr<ArraySet> get_Result() const;

protected:
    smart_ptr<Predicate_Field> mPredicate;
    smart_ptr<ArraySet> mResult;
};

// At most `limit` records whose value the predicate accepts (NULL values tested
// too); the walk ends when the limit is reached.
class SearchByFormulaLimit : public SearchByFormulaArraySet
{
public:
    SearchByFormulaLimit(const smart_ptr<ArraySet>& result, const smart_ptr<Predicate_Field>& predicate,
                         uint32_t limit);

    // Makes room for exactly `limit` ids: the count becomes 0 when the room is
    // already that, else the set is resized (keeping up to `limit` ids in it).
    void CleanUp() override;
    // Nothing is appended once the limit is reached, even by a walk that goes on.
    bool DoFormula(uint32_t recId, const I_Value& value) override;

private:
    uint32_t mLimit;
};

// The record ids held in a field's values (the first four bytes of a value of four
// bytes or more, as u32); 0 and NULL values are passed over, and so is a value too
// short to hold an id.
class SearchNonZero : public ConstFormula
{
public:
    explicit SearchNonZero(const smart_ptr<BitSet>& result);

    void CleanUp() override;
    bool DoFormula(uint32_t recId, const I_Value& value) override;

private:
    smart_ptr<BitSet> mResult;
};

// The matches of the predicate: all of them when `countAll`; else the first, whose
// record id is kept and which ends the walk.
class ValueExistsCount : public ConstFormula
{
public:
    ValueExistsCount(const smart_ptr<Predicate_Field>& predicate, bool countAll);

    void CleanUp() override;
    bool DoFormula(uint32_t recId, const I_Value& value) override;

    uint32_t get_Result() const { return mCount; }
    // The match that ended the walk; 0 when none did.
    uint32_t get_LastRecID() const { return mLastRecID; }

private:
    smart_ptr<Predicate_Field> mPredicate;
    uint32_t mCount = 0;
    bool mCountAll;
    uint32_t mLastRecID = 0;
};

} // namespace qmx
