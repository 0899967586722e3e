/*
 * Pairs a table with its alias and an optional condition, and works out the name by which the
 * entry is known.
 */
#include "engine/expr/TableOrAlias.h"

#include <utility>

#include "engine/expr/I_ENode.h"

namespace qmx
{

TableOrAlias::TableOrAlias(smart_ptr<I_TableEx> table, const String& alias) : mTable(std::move(table)), mAlias(alias) {}

TableOrAlias::~TableOrAlias() = default;

const INTERFACE_ITEM* TableOrAlias::GetInterfaceTable() const
{
    // The static table is filled on the first call and reused for later objects, which works
    // because the offset is the same in each.
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

const String& TableOrAlias::get_Name() const
{
    // With neither alias nor table, the empty alias is returned, so the reference stays valid.
    if (!mAlias.isEmpty() || !mTable)
        return mAlias;
    return mTable->get_Name();
}

void TableOrAlias::put_TableCondition(const smart_ptr<I_ENode>& condition)
{
    mTableCondition = condition;
}

} // namespace qmx
