/*
 * Computes a field's aggregates by feeding a formula object the values of a record set and asking
 * it for the result afterwards. The public functions differ in the formula they make; Walk picks
 * the records and runs the scan without a record limit. Minimum and maximum share FindExtreme,
 * which also does the counting.
 */
#include "engine/schema/fields/FieldAggregates.h"

#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/ValueConversion.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/ExtremeFormulas.h"
#include "engine/schema/fields/SumFormula.h"
#include "engine/schema/fields/UseFormula.h"

namespace qmx
{

namespace
{

constexpr uint32_t kNoLimit = 0xFFFFFFFF;
constexpr uint32_t kTypeDouble = 13;

// Runs the formula over the selection, or over every existing record without one.
void Walk(const smart_ptr<const I_FieldEx>& field, const smart_ptr<ConstFormula>& formula,
          const smart_ptr<BitSet>& selection)
{
    const smart_ptr<const Set> set(selection ? selection : field->get_TableEx()->SelectAllRecords());
    RunUseFormula(smart_ptr<I_FieldEx>(const_cast<I_FieldEx*>(field.get())), formula, set, kNoLimit);
}

template <class Extreme>
smart_ptr<I_Value> FindExtreme(const smart_ptr<const I_FieldEx>& field, const smart_ptr<BitSet>& selection)
{
    // A new formula for each call starts with no value taken, so no CleanUp is needed before the
    // walk.
    const smart_ptr<Extreme> formula(new Extreme());
    Walk(field, formula, selection);
    // Counted after the walk, so a scan that throws is not counted.
    const_cast<I_FieldEx&>(*field).get_Statistics()->Increment(Field_Statistics::kFindNotIndexed);
    return formula->get_Value();
}

} // namespace

smart_ptr<I_Value> FindValue_Min(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection)
{
    return FindExtreme<MinFormula>(field, selection);
}

smart_ptr<I_Value> FindValue_Max(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection)
{
    return FindExtreme<MaxFormula>(field, selection);
}

smart_ptr<I_Value> FindValue_Sum(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection)
{
    const smart_ptr<SumFormula> formula(new SumFormula());
    Walk(field, formula, selection);
    return formula->get_Value();
}

smart_ptr<I_Value> FindValue_Avg(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection)
{
    const smart_ptr<AvgFormula> formula(new AvgFormula());
    Walk(field, formula, selection);
    const smart_ptr<I_Value> average = formula->get_Value();
    // A null (nothing summed) and a Double pass through unchanged. An integer average is already
    // divided: 7 over 2 records arrives as 3 and leaves as 3.0.
    if (!average || average->get_Type() == kTypeDouble)
        return average;
    return ConvertValue(*average, kTypeDouble);
}

} // namespace qmx
