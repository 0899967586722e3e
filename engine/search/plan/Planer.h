// qmx::Planer: turns the condition tree of one table search into a Plan of plan
// nodes. It walks the predicates from the root: a constant condition becomes
// PNode_Select_All or PNode_Select_None, AND becomes PNode_Pred_And over the plans
// of its operands in their order, NOT a PNode_Not over a field plan node, a field
// compared with constants (=, <>, <, <=, >=, >, BETWEEN, IN, IS NULL, LIKE, REGEX,
// left/right(f, n) = c, locate(c, f) <> 0) one field plan node that the field
// answers through its index where it has one, an OR the merged field nodes of its
// operands, and whatever no rule answers becomes the fallback scan of that
// predicate (a PNode_Scan in ordinary mode), which evaluates it record by record
// in three-valued logic. The constant must be the second operand: 5 < f is
// scanned. A field reached through a link is searched in the linked table and the
// answer mapped back through the link (PNode_Field_Point).
//
// A constant whose value is NULL (a NULL literal or a bound NULL) leaves its
// predicate to the scan: f = NULL is UNKNOWN for every record, which an index
// search for the value NULL would not answer.
//
// Nothing of the condition is ever dropped: a node that is not a predicate (as the
// root or as an operand of AND or NOT) is scanned as it is. NOT is planned as a
// complement only where the complement is exactly the records for which the
// operand is false: within the non-NULL values of a field node, and for IS [NOT]
// NULL over a field, which becomes the opposite null test. NOT over anything that
// can be UNKNOWN for a record (a scan, AND, OR) or over a field reached through a
// link is scanned whole.
//
// A plan made only of scans, ANDs, NOTs, null tests and (not) equal searches of a
// table's own field for a constant's value object is told that it may run again
// for the same condition with the constants it holds (Plan::put_RunsAgainWith); the
// other rules (a constant condition, ranges, OR, IN, LIKE, REGEX, the LEFT, RIGHT
// and LOCATE forms, a linked field) derive something from a constant's value or
// decide by it, and their plans are made anew for each run.
//
// The planner reads no record and leaves the condition tree as it was; every node
// it makes belongs to its plan. It lives for one Build. Exceptions of the
// expression nodes (long_val of a constant ...) pass through and the plan under
// construction is dropped with the planner.
#pragma once

#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/search/plan/Plan.h"

namespace qmx
{

class ENode_Pred;
class I_ENode;
class I_Field;
class I_FieldEx;
class I_TableEx;
class PNode;

class Planer
{
public:
    Planer(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where);
    Planer(const Planer&) = delete;
    Planer& operator=(const Planer&) = delete;
    virtual ~Planer();

    // A new plan over the table whose root is the plan of the condition; null
    // without a condition.
    smart_ptr<Plan> Build();

    // The plan node of a condition: a constant one first, then by predicate type,
    // the fallback scan for every type without a rule and for a node that is no
    // predicate. A null node throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // (0x99513) "Planer::ScanQueryTree".
    smart_ptr<PNode> ScanQueryTree(const smart_ptr<I_ENode>& node);
    // long_val of the condition for record 0: PNode_Select_None for 0, else
    // PNode_Select_All.
    smart_ptr<PNode> BuildConstant(const smart_ptr<I_ENode>& node);
    // NOT over P: the opposite null test when P is IS [NOT] NULL over a field leaf
    // or plans to a null test; PNode_Not over the plan of P when that is another
    // field node of the table; else the fallback scan of the NOT.
    smart_ptr<PNode> Process_Not(const smart_ptr<ENode_Pred>& predicate);
    // A PNode_Pred_And with the plan of every operand, in operand order.
    smart_ptr<PNode> Process_And(const smart_ptr<ENode_Pred>& predicate);
    // Wraps `inner`, planned for `field` within the linked table, in a
    // PNode_Field_Point that maps its answer through the link of `linkedField` (an
    // ENode_Pointed_Field) to the records of the table the link is followed from.
    // A field that is no I_FieldEx or a node that is no linked field throws
    // xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
    // "Planer::Process_PointedField".
    smart_ptr<PNode> Process_PointedField(const smart_ptr<PNode>& inner, const smart_ptr<I_Field>& field,
                                          const smart_ptr<I_ENode>& linkedField);

