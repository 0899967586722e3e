/*
 * Turns a search condition into a tree of plan nodes that search a field where they can and
 * evaluate the condition record by record where they cannot. Build creates the plan first, then
 * ScanQueryTree hands each predicate to the Process method of its type; AND and NOT come back to
 * ScanQueryTree for their operands. A predicate outside the form a search can answer becomes a
 * scan of its own, so the other operands of an AND keep their searches. On the way mRunsAgain and
 * mConstantReads record whether the finished plan may run again.
 */
#include "engine/search/plan/Planer.h"

#include <utility>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "engine/expr/ENode_Pointed_Field.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/expr/ENode_Pred.h"
#include "base/object/I_TypedFields.h"
#include "engine/search/predicates/ENode_Pred_Between.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "engine/search/predicates/ENode_Pred_IsNull.h"
#include "engine/search/predicates/ENode_Pred_Like.h"
#include "engine/search/predicates/ENode_Pred_RegEx.h"
#include "engine/search/plan/PNode_Field.h"
#include "engine/search/plan/PNode_Field_Point.h"
#include "engine/search/plan/PNode_Not.h"
#include "engine/search/plan/PNode_Pred.h"
#include "engine/search/plan/PNode_Scan.h"
#include "engine/search/plan/PNode_Select.h"
#include "engine/search/plan/Plan.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
// The field type for which Process_In builds PNode_RecIDField_In, a node that takes the negation
// itself.
constexpr uint32_t kTypeRecID = 28;
// Used by Process_Like when the predicate names no escape of its own.
constexpr UChar kDefaultEscape = u'\\';

// A field node of the searched table's own field: its complement within the
// field's non-NULL values is exactly where its condition is false. A linked-field
// node is left out: its complement would be taken within the linked table.
bool IsOwnFieldNode(const PNode* node)
{
    return dynamic_cast<const PNode_Field*>(node) && !dynamic_cast<const PNode_Field_Point*>(node);
}

// The rules that build ranges, value lists or patterns out of a constant's value
// (or of several merged): their plans hold what the values were at planning time.
bool DerivesFromConstants(EPredType type)
{
    // Equality is not listed, because its node holds the constant's own value object, which
    // Plan::AnswersAgain can compare later. The function forms of equality do derive values, and
    // Process_EqualForms clears the flag for them.
    switch (type)
    {
    case kPred_Less:
    case kPred_LessEqual:
    case kPred_GreaterEqual:
    case kPred_Greater:
    case kPred_Or:
    case kPred_Between:
    case kPred_In:
    case kPred_Like:
    case kPred_RegEx:
        return true;
    default:
        return false;
    }
}

bool IsDirectField(const I_ENode& node)
{
    return node.get_Type() == I_ENode::kNode_Field;
}

bool IsLinkedField(const I_ENode& node)
{
    return node.get_FuncType() == I_ENode::kFunc_PointedField;
}

// The value of a constant operand that a field search can take: none for a missing
// or non-constant operand, or one whose value is NULL (no search finds what a
// comparison with NULL selects, which is nothing).
smart_ptr<I_Value> SearchableConstant(const smart_ptr<I_ENode>& operand)
{
    if (!operand || !operand->is_const())
        return nullptr;
    smart_ptr<I_Value> value = operand->toValue();
    return value && !value->get_IsNull() ? value : nullptr;
}

// A value of the field's own type set from the text.
smart_ptr<I_Value> FieldTypedText(I_FieldEx& field, const String& text)
{
    // The text goes into a clone, since put_String on the field's own value object would overwrite
    // what the field holds.
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    value->put_String(text);
    return value;
}

} // namespace

Planer::Planer(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where) : mTable(table), mWhere(where) {}

Planer::~Planer() = default;

smart_ptr<Plan> Planer::Build()
{
    // No condition means no plan at all, so the caller has to expect null.
    if (!mWhere)
        return nullptr;
    // The plan must exist before the walk, because the nodes made during it are constructed with
    // mPlan.
    mPlan = new Plan(mTable);
    mPlan->put_Root(ScanQueryTree(mWhere));
    // This waits until the whole tree is walked, since the last predicate can still clear the
    // flag. The reads are moved out, so one Planer serves one Build.
    if (mRunsAgain)
        mPlan->put_RunsAgainWith(std::move(mConstantReads));
    return mPlan;
}

