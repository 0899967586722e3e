/*
 * Answers the interfaces the cursor double offers and its added fields by 1-based position: after
 * two AddField calls, positions 1 and 2 find a field, 0 and 3 give null.
 */
#include "tests/support/FakeCursor.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeCursor::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Table, OffsetOf<I_Table>(this)}, {IID_I_Cursor, OffsetOf<zsql::I_Cursor>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Field> FakeCursor::get_Field(uint16_t position) const
{
    if (position == 0 || position > mFields.size())
        return nullptr;
    return mFields[position - 1];
}

} // namespace test
} // namespace qmx
