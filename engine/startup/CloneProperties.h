// Copies of the settings that belong to a schema object rather than to its data: its
// locale settings and its custom (stored) properties. Table and database copies use
// them on each object they make.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Localizable;
class I_SchemaStorable;

// Only when the source has settings of its own: its locale name when that is its own,
// its eight collation attributes when they are its own, and then always its IO
// encoding. The storage encoding is never copied. Nothing for a null side.
void CloneLocalizableProperties(const smart_ptr<I_Localizable>& source, const smart_ptr<I_Localizable>& target);

// For each stored property of the source, in order, a new stored property of the same
// name and text in the target's properties, attached to the target and written to
// its schema. Nothing for a null side or for an object without custom properties.
void CloneCustomProperties(I_SchemaStorable* source, I_SchemaStorable* target);

} // namespace qmx
