/*
 * Holds the operands of the SQL-only predicates and refuses them during preparation. Each
 * constructor stores its rows and query in fields, sets the display name and, where it keeps rows
 * in fields, registers them with HoldRows. The shared Preprocess then checks the row lengths
 * through the virtual CheckRowLengths, prepares the children and the registered rows, and ends by
 * throwing the feature error. Errors in the rows or their expressions therefore surface before the
 * refusal.
 */
#include "engine/sql/ENode_Pred_Primary_Sql.h"

#include "engine/startup/EngineErrors.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrTooFewValues = 0x21501;       // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502;      // ERR_TOO_MUCH_VALUES

// A row of the one element.
RowPtr RowOf(const smart_ptr<I_ENode>& element)
{
    RowPtr row(new ENode_Func::ArgArray(1, true));
    row->AddItem(element);
    return row;
}

} // namespace

ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql() : mHeldRows(4, true) {}

ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql(const RowPtr& row) : ENode_Pred_Primary(row), mHeldRows(4, true) {}

ENode_Pred_Primary_Sql::~ENode_Pred_Primary_Sql() = default;

smart_ptr<I_ENode> ENode_Pred_Primary_Sql::Preprocess(Environment* environment)
{
    // Runs before any element is prepared, so rows of unequal length are reported as such and not
    // hidden by an error from one of their expressions.
    CheckRowLengths();
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> replacement = ChildAt(i)->Preprocess(environment))
            ReplaceChild(i, replacement);
    // The held rows are the same arrays that the subclass fields point to, so an element replaced
    // here is also seen through getters such as get_Row.
    for (uint32_t r = 1; r <= mHeldRows.get_Count(); ++r)
    {
        ENode_Func::ArgArray& row = *mHeldRows.get_ItemAt(r);
        for (uint32_t i = 1; i <= row.get_Count(); ++i)
            if (const smart_ptr<I_ENode> element = row.get_ItemAt(i))
                if (smart_ptr<I_ENode> replacement = element->Preprocess(environment))
                {
                    // Removing element i and inserting after i - 1 puts the replacement in the
                    // same position; for i = 1 it goes in after position 0, at the front. The
                    // count stays the same, so the loop goes on correctly.
                    row.RemoveItemAt(i);
                    row.InsertAfterAt(replacement, i - 1);
                }
    }
    // These predicates do not evaluate yet: a condition holding one is refused
    // rather than quietly selecting no record.
    throw xFeatureError(kErrFeatureNotSupported, mDisplayName);
}

RowPtr ENode_Pred_Primary_Sql::CopyRow(const RowPtr& row)
{
    const uint32_t count = row ? row->get_Count() : 0;
    // The array is given a size of at least 1, also for a missing or empty row. Only the array is
    // new: the element nodes are shared with the caller's row.
    RowPtr copy(new ENode_Func::ArgArray(count > 0 ? count : 1, true));
    for (uint32_t i = 1; i <= count; ++i)
        copy->AddItem(row->get_ItemAt(i));
    return copy;
}

void ENode_Pred_Primary_Sql::CheckPairedRow(const RowPtr& first, const RowPtr& paired)
{
    // A missing row counts as having no elements. With (a, b, c) first and (1, 2) paired, 2 < 3
    // throws ERR_TOO_FEW_VALUES.
    const uint32_t expected = first ? first->get_Count() : 0;
    const uint32_t given = paired ? paired->get_Count() : 0;
    if (given < expected)
        throw xCardinalitySQLError(kErrTooFewValues);
    if (given > expected)
        throw xCardinalitySQLError(kErrTooMuchValues);
}

void ENode_Pred_Primary_Sql::HoldRows(std::initializer_list<RowPtr> rows)
{
    // Stores pointers to the rows and not copies, so the fields must be filled before the call;
    // the constructors do this in their initialiser lists.
    for (const RowPtr& row : rows)
        mHeldRows.AddItem(row);
}

// The single tested value is wrapped in a row of one element, so Preprocess treats it like any
// other row and get_Tested takes it back as item 1.
ENode_Pred_In_Subq::ENode_Pred_In_Subq(const smart_ptr<I_ENode>& tested, const QueryExprPtr& query, bool isNot)
    : mTested(RowOf(tested)), mQuery(query), mIsNot(isNot)
{
    InitInfo("Pred_In_Subq", 0, 0);
    HoldRows({mTested});
}

ENode_Pred_In_Subq::~ENode_Pred_In_Subq() = default;

ENode_Pred_Row_Match::ENode_Pred_Row_Match(const RowPtr& row, const QueryExprPtr& query, bool isUnique, EMatch kind)
    : mRow(CopyRow(row)), mQuery(query), mIsUnique(isUnique), mKind(kind)
{
    InitInfo("Row_Match", 2, 3);
    HoldRows({mRow});
}

