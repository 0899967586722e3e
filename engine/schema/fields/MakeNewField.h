// The field factories by type code: qmx::MakeNewField makes the field object of a
// type, qmx::CloneField the column of a result table over a source field. The field
// they give is not attached to a table and has no value, storage or files until
// FinishCreate, FinishConvert or InitCloned runs; its reference count is 0.
//
// Classes by type code:
//   2 Boolean, 12 Float, 13 Double, 16 Date, 17 Time, 18 DateTime, 19 String,
//   20 VarChar, 21 Fixed Binary, 22 VarBinary, 23 BLOB, 24 Text, 25 Picture,
//   30 ObjectPtr             their own field classes
//   3 Byte                   ZByte
//   9 Unsigned Long          ZULong
//   4-8, 10, 11              ZField_Numeric_imp (FinishCreate's type picks the value)
//   28 RecID, 29 OID         ZRecID, ZOID
//   0, 1, 14, 15, 26, 27, 31 and above   no field
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class Field_Imp;
class String;

// The name is checked first: xFieldError ERR_FIELD_BAD_NAME (0x80502, the name) when
// it is not well formed; then xFieldError ERR_FIELD_WRONG_TYPE (0x8050A; the name and
// the type code as decimal text) for a code that makes no field. A type whose field
// class this library does not hold yet throws xInternalError ERR_INTERNAL_ERROR
// (0x99000) with "MakeNewField" and the code.
Field_Imp* MakeNewField(const String& name, uint32_t type);
// MakeNewField for a field of a table's stored schema, where neither a code that makes
// no field nor the built-in RecID (28) and OID (29) may stand: null for those. The
// name is checked as there.
Field_Imp* MakeNewStoredField(const String& name, uint32_t type);
// What MakeNewField makes of VarChar (20) and Text (24), with the shape the creation
// properties "maxlen" (characters, 2044 at most) and "segmentSize" (bytes, 128 at
// least) would give it. The name is checked as there.
Field_Imp* MakeNewVarChar(const String& name, uint32_t maxLength);
Field_Imp* MakeNewText(const String& name, uint32_t segmentSize);

// A field of the source's name for `table`, sharing the source's storage: RecID (28)
// and ObjectPtr (30) columns become Unsigned Long (9), OID (29) Long Long (10); other
// types stay. The errors of MakeNewField and InitCloned pass unchanged.
Field_Imp* CloneField(smart_ptr<const I_Field> source, smart_ptr<I_Table> table);

} // namespace qmx