smart_ptr<PNode> Planer::ScanQueryTree(const smart_ptr<I_ENode>& node)
{
    if (!node)
        throw xInternalError(kErrInternalInvalidParameter, "Planer::ScanQueryTree");
    // A plain expression among the predicates is still a condition of the search:
    // it is evaluated, never left out.
    const smart_ptr<ENode_Pred> predicate(PredicateOf(node.get()));
    // The scan leaves mRunsAgain alone: it holds the condition itself and evaluates it anew in
    // each run, so changed constants are seen.
    if (!predicate)
        return FallbackScan(node);
    // A constant predicate such as 1 = 2 is decided now, and the node chosen for it keeps only the
    // outcome. The plan therefore cannot be reused once the constants may have changed.
    if (predicate->is_const())
    {
        mRunsAgain = false;
        return BuildConstant(node);
    }
    // One such predicate anywhere in the condition rules out another run of the whole plan. The
    // flag is cleared before the Process method is chosen, so it stays cleared even when that
    // method settles for a scan.
    if (DerivesFromConstants(predicate->get_PredType()))
        mRunsAgain = false;
    switch (predicate->get_PredType())
    {
    case kPred_Less:
    case kPred_LessEqual:
    case kPred_GreaterEqual:
    case kPred_Greater:
        return Process_SingleRange(predicate);
    case kPred_NotEqual:
        return Process_NotEqual(predicate);
    case kPred_Equal:
        return Process_Equal(predicate);
    case kPred_And:
        return Process_And(predicate);
    case kPred_Or:
        return Process_Or(predicate);
    case kPred_Not:
        return Process_Not(predicate);
    case kPred_IsNull:
        return Process_IsNull(predicate);
    case kPred_Between:
        return Process_Between(predicate);
    case kPred_In:
        return Process_In(predicate);
    case kPred_Like:
        return Process_Like(predicate);
    case kPred_RegEx:
        return Process_RegEx(predicate);
    default:
        return FallbackScan(node);
    }
}

I_FieldEx* Planer::SearchedField(ENode_Pred& predicate, const smart_ptr<I_ENode>& searched)
{
    // An expression around a field, such as LEFT(f, 3), gives null here although a field is
    // involved: a search over the values of f would not test what the expression yields. Callers
    // take null as the signal to scan.
    I_Field* field = predicate.GetSingleField();
    if (!field || !searched || !(IsDirectField(*searched) || IsLinkedField(*searched)))
        return nullptr;
    return static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx));
}

smart_ptr<PNode> Planer::Wrap(const smart_ptr<PNode>& node, const smart_ptr<I_ENode>& searched, I_Field* field)
{
    // A direct field's node already answers records of the searched table. A linked field's node
    // searches the linked table, so it needs the link node around it.
    if (!IsLinkedField(*searched))
        return node;
    return Process_PointedField(node, smart_ptr<I_Field>(field), searched);
}

smart_ptr<PNode> Planer::Process_SingleRange(const smart_ptr<ENode_Pred>& predicate)
{
    const smart_ptr<I_ENode> searched = predicate->get_Child(1);
    I_FieldEx* field = SearchedField(*predicate, searched);
    // Only child 1 is tried as the field and child 2 as the constant, so a predicate with the
    // field second, as in 5 < f, is scanned.
    if (!field || !SearchableConstant(predicate->get_Child(2)))
        return FallbackScan(predicate);
    const smart_ptr<Range> range = predicate->toSingleRange();
    if (!range)
        return FallbackScan(predicate);
    return Wrap(new PNode_Field_Range(mPlan, smart_ptr<I_FieldEx>(field), range), searched, field);
}

smart_ptr<PNode> Planer::Process_Equal(const smart_ptr<ENode_Pred>& predicate)
{
    return Process_EqualForms(predicate, false);
}

smart_ptr<PNode> Planer::Process_NotEqual(const smart_ptr<ENode_Pred>& predicate)
{
    return Process_EqualForms(predicate, true);
}

