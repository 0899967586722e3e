// The searches that tables, keys and value links run over the records of a table,
// and the predicates they search for. The search layer above makes them: it registers
// its factories when the library loads (search/Query.cpp), and the schema objects
// call through them.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Func.h"

namespace qmx
{

class I_ENode;
class I_TableEx;
class I_TableQuery;

struct TableQueryFactories
{
    // A query over the table for the condition, not planned yet.
    smart_ptr<I_TableQuery> (*query)(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where);
    // left = right.
    smart_ptr<I_ENode> (*equal)(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    // The AND of the conditions.
    smart_ptr<I_ENode> (*allOf)(const smart_ptr<ENode_Func::ArgArray>& conditions);
    // operand IS NULL, or IS NOT NULL with `notNull`.
    smart_ptr<I_ENode> (*isNull)(const smart_ptr<I_ENode>& operand, bool notNull);
};

// Kept from now on; a later registration replaces it.
void RegisterTableQueryFactories(const TableQueryFactories& factories);

// The registered factories; xInternalError ERR_INTERNAL_ERROR (0x99000) when none is.
smart_ptr<I_TableQuery> MakeTableQuery(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where);
smart_ptr<I_ENode> MakeEqualPredicate(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
smart_ptr<I_ENode> MakeAndPredicate(const smart_ptr<ENode_Func::ArgArray>& conditions);
smart_ptr<I_ENode> MakeIsNullPredicate(const smart_ptr<I_ENode>& operand, bool notNull);

} // namespace qmx
