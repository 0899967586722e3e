/*
 * Writes node texts and separators to std::cout. The sibling printers look one sibling ahead and
 * pass their text to the string form of print, which adds the blank.
 */
#include "engine/sql/grammar/TreeParserPrinters.h"

#include <iostream>

namespace qmx
{
namespace zsql
{

void print(const std::string& text)
{
    std::cout << text << ' ';
}

void print(char character)
{
    if (character == '\n')
        std::cout << '\n';
    else
        std::cout << character << ' ';
}

void print(antlr::RefAST node)
{
    print(node->getText());
}

void printIfNext(const std::string& text, antlr::RefAST node, int type)
{
    const antlr::RefAST next = node->getNextSibling();
    if (next && (type == 0 || next->getType() == type))
        print(text);
}

// Exact opposite of printIfNext: for the same arguments, one of the two prints and the other does
// not.
void printIfNextNot(const std::string& text, antlr::RefAST node, int type)
{
    const antlr::RefAST next = node->getNextSibling();
    if (!next || (type != 0 && next->getType() != type))
        print(text);
}

} // namespace zsql
} // namespace qmx