ENode_Pred_Row_Match::~ENode_Pred_Row_Match() = default;

ENode_Pred_Match::ENode_Pred_Match(const smart_ptr<I_ENode>& tested, const QueryExprPtr& query, bool isUnique,
                                   EMatch kind)
    : ENode_Pred_Row_Match(RowOf(tested), query, isUnique, kind)
{
    // The base constructor has already set "Row_Match" and registered the row; this call replaces
    // the name, so the refusal reports "MATCH".
    InitInfo("MATCH", 2, 3);
}

ENode_Pred_Match::~ENode_Pred_Match() = default;

ENode_Pred_Exists::ENode_Pred_Exists(const QueryExprPtr& query) : mQuery(query)
{
    // No row is held, so Preprocess finds nothing to prepare and goes straight to the refusal.
    InitInfo("EXISTS", 1, 1);
}

ENode_Pred_Exists::~ENode_Pred_Exists() = default;

ENode_Pred_Unique::ENode_Pred_Unique(const QueryExprPtr& query) : mQuery(query)
{
    InitInfo("Row_Pred_Uniq", 1, 1);
}

ENode_Pred_Unique::~ENode_Pred_Unique() = default;

ENode_Pred_Row_QuantCmp::ENode_Pred_Row_QuantCmp(const RowPtr& row, const QueryExprPtr& query, EPredType code,
                                                 EQuantifier quantifier)
    : mRow(CopyRow(row)), mQuery(query), mCode(code), mQuantifier(quantifier)
{
    InitInfo("Row_Quant_Cmp", 0, 0);
    // Only the row is registered. Its length is not compared with the columns of the query, since
    // CheckRowLengths keeps its empty default here.
    HoldRows({mRow});
}

ENode_Pred_Row_QuantCmp::~ENode_Pred_Row_QuantCmp() = default;

ENode_Pred_Row_Cmp::ENode_Pred_Row_Cmp(const RowPtr& left, const RowPtr& right, EPredType code)
    : mLeft(CopyRow(left)), mRight(CopyRow(right)), mCode(code)
{
    InitInfo("Row_Cmp", 3, 3);
    HoldRows({mLeft, mRight});
}

ENode_Pred_Row_Cmp::~ENode_Pred_Row_Cmp() = default;

void ENode_Pred_Row_Cmp::CheckRowLengths() const
{
    CheckPairedRow(mLeft, mRight);
}

ENode_Pred_Row_In::ENode_Pred_Row_In(const RowPtr& row, const RowPtr& values, bool isNot)
    : mRow(CopyRow(row)), mValues(CopyRow(values)), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Not_In" : "Row_In", 2, 2);
    // The values are a flat list that is not paired with the row by position, so the two lengths
    // may differ without a cardinality error.
    HoldRows({mRow, mValues});
}

ENode_Pred_Row_In::~ENode_Pred_Row_In() = default;

ENode_Pred_Row_In_Subq::ENode_Pred_Row_In_Subq(const RowPtr& row, const QueryExprPtr& query, bool isNot)
    : mRow(CopyRow(row)), mQuery(query), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Not_In_Subq" : "Row_In_Subq", 2, 2);
    HoldRows({mRow});
}

ENode_Pred_Row_In_Subq::~ENode_Pred_Row_In_Subq() = default;

ENode_Pred_Row_Between::ENode_Pred_Row_Between(const RowPtr& row, const RowPtr& low, const RowPtr& high, bool isNot)
    : mRow(CopyRow(row)), mLow(CopyRow(low)), mHigh(CopyRow(high)), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Not_Between" : "Row_Between", 3, 3);
    HoldRows({mRow, mLow, mHigh});
}

ENode_Pred_Row_Between::~ENode_Pred_Row_Between() = default;

void ENode_Pred_Row_Between::CheckRowLengths() const
{
    // The low row is checked first: if it is too short and the high row too long,
    // ERR_TOO_FEW_VALUES is thrown.
    CheckPairedRow(mRow, mLow);
    CheckPairedRow(mRow, mHigh);
}

// The row goes to the base as children, so it needs neither CopyRow nor HoldRows; the first loop
// of Preprocess reaches its elements.
ENode_Pred_Row_IsNull::ENode_Pred_Row_IsNull(const RowPtr& row, bool isNot) : ENode_Pred_Primary_Sql(row), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Is_Not_Null" : "Row_Is_Null", 1, 1);
}

ENode_Pred_Row_IsNull::~ENode_Pred_Row_IsNull() = default;

} // namespace zsql
} // namespace qmx
