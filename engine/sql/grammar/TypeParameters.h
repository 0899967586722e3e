// The numbers of a data type's parameter nodes (MAX_LENGTH, PRECISION, SCALE,
// ZONE), read from their decimal texts.
#pragma once

#include <cstdint>
#include <string>

#include <antlr/AST.hpp>

namespace qmx
{
namespace zsql
{

// The leading decimal digits of the text; a number above 2^31 - 1 reads as that
// value, and a text without digits as 0.
uint32_t ReadTypeNumber(const std::string& text);

// A length: the whole number. String lengths and segment sizes are 32-bit, so a
// length written in a dump loads back as it was written; the consumer of the type
// limits it where its storage is smaller.
uint32_t ReadTypeLength(const antlr::RefAST& node);

// A precision, scale or time-zone value, which the type definition keeps in 16
// bits: a number above 65535 throws antlr::SemanticException naming the parameter
// and the number, rather than keeping some other value than the one written.
uint16_t ReadTypeParameter(const antlr::RefAST& node, const char* parameter);

} // namespace zsql
} // namespace qmx
