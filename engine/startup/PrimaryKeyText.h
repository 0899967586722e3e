// A table's primary key as text, and whether a field alone is a primary key. The
// primary key is the table's constraint of kind kConstraint_PrimaryKey, found on its
// I_Constrainable side; a table without that side has none.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class I_Field;
class I_TableEx;

// The primary key's name; empty without one.
String TablePrimaryKeyConstraint2String(smart_ptr<I_TableEx> table);

// The key's field names in key order, each followed by one space ("a b "); empty
// without a primary key.
String TablePrimaryKeyFields2String(smart_ptr<I_TableEx> table);

// True when the field's table has a primary key over exactly one field, this one.
bool IsPrimaryKey(smart_ptr<I_Field> field);

} // namespace qmx
