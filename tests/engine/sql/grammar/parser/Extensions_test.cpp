// The extension statements and the transaction statements at statement level: which
// rule a statement reaches by its first two tokens, the trees of PRINT, COMMIT,
// ROLLBACK and SET TRANSACTION, and their syntax errors.
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

#include <string>

#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace
{

using T = zsql::ZSQLTokenTypes;
using test::Ending;
using test::TextRecognisers;

// Gives the tests one call that parses a text and reports either its tree or its syntax error as
// plain data, so one table of cases can drive each test.
class ExtensionGrammarTest : public test::RuleTest
{
protected:
    // The tree of the text's one statement (below SQL_STATEMENT), or how it failed.
    struct Outcome
    {
        // Stays at kReturned unless one of the two handlers in Parse sets it.
        Ending ending = Ending::kReturned;
        std::string tree;
        // Type of the token the error was raised on. It remains 0 after a successful parse, so it
        // means something only when ending is not kReturned.
        int tokenType = 0;
    };

    // Catches just the two kinds of syntax error that the tables name; another exception, such as
    // one from the scanner, leaves the function and fails the test.
    static Outcome Parse(const std::string& text)
    {
        Outcome outcome;
        TextRecognisers recognisers(text);
        try
        {
            const antlr::RefAST tree = recognisers.ParseStatements();
            // Prints texts without token types, so a keyword shows as written and a made-up root
            // by its name, as in "( SET_PROPERTY ... )".
            outcome.tree = tree->getFirstChild()->toStringList();
            // The printed list starts with a space, which is removed so that expected trees can
            // start at their first character.
            if (!outcome.tree.empty() && outcome.tree[0] == ' ')
                outcome.tree.erase(0, 1);
            // A second statement would otherwise go unnoticed. The mark makes the comparison fail,
            // while the closing semicolon of "rollback work;" adds no statement.
            if (tree->getNextSibling())
                outcome.tree += " ; more";
        }
        catch (const antlr::NoViableAltException& ex)
        {
            outcome.ending = Ending::kNoViableAlt;
            outcome.tokenType = ex.token->getType();
        }
        catch (const antlr::MismatchedTokenException& ex)
        {
            outcome.ending = Ending::kMismatched;
            outcome.tokenType = ex.token->getType();
        }
        return outcome;
    }
};

// Words that carry no information are dropped: "commit work" equals "commit", and "read only"
// keeps just "only". In "copy links" the word "to" stays as a node, because in "( links a b to c d
// )" it is what separates the sources from the targets. A database is the unmarked case for repair
// and diagnose, so "repair database" is a bare "repair", while a table keeps its keyword and name
// list.
TEST_F(ExtensionGrammarTest, StatementsReachTheirRuleAndLeaveItsTree)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"print 'hello'", "( print ( EXPR hello ) )"},
        {"print a + 1", "( print ( EXPR ( + ( COLUMN_REFERENCE a ) 1 ) ) )"},
        {"commit", "commit"},
        {"commit work", "commit"},
        {"rollback work;", "rollback"},
        {"set transaction read only", "( set only )"},
        {"set transaction read write, isolation level serializable", "( set write serializable )"},
        {"set transaction isolation level read uncommitted, isolation level read committed",
         "( set uncommitted committed )"},
        {"set transaction isolation level repeatable read", "( set repeatable )"},
        {"create database d", "( DATABASE_CREATE d )"},
        {"drop database d", "( DATABASE_DROP d )"},
        {"alter event e", "( EVENT_ALTER e )"},
        {"drop event e", "( EVENT_DROP e )"},
        {"set property p to 1", "( SET_PROPERTY ( PROPERTY_NAME_LIST p ) 1 )"},
        {"set property p, q of table t to 'x', null", "( SET_PROPERTY ( PROPERTY_NAME_LIST p q ) table t x null )"},
        {"get property p", "( get ( PROPERTY_NAME_LIST p ) )"},
        {"get property p of field t.c", "( get ( PROPERTY_NAME_LIST p ) field ( COLUMN_REFERENCE t c ) )"},
        {"repair table t", "( repair table ( TABLE_NAME_LIST t ) )"},
        {"repair database", "repair"},
        {"reindex field a.p, b.q",
         "( reindex field ( TABLE_DOT_COLUMN_LIST ( TABLE_DOT_COLUMN a p ) ( TABLE_DOT_COLUMN b q ) ) )"},
        {"compact", "compact"},
        {"diagnose database", "diagnose"},
        {"diagnose database verbose high", "( diagnose high )"},
        {"diagnose table t low '/tmp/r'", "( diagnose table ( TABLE_NAME_LIST t ) low /tmp/r )"},
        {"diagnose database '/tmp/r'", "( diagnose /tmp/r )"},
        {"use database d", "( use d )"},
        {"backup database with diagnose", "( backup diagnose )"},
        {"convert rdblink a.id = b.a_id into b.ptr",
         "( rdblink ( TABLE_DOT_COLUMN a id ) ( TABLE_DOT_COLUMN b a_id ) ( COLUMN_REFERENCE b ptr ) )"},
        {"copy links from a to b", "( links a to b )"},
        {"copy links from a and b to c and d", "( links a b to c d )"},
        {"backup to 'x'", "( backup x )"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Outcome outcome = Parse(c.text);
        // Fatal, so the first text that fails to parse ends the test and prints the type of the
        // offending token.
        ASSERT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenType;
        EXPECT_EQ(c.tree, outcome.tree);
    }
}

// The reported token shows how far the parse got. "commit x" fails at "commit", since its first
// two tokens select no rule, while "commit transaction" gets into a rule and fails at the second
// word. Without "isolation level", "read" takes only "only" or "write", so "committed" is refused.
// Leftover words after a complete statement, as in "print 1 2", are mismatches.
TEST_F(ExtensionGrammarTest, SyntaxErrorsEndTheWholeText)
{
    struct Case
    {
        const char* text;
        Ending ending;
        int tokenType;
    } cases[] = {
        {"print", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"print 1 2", Ending::kMismatched, T::UINT},
        {"alter database d", Ending::kNoViableAlt, T::LITERAL_alter},
        {"commit transaction", Ending::kNoViableAlt, T::LITERAL_transaction},
        {"commit x", Ending::kNoViableAlt, T::LITERAL_commit},
        {"rollback work work", Ending::kMismatched, T::LITERAL_work},
        {"set transaction", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"set transaction read committed", Ending::kNoViableAlt, T::LITERAL_committed},
        {"set transaction isolation level read", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"set transaction read only,", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"set transaction isolation serializable", Ending::kMismatched, T::LITERAL_serializable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Outcome outcome = Parse(c.text);
        // The tree is printed with a failure because it shows what was built when a text parsed
        // against expectation.
        EXPECT_EQ(c.ending, outcome.ending) << outcome.tree;
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

} // namespace
} // namespace qmx
