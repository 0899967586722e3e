/*
 * Switches the field's storage index on when the constraint joins its owner, off when dropped.
 */
#include "engine/schema/constraints/Constraint_Index.h"

#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

void Constraint_Index::OnAddToOwner()
{
    get_OwnField()->put_StorageIndexed(true);
}

void Constraint_Index::OnDropFromOwner()
{
    get_OwnField()->put_StorageIndexed(false);
}

} // namespace qmx
