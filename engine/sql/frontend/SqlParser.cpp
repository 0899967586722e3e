/*
 * Turns SQL text into statement nodes and runs them in order. The three public runs meet in Run,
 * which gets environments from a pool worker and hands them to RunStatements; that step parses and
 * prepares only when the worker brought no plan, and then executes. Parsing goes from text to
 * tokens to a tree, which WalkTree turns into nodes. The scanner, parser and tree parser are
 * members shared by nested runs, so state that a walk needs is held or restored around it. Errors
 * of the statements come back to Run, which empties the plans before passing them on.
 */
#include "engine/sql/frontend/SqlParser.h"

#include "base/errors/QueryResult.h"
#include "base/errors/xZSQLException.h"
#include "base/io/I_Stream.h"
#include "base/text/Converters.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/sql/frontend/LocalConnection.h"
#include "engine/sql/frontend/ExecutionRun.h"
#include "engine/sql/routines/LoopExits.h"
#include "engine/sql/routines/Node_Return.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlFailure.h"
#include "engine/sql/frontend/St_SqlPool_Worker.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{
namespace zsql
{
namespace
{

constexpr uint32_t kErrCommandNotAllowed = 0x55502; // ERR_COMMAND_NOT_ALLOWED

// The bound values that the plan pool's worker sees for a run that may not use
// the pool: none.
const smart_ptr<ValueList> kNoValues;

// Each print writes one line.
const char kTreeLogSeparator[] = "=====================================================";

// A table looked for in a database that is not open is not found, as any other;
// its error says why, after the table's name, with code and class unchanged.
bool IsTableOfClosedDatabase(const xException& error, I_SqlDatabaseEx& database)
{
    // Both the code and the class must match, because the caller puts a new xTableError in place
    // of the error; another class with the same code passes as it is.
    if (error.get_ErrorCode() != ERR_TABLE_NOT_FOUND || !dynamic_cast<const xTableError*>(&error))
        return false;
    const smart_ptr<I_Database> base = database.get_BaseDatabase();
    return base && !base->get_IsOpen();
}

xTableError TableOfClosedDatabase(const xException& error)
{
    // For a table T the new parameter reads "T; the database is not open".
    String about = error.get_Param(1);
    about += "; the database is not open";
    return xTableError(ERR_TABLE_NOT_FOUND, about.c_str());
}

} // namespace

// The input, the token stream and the parser are each built on the one before, so their
// declaration order in the class matters. The parser keeps a pointer to mFactory, which is
// declared ahead of it and so outlives it.
SqlParser::SqlParser() : mInput(""), mTokens(mInput), mParser(mTokens)
{
    mParser.initializeASTFactory(mFactory);
    mParser.setASTFactory(&mFactory);
    // These two flags are static: making a parser sets them for all instances, from the value the
    // log switch has at that moment.
    ZSQL_Parser::print_error_to_console = gProduceTreeParserLog;
    ZSQL_TreeParser::print_error_to_console = gProduceTreeParserLog;
    const smart_ptr<I_OStream> log = gProduceTreeParserLog ? GetSqlTreeLog() : smart_ptr<I_OStream>();
    mParser.put_ErrorLog(log.get());
    mTreeParser.put_ErrorLog(log.get());
    SetConditionSource(&mSourceText, &mParser.get_ConditionSpans());
}

// Only the addresses are stored, so both objects must live as long as the tree parser may read
// them. The copies in mWalkSource and mWalkSpans are what WalkTree later restores.
void SqlParser::SetConditionSource(const std::string* source, const NodeSpans* conditionSpans)
{
    mWalkSource = source;
    mWalkSpans = conditionSpans;
    mTreeParser.put_ConditionSource(source, conditionSpans);
}

SqlParser::~SqlParser() = default;

void SqlParser::Parse_(I_SqlDatabaseEx*, const String& text)
{
    try
    {
        StFromUTF16 utf8(text, "UTF-8");
        // Reading the previous text to its end leaves the stream's end-of-file state set, and
        // str() does not reset it; without clear() the scanner would read nothing of the new text.
        mInput.clear();
        // Pointer and length are both given, so a zero character inside the text does not cut it
        // short.
        mSourceText = utf8.c_str() ? std::string(utf8.c_str(), static_cast<size_t>(utf8.length())) : std::string();
        mInput.str(mSourceText);
        // The token stream and the parser's input state may still hold the rest of an earlier
        // text, for instance after a syntax error halfway, so both start afresh before the rule
        // sql runs.
        mTokens.reset(mInput);
        mParser.getInputState()->reset();
        mParser.sql();
    }
    catch (...)
    {
        RethrowAsSqlFailure();
    }
}

StatementArrayPtr SqlParser::BuildStatements(I_SqlDatabaseEx& database)
{
    try
    {
        // Set for each walk, since one tree parser serves every database. The walk starts from
        // mWalkedTree, which WalkTree must have set before.
        mTreeParser.put_Database(database.get_BaseDatabaseEx().get());
        return mTreeParser.sql(mWalkedTree);
    }
    catch (...)
    {
        RethrowAsSqlFailure();
    }
}

// A hit does not move the entry, so the oldest parse is dropped first, however often it is used.
// When Parse_ throws, nothing has been added yet.
std::shared_ptr<const SqlParser::ParsedText> SqlParser::ParsedFor(I_SqlDatabaseEx& database, const String& text)
{
    for (const std::shared_ptr<const ParsedText>& kept : mKept)
    {
        if (kept->text.sameUnits(text))
            return kept;
    }
    Parse_(&database, text);
    // The results are taken out of the parser because the next Parse_, perhaps one of a nested
    // run, replaces them there.
    const std::shared_ptr<ParsedText> parsed(new ParsedText());
    parsed->text = text;
    parsed->source = mSourceText;
    parsed->tree = mParser.getAST();
    parsed->statementSpans = mParser.get_StatementSpans();
    parsed->conditionSpans = mParser.get_ConditionSpans();
    // The spans are positions in the UTF-8 source, so each statement is cut from those bytes and
    // then converted back, not cut from the UTF-16 text.
    for (const SourceSpan& span : parsed->statementSpans)
    {
        const std::string own = span.Of(parsed->source);
        parsed->statementTexts.push_back(String(own.data(), static_cast<int32_t>(own.size()), "UTF-8"));
    }
    // A text of 4096 units is kept, one of 4097 is not, though its caller still gets the parse.
    // With 16 entries kept, a new one first drops the entry at the front; a walk still using that
    // one holds its own shared pointer.
    if (text.length() <= kKeptTextUnits)
    {
        if (mKept.size() == kKeptTrees)
            mKept.erase(mKept.begin());
        mKept.push_back(parsed);
    }
    return parsed;
}

StatementArrayPtr SqlParser::WalkTree(I_SqlDatabaseEx& database, const antlr::RefAST& tree, const std::string& source,
                                      const NodeSpans& conditionSpans)
{
    // A walk inside this one (a nested run) leaves the outer walk's tree and text.
    struct Restore
    {
        SqlParser& parser;
        antlr::RefAST tree;
        const std::string* source;
        const NodeSpans* conditionSpans;
        ~Restore()
        {
            // Being in a destructor, this also runs when the walk throws, so a failed nested walk
            // leaves the outer one intact.
            parser.mWalkedTree = tree;
            parser.SetConditionSource(source, conditionSpans);
        }
    } restore{*this, mWalkedTree, mWalkSource, mWalkSpans};
    // The guard has copied the outer values by now; assigning before it was built would lose them.
    mWalkedTree = tree;
    SetConditionSource(&source, &conditionSpans);
    return BuildStatements(database);
}

void SqlParser::ParseCommand(I_SqlDatabaseEx& database, const String& text, const smart_ptr<ValueList>& values,
                             SqlEnvironmentArray& environments)
{
    // Held for the walk: a nested run may push this text out of the kept ones.
    const std::shared_ptr<const ParsedText> parsed = ParsedFor(database, text);
    const StatementArrayPtr statements = WalkTree(database, parsed->tree, parsed->source, parsed->conditionSpans);
    // An empty list counts as no list, so the environments see either null or at least one value.
    const smart_ptr<ValueList> bound = values && values->get_Count() > 0 ? values : smart_ptr<ValueList>();
    const uint32_t count = statements ? statements->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        // The texts are the parse's own, shared: the batch's units are those of
        // `text`, and neither changes while the parse is held.
        SqlEnvironment* environment = new SqlEnvironment(smart_ptr<I_SqlDatabaseEx>(&database),
                                                         SqlEnvironment::SharedText(parsed, &parsed->text), bound);
        environment->mNode = statements->get_ItemAt(i);
        // Texts and statements are matched by position: statement 2 takes statementTexts[1]. The
        // check covers a parse with fewer spans than nodes.
        if (i <= parsed->statementTexts.size())
            environment->mStatementText = SqlEnvironment::SharedText(parsed, &parsed->statementTexts[i - 1]);
        environments.AddItem(environment);
        Debug_PrintTree(text, *environment);
    }
}

