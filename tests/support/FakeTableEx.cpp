#include "tests/support/FakeTableEx.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeTableEx::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Table, OffsetOf<I_Table>(this)}, {IID_I_TableEx, OffsetOf<I_TableEx>(this)}, {0, 0}};
    return table;
}

} // namespace test
} // namespace qmx
