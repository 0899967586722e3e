// The check constraints (kind 2): a condition over the table's fields that every added
// or updated record must make true. qmx::Constraint_Check stands over one field, or
// over none when the condition reads no field; qmx::Constraint_Check_N over the
// several fields its condition reads.
//
// The condition's integer value decides: 0 refuses, anything else passes. RecID 0
// stands for the fields' pending values, so a test of an added or updated record
// looks at the new values only. The comparisons give 0 for a NULL operand: a check
// "f > 5" refuses a record whose f is NULL.
//
// Dependency: a check that counts no field depends on every field; otherwise on its
// own fields. A one-field check without a field counts one field and depends on none,
// so the table tests it on every added record and never on an update.
//
// Catalogue form: the items of every constraint and, when the check was made from
// SQL text, "ConstrExpression": the condition's text (in the item's text column when
// longer than 503 characters), from which the table rebuilds the check when its
// database is opened again.
//
// Refusals are xConstraintError ERR_CONSTRAINT_CHECK_VIOLATION (0x23504) with the
// table's name (that of the first field's table; for a check without a field that of
// the condition's base table, or an empty text) and the constraint's name. Errors of
// the condition's evaluation pass through.
#pragma once

#include "base/io/Property.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/schema/catalogue/TreeProperties.h"
#include "engine/schema/constraints/Constraint_Imp.h"

namespace qmx
{

class BitSet;

template <class Base> class Constraint_CheckOf : public Base
{
public:
    // `fields` is the field (or null) of the one-field base, the field array of the
    // several-field one. The condition is held counted; without one, xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513). `text` is the condition's SQL text,
    // empty when there is none to store.
    template <class Fields>
    Constraint_CheckOf(const String& name, EConstraintLevel level, Fields fields, smart_ptr<I_ENode> condition,
                       bool temporary, const String& text)
        : Base(name, level, fields, temporary), mCondition(condition), mText(text)
    {
        if (!mCondition)
            ThrowNoCondition();
    }

    EConstraintKind get_Kind() const override { return kConstraint_Check; }
    void Check_OnAddRecord() override { TestPending(); }
    // `recId` is not looked at: the pending values are what is tested.
    void Check_OnUpdateRecord(uint32_t) override { TestPending(); }
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t) override {}
    // Every existing record of the (first) field's table, in ascending RecID order,
    // must pass; without a field the condition is evaluated once. The first failure
    // refuses the constraint.
    void OnAddToOwner() override;
    void OnDropFromOwner() override {}
    bool get_DependOn(smart_ptr<const I_FieldEx> field) const override
    {
        return this->get_FieldCount() == 0 || Base::get_DependOn(field);
    }

    const smart_ptr<I_ENode>& get_Condition() const { return mCondition; }
    const String& get_Text() const { return mText; }
    // The base's items, then "ConstrExpression" when there is a text.
    void WriteProperties() override;

private:
    [[noreturn]] static void ThrowNoCondition();
    void TestPending() const;
    // The table whose name a refusal carries; null when there is none.
    smart_ptr<I_Table> get_CheckedTable() const;
    [[noreturn]] void Refuse() const;

    smart_ptr<I_ENode> mCondition;
    String mText;
};

class Constraint_Check : public Constraint_CheckOf<Constraint_Imp_1>
{
public:
    Constraint_Check(const String& name, EConstraintLevel level, I_FieldEx* field, smart_ptr<I_ENode> condition,
                     bool temporary, const String& text = String())
        : Constraint_CheckOf(name, level, field, condition, temporary, text)
    {
    }
};

class Constraint_Check_N : public Constraint_CheckOf<Constraint_Imp_N>
{
public:
    Constraint_Check_N(const String& name, EConstraintLevel level, const smart_ptr<FieldArray>& fields,
                       smart_ptr<I_ENode> condition, bool temporary, const String& text = String())
        : Constraint_CheckOf(name, level, fields, condition, temporary, text)
    {
    }
};

extern template class Constraint_CheckOf<Constraint_Imp_1>;
extern template class Constraint_CheckOf<Constraint_Imp_N>;

} // namespace qmx
