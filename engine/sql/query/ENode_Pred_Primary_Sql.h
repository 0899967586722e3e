// qmx::zsql::ENode_Pred_Primary_Sql and its family: the predicates that only SQL
// text produces, over a subquery (IN, EXISTS, UNIQUE, MATCH, quantified
// comparisons) or over rows of several expressions (comparison, IN, BETWEEN, MATCH,
// IS NULL). Each node holds what it was built over: the rows as arrays of their
// own (copied element by element, so a later change to the caller's array does not
// reach the node), the tested value, the subquery's query node and its flags.
//
// Each member is an expression node of the search condition and a statement node:
// Preprocess resets the display information to that of a plain predicate
// ("PREDICATE") and calls PreprocessSql with the statement's environment, which
// must be an SqlEnvironment (else xInternalError ERR_INTERNAL_ERROR 0x99000).
// Preparation first refuses rows that cannot be paired element by element (row
// comparison, row BETWEEN) with xCardinalitySQLError ERR_TOO_FEW_VALUES (0x21501)
// when a row paired with the first is shorter and ERR_TOO_MUCH_VALUES (0x21502)
// when it is longer.
//
// Subqueries are prepared in an environment of their own (Subquery), which holds
// none of the outer query's tables; only EXISTS falls back to a correlated
// preparation that sees them. A subquery runs when the predicate is first evaluated
// after its preparation or after the planner last asked its predicate type, so each
// run of the statement reads the database as it is then, and every record of that
// run is tested against the same result (a correlated EXISTS runs for every record).
//
// Answers:
// - IN and NOT IN (subquery), also over rows: a NULL in the tested value or row
//   gives false for both; rows of the result holding a NULL never match; never
//   UNKNOWN (as the IN over a list of values).
// - EXISTS: whether the result has a record; never UNKNOWN. Its subquery may name
//   columns of the outer query (see ENode_Pred_Exists).
// - UNIQUE: true when no two records of the result without NULLs are equal.
// - MATCH [UNIQUE] [PARTIAL | FULL]: the standard answers, never UNKNOWN: a row with
//   a NULL matches (simple form), a row of NULLs only matches (PARTIAL, FULL) and a
//   partly NULL row never matches (FULL); otherwise a record of the result must
//   equal the row (PARTIAL: at its non-NULL elements), exactly one with UNIQUE.
// - Quantified comparisons: ALL, SOME, ANY over the result's records, compared with
//   the row lexicographically; an empty result or a NULL met before the first
//   difference gives false.
// - Row comparison, row BETWEEN and row IS [NOT] NULL: the standard three-valued
//   answers, evaluated as the comparisons, AND and OR of their elements.
// - (start, end) OVERLAPS (start, end): the standard three-valued answer (see
//   ENode_Pred_Overlaps).
// - Row IN a list of values is refused at preparation with xFeatureError
//   ERR_FEATURE_NOT_SUPPORTED (0xA000, "Row IN value list"): the list holds single
//   values, none of them a row; so is a row comparison with an outer-join operator
//   ("Outer-join row comparison").
//
// Display names and operand bounds, as built:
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
//   ENode_Pred_Overlaps    "OVERLAPS"                         2..2
//
// Interface table: {1451 I_Node}, {552 I_ENode}, {1954 I_SqlNode}; id 1 gives the
// Node part.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"
#include "engine/expr/Environment.h"
#include "engine/search/predicates/ENode_Pred_Primary.h"
#include "engine/sql/frontend/I_SqlNode.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/PredicateCodes.h"
#include "engine/sql/query/Subquery.h"

