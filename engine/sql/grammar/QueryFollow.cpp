// The follow tests of the query grammar, which tokens may stand where a query rule
// leaves an optional part out, and the length limit of its left-deep chains. A query ends before EOF, ';', ')', WITH (a view's
// WITH CHECK OPTION), a set operator, or the ORDER BY and LIMIT of the statement.
#include <antlr/NoViableAltException.hpp>

#include <initializer_list>
#include <string>

#include "engine/sql/grammar/ZSQL_Parser.hpp"

namespace qmx
{
namespace zsql
{
namespace
{

using T = ZSQLTokenTypes;

// Base of the follow tests below: IsJoinEnd and every ExpectNext case except kFollow_Nothing
// accept these tokens, so a token added here widens all of them at once.
constexpr std::initializer_list<int> kQueryEnd = {antlr::Token::EOF_TYPE, T::SEMI,
                                                  T::RPAREN,              T::LITERAL_with,
                                                  T::LITERAL_union,       T::LITERAL_except,
                                                  T::LITERAL_intersect,   T::LITERAL_order,
                                                  T::LITERAL_limit};

bool IsQueryEnd(int type)
{
    for (const int end : kQueryEnd)
        if (type == end)
            return true;
    return false;
}

bool IsAnyOf(int type, std::initializer_list<int> types)
{
    for (const int candidate : types)
        if (type == candidate)
            return true;
    return false;
}

} // namespace

// True for what may stand after a complete table reference: a comma, the start of another join, a
// later clause or the end of the query. ON and USING are left out because they fit only after a
// joined table's name; kFollow_TableName adds them itself.
bool ZSQL_Parser::IsJoinEnd(int type)
{
    return IsQueryEnd(type) ||
           IsAnyOf(type, {T::COMMA, T::LITERAL_left, T::LITERAL_right, T::LITERAL_natural, T::LITERAL_join,
                          T::LITERAL_pivot, T::LITERAL_full, T::LITERAL_inner, T::LITERAL_where, T::LITERAL_group,
                          T::LITERAL_having});
}

// Counts one more link of a left-deep chain against the same mNesting that NestingGuard raises, so
// depth and chain length share one limit. The test comes before either counter moves, so a refused
// link leaves both unchanged: at kMaxNesting - 1 the link is added, at kMaxNesting it throws.
bool ZSQL_Parser::ChainLinks::Add()
{
    if (mParser.mNesting + 1 > kMaxNesting)
    {
        const antlr::RefToken at = mParser.LT(1);
        throw NestingLimitException("line " + std::to_string(at->getLine()) + ":" + std::to_string(at->getColumn()) +
                                    ": joins or set operations nested and chained deeper than " +
                                    std::to_string(kMaxNesting) + " levels");
    }
    // The two counters move together, so mLinks tells how many of the levels in mNesting this
    // object added.
    ++mParser.mNesting;
    ++mLinks;
    return true;
}

// Checks the next token without consuming it. The result is never false: a token that does not fit
// throws instead. With kFollow_NoWhere, for example, a HAVING ahead returns true, while a WHERE
// ahead throws.
bool ZSQL_Parser::ExpectNext(EQueryFollow follow)
{
    const int type = LA(1);
    bool admitted = false;
    switch (follow)
    {
    case kFollow_SelectElement:
        admitted = IsQueryEnd(type) || IsAnyOf(type, {T::COMMA, T::LITERAL_from, T::LITERAL_into});
        break;
    case kFollow_SelectList:
        admitted = IsQueryEnd(type) || type == T::LITERAL_from;
        break;
    case kFollow_NoWhere:
        admitted = IsQueryEnd(type) || IsAnyOf(type, {T::LITERAL_group, T::LITERAL_having});
        break;
    case kFollow_NoGroupBy:
        admitted = IsQueryEnd(type) || type == T::LITERAL_having;
        break;
    case kFollow_NoHaving:
    case kFollow_ShowForm:
        admitted = IsQueryEnd(type);
        break;
    case kFollow_TableName:
        admitted = IsJoinEnd(type) || IsAnyOf(type, {T::LITERAL_on, T::LITERAL_using});
        break;
    case kFollow_JoinOperand:
        admitted = IsJoinEnd(type);
        break;
    // Nothing is admitted, so this value throws whatever token comes next.
    case kFollow_Nothing:
        break;
    }
    if (!admitted)
        throw antlr::NoViableAltException(LT(1), getFilename());
    return true;
}

} // namespace zsql
} // namespace qmx