// Neither looks among the kept trees nor adds to them. All statements of the text are parsed and
// built, but only the first node outlives the call.
smart_ptr<I_SqlNode> SqlParser::ParseSingleCommand(I_SqlDatabaseEx& database, const String& text)
{
    Parse_(&database, text);
    const StatementArrayPtr statements = WalkTree(database, mParser.getAST(), mSourceText, mParser.get_ConditionSpans());
    return statements && statements->get_Count() > 0 ? statements->get_ItemAt(1) : nullptr;
}

void SqlParser::PreprocessCommand(SqlEnvironment& environment)
{
    // Must come before the next line, which dereferences mNode.
    environment.ParsedInvariant();
    environment.mNode->PreprocessSql(environment);
}

void SqlParser::ProceedCommand(SqlEnvironment& environment)
{
    // Stays null outside tuning mode, and ExecuteSql is then given the null pointer.
    smart_ptr<Node_Explain> explain;
    if (gTunesMode != 0)
    {
        explain = new Node_Explain();
        explain->mKind = String("SQL QUERY");
        explain->mStartTime = GetMiliseconds();
    }
    try
    {
        environment.ParsedInvariant();
        // Lives just as long as the execution: when the statement throws, it is destroyed before a
        // handler below runs.
        const ExecutionRun run;
        environment.mNode->ExecuteSql(environment, explain);
    }
    catch (const xLeaveIssued&)
    {
        // LEAVE, ITERATE and RETURN travel as exceptions. One that gets this far met nothing
        // inside the statement to catch it, so it becomes an ordinary SQL error.
        throw xZSQL_Semantic(kErrCommandNotAllowed, "LEAVE");
    }
    catch (const xIterateIssued&)
    {
        throw xZSQL_Semantic(kErrCommandNotAllowed, "ITERATE");
    }
    catch (const xReturnIssued&)
    {
        throw xZSQL_Semantic(kErrCommandNotAllowed, "RETURN");
    }
    // Reached only when the statement succeeded; a failing one writes no timing.
    if (explain)
    {
        explain->mEndTime = GetMiliseconds();
        if (const smart_ptr<I_OStream> log = GetTunesLog())
            explain->Dump(*log);
    }
}