smart_ptr<PNode> Planer::Process_EqualForms(const smart_ptr<ENode_Pred>& predicate, bool negated)
{
    // Three shapes lead to a search: f = c and f <> c, LEFT or RIGHT of f = c, and LOCATE(s, f) <>
    // 0. Anything else is scanned.
    I_Field* single = predicate->GetSingleField();
    const smart_ptr<I_ENode> operand = predicate->get_Child(1);
    const smart_ptr<I_Value> constant = SearchableConstant(predicate->get_Child(2));
    I_FieldEx* field = single ? static_cast<I_FieldEx*>(single->QueryInterface(IID_I_FieldEx)) : nullptr;
    if (!field || !operand || !constant)
        return FallbackScan(predicate);
    const smart_ptr<I_FieldEx> fieldEx(field);
    if (IsDirectField(*operand) || IsLinkedField(*operand))
    {
        // A plan that follows a link is not offered for another run, even though its constant is
        // recorded below.
        if (IsLinkedField(*operand))
            mRunsAgain = false;
        // The pair must hold the same object that the node gets. Plan::AnswersAgain compares
        // pointers, so a clone with an equal value would make the check fail on each further run.
        mConstantReads.emplace_back(predicate->get_Child(2), constant);
        const smart_ptr<PNode> node = negated ? smart_ptr<PNode>(new PNode_Field_NotValue(mPlan, fieldEx, constant))
                                              : smart_ptr<PNode>(new PNode_Field_Value(mPlan, fieldEx, constant));
        return Wrap(node, operand, field);
    }
    // The function forms become text searches, so a field without the string interface goes to the
    // scan.
    if (operand->get_Type() != I_ENode::kNode_Func || !field->QueryInterface(IID_I_FldString))
        return FallbackScan(predicate);
    const I_ENode::FuncKind kind = operand->get_FuncType();
    // The nodes for these forms hold a text built from the constants now, so a later run would
    // miss a changed constant. An expression that is no function has already left for the scan
    // with the flag untouched.
    mRunsAgain = false;
    // The opposite forms, LEFT(f, n) <> c and LOCATE(s, f) = 0, have no search here and reach the
    // scan at the end.
    if (!negated && (kind == I_ENode::kFunc_Left || kind == I_ENode::kFunc_Right))
        return Process_Equal_LeftRight(predicate, *field, operand, kind == I_ENode::kFunc_Right);
    if (negated && kind == I_ENode::kFunc_Locate)
        return Process_NotEqual_Contains(predicate, *field, operand);
    return FallbackScan(predicate);
}

smart_ptr<PNode> Planer::Process_Equal_LeftRight(const smart_ptr<ENode_Pred>& predicate, I_FieldEx& field,
                                                 const smart_ptr<I_ENode>& function, bool right)
{
    const smart_ptr<I_ENode> text = function->get_Child(1);
    const smart_ptr<I_Value> count = SearchableConstant(function->get_Child(2));
    if (!text || !(IsDirectField(*text) || IsLinkedField(*text)) || !count)
        return FallbackScan(predicate);
    // LEFT and RIGHT give at most n characters, and fewer only for a shorter text: a
    // constant of exactly n characters is a prefix or a suffix, any other is left
    // to the evaluation of the condition.
    const String compared = predicate->get_Child(2)->toValue()->get_String(-1);
    // LEFT(f, 3) = 'abc' has 3 characters on both sides and becomes a prefix search. With 'ab' the
    // lengths are 2 and 3: only the text 'ab' itself matches, while a prefix search would also
    // take 'abc'.
    if (compared.length() != count->get_Long())
        return FallbackScan(predicate);
    const smart_ptr<I_Value> value = FieldTypedText(field, compared);
    const smart_ptr<I_FieldEx> fieldEx(&field);
    const smart_ptr<PNode> node = right ? smart_ptr<PNode>(new PNode_Field_Right(mPlan, fieldEx, value))
                                        : smart_ptr<PNode>(new PNode_Field_Left(mPlan, fieldEx, value));
    return Wrap(node, text, &field);
}

smart_ptr<PNode> Planer::Process_NotEqual_Contains(const smart_ptr<ENode_Pred>& predicate, I_FieldEx& field,
                                                   const smart_ptr<I_ENode>& function)
{
    // LOCATE has the sought text first and the searched text second, the reverse of LEFT and
    // RIGHT.
    const smart_ptr<I_ENode> text = function->get_Child(2);
    const smart_ptr<I_Value> sought = SearchableConstant(function->get_Child(1));
    // Only a constant that is 0 by value makes the form LOCATE(s, t) <> 0: its
    // integer part is 0 for a fraction and for a number past 32 bits too.
    if (!text || !(IsDirectField(*text) || IsLinkedField(*text)) || !sought ||
        predicate->get_Child(2)->toValue()->get_Double() != 0.0)
        return FallbackScan(predicate);
    // For example, LOCATE('ab', f) <> 0 becomes a search for 'ab' anywhere in f. A comparison with
    // 0.5 was turned away above, because it is true even for a record without 'ab', whose position
    // is 0.
    const smart_ptr<I_Value> value = FieldTypedText(field, sought->get_String(-1));
    return Wrap(new PNode_Field_Contains(mPlan, smart_ptr<I_FieldEx>(&field), value), text, &field);
}

