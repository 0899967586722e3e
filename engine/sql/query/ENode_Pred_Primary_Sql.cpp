/*
 * Implements SQL predicates over whole rows: comparison, IN, BETWEEN, IS NULL and OVERLAPS.
 * Preprocess checks the environment and hands over to the virtual PreprocessSql. The composed
 * predicates check the row lengths there, build an equivalent tree of scalar comparisons with
 * Compose and keep it in mCondition, which long_val then evaluates. The tree walks for joins,
 * field dependencies and aggregates cover the base's children, the rows named by OperandRows and,
 * for most walks, the composed condition. Rows of unequal length and unsupported forms are
 * reported as SQL errors before evaluation.
 */
#include "engine/sql/query/ENode_Pred_Primary_Sql.h"

#include "base/io/I_Stream.h"
#include "base/object/InterfaceIds.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/NodePrint.h"
#include "engine/search/joins/JoinRebinding.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/print_array.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrTooFewValues = 0x21501;       // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502;      // ERR_TOO_MUCH_VALUES
constexpr uint32_t kErrInternal = 0x99000;           // ERR_INTERNAL_ERROR
constexpr uint16_t kNoLimit = 0xFFFF;

smart_ptr<I_ENode> Compare(const smart_ptr<I_ENode>& left, EPredType code, const smart_ptr<I_ENode>& right)
{
    return smart_ptr<I_ENode>(qmx::make_enode_pred_cmp(left, code, right));
}

// The AND (or OR) of the terms; a single term is itself.
smart_ptr<I_ENode> Connect(const std::vector<smart_ptr<I_ENode>>& terms, bool isAnd)
{
    // Returning the term itself avoids an AND or OR node with one child.
    if (terms.size() == 1)
        return terms.front();
    smart_ptr<ENode_Func::ArgArray> children(new ENode_Func::ArgArray(static_cast<uint32_t>(terms.size()), true));
    for (const smart_ptr<I_ENode>& term : terms)
        children->AddItem(term);
    if (isAnd)
        return smart_ptr<I_ENode>(new ENode_Pred_And(children));
    return smart_ptr<I_ENode>(new ENode_Pred_Or(children));
}

// The strict form of an ordering comparison: <= is < and >= is >.
EPredType Strict(EPredType code)
{
    switch (code)
    {
    case kPred_LessEqual:
        // Only the two inclusive orderings change; the strict ones and equality pass through the
        // default branch.
        return kPred_Less;
    case kPred_GreaterEqual:
        return kPred_Greater;
    default:
        return code;
    }
}

// left op right for two rows of one length, as the standard reads it: = is the AND
// of the elements' equalities, <> the OR of their differences, and an ordering
// compares lexicographically, the OR over each position k of "equal before k and
// ordered at k" (strictly before the last position).
smart_ptr<I_ENode> CompareRows(const RowPtr& left, const RowPtr& right, EPredType code)
{
    // The left count drives the loops over both rows, so the lengths must have been checked as
    // equal before.
    const uint32_t count = left->get_Count();
    std::vector<smart_ptr<I_ENode>> terms;
    if (code == kPred_Equal || code == kPred_NotEqual)
    {
        for (uint32_t i = 1; i <= count; ++i)
            terms.push_back(Compare(left->get_ItemAt(i), code, right->get_ItemAt(i)));
        return Connect(terms, code == kPred_Equal);
    }
    for (uint32_t k = 1; k <= count; ++k)
    {
        std::vector<smart_ptr<I_ENode>> conjuncts;
        for (uint32_t j = 1; j < k; ++j)
            conjuncts.push_back(Compare(left->get_ItemAt(j), kPred_Equal, right->get_ItemAt(j)));
        // Positions before the last must be strict. For (1, 9) <= (1, 7), the term at k = 1 is 1 <
        // 1, false, and at k = 2 it is 1 = 1 AND 9 <= 7, false, so the answer is false. With <= at
        // k = 1 the first term would already be true and the second elements would not count.
        conjuncts.push_back(Compare(left->get_ItemAt(k), k < count ? Strict(code) : code, right->get_ItemAt(k)));
        terms.push_back(Connect(conjuncts, true));
    }
    // Position k adds k comparisons, so a row of three gives 1 + 2 + 3 = 6, and the same element
    // nodes are handed to several of them.
    return Connect(terms, false);
}

