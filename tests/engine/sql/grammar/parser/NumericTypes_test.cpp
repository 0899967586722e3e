/*
 * Checks the trees, errors and stopping points of the numeric data type rules through the shared
 * case helpers. A type becomes a DATA_TYPE root whose first child, TypeValue, carries the type
 * code as its node type; precision (74) and scale (64) follow when they were written and the type
 * keeps them. The tests go from accepted approximate and exact types to syntax errors, then to
 * words left for the caller, and finish with the number rules called on their own.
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

class NumericTypeRules : public test::RuleTest
{
};

TEST_F(NumericTypeRules, ApproximateTypesKeepOnlyTheWrittenPrecisionAndScale)
{
    // FLOAT has code 12, while REAL and DOUBLE share 13. UNSIGNED and ZEROFILL are read but change
    // neither the code nor the children. Digits stay text, so DOUBLE(007) keeps its leading zeros.
    const test::TypeCase cases[] = {
        {"FLOAT", "31:DATA_TYPE(12:TypeValue)"},
        {"REAL", "31:DATA_TYPE(13:TypeValue)"},
        {"DOUBLE", "31:DATA_TYPE(13:TypeValue)"},
        {"DOUBLE PRECISION", "31:DATA_TYPE(13:TypeValue)"},
        {"FLOAT(10)", "31:DATA_TYPE(12:TypeValue 74:10)"},
        {"FLOAT(10,2)", "31:DATA_TYPE(12:TypeValue 74:10 64:2)"},
        {"DOUBLE PRECISION(15,3)", "31:DATA_TYPE(13:TypeValue 74:15 64:3)"},
        {"DOUBLE(007)", "31:DATA_TYPE(13:TypeValue 74:007)"},
        {"FLOAT UNSIGNED ZEROFILL", "31:DATA_TYPE(12:TypeValue)"},
        {"FLOAT(7,2) UNSIGNED", "31:DATA_TYPE(12:TypeValue 74:7 64:2)"},
        {"REAL ZEROFILL", "31:DATA_TYPE(13:TypeValue)"},
    };
    test::ExpectTypeTrees(cases);
}

TEST_F(NumericTypeRules, ExactTypesTakeTheirCodeFromTheKeywordAndUnsigned)
{
    // UNSIGNED raises the code by one for SMALLINT (4 to 5), MEDIUMINT (6 to 7), INT (8 to 9) and
    // BIGINT (10 to 11), but TINYINT stays 3 and DECIMAL stays 15. A width in parentheses is read
    // and dropped for BIT and the integer types, whereas DECIMAL keeps its numbers as children.
    const test::TypeCase cases[] = {
        {"BIT", "31:DATA_TYPE(2:TypeValue)"},
        {"BIT(8)", "31:DATA_TYPE(2:TypeValue)"},
        {"BOOLEAN", "31:DATA_TYPE(2:TypeValue)"},
        {"TINYINT", "31:DATA_TYPE(3:TypeValue)"},
        {"TINYINT UNSIGNED", "31:DATA_TYPE(3:TypeValue)"},
        {"BYTE", "31:DATA_TYPE(3:TypeValue)"},
        {"UCHAR", "31:DATA_TYPE(3:TypeValue)"},
        {"SMALLINT", "31:DATA_TYPE(4:TypeValue)"},
        {"SMALLINT UNSIGNED", "31:DATA_TYPE(5:TypeValue)"},
        {"SHORT", "31:DATA_TYPE(4:TypeValue)"},
        {"USHORT", "31:DATA_TYPE(5:TypeValue)"},
        {"MEDIUMINT(9)", "31:DATA_TYPE(6:TypeValue)"},
        {"MEDIUMINT UNSIGNED", "31:DATA_TYPE(7:TypeValue)"},
        {"MEDIUM", "31:DATA_TYPE(6:TypeValue)"},
        {"UMEDIUM", "31:DATA_TYPE(7:TypeValue)"},
        {"INTEGER", "31:DATA_TYPE(8:TypeValue)"},
        {"INT ZEROFILL", "31:DATA_TYPE(8:TypeValue)"},
        {"INT(11) UNSIGNED ZEROFILL", "31:DATA_TYPE(9:TypeValue)"},
        {"LONG", "31:DATA_TYPE(8:TypeValue)"},
        {"ULONG", "31:DATA_TYPE(9:TypeValue)"},
        {"BIGINT", "31:DATA_TYPE(10:TypeValue)"},
        {"BIGINT UNSIGNED", "31:DATA_TYPE(11:TypeValue)"},
        {"LLONG", "31:DATA_TYPE(10:TypeValue)"},
        {"ULLONG", "31:DATA_TYPE(11:TypeValue)"},
        {"DECIMAL", "31:DATA_TYPE(15:TypeValue)"},
        {"DECIMAL(10)", "31:DATA_TYPE(15:TypeValue 74:10)"},
        {"NUMERIC(10,2)", "31:DATA_TYPE(15:TypeValue 74:10 64:2)"},
        {"DEC(10,2) UNSIGNED ZEROFILL", "31:DATA_TYPE(15:TypeValue 74:10 64:2)"},
        {"DECIMAL ZEROFILL", "31:DATA_TYPE(15:TypeValue)"},
    };
    test::ExpectTypeTrees(cases);
}

TEST_F(NumericTypeRules, AMissingOrMisplacedPartIsASyntaxError)
{
    // Each case gives the text, the kind of error, the offending token and its column. After the
    // first number FLOAT may go on with a comma or a closing parenthesis, so a semicolon there is
    // no viable alternative; INT admits only the parenthesis, so the comma in INT(11,2) is a
    // mismatch.
    const test::TypeErrorCase cases[] = {
        {"FLOAT()", Ending::kMismatched, T::RPAREN, 7},
        {"FLOAT(10,)", Ending::kMismatched, T::RPAREN, 10},
        {"FLOAT(10,2", Ending::kMismatched, antlr::Token::EOF_TYPE, 11},
        {"INT(11,2)", Ending::kMismatched, T::COMMA, 7},
        {"INT(x)", Ending::kMismatched, T::LITERAL_x, 5},
        {"DECIMAL(10,)", Ending::kMismatched, T::RPAREN, 12},
        {"REAL(10)", Ending::kNoViableAlt, T::LPAREN, 5},
        {"FLOAT(10;2)", Ending::kNoViableAlt, T::SEMI, 9},
        {"DECIMAL(10;2)", Ending::kNoViableAlt, T::SEMI, 11},
        {"DOUBLE PRECISION PRECISION", Ending::kNoViableAlt, T::LITERAL_precision, 18},
        {"DOUBLE 5", Ending::kNoViableAlt, T::UINT, 8},
        {"BIT UNSIGNED", Ending::kNoViableAlt, T::LITERAL_unsigned, 5},
        {"INT UNSIGNED UNSIGNED", Ending::kNoViableAlt, T::LITERAL_unsigned, 14},
        {"FLOAT UNSIGNED 5", Ending::kNoViableAlt, T::UINT, 16},
    };
    test::ExpectTypeErrors(cases);
}

TEST_F(NumericTypeRules, OutOfOrderWordsAreLeftToTheCallingRule)
{
    // These rules return normally, and the last two values describe the first unread token.
    // UNSIGNED counts only before ZEROFILL, so INT ZEROFILL UNSIGNED keeps the signed code 8. The
    // closing parenthesis also matters for BIT: BIT(8) UNSIGNED ends normally, although BIT
    // UNSIGNED is an error.
    const test::TypeEndCase cases[] = {
        {"FLOAT ZEROFILL UNSIGNED", "31:DATA_TYPE(12:TypeValue)", T::LITERAL_unsigned, 16},
        {"INT ZEROFILL UNSIGNED", "31:DATA_TYPE(8:TypeValue)", T::LITERAL_unsigned, 14},
        {"USHORT UNSIGNED", "31:DATA_TYPE(5:TypeValue)", T::LITERAL_unsigned, 8},
        {"LONG(10)", "31:DATA_TYPE(8:TypeValue)", T::LPAREN, 5},
        {"BIT(8) UNSIGNED", "31:DATA_TYPE(2:TypeValue)", T::LITERAL_unsigned, 8},
    };
    test::ExpectTypeEnds(cases);
}

TEST_F(NumericTypeRules, NumberRulesHandBackTheDigitsAsALeaf)
{
    for (const test::Rule rule : {&ZSQL_Parser::precision, &ZSQL_Parser::scale, &ZSQL_Parser::count,
                                  &ZSQL_Parser::integer_value, &ZSQL_Parser::time_fractional_seconds_precision,
                                  &ZSQL_Parser::time_precision, &ZSQL_Parser::timestamp_precision})
    {
        // Called alone, each of these rules gives leaf type 101; types 74 and 64 appear only when
        // the digits are part of a data type.
        EXPECT_EQ("101:007", test::ParseWith(rule, "007").tree);
        // The lexer delivers 1.5 as a single float token, so the rule fails at once and does not
        // stop after the 1.
        const test::RuleOutcome notANumber = test::ParseWith(rule, "1.5");
        EXPECT_EQ(Ending::kMismatched, notANumber.ending);
        EXPECT_EQ(T::NUM_FLOAT, notANumber.tokenType);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
