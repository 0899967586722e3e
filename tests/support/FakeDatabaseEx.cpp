#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace test
{

FakeDatabaseEx::FakeDatabaseEx() : FakeDatabase(u"expr.zdb") {}

const INTERFACE_ITEM* FakeDatabaseEx::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Database, OffsetOf<I_Database>(this)},
                                           {IID_I_DatabaseEx, OffsetOf<I_DatabaseEx>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {0, 0}};
    return table;
}

} // namespace test
} // namespace qmx