void SqlParser::Debug_PrintTree(const String& text, SqlEnvironment& environment)
{
    if (!gProduceTreeParserLog)
        return;
    const smart_ptr<I_OStream> log = GetSqlTreeLog();
    if (!log)
        return;
    print(*log, kTreeLogSeparator);
    print(*log, text);
    const smart_ptr<I_Node> tree(environment.mNode);
    if (tree)
        tree->Dump(*log);
    else
        print(*log, "No tree produced");
    // Trees are printed before the first statement is prepared, so after the flush they are in the
    // log even if a later step fails.
    log->Flush();
}

smart_ptr<I_Cursor> SqlParser::SqlSelect(I_SqlDatabaseEx& database, const String& text, ECursorLocation location,
                                         ELockType lock, ECursorDirection direction, const smart_ptr<ValueList>& values)
{
    const CursorOptions options{location, lock, direction};
    RunResult result;
    Run(RunKind::kSelect, database, text, &options, values, result);
    return result.cursor;
}

smart_ptr<QueryResult> SqlParser::SqlQuery(I_SqlDatabaseEx& database, const String& text, ECursorLocation location,
                                           ELockType lock, ECursorDirection direction,
                                           const smart_ptr<ValueList>& values)
{
    // Returns before Run, so an empty text does not even change the active database.
    if (text.length() == 0)
        return nullptr;
    const CursorOptions options{location, lock, direction};
    RunResult result;
    // Must exist before Run, since RunStatements writes flags into it after each statement.
    result.query = new QueryResult();
    Run(RunKind::kQuery, database, text, &options, values, result);
    return result.query;
}

