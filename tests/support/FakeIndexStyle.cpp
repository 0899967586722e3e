/*
 * Supplies the interface table through which the index-style double answers as an I_IndexStyle.
 */
#include "tests/support/FakeIndexStyle.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeIndexStyle::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_IndexStyle, OffsetOf<I_IndexStyle>(this)}, {0, 0}};
    return table;
}

} // namespace test
} // namespace qmx
