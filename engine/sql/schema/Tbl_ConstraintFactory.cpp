/*
 * Creates each kind of constraint node and hands it back as a smart_ptr to the common base class,
 * so a caller never has to name a concrete class. The classes themselves come in through
 * Tbl_Constraint.h; callers can do with the forward declarations beside the prototypes. Nothing is
 * checked or changed on the way, so an empty name or a null pointer reaches the node's constructor
 * exactly as it was given.
 */
#include "engine/sql/schema/Tbl_ConstraintFactory.h"

#include "engine/sql/schema/Tbl_Constraint.h"

namespace qmx
{
namespace zsql
{

smart_ptr<Tbl_Constraint> make_tbl_constraint_unique(const std::string& name,
                                                     const smart_ptr<IndexColumn_List>& columns,
                                                     EConstraintLevel level)
{
    // The conversion from the derived pointer to the base one compiles only where the class is
    // fully defined, hence the include above.
    return smart_ptr<Tbl_Constraint>(new Tbl_Constraint_Unique(name, columns, level));
}

smart_ptr<Tbl_Constraint> make_tbl_constraint_primary(const std::string& name,
                                                      const smart_ptr<IndexColumn_List>& columns,
                                                      EConstraintLevel level)
{
    return smart_ptr<Tbl_Constraint>(new Tbl_Constraint_Primary(name, columns, level));
}

smart_ptr<Tbl_Constraint> make_tbl_constraint_index(const std::string& name,
                                                    const smart_ptr<IndexColumn_List>& columns,
                                                    EConstraintLevel level)
{
    return smart_ptr<Tbl_Constraint>(new Tbl_Constraint_Index(name, columns, level));
}

smart_ptr<Tbl_Constraint> make_tbl_constraint_check(const std::string& name, const smart_ptr<ENode_Pred>& condition,
                                                    EConstraintLevel level, const std::string& text)
{
    return smart_ptr<Tbl_Constraint>(new Tbl_Constraint_Check(name, condition, level, text));
}

smart_ptr<Tbl_Constraint> make_tbl_constraint_reference(const std::string& name,
                                                        const smart_ptr<Tbl_References_Specification>& clause,
                                                        EConstraintLevel level)
{
    return smart_ptr<Tbl_Constraint>(new Tbl_Constraint_Reference(name, clause, level));
}

} // namespace zsql
} // namespace qmx
