// The syntax trees of routine bodies: BEGIN ... END with its statement list, the
// statements that end without a semicolon, the labels of ITERATE and LEAVE, RAISE and
// the EXCEPTION section; and where each malformed body fails.
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/sql/grammar/ParserTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseWith;
using test::RuleOutcome;

using RoutineRulesTest = test::RuleTest;

constexpr int kEof = 1;

// COMMIT and ROLLBACK stand for any statement: their trees are one keyword node each.
TEST_F(RoutineRulesTest, ABodyKeepsItsStatementsInOrderUnderBegin)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"BEGIN END", "348:BEGIN"},
        {"begin Commit; rollback; END", "348:begin(93:Commit 94:rollback)"},
        {"BEGIN COMMIT; BEGIN ROLLBACK; END BEGIN END COMMIT; END",
         "348:BEGIN(93:COMMIT 348:BEGIN(94:ROLLBACK) 348:BEGIN 93:COMMIT)"},
        // ITERATE and LEAVE take no semicolon; a name is their label when what
        // follows it may follow the statement.
        {"BEGIN LEAVE END", "348:BEGIN(363:LEAVE)"},
        {"BEGIN LEAVE done END", "348:BEGIN(363:LEAVE(95:done))"},
        {"BEGIN ITERATE `outer loop` COMMIT; END", "348:BEGIN(362:ITERATE(95:outer loop) 93:COMMIT)"},
        {"BEGIN LEAVE a LEAVE b ITERATE END", "348:BEGIN(363:LEAVE(95:a) 363:LEAVE(95:b) 362:ITERATE)"},
        // RAISE: the code as one leaf, the message's parts joined.
        {"BEGIN RAISE 50FFF; END", "348:BEGIN(80:RAISE_ERROR(45:50FFF))"},
        {"BEGIN RAISEERROR 50FFF, 'disk ' 'full'; END", "348:BEGIN(80:RAISE_ERROR(45:50FFF 13:disk full))"},
        {"BEGIN RAISE err_user_exception; RAISE 0A000; RAISE 50 FFF; END",
         "348:BEGIN(80:RAISE_ERROR(45:err_user_exception) 80:RAISE_ERROR(45:0A000) 80:RAISE_ERROR(45:50FFF))"},
        // The EXCEPTION section: WHEN and its codes, then its statements; OTHERS last.
        {"BEGIN EXCEPTION END", "348:BEGIN(354:EXCEPTION)"},
        {"BEGIN COMMIT; EXCEPTION WHEN 50FFF, a OR 0A000 THEN ROLLBACK; COMMIT; WHEN b THEN WHEN OTHERS THEN "
         "COMMIT; END",
         "348:BEGIN(93:COMMIT 354:EXCEPTION(196:WHEN 45:50FFF 45:a 45:0A000 94:ROLLBACK 93:COMMIT 196:WHEN 45:b "
         "355:OTHERS 93:COMMIT))"},
        {"BEGIN EXCEPTION WHEN OTHERS THEN END", "348:BEGIN(354:EXCEPTION(355:OTHERS))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::compound_statement, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
        EXPECT_EQ(kEof, outcome.tokenType);
    }
}

TEST_F(RoutineRulesTest, ANameAfterLeaveThatCannotEndTheStatementBeginsTheNextOne)
{
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::compound_statement, "BEGIN LEAVE y = 1; END");
    EXPECT_EQ(Ending::kReturned, outcome.ending);
    // The assignment y = 1 is the second statement of the list.
    EXPECT_EQ(0u, outcome.tree.find("348:BEGIN(363:LEAVE 12:")) << outcome.tree;
}