smart_ptr<PNode> Planer::Process_Between(const smart_ptr<ENode_Pred>& predicate)
{
    const smart_ptr<I_ENode> searched = predicate->get_Child(1);
    I_FieldEx* field = SearchedField(*predicate, searched);
    const smart_ptr<I_Value> low = SearchableConstant(predicate->get_Child(2));
    const smart_ptr<I_Value> high = SearchableConstant(predicate->get_Child(3));
    const auto* between = dynamic_cast<const ENode_Pred_Between*>(predicate.get());
    // One NULL bound is enough to require the scan. In SQL, 2 NOT BETWEEN 3 AND NULL is true
    // although a bound is unknown, which no single range can express.
    if (!field || !low || !high || !between)
        return FallbackScan(predicate);
    const smart_ptr<I_FieldEx> fieldEx(field);
    smart_ptr<PNode> node(new PNode_Field_Range(mPlan, fieldEx, new Range(true, low, high, true)));
    // The negation goes on before Wrap, so for a linked field the complement is taken inside the
    // linked table and the link is followed afterwards. The other negated forms keep the same
    // order.
    if (between->get_NotFlag())
        node = new PNode_Not(mPlan, node);
    return Wrap(node, searched, field);
}

smart_ptr<PNode> Planer::Process_IsNull(const smart_ptr<ENode_Pred>& predicate)
{
    const smart_ptr<I_ENode> searched = predicate->get_Child(1);
    I_FieldEx* field = SearchedField(*predicate, searched);
    const auto* isNull = dynamic_cast<const ENode_Pred_IsNull*>(predicate.get());
    if (!field || !isNull)
        return FallbackScan(predicate);
    // The flag goes to the node itself. A PNode_Not around it would take the complement among the
    // non-NULL values and so lose the NULLs.
    return Wrap(new PNode_Field_IsNull(mPlan, smart_ptr<I_FieldEx>(field), isNull->get_NotFlag()), searched, field);
}

smart_ptr<PNode> Planer::Process_In(const smart_ptr<ENode_Pred>& predicate)
{
    const auto* in = dynamic_cast<const ENode_Pred_In*>(predicate.get());
    // The tested operand comes from get_Tested, because the numbered children are the list
    // entries. A predicate of another class leaves field null, so past the next check the pointer
    // in is set.
    const smart_ptr<I_ENode> searched = in ? in->get_Tested() : nullptr;
    I_FieldEx* field = in ? SearchedField(*predicate, searched) : nullptr;
    if (!field)
        return FallbackScan(predicate);
    const smart_ptr<PNode_Field::ValueArray> values(new PNode_Field::ValueArray(10, true));
    for (uint32_t i = 1; i <= predicate->get_ChildCount(); ++i)
    {
        const smart_ptr<I_Value> value = SearchableConstant(predicate->get_Child(i));
        // A NULL entry cannot just be skipped: in SQL, 2 NOT IN (1, NULL) is unknown and must not
        // match, but with the NULL dropped it would. One such entry, or one that is not constant,
        // sends the whole list to the scan.
        if (!value)
            return FallbackScan(predicate);
        values->AddItem(value);
    }
    const smart_ptr<I_FieldEx> fieldEx(field);
    smart_ptr<PNode> node;
    if (field->get_Type() == kTypeRecID)
    {
        node = new PNode_RecIDField_In(mPlan, fieldEx, values, in->get_NotFlag());
    }
    else
    {
        node = new PNode_Field_AV(mPlan, fieldEx, values);
        if (in->get_NotFlag())
            node = new PNode_Not(mPlan, node);
    }
    return Wrap(node, searched, field);
}

smart_ptr<PNode> Planer::Process_Like(const smart_ptr<ENode_Pred>& predicate)
{
    const smart_ptr<I_ENode> searched = predicate->get_Child(1);
    I_FieldEx* field = SearchedField(*predicate, searched);
    const smart_ptr<I_Value> pattern = SearchableConstant(predicate->get_Child(2));
    const auto* like = dynamic_cast<const ENode_Pred_Like*>(predicate.get());
    if (!field || !pattern || !like)
        return FallbackScan(predicate);
    UChar escape = kDefaultEscape;
    if (const smart_ptr<I_ENode> escapeNode = like->get_Escape())
    {
        // Only a constant one-unit text can be handed to the search.
        const smart_ptr<I_Value> escapeValue = SearchableConstant(escapeNode);
        // A non-constant or NULL escape leaves a text whose length is not 1, so it takes the same
        // way out as an escape of two or more units.
        const String escapeText = escapeValue ? escapeValue->get_String(-1) : String();
        if (escapeText.length() != 1)
            return FallbackScan(predicate);
        escape = escapeText.c_str()[0];
    }
    // The pattern is handed over as it stands; only the escape is resolved here.
    smart_ptr<PNode> node(new PNode_Field_Like(mPlan, smart_ptr<I_FieldEx>(field), pattern, escape));
    if (like->get_NotFlag())
        node = new PNode_Not(mPlan, node);
    return Wrap(node, searched, field);
}

