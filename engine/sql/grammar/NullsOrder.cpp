// The word of a NULLS FIRST or NULLS LAST clause. FIRST and LAST are keywords, but a
// delimited "first" arrives as an identifier and means the same.
#include <antlr/MismatchedTokenException.hpp>

#include "engine/sql/grammar/Compare2String.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"

namespace qmx
{
namespace zsql
{

bool ZSQL_Parser::ReadNullsOrder(bool& first)
{
    const antlr::RefToken word = LT(1);
    const int type = word->getType();
    const bool isFirst = type == LITERAL_first || (type == IDENTIFIER && Compare2String(word->getText().c_str(), "first"));
    const bool isLast = type == LITERAL_last || (type == IDENTIFIER && Compare2String(word->getText().c_str(), "last"));
    if (!isFirst && !isLast)
        throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), word, IDENTIFIER, false, getFilename());
    first = isFirst;
    consume();
    return true;
}

} // namespace zsql
} // namespace qmx
