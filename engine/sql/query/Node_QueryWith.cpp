#include "engine/sql/query/Node_QueryWith.h"

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Subquery.h"
#include "engine/sql/query/ViewColumnNames.h"

namespace qmx
{
namespace zsql
{

void Node_QueryWith::PreprocessSql(SqlEnvironment& environment)
{
    // The query's tables are its own: in the statement's environment they would
    // stand in the statement's table list beside its FROM items.
    delete mEnvironment;
    mEnvironment = MakeSubqueryEnvironment(environment).release();
    mEnvironment->mBoundValues = environment.mBoundValues;
    mQuery->PreprocessSql(*mEnvironment);
    // The result of the one run stays with the node.
    environment.mNotForPool = true;
    if (!mStatement)
        return;
    // The environment may hold the last reference to this node: when no FROM item
    // takes it, handing the statement over releases it once it is prepared. Handed
    // over first, the statement is not held by the node its FROM items hold, also
    // when its preparation fails.
    const smart_ptr<Node_QueryWith> self(this);
    const smart_ptr<SqlNode> statement = mStatement;
    mStatement = nullptr;
    environment.mNode = smart_ptr<I_SqlNode>(statement.get());
    const WithInScope named(environment, this);
    statement->PreprocessSql(environment);
}

void Node_QueryWith::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    if (mCursor)
        return;
    SqlEnvironment& own = mEnvironment != nullptr ? *mEnvironment : environment;
    own.mViewColumnNames = new ViewColumnNames(mName.c_str(), mColumns);
    try
    {
        mQuery->ExecuteSql(own, nullptr);
    }
    catch (...)
    {
        own.mViewColumnNames = nullptr;
        throw;
    }
    own.mViewColumnNames = nullptr;
    mCursor = own.mCursor;
    environment.mCursor = mCursor;
}

uint32_t Node_QueryWith::get_ColumnCount()
{
    return mQuery->get_ColumnCount();
}

void Node_QueryWith::Dump(I_OStream& stream)
{
    print(stream, "With");
    stream.IndentRight();
    mQuery->Dump(stream);
    if (mStatement)
        mStatement->Dump(stream);
    stream.IndentLeft();
}

WithInScope::WithInScope(SqlEnvironment& environment, Node_QueryWith* with)
    : mEnvironment(environment), mBefore(environment.mCurrentWith)
{
    mEnvironment.mCurrentWith = with;
}

WithInScope::~WithInScope()
{
    mEnvironment.mCurrentWith = mBefore;
}

} // namespace zsql
} // namespace qmx
