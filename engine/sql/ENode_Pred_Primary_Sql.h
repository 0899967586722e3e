// qmx::zsql::ENode_Pred_Primary_Sql and its family: the predicates that only SQL
// text produces, over a subquery (IN, EXISTS, UNIQUE, MATCH, quantified
// comparisons) or over rows of several expressions (comparison, IN, BETWEEN, MATCH,
// IS NULL). Each node holds what it was built over: the rows as arrays of their
// own (copied element by element, so a later change to the caller's array does not
// reach the node), the tested value, the subquery's query node and its flags.
//
// None of them evaluates yet: preparation first refuses rows that cannot be paired
// element by element (row comparison, row BETWEEN) with xCardinalitySQLError
// ERR_TOO_FEW_VALUES (0x21501) when a row paired with the first is shorter and
// ERR_TOO_MUCH_VALUES (0x21502) when it is longer, then prepares the expressions
// they hold and refuses the node with ERR_FEATURE_NOT_SUPPORTED (0xA000, its display name),
// so a condition holding one never runs; their queries are neither prepared nor
// run.
//
// Display names and operand bounds:
//   ENode_Pred_In_Subq     "Pred_In_Subq"                     0..0
//   ENode_Pred_Match       "MATCH"                            2..3
//   ENode_Pred_Exists      "EXISTS"                           1..1
//   ENode_Pred_Unique      "Row_Pred_Uniq"                    1..1
//   ENode_Pred_Row_QuantCmp "Row_Quant_Cmp"                   0..0
//   ENode_Pred_Row_Cmp     "Row_Cmp"                          3..3
//   ENode_Pred_Row_In      "Row_In" / "Row_Not_In"            2..2
//   ENode_Pred_Row_In_Subq "Row_In_Subq" / "Row_Not_In_Subq"  2..2
//   ENode_Pred_Row_Between "Row_Between" / "Row_Not_Between"  3..3
//   ENode_Pred_Row_Match   "Row_Match"                        2..3
//   ENode_Pred_Row_IsNull  "Row_Is_Null" / "Row_Is_Not_Null"  1..1, the row's
//                          elements as its children
#pragma once

#include <initializer_list>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/search/ENode_Pred_Primary.h"
#include "engine/sql/Node_QueryExpr.h"
#include "engine/sql/PredicateCodes.h"

namespace qmx
{
namespace zsql
{

using RowPtr = smart_ptr<ENode_Func::ArgArray>;
using QueryExprPtr = smart_ptr<Node_QueryExpr>;

class ENode_Pred_Primary_Sql : public ENode_Pred_Primary
{
public:
    // No children: the subclass keeps its operands in fields of its own.
    ENode_Pred_Primary_Sql();
    // The row's elements as the children.
    explicit ENode_Pred_Primary_Sql(const RowPtr& row);
    ~ENode_Pred_Primary_Sql() override;

    // Checks the row lengths (CheckRowLengths), prepares the children and every
    // expression held in the fields, each replaced by what its preparation answers,
    // then throws xFeatureError 0xA000 with the display name. No query is prepared.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // Never constant, also without children: its operands are fields of its own and
    // a subquery's answer is known only when the query runs.
    bool is_const() const override { return false; }

protected:
    // A copy of the row, element by element; an empty row for none.
    static RowPtr CopyRow(const RowPtr& row);
    // Rows whose elements Preprocess prepares.
    void HoldRows(std::initializer_list<RowPtr> rows);
    // Throws unless the rows that are paired by position have one length; none by
    // default.
    virtual void CheckRowLengths() const {}
    // Throws 0x21501 when `paired` is shorter than `first`, 0x21502 when longer.
    static void CheckPairedRow(const RowPtr& first, const RowPtr& paired);

private:
    ArrayOfSmartPtrs<RowPtr> mHeldRows;
};

// expr [NOT] IN (subquery).
class ENode_Pred_In_Subq : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_In_Subq(const smart_ptr<I_ENode>& tested, const QueryExprPtr& query, bool isNot);
    ~ENode_Pred_In_Subq() override;

    smart_ptr<I_ENode> get_Tested() const { return mTested->get_ItemAt(1); }
    const QueryExprPtr& get_Query() const { return mQuery; }
    bool get_NotFlag() const { return mIsNot; }

private:
    RowPtr mTested;
    QueryExprPtr mQuery;
    bool mIsNot;
};

// expr MATCH [UNIQUE] [PARTIAL | FULL] (subquery), and its row form.
class ENode_Pred_Row_Match : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_Match(const RowPtr& row, const QueryExprPtr& query, bool isUnique, EMatch kind);
    ~ENode_Pred_Row_Match() override;

