// The end test of the tree walks of routine bodies: a statement list stops at the
// first node that begins no statement it takes, so the rule that owns the list's
// last place checks that nothing is left after it.
#pragma once

#include <antlr/AST.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/Token.hpp>

namespace qmx
{
namespace zsql
{

// Throws the NoViableAltException of `next`, the node after the last one walked,
// unless the children ended there (no node, or the walk's null-tree node).
inline void RequireLastChild(const antlr::RefAST& next)
{
    if (next && next->getType() != antlr::Token::NULL_TREE_LOOKAHEAD)
        throw antlr::NoViableAltException(next);
}

} // namespace zsql
} // namespace qmx