bool IsOrdering(EPredType code)
{
    // A range test on the enumerators, so it depends on their order in EPredType. The range takes
    // in kPred_Equal as well and is wider than the name suggests.
    return code >= kPred_Less && code <= kPred_Equal;
}

} // namespace

// ---- ENode_Pred_Primary_Sql

ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql() : mHeldRows(4, true) {}

ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql(const RowPtr& row) : ENode_Pred_Primary(row), mHeldRows(4, true) {}

ENode_Pred_Primary_Sql::~ENode_Pred_Primary_Sql() = default;

const INTERFACE_ITEM* ENode_Pred_Primary_Sql::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Node, OffsetOf<Node>(this)},
                                           {IID_I_ENode, OffsetOf<I_ENode>(this)},
                                           {IID_I_SqlNode, OffsetOf<I_SqlNode>(this)},
                                           {0, 0}};
    return table;
}

void* ENode_Pred_Primary_Sql::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

smart_ptr<I_ENode> ENode_Pred_Primary_Sql::Preprocess(Environment* environment)
{
    // The cast also gives null for a null environment, so both a missing and a foreign environment
    // end in the internal error.
    auto* statement = dynamic_cast<SqlEnvironment*>(environment);
    if (!statement)
        throw xInternalError(kErrInternal);
    InitInfo("PREDICATE", 0, kNoLimit);
    PreprocessSql(*statement);
    // Null keeps this node in its parent: the rewriting happens inside it, not by replacing it.
    return nullptr;
}

void ENode_Pred_Primary_Sql::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void ENode_Pred_Primary_Sql::DumpSelf(I_OStream& stream)
{
    // The base part is printed first, then the operands of the concrete predicate one step deeper.
    ENode_Pred_Primary::DumpSelf(stream);
    stream.IndentRight();
    DumpOperands(stream);
    stream.IndentLeft();
}

void ENode_Pred_Primary_Sql::DumpRow(I_OStream& stream, const RowPtr& row)
{
    if (row)
        print_array(stream, *row);
}

void ENode_Pred_Primary_Sql::DumpQuery(I_OStream& stream, const QueryExprPtr& query)
{
    print(stream, smart_ptr<I_Node>(static_cast<Node*>(query.get())));
}

void ENode_Pred_Primary_Sql::PreprocessSql(SqlEnvironment& environment)
{
    // Lengths are checked before any operand is preprocessed, so a mismatch is reported ahead of
    // errors inside the operands.
    CheckRowLengths();
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> replacement = ChildAt(i)->Preprocess(&environment))
            ReplaceChild(i, replacement);
    for (uint32_t r = 1; r <= mHeldRows.get_Count(); ++r)
    {
        ENode_Func::ArgArray& row = *mHeldRows.get_ItemAt(r);
        for (uint32_t i = 1; i <= row.get_Count(); ++i)
            if (const smart_ptr<I_ENode> element = row.get_ItemAt(i))
                if (smart_ptr<I_ENode> replacement = element->Preprocess(&environment))
                {
                    // Replaces the element in its slot: for i = 2, item 2 is removed and the new
                    // node is inserted after item 1. The count is the same afterwards, so the loop
                    // bound holds. The row object is shared with the predicate's own member, which
                    // therefore sees the change.
                    row.RemoveItemAt(i);
                    row.InsertAfterAt(replacement, i - 1);
                }
    }
}

RowPtr ENode_Pred_Primary_Sql::CopyRow(const RowPtr& row)
{
    const uint32_t count = row ? row->get_Count() : 0;
    // The copy is a new array over the same element nodes, so replacing a slot in it leaves the
    // caller's row as it was. A null row becomes an empty one, never null, and the array is made
    // with a size of at least 1.
    RowPtr copy(new ENode_Func::ArgArray(count > 0 ? count : 1, true));
    for (uint32_t i = 1; i <= count; ++i)
        copy->AddItem(row->get_ItemAt(i));
    return copy;
}

void ENode_Pred_Primary_Sql::CheckPairedRow(const RowPtr& first, const RowPtr& paired)
{
    const uint32_t expected = first ? first->get_Count() : 0;
    const uint32_t given = paired ? paired->get_Count() : 0;
    // The first row sets the expected length: against a row of 2, a paired row of 1 has too few
    // values and one of 3 too many. A null row counts as length 0.
    if (given < expected)
        throw xCardinalitySQLError(kErrTooFewValues);
    if (given > expected)
        throw xCardinalitySQLError(kErrTooMuchValues);
}