    // The rules of the single comparisons, each for its predicate type; every one
    // falls back to the scan of the predicate for a shape it does not take.
    smart_ptr<PNode> Process_SingleRange(const smart_ptr<ENode_Pred>& predicate);
    smart_ptr<PNode> Process_Equal(const smart_ptr<ENode_Pred>& predicate);
    smart_ptr<PNode> Process_NotEqual(const smart_ptr<ENode_Pred>& predicate);
    smart_ptr<PNode> Process_Between(const smart_ptr<ENode_Pred>& predicate);
    smart_ptr<PNode> Process_IsNull(const smart_ptr<ENode_Pred>& predicate);
    smart_ptr<PNode> Process_In(const smart_ptr<ENode_Pred>& predicate);
    smart_ptr<PNode> Process_Like(const smart_ptr<ENode_Pred>& predicate);
    smart_ptr<PNode> Process_RegEx(const smart_ptr<ENode_Pred>& predicate);

    // OR: the operands of each field merged into one search of values and ranges,
    // the others planned one by one under a PNode_Pred_Or; the answer is the merged
    // node alone when nothing else is left.
    smart_ptr<PNode> Process_Or(const smart_ptr<ENode_Pred>& predicate);

private:
    struct OrGroup;

    // The field node the rule built for the searched operand, wrapped for a field
    // reached through a link; `searched` is the operand the rule searches.
    smart_ptr<PNode> Wrap(const smart_ptr<PNode>& node, const smart_ptr<I_ENode>& searched, I_Field* field);
    // The field the predicate searches when `searched` is a field leaf or a linked
    // field and GetSingleField names one; null otherwise.
    static I_FieldEx* SearchedField(ENode_Pred& predicate, const smart_ptr<I_ENode>& searched);
    // equal, or not equal when `negated`, of a field operand 1 with the constant
    // operand 2, with the left, right and locate forms over string fields.
    smart_ptr<PNode> Process_EqualForms(const smart_ptr<ENode_Pred>& predicate, bool negated);
    smart_ptr<PNode> Process_Equal_LeftRight(const smart_ptr<ENode_Pred>& predicate, I_FieldEx& field,
                                             const smart_ptr<I_ENode>& function, bool right);
    smart_ptr<PNode> Process_NotEqual_Contains(const smart_ptr<ENode_Pred>& predicate, I_FieldEx& field,
                                               const smart_ptr<I_ENode>& function);

    smart_ptr<PNode> Process_Or_Single_Field(const smart_ptr<ENode_Pred>& predicate, I_Field* field);
    smart_ptr<PNode> Process_Or_N_Field(const smart_ptr<ENode_Pred>& predicate);
    // Files one operand into the group's values or ranges, or plans it by itself
    // into the group's OR node.
    void Process_Or_Single_N_Field_aux1(const smart_ptr<I_ENode>& operand, OrGroup& group);
    // The merged node of the group's values and ranges for the field; null when
    // both are empty.
    smart_ptr<PNode> Process_Or_Single_N_Field_aux2(OrGroup& group, I_Field* field);

    // A PNode_Scan of the node in ordinary mode.
    smart_ptr<PNode> FallbackScan(const smart_ptr<I_ENode>& node) const;
    // The field search for the NULLs (`notNull` false) or the non-NULL values of the
    // field that an IS [NOT] NULL predicate tests; null when the tested expression
    // is not a field leaf (a linked field included), which the caller scans.
    smart_ptr<PNode> NullTest(ENode_Pred& isNull, bool notNull);

    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<Plan> mPlan;
    // Whether every node made so far reads the condition's constants only when it
    // runs, and the constants whose value objects those nodes hold.
    bool mRunsAgain = true;
    std::vector<Plan::ConstantRead> mConstantReads;
};

} // namespace qmx