    const RowPtr& get_Row() const { return mRow; }
    const QueryExprPtr& get_Query() const { return mQuery; }
    bool get_IsUnique() const { return mIsUnique; }
    EMatch get_Kind() const { return mKind; }

protected:
    RowPtr mRow;
    QueryExprPtr mQuery;
    bool mIsUnique;
    EMatch mKind;
};

class ENode_Pred_Match : public ENode_Pred_Row_Match
{
public:
    ENode_Pred_Match(const smart_ptr<I_ENode>& tested, const QueryExprPtr& query, bool isUnique, EMatch kind);
    ~ENode_Pred_Match() override;

    smart_ptr<I_ENode> get_Tested() const { return mRow->get_ItemAt(1); }
};

// EXISTS (subquery): true when the query gives a row.
class ENode_Pred_Exists : public ENode_Pred_Primary_Sql
{
public:
    explicit ENode_Pred_Exists(const QueryExprPtr& query);
    ~ENode_Pred_Exists() override;

    const QueryExprPtr& get_Query() const { return mQuery; }

private:
    QueryExprPtr mQuery;
};

// UNIQUE (subquery): no operand row, the query only.
class ENode_Pred_Unique : public ENode_Pred_Primary_Sql
{
public:
    explicit ENode_Pred_Unique(const QueryExprPtr& query);
    ~ENode_Pred_Unique() override;

    const QueryExprPtr& get_Query() const { return mQuery; }

private:
    QueryExprPtr mQuery;
};

// row op {ALL | SOME | ANY} (subquery), also over a one-element row.
class ENode_Pred_Row_QuantCmp : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_QuantCmp(const RowPtr& row, const QueryExprPtr& query, EPredType code, EQuantifier quantifier);
    ~ENode_Pred_Row_QuantCmp() override;

    const RowPtr& get_Row() const { return mRow; }
    const QueryExprPtr& get_Query() const { return mQuery; }
    EPredType get_Code() const { return mCode; }
    EQuantifier get_Quantifier() const { return mQuantifier; }

private:
    RowPtr mRow;
    QueryExprPtr mQuery;
    EPredType mCode;
    EQuantifier mQuantifier;
};

// row op row.
class ENode_Pred_Row_Cmp : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_Cmp(const RowPtr& left, const RowPtr& right, EPredType code);
    ~ENode_Pred_Row_Cmp() override;

    const RowPtr& get_Left() const { return mLeft; }
    const RowPtr& get_Right() const { return mRight; }
    EPredType get_Code() const { return mCode; }

protected:
    void CheckRowLengths() const override;

private:
    RowPtr mLeft;
    RowPtr mRight;
    EPredType mCode;
};

// row [NOT] IN (value, ...).
class ENode_Pred_Row_In : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_In(const RowPtr& row, const RowPtr& values, bool isNot);
    ~ENode_Pred_Row_In() override;

    const RowPtr& get_Row() const { return mRow; }
    const RowPtr& get_Values() const { return mValues; }
    bool get_NotFlag() const { return mIsNot; }

private:
    RowPtr mRow;
    RowPtr mValues;
    bool mIsNot;
};

// row [NOT] IN (subquery).
class ENode_Pred_Row_In_Subq : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_In_Subq(const RowPtr& row, const QueryExprPtr& query, bool isNot);
    ~ENode_Pred_Row_In_Subq() override;

    const RowPtr& get_Row() const { return mRow; }
    const QueryExprPtr& get_Query() const { return mQuery; }
    bool get_NotFlag() const { return mIsNot; }

private:
    RowPtr mRow;
    QueryExprPtr mQuery;
    bool mIsNot;
};

// row [NOT] BETWEEN row AND row.
class ENode_Pred_Row_Between : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_Between(const RowPtr& row, const RowPtr& low, const RowPtr& high, bool isNot);
    ~ENode_Pred_Row_Between() override;

    const RowPtr& get_Row() const { return mRow; }
    const RowPtr& get_Low() const { return mLow; }
    const RowPtr& get_High() const { return mHigh; }
    bool get_NotFlag() const { return mIsNot; }

protected:
    void CheckRowLengths() const override;

private:
    RowPtr mRow;
    RowPtr mLow;
    RowPtr mHigh;
    bool mIsNot;
};

// row IS [NOT] NULL.
class ENode_Pred_Row_IsNull : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_IsNull(const RowPtr& row, bool isNot);
    ~ENode_Pred_Row_IsNull() override;

    bool get_NotFlag() const { return mIsNot; }

private:
    bool mIsNot;
};

} // namespace zsql
} // namespace qmx
