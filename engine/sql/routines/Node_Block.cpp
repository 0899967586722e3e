/*
 * Runs a list of statements in order, each in an environment made for it during preparation, and
 * routes LEAVE, ITERATE and errors. Preparation builds mEnvironments, where position i belongs to
 * statement i and the handler's environment comes last; execution relies on those positions.
 * DECLAREs add to the definitions while preparation is under way, so later statements find them.
 * Results flow back when a statement's environment is folded into the caller's.
 */
#include "engine/sql/routines/Node_Block.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Variables.h"
#include "engine/sql/frontend/ExecutionRun.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/routines/LoopExits.h"
#include "engine/sql/routines/Node_EcxeptionWhen.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTooFewValues = 0x21501;           // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502;          // ERR_TOO_MUCH_VALUES
constexpr uint32_t kErrCommandNotAllowed = 0x55502;      // ERR_COMMAND_NOT_ALLOWED
constexpr uint32_t kErrInternalError = 0x99000;          // ERR_INTERNAL_ERROR
constexpr uint32_t kErrParamNameAlreadyExists = 0x93501; // ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS
constexpr uint32_t kDefinitionsRoom = 10;

[[noreturn]] void RefuseName(const String& name)
{
    throw xZelkovaError(kErrParamNameAlreadyExists, name.c_str());
}

// Appends to `to` every object of `from` that it does not hold yet, in order.
void MergeUsedObjects(SqlEnvironment::UsedObjectList& to, const SqlEnvironment::UsedObjectList& from)
{
    // Positions count from 1, so 0 from FindIndex means not found. With A and B in `to` and B and
    // C in `from`, C alone is appended.
    for (uint32_t i = 1; i <= from.get_Count(); ++i)
        if (to.FindIndex(from.get_ItemAt(i)) == 0)
            to.AddItem(from.get_ItemAt(i));
}

} // namespace

Node_Block::Node_Block() = default;

// The environments go before the statements they served.
Node_Block::~Node_Block()
{
    mEnvironments = nullptr;
}

void Node_Block::put_ArrayOfStatements(const smart_ptr<SqlStatementArray>& statements)
{
    mStatements = statements;
}

void Node_Block::put_ExceptionWhen(const smart_ptr<Node_EcxeptionWhen>& handler)
{
    mExceptionWhen = handler;
}

void Node_Block::put_ArgumentDeclarations(const smart_ptr<ParameterDefArray>& arguments)
{
    if (!arguments)
        return;
    CheckArrayForUniqueNames(arguments);
    // Replaces the whole definitions array, so this must happen before a DECLARE adds a variable.
    // The arguments then hold positions 1 to mArgumentCount, which binding and preparation count
    // on.
    mDefinitions = arguments;
    mArgumentCount = arguments->get_Count();
}

void Node_Block::put_ArgumentDefinitions(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>>& arguments)
{
    if (mArgumentCount == 0)
        return;
    // A null array counts as no arguments given and is refused as too few when the routine
    // declares some.
    const uint32_t given = arguments ? arguments->get_Count() : 0;
    if (given < mArgumentCount)
        throw xCardinalitySQLError(kErrTooFewValues);
    if (given > mArgumentCount)
        throw xCardinalitySQLError(kErrTooMuchValues);
    for (uint32_t i = 1; i <= mArgumentCount; ++i)
        mDefinitions->get_ItemAt(i)->Assign(arguments->get_ItemAt(i));
}

void Node_Block::put_VariableDefinition(const smart_ptr<ENode_ParameterDef>& definition)
{
    if (mDefinitions)
    {
        CheckParamForUniqueNames(mDefinitions, definition);
        mDefinitions->AddItem(definition);
        return;
    }
    // The array is made on the first DECLARE of a block without arguments; a lone first entry
    // needs no check for a duplicate name.
    mDefinitions = new ParameterDefArray(kDefinitionsRoom, true);
    mDefinitions->AddItem(definition);
}

