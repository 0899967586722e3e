/*
 * Runs two queries and combines their results into one table for UNION, EXCEPT and INTERSECT.
 * Preparation gives each operand an environment of its own; execution runs left then right, lets
 * the virtual DoAction fill a temporary table, and lays an indirect table over it that carries the
 * statement's ORDER BY and LIMIT. The final cursor takes ownership of the temporary table and of
 * both operand cursors. Preparation must precede execution, and the left operand alone decides the
 * column count and select list.
 */
#include "engine/sql/query/Node_RelationalAlgebra.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/sql/frontend/ConvertToMaterialTable.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_Select.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "engine/sql/query/SetOperationBuilders.h"
#include "engine/sql/query/ViewColumnNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalFunc = 0x99515;
// Up to this many operand records together the combined table lives in RAM.
constexpr uint32_t kMaxRamRecords = 1000;
// The result table keeps its own selection of the combined table's records.
constexpr uint32_t kStorageOverTable = 4;

uint32_t RecordsOf(const smart_ptr<I_Cursor>& cursor)
{
    // A missing cursor counts as 0 records here; InputOf is what reports it.
    return cursor ? cursor->get_RecordCount() : 0;
}

// The table a builder reads: the cursor's own table. A query that left no cursor
// fails here rather than combining nothing.
smart_ptr<I_Table> InputOf(const smart_ptr<I_Cursor>& cursor)
{
    const smart_ptr<I_Table> table = cursor ? cursor->get_Table() : nullptr;
    if (!table)
        throw xInternalError(kErrInternalFunc, "Node_RelationalAlgebra::ExecuteSql");
    return table;
}

// Runs the operand in its own environment and takes the cursor it left there. The
// names that a WITH or view column list imposes go to the left operand only: the
// combined result takes its columns from the left input.
smart_ptr<I_Cursor> RunOperand(Node_QueryExpr& operand, SqlEnvironment& own, const SqlEnvironment& statement,
                               bool takesColumnNames)
{
    // A run from the plan pool brings new bound values.
    own.mBoundValues = statement.mBoundValues;
    // Cleared first, so that an operand that leaves no cursor yields null and not the result of an
    // earlier run.
    own.mCursor = nullptr;
    own.mViewColumnNames = takesColumnNames ? statement.mViewColumnNames : nullptr;
    try
    {
        operand.ExecuteSql(own, nullptr);
    }
    catch (...)
    {
        // The operand's environment outlives this run, so the names must not stay in it after a
        // failure either.
        own.mViewColumnNames = nullptr;
        throw;
    }
    own.mViewColumnNames = nullptr;
    smart_ptr<I_Cursor> cursor = own.mCursor;
    // The environment gives up its reference, leaving the result cursor to decide how long the
    // operand's cursor lives.
    own.mCursor = nullptr;
    return cursor;
}

} // namespace

Node_RelationalAlgebra::Node_RelationalAlgebra(const smart_ptr<Node_QueryExpr>& left,
                                               const smart_ptr<Node_QueryExpr>& right, bool all)
    : mLeft(left), mRight(right), mAll(all)
{
}

Node_RelationalAlgebra::~Node_RelationalAlgebra()
{
    // The node owns both environments through raw pointers, so they are freed here and before each
    // new preparation.
    delete mLeftEnvironment;
    delete mRightEnvironment;
}

void Node_RelationalAlgebra::PreprocessSql(SqlEnvironment& environment)
{
    // Set before the operand environments are built from this one, so that it is already in place
    // when they are constructed.
    environment.mIsSetOperation = true;
    delete mLeftEnvironment;
    // Nulled after the delete: if building a new environment throws, the destructor must not free
    // the old one again.
    mLeftEnvironment = nullptr;
    delete mRightEnvironment;
    mRightEnvironment = nullptr;
    mLeftEnvironment = new SqlEnvironment(environment);
    // The operands are not to be sorted themselves; the order is applied once, to the combined
    // table, in ExecuteSql.
    mLeftEnvironment->mNoOrdering = true;
    mRightEnvironment = new SqlEnvironment(environment);
    mRightEnvironment->mNoOrdering = true;
    mLeft->PreprocessSql(*mLeftEnvironment);
    mRight->PreprocessSql(*mRightEnvironment);
}

