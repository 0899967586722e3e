// qmx::Convert_Data: copies a field's values into another field of the same table.
#pragma once

namespace qmx
{

class I_Field;

// For every RecID from 1 to the source table's physical record count (deleted records
// included): the target is blanked, the source's value of the RecID is assigned to a
// scratch value of the target's type (converted) and written into the RecID, and the
// target is marked not changed. Errors of the fields pass through.
void Convert_Data(I_Field* target, const I_Field* source);

} // namespace qmx
