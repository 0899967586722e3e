// qmx::zsql::SqlParser: the statement parser that the SQL front end keeps in its pool
// (an AST factory, the scanner's token stream, ZSQL_Parser and ZSQL_TreeParser,
// reused for every text by one caller at a time) and the statement runner over it.
//
// A run parses the whole batch into one statement node per statement before the
// first statement is prepared; from then on preparation and execution may parse
// again through this same parser (views, routines, nested SQL), since nothing of
// the running batch stays in it. Every environment of a batch carries the whole
// batch text and the same bound values; parameter markers count afresh in each
// statement.
//
// The runs keep the trees of the last few texts they parsed (kKeptTrees, each text
// of at most kKeptTextUnits units): a run of a text kept there walks its tree again
// instead of scanning and parsing it. A tree depends on nothing but the text's
// exact units and no walk changes it, so the statement nodes, their preparation and
// every answer are those of a fresh parse; a text that failed to parse is never
// kept.
//
// A SELECT or a query run (not an execute) of a text of queries without bound
// values, for cursors that lock nothing, keeps its prepared statements in the plan
// pool for the next run of the same text, as a run with bound values does
// (St_SqlPool_Worker). A run for cursors that lock their records neither takes
// nor leaves a plan, with bound values too: a kept plan's statements would hold
// the cursors of the run, and so its locks, beyond the host's cursor.
//
// Errors: a syntax error, of the parser or of the tree walk, is xZSQLException
// 0x71000 ERR_SQL_PARSER_ERROR and leaves the error variables alone; a later error
// sets them from the batch's first environment and passes on unchanged, one of a
// library below as RethrowAsSqlFailure translates it. Statements already run stay
// done.
#pragma once

#include <antlr/ASTFactory.hpp>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlPlan.h"
#include "engine/sql/grammar/SourceSpan.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

namespace qmx
{
namespace zsql
{
class I_SqlDatabaseEx;
class SqlEnvironment;

class SqlParser : public noncopyable
{
public:
    // With gProduceTreeParserLog set the recognisers report their errors to the
    // console and to the tree log; otherwise nowhere.
    SqlParser();
    virtual ~SqlParser();

    // ---- Runs ----
    // The last statement's cursor, or null.
    smart_ptr<I_Cursor> SqlSelect(I_SqlDatabaseEx& database, const String& text, ECursorLocation location,
                                  ELockType lock, ECursorDirection direction, const smart_ptr<ValueList>& values);
    // The last statement's cursor, or the sum of the counts; null for an empty text
    // (nothing is parsed then).
    smart_ptr<QueryResult> SqlQuery(I_SqlDatabaseEx& database, const String& text, ECursorLocation location,
                                    ELockType lock, ECursorDirection direction, const smart_ptr<ValueList>& values);
    // The sum of the statements' affected counts.
    uint32_t SqlExecute(I_SqlDatabaseEx& database, const String& text, const smart_ptr<ValueList>& values);

    // ---- Steps ----
    // Scans and parses the whole text; the tree is then the parser's AST. Failures
    // leave as RethrowAsSqlFailure gives them: every recognition or scanner failure
    // is xZSQLException 0x71000 ERR_SQL_PARSER_ERROR with the runtime's text of it.
    void Parse_(I_SqlDatabaseEx* database, const String& text);
    // Appends one new environment per statement of the text to `environments`, each
    // over the database, the whole text, the statement's own text and the values,
    // and logs its tree.
    void ParseCommand(I_SqlDatabaseEx& database, const String& text, const smart_ptr<ValueList>& values,
                      SqlEnvironmentArray& environments);
    // The first statement's node, or null; no environment, no tree log.
    smart_ptr<I_SqlNode> ParseSingleCommand(I_SqlDatabaseEx& database, const String& text);
    // xInternalError 0x99000 ERR_INTERNAL_ERROR for an environment without a node.
    void PreprocessCommand(SqlEnvironment& environment);
    // Executes the statement, timed into the tuning log while gTunesMode is set. A
    // LEAVE or ITERATE that escapes it becomes xZSQL_Semantic 0x55502
    // ERR_COMMAND_NOT_ALLOWED with "LEAVE" or "ITERATE".
    void ProceedCommand(SqlEnvironment& environment);
    // With gProduceTreeParserLog set: a line of 53 '=', the text and its line end,
    // then the statement's tree (or "No tree produced") into the tree log.
    void Debug_PrintTree(const String& text, SqlEnvironment& environment);

