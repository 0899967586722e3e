// The builders of the set operations: each fills an empty result table with the
// records of UNION, EXCEPT or INTERSECT of two input tables, with or without ALL.
//
// The result gets one field per field of the left input, under the left field's
// name; result column i takes field i of each input. Records are compared whole,
// column by column, each value read as the result column's type; a NULL equals a
// NULL and sorts before every other value, so duplicate rows with NULLs collapse as
// DISTINCT does. The forms without ALL keep one record per distinct row; EXCEPT ALL
// keeps a row as often as the left has it more often than the right, INTERSECT ALL
// as often as the rarer side has it.
//
// UNION ALL writes the left records and then the right ones, each in their input
// order. Every other form orders both inputs itself and writes its records ascending
// on all columns, so any input order gives the same result.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Table;

// Each throws xFieldError ERR_FIELD_CANT_BE_CREATED (0x80508) with the 1-based
// column number when column i of the two inputs differ in value category, or when
// the right input has no column i; the result then holds no records. Right fields
// beyond the left's count are ignored. A result field takes the wider of the two
// input types and lengths, and is nullable when either input field is.
void Create_Union(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, const smart_ptr<I_Table>& result);
void Create_Union_All(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                      const smart_ptr<I_Table>& result);
void Create_Except(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, const smart_ptr<I_Table>& result);
void Create_Except_All(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                       const smart_ptr<I_Table>& result);
void Create_Intersect(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                      const smart_ptr<I_Table>& result);
void Create_Intersect_All(const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                          const smart_ptr<I_Table>& result);

} // namespace qmx
