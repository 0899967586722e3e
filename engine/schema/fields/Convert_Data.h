// qmx::Convert_Data and qmx::FillByZero: fill a field that replaces another field of
// the same table, record by record.
#pragma once

namespace qmx
{

class I_Field;

// For every RecID from 1 to the source table's physical record count (deleted records
// included): the target is blanked, the source's value of the RecID is assigned to a
// scratch value of the target's type (converted) and written into the RecID, and the
// target is marked not changed. Into an object pointer field, a value that names no
// record of its target table (0 excepted) is written as NULL. Errors of the fields
// pass through.
void Convert_Data(I_Field* target, const I_Field* source);

// For every RecID from 1 to the table's physical record count (deleted records
// included): the target is blanked, gets a zero value of its type written into the
// RecID, and is marked not changed. `source` names the field being replaced, of the
// same table.
void FillByZero(I_Field* target, const I_Field* source);

// True: converting a field from or to ObjectPtr (type 30) fills the new field with
// zeros instead of converting the values. The SQL dump loader switches it off while
// it loads.
extern bool gOnChangeTypeZeroedObjectPtr;

} // namespace qmx