namespace qmx
{

namespace zsql
{

// The predicate type that EXISTS answers; the planner has no plan of its own for
// it and tests it record by record.
constexpr EPredType kPred_Exists = static_cast<EPredType>(18);

using RowPtr = smart_ptr<ENode_Func::ArgArray>;
using QueryExprPtr = smart_ptr<Node_QueryExpr>;

class ENode_Pred_Primary_Sql : public ENode_Pred_Primary, public I_SqlNode
{
public:
    // No children: the subclass keeps its operands in fields of its own.
    ENode_Pred_Primary_Sql();
    // The row's elements as the children.
    explicit ENode_Pred_Primary_Sql(const RowPtr& row);
    ~ENode_Pred_Primary_Sql() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;
    void* QueryInterface(uint32_t id) const override;

    // Display name "PREDICATE" and no operand bounds, then PreprocessSql. Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // Nothing: the members run their subqueries when they are evaluated.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // Checks the row lengths (CheckRowLengths), then prepares the children and
    // every expression of the held rows, each replaced by what its preparation
    // answers.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Never constant unless a member says so: a subquery's answer is known only
    // when the query runs.
    bool is_const() const override { return false; }
    // An aggregate among the children or in a held row (not inside a subquery, which
    // is a query of its own) makes the predicate aggregative.
    bool get_IsAggregative() const override;
    // Rebinds every element of the held rows to the join table's fields (see
    // JoinRebinding.h); a subquery keeps reading its own tables.
    void PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable) override;
    // The children's, then every element's of the rows the member is built over: an
    // expression over a join row (a CASE of the select list) reads the row's records.
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;
    // The children's and every element's of the rows the member is built over; a
    // subquery's own tables are not among them.
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;
    // The line of a function node, then the member's operands one level deeper.
    void DumpSelf(I_OStream& stream) override;

protected:
    // The member's own fields, each row element by element and each query with its
    // own dump; nothing here.
    virtual void DumpOperands(I_OStream&) {}
    static void DumpRow(I_OStream& stream, const RowPtr& row);
    static void DumpQuery(I_OStream& stream, const QueryExprPtr& query);
    // A copy of the row, element by element; an empty row for none.
    static RowPtr CopyRow(const RowPtr& row);
    // Rows whose elements PreprocessSql prepares.
    void HoldRows(std::initializer_list<RowPtr> rows);
    // The rows the member is built over, beside its children: by default the held
    // rows.
    virtual std::vector<RowPtr> OperandRows() const;
    // Throws unless the rows that are paired by position have one length; none by
    // default.
    virtual void CheckRowLengths() const {}
    // Throws 0x21501 when `paired` is shorter than `first`, 0x21502 when longer.
    static void CheckPairedRow(const RowPtr& first, const RowPtr& paired);

private:
    ArrayOfSmartPtrs<RowPtr> mHeldRows;
};

// A member over a subquery whose result is read once per run: the subquery, its
// result's records, one empty value per result column, and one value per element of
// the tested row that receives the element's value for the record being tested.
class ENode_Pred_Sql_OverRows : public ENode_Pred_Primary_Sql
{
public:
    // The base's preparation (the tested row's elements among the held rows), then
    // the subquery's in its own environment; a result of known width other than the
    // row's length throws xCardinalitySQLError ERR_FIELD_COUNT (0x21503).
    void PreprocessSql(SqlEnvironment& environment) override;
    // Asked when a search over the predicate is planned: the next evaluation runs
    // the subquery again.
    EPredType get_PredType() const override;

    const RowPtr& get_Row() const { return mRow; }
    const QueryExprPtr& get_Query() const { return mSubquery.get_Query(); }

protected:
    ENode_Pred_Sql_OverRows(const RowPtr& row, const QueryExprPtr& query);

    // Runs the subquery when its result is stale (Refreshed is called after), then
    // reads the row's values for the record into mLeft, an empty pointer for each
    // NULL. True when one of them is NULL.
    bool ReadRow(uint32_t recId);
    // Called after each run with the new records.
    virtual void Refreshed() {}

