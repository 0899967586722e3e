/*
 * Reads the decimal text of a type's parameter node as a number. One digit loop does the parsing
 * and stops at a cap instead of wrapping; the node readers on top of it either pass its result on
 * or reject what does not fit in 16 bits.
 */
#include "engine/sql/grammar/TypeParameters.h"

#include <antlr/SemanticException.hpp>

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kLargestNumber = 0x7FFFFFFF;
constexpr uint32_t kLargestParameter = 0xFFFF;

} // namespace

uint32_t ReadTypeNumber(const std::string& text)
{
    uint32_t number = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        const uint32_t digit = static_cast<uint32_t>(c - '0');
        // Tested before multiplying, so the sum cannot pass the cap: after 214748364 a digit 7
        // still gives 2147483647, while a digit 8 returns the cap at once.
        if (number > (kLargestNumber - digit) / 10)
            return kLargestNumber;
        number = number * 10 + digit;
    }
    return number;
}

uint32_t ReadTypeLength(const antlr::RefAST& node)
{
    return ReadTypeNumber(node->getText());
}

uint16_t ReadTypeParameter(const antlr::RefAST& node, const char* parameter)
{
    const uint32_t number = ReadTypeNumber(node->getText());
    if (number > kLargestParameter)
        throw antlr::SemanticException(std::string(parameter) + " " + node->getText() + " is larger than 65535");
    return static_cast<uint16_t>(number);
}

} // namespace zsql
} // namespace qmx