uint32_t SqlParser::SqlExecute(I_SqlDatabaseEx& database, const String& text, const smart_ptr<ValueList>& values)
{
    RunResult result;
    // The null options leave the cursor settings of the environments alone and make the run count
    // as one that locks nothing.
    Run(RunKind::kExecute, database, text, nullptr, values, result);
    return result.sum;
}

bool SqlParser::LocksRecords(const CursorOptions* options)
{
    // kLockType_ReadOnly counts as locking here, just like kLockType_Exclusive.
    return options && (options->lock == kLockType_ReadOnly || options->lock == kLockType_Exclusive);
}

bool SqlParser::KeepsQueries(RunKind kind, const CursorOptions* options)
{
    // The tree log prints the statements of every parse.
    return kind != RunKind::kExecute && options && !gProduceTreeParserLog && !LocksRecords(options);
}

void SqlParser::Run(RunKind kind, I_SqlDatabaseEx& database, const String& text, const CursorOptions* options,
                    const smart_ptr<ValueList>& values, RunResult& result)
{
    // RunStatements reads the active database back from this connection after a statement switches
    // it.
    GetLocalConnection()->put_ActiveDatabase(smart_ptr<I_SqlDatabase>(static_cast<I_SqlDatabase*>(&database)));
    // The locks a cursor takes when it is made end with the host's cursor only when
    // nothing else holds it; the statements of a kept plan hold the cursors of their
    // run until it runs again (the query's, each subquery's and derived table's). So
    // a locking run's statements go with the run: the worker, given no values,
    // neither takes a plan nor keeps one.
    const smart_ptr<ValueList>& poolValues = LocksRecords(options) ? kNoValues : values;
    // Only the worker gets poolValues. RunStatements receives the real values, so a locking run
    // still binds its parameters.
    St_SqlPool_Worker worker(database, text, poolValues, KeepsQueries(kind, options));
    const smart_ptr<SqlEnvironmentArray> environments = worker.GetArrayOfSqlEnvironments();
    try
    {
        // The inner handler translates first, so the outer xException handler also sees translated
        // failures of libraries. What is still no xException only empties the plans.
        try
        {
            RunStatements(kind, worker.GetIsPoolInvolved(), database, text, options, values, *environments, result);
        }
        catch (...)
        {
            RethrowAsSqlFailure();
        }
    }
    catch (const xException& error)
    {
        const auto fail = [&](const xException& thrown)
        {
            // The array is empty when the parse failed, and then no error variables are set.
            if (environments->get_Count() > 0)
                SetErrorInfo(*environments->get_ItemAt(1), thrown);
            worker.InvalidateAllPlans();
        };
        if (IsTableOfClosedDatabase(error, database))
        {
            const xTableError told = TableOfClosedDatabase(error);
            fail(told);
            // Throws the replacement; a bare throw here would send on the original error.
            throw told;
        }
        fail(error);
        throw;
    }
    catch (...)
    {
        worker.InvalidateAllPlans();
        throw;
    }
    // A statement that changed the schema leaves no plan behind it.
    for (uint32_t i = 1; i <= environments->get_Count(); ++i)
    {
        // Tests bit 0 alone, so flags of 1 and 3 both match. One such statement is enough, as the
        // pool is emptied as a whole. Failed runs do not get here; their handlers have emptied the
        // plans.
        if (environments->get_ItemAt(i)->mQueryFlags & 1)
        {
            database.get_PlansPool()->InvalidateAllPlans();
            worker.InvalidateAllPlans();
            break;
        }
    }
}

