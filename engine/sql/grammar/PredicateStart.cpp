// The two-token tests of ZSQL_Parser::boolean_primary and in_predicate_value: which
// tokens may begin a value or a row, which may follow a predicate, and which second
// tokens let the row trial and the value trial be tried at all.
#include "engine/sql/grammar/ZSQL_Parser.hpp"

#include <bitset>
#include <initializer_list>

namespace qmx
{
namespace zsql
{

namespace
{

// A set of token types; every type of the vocabulary is below kTypes.
constexpr int kTypes = 512;
using TokenSet = std::bitset<kTypes>;

TokenSet Tokens(std::initializer_list<TokenSet> parts, std::initializer_list<int> types)
{
    TokenSet set;
    for (const TokenSet& part : parts)
        set |= part;
    for (const int type : types)
        set.set(static_cast<size_t>(type));
    return set;
}

bool Holds(const TokenSet& set, int type)
{
    return type >= 0 && type < kTypes && set.test(static_cast<size_t>(type));
}

using T = ZSQLTokenTypes;

// The tokens that can begin a value expression.
const TokenSet kValueStart = Tokens(
    {}, {T::IDENTIFIER,         T::DELIMITED,          T::STRING_LITERAL,   T::LITERAL_x,
         T::PLUS,               T::MINUS,              T::UINT,             T::NUM_FLOAT,
         T::LITERAL_date,       T::LITERAL_time,       T::LITERAL_datetime, T::LITERAL_timestamp,
         T::LPAREN,             T::LITERAL_user,       T::LITERAL_current_user,
         T::LITERAL_session_user, T::LITERAL_system_user, T::LITERAL_value, T::COLON,
         T::QUESTION,           T::LITERAL_new,        T::LITERAL_old,      T::LITERAL_count,
         T::LITERAL_std,        T::LITERAL_stddev,     T::LITERAL_stddev_pop, T::LITERAL_corr,
         T::LITERAL_covar,      T::LITERAL_bit_and,    T::LITERAL_bit_or,   T::LITERAL_bit_xor,
         T::LITERAL_position,   T::LITERAL_char_length, T::LITERAL_chararacter_length,
         T::LITERAL_octet_length, T::LITERAL_bit_length, T::LITERAL_substring, T::LITERAL_upper,
         T::LITERAL_lower,      T::LITERAL_trim,       T::LITERAL_nullif,   T::LITERAL_coalesce,
         T::LITERAL_case,       T::LITERAL_if,         T::LITERAL_cast,     T::LITERAL_left,
         T::LITERAL_right,      T::LITERAL_not,        T::LITERAL_replace,  T::LITERAL_true,
         T::LITERAL_false,      T::LITERAL_unknown,    T::LITERAL_xmlelement, T::LITERAL_xmlforest,
         T::LITERAL_xmlagg,     T::LITERAL_avg,        T::LITERAL_max,      T::LITERAL_min,
         T::LITERAL_sum});

// R: a row may also begin with NULL or DEFAULT.
const TokenSet kRowStart = Tokens({kValueStart}, {T::LITERAL_null, T::LITERAL_default});

// The tokens that continue a value or a row after its first token.
const TokenSet kOperandContinuation = Tokens(
    {}, {T::DOT, T::ARROW, T::ASTERISK, T::SHIFT_LEFT, T::SHIFT_RIGHT, T::CONCAT, T::SOLIDUS, T::PERCENT,
         T::LITERAL_when, T::LITERAL_values, T::LITERAL_table, T::LITERAL_select, T::LITERAL_show});

// R2: the second tokens of the row trial.
const TokenSet kRowSecond = Tokens(
    {kRowStart, kOperandContinuation},
    {T::LITERAL_in, T::EQ, T::NE, T::NOT_EQ, T::LESS, T::GREATER, T::LESS_EQ, T::GREATER_EQ, T::LEFT_OUTER_EQ,
     T::RIGHT_OUTER_EQ, T::FULL_OUTER_EQ, T::LITERAL_is, T::LITERAL_overlaps, T::LITERAL_match,
     T::LITERAL_between});

// F: the tokens that may follow a predicate.
const TokenSet kPredicateEnd = Tokens(
    {}, {antlr::Token::EOF_TYPE, T::SEMI,           T::RPAREN,          T::COMMA,         T::LITERAL_with,
         T::LITERAL_end,         T::LITERAL_then,   T::LITERAL_left,    T::LITERAL_right, T::LITERAL_natural,
         T::LITERAL_join,        T::LITERAL_pivot,  T::LITERAL_full,    T::LITERAL_inner, T::LITERAL_where,
         T::LITERAL_group,       T::LITERAL_having, T::LITERAL_union,   T::LITERAL_except,
         T::LITERAL_intersect,   T::LITERAL_or,     T::LITERAL_and,     T::LITERAL_is,    T::LITERAL_begin,
         T::LITERAL_do,          T::LITERAL_order,  T::LITERAL_limit});

// E: the second tokens of the value trial.
const TokenSet kValueSecond = Tokens({kValueStart, kPredicateEnd, kOperandContinuation},
                                     {T::LITERAL_like, T::LITERAL_regex, T::LITERAL_regexp});

} // namespace

bool ZSQL_Parser::IsValueStart(int type)
{
    return Holds(kValueStart, type);
}

bool ZSQL_Parser::IsRowStart(int type)
{
    return Holds(kRowStart, type);
}

bool ZSQL_Parser::IsPredicateEnd(int type)
{
    return Holds(kPredicateEnd, type);
}

bool ZSQL_Parser::IsRowPredicateStart()
{
    return Holds(kRowStart, LA(1)) && Holds(kRowSecond, LA(2));
}

bool ZSQL_Parser::IsValuePredicateStart()
{
    return Holds(kValueStart, LA(1)) && Holds(kValueSecond, LA(2));
}

} // namespace zsql
} // namespace qmx
