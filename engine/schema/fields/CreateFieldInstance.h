// qmx::CreateFieldInstance: makes a new field of a table: checks the name, applies the
// identity rule, makes the field object of the type, lets it take the table's
// ciphers and runs its FinishCreate (which puts it at the end of the table's record).
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class Field_Imp;
class I_Table;
class String;

// Whether a new field may take a name a field of the table already has: only a
// column of a result table may, since a query may show two columns of one name
// (t1.a and t2.a).
enum class FieldNameRule
{
    kUnique,
    kMayRepeat
};

// Errors: ERR_FIELD_NAME_NOT_UNIQUE (0x80501) for a name the table has, unless the
// rule lets it repeat; with the identity flag (0x40), ERR_FIELD_WRONG_TYPE (0x8050A,
// name and type) for a type other than 9 and ERR_FIELD_CANT_BE_METHOD (0x8050D) for a
// non-empty container, the field being calculated over "RecID"; the errors of
// MakeNewField and FinishCreate. The field's object is a Field_Imp, what MakeNewField
// makes.
smart_ptr<I_Field> CreateFieldInstance(const smart_ptr<I_Table>& table, const String& name, uint32_t type,
                                       uint16_t flags, smart_ptr<const I_PropertyContainer> properties,
                                       FieldNameRule rule = FieldNameRule::kUnique);

// A field object just made of `type` (by MakeNewField or a maker that gives it its
// shape) made a field of the table as a field without creation properties is: the
// name checked unique, the table's ciphers, FinishCreate. `flags` hold no identity
// flag. The object is released when an error is thrown.
smart_ptr<I_Field> CreateFieldInstance(const smart_ptr<I_Table>& table, Field_Imp* made, uint32_t type, uint16_t flags);

} // namespace qmx
