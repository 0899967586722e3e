/*
 * Builds and tears down the constraint nodes that hold a name, a level and a pointer to what they
 * cover: columns, a condition or a foreign key's specification. These members are const and fixed
 * at construction. The one link that changes later is the specification's pointer back to its
 * foreign key, set by the constructor and withdrawn by the destructor.
 */
#include "engine/sql/Tbl_Constraint.h"

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/search/ENode_Pred.h"
#include "engine/sql/References_Specification.h"

namespace qmx
{
namespace zsql
{

Tbl_Constraint::Tbl_Constraint(const std::string& name, EConstraintLevel level)
    : mName(toString(name)), mLevel(level)
{
}

Tbl_Constraint::~Tbl_Constraint() = default;

Tbl_Constraint_Columns::Tbl_Constraint_Columns(const std::string& name, const smart_ptr<IndexColumn_List>& columns,
                                               EConstraintLevel level)
    : Tbl_Constraint(name, level), mColumns(columns)
{
}

Tbl_Constraint_Columns::~Tbl_Constraint_Columns() = default;

Tbl_Constraint_Check::Tbl_Constraint_Check(const std::string& name, const smart_ptr<ENode_Pred>& condition,
                                           EConstraintLevel level)
    : Tbl_Constraint(name, level), mCondition(condition)
{
}

Tbl_Constraint_Check::~Tbl_Constraint_Check() = default;

Tbl_Constraint_Reference::Tbl_Constraint_Reference(const std::string& name,
                                                   const smart_ptr<Tbl_References_Specification>& specification,
                                                   EConstraintLevel level)
    : Tbl_Constraint(name, level), mSpecification(specification)
{
    // A null specification is accepted and leaves nothing to link.
    if (mSpecification)
        mSpecification->put_Owner(this);
}

// Withdraws the link only while it still names this object: a second constraint built over the
// same specification has taken it over, and clearing it then would cut off the newer owner.
Tbl_Constraint_Reference::~Tbl_Constraint_Reference()
{
    // The specification may be held elsewhere after its owner is gone.
    if (mSpecification && mSpecification->get_Owner() == this)
        mSpecification->put_Owner(nullptr);
}

} // namespace zsql
} // namespace qmx
