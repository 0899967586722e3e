// The factories of the constraint nodes that the schema grammar calls. Names are the
// 8-bit (UTF-8) text of the statement, empty when none was written. Each returns a
// new node holding what it was given.
#pragma once

#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Constraint.h"

namespace qmx
{

class ENode_Pred;
class IndexColumn_List;

namespace zsql
{

class Tbl_Constraint;
class Tbl_References_Specification;

// The constraints of one CREATE TABLE or ALTER TABLE statement in written order.
using ConstraintList = ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>;

smart_ptr<Tbl_Constraint> make_tbl_constraint_unique(const std::string& name,
                                                     const smart_ptr<IndexColumn_List>& columns,
                                                     EConstraintLevel level);
smart_ptr<Tbl_Constraint> make_tbl_constraint_primary(const std::string& name,
                                                      const smart_ptr<IndexColumn_List>& columns,
                                                      EConstraintLevel level);
smart_ptr<Tbl_Constraint> make_tbl_constraint_index(const std::string& name,
                                                    const smart_ptr<IndexColumn_List>& columns,
                                                    EConstraintLevel level);
// `text`: the condition's UTF-8 text as written, empty when it is not known.
smart_ptr<Tbl_Constraint> make_tbl_constraint_check(const std::string& name, const smart_ptr<ENode_Pred>& condition,
                                                    EConstraintLevel level, const std::string& text);
// The new node makes itself the clause's owner.
smart_ptr<Tbl_Constraint> make_tbl_constraint_reference(const std::string& name,
                                                        const smart_ptr<Tbl_References_Specification>& clause,
                                                        EConstraintLevel level);

} // namespace zsql
} // namespace qmx
