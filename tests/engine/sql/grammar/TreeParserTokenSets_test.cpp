/*
 * Checks which node types the tree parser's static token sets contain. Members turns a set into an
 * ascending list by probing one type after another. The first test compares a whole list; the
 * second compares the size, a few types inside and outside the set, and the largest member.
 */
#include <algorithm>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

namespace qmx
{
namespace zsql
{
namespace
{

using T = ZSQL_TreeParserTokenTypes;

// Every type in the set, ascending; the sets have at most 28 words.
std::vector<unsigned int> Members(const TokenSet& set)
{
    // The loop probes 1792 types, twice the 896 that 28 words of 32 bits cover, so a set that
    // answered true beyond its last word would show extra members.
    std::vector<unsigned int> members;
    for (unsigned int type = 0; type < 2 * 28 * 32; ++type)
        if (set.member(type))
            members.push_back(type);
    return members;
}

TEST(TreeParserTokenSetsTest, TheDataTypeParameterSetHoldsExactlyTheFourParameterNodes)
{
    const std::vector<unsigned int> expected = {T::MAX_LENGTH, T::SCALE, T::PRECISION, T::ZONE};
    // Members lists types by number, so the expected ones are sorted first and may be written
    // above in any order.
    std::vector<unsigned int> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Members(ZSQL_TreeParser::_tokenSet_0));
}

TEST(TreeParserTokenSetsTest, EachSetHoldsItsNodeTypesAndNothingBeyondTheVocabulary)
{
    struct Case
    {
        const char* name;
        const TokenSet& set;
        // The exact count catches an added or lost type that neither sample list names.
        size_t size;
        std::vector<int> someMembers;
        std::vector<int> someOutsiders;
    } cases[] = {
        {"1 ALTER TABLE actions", ZSQL_TreeParser::_tokenSet_1, 6, {T::LITERAL_add, T::LITERAL_rename}, {T::LITERAL_create}},
        {"2 procedure parameters", ZSQL_TreeParser::_tokenSet_2, 4, {T::IDENTIFIER, T::LITERAL_inout}, {T::DELIMITED}},
        {"3 compound statements", ZSQL_TreeParser::_tokenSet_3, 76,
         {T::ALTER_TRIGGER, T::QUERY_EXPRESSION, T::LITERAL_set, T::LITERAL_print, T::LITERAL_return},
         {T::SQL_STATEMENT, T::LITERAL_select, T::LITERAL_grant}},
        {"4 SET TRANSACTION", ZSQL_TreeParser::_tokenSet_4, 6, {T::LITERAL_only, T::LITERAL_serializable}, {T::LITERAL_read}},
        {"5 XML operands", ZSQL_TreeParser::_tokenSet_5, 51,
         {T::BINDING, T::EXPR, T::LITERAL_chararacter_length, T::LITERAL_sum, T::LITERAL_xmlagg},
         {T::CONST_NEG_UINT, T::UNARY_MINUS, T::LITERAL_null, T::LITERAL_xmlattributes}},
        {"6 values list", ZSQL_TreeParser::_tokenSet_6, 6, {T::CONST_NEG_DOUBLE, T::LITERAL_null}, {T::CONST_DATE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned int> members = Members(c.set);
        EXPECT_EQ(c.size, members.size());
        for (int type : c.someMembers)
            EXPECT_TRUE(c.set.member(static_cast<unsigned int>(type))) << type;
        for (int type : c.someOutsiders)
            EXPECT_FALSE(c.set.member(static_cast<unsigned int>(type))) << type;
        // Calling back() on an empty list is undefined, so an empty set has to end the test here.
        ASSERT_FALSE(members.empty());
        // Types run from 0 to 459 and the list is ascending, so its last entry speaks for the
        // rest.
        EXPECT_LT(members.back(), 460u);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
