/*
 * Runs the table and column constraint rules of the parser on their own, without a CREATE TABLE
 * around them. Every row names its rule, so one loop can serve both, and gives either the expected
 * tree or the expected ending and token. Rows that end without error matter as much as the failing
 * ones, since they fix where a constraint stops and what it leaves to the surrounding statement.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "tests/engine/sql/grammar/ParserTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseWith;
using test::Rule;
using test::RuleOutcome;
using T = ZSQLTokenTypes;

class ConstraintRules : public test::RuleTest
{
};

// The table rule reads one constraint, whereas the column rule reads a run of them and gathers
// them under one COLUMN_CONSTRAINT_LIST.
constexpr Rule kTable = &ZSQL_Parser::table_constraint_definition;
constexpr Rule kColumn = &ZSQL_Parser::column_constraint_definition;

// The text is written without its closing parenthesis, which the loop appends.
struct TreeCase
{
    Rule rule;
    const char* text;
    const char* tree;
};

// Also used for rows that end with kReturned, where the token is the first one the rule left
// unread.
struct ErrorCase
{
    Rule rule;
    const char* text;
    Ending ending;
    // The token the error names.
    int tokenType;
};

// Several spellings shrink in the tree. KEY and INDEX both give INDEX_CONSTRAINT_DEF, SET NULL
// leaves only NULL, and NO ACTION leaves only ACTION. A length follows its column as a sibling, so
// (a(10), b) becomes a, 10, b. The sign of DEFAULT -5 survives only in the node type, 15 instead
// of 17, since the text is 5 in both. Keywords keep their written case, as primary shows.
TEST_F(ConstraintRules, TreesKeepNamesKeywordsAndLengths)
{
    const TreeCase cases[] = {
        {kTable, "CONSTRAINT c1 UNIQUE u1 (a(10), b)",
         "51:TBL_CONSTRAINT_DEF(263:CONSTRAINT(95:c1) 254:UNIQUE(95:u1 23:COLUMNS_LENS_LIST(95:a 101:10 95:b)))"},
        {kTable, "primary key (a)", "51:TBL_CONSTRAINT_DEF(286:primary(23:COLUMNS_LENS_LIST(95:a)))"},
        {kTable, "KEY k (a)", "51:TBL_CONSTRAINT_DEF(52:INDEX_CONSTRAINT_DEF(95:k 23:COLUMNS_LENS_LIST(95:a)))"},
        {kTable, "INDEX (a(0))", "51:TBL_CONSTRAINT_DEF(52:INDEX_CONSTRAINT_DEF(23:COLUMNS_LENS_LIST(95:a 101:0)))"},
        {kTable, "FOREIGN KEY (a, b) REFERENCES t (p, q) MATCH PARTIAL ON UPDATE CASCADE ON DELETE SET NULL",
         "51:TBL_CONSTRAINT_DEF(287:FOREIGN(11:COLUMN_NAME_LIST(95:a 95:b) 288:REFERENCES(95:t "
         "11:COLUMN_NAME_LIST(95:p 95:q) 258:PARTIAL 282:UPDATE 264:CASCADE 272:DELETE 199:NULL)))"},
        {kTable, "FOREIGN KEY (a) REFERENCES t MATCH FULL ON DELETE NO ACTION",
         "51:TBL_CONSTRAINT_DEF(287:FOREIGN(11:COLUMN_NAME_LIST(95:a) 288:REFERENCES(95:t 218:FULL "
         "272:DELETE 290:ACTION)))"},
        {kColumn, "CONSTRAINT pk PRIMARY KEY DEFAULT 5 METHOD('b * 2')",
         "9:COLUMN_CONSTRAINT_LIST(8:COLUMN_CONSTRAINT(263:CONSTRAINT(95:pk) 286:PRIMARY) "
         "8:COLUMN_CONSTRAINT(212:DEFAULT(17:5)) 8:COLUMN_CONSTRAINT(283:METHOD 97:b * 2))"},
        // NULL after NOT, COLLATE and ON UPDATE leave no node.
        {kColumn, "NOT NULL COLLATE en_US CONSTRAINT c ON UPDATE CURRENT_TIMESTAMP",
         "9:COLUMN_CONSTRAINT_LIST(8:COLUMN_CONSTRAINT(210:NOT) 8:COLUMN_CONSTRAINT "
         "8:COLUMN_CONSTRAINT(263:CONSTRAINT(95:c)))"},
        {kColumn, "DEFAULT -5 DEFAULT CURRENT_TIME(3) DEFAULT USER",
         "9:COLUMN_CONSTRAINT_LIST(8:COLUMN_CONSTRAINT(212:DEFAULT(15:5)) "
         "8:COLUMN_CONSTRAINT(212:DEFAULT(190:CURRENT_TIME)) 8:COLUMN_CONSTRAINT(212:DEFAULT(153:USER)))"},
        {kColumn, "UNIQUE INDEXED REFERENCES t ON DELETE CASCADE CHECK (a > 0)",
         "9:COLUMN_CONSTRAINT_LIST(8:COLUMN_CONSTRAINT(254:UNIQUE) 8:COLUMN_CONSTRAINT(275:INDEXED) "
         "8:COLUMN_CONSTRAINT(288:REFERENCES(95:t 272:DELETE 264:CASCADE)) "
         "8:COLUMN_CONSTRAINT(291:CHECK(65:SEARCH_CONDITION(75:PRED_BOOL_TERM(76:PRED_BOOL_FACTOR("
         "77:PRED_BOOL_TEST(24:COMPARE(239:> 81:ROW_EXPR(41:EXPR(12:COLUMN_REFERENCE(95:a))) "
         "81:ROW_EXPR(41:EXPR(17:0))))))))))"},
    };
    // Each constraint as it stands in a CREATE TABLE element list, before its ')'.
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The added parenthesis gives the rule a legal token to stop at, and finding it unread
        // below proves that the whole constraint was consumed.
        const RuleOutcome outcome = ParseWith(c.rule, std::string(c.text) + ")");
        // A parse that failed has no tree worth comparing, so the test ends here and prints the
        // text of the offending token.
        ASSERT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenText;
        EXPECT_EQ(c.tree, outcome.tree);
        EXPECT_EQ(T::RPAREN, outcome.tokenType);
    }
}

// Compares only the ending and the token, not the tree. Expectations are not fatal, so one bad row
// does not hide those after it, and the trace names the row's text.
void ExpectErrors(std::initializer_list<ErrorCase> cases)
{
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(c.rule, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType) << outcome.tokenText;
    }
}

// KEY and INDEX are keywords, so neither can serve as the optional name after UNIQUE. PRIMARY KEY
// takes no name at all, hence the mismatch at k. After CONSTRAINT c1 the rule chooses among the
// table constraints, so NOT NULL and REFERENCES, which are column constraints, fit no alternative,
// and neither does a second CONSTRAINT.
TEST_F(ConstraintRules, TableConstraintSyntaxErrors)
{
    ExpectErrors({
        {kTable, "UNIQUE KEY (a)", Ending::kNoViableAlt, T::LITERAL_key},
        {kTable, "UNIQUE INDEX (a)", Ending::kNoViableAlt, T::LITERAL_index},
        {kTable, "PRIMARY KEY k (a)", Ending::kMismatched, T::IDENTIFIER},
        {kTable, "PRIMARY (a)", Ending::kMismatched, T::LPAREN},
        {kTable, "INDEX ()", Ending::kNoViableAlt, T::RPAREN},
        {kTable, "UNIQUE ()", Ending::kNoViableAlt, T::RPAREN},
        {kTable, "INDEX (a b)", Ending::kNoViableAlt, T::IDENTIFIER},
        {kTable, "INDEX (a(b))", Ending::kMismatched, T::IDENTIFIER},
        {kTable, "CHECK a > 0", Ending::kMismatched, T::IDENTIFIER},
        {kTable, "CONSTRAINT c1 NOT NULL", Ending::kNoViableAlt, T::LITERAL_not},
        {kTable, "CONSTRAINT c1 REFERENCES t", Ending::kNoViableAlt, T::LITERAL_references},
        {kTable, "CONSTRAINT c1 CONSTRAINT c2 UNIQUE (a)", Ending::kNoViableAlt, T::LITERAL_constraint},
        {kTable, "CONSTRAINT c1 (a)", Ending::kNoViableAlt, T::LPAREN},
    });
}

// MATCH has to come before the ON clauses, so after ON DELETE CASCADE it is refused. SIMPLE is no
// keyword here and arrives as an identifier. After SET the rule must choose, so CASCADE gives no
// viable alternative, while NO can be followed only by ACTION and gives a mismatch.
TEST_F(ConstraintRules, ForeignKeySyntaxErrors)
{
    ExpectErrors({
        {kTable, "FOREIGN KEY (a) REFERENCES t ON DELETE CASCADE MATCH FULL", Ending::kNoViableAlt, T::LITERAL_match},
        {kTable, "FOREIGN KEY (a) REFERENCES t MATCH SIMPLE", Ending::kNoViableAlt, T::IDENTIFIER},
        {kTable, "FOREIGN KEY (a) REFERENCES t ON DELETE SET", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {kTable, "FOREIGN KEY (a) REFERENCES t ON DELETE SET CASCADE", Ending::kNoViableAlt, T::LITERAL_cascade},
        {kTable, "FOREIGN KEY (a) REFERENCES t ON UPDATE NO", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {kTable, "FOREIGN (a) REFERENCES t", Ending::kMismatched, T::LPAREN},
        {kTable, "FOREIGN KEY a REFERENCES t", Ending::kMismatched, T::IDENTIFIER},
        {kTable, "FOREIGN KEY (a) REFERENCES t ()", Ending::kNoViableAlt, T::RPAREN},
        {kTable, "FOREIGN KEY () REFERENCES t", Ending::kNoViableAlt, T::RPAREN},
        // One clause of each kind at most; ON before another word does not start the
        // triggered action. The constraint ends before such an ON and leaves it to
        // the statement around it, which refuses it (a table constraint of ALTER
        // TABLE ... ADD ends its statement).
        {kTable, "FOREIGN KEY (a) REFERENCES t ON DELETE CASCADE ON DELETE RESTRICT", Ending::kReturned,
         T::LITERAL_on},
        {kTable, "FOREIGN KEY (a) REFERENCES t ON COMMIT", Ending::kReturned, T::LITERAL_on},
        {kTable, "FOREIGN KEY (a) REFERENCES t ON DELETE CASCADE ON COMMIT", Ending::kReturned, T::LITERAL_on},
    });
}

// A default is a literal or one of certain keywords, not an expression, so a name or a parenthesis
// fails at once. METHOD wants exactly one string literal in its parentheses: a bare name fails,
// and so does a second string. A free-standing ON can be followed only by UPDATE, which is why ON
// DELETE fails at DELETE.
TEST_F(ConstraintRules, ColumnConstraintSyntaxErrors)
{
    ExpectErrors({
        {kColumn, "5", Ending::kNoViableAlt, T::UINT},
        {kColumn, "NOT 5", Ending::kMismatched, T::UINT},
        {kColumn, "NOT DEFAULT 5", Ending::kMismatched, T::LITERAL_default},
        {kColumn, "PRIMARY", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {kColumn, "CONSTRAINT c CONSTRAINT d UNIQUE", Ending::kNoViableAlt, T::LITERAL_constraint},
        {kColumn, "DEFAULT a + 1", Ending::kNoViableAlt, T::IDENTIFIER},
        {kColumn, "DEFAULT (5)", Ending::kNoViableAlt, T::LPAREN},
        {kColumn, "METHOD(b * 2)", Ending::kMismatched, T::IDENTIFIER},
        {kColumn, "METHOD('x' 'y')", Ending::kMismatched, T::STRING_LITERAL},
        {kColumn, "ON DELETE CASCADE", Ending::kMismatched, T::LITERAL_delete},
        // ON UPDATE right after REFERENCES belongs to the clause, which wants an action.
        {kColumn, "REFERENCES t ON UPDATE CURRENT_TIMESTAMP", Ending::kNoViableAlt, T::LITERAL_current_timestamp},
    });
}

// The constraints of a column end at the first token that starts none.
TEST_F(ConstraintRules, ColumnConstraintsStopBeforeOtherTokens)
{
    // In the last text NULL is itself a constraint, so it is consumed and the rule stops at the
    // comma after it.
    for (const char* text : {"NOT NULL, b", "UNIQUE)", "DEFAULT 5 NULL,"})
    {
        SCOPED_TRACE(text);
        const RuleOutcome outcome = ParseWith(kColumn, text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        // The texts end differently, so either a comma or a closing parenthesis is accepted for
        // each.
        EXPECT_TRUE(outcome.tokenType == T::COMMA || outcome.tokenType == T::RPAREN) << outcome.tokenText;
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