void Node_Block::put_CursorDefinition(const CursorDef& definition)
{
    if (mCursorDefinitions)
        CheckCursorDefForUniqueNames(mCursorDefinitions, definition);
    else
        mCursorDefinitions = new CursorDefArray(kDefinitionsRoom, true);
    mCursorDefinitions->AddItem(definition);
}

SqlEnvironment* Node_Block::get_LastEnvironmentInThisBlock() const
{
    if (!mEnvironments || mEnvironments->get_Count() == 0)
        return nullptr;
    return mEnvironments->get_ItemAt(mEnvironments->get_Count());
}

void Node_Block::InitEnvironment(SqlEnvironment& environment) const
{
    // Links the arrays as they stand now. An environment linked while one of them is still null
    // does not gain it when a later DECLARE creates it.
    environment.mDeclaredParams = mDefinitions;
    environment.mCursorDefs = mCursorDefinitions;
    if (!mUpperBlock)
        return;
    // The upper block is preparing the statement that holds this block: its last
    // environment is that statement's.
    SqlEnvironment* const upper = mUpperBlock->get_LastEnvironmentInThisBlock();
    environment.mParent = upper;
    // Get_CursorDef follows this link outward, which is how a statement here finds the cursors of
    // enclosing blocks.
    environment.mParentEnvironment = upper;
}

void Node_Block::InitStatement(SqlEnvironment& environment, const smart_ptr<I_SqlNode>& statement)
{
    SqlEnvironment* const own = new SqlEnvironment(environment);
    // Added before the statement is prepared, because a block nested in that statement asks for
    // the last environment here to find its parent. Added later, it would get the previous
    // statement's, or null for the first one.
    mEnvironments->AddItem(own);
    InitEnvironment(*own);
    statement->PreprocessSql(*own);
    if (I_BlockDeclaration* declaration = dynamic_cast<I_BlockDeclaration*>(statement.get()))
        declaration->DeclareIn(*this);
    MergeUsedObjects(*environment.mUsedObjects, *own->mUsedObjects);
}

void Node_Block::PreprocessBlockBody(SqlEnvironment& environment)
{
    const uint32_t count = mStatements ? mStatements->get_Count() : 0;
    // One place more than the statements, for the handler: three statements and a handler use
    // positions 1 to 4.
    mEnvironments = new EnvironmentArray(count + 1, true);
    for (uint32_t i = 1; i <= count; ++i)
        InitStatement(environment, mStatements->get_ItemAt(i));
    // The handler has to be prepared last: RunStatement fetches its environment as the last one of
    // the block, and by now the block's declarations are registered.
    if (mExceptionWhen)
        InitStatement(environment, smart_ptr<I_SqlNode>(mExceptionWhen));
}

void Node_Block::PreprocessSql(SqlEnvironment& environment)
{
    // Stops at mArgumentCount because variables added by DECLARE follow the arguments in the same
    // array.
    for (uint32_t i = 1; i <= mArgumentCount; ++i)
        mDefinitions->get_ItemAt(i)->Preprocess(&environment);
    PreprocessBlockBody(environment);
}

bool Node_Block::EndsOnLeave() const
{
    // A LEAVE inside an IF branch passes through the branch, which is not real, and ends the BEGIN
    // ... END around it if that one is outermost. A real block directly inside a loop body passes
    // it on, since its upper block is not real.
    return mIsRealBlock && (!mUpperBlock || mUpperBlock->mIsRealBlock);
}

