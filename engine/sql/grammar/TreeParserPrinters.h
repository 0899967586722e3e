// Printers for following a tree walk while debugging the tree grammar: each writes
// to the process's standard output (never to the SQL tree log). Nothing in the
// engine calls them.
#pragma once

#include <string>

#include <antlr/AST.hpp>

namespace qmx
{
namespace zsql
{

// The text and one blank.
void print(const std::string& text);
// A line feed alone for '\n'; any other character and one blank.
void print(char character);
// The node's text and one blank; the node must not be null.
void print(antlr::RefAST node);
// The text and one blank when the node has a next sibling and `type` is 0 or the
// sibling's node type; nothing otherwise. The node must not be null.
void printIfNext(const std::string& text, antlr::RefAST node, int type);
// The text and one blank when the node has no next sibling, or when `type` is not
// 0 and the sibling's node type differs from it. The node must not be null.
void printIfNextNot(const std::string& text, antlr::RefAST node, int type);

} // namespace zsql
} // namespace qmx
