#include "engine/search/Planer.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "engine/expr/ENode_Pointed_Field.h"
#include "engine/expr/I_ENode.h"
#include "engine/schema/I_FieldEx.h"
#include "engine/schema/I_TableEx.h"
#include "engine/search/ENode_Pred.h"
#include "engine/search/ENode_Pred_IsNull.h"
#include "engine/search/PNode_Field.h"
#include "engine/search/PNode_Field_Point.h"
#include "engine/search/PNode_Not.h"
#include "engine/search/PNode_Pred.h"
#include "engine/search/PNode_Scan.h"
#include "engine/search/PNode_Select.h"
#include "engine/search/Plan.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// A field node of the searched table's own field: its complement within the
// field's non-NULL values is exactly where its condition is false. A linked-field
// node is left out: its complement would be taken within the linked table.
bool IsOwnFieldNode(const PNode* node)
{
    return dynamic_cast<const PNode_Field*>(node) && !dynamic_cast<const PNode_Field_Point*>(node);
}

} // namespace

Planer::Planer(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where) : mTable(table), mWhere(where) {}

Planer::~Planer() = default;

smart_ptr<Plan> Planer::Build()
{
    if (!mWhere)
        return nullptr;
    mPlan = new Plan(mTable);
    mPlan->put_Root(ScanQueryTree(mWhere));
    return mPlan;
}

smart_ptr<PNode> Planer::ScanQueryTree(const smart_ptr<I_ENode>& node)
{
    if (!node)
        throw xInternalError(kErrInternalInvalidParameter, "Planer::ScanQueryTree");
    // A plain expression among the predicates is still a condition of the search:
    // it is evaluated, never left out.
    const smart_ptr<ENode_Pred> predicate(dynamic_cast<ENode_Pred*>(node.get()));
    if (!predicate)
        return FallbackScan(node);
    if (predicate->is_const())
        return BuildConstant(node);
    switch (predicate->get_PredType())
    {
    case kPred_And:
        return Process_And(predicate);
    case kPred_Not:
        return Process_Not(predicate);
    default:
        return FallbackScan(node);
    }
}

smart_ptr<PNode> Planer::BuildConstant(const smart_ptr<I_ENode>& node)
{
    if (node->long_val(0) == 0)
        return new PNode_Select_None(mPlan);
    return new PNode_Select_All(mPlan);
}

smart_ptr<PNode> Planer::Process_Not(const smart_ptr<ENode_Pred>& predicate)
{
    const smart_ptr<I_ENode> operand = predicate->get_Child(1);
    if (!operand)
        return FallbackScan(predicate);
    if (auto* isNull = dynamic_cast<ENode_Pred_IsNull*>(operand.get()))
    {
        // IS NULL is never UNKNOWN, so its negation is the opposite test.
        smart_ptr<PNode> test = NullTest(*isNull, !isNull->get_NotFlag());
        return test ? test : FallbackScan(predicate);
    }
    const smart_ptr<PNode> inner = ScanQueryTree(operand);
    // The complement of a null test within the non-NULL values would lose the
    // NULLs that NOT (f IS NOT NULL) is about.
    if (const auto* test = dynamic_cast<const PNode_Field_IsNull*>(inner.get()))
        return new PNode_Field_IsNull(mPlan, test->get_FieldEx(), !test->get_NotNull());
    if (IsOwnFieldNode(inner.get()))
        return new PNode_Not(mPlan, inner);
    // The plain complement of a scan, an AND or an OR would also take the records
    // where the operand is UNKNOWN; evaluating the NOT leaves them out.
    return FallbackScan(predicate);
}

smart_ptr<PNode> Planer::Process_And(const smart_ptr<ENode_Pred>& predicate)
{
    const smart_ptr<PNode_Pred_And> node(new PNode_Pred_And(mPlan));
    const uint32_t count = predicate->get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
        node->AppendPNode(ScanQueryTree(predicate->get_Child(i)));
    return node;
}

smart_ptr<PNode> Planer::Process_PointedField(const smart_ptr<PNode>& inner, const smart_ptr<I_Field>& field,
                                              const smart_ptr<I_ENode>& linkedField)
{
    const auto* pointed = dynamic_cast<const ENode_Pointed_Field*>(linkedField.get());
    const smart_ptr<I_FieldEx> fieldEx(field);
    if (!inner || !pointed || !fieldEx)
        throw xInternalError(kErrInternalInvalidParameter, "Planer::Process_PointedField");
    return new PNode_Field_Point(mPlan, fieldEx, pointed->get_Link(), pointed->get_SourceTable(), inner);
}

smart_ptr<PNode> Planer::FallbackScan(const smart_ptr<I_ENode>& node) const
{
    return new PNode_Scan(mPlan, node, false);
}

smart_ptr<PNode> Planer::NullTest(ENode_Pred& isNull, bool notNull)
{
    const smart_ptr<I_FieldEx> field(smart_ptr<I_Field>(isNull.GetSingleField()));
    const smart_ptr<I_ENode> tested = isNull.get_Child(1);
    if (!field || !tested || tested->get_Type() != I_ENode::kNode_Field)
        return nullptr;
    return new PNode_Field_IsNull(mPlan, field, notNull);
}

} // namespace qmx
