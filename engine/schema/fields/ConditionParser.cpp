#include "engine/schema/fields/ConditionParser.h"

#include <cstdint>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// Constant-initialised, so that a registration while the library loads finds it ready.
ConditionParser gParser = nullptr;

} // namespace

void RegisterConditionParser(ConditionParser parser)
{
    gParser = parser;
}

bool ParseCondition(I_DatabaseEx* database, std::istream& input, I_OStream* log, smart_ptr<I_ENode>& tree)
{
    if (!gParser)
        throw xInternalError(kErrInternalError, "ParseCondition (the SQL layer registered no parser)");
    return gParser(database, input, log, tree);
}

} // namespace qmx
