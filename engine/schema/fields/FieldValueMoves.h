// The per-record value moves of a table's update road: which fields carry a change,
// and reading, writing or undoing the values of a set of fields for one record. A
// set names user field positions (1-based, the built-in fields left out); the set
// forms walk the set through its iterator in increasing position.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_Table;
class I_TableEx;
class SetIterator;

// The positions of the dirty fields, null when none is dirty. Unless `force`, a
// field that is not calculated must have been handed out for update (value mode 2),
// else xFieldError ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE (0x8050E, the field's
// name); such a field whose new value equals the stored one is made clean and left
// out. Fields visited before a throw keep what the walk did to them.
smart_ptr<BitSet> GetDirtyFields(I_TableEx& table, bool force);

// ReadValue(recId) of every listed field.
void ReadValues(uint32_t recId, SetIterator& fields, const I_Table& table);
void ReadValues(uint32_t recId, const BitSet& fields, const I_Table& table);

// WriteValue(recId) of every listed field, which is then clean; a failure is thrown
// on, and the fields written before it stay written and clean.
void WriteValues(uint32_t recId, const I_Table& table, SetIterator& fields);
void WriteValues(uint32_t recId, const I_Table& table, const BitSet& fields);

// Every listed dirty field writes back its previous value and stays dirty.
void UndoUpdate(uint32_t recId, const I_Table& table, SetIterator& fields);
void UndoUpdate(uint32_t recId, const I_Table& table, const BitSet& fields);

} // namespace qmx
