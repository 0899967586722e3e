// The LL(2) parser of the SQL dialect. The build appends every parser/*.g file, in
// name order, to this one and generates ZSQL_Parser.{hpp,cpp} from the result, so
// each family of rules keeps a file of its own there.
//
// There is no default error handler and no resynchronisation: a token that no
// alternative admits leaves the entry rule as the runtime's NoViableAltException or
// MismatchedTokenException, and only trial parses (syntactic predicates) catch them.
// Actions that change parser state run only while inputState->guessing is 0.

header "post_include_hpp"
{
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include <antlr/ANTLRException.hpp>

#include "engine/sql/grammar/RecognitionErrorReport.h"
#include "engine/sql/grammar/SourceSpan.h"
#include "engine/sql/grammar/TokenSet.h"

namespace qmx
{
class I_OStream;

namespace zsql
{

// A text nested deeper than the parser's limit. It is no recognition error, so no
// trial parse takes it for a failed alternative: the first rule that reaches the
// limit ends the whole parse, whatever alternatives are still open around it.
class NestingLimitException : public antlr::ANTLRException
{
public:
    using antlr::ANTLRException::ANTLRException;
};

} // namespace zsql
}
}

header "post_include_cpp"
{
#include <string>

#include "base/values/TypeCodes.h"
#include "engine/sql/grammar/LiteralNumbers.h"
}

options
{
    language = "Cpp";
    namespace = "qmx::zsql";
    namespaceStd = "std";
    namespaceAntlr = "antlr";
    genHashLines = false;
}

class ZSQL_Parser extends Parser;

options
{
    k = 2;
    importVocab = ZSQLDefs;
    exportVocab = ZSQL;
    buildAST = true;
    defaultErrorHandler = false;
}