TEST_F(RoutineRulesTest, MalformedBodiesFailAtTheTokenThatCannotStandThere)
{
    struct Case
    {
        const char* text;
        Ending ending;
        const char* token;
    } cases[] = {
        {"BEGIN INSERT INTO t VALUES (1) END", Ending::kMismatched, "END"},
        // After the code only ';' or ',' may follow.
        {"BEGIN RAISE 50FFF END", Ending::kNoViableAlt, "END"},
        {"BEGIN COMMIT;", Ending::kNoViableAlt, "EOF"},
        {"BEGIN BEGIN END; END", Ending::kNoViableAlt, ";"},
        {"BEGIN LEAVE; END", Ending::kNoViableAlt, ";"},
        {"BEGIN ITERATE; END", Ending::kNoViableAlt, ";"},
        // The name is no label before a semicolon, and no statement of its own.
        {"BEGIN LEAVE done; END", Ending::kNoViableAlt, ";"},
        {"BEGIN THEN END", Ending::kNoViableAlt, "THEN"},
        // Codes are bare words or numbers, never strings.
        {"BEGIN RAISE 'x'; END", Ending::kNoViableAlt, "x"},
        {"BEGIN RAISE 50FFF 'x'; END", Ending::kNoViableAlt, "x"},
        {"BEGIN RAISE 50FFF, y; END", Ending::kNoViableAlt, "y"},
        {"BEGIN EXCEPTION WHEN 'x' THEN END", Ending::kMismatched, "x"},
        {"BEGIN EXCEPTION WHEN a THEN INSERT INTO t VALUES (1) END", Ending::kMismatched, "END"},
        // WHEN OTHERS comes last and once.
        {"BEGIN EXCEPTION WHEN OTHERS THEN WHEN a THEN END", Ending::kMismatched, "WHEN"},
        {"BEGIN EXCEPTION WHEN OTHERS THEN WHEN OTHERS THEN END", Ending::kMismatched, "WHEN"},
        {"BEGIN EXCEPTION COMMIT; END", Ending::kNoViableAlt, "COMMIT"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::compound_statement, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.token, outcome.tokenText);
    }
}

// The texts of a tree's root and of its children, the children's own children left
// out: "IF(SEARCH_CONDITION COMMIT ELSE ROLLBACK)".
std::string Outline(antlr::RefAST tree)
{
    std::string shown = tree->getText();
    std::string children;
    for (antlr::RefAST child = tree->getFirstChild(); child; child = child->getNextSibling())
        children += (children.empty() ? "" : " ") + child->getText();
    return children.empty() ? shown : shown + "(" + children + ")";
}

// The outline of the one statement of a BEGIN ... END around `statement`.
RuleOutcome ParseStatement(const std::string& statement, std::string& outline)
{
    const std::string text = "BEGIN " + statement + " END";
    std::istringstream input(text);
    LexTokenStream tokens(input);
    ZSQL_Parser parser(tokens);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    RuleOutcome outcome;
    try
    {
        parser.compound_statement();
        const antlr::RefAST body = parser.getAST();
        outline = body->getFirstChild() ? Outline(body->getFirstChild()) : "";
        outcome.tokenType = parser.LA(1);
    }
    catch (const antlr::NoViableAltException& ex)
    {
        outcome.ending = Ending::kNoViableAlt;
        outcome.tokenText = ex.token->getText();
    }
    catch (const antlr::MismatchedTokenException& ex)
    {
        outcome.ending = Ending::kMismatched;
        outcome.tokenText = ex.token->getText();
    }
    return outcome;
}

