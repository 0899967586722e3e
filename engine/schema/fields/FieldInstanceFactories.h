// Makers of typed fields from a few plain arguments, for code that builds tables
// itself (the catalogue's system tables among them). A field with a method or the
// identity flag gets what it is given in a new property container, any other is made
// with its shape set directly; CreateFieldInstance's checks and errors apply either
// way, and the field returned belongs to the table.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Field.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Table;
class String;

// A field of `type`; calculated over `method` (an SQL expression) when the text is
// given and not empty, else made with no container at all.
smart_ptr<I_Field> CreateNumericFieldInstance(smart_ptr<I_Table> table, const String& name, uint32_t type,
                                              uint16_t flags, const UChar* method);

// A VarChar (20) field of `maxLength` characters; a Text (24) field of segments of
// `segmentSize` bytes. Either is calculated over a non-empty `method`.
smart_ptr<I_Field> CreateVarCharFieldInstance(smart_ptr<I_Table> table, const String& name, uint32_t maxLength,
                                              uint16_t flags, const UChar* method);
smart_ptr<I_Field> CreateTextFieldInstance(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize,
                                           uint16_t flags, const UChar* method);

// An ObjectPtr (30) field pointing into `target` with the deletion rule.
smart_ptr<I_Field> CreateObjectPtrInstance(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Table> target,
                                           EOnDeletion onDeletion, uint16_t flags);

} // namespace qmx
