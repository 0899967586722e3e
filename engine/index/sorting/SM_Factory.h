// Making, filling and finding the sort map of a field.
//
// Choice of kind (MakeNew_SM), by the field's value of allocated size a:
// - a <= 4 and a signed or unsigned integer category: a field-value map;
// - otherwise by the storage type of the field's table: a disk table gets a file map,
//   except a temporary one of at most kSM_MaxArrayRecords records, which gets an
//   in-memory map; any other table gets an in-memory map.
// The width of in-memory and file maps is 1 byte for a = 1, 2 bytes for a = 2, else
// 4 bytes; a field whose index holds more distinct values than the width can rank
// gets 4-byte items.
//
// Every map is attached to the field's index when the field has one and owns its
// storage (SM_Imp::AttachToIndex). A map is
// current while its item count equals the physical record count of the field's
// table: adding records makes rank maps stale (the index throws them out, or the
// count differs) and the next Get_SM rebuilds them; deleting records does not.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_FieldEx;
using I_FieldSortable = I_FieldEx;
class I_Index;
class I_SM;

// A temporary disk table with more records than this keeps its maps in files.
constexpr uint32_t kSM_MaxArrayRecords = 99999;

// A new map of the kind the field needs, attached to its index but neither created
// nor filled.
smart_ptr<I_SM> MakeNew_SM(const smart_ptr<I_FieldSortable>& field);
smart_ptr<I_SM> MakeNew_SM_OnFieldFile(const smart_ptr<I_FieldSortable>& field);
// The in-memory or file map that the field's table calls for.
smart_ptr<I_SM> MakeNew_SM_Separate(const smart_ptr<I_FieldSortable>& field);
smart_ptr<I_SM> MakeNew_SM_Separate_ForDisk(const smart_ptr<I_FieldSortable>& field);
smart_ptr<I_SM> MakeNew_SM_Separate_ForDisk_Tmp(const smart_ptr<I_FieldSortable>& field);
smart_ptr<I_SM> MakeNew_SM_Separate_ForDisk_NotTmp(const smart_ptr<I_FieldSortable>& field);
smart_ptr<I_SM> MakeNew_SM_Separate_ForRam(const smart_ptr<I_FieldSortable>& field);
smart_ptr<I_SM> MakeNew_SM_Separate_ForRam_Tmp(const smart_ptr<I_FieldSortable>& field);
smart_ptr<I_SM> MakeNew_SM_Separate_ForRam_NotTmp(const smart_ptr<I_FieldSortable>& field);
// Rank maps of the width the field's value needs.
smart_ptr<I_SM> MakeNew_SM_OnArray(const smart_ptr<I_FieldSortable>& field);
// The file is the table storage's embedded file of kind 6 numbered by the field's
// storage index.
smart_ptr<I_SM> MakeNew_SM_OnFile(const smart_ptr<I_FieldSortable>& field);

// Sets every record that the index holds to the 1-based rank of its value in index
// order; the other records keep their keys (0 in a freshly created map).
void LoadIndexToSM(const smart_ptr<I_Index>& index, const smart_ptr<I_SM>& map);

// Makes the field's storage-owning field indexed, then makes a map; a map with
// storage of its own is created, filled from the field's index and flushed. Null
// when the field has no index. A column of a result table (table id 0) that has no
// index is not indexed where its values rank it as an index built on the column
// would, without the comparisons of building it:
// - a text column, from one collator sort key per record (Value_string::ValueSortKey),
//   where the value has a collator of its own that makes sort keys and its index keys
//   hold its units;
// - a column of numbers wider than 4 bytes, of floating-point numbers, dates, times or
//   date-times, from one order key per record that orders the records as their index
//   keys compare, unless some value is NaN.
// Any other column is indexed. An xException while making or filling the map is
// absorbed: the map is thrown out and returned without data (null when making it
// failed), so that reading it fails and the sorter reindexes.
smart_ptr<I_SM> Build_SM(const smart_ptr<I_FieldSortable>& field);

// A current map of the field, or of the field that owns its storage (its brother)
// when it has one: the one attached to the index, or a stored one found again
// (opened when needed); a map that is stale or cannot be opened is closed and thrown
// out. Without a current map: Build_SM when `build` is true, else null.
smart_ptr<I_SM> Get_SM(const smart_ptr<I_FieldSortable>& field, bool build);
smart_ptr<I_SM> Get_Index2(const smart_ptr<I_FieldSortable>& field, bool build);

} // namespace qmx