    RowPtr mRow;
    Subquery mSubquery;
    mutable bool mStale = true;
    std::vector<Subquery::Row> mRecords;
    // One value of each result column's type, receiving the row's values.
    Subquery::Row mLeftValues;
    Subquery::Row mLeft;
};

// expr [NOT] IN (subquery). The result's non-NULL values are kept sorted, so each
// record costs one binary search.
class ENode_Pred_In_Subq : public ENode_Pred_Sql_OverRows
{
public:
    ENode_Pred_In_Subq(const smart_ptr<I_ENode>& tested, const QueryExprPtr& query, bool isNot);
    ~ENode_Pred_In_Subq() override;

    int32_t long_val(uint32_t recId) override;
    // A constant tested expression: the answer is the same for every record.
    bool is_const() const override;
    // kPred_In, the subquery marked to run again.
    EPredType get_PredType() const override;

    smart_ptr<I_ENode> get_Tested() const { return mRow->get_ItemAt(1); }
    bool get_NotFlag() const { return mIsNot; }

private:
    void Refreshed() override;
    // "mIsNot = 0 | 1", the tested expression, the query.
    void DumpOperands(I_OStream& stream) override;

    bool mIsNot;
    std::vector<smart_ptr<I_Value>> mSorted;
};

// row MATCH [UNIQUE] [PARTIAL | FULL] (subquery), and its one-element form.
class ENode_Pred_Row_Match : public ENode_Pred_Sql_OverRows
{
public:
    ENode_Pred_Row_Match(const RowPtr& row, const QueryExprPtr& query, bool isUnique, EMatch kind);
    ~ENode_Pred_Row_Match() override;

    int32_t long_val(uint32_t recId) override;

    bool get_IsUnique() const { return mIsUnique; }
    EMatch get_Kind() const { return mKind; }

protected:
    // The row, the query, "mUnique = 1" when set, "mMatch = <kind>" unless 0.
    void DumpOperands(I_OStream& stream) override;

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

// row [NOT] IN (subquery).
class ENode_Pred_Row_In_Subq : public ENode_Pred_Sql_OverRows
{
public:
    ENode_Pred_Row_In_Subq(const RowPtr& row, const QueryExprPtr& query, bool isNot);
    ~ENode_Pred_Row_In_Subq() override;

    int32_t long_val(uint32_t recId) override;

    bool get_NotFlag() const { return mIsNot; }

private:
    // The row, the query.
    void DumpOperands(I_OStream& stream) override;

    bool mIsNot;
};

// row op {ALL | SOME | ANY} (subquery), also over a one-element row.
class ENode_Pred_Row_QuantCmp : public ENode_Pred_Sql_OverRows
{
public:
    ENode_Pred_Row_QuantCmp(const RowPtr& row, const QueryExprPtr& query, EPredType code, EQuantifier quantifier);
    ~ENode_Pred_Row_QuantCmp() override;

    // The subquery prepared; it must be a SELECT block (else xCardinalitySQLError
    // 0x21000) whose select list has as many elements as the row (else 0x21503),
    // each an expression (a star: 0x21000) of the result type of its row element
    // (else 0x21000). A block that binds its names at its run has its types checked
    // after each run.
    void PreprocessSql(SqlEnvironment& environment) override;
    int32_t long_val(uint32_t recId) override;

    EPredType get_Code() const { return mCode; }
    EQuantifier get_Quantifier() const { return mQuantifier; }

private:
    void Refreshed() override;
    // The checks of PreprocessSql, the types only when `typesBound`.
    void CheckSelectList(bool typesBound) const;
    // The row, the query, "mComp = <code>", "mQuantifier = <quantifier>".
    void DumpOperands(I_OStream& stream) override;