    ZSQL_Parser& get_Parser() { return mParser; }
    ZSQL_TreeParser& get_TreeParser() { return mTreeParser; }

protected:
    // The statement nodes of the tree being walked (the one the last Parse_ left, or
    // a kept one), built by the tree parser with the database's engine side for the
    // node factories. A tree that the
    // walk does not take (GRANT, REVOKE) is xZSQLException 0x71000
    // ERR_SQL_PARSER_ERROR, as RethrowAsSqlFailure gives every failure of the walk;
    // the system's own exceptions raised by the factories pass unchanged.
    virtual StatementArrayPtr BuildStatements(I_SqlDatabaseEx& database);

private:
    enum class RunKind
    {
        kSelect,
        kQuery,
        kExecute
    };
    struct CursorOptions
    {
        ECursorLocation location;
        ELockType lock;
        ECursorDirection direction;
    };
    struct RunResult
    {
        smart_ptr<I_Cursor> cursor;
        smart_ptr<QueryResult> query;
        uint32_t sum = 0;
    };

    // A parsed text: its tree, its UTF-8 bytes and where its statements and CHECK
    // conditions stand in them. The spans name nodes of `tree`, which it holds.
    struct ParsedText
    {
        String text;
        std::string source;
        antlr::RefAST tree;
        std::vector<SourceSpan> statementSpans;
        NodeSpans conditionSpans;
        // Each statement's own text, one per statement span.
        std::vector<String> statementTexts;
    };

    static constexpr size_t kKeptTrees = 16;
    static constexpr int32_t kKeptTextUnits = 4096;

    // The kept parse of `text`, or a new one by Parse_ (kept when the text is short
    // enough, the oldest kept one making room); throws as Parse_ does.
    std::shared_ptr<const ParsedText> ParsedFor(I_SqlDatabaseEx& database, const String& text);
    // BuildStatements over `tree`, whose CHECK conditions stand in `source` as
    // `conditionSpans` say; afterwards the tree parser reads what it read before.
    StatementArrayPtr WalkTree(I_SqlDatabaseEx& database, const antlr::RefAST& tree, const std::string& source,
                               const NodeSpans& conditionSpans);

    void SetConditionSource(const std::string* source, const NodeSpans* conditionSpans);

    // Whether the run's cursors lock their records; a run without cursor options
    // does not.
    static bool LocksRecords(const CursorOptions* options);
    // Whether a run without bound values looks for and leaves a kept plan.
    static bool KeepsQueries(RunKind kind, const CursorOptions* options);
    void Run(RunKind kind, I_SqlDatabaseEx& database, const String& text, const CursorOptions* options,
             const smart_ptr<ValueList>& values, RunResult& result);
    // Steps 3 and 4 of a run, over the worker's environments.
    void RunStatements(RunKind kind, bool pooled, I_SqlDatabaseEx& database, const String& text,
                       const CursorOptions* options, const smart_ptr<ValueList>& values,
                       SqlEnvironmentArray& environments, RunResult& result);

    antlr::ASTFactory mFactory;
    // The UTF-8 text of the last Parse_, which mInput reads.
    std::string mSourceText;
    std::istringstream mInput;
    LexTokenStream mTokens;
    ZSQL_Parser mParser;
    ZSQL_TreeParser mTreeParser;
    // The tree BuildStatements walks, and the text and spans the tree parser reads
    // (the parser's own ones outside a walk).
    antlr::RefAST mWalkedTree;
    const std::string* mWalkSource = nullptr;
    const NodeSpans* mWalkSpans = nullptr;
    // Oldest first.
    std::vector<std::shared_ptr<const ParsedText>> mKept;
};

} // namespace zsql
} // namespace qmx
