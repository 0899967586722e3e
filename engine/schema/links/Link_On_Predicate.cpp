/*
 * Supplies lifetime, interface lookup and table access for a link that has no pairs to work on.
 * The constructor hands identity and rules to the base class and takes the tables out of their
 * smart pointers, so the object adds no lasting count to them. Callers then reach it through
 * counted references, and the last Release destroys it.
 */
#include "engine/schema/links/Link_On_Predicate.h"

#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

Link_On_Predicate::Link_On_Predicate(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                                     const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                                     const smart_ptr<I_ENode>& predicate, EOnDeletion onDelete, EOnUpdate onUpdate,
                                     bool, bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, onUpdate, temporary), mLeftTable(left.get()),
      mRightTable(right.get()), mPredicate(predicate)
{
}

Link_On_Predicate::~Link_On_Predicate() = default;

int32_t Link_On_Predicate::Release() const
{
    // The count starts at 0, so the first holder raises it to 1. The literal 0 is returned because
    // mRefCount no longer exists after the delete.
    if (--mRefCount == 0)
    {
        delete this;
        return 0;
    }
    return mRefCount;
}

void* Link_On_Predicate::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)},
                                           {IID_I_Link2, OffsetOf<I_Link2>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

smart_ptr<I_Table> Link_On_Predicate::get_Table(uint32_t branch) const
{
    if (branch == 1)
        return smart_ptr<I_Table>(mLeftTable);
    if (branch == 2)
        return smart_ptr<I_Table>(mRightTable);
    return nullptr;
}

smart_ptr<I_ForeignPlugin> Link_On_Predicate::get_ForeignPlugin()
{
    return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(this));
}

} // namespace qmx