    EPredType mCode;
    EQuantifier mQuantifier;
};

// EXISTS (subquery): true when the query gives a record. A subquery that cannot be
// prepared on its own is taken to name columns of the outer query: it is prepared
// again in a copy of the outer environment (an error then is its own) and run for
// every record tested, the outer query's tables positioned on that record first; an
// uncorrelated one runs once per run of the statement. A subquery that binds names
// only when it runs (a block over one view, derived table or WITH name) is decided
// at its first run in the same way: a failed run prepares it again in the copy of
// the outer environment kept from its preparation, and that decision stands until
// it is prepared again.
class ENode_Pred_Exists : public ENode_Pred_Primary_Sql
{
public:
    explicit ENode_Pred_Exists(const QueryExprPtr& query);
    ~ENode_Pred_Exists() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    int32_t long_val(uint32_t recId) override;
    // kPred_Exists; an uncorrelated subquery is marked to run again.
    EPredType get_PredType() const override;

    // Over a join the outer query's tables are positioned on the records of the
    // tested join row, not on its number: the WHERE after the join tests the rows of
    // the join table, whose current row names them ...
    void PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable) override;
    // ... and an expression over a join row (a CASE of the select list) is given
    // them, one per table of the statement.
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;

    const QueryExprPtr& get_Query() const { return mSubquery.get_Query(); }
    bool get_IsCorrelated() const { return mCorrelated; }

private:
    // The query.
    void DumpOperands(I_OStream& stream) override;
    // Prepares the subquery in a copy of `outer` and takes its tables in scope.
    void PrepareCorrelated(const SqlEnvironment& outer);
    // Positions the outer query's tables for the record tested: on the records of
    // the join row when there is one (a table the row misses on no record), else
    // each on recId.
    void PositionOuterTables(uint32_t recId);

    Subquery mSubquery;
    bool mCorrelated = false;
    // A copy of the outer environment while the first run has still to decide.
    std::unique_ptr<SqlEnvironment> mUndecided;
    mutable bool mPending = true;
    bool mAnswer = false;
    // The outer environment's tables in scope (shared with it) and how many of them
    // there were at preparation: those the subquery may name. The first
    // mEnclosingTableCount of them are tables of a query around the outer one, which
    // the correlated subquery of that query positions: they stay where it put them.
    smart_ptr<Environment::TableList> mOuterTables;
    uint16_t mOuterTableCount = 0;
    uint16_t mEnclosingTableCount = 0;
    // The statement's table count at preparation: the width of a join row given.
    uint16_t mStatementTableCount = 0;
    // The join table whose current row is tested, once the WHERE is rebound to it.
    smart_ptr<I_TableEx> mJoinTable;
    // The records of the join row last given, one per table of the statement.
    std::vector<uint32_t> mJoinRow;
};

// UNIQUE (subquery): no operand row, the query only.
class ENode_Pred_Unique : public ENode_Pred_Sql_OverRows
{
public:
    explicit ENode_Pred_Unique(const QueryExprPtr& query);
    ~ENode_Pred_Unique() override;

    int32_t long_val(uint32_t recId) override;

private:
    void Refreshed() override;
    // The query.
    void DumpOperands(I_OStream& stream) override;

    bool mUnique = true;
};

// A member answered by a condition over its elements, built at preparation from the
// scalar comparisons, IS NULL tests, AND, OR and NOT.
class ENode_Pred_Sql_Composed : public ENode_Pred_Primary_Sql
{
public:
    using ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql;

    // The row lengths checked, then the condition built (Compose) and prepared.
    void PreprocessSql(SqlEnvironment& environment) override;
    int32_t long_val(uint32_t recId) override;
    bool is_const() const override;
    // The held rows and the built condition, which reads the rows' elements.
    void PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable) override;
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;
    // The held rows' and the built condition's: the rows' elements are prepared
    // only inside the condition.
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;

    // Null before preparation.
    const smart_ptr<I_ENode>& get_Condition() const { return mCondition; }

protected:
    virtual smart_ptr<I_ENode> Compose() const = 0;

private:
    smart_ptr<I_ENode> mCondition;
};

// row op row.
class ENode_Pred_Row_Cmp : public ENode_Pred_Sql_Composed
{
public:
    ENode_Pred_Row_Cmp(const RowPtr& left, const RowPtr& right, EPredType code);
    ~ENode_Pred_Row_Cmp() override;

