// qmx::CreateSnapshot: a new table of the source's database holding plain copies of
// the source's fields and of every record the source walks through.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

// The table is made by the database's CreateTable (name, kind, storage, storage
// kind); null when it makes none. Each field is copied with its name, properties and
// flags as plain stored values: calculated fields lose their method (and flag
// 0x0020), RecID (28) becomes Unsigned Long (9) with the RecID-holder flag 0x0080,
// ObjectPtr (30) Unsigned Long and OID (29) Long Long (10). The records are copied
// from the source's first to its last, in its order. Errors of field creation and
// record addition pass on; the table made before stays in the database.
smart_ptr<I_Table> CreateSnapshot(I_Table& source, const UChar* name, ETableKind kind, EStorageType storage,
                                  uint32_t storageKind);

} // namespace qmx
