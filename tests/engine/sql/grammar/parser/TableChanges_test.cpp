// The parser rules of ALTER TABLE, DROP TABLE, the ALTER/DROP/REVOKE dispatch and
// the role and privilege statements: the trees they build and the syntax errors
// they raise.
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
using test::RuleOutcome;
using T = ZSQLTokenTypes;

// Groups the tests of this file, all of which enter through the statement list rule sql(), so the
// choice between statement kinds is exercised along with the rules themselves.
class TableChangeRules : public test::RuleTest
{
};

// The trees of the text's only statement, without its SQL_STATEMENT node.
std::string StatementTree(const char* text)
{
    const RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql, text);
    // Not a fatal assertion, since those need a function that returns void. After a failure the
    // function goes on and returns whatever tree there is, which the caller's comparison then
    // reports too.
    EXPECT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenText;
    const std::string prefix = "63:SQL_STATEMENT(";
    // Text without the expected wrapper is returned unchanged, so the failing comparison shows
    // what was really built.
    if (outcome.tree.compare(0, prefix.size(), prefix) != 0)
        return outcome.tree;
    // Drops the prefix and the one closing parenthesis that belongs to it.
    // "63:SQL_STATEMENT(83:ROLE_CREATE(95:r))" has 38 characters and the prefix 17, so 20 remain:
    // "83:ROLE_CREATE(95:r)". With two statements the cut would leave the first one's parenthesis
    // inside, hence the limit to one.
    return outcome.tree.substr(prefix.size(), outcome.tree.size() - prefix.size() - 1);
}

