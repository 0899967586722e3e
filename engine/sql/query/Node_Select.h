// qmx::zsql::Node_Select: a SELECT statement: a query expression with the
// statement's ORDER BY, LIMIT and OFFSET. The node sorts and cuts nothing itself:
// preparation resolves the ORDER BY elements against the query's select list and
// hands the sort order, the limit and the offset to the statement environment, where
// the node that builds the final result table applies them.
//
// qmx::zsql::Node_Select_OrderBy_Elem: one ORDER BY element, a column as written (by
// name, qualified or not, or by number) with its direction and nulls placement. The
// nulls placement is printed but not sorted on.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{

// 0 when NULLS FIRST is written, 1 otherwise.
enum EOrderNulls : int32_t
{
    kNullsFirst = 0,
    kNullsLast = 1
};

namespace zsql
{

class Node_Select_OrderBy_Elem : public SqlNode
{
public:
    Node_Select_OrderBy_Elem(const smart_ptr<ENode_Field_Desc>& field, EOrder direction, EOrderNulls nulls);

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Order by pointed field"
    // for a column reached through a pointer path.
    void PreprocessSql(SqlEnvironment& environment) override;
    const std::string& get_TableAliasName() const { return mField->get_TableQualifier(); }
    // The column name; when it is empty the column number goes to `number`, which is
    // otherwise left as it was.
    const std::string& get_ColumnName(uint32_t& number) const;
    uint32_t get_ColumnIndex() const { return mColumnIndex; }
    void put_ColumnIndex(uint32_t index) { mColumnIndex = index; }
    // "OrderBy_Elem", then the column, "Asc or Desc" and "Nulls First or Last" one step deeper.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ENode_Field_Desc> mField;
    const EOrder mDirection;
    const EOrderNulls mNulls;

private:
    // The written column number, then the result column that preparation found.
    uint32_t mColumnIndex;
};

class Node_Select : public SqlNode
{
public:
    using OrderByArray = ArrayOfSmartPtrs<smart_ptr<Node_Select_OrderBy_Elem>>;

    // `order` may be null (no ORDER BY); limit kNoLimit and offset 0 when not written.
    Node_Select(const smart_ptr<Node_QueryExpr>& query, const smart_ptr<OrderByArray>& order, uint32_t limit,
                uint32_t offset);

    // Prepares the query, then sets the environment's limit and offset and, with
    // ORDER BY, its sort order: a column number or a result column found by name
    // sorts by that result column, any other name by the field it resolves to in
    // the tables in scope. Throws xFieldError ERR_FIELD_NOT_FOUND (0x8050B) with
    // "qualifier.name" (or the name) for a name that is neither, and with the
    // number for a column number beyond the 16 bits a sort key holds. A failure
    // leaves the sort order as it was.
    //
    // A query over one view or derived table prepares its select list at each run,
    // once the source's columns are known, and so does a set operation whose left
    // operand (the one get_SelectList answers for) is such a query: its names are
    // then left to SortOrderOfRun, and each takes a key without a field and with
    // number 0 here.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs the query, which leaves the result cursor in the environment; with an
    // explain node, a child "SELECT" with the cursor's record count. The limit, the
    // offset and the sort order of the preparation are put into the environment
    // first: a procedure cursor runs its query in another environment than the one
    // its declaration prepared it in. While the query runs, the environment names
    // this statement as the one whose ORDER BY names wait for the run, if they do;
    // the sort order of the preparation is put back afterwards.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The sort order of one run, once the query's select list is prepared: every
    // element resolved as PreprocessSql resolves it, names not in the select list
    // against the tables of `scope` (the run's source; none for a set operation),
    // with the same errors.
    smart_ptr<SortOrder> SortOrderOfRun(SqlEnvironment& scope);
    void Dump(I_OStream& stream) override;

    const smart_ptr<Node_QueryExpr> mQuery;
    const smart_ptr<OrderByArray> mOrder;
    const uint32_t mLimit;
    const uint32_t mOffset;

private:
    // The keys of the ORDER BY elements, in order; names not in the select list
    // are resolved in `scope`. With `namesAtRun` a name is not looked up and takes
    // a key without a field and with number 0.
    smart_ptr<SortOrder> MakeSortOrder(SqlEnvironment& scope, bool namesAtRun);

    // The sort order that the last preparation made; null without ORDER BY.
    smart_ptr<SortOrder> mSortOrder;
    // Set by preparation when the query prepares its select list at each run.
    bool mNamesAtRun = false;
};

} // namespace zsql
} // namespace qmx
