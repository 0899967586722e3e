// A field's temporary index: kept by its storage for the life of the field, with no
// constraint and nothing in the schema (columns of result tables, which are sorted
// and made distinct through their indexes).
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

// The storage's temporary index (MakeTmpIndexed), unless the field's class never
// allows an index (0x0002 among its always-off flags). Nothing for a null field.
void CreateTemporaryIndex(smart_ptr<I_FieldEx> field);
// Drops the storage's temporary index (DropTmpIndexed) of an indexed field. Nothing
// for a null field or one without an index.
void DropTemporaryIndex(smart_ptr<I_FieldEx> field);

} // namespace qmx
