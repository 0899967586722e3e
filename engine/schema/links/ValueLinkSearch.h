// The record matching of the links on several values: the records of one table whose
// fields hold the values of a record of another table, found by a table search (so
// through the fields' indexes where they have them).
//
// Field arrays are 1-based; where two are given, the field at position i of the
// source is paired with the field at position i of the target, both arrays have the
// same count (at least 1) and the fields of one array belong to one table.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_ENode;
class I_Field;

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

// The condition "target i = value i" for every position (one bare equality for one
// pair, an AND of them for several), evaluated on the target table. The values are
// the stored ones of source record `recID`, or the source fields' buffer values for
// RecID 0. Null when no record can match: the values are neither all NULL nor all
// not NULL, or the source table has no record `recID`. A value that cannot become a
// constant throws xFieldError ERR_FIELD_WRONG_TYPE (0x8050A) (target field name, its
// type name in "en_US").
smart_ptr<I_ENode> MakeSearchQuery(uint32_t recID, const smart_ptr<FieldArray>& source,
                                   const smart_ptr<FieldArray>& target);

// The records of the target table that satisfy MakeSearchQuery; null when none can.
smart_ptr<BitSet> SearchMatchedRecords(uint32_t recID, const smart_ptr<FieldArray>& source,
                                       const smart_ptr<FieldArray>& target);

// The records of the fields' table whose fields are all not NULL; never null (an
// empty set sized for the table when there are none).
smart_ptr<BitSet> SearchNotNulls(const smart_ptr<FieldArray>& fields);

// True when every right field has been changed (is dirty) and its buffer value
// differs from the left field's at the same position; true for an empty left array.
bool CompareValues(const FieldArray& left, const FieldArray& right);

// True when the buffer value of some field is NULL.
bool GetIsNull(const FieldArray& fields);

} // namespace qmx
