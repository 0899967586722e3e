/*
 * Prints the consecutive join rows that share one record of the parent's table, then tells the
 * parent where to resume. Preprocess has to run before ToStream, because it resolves the join
 * columns of both nodes, which the row reads depend on.
 */
#include "engine/exchange/XNode_Element_Join.h"

#include "engine/exchange/XEnvironment.h"
#include "engine/schema/tables/TableStorage_Join.h"

namespace qmx
{

XNode_Element_Join::XNode_Element_Join(I_XNode* parent, const String& name, const smart_ptr<I_TableEx>& table)
    : XNode_Element_Table(parent, name, table)
{
}

void XNode_Element_Join::Preprocess(XEnvironment& environment)
{
    DecideActivity(environment);
    mParentJoinColumn = get_Parent() ? get_Parent()->get_JoinColumnIndex() : 0;
    if (get_JoinColumnIndex() == 0 || mParentJoinColumn == 0)
        put_IsActive(false);
    // The table class's own Preprocess is bypassed on purpose: it would call DecideActivity again
    // and undo the deactivation above.
    XNode_Element::Preprocess(environment);
}

void XNode_Element_Join::Finalize()
{
    XNode_Element_Table::Finalize();
    mParentJoinColumn = 0;
}

uint32_t XNode_Element_Join::get_ParentOriginalRecID(uint32_t row) const
{
    return get_JoinStorage()->GetRowColumn(row - 1, mParentJoinColumn - 1);
}

void XNode_Element_Join::ToStream(I_OStream& stream, XEnvironment& environment)
{
    const smart_ptr<I_TableEx>& table = environment.get_Table();
    if (!get_IsActive() || !table || !get_Parent())
        return;
    const uint32_t start = environment.get_CurrentRecord();
    const uint32_t count = RowCount(*table);
    if (start == 0 || start > count)
        return;
    const uint32_t parentRecord = get_ParentOriginalRecID(start);
    // With parent RecIDs 7, 7, 9 in rows 1 to 3 and a start of 1, rows 1 and 2 are printed and the
    // parent receives 3.
    uint32_t row = start;
    while (row <= count && (row == start || get_ParentOriginalRecID(row) == parentRecord))
    {
        PrintRecord(stream, environment, row);
        ++row;
    }
    get_Parent()->put_CurrentJoinPosition(row);
    environment.MoveTo(start);
}

} // namespace qmx
