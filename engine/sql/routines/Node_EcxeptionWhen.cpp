/*
 * Holds the branches as two parallel arrays, code lists and statements, in which one index names
 * both halves of a branch. Preparation turns the code texts into numbers and execution compares
 * the pending error code with those numbers, so a branch can match only after PreprocessSql has
 * run. The outcome passes through two members: the caller sets the error code before ExecuteSql
 * and reads the handled flag after it.
 */
#include "engine/sql/routines/Node_EcxeptionWhen.h"

#include <string>

#include "base/io/I_Stream.h"
#include "base/text/Converters.h"
#include "base/text/String.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlState.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kRoom = 10;

// The dump of a statement held through its I_SqlNode side.
void PrintStatement(I_OStream& stream, const smart_ptr<I_SqlNode>& statement)
{
    print(stream, smart_ptr<I_Node>(statement));
}

} // namespace

Node_EcxeptionWhen::Node_EcxeptionWhen()
    : mArrayOfErrorCodeLists(new CodeListArray(kRoom, true)), mArrayOfStatements(new StatementArray(kRoom, true))
{
}

Node_EcxeptionWhen::~Node_EcxeptionWhen() = default;

void Node_EcxeptionWhen::AddBranch(const smart_ptr<ErrorCodeName_List>& codes, const smart_ptr<I_SqlNode>& statement)
{
    mArrayOfErrorCodeLists->AddItem(codes);
    mArrayOfStatements->AddItem(statement);
}

void Node_EcxeptionWhen::PreprocessSql(SqlEnvironment& environment)
{
    for (uint32_t i = 1; i <= mArrayOfErrorCodeLists->get_Count(); ++i)
    {
        ErrorCodeName_List& codes = *mArrayOfErrorCodeLists->get_ItemAt(i);
        const NameArray& names = *codes.get_Names();
        for (uint32_t j = 1; j <= names.get_Count(); ++j)
        {
            const StFromUTF16 text(*names.get_ItemAt(j), "UTF-8");
            codes.AddULong(GetSqlState(text.c_str(), text.length()));
        }
        // A branch may have a null statement. Its codes are still converted above, so at run time
        // it can match and count as handled with nothing to run.
        if (const smart_ptr<I_SqlNode>& statement = mArrayOfStatements->get_ItemAt(i))
            statement->PreprocessSql(environment);
    }
    if (mOthersStatement)
        mOthersStatement->PreprocessSql(environment);
}

bool Node_EcxeptionWhen::Lists(const ErrorCodeName_List& codes, uint32_t code)
{
    // A second preparation appends the codes again after the first ones; the names
    // say how many belong to the list.
    const uint32_t count = codes.get_Names()->get_Count();
    // The second bound covers a list whose codes have not been appended yet: the loop ends at once
    // and nothing matches. With 2 names prepared twice there are 4 codes, and only items 1 and 2
    // are compared.
    for (uint32_t j = 1; j <= count && j <= codes.get_Codes()->get_Count(); ++j)
        if (codes.get_Codes()->get_ItemAt(j) == code)
            return true;
    return false;
}

void Node_EcxeptionWhen::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    mIsHandled = false;
    // The local copy keeps the comparison the same for every branch, whatever the statements run
    // below do to the member.
    const uint32_t code = mErrorCode;
    for (uint32_t i = 1; i <= mArrayOfErrorCodeLists->get_Count(); ++i)
    {
        if (!Lists(*mArrayOfErrorCodeLists->get_ItemAt(i), code))
            continue;
        // Set before the statement runs, so the flag is already true if the statement throws.
        mIsHandled = true;
        if (const smart_ptr<I_SqlNode>& statement = mArrayOfStatements->get_ItemAt(i))
            statement->ExecuteSql(environment, explain);
    }
    if (!mIsHandled && mOthersStatement)
    {
        mIsHandled = true;
        mOthersStatement->ExecuteSql(environment, explain);
    }
    mErrorCode = 0;
}

void Node_EcxeptionWhen::Dump(I_OStream& stream)
{
    print(stream, "Ecxeptons Catch Block");
    stream.IndentRight();
    for (uint32_t i = 1; i <= mArrayOfErrorCodeLists->get_Count(); ++i)
    {
        print(stream, "when");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mArrayOfErrorCodeLists->get_ItemAt(i)));
        stream.IndentLeft();
        print(stream, "then");
        stream.IndentRight();
        PrintStatement(stream, mArrayOfStatements->get_ItemAt(i));
        stream.IndentLeft();
    }
    if (mOthersStatement)
    {
        print(stream, "OTHERS");
        PrintStatement(stream, mOthersStatement);
    }
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
