// qmx::MinFormula and qmx::MaxFormula: the smallest or the greatest non-NULL value
// of a walk (collating comparison) and its record. Ties keep the first record in
// walk order. The first value taken is cloned once; later extremes overwrite the
// clone (Assign), so the steps allocate nothing. Over a Boolean field the walk
// ends at the first replacement of the extreme (false after true is the minimum,
// true after false the maximum).
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/schema/fields/Formula.h"

namespace qmx
{

class ExtremeFormula : public ConstFormula
{
public:
    // Record 0; the next value is taken as the first.
    void CleanUp() override;

    // The extreme (the formula's own value), or null when no value was taken.
    smart_ptr<I_Value> get_Value() const;
    uint32_t get_RecID() const { return mRecID; }

protected:
    // NULL: false. The first value is taken (true); a later one replaces the
    // extreme when `isBeyond` (its comparison with the extreme) says so.
    template <class IsBeyond> bool Step(uint32_t recId, const I_Value& value, IsBeyond isBeyond);

private:
    smart_ptr<I_Value> mExtreme;
    uint32_t mRecID = 0;
    const uint8_t* mData = nullptr; // the extreme's bytes; null until a value is taken
    uint32_t mType = 0;             // the type code of the first value taken
};

class MinFormula : public ExtremeFormula
{
public:
    // True when the value was taken.
    bool DoFormula(uint32_t recId, const I_Value& value) override;
};

class MaxFormula : public ExtremeFormula
{
public:
    // True for every non-NULL value.
    bool DoFormula(uint32_t recId, const I_Value& value) override;
};

} // namespace qmx
