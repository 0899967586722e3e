/*
 * Forwards the making of queries and predicates to four function pointers in one file-wide table.
 * RegisterTableQueryFactories has to fill it before the first Make call; each of these goes
 * through Factories(), which throws instead of letting a null pointer be called.
 */
#include "engine/schema/TableQueries.h"

#include <cstdint>

#include "base/errors/xException.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableQuery.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// Constant-initialised, so that a registration while the library loads finds it ready.
TableQueryFactories gFactories = {nullptr, nullptr, nullptr, nullptr};

const TableQueryFactories& Factories()
{
    // One missing entry refuses them all: with only isNull unset, MakeTableQuery throws too.
    if (!gFactories.query || !gFactories.equal || !gFactories.allOf || !gFactories.isNull)
        throw xInternalError(kErrInternalError, "TableQueries (the search layer registered no factories)");
    return gFactories;
}

} // namespace

void RegisterTableQueryFactories(const TableQueryFactories& factories)
{
    // Copied without a check, so a table with a null entry is refused only at the next Make call.
    gFactories = factories;
}

smart_ptr<I_TableQuery> MakeTableQuery(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where)
{
    return Factories().query(table, where);
}

smart_ptr<I_ENode> MakeEqualPredicate(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
{
    return Factories().equal(left, right);
}

smart_ptr<I_ENode> MakeAndPredicate(const smart_ptr<ENode_Func::ArgArray>& conditions)
{
    return Factories().allOf(conditions);
}

smart_ptr<I_ENode> MakeIsNullPredicate(const smart_ptr<I_ENode>& operand, bool notNull)
{
    return Factories().isNull(operand, notNull);
}

} // namespace qmx
