/*
 * Prints one field of the current record, as an attribute or as an element. Preprocess ties the
 * node to the table of the print run by building a field expression, ToStream writes that
 * expression's text, and Finalize drops it again.
 */
#include "engine/exchange/XNode_Element_Field.h"

#include "base/io/I_Stream.h"
#include "engine/exchange/IndirectTable.h"
#include "engine/exchange/XEnvironment.h"
#include "engine/expr/ENode_Field.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/schema/tables/Table_Indirect.h"

namespace qmx
{

namespace
{

smart_ptr<I_ENode> FieldExpression(const smart_ptr<I_FieldEx>& field)
{
    return ENode_Field::Factory(nullptr, field, kTriggerRef_None);
}

} // namespace

XNode_Element_Field::XNode_Element_Field(I_XNode* parent, const String& name, const smart_ptr<I_FieldEx>& field)
    : XNode_Element(parent, name, nullptr), mField(field)
{
}

void XNode_Element_Field::Preprocess(XEnvironment& environment)
{
    if (!mField)
    {
        XNode_Element::Preprocess(environment);
        return;
    }
    const smart_ptr<I_TableEx>& table = environment.get_Table();
    // Outside a result table the field can be read directly.
    if (!GetIndirectTable(table))
    {
        put_Value(FieldExpression(mField));
        put_IsActive(true);
        return;
    }
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
    {
        const smart_ptr<I_FieldEx> column(table->get_Field(i));
        // A result table has columns of its own, so the one whose brother is this field is read
        // instead. If several match, the first is taken.
        if (column && column->get_Brother() == mField)
        {
            put_Value(FieldExpression(column));
            put_IsActive(true);
            return;
        }
    }
    // No column matches: no expression is set, and the node prints its name with an empty value.
    XNode_Element::Preprocess(environment);
}

void XNode_Element_Field::Finalize()
{
    XNode_Element::Finalize();
    put_IsActive(false);
    // The expression belongs to the table of this run; the next Preprocess builds a new one.
    put_Value(nullptr);
}

void XNode_Element_Field::ToStream(I_OStream& stream, XEnvironment&)
{
    if (mIsAttribute)
    {
        stream.put(u" ", 1);
        WriteEscaped(stream, get_Name(), true);
        stream.put(u"=\"", 2);
        // Quotation marks in the value are escaped too, since a bare one would end the attribute
        // early.
        WriteValue(stream, true);
        stream.put(u"\"", 1);
        return;
    }
    stream.put(u"<", 1);
    WriteEscaped(stream, get_Name(), false);
    stream.put(u">", 1);
    WriteValue(stream, false);
    stream.put(u"</", 2);
    WriteEscaped(stream, get_Name(), false);
    stream.put(u">", 1);
}

} // namespace qmx
