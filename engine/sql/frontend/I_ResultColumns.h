// qmx::zsql::I_ResultColumns: the side of a query's result table on which a select
// list lays out its columns. The result table stands over the table of the FROM
// clause (a stored table or a joined table); each column either shows a field of
// that table or computes an expression per record.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{
class I_ENode;
class I_Field;
class String;

namespace zsql
{

class I_ResultColumns : public I_Unknown
{
public:
    // The number of columns appended so far.
    virtual uint16_t get_FieldCount() const = 0;
    // A column that shows the field; a null name gives it the field's own name. In a
    // joined result the join column index chooses the copy of the field that
    // belongs to that FROM position (0 matches any).
    virtual void AppendField(const smart_ptr<I_Field>& field, const String* name, uint32_t joinColumn) = 0;
    // A calculated column whose value is the expression, under that name.
    virtual void AppendField(const smart_ptr<I_ENode>& expression, const String& name) = 0;
};

} // namespace zsql
} // namespace qmx