void Node_RelationalAlgebra::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    if (!mLeftEnvironment || !mRightEnvironment)
        throw xInternalError(kErrInternalFunc, "Node_RelationalAlgebra::ExecuteSql");
    const smart_ptr<I_Cursor> left = RunOperand(*mLeft, *mLeftEnvironment, environment, true);
    const smart_ptr<I_Cursor> right = RunOperand(*mRight, *mRightEnvironment, environment, false);

    // The sum is taken before combining, so it only estimates the result's size: 600 and 400
    // records give 1000 and stay in RAM, 600 and 401 go to disk, even when an INTERSECT then keeps
    // just a few.
    const uint32_t records = RecordsOf(left) + RecordsOf(right);
    const smart_ptr<I_Database> database = StatementDatabase(environment);
    const smart_ptr<I_Table> combined = database->CreateTable(
        String(), kTblResultTable, records <= kMaxRamRecords ? kStorage_RAM : kStorage_Disk, 1);
    const smart_ptr<I_TableEx> combinedEx(dynamic_cast<I_TableEx*>(combined.get()));
    smart_ptr<Cursor> cursor;
    try
    {
        // Checked inside the try block, so that the table just created is dropped on this path
        // too.
        if (!combinedEx)
            throw xInternalError(kErrInternalFunc, "Node_RelationalAlgebra::ExecuteSql");
        DoAction(left, right, combined);
        const smart_ptr<Table_Indirect> result(new Table_Indirect(combinedEx, nullptr, 0, kStorageOverTable, nullptr));
        // Has to follow DoAction: nothing before that call gives the combined table any fields to
        // take over.
        result->AppendAllOriginalFields();
        result->put_Where(nullptr, nullptr);
        // The statement's ORDER BY names waited for the left operand's select list,
        // which its run has just prepared; a set operation has no source tables of
        // its own to look further in.
        if (environment.mOrderByAtRun && !environment.mNoOrdering)
            environment.mSortOrder = environment.mOrderByAtRun->SortOrderOfRun(environment);
        Do_OrderBy_Limit(environment, *result);
        // Location and direction are the statement's, but no lock is asked for: the cursor reads a
        // temporary table made for this run.
        cursor = new Cursor(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), smart_ptr<I_TableEx>(result.get()),
                            environment.mCursorLocation, kLockType_None, environment.mCursorDirection);
    }
    catch (...)
    {
        // No cursor owns the combined table yet, so it must be dropped here. Unwinding has already
        // released the indirect table built over it.
        if (combined)
            database->DropTable(combined);
        throw;
    }
    // From here on the cursor answers for the combined table, which the catch block above no
    // longer covers.
    cursor->put_OwnsTable(combined);
    // The operand cursors are handed over as well, so they live as long as the result. The three
    // set operations have already refused a null one through InputOf; the tests matter for a
    // DoAction that does not look at its inputs.
    if (left)
        cursor->put_OwnsCursor(left);
    if (right)
        cursor->put_OwnsCursor(right);
    environment.mCursor = smart_ptr<I_Cursor>(cursor.get());
    mCursor = environment.mCursor;
}

uint32_t Node_RelationalAlgebra::get_ColumnCount()
{
    return mLeft->get_ColumnCount();
}

smart_ptr<Node_SelectList> Node_RelationalAlgebra::get_SelectList()
{
    return mLeft->get_SelectList();
}

// The default adds nothing to the combined table; each set operation overrides it with its own
// builder.
void Node_RelationalAlgebra::DoAction(const smart_ptr<I_Cursor>&, const smart_ptr<I_Cursor>&, const smart_ptr<I_Table>&)
{
}

void Node_RelationalAlgebra::DumpOperation(I_OStream& stream, const char* heading)
{
    print(stream, heading);
    stream.IndentRight();
    printIf(stream, mAll ? 1 : 0, "mAll");
    mLeft->Dump(stream);
    mRight->Dump(stream);
    stream.IndentLeft();
}

Node_QueryUnion::Node_QueryUnion(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right,
                                 bool all)
    : Node_RelationalAlgebra(left, right, all)
{
}

void Node_QueryUnion::DoAction(const smart_ptr<I_Cursor>& left, const smart_ptr<I_Cursor>& right,
                               const smart_ptr<I_Table>& result)
{
    // InputOf checks both operands before the builder starts. In SQL, 1, 1, 2 UNION ALL 2 gives 1,
    // 1, 2, 2, while plain UNION gives 1, 2.
    if (mAll)
        Create_Union_All(InputOf(left), InputOf(right), result);
    else
        Create_Union(InputOf(left), InputOf(right), result);
}

void Node_QueryUnion::Dump(I_OStream& stream)
{
    DumpOperation(stream, "QueryUnion");
}

Node_QueryExcept::Node_QueryExcept(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right,
                                   bool all)
    : Node_RelationalAlgebra(left, right, all)
{
}

void Node_QueryExcept::DoAction(const smart_ptr<I_Cursor>& left, const smart_ptr<I_Cursor>& right,
                                const smart_ptr<I_Table>& result)
{
    // Operand order matters here, unlike in a union: in SQL, 1, 1, 2 EXCEPT ALL 1 removes one
    // match and leaves 1, 2, while plain EXCEPT leaves only 2.
    if (mAll)
        Create_Except_All(InputOf(left), InputOf(right), result);
    else
        Create_Except(InputOf(left), InputOf(right), result);
}

void Node_QueryExcept::Dump(I_OStream& stream)
{
    DumpOperation(stream, "QueryExcept");
}

Node_QueryIntersect::Node_QueryIntersect(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right,
                                         bool all)
    : Node_RelationalAlgebra(left, right, all)
{
}

void Node_QueryIntersect::DoAction(const smart_ptr<I_Cursor>& left, const smart_ptr<I_Cursor>& right,
                                   const smart_ptr<I_Table>& result)
{
    // In SQL, ALL keeps a value as often as both sides have it: 1, 1, 2 with 1, 1, 3 gives 1, 1,
    // and without ALL a single 1.
    if (mAll)
        Create_Intersect_All(InputOf(left), InputOf(right), result);
    else
        Create_Intersect(InputOf(left), InputOf(right), result);
}

void Node_QueryIntersect::Dump(I_OStream& stream)
{
    DumpOperation(stream, "QueryIntersect");
}

} // namespace zsql
} // namespace qmx
