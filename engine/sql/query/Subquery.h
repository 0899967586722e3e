// qmx::zsql::Subquery: a query written inside an expression, with the statement
// environment of its own in which it is prepared and run.
//
// The own environment is made for the outer statement's SQL database, with no
// statement text and no bound values; it shares the outer environment's cursor
// options, the declared variables of the routine, the parent, the enclosing block,
// the maker of value cursors and the views, but none of the outer query's tables, so
// the query sees its own FROM list only. A subquery can also be prepared in a copy
// of the outer environment, which sees the outer tables as well.
//
// Rows() reads the whole result of a run into values of its own, so that a
// predicate compares against them record after record without moving the cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class SqlEnvironment;

// A new environment for a subquery of the statement prepared in `outer`.
std::unique_ptr<SqlEnvironment> MakeSubqueryEnvironment(const SqlEnvironment& outer);

// Prepares the query in `own`, the environment of its own made for a subquery of the
// statement prepared in `outer`, where the names of the WITH statement being
// prepared are known while it is; the FROM items that name it hold it then.
void PrepareInOwnEnvironment(Node_QueryExpr& query, SqlEnvironment& own, const SqlEnvironment& outer);

// Whether a block of the prepared query, or of an operand of its set operations,
// reads one view or derived table and so binds its names only when it runs: its
// preparation cannot tell whether they are all its own, nor the types of its select
// list.
bool BindsNamesAtRun(const Node_QueryExpr* query);

class Subquery
{
public:
    using Row = std::vector<smart_ptr<I_Value>>;

    explicit Subquery(smart_ptr<Node_QueryExpr> query);
    ~Subquery();

    // Prepares the query in a new own environment (the one before is deleted), where
    // the names of the WITH statement being prepared are known too. Without a query,
    // xSyntaxOrAccessSQLError ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION (0x42000);
    // the query's own errors pass out.
    void Prepare(const SqlEnvironment& outer);
    // The same in a copy of the outer environment, where the columns of the outer
    // query's tables can be named; they read the current record of their table,
    // which the caller positions before each run.
    void PrepareCorrelated(const SqlEnvironment& outer);
    // Runs the query and answers its cursor; a run that leaves none throws 0x42000.
    const smart_ptr<I_Cursor>& Run();
    // Runs the query and reads every record of its result, each as a row of the
    // values of its fields in order. With `prototypes`, also one empty value of
    // each field's type.
    const std::vector<Row>& Rows(Row* prototypes = nullptr);

    const smart_ptr<Node_QueryExpr>& get_Query() const { return mQuery; }
    bool get_IsPrepared() const { return mEnvironment != nullptr; }
    bool get_BindsNamesAtRun() const { return BindsNamesAtRun(mQuery.get()); }

private:
    smart_ptr<Node_QueryExpr> mQuery;
    std::unique_ptr<SqlEnvironment> mEnvironment;
    smart_ptr<I_Cursor> mCursor;
    std::vector<Row> mRows;
};

} // namespace zsql
} // namespace qmx