bool ENode_Pred_Primary_Sql::get_IsAggregative() const
{
    // The base answers for its children first; the operand rows are looked at only when it finds
    // nothing. Null rows and null elements are passed over.
    if (ENode_Pred_Primary::get_IsAggregative())
        return true;
    for (const RowPtr& row : OperandRows())
        for (uint32_t i = 1; row && i <= row->get_Count(); ++i)
            if (const smart_ptr<I_ENode> element = row->get_ItemAt(i))
                if (element->get_IsAggregative())
                    return true;
    return false;
}

void ENode_Pred_Primary_Sql::PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable)
{
    // Walks the held rows only, not OperandRows, because it replaces elements in place.
    for (uint32_t r = 1; r <= mHeldRows.get_Count(); ++r)
    {
        ENode_Func::ArgArray& row = *mHeldRows.get_ItemAt(r);
        for (uint32_t i = 1; i <= row.get_Count(); ++i)
        {
            const smart_ptr<I_ENode> element = row.get_ItemAt(i);
            ENode_Field* field = FieldLeafOf(element.get());
            if (!field)
            {
                // An element that is no field keeps its slot; the helper is given the expression
                // to prepare for the join table.
                if (element)
                    PrepareENode_AfterJoin(joinTable, element, nullptr, 0);
                continue;
            }
            // A field is exchanged as a whole, so its slot has to take the rebound node. A null
            // result means that there is nothing to exchange.
            if (const smart_ptr<ENode_Field> rebound = PrepareFieldNode_AfterJoin(joinTable, smart_ptr<ENode_Field>(field)))
            {
                row.RemoveItemAt(i);
                row.InsertAfterAt(smart_ptr<I_ENode>(rebound.get()), i - 1);
            }
        }
    }
}

void ENode_Pred_Primary_Sql::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    // The record numbers go to the base's children first and then to the elements of each operand
    // row, so both read from the same joined records.
    ENode_Pred_Primary::Set_JoinMixedFields_Values(recIds);
    for (const RowPtr& row : OperandRows())
        for (uint32_t i = 1; row && i <= row->get_Count(); ++i)
            if (const smart_ptr<I_ENode> element = row->get_ItemAt(i))
                element->Set_JoinMixedFields_Values(recIds);
}

bool ENode_Pred_Primary_Sql::DependOn(const smart_ptr<const I_Field>& field) const
{
    // One match is enough: the base's children are asked first, then the row elements, and the
    // search stops at the first that depends on the field.
    if (ENode_Pred_Primary::DependOn(field))
        return true;
    for (const RowPtr& row : OperandRows())
        for (uint32_t i = 1; row && i <= row->get_Count(); ++i)
            if (const smart_ptr<I_ENode> element = row->get_ItemAt(i); element && element->DependOn(field))
                return true;
    return false;
}

void ENode_Pred_Primary_Sql::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    // Fields are collected into the one array given by the caller, from the children and from the
    // row elements alike.
    ENode_Pred_Primary::AddParticipatedFields(fields);
    for (const RowPtr& row : OperandRows())
        for (uint32_t i = 1; row && i <= row->get_Count(); ++i)
            if (const smart_ptr<I_ENode> element = row->get_ItemAt(i))
                element->AddParticipatedFields(fields);
}

std::vector<RowPtr> ENode_Pred_Primary_Sql::OperandRows() const
{
    // The default is the held rows. A predicate that keeps its rows only in its own members
    // overrides this so that the walks above reach them.
    std::vector<RowPtr> rows;
    for (uint32_t r = 1; r <= mHeldRows.get_Count(); ++r)
        rows.push_back(mHeldRows.get_ItemAt(r));
    return rows;
}

void ENode_Pred_Primary_Sql::HoldRows(std::initializer_list<RowPtr> rows)
{
    // The array keeps pointers to the same row objects. They must not be null: PreprocessSql and
    // PrepareLeftExpressionAfterJoin dereference held rows without a test, which the rows made by
    // CopyRow satisfy.
    for (const RowPtr& row : rows)
        mHeldRows.AddItem(row);
}

// ---- ENode_Pred_Sql_Composed

void ENode_Pred_Sql_Composed::PreprocessSql(SqlEnvironment& environment)
{
    // The check has to precede Compose, which pairs elements by position and relies on equal
    // lengths.
    CheckRowLengths();
    // The condition is built anew from the operands on each preprocessing, so replacements made in
    // an earlier condition tree are not carried over as a whole.
    mCondition = Compose();
    if (smart_ptr<I_ENode> replacement = mCondition->Preprocess(&environment))
        mCondition = replacement;
}

