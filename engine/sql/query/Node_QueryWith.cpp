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
    environment.mCurrentWith = this;
    // The query's tables are its own: in the statement's environment they would
    // stand in the statement's table list beside its FROM items. A FROM item that
    // took this node as its query prepares it in an environment it made for the
    // node from its own and put in the node's place: that one serves, and stays,
    // since the caller goes on using it.
    if (&environment != mEnvironment)
    {
        delete mEnvironment;
        mEnvironment = MakeSubqueryEnvironment(environment).release();
        mEnvironment->mBoundValues = environment.mBoundValues;
    }
    mEnvironment->mCurrentWith = nullptr;
    mQuery->PreprocessSql(*mEnvironment);
    // The result of the one run stays with the node.
    environment.mNotForPool = true;
    if (!mStatement)
        return;
    const smart_ptr<SqlNode> statement = mStatement;
    statement->PreprocessSql(environment);
    // The FROM items that name it hold it now; the mark must not outlive the node.
    environment.mCurrentWith = nullptr;
    // The environment may hold the last reference to this node: when no FROM item
    // took it, handing the statement over releases it.
    mStatement = nullptr;
    environment.mNode = smart_ptr<I_SqlNode>(statement.get());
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

} // namespace zsql
} // namespace qmx