TEST_F(RoutineRulesTest, BranchesAndLoopsKeepTheirPartsAsChildren)
{
    struct Case
    {
        const char* statement;
        const char* outline;
    } cases[] = {
        {"IF a > 0 THEN END IF", "IF(SEARCH_CONDITION)"},
        {"if a > 0 then commit; elseif b then elseif c then rollback; else commit; commit; end if",
         "if(SEARCH_CONDITION commit elseif SEARCH_CONDITION elseif SEARCH_CONDITION rollback else commit commit)"},
        {"CASE v WHEN 1 THEN COMMIT; WHEN 2 THEN ELSE ROLLBACK; END CASE",
         "CASE_SIMPLE(EXPR WHEN EXPR COMMIT WHEN EXPR ELSE ROLLBACK)"},
        {"CASE CASE y WHEN 1 THEN 2 END WHEN 2 THEN COMMIT; END CASE", "CASE_SIMPLE(EXPR WHEN EXPR COMMIT)"},
        {"CASE WHEN a > 1 THEN COMMIT; ELSE END CASE", "CASE_SEARCHED(WHEN SEARCH_CONDITION COMMIT ELSE)"},
        {"LOOP END LOOP", "LOOP"},
        {"LOOP COMMIT; LEAVE END LOOP", "LOOP(COMMIT LEAVE)"},
        {"WHILE a < 3 DO END WHILE", "WHILE(SEARCH_CONDITION)"},
        {"WHILE a < 3 DO COMMIT; ITERATE END WHILE", "WHILE(SEARCH_CONDITION COMMIT ITERATE)"},
        {"REPEAT UNTIL a END REPEAT", "REPEAT(SEARCH_CONDITION)"},
        {"REPEAT COMMIT; UNTIL a > 1 END REPEAT", "REPEAT(COMMIT SEARCH_CONDITION)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statement);
        std::string outline;
        const RuleOutcome outcome = ParseStatement(c.statement, outline);
        EXPECT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenText;
        EXPECT_EQ(c.outline, outline);
        EXPECT_EQ(kEof, outcome.tokenType);
    }
}

TEST_F(RoutineRulesTest, MalformedBranchesAndLoopsFailWhereTheyGoWrong)
{
    struct Case
    {
        const char* statement;
        Ending ending;
        const char* token;
    } cases[] = {
        {"IF a THEN COMMIT; END IF;", Ending::kNoViableAlt, ";"},
        {"IF a > 0 END IF", Ending::kMismatched, "END"},
        {"IF a THEN COMMIT; END", Ending::kMismatched, "END"},
        {"IF a THEN ELSE ELSEIF b THEN END IF", Ending::kMismatched, "ELSEIF"},
        {"IF a THEN UNTIL END IF", Ending::kNoViableAlt, "UNTIL"},
        {"CASE END CASE", Ending::kNoViableAlt, "CASE"},
        {"CASE v ELSE COMMIT; END CASE", Ending::kNoViableAlt, "ELSE"},
        {"CASE v WHEN 1 THEN ELSE WHEN 2 THEN END CASE", Ending::kMismatched, "WHEN"},
        {"CASE THEN END CASE", Ending::kNoViableAlt, "CASE"},
        {"CASE v WHEN 1 THEN END IF", Ending::kMismatched, "IF"},
        {"LOOP COMMIT; END LOOP;", Ending::kNoViableAlt, ";"},
        {"LOOP COMMIT; END WHILE", Ending::kMismatched, "WHILE"},
        {"WHILE a THEN END WHILE", Ending::kMismatched, "THEN"},
        {"REPEAT COMMIT; END REPEAT", Ending::kMismatched, "END"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statement);
        std::string outline;
        const RuleOutcome outcome = ParseStatement(c.statement, outline);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.token, outcome.tokenText);
    }
}

TEST_F(RoutineRulesTest, BodiesNestedBeyondTheLimitEndTheParse)
{
    const auto nested = [](int depth, const char* open, const char* close)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    EXPECT_EQ(Ending::kReturned, ParseWith(&ZSQL_Parser::compound_statement, nested(150, "BEGIN ", " END")).ending);
    for (const std::string& text :
         {nested(5000, "BEGIN ", " END"), "BEGIN " + nested(5000, "LOOP ", " END LOOP") + " END"})
    {
        std::istringstream input(text);
        LexTokenStream tokens(input);
        ZSQL_Parser parser(tokens);
        antlr::ASTFactory factory;
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        EXPECT_THROW(parser.compound_statement(), NestingLimitException);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