bool Node_Block::RunStatement(uint32_t index, SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain)
{
    SqlEnvironment& own = *mEnvironments->get_ItemAt(index);
    // The environment is reused by later executions and a nested block adds to this count. Without
    // the reset, a nested block changing 3 records per run would report 6 on its second run.
    own.mAffectedRecords = 0;
    own.mQueryText = environment.mQueryText;
    try
    {
        const ExecutionRun run;
        mStatements->get_ItemAt(index)->ExecuteSql(own, explain);
    }
    catch (const xLeaveIssued&)
    {
        if (EndsOnLeave())
            return false;
        throw;
    }
    catch (const xIterateIssued&)
    {
        if (mIsRealBlock)
            throw xZSQL_Semantic(kErrCommandNotAllowed, "ITERATE");
        throw;
    }
    catch (const xException& error)
    {
        // The error is recorded in the caller's environment even when this block has no handler
        // and the error just travels on.
        SetErrorInfo(environment, error);
        if (!mExceptionWhen)
            throw;
        mExceptionWhen->put_ErrorCode(error.get_ErrorCode());
        // The run object of the try body is already destroyed here, so the handler gets one of its
        // own. An error thrown by the handler itself leaves this method in place of the first one.
        const ExecutionRun run;
        mExceptionWhen->ExecuteSql(*get_LastEnvironmentInThisBlock(), explain);
        if (mExceptionWhen->get_IsHandled())
            return false;
        // Rethrows the original error, not a copy, so an enclosing block can still catch it by its
        // own type.
        throw;
    }
    // The cursor is replaced while the count is added up: after statements that change 2 and 3
    // records the caller's count has grown by 5, but the cursor is the last statement's, even if
    // that is null.
    environment.mCursor = own.mCursor;
    environment.mAffectedRecords += own.mAffectedRecords;
    if (own.mQueryFlags != 0)
        environment.mQueryFlags |= own.mQueryFlags;
    return true;
}

void Node_Block::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    const uint32_t count = mStatements ? mStatements->get_Count() : 0;
    if (count == 0)
        return;
    // Tests for fewer rather than unequal, because a block with a handler holds one environment
    // more than it has statements.
    if (!mEnvironments || mEnvironments->get_Count() < count)
        throw xInternalError(kErrInternalError);
    // False stands for a LEAVE that ends here and also for a handled error. Both skip the
    // remaining statements and return normally, so an enclosing block carries on with its next
    // statement.
    for (uint32_t i = 1; i <= count; ++i)
        if (!RunStatement(i, environment, explain))
            return;
}

void Node_Block::Dump(I_OStream& stream)
{
    print(stream, "Begin .. END Block");
    stream.IndentRight();
    if (!mIsRealBlock)
        print(stream, "not real begin end block");
    print(stream, mUpperBlock ? "have upper block" : "no upper block");
    if (mDefinitions)
        for (uint32_t i = 1; i <= mDefinitions->get_Count(); ++i)
            print(stream, smart_ptr<I_Node>(mDefinitions->get_ItemAt(i)));
    if (mStatements)
        for (uint32_t i = 1; i <= mStatements->get_Count(); ++i)
            print(stream, smart_ptr<I_Node>(mStatements->get_ItemAt(i)));
    if (mExceptionWhen)
        mExceptionWhen->Dump(stream);
    stream.IndentLeft();
}

void CheckArrayForUniqueNames(const smart_ptr<ParameterDefArray>& definitions)
{
    const uint32_t count = definitions->get_Count();
    // Compares each pair once: for three definitions 1-2, 1-3 and 2-3. An empty or one-item list
    // never enters the loop.
    for (uint32_t i = 1; i < count; ++i)
        for (uint32_t j = i + 1; j <= count; ++j)
            if (definitions->get_ItemAt(i)->get_Name() == definitions->get_ItemAt(j)->get_Name())
                RefuseName(definitions->get_ItemAt(i)->get_Name());
}

void CheckCursorDefForUniqueNames(const smart_ptr<Node_Block::CursorDefArray>& definitions, const CursorDef& definition)
{
    for (uint32_t i = 1; i <= definitions->get_Count(); ++i)
        if (definitions->get_ItemAt(i).mName == definition.mName)
            RefuseName(definition.mName);
}

} // namespace zsql
} // namespace qmx