int32_t ENode_Pred_Sql_Composed::long_val(uint32_t recId)
{
    // Without a condition, that is before preprocessing, the predicate is NULL.
    if (!mCondition)
    {
        mIsNull = true;
        return 0;
    }
    const int32_t value = mCondition->long_val(recId);
    // The NULL state is read after long_val, since evaluating is what sets it for the record at
    // hand, as it does in this method.
    mIsNull = mCondition->is_null();
    // Any non-zero answer becomes 1, so a condition value of 5 gives 1; NULL gives 0 together with
    // the flag.
    return mIsNull ? 0 : (value != 0 ? 1 : 0);
}

void ENode_Pred_Sql_Composed::PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable)
{
    ENode_Pred_Primary_Sql::PrepareLeftExpressionAfterJoin(joinTable);
    // The condition has its own references to the operands, so it has to be prepared for the join
    // as well as the held rows.
    if (mCondition)
        PrepareENode_AfterJoin(joinTable, mCondition, nullptr, 0);
}

void ENode_Pred_Sql_Composed::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    ENode_Pred_Primary_Sql::Set_JoinMixedFields_Values(recIds);
    // The condition is what long_val evaluates, so it must receive the record numbers too; the
    // base call serves the operand rows.
    if (mCondition)
        mCondition->Set_JoinMixedFields_Values(recIds);
}

bool ENode_Pred_Sql_Composed::DependOn(const smart_ptr<const I_Field>& field) const
{
    // Asks the operands first, which also works before the condition exists.
    return ENode_Pred_Primary_Sql::DependOn(field) || (mCondition && mCondition->DependOn(field));
}

void ENode_Pred_Sql_Composed::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    ENode_Pred_Primary_Sql::AddParticipatedFields(fields);
    if (mCondition)
        mCondition->AddParticipatedFields(fields);
}

bool ENode_Pred_Sql_Composed::is_const() const
{
    // Before preprocessing there is no condition to judge, so the answer is false and the
    // predicate is not treated as a constant.
    return mCondition && mCondition->is_const();
}

// ---- ENode_Pred_Row_Cmp

ENode_Pred_Row_Cmp::ENode_Pred_Row_Cmp(const RowPtr& left, const RowPtr& right, EPredType code)
    : mLeft(CopyRow(left)), mRight(CopyRow(right)), mCode(code)
{
    InitInfo("Row_Cmp", 3, 3);
}

ENode_Pred_Row_Cmp::~ENode_Pred_Row_Cmp() = default;

void ENode_Pred_Row_Cmp::CheckRowLengths() const
{
    CheckPairedRow(mLeft, mRight);
}

std::vector<RowPtr> ENode_Pred_Row_Cmp::OperandRows() const
{
    return {mLeft, mRight};
}

smart_ptr<I_ENode> ENode_Pred_Row_Cmp::Compose() const
{
    // Codes outside the plain comparison range have no elementwise form in CompareRows and are
    // refused here, during preprocessing.
    if (!IsOrdering(mCode))
        throw xFeatureError(kErrFeatureNotSupported, "Outer-join row comparison");
    return CompareRows(mLeft, mRight, mCode);
}

void ENode_Pred_Row_Cmp::DumpOperands(I_OStream& stream)
{
    DumpRow(stream, mLeft);
    DumpRow(stream, mRight);
    print(stream, mCode, "mComp");
}

// ---- ENode_Pred_Row_In

ENode_Pred_Row_In::ENode_Pred_Row_In(const RowPtr& row, const RowPtr& values, bool isNot)
    : mRow(CopyRow(row)), mValues(CopyRow(values)), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Not_In" : "Row_In", 2, 2);
    // Holding the rows lets the inherited OperandRows report them, so this class needs no override
    // of its own.
    HoldRows({mRow, mValues});
}

ENode_Pred_Row_In::~ENode_Pred_Row_In() = default;

void ENode_Pred_Row_In::PreprocessSql(SqlEnvironment&)
{
    // The list holds single values: no row of it can be compared with the row.
    throw xFeatureError(kErrFeatureNotSupported, "Row IN value list");
}

void ENode_Pred_Row_In::DumpOperands(I_OStream& stream)
{
    DumpRow(stream, mRow);
    DumpRow(stream, mValues);
}

