// The parser of the search conditions that SQL methods are written in. The SQL layer
// above parses them: it registers its parser when the library loads
// (sql/grammar/ConditionParser.cpp), and the methods call through it.
#pragma once

#include <istream>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_DatabaseEx;
class I_ENode;
class I_OStream;

// Puts the tree of the UTF-8 text of one search condition for the database into
// `tree`, with the parsers' messages to the log when there is one. False, with `tree`
// untouched, when anything follows the condition. The scanner's and the parsers'
// errors pass through.
using ConditionParser = bool (*)(I_DatabaseEx* database, std::istream& input, I_OStream* log,
                                 smart_ptr<I_ENode>& tree);

// Kept from now on; a later registration replaces it.
void RegisterConditionParser(ConditionParser parser);

// The registered parser's answer; xInternalError ERR_INTERNAL_ERROR (0x99000) when
// none is registered.
bool ParseCondition(I_DatabaseEx* database, std::istream& input, I_OStream* log, smart_ptr<I_ENode>& tree);

} // namespace qmx
