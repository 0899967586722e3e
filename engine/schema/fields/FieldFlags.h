// The field flag word (u16), kept by the field's storage and written to the catalogue
// as separate items. A unique field is always indexed.
#pragma once

#include <cstdint>

namespace qmx
{

enum EFieldFlags : uint16_t
{
    kFldNullable = 0x0001,
    kFldIndexed = 0x0002,
    kFldUnique = 0x0004,
    // String, VarChar and Text fields only.
    kFldIndexByWords = 0x0008,
    // BLOB, Text and Picture fields only.
    kFldCompressed = 0x0010,
    // A calculated field: no column file, the value comes from its method.
    kFldMethod = 0x0020,
    // Catalogue item "AutoInc".
    kFldIdentity = 0x0040,
    // Set on the storage of a cloned calculated RecID field.
    kFldRecIDHolder = 0x0080,
    // Every file of the field lies in the database's temporary volume.
    kFldTemporary = 0x0100
};

} // namespace qmx