// ---- ENode_Pred_Row_Between

ENode_Pred_Row_Between::ENode_Pred_Row_Between(const RowPtr& row, const RowPtr& low, const RowPtr& high, bool isNot)
    : mRow(CopyRow(row)), mLow(CopyRow(low)), mHigh(CopyRow(high)), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Not_Between" : "Row_Between", 3, 3);
}

ENode_Pred_Row_Between::~ENode_Pred_Row_Between() = default;

void ENode_Pred_Row_Between::CheckRowLengths() const
{
    // Each bound is checked against the tested row, which makes all three lengths equal.
    CheckPairedRow(mRow, mLow);
    CheckPairedRow(mRow, mHigh);
}

std::vector<RowPtr> ENode_Pred_Row_Between::OperandRows() const
{
    return {mRow, mLow, mHigh};
}

smart_ptr<I_ENode> ENode_Pred_Row_Between::Compose() const
{
    // Both ends are inclusive and compared lexicographically. (1, 5) between (1, 2) and (2, 0) is
    // true: 1 = 1 AND 5 >= 2 meets the low bound, and 1 < 2 alone meets the high one.
    const smart_ptr<I_ENode> between =
        Connect({CompareRows(mRow, mLow, kPred_GreaterEqual), CompareRows(mRow, mHigh, kPred_LessEqual)}, true);
    if (!mIsNot)
        return between;
    // The negation wraps the finished AND, so a between that is UNKNOWN stays UNKNOWN when
    // negated.
    return smart_ptr<I_ENode>(new ENode_Pred_Not(smart_ptr<ENode_Pred>(PredicateOf(between.get()))));
}

void ENode_Pred_Row_Between::DumpOperands(I_OStream& stream)
{
    DumpRow(stream, mRow);
    DumpRow(stream, mLow);
    DumpRow(stream, mHigh);
}

// ---- ENode_Pred_Row_IsNull

ENode_Pred_Row_IsNull::ENode_Pred_Row_IsNull(const RowPtr& row, bool isNot)
    : ENode_Pred_Sql_Composed(row), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Is_Not_Null" : "Row_Is_Null", 1, 1);
}

ENode_Pred_Row_IsNull::~ENode_Pred_Row_IsNull() = default;

smart_ptr<I_ENode> ENode_Pred_Row_IsNull::Compose() const
{
    std::vector<smart_ptr<I_ENode>> terms;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
        terms.push_back(smart_ptr<I_ENode>(qmx::make_enode_pred_isnull(get_Child(i), mIsNot)));
    // Both forms are ANDs over the elements, so they are not each other's negation. For (1, NULL),
    // IS NULL fails on the 1 and IS NOT NULL fails on the NULL; both are false.
    return Connect(terms, true);
}

// ---- ENode_Pred_Overlaps