{
public:
    // Off unless the owner turns it on: a library writes nothing to the host's
    // standard output by itself.
    static inline bool print_error_to_console = false;

    // Where reportError writes; not owned, null for nowhere.
    void put_ErrorLog(qmx::I_OStream* log) { mErrorLog = log; }
    qmx::I_OStream* get_ErrorLog() const { return mErrorLog; }

    void reportError(const antlr::RecognitionException& ex) override
    {
        ReportRecognitionError(ex, mErrorLog, print_error_to_console);
    }
    // The bytes of each statement of the last text, from its first token to its
    // last, one per SQL_STATEMENT tree and in their order; a text read from a token
    // stream other than LexTokenStream gives empty spans.
    const std::vector<SourceSpan>& get_StatementSpans() const { return mStatementSpans; }
    // The bytes of the condition of each CHECK constraint of the last text, by the
    // constraint's CHECK node; empty spans as above.
    const NodeSpans& get_ConditionSpans() const { return mConditionSpans; }

private:
    static bool IsAmong(int type, std::initializer_list<int> types)
    {
        return std::find(types.begin(), types.end(), type) != types.end();
    }

    // The statement-start tests: which family may begin with the next two tokens.
    // Each family's sets are the union over all its statements, so a pair may pass
    // although no single statement of the family begins with both.
    bool IsSchemaStatementStart();
    bool IsQueryStart();
    bool IsDataChangeStart();
    bool IsDataStatementStart();
    bool IsTransactionStart();
    bool IsExtensionStart();
    // A token that may follow a statement of a routine body that ends without a
    // semicolon (RoutineStatementFollow.cpp): one that begins a statement of a statement
    // list, or END, WHEN, ELSE, ELSEIF, UNTIL or EXCEPTION, which close one.
    static bool IsRoutineStatementFollow(int type);
    // Holds when the next token is such a one; otherwise raises its NoViableAltException.
    bool ExpectRoutineStatementFollow();

    // The token tests of boolean_primary and in_predicate_value (PredicateStart.cpp):
    // a token that can begin a value expression, or a row (also NULL and DEFAULT);
    // one that may follow a predicate; the next two tokens admit the row trial or the
    // value trial.
    static bool IsValueStart(int type);
    static bool IsRowStart(int type);
    static bool IsPredicateEnd(int type);
    bool IsRowPredicateStart();
    bool IsValuePredicateStart();

    // The follow tests of the query grammar (QueryFollow.cpp). Each holds when the
    // next token is one that may stand there and otherwise raises the
    // NoViableAltException of that token, in trial parses too, so that a rule can use
    // it as a validating predicate where an optional part is left out.
    enum EQueryFollow
    {
        kFollow_SelectElement, // after a select-list element without an alias
        kFollow_SelectList,    // after the select list and its INTO part
        kFollow_NoWhere,       // after FROM, where no WHERE is written
        kFollow_NoGroupBy,     // where no GROUP BY is written, or after its columns
        kFollow_NoHaving,      // where no HAVING is written
        kFollow_TableName,     // after a table or derived table without an alias
        kFollow_JoinOperand,   // after a join's right operand without an ON or USING clause
        kFollow_ShowForm,      // after a SHOW form, or where one leaves an optional part out
        kFollow_Nothing        // where nothing may follow: always raises
    };
    bool ExpectNext(EQueryFollow follow);
    // Joins, PIVOTs and set operations chain to the left, so each link of a chain is
    // one more level of the tree that the tree parser walks and that is freed
    // recursively. A chaining rule holds one of these: each link counts as one more
    // level of nesting until the rule ends, so that links and nesting together stay
    // within kMaxNesting (NestingLimitException beyond).
    class ChainLinks
    {
    public:
        explicit ChainLinks(ZSQL_Parser& parser) : mParser(parser) {}
        ~ChainLinks() { mParser.mNesting -= mLinks; }
        ChainLinks(const ChainLinks&) = delete;
        ChainLinks& operator=(const ChainLinks&) = delete;

        // Counts one link; holds, or throws the NestingLimitException.
        bool Add();

    private:
        ZSQL_Parser& mParser;
        int mLinks = 0;
    };
    // Sets the flag and holds: a predicate that records a fact in trial parses too,
    // where actions do not run.
    static bool Note(bool& flag)
    {
        flag = true;
        return true;
    }
    // A token that may follow a join operand; after ON, a name followed by one is a
    // link name.
    static bool IsJoinEnd(int type);
    // The word after NULLS (NullsOrder.cpp): the keyword FIRST or LAST, or a name
    // spelling first or last in any ASCII case, is consumed and `first` set; any other
    // token throws the MismatchedTokenException that expects an identifier. Holds.
    bool ReadNullsOrder(bool& first);

    // Value expressions and conditions nest through parentheses, subqueries and the
    // rules that take operands; each nesting rule holds one of these for its whole
    // run, trial parses included, so that a text nested deeper than kMaxNesting
    // levels is refused with a NestingLimitException instead of exhausting the stack
    // or re-reading its levels in trial after trial.
    static constexpr int kMaxNesting = 200;

    class NestingGuard
    {
    public:
        explicit NestingGuard(ZSQL_Parser& parser);
        ~NestingGuard() { --mParser.mNesting; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        ZSQL_Parser& mParser;
    };

    int mNesting = 0;

    // Trial parses re-read the same text from the same token again and again: every
    // level of nested parentheses tries a subquery and a value before it settles,
    // from inside the trials of the levels around it. A rule that holds a TrialMemo
    // fails at once, while guessing, where a trial of it has failed before at that
    // token: whether it fails there depends on the tokens alone (the nesting limit
    // ends the whole parse and is never a failure of the rule). So each failure is
    // found once, and conditions and expressions nested up to the limit parse in
    // time that grows with the square of the depth, not with its cube or worse.
    enum ETrialRule : uint64_t
    {
        kTrial_Expr = 0,
        kTrial_Subquery = 1,
        kTrialRules = 2
    };

    class TrialMemo
    {
    public:
        TrialMemo(ZSQL_Parser& parser, ETrialRule rule);
        ~TrialMemo();
        TrialMemo(const TrialMemo&) = delete;
        TrialMemo& operator=(const TrialMemo&) = delete;

    private:
        ZSQL_Parser& mParser;
        uint64_t mKey = 0;
        int mExceptions = 0;
        bool mActive = false;
    };

    // The tokens consumed since the parser was made; mark and rewind keep it at the
    // token under the input's position, so that it names one token of the text.
    void consume() override
    {
        ++mPosition;
        LLkParser::consume();
    }

    unsigned int mark() override
    {
        mMarkedPositions.push_back(mPosition);
        return LLkParser::mark();
    }

    void rewind(unsigned int marker) override
    {
        LLkParser::rewind(marker);
        if (!mMarkedPositions.empty())
        {
            mPosition = mMarkedPositions.back();
            mMarkedPositions.pop_back();
        }
    }

    // A new text: what was remembered of the last one goes.
    void ForgetTrials()
    {
        mFailedTrials.clear();
        mMarkedPositions.clear();
    }

    uint64_t mPosition = 0;
    std::vector<uint64_t> mMarkedPositions;
    std::unordered_set<uint64_t> mFailedTrials;

    // The tree of a data type: DATA_TYPE ("DATA_TYPE") over the type-code node, whose
    // node type is the engine type code itself (text "TypeValue").
    antlr::RefAST MakeTypeTree(uint32_t typeCode)
    {
        antlr::RefAST tree = astFactory->create(DATA_TYPE, "DATA_TYPE");
        tree->addChild(astFactory->create(static_cast<int>(typeCode), "TypeValue"));
        return tree;
    }

    antlr::RefAST MakeTypeTree(uint32_t typeCode, int parameterType, const std::string& text)
    {
        antlr::RefAST tree = MakeTypeTree(typeCode);
        AddTypeParameter(tree, parameterType, text);
        return tree;
    }

    // Appends a parameter child (MAX_LENGTH, SCALE, PRECISION or ZONE) to a type tree.
    void AddTypeParameter(antlr::RefAST typeTree, int parameterType, const std::string& text)
    {
        typeTree->addChild(astFactory->create(parameterType, text));
    }

    // The same with the text of a number's leaf; nothing when the number was not written.
    void AddTypeParameter(antlr::RefAST typeTree, int parameterType, antlr::RefAST number)
    {
        if (number)
            AddTypeParameter(typeTree, parameterType, number->getText());
    }

    // "?" parameters met so far in the current statement: sql_single sets it to 0 and
    // the parameter rule numbers each parameter with the increased count.
    uint32_t mParamCounter = 0;
    qmx::I_OStream* mErrorLog = nullptr;
    // Where the next token begins, and where the token before it ended.
    std::size_t NextTokenBegin()
    {
        const SpannedToken* token = dynamic_cast<const SpannedToken*>(LT(1).get());
        return token ? token->get_Span().begin : 0;
    }
    std::size_t LastTokenEnd()
    {
        const SpannedToken* token = dynamic_cast<const SpannedToken*>(LT(1).get());
        return token ? token->get_PreviousEnd() : 0;
    }
    std::vector<SourceSpan> mStatementSpans;
    NodeSpans mConditionSpans;
}
