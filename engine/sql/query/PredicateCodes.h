// The codes that the SQL predicates over subqueries take besides the comparison
// code (qmx::EPredType): the quantifier of a quantified comparison and the kind of
// a MATCH.
#pragma once

#include <cstdint>

namespace qmx
{

// ALL, SOME, ANY. SOME and ANY mean the same: true as soon as one row satisfies
// the comparison; ALL is false as soon as one row fails it.
enum EQuantifier : int32_t
{
    kQuant_All = 0,
    kQuant_Some = 1,
    kQuant_Any = 2
};

// MATCH [PARTIAL | FULL]: neither written, PARTIAL, FULL.
enum EMatch : int32_t
{
    kMatch_Simple = 0,
    kMatch_Partial = 1,
    kMatch_Full = 2
};

} // namespace qmx