// Each action becomes a child of the ALTER root, after the table name. Two ADD actions give two
// ADD nodes, while one ADD with a parenthesised list gives a single ADD node holding both columns.
// The word COLUMN leaves no node in either form.
TEST_F(TableChangeRules, AlterAndDropTableTreesKeepTheActionRootsAndNames)
{
    const struct
    {
        const char* text;
        // A node is written as its type number, a colon and its text, with the children in
        // parentheses and siblings separated by a blank. An entry may stop early: those ending in
        // "291:CHECK(" and "31:DATA_TYPE(" leave the rest of the tree open.
        const char* tree;
    } cases[] = {
        {"ALTER TABLE t RENAME u", "292:ALTER(95:t 298:RENAME(95:u))"},
        {"ALTER TABLE t RENAME AS u", "292:ALTER(95:t 298:RENAME(95:u))"},
        {"ALTER TABLE t ADD c INT, ADD d INT",
         "292:ALTER(95:t 293:ADD(10:COLUMN_DEF(95:c 31:DATA_TYPE(8:TypeValue))) "
         "293:ADD(10:COLUMN_DEF(95:d 31:DATA_TYPE(8:TypeValue))))"},
        {"ALTER TABLE t ADD (c INT, d INT)",
         "292:ALTER(95:t 293:ADD(10:COLUMN_DEF(95:c 31:DATA_TYPE(8:TypeValue)) "
         "10:COLUMN_DEF(95:d 31:DATA_TYPE(8:TypeValue))))"},
        {"ALTER TABLE t ADD COLUMN (c INT, d INT)",
         "292:ALTER(95:t 293:ADD(10:COLUMN_DEF(95:c 31:DATA_TYPE(8:TypeValue)) "
         "10:COLUMN_DEF(95:d 31:DATA_TYPE(8:TypeValue))))"},
        {"ALTER TABLE t ADD UNIQUE (c), ADD CONSTRAINT k CHECK (c > 0)",
         "292:ALTER(95:t 293:ADD(51:TBL_CONSTRAINT_DEF(254:UNIQUE(23:COLUMNS_LENS_LIST(95:c)))) "
         "293:ADD(51:TBL_CONSTRAINT_DEF(263:CONSTRAINT(95:k) 291:CHECK("},
        {"ALTER TABLE t ADD (PRIMARY KEY (c), INDEX (d))",
         "292:ALTER(95:t 293:ADD(51:TBL_CONSTRAINT_DEF(286:PRIMARY(23:COLUMNS_LENS_LIST(95:c))) "
         "51:TBL_CONSTRAINT_DEF(52:INDEX_CONSTRAINT_DEF(23:COLUMNS_LENS_LIST(95:d)))))"},
        {"ALTER TABLE t DROP COLUMN c, DROP INDEX i, DROP PRIMARY KEY",
         "292:ALTER(95:t 295:DROP(95:c) 295:DROP(284:INDEX 95:i) 295:DROP(286:PRIMARY))"},
        {"ALTER TABLE t DROP c RESTRICT, DROP CONSTRAINT k",
         "292:ALTER(95:t 295:DROP(95:c 265:RESTRICT) 295:DROP(263:CONSTRAINT(95:k)))"},
        {"ALTER TABLE t ALTER COLUMN c SET DEFAULT 5, ALTER c DROP DEFAULT",
         "292:ALTER(95:t 292:ALTER(95:c 91:SET(212:DEFAULT(17:5))) 292:ALTER(95:c 295:DROP))"},
        {"ALTER TABLE t CHANGE COLUMN c d INT, MODIFY e VARCHAR(40)",
         "292:ALTER(95:t 296:CHANGE(95:c 10:COLUMN_DEF(95:d 31:DATA_TYPE(8:TypeValue))) "
         "297:MODIFY(10:COLUMN_DEF(95:e 31:DATA_TYPE("},
        {"DROP TABLE t", "295:DROP(95:t)"},
        {"DROP TABLE IF EXISTS t CASCADE", "295:DROP(253:EXISTS 95:t 264:CASCADE)"},
        {"DROP VIEW IF EXISTS a, b RESTRICT", "38:DROP_VIEW(253:EXISTS 47:VIEW_NAME_LIST(95:a 95:b) 265:RESTRICT)"},
        {"CREATE ROLE r", "83:ROLE_CREATE(95:r)"},
        {"DROP ROLE r", "84:ROLE_DROP(95:r)"},
        // GRANT and REVOKE: flat lists, every keyword a node.
        {"GRANT SELECT, UPDATE (a, b) ON TABLE t TO u, PUBLIC WITH GRANT OPTION",
         "308:GRANT 233:SELECT 282:UPDATE 11:COLUMN_NAME_LIST(95:a 95:b) 216:ON 232:TABLE 95:t 304:TO 95:u "
         "316:PUBLIC 142:WITH 308:GRANT 300:OPTION"},
        {"REVOKE GRANT OPTION FOR UPDATE (a) ON t FROM u GRANTED BY CURRENT_ROLE RESTRICT",
         "317:REVOKE 308:GRANT 300:OPTION 182:FOR 282:UPDATE 11:COLUMN_NAME_LIST(95:a) 216:ON 95:t 181:FROM 95:u "
         "318:GRANTED 223:BY 319:CURRENT_ROLE 265:RESTRICT"},
        {"REVOKE ADMIN OPTION FOR r FROM PUBLIC RESTRICT",
         "317:REVOKE 315:ADMIN 300:OPTION 182:FOR 95:r 181:FROM 316:PUBLIC 265:RESTRICT"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string tree = StatementTree(c.text);
        // Compares only as many characters as the entry has, which is what lets an entry stop
        // early. The flat GRANT and REVOKE lists have no closing parenthesis, so their entries
        // must run to the last node, or an additional one would go unnoticed. A tree shorter than
        // the entry is taken whole and fails.
        EXPECT_EQ(c.tree, tree.substr(0, std::string(c.tree).size()));
    }
}

// Checks only that these texts are accepted. Their trees are not looked at, so a change in the
// nodes they build will not show here.
TEST_F(TableChangeRules, FormsThatParse)
{
    for (const char* text : {
             "GRANT ALL PRIVILEGES ON TABLE t TO PUBLIC",
             "GRANT INSERT (a, b), DELETE ON t TO u, v WITH GRANT OPTION",
             "GRANT TRIGER ON t TO u",
             "GRANT SELECT ON t TO u WITH ADMIN OPTION",
             "GRANT USAGE, UNDER, EXECUTE, REFERENCES (a) ON t TO u",
             "REVOKE SELECT ON t FROM u CASCADE",
             "REVOKE r1, r2 FROM u CASCADE",
             "ALTER TABLE t ADD COLUMN c LONG NOT NULL DEFAULT 0 UNIQUE",
             "ALTER TABLE t ADD CONSTRAINT f FOREIGN KEY (a) REFERENCES s (b)",
             "DROP TABLE t RESTRICT; DROP TABLE u",
         })
    {
        SCOPED_TRACE(text);
        // Returning is enough to show that the text was read to its end, because sql() raises an
        // error at a token that cannot begin a statement.
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql, text);
        EXPECT_EQ(Ending::kReturned, outcome.ending) << outcome.tokenText;
    }
}