smart_ptr<PNode> Planer::Process_RegEx(const smart_ptr<ENode_Pred>& predicate)
{
    const smart_ptr<I_ENode> searched = predicate->get_Child(1);
    I_FieldEx* field = SearchedField(*predicate, searched);
    const smart_ptr<I_Value> pattern = SearchableConstant(predicate->get_Child(2));
    const auto* regEx = dynamic_cast<const ENode_Pred_RegEx*>(predicate.get());
    if (!field || !pattern || !regEx)
        return FallbackScan(predicate);
    smart_ptr<PNode> node(new PNode_Field_RegEx(mPlan, smart_ptr<I_FieldEx>(field), pattern));
    // As with LIKE, the search covers the positive test and the complement leaves records with a
    // NULL field out.
    if (regEx->get_NotFlag())
        node = new PNode_Not(mPlan, node);
    return Wrap(node, searched, field);
}

smart_ptr<PNode> Planer::BuildConstant(const smart_ptr<I_ENode>& node)
{
    // RecID 0 stands for no record, which is enough because the condition is constant.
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
        // NullTest gives null for a linked field, and the NOT is then evaluated as a whole.
        return test ? test : FallbackScan(predicate);
    }
    // The operand is planned first and the kind of node that comes back decides what follows. If
    // that node is dropped for a scan, its effect on mRunsAgain and mConstantReads remains, which
    // can only make the plan less willing to run again.
    const smart_ptr<PNode> inner = ScanQueryTree(operand);
    // The complement of a null test within the non-NULL values would lose the
    // NULLs that NOT (f IS NOT NULL) is about.
    if (const auto* test = dynamic_cast<const PNode_Field_IsNull*>(inner.get()))
        return new PNode_Field_IsNull(mPlan, test->get_FieldEx(), !test->get_NotNull());
    // Take NOT (f > 5) with the values 3, 7 and NULL: the range finds 7, its complement among the
    // non-NULL values is 3, and the NULL stays out because the comparison is UNKNOWN there.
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
    // The operands keep the condition's order, as the node sorts them itself when it runs. A
    // missing operand throws from ScanQueryTree; leaving it out would silently widen the answer.
    for (uint32_t i = 1; i <= count; ++i)
        node->AppendPNode(ScanQueryTree(predicate->get_Child(i)));
    return node;
}

smart_ptr<PNode> Planer::Process_PointedField(const smart_ptr<PNode>& inner, const smart_ptr<I_Field>& field,
                                              const smart_ptr<I_ENode>& linkedField)
{
    const auto* pointed = dynamic_cast<const ENode_Pointed_Field*>(linkedField.get());
    const smart_ptr<I_FieldEx> fieldEx(field);
    // Wrap has already found a linked-field operand, so a mismatch here is an internal error and
    // not a reason to scan.
    if (!inner || !pointed || !fieldEx)
        throw xInternalError(kErrInternalInvalidParameter, "Planer::Process_PointedField");
    return new PNode_Field_Point(mPlan, fieldEx, pointed->get_Link(), pointed->get_SourceTable(), inner);
}

smart_ptr<PNode> Planer::FallbackScan(const smart_ptr<I_ENode>& node) const
{
    // Join mode is off, so the condition is evaluated with each RecID passed to it and the table's
    // current record is not moved.
    return new PNode_Scan(mPlan, node, false);
}

smart_ptr<PNode> Planer::NullTest(ENode_Pred& isNull, bool notNull)
{
    const smart_ptr<I_FieldEx> field(smart_ptr<I_Field>(isNull.GetSingleField()));
    const smart_ptr<I_ENode> tested = isNull.get_Child(1);
    // Only a direct field qualifies, since the node built here gets no link node around it. The
    // caller has to handle null by scanning.
    if (!field || !tested || tested->get_Type() != I_ENode::kNode_Field)
        return nullptr;
    return new PNode_Field_IsNull(mPlan, field, notNull);
}

} // namespace qmx
