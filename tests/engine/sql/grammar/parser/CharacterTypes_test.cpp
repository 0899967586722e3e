/*
 * Tables of SQL text drive the parser's data type rule over the character, binary and text types
 * and the object pointer. One table gives the tree expected for each text, one the error and where
 * it arises, and one the token at which the rule stops without error. Shared helpers from
 * TypeCases.h run the tables, so a new case is just a new row.
 */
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

class CharacterTypeRules : public test::RuleTest
{
};

// In a tree, each node is written as its token type number, a colon and its text, with its
// children in parentheses. CHAR without a length gets 1, while VARCHAR gets 1022. STRING shares
// code 19 with CHAR but defaults to 1022, so the code alone does not tell the default.
TEST_F(CharacterTypeRules, EachTypeGivesItsCodeAndLengthOrTheDefault)
{
    const test::TypeCase cases[] = {
        {"CHAR", "31:DATA_TYPE(19:TypeValue 59:1)"},
        {"CHARACTER", "31:DATA_TYPE(19:TypeValue 59:1)"},
        {"CHAR(10)", "31:DATA_TYPE(19:TypeValue 59:10)"},
        {"CHAR VARYING(10)", "31:DATA_TYPE(20:TypeValue 59:10)"},
        {"CHARACTER VARYING (10)", "31:DATA_TYPE(20:TypeValue 59:10)"},
        {"VARCHAR", "31:DATA_TYPE(20:TypeValue 59:1022)"},
        {"VARCHAR(255)", "31:DATA_TYPE(20:TypeValue 59:255)"},
        {"STRING", "31:DATA_TYPE(19:TypeValue 59:1022)"},
        {"STRING(40)", "31:DATA_TYPE(19:TypeValue 59:40)"},
        {"VARBINARY", "31:DATA_TYPE(22:TypeValue 59:2044)"},
        {"VARBINARY(16)", "31:DATA_TYPE(22:TypeValue 59:16)"},
        {"FIXEDBINARY(8)", "31:DATA_TYPE(21:TypeValue 59:8)"},
        {"BLOB", "31:DATA_TYPE(23:TypeValue 59:512)"},
        {"BLOB(1024)", "31:DATA_TYPE(23:TypeValue 59:1024)"},
        {"PICTURE", "31:DATA_TYPE(25:TypeValue 59:512)"},
        {"TINYTEXT", "31:DATA_TYPE(24:TypeValue 59:512)"},
        {"TEXT", "31:DATA_TYPE(24:TypeValue 59:512)"},
        {"MEDIUMTEXT", "31:DATA_TYPE(24:TypeValue 59:512)"},
        {"LONGTEXT", "31:DATA_TYPE(24:TypeValue 59:512)"},
        {"LONGTEXT(4096)", "31:DATA_TYPE(24:TypeValue 59:4096)"},
        // The length text is handed on as written; the tree parser reads the number.
        {"VARCHAR(007)", "31:DATA_TYPE(20:TypeValue 59:007)"},
        {"VARCHAR(0)", "31:DATA_TYPE(20:TypeValue 59:0)"},
        {"VARCHAR(65537)", "31:DATA_TYPE(20:TypeValue 59:65537)"},
        {"OBJECTPTR", "31:DATA_TYPE(30:TypeValue)"},
    };
    test::ExpectTypeTrees(cases);
}

// CHAR VARYING and FIXEDBINARY have no default length, so whatever stands in place of the
// parenthesis is a mismatch. The last number is the column, counted from 1: CHAR VARYING has 12
// characters, so its end is at 13.
TEST_F(CharacterTypeRules, AMissingOrMisplacedPartIsASyntaxError)
{
    const test::TypeErrorCase cases[] = {
        {"CHAR VARYING", Ending::kMismatched, antlr::Token::EOF_TYPE, 13},
        {"CHAR VARYING NOT NULL", Ending::kMismatched, T::LITERAL_not, 14},
        {"FIXEDBINARY", Ending::kMismatched, antlr::Token::EOF_TYPE, 12},
        {"FIXEDBINARY NULL", Ending::kMismatched, T::LITERAL_null, 13},
        {"VARCHAR()", Ending::kMismatched, T::RPAREN, 9},
        {"VARCHAR(10", Ending::kMismatched, antlr::Token::EOF_TYPE, 11},
        {"BLOB(1024, 2)", Ending::kMismatched, T::COMMA, 10},
        {"CHAR UNSIGNED", Ending::kNoViableAlt, T::LITERAL_unsigned, 6},
        {"VARBINARY UNSIGNED", Ending::kNoViableAlt, T::LITERAL_unsigned, 11},
        {"CHAR VARCHAR", Ending::kNoViableAlt, T::LITERAL_varchar, 6},
        {"TEXT 5", Ending::kNoViableAlt, T::UINT, 6},
    };
    test::ExpectTypeErrors(cases);
}

// VARCHAR UNSIGNED would fail, because the rule must first decide whether a length follows. Once
// the length is closed nothing optional remains, so the rule returns without judging the next
// token.
TEST_F(CharacterTypeRules, WhatFollowsAWrittenLengthIsLeftToTheCallingRule)
{
    const test::TypeEndCase cases[] = {
        {"VARCHAR(10) UNSIGNED", "31:DATA_TYPE(20:TypeValue 59:10)", T::LITERAL_unsigned, 13},
        {"BLOB(10) 5", "31:DATA_TYPE(23:TypeValue 59:10)", T::UINT, 10},
        {"OBJECTPTR(4)", "31:DATA_TYPE(30:TypeValue)", T::LPAREN, 10},
    };
    test::ExpectTypeEnds(cases);
}

} // namespace
} // namespace zsql
} // namespace qmx
