// Filling an index from the values a field holds.
//
// BuildIndex re-creates the index and fills it from the records of a set (every
// record of the field's table when none is given); BuildIndexAlgorithm fills an
// index that is already empty. Afterwards the index holds (value of record r, r) for
// every record r of the set whose value is not NULL, its record count is the number
// of records of the set (NULL records counted, never stored), its header is flushed
// and it stays open.
//
// Two paths:
// - bulk (BuildIndex_Numeric): every key of the field's value sort map
//   (SM_OnFieldFile) is read into a MapSet, sorted, and handed to the index's
//   LoadMapSet in one ordered pass. Taken for the integer, Date and Time types whose
//   values, width times the table's record count, fit in kBulkBuildMaxBytes bytes.
// - general (BuildIndex_General): one AddPair per record, in ascending RecID order.
//
// The field's sort map gives a NULL record the key of whatever number it stores, so
// the NULL records of a nullable field bound for the bulk path are taken out first
// (FindNulls) and only counted, as the general path counts them; the NULL records of
// a calculated field are taken out on either path. A unique index fed repeated values
// throws xIndexError kErrIndexUniqueViolation on both paths; the bulk path finds it
// before anything is stored. Other errors of the field, the table and the index
// propagate, leaving the index as far as it was filled.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_Field;
class I_Index;

// The largest byte count of values that the bulk path sorts in memory.
constexpr uint32_t kBulkBuildMaxBytes = 0x31fffff;

// Type codes 3-9, 16 and 17: Byte, Short, Unsigned Short, Medium, Unsigned Medium,
// Long, Unsigned Long, Date and Time.
bool IsBulkBuildType(uint32_t type);
// Whether values of `type`, `width` bytes each, of a table of `recordCount` records
// go down the bulk path: a bulk type whose width x count, computed without overflow,
// is at most kBulkBuildMaxBytes.
bool UseBulkBuild(uint32_t type, uint32_t width, uint32_t recordCount);

// Nothing for a missing field or index or a field without a table. Re-creates the
// index; a table without records leaves it empty.
void BuildIndex(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index, const smart_ptr<BitSet>& records);
// Fills the empty `index` from the field's values of `records` and flushes it.
void BuildIndexAlgorithm(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                         const smart_ptr<BitSet>& records);
// The path for the field: bulk when UseBulkBuild holds for its type, value width and
// table's record count, the field has the sortable side that its value sort map
// reads and the index is one of the kinds (Index_Imp) with LoadMapSet.
void BuildIndex_Dispatcher(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                           const smart_ptr<BitSet>& records);
// The bulk path. `records` holds no NULL record of the field (BuildIndexAlgorithm
// takes them out) and the index is empty.
void BuildIndex_Numeric(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                        const smart_ptr<BitSet>& records);
void BuildIndex_General(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                        const smart_ptr<BitSet>& records);

} // namespace qmx
