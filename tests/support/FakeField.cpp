/*
 * Gives the field double its I_Field interface table and wraps its unheld table pointer in a smart
 * pointer on request.
 */
#include "tests/support/FakeField.h"

#include "base/object/I_Table.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeField::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Table> FakeField::get_Table() const
{
    // The raw pointer must still point to a living table here.
    return smart_ptr<I_Table>(mTable);
}

} // namespace test
} // namespace qmx