void SqlParser::RunStatements(RunKind kind, bool pooled, I_SqlDatabaseEx& database, const String& text,
                              const CursorOptions* options, const smart_ptr<ValueList>& values,
                              SqlEnvironmentArray& environments, RunResult& result)
{
    // Environments from the pool hold statements already parsed and prepared, so both steps are
    // skipped for them.
    if (!pooled)
        ParseCommand(database, text, values, environments);
    const uint32_t count = environments.get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        SqlEnvironment& environment = *environments.get_ItemAt(i);
        // Set before preparation and execution, and again on pooled environments, which may carry
        // the options of an earlier run.
        if (options)
        {
            environment.mCursorLocation = options->location;
            environment.mLockType = options->lock;
            environment.mCursorDirection = options->direction;
        }
        // Preparation happens just before execution, not for the whole batch up front, so
        // statement 2 is prepared against the schema that statement 1 left.
        if (!pooled)
            PreprocessCommand(environment);
        ProceedCommand(environment);
        // The later environments were made over the old database. If statement 2 of 4 switches,
        // statements 3 and 4 are moved to the new one.
        if (environment.mDatabaseSwitched)
        {
            const smart_ptr<I_SqlDatabaseEx> active(GetLocalConnection()->get_ActiveDatabase());
            for (uint32_t j = i + 1; j <= count; ++j)
                environments.get_ItemAt(j)->put_Database(active);
        }
        switch (kind)
        {
        case RunKind::kSelect:
            CountInStatistics(environment.mDatabase, Db_Statistics::kSelect);
            if (i == count)
                result.cursor = environment.mCursor;
            break;
        case RunKind::kQuery:
            CountInStatistics(environment.mDatabase,
                              environment.mCursor ? Db_Statistics::kSelect : Db_Statistics::kExecute);
            result.sum += environment.mAffectedRecords;
            result.query->SetFlags(static_cast<EQueryFlags>(environment.mQueryFlags));
            break;
        case RunKind::kExecute:
            result.sum += environment.mAffectedRecords;
            // An execute answers with a count only, so the cursor is let go at once and does not
            // stay with a kept plan.
            environment.mCursor = nullptr;
            // A plan kept for the next run keeps the tables it resolved; the worker
            // gives it that run's values.
            environment.mBoundValues = nullptr;
            if (!values || values->get_Count() == 0)
                environment.mTables = nullptr;
            if (!pooled)
                CountInStatistics(environment.mDatabase, Db_Statistics::kExecute);
            break;
        }
    }
    // Counts of 2 and 3 with no cursor at the end give 5. If the last statement has a cursor, that
    // is the answer and the sum is dropped; if it has mXNode set, neither is stored here.
    if (kind == RunKind::kQuery)
    {
        SqlEnvironment* last = count > 0 ? environments.get_ItemAt(count) : nullptr;
        if (!last)
            result.query->put_AsULong(0);
        else if (!last->mXNode)
        {
            if (last->mCursor)
                result.query->put_AsCursor(last->mCursor);
            else
                result.query->put_AsULong(result.sum);
        }
    }
}

} // namespace zsql
} // namespace qmx
