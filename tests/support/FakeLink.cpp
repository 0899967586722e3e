#include "tests/support/FakeLink.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeLink::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)}, {0, 0}};
    return table;
}

} // namespace test
} // namespace qmx