    const RowPtr& get_Left() const { return mLeft; }
    const RowPtr& get_Right() const { return mRight; }
    EPredType get_Code() const { return mCode; }

protected:
    void CheckRowLengths() const override;
    smart_ptr<I_ENode> Compose() const override;
    std::vector<RowPtr> OperandRows() const override;
    // The left row, the right row, "mComp = <code>".
    void DumpOperands(I_OStream& stream) override;

private:
    RowPtr mLeft;
    RowPtr mRight;
    EPredType mCode;
};

// row [NOT] IN (value, ...): refused when prepared.
class ENode_Pred_Row_In : public ENode_Pred_Primary_Sql
{
public:
    ENode_Pred_Row_In(const RowPtr& row, const RowPtr& values, bool isNot);
    ~ENode_Pred_Row_In() override;

    void PreprocessSql(SqlEnvironment& environment) override;

    const RowPtr& get_Row() const { return mRow; }
    const RowPtr& get_Values() const { return mValues; }
    bool get_NotFlag() const { return mIsNot; }

private:
    // The row, the list.
    void DumpOperands(I_OStream& stream) override;

    RowPtr mRow;
    RowPtr mValues;
    bool mIsNot;
};

// row [NOT] BETWEEN row AND row: row >= low AND row <= high, negated for NOT.
class ENode_Pred_Row_Between : public ENode_Pred_Sql_Composed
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
    smart_ptr<I_ENode> Compose() const override;
    std::vector<RowPtr> OperandRows() const override;
    // The value row, the lower row, the upper row.
    void DumpOperands(I_OStream& stream) override;

private:
    RowPtr mRow;
    RowPtr mLow;
    RowPtr mHigh;
    bool mIsNot;
};

// row IS [NOT] NULL: every element NULL (IS NULL) or every element not NULL (IS NOT
// NULL); never UNKNOWN.
class ENode_Pred_Row_IsNull : public ENode_Pred_Sql_Composed
{
public:
    ENode_Pred_Row_IsNull(const RowPtr& row, bool isNot);
    ~ENode_Pred_Row_IsNull() override;

    bool get_NotFlag() const { return mIsNot; }

protected:
    smart_ptr<I_ENode> Compose() const override;

private:
    bool mIsNot;
};

// (start1, end1) OVERLAPS (start2, end2): whether two periods share a moment. A row
// whose start is NULL, or whose end lies before its start, is read the other way
// round (S, T below: start and end so taken); then the answer is
//   (S1 > S2 AND NOT (S1 >= T2 AND T1 >= T2))
//   OR (S2 > S1 AND NOT (S2 >= T1 AND T2 >= T1))
//   OR (S1 = S2 AND (T1 <> T2 OR T1 = T2))
// in three-valued logic: periods that only touch do not overlap, and a NULL bound
// gives UNKNOWN unless the other bounds decide alone. The elements compare as the
// scalar comparisons do.
class ENode_Pred_Overlaps : public ENode_Pred_Sql_Composed
{
public:
    // Rows of other than two elements throw xFeatureError ERR_FEATURE_NOT_SUPPORTED
    // (0xA000) "OVERLAPS".
    ENode_Pred_Overlaps(const RowPtr& left, const RowPtr& right);
    ~ENode_Pred_Overlaps() override;

    const RowPtr& get_Left() const { return mLeft; }
    const RowPtr& get_Right() const { return mRight; }

protected:
    // The answer for each way each row may be read, guarded by whether the row is
    // read that way (a guard is never UNKNOWN), all joined by OR.
    smart_ptr<I_ENode> Compose() const override;
    std::vector<RowPtr> OperandRows() const override;
    // The left row, the right row.
    void DumpOperands(I_OStream& stream) override;

private:
    RowPtr mLeft;
    RowPtr mRight;
};

} // namespace zsql
} // namespace qmx
