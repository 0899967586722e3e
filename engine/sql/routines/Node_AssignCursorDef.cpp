/*
 * Assigns the single row of a query to a list of variables. PreprocessSql must come first, as it
 * resolves the names into the variables that ExecuteSql fills. Execution leaves its cursor in the
 * environment, from where it is checked, copied into the variables and released.
 */
#include "engine/sql/routines/Node_AssignCursorDef.h"

#include "base/io/I_Stream.h"
#include "engine/expr/Get_Param.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/routines/CursorToVariables.h"

namespace qmx
{
namespace zsql
{

namespace
{

// A query read once, row by row, and never changed through its cursor.
constexpr ECursorLocation kReadLocation = kCursorLocation_Client;
constexpr ELockType kReadOnly = kLockType_ReadOnly;
constexpr ECursorDirection kReadDirection = kCursorDirection_Scrollable;

} // namespace

Node_AssignCursorDef::Node_AssignCursorDef(const smart_ptr<VariableName_List>& names,
                                           const smart_ptr<Node_QueryExpr>& query)
    : mNames(names), mQuery(query)
{
}

Node_AssignCursorDef::~Node_AssignCursorDef() = default;

void Node_AssignCursorDef::PreprocessSql(SqlEnvironment& environment)
{
    mQuery->PreprocessSql(environment);
    mVariables = Get_Params(&environment, smart_ptr<Name_List>(mNames.get()));
}

void Node_AssignCursorDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // The options must be in the environment before the query executes, since it opens its cursor
    // from there. They replace the values set before and are not restored here.
    environment.mCursorLocation = kReadLocation;
    environment.mLockType = kReadOnly;
    environment.mCursorDirection = kReadDirection;
    mQuery->ExecuteSql(environment, explain);
    // Checking before fetching means that a result of two rows, or of the wrong width, throws
    // while all variables still hold their old values. A result without rows passes and sets them
    // to NULL.
    CheckCursorForVariable(environment.mCursor, mVariables, true);
    FetchCursorRowToVariables(environment.mCursor, mVariables);
    environment.mCursor = nullptr;
}

void Node_AssignCursorDef::Dump(I_OStream& stream)
{
    print(stream, "AssignCursorNode");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mNames.get()));
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    stream.IndentLeft();
}

Node_AssignCursorDef* make_assign_cursor(const smart_ptr<VariableName_List>& names,
                                         const smart_ptr<Node_QueryExpr>& query)
{
    return new Node_AssignCursorDef(names, query);
}

} // namespace zsql
} // namespace qmx
