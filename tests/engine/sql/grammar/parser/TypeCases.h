// Checks tables of data types written in SQL against the trees data_type hands back,
// with the keywords in upper, lower and mixed case, and tables of type errors.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/sql/grammar/ParserTestKit.h"

namespace qmx
{
namespace test
{

// A written type and the tree it gives.
struct TypeCase
{
    const char* text;
    const char* tree;
};

// A written type, how data_type fails on it and the token it names.
struct TypeErrorCase
{
    const char* text;
    Ending ending;
    int type;
    int column;
};

// The text with every other letter in upper case: keywords are matched in any case.
inline std::string MixedCase(const std::string& text)
{
    std::string mixed = text;
    bool upper = false;
    for (char& c : mixed)
    {
        if (std::isalpha(static_cast<unsigned char>(c)))
        {
            c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                        : std::tolower(static_cast<unsigned char>(c)));
            upper = !upper;
        }
    }
    return mixed;
}

inline std::string LowerCase(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

template <size_t N>
void ExpectTypeTrees(const TypeCase (&cases)[N])
{
    for (const TypeCase& c : cases)
    {
        for (const std::string& text : {std::string(c.text), LowerCase(c.text), MixedCase(c.text)})
        {
            const RuleOutcome outcome = ParseWith(&zsql::ZSQL_Parser::data_type, text);
            EXPECT_EQ(Ending::kReturned, outcome.ending) << text;
            EXPECT_EQ(c.tree, outcome.tree) << text;
            EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType) << text << ": not all read";
        }
    }
}

template <size_t N>
void ExpectTypeErrors(const TypeErrorCase (&cases)[N])
{
    for (const TypeErrorCase& c : cases)
    {
        const RuleOutcome outcome = ParseWith(&zsql::ZSQL_Parser::data_type, c.text);
        EXPECT_EQ(c.ending, outcome.ending) << c.text;
        EXPECT_EQ(c.type, outcome.tokenType) << c.text;
        EXPECT_EQ(c.column, outcome.tokenColumn) << c.text;
        EXPECT_EQ("", outcome.tree) << c.text;
    }
}

// A written type that data_type ends early, and the first token it leaves unread.
struct TypeEndCase
{
    const char* text;
    const char* tree;
    int type;
    int column;
};

// data_type hands back the tree and leaves the token to the calling rule. When the token
// is none that may follow a type (`mayFollow` false), the calling rule rejects it.
template <size_t N>
void ExpectTypeEnds(const TypeEndCase (&cases)[N], bool mayFollow = false)
{
    for (const TypeEndCase& c : cases)
    {
        const RuleOutcome outcome = ParseWith(&zsql::ZSQL_Parser::data_type, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending) << c.text;
        EXPECT_EQ(c.tree, outcome.tree) << c.text;
        EXPECT_EQ(c.type, outcome.tokenType) << c.text;
        EXPECT_EQ(c.column, outcome.tokenColumn) << c.text;
        if (mayFollow)
            continue;

        const RuleOutcome enclosed = ParseWith(&zsql::ZSQL_Parser::data_type_end_set, c.text);
        EXPECT_EQ(Ending::kNoViableAlt, enclosed.ending) << c.text;
        EXPECT_EQ(c.column, enclosed.tokenColumn) << c.text;
    }
}

} // namespace test
} // namespace qmx
