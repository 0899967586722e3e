// qmx::Constraint_Index and qmx::Constraint_Unique: the one-field constraints that a
// field makes for its own Indexed and Unique flags. Joining the table gives the
// field's storage its index (unique: a unique one); leaving it takes that away again
// (unique: the index stays, no longer unique).
#pragma once

#include "engine/schema/constraints/Constraint_Imp_1.h"

namespace qmx
{

class Constraint_Index : public Constraint_Imp_1
{
public:
    using Constraint_Imp_1::Constraint_Imp_1;

    EConstraintKind get_Kind() const override { return kConstraint_Index; }
    void OnAddToOwner() override;
    void OnDropFromOwner() override;
};

class Constraint_Unique : public Constraint_Imp_1
{
public:
    using Constraint_Imp_1::Constraint_Imp_1;

    EConstraintKind get_Kind() const override { return kConstraint_Unique; }
    void OnAddToOwner() override;
    void OnDropFromOwner() override;
};

} // namespace qmx
