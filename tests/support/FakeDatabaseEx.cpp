#include "tests/support/FakeDatabaseEx.h"

#include <algorithm>

namespace qmx
{
namespace test
{

FakeDatabaseEx::FakeDatabaseEx() : FakeDatabase(u"expr.zdb") {}

FakeDatabaseEx::~FakeDatabaseEx()
{
    mTables = nullptr;
    ReleaseObjects();
}

const INTERFACE_ITEM* FakeDatabaseEx::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Database, OffsetOf<I_Database>(this)},
                                           {IID_I_DatabaseEx, OffsetOf<I_DatabaseEx>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_TableEx> FakeDatabaseEx::get_TableEx(uint32_t index) const
{
    return smart_ptr<I_TableEx>(get_Table(index));
}

void FakeDatabaseEx::OnCreateIndex(const smart_ptr<I_Index>& index)
{
    mIndexes.push_back(index);
}

void FakeDatabaseEx::OnDropIndex(const smart_ptr<I_Index>& index)
{
    const auto found = std::find(mIndexes.begin(), mIndexes.end(), index);
    if (found != mIndexes.end())
        mIndexes.erase(found);
}

} // namespace test
} // namespace qmx