namespace
{

constexpr uint32_t kPeriodElements = 2;

// A comparison of period bounds. A bound written as the NULL literal compares as
// UNKNOWN: a comparison with the literal itself is refused as a mistake, but a period
// open at one end is written just so.
smart_ptr<I_ENode> CompareBounds(const smart_ptr<I_ENode>& left, EPredType code, const smart_ptr<I_ENode>& right)
{
    // Only a bound that is itself the literal node is caught. A NULL coming from a field or a
    // parameter goes through the ordinary comparison.
    if (dynamic_cast<const ENode_Null*>(left.get()) || dynamic_cast<const ENode_Null*>(right.get()))
        return smart_ptr<I_ENode>(new ENode_Truth_Value(kTruth_Unknown));
    return Compare(left, code, right);
}

smart_ptr<I_ENode> Not(const smart_ptr<I_ENode>& operand)
{
    return smart_ptr<I_ENode>(new ENode_Pred_Not(smart_ptr<ENode_Pred>(PredicateOf(operand.get()))));
}

smart_ptr<I_ENode> IsNull(const smart_ptr<I_ENode>& operand, bool isNot)
{
    return smart_ptr<I_ENode>(qmx::make_enode_pred_isnull(operand, isNot));
}

// Whether the period (start, end) is read the other way round: its start is NULL or
// its end lies before its start. True or false, never UNKNOWN.
smart_ptr<I_ENode> ReadReversed(const smart_ptr<I_ENode>& start, const smart_ptr<I_ENode>& end)
{
    // The IS NULL tests keep the result definite. (NULL, 5) is true by the first term. (5, NULL)
    // is false, because the failed IS NOT NULL makes the AND false whatever the comparison gives.
    // With both bounds present, (5, 1) is true since 1 < 5.
    return Connect({IsNull(start, false), Connect({IsNull(end, true), CompareBounds(end, kPred_Less, start)}, true)},
                   false);
}

// The answer over periods whose start and end are known to be in order.
smart_ptr<I_ENode> OverlapOfOrdered(const smart_ptr<I_ENode>& s1, const smart_ptr<I_ENode>& t1,
                                    const smart_ptr<I_ENode>& s2, const smart_ptr<I_ENode>& t2)
{
    const auto startsInside = [](const smart_ptr<I_ENode>& later, const smart_ptr<I_ENode>& laterEnd,
                                 const smart_ptr<I_ENode>& earlier, const smart_ptr<I_ENode>& earlierEnd)
    {
        // The later start must lie after the earlier one and not beyond its end. For (1, 5) and
        // (3, 8), 3 > 1 holds and 3 >= 5 fails, so they overlap. For (1, 3) and (3, 8), 3 >= 3 and
        // 8 >= 3 both hold, so periods that merely touch do not.
        return Connect({CompareBounds(later, kPred_Greater, earlier),
                        Not(Connect({CompareBounds(later, kPred_GreaterEqual, earlierEnd),
                                     CompareBounds(laterEnd, kPred_GreaterEqual, earlierEnd)},
                                    true))},
                       true);
    };
    return Connect(
        {startsInside(s1, t1, s2, t2), startsInside(s2, t2, s1, t1),
         Connect({CompareBounds(s1, kPred_Equal, s2),
                  Connect({CompareBounds(t1, kPred_NotEqual, t2), CompareBounds(t1, kPred_Equal, t2)}, false)},
                 true)},
        false);
}

} // namespace

ENode_Pred_Overlaps::ENode_Pred_Overlaps(const RowPtr& left, const RowPtr& right)
    : mLeft(CopyRow(left)), mRight(CopyRow(right))
{
    // Checked at construction, so Compose can take items 1 and 2 of both rows without another
    // length test.
    if (mLeft->get_Count() != kPeriodElements || mRight->get_Count() != kPeriodElements)
        throw xFeatureError(kErrFeatureNotSupported, "OVERLAPS");
    InitInfo("OVERLAPS", 2, 2);
}

ENode_Pred_Overlaps::~ENode_Pred_Overlaps() = default;

std::vector<RowPtr> ENode_Pred_Overlaps::OperandRows() const
{
    return {mLeft, mRight};
}

smart_ptr<I_ENode> ENode_Pred_Overlaps::Compose() const
{
    const smart_ptr<I_ENode> d1 = mLeft->get_ItemAt(1), e1 = mLeft->get_ItemAt(2);
    const smart_ptr<I_ENode> d2 = mRight->get_ItemAt(1), e2 = mRight->get_ItemAt(2);
    std::vector<smart_ptr<I_ENode>> readings;
    // Builds all four combinations of reading each period forwards or reversed, because the order
    // of the bounds may differ from record to record and is known only at evaluation.
    for (const bool leftReversed : {false, true})
        for (const bool rightReversed : {false, true})
        {
            // The guards are true or false, never UNKNOWN, so exactly one combination has both
            // guards true. The other three are false even where their answer is UNKNOWN, and the
            // OR below yields the answer of the matching one.
            const smart_ptr<I_ENode> leftGuard = leftReversed ? ReadReversed(d1, e1) : Not(ReadReversed(d1, e1));
            const smart_ptr<I_ENode> rightGuard = rightReversed ? ReadReversed(d2, e2) : Not(ReadReversed(d2, e2));
            // A reversed period passes its bounds swapped: (5, 1) enters as start 1 and end 5, and
            // (NULL, 5) as start 5 with an open end.
            const smart_ptr<I_ENode> answer = OverlapOfOrdered(leftReversed ? e1 : d1, leftReversed ? d1 : e1,
                                                               rightReversed ? e2 : d2, rightReversed ? d2 : e2);
            readings.push_back(Connect({leftGuard, rightGuard, answer}, true));
        }
    return Connect(readings, false);
}

void ENode_Pred_Overlaps::DumpOperands(I_OStream& stream)
{
    DumpRow(stream, mLeft);
    DumpRow(stream, mRight);
}

} // namespace zsql
} // namespace qmx
