// qmx::Constraint_Index: the constraint that keeps its field indexed while it
// exists (fields make one for their own Indexed flag). It refuses no record.
// qmx::Constraint_Index_N, over several fields, does nothing at all: no index covers
// several fields, and no factory makes one.
#pragma once

#include "engine/schema/constraints/Constraint_Imp.h"

namespace qmx
{

class Constraint_Index : public Constraint_Imp_1
{
public:
    using Constraint_Imp_1::Constraint_Imp_1;

    EConstraintKind get_Kind() const override { return kConstraint_Index; }
    void Check_OnAddRecord() override {}
    void Check_OnUpdateRecord(uint32_t) override {}
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t) override {}
    // The field's storage is made indexed, or its index dropped.
    void OnAddToOwner() override;
    void OnDropFromOwner() override;
};

class Constraint_Index_N : public Constraint_Imp_N
{
public:
    using Constraint_Imp_N::Constraint_Imp_N;

    EConstraintKind get_Kind() const override { return kConstraint_Index; }
    void Check_OnAddRecord() override {}
    void Check_OnUpdateRecord(uint32_t) override {}
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t) override {}
    void OnAddToOwner() override {}
    void OnDropFromOwner() override {}
};

} // namespace qmx
