/*
 * Checks the date and time types of the data type rule and, for types in general, which tokens may
 * stand directly behind one. Tables of text cover trees, errors and stopping points. A sweep then
 * feeds the rule pairs of token types and compares each result with a fixed set of permitted
 * followers, so a change to that set in the grammar shows up here.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "tests/engine/sql/grammar/parser/TypeCases.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using T = ZSQLTokenTypes;

class DataTypeRules : public test::RuleTest
{
};

// Precision and zone are separate optional children: TIME(3) WITH TIME ZONE has a node 74 with 3
// and a node 88 with 1, and an absent part leaves no node. DATETIME and TIMESTAMP share code 18.
TEST_F(DataTypeRules, DateAndTimeTypesCarryPrecisionAndZone)
{
    const test::TypeCase cases[] = {
        {"DATE", "31:DATA_TYPE(16:TypeValue)"},
        {"TIME", "31:DATA_TYPE(17:TypeValue)"},
        {"TIME(3)", "31:DATA_TYPE(17:TypeValue 74:3)"},
        {"TIME WITH TIME ZONE", "31:DATA_TYPE(17:TypeValue 88:1)"},
        {"TIME(3) WITH TIME ZONE", "31:DATA_TYPE(17:TypeValue 74:3 88:1)"},
        {"DATETIME", "31:DATA_TYPE(18:TypeValue)"},
        {"TIMESTAMP", "31:DATA_TYPE(18:TypeValue)"},
        {"DATETIME(6)", "31:DATA_TYPE(18:TypeValue 74:6)"},
        {"TIMESTAMP(6) WITH TIME ZONE", "31:DATA_TYPE(18:TypeValue 74:6 88:1)"},
    };
    test::ExpectTypeTrees(cases);
}

// Once WITH is read, TIME ZONE is obligatory, so a gap there is a mismatch. WITHOUT is no keyword
// and arrives as an identifier. Empty text fails at the end of input, in column 1.
TEST_F(DataTypeRules, AMissingOrMisplacedPartIsASyntaxError)
{
    const test::TypeErrorCase cases[] = {
        {"TIME(3", Ending::kMismatched, antlr::Token::EOF_TYPE, 7},
        {"TIME()", Ending::kMismatched, T::RPAREN, 6},
        {"TIME WITH ZONE", Ending::kMismatched, T::LITERAL_zone, 11},
        {"TIMESTAMP WITH TIME", Ending::kMismatched, antlr::Token::EOF_TYPE, 20},
        {"TIME WITHOUT TIME ZONE", Ending::kNoViableAlt, T::IDENTIFIER, 6},
        {"DATETIME 5", Ending::kNoViableAlt, T::UINT, 10},
        {"TIME(3) 5", Ending::kNoViableAlt, T::UINT, 9},
        // Only a type keyword opens a type.
        {"VARYING", Ending::kNoViableAlt, T::LITERAL_varying, 1},
        {"UNSIGNED", Ending::kNoViableAlt, T::LITERAL_unsigned, 1},
        {"ZEROFILL", Ending::kNoViableAlt, T::LITERAL_zerofill, 1},
        {"PRECISION", Ending::kNoViableAlt, T::LITERAL_precision, 1},
        {"WITH TIME ZONE", Ending::kNoViableAlt, T::LITERAL_with, 1},
        {"without", Ending::kNoViableAlt, T::IDENTIFIER, 1},
        {"", Ending::kNoViableAlt, antlr::Token::EOF_TYPE, 1},
    };
    test::ExpectTypeErrors(cases);
}

// DATE has no optional part to decide on, so it returns before any token, even a parenthesis, and
// leaves it to the caller.
TEST_F(DataTypeRules, DateTakesNoPrecision)
{
    const test::TypeEndCase cases[] = {
        {"DATE(3)", "31:DATA_TYPE(16:TypeValue)", T::LPAREN, 5},
        {"DATE WITH TIME ZONE", "31:DATA_TYPE(16:TypeValue)", T::LITERAL_with, 6},
    };
    test::ExpectTypeEnds(cases);
}

// The tokens that may follow a data type wherever the grammar embeds one.
const std::vector<int> kTypeEnd = {
    antlr::Token::EOF_TYPE, T::SEMI, T::RPAREN, T::COMMA, T::LITERAL_null, T::LITERAL_not,
    T::LITERAL_default, T::LITERAL_on, T::LITERAL_unique, T::LITERAL_constraint, T::LITERAL_indexed,
    T::LITERAL_words, T::LITERAL_compressed, T::LITERAL_autoincrement, T::LITERAL_auto_increment,
    T::LITERAL_identity, T::LITERAL_collate, T::LITERAL_method, T::LITERAL_primary, T::LITERAL_references,
    T::LITERAL_check, T::LITERAL_begin,
};

TEST_F(DataTypeRules, AnOptionalPartIsAbsentOnlyBeforeTheTypeEndSet)
{
    // Fixes the size of the set, so adding or removing a follower has to be done on purpose, here
    // as well.
    ASSERT_EQ(22u, kTypeEnd.size());
    // After each keyword the optional part is absent; LPAREN (and the words that
    // may come next) would open a further part.
    const std::vector<int> typeStarts = {T::LITERAL_char, T::LITERAL_varchar, T::LITERAL_blob, T::LITERAL_bit,
                                         T::LITERAL_decimal, T::LITERAL_double, T::LITERAL_datetime};
    // Skipped for every type keyword, since their result depends on the keyword: CHAR VARYING, for
    // example, ends in a mismatch for lack of a length, which is neither outcome expected below.
    const std::vector<int> furtherParts = {T::LPAREN, T::LITERAL_varying, T::LITERAL_unsigned,
                                           T::LITERAL_zerofill, T::LITERAL_precision, T::LITERAL_with};
    for (const int start : typeStarts)
    {
        // Token types start at 1, which is ANTLR's end of file. A type numbered 460 or above would
        // not be tried.
        for (int type = 1; type < 460; ++type)
        {
            if (std::find(furtherParts.begin(), furtherParts.end(), type) != furtherParts.end())
                continue;
            // The stream is built from type numbers without the lexer, so any pair can be tried
            // whether or not a text exists for it.
            test::TypeListStream tokens({start, type});
            const test::RuleOutcome outcome = test::RunRule(&ZSQL_Parser::data_type, tokens);
            const bool ends = std::find(kTypeEnd.begin(), kTypeEnd.end(), type) != kTypeEnd.end();
            EXPECT_EQ(ends ? Ending::kReturned : Ending::kNoViableAlt, outcome.ending) << start << " " << type;
            // Holds for both endings: the second token is either left unread or named by the
            // error.
            EXPECT_EQ(type, outcome.tokenType) << start << " " << type;
        }
    }
}

// The default length is filled in even when more text follows, so CHAR NOT NULL still carries 1.
// FLOAT and DOUBLE have no length node.
TEST_F(DataTypeRules, ATypeEndsBeforeWhatAColumnDefinitionWritesNext)
{
    const test::TypeEndCase cases[] = {
        {"CHAR NOT NULL", "31:DATA_TYPE(19:TypeValue 59:1)", T::LITERAL_not, 6},
        {"FLOAT NOT NULL", "31:DATA_TYPE(12:TypeValue)", T::LITERAL_not, 7},
        {"DOUBLE DEFAULT 0", "31:DATA_TYPE(13:TypeValue)", T::LITERAL_default, 8},
        {"VARCHAR, b INT", "31:DATA_TYPE(20:TypeValue 59:1022)", T::COMMA, 8},
        {"TIMESTAMP)", "31:DATA_TYPE(18:TypeValue)", T::RPAREN, 10},
    };
    test::ExpectTypeEnds(cases, true);
}

} // namespace
} // namespace zsql
} // namespace qmx