// Marks the limits of the forms accepted above. ADD c INT, d INT fails at d, because a comma
// outside parentheses must be followed by a new action. REVOKE SELECT without CASCADE or RESTRICT
// fails at the end of the text.
TEST_F(TableChangeRules, SyntaxErrorsNameTheTokenAtFault)
{
    const struct
    {
        const char* text;
        // kMismatched means exactly one token could follow, such as KEY after DROP PRIMARY.
        // kNoViableAlt means a choice was open and the token fits none of its branches, as with TO
        // after RENAME.
        Ending ending;
        // When no statement kind takes the opening words, the first word is named: DROP SCHEMA
        // fails at DROP and CREATE USER at CREATE. Once a rule has been entered, the token inside
        // it is named, as in DROP TABLE a, b, which fails at the comma.
        int tokenType;
    } cases[] = {
        {"ALTER TABLE t RENAME TO u", Ending::kNoViableAlt, T::LITERAL_to},
        {"ALTER TABLE t ADD c INT, d INT", Ending::kNoViableAlt, T::IDENTIFIER},
        {"ALTER TABLE t ADD (c INT, UNIQUE (c))", Ending::kNoViableAlt, T::LITERAL_unique},
        {"ALTER TABLE t DROP FOREIGN KEY k", Ending::kNoViableAlt, T::LITERAL_foreign},
        {"ALTER TABLE t DROP UNIQUE k", Ending::kNoViableAlt, T::LITERAL_unique},
        {"ALTER TABLE t DROP PRIMARY k", Ending::kMismatched, T::IDENTIFIER},
        {"ALTER TABLE t ALTER c TYPE INT", Ending::kNoViableAlt, T::IDENTIFIER},
        {"ALTER TABLE t ALTER c SET NOT NULL", Ending::kMismatched, T::LITERAL_not},
        {"ALTER TABLE t", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"DROP TABLE a, b", Ending::kNoViableAlt, T::COMMA},
        {"DROP TABLE IF t", Ending::kMismatched, T::IDENTIFIER},
        {"ALTER INDEX i RENAME j", Ending::kNoViableAlt, T::LITERAL_alter},
        {"DROP SCHEMA s", Ending::kNoViableAlt, T::LITERAL_drop},
        {"CREATE ROLE r1, r2", Ending::kMismatched, T::COMMA},
        {"CREATE USER u", Ending::kNoViableAlt, T::LITERAL_create},
        {"GRANT TRIGGER ON t TO u", Ending::kNoViableAlt, T::LITERAL_trigger},
        {"GRANT r TO u", Ending::kNoViableAlt, T::IDENTIFIER},
        {"GRANT ALL ON t TO u", Ending::kMismatched, T::LITERAL_on},
        {"GRANT SELECT ON t TO u GRANTED BY CURRENT_USER", Ending::kNoViableAlt, T::LITERAL_granted},
        {"REVOKE SELECT ON t FROM u", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"REVOKE TRIGGER ON t FROM u CASCADE", Ending::kNoViableAlt, T::LITERAL_revoke},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RuleOutcome outcome = ParseWith(&ZSQL_Parser::sql, c.text);
        // Ending and token are checked without stopping, so one run reports every row that
        // differs, and a wrong ending does not hide a wrong token.
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType) << outcome.tokenText;
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
