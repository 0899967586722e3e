/*
 * Turns the values of one record into a condition on another table's fields and runs it as a table
 * query. MakeSearchQuery builds the condition tree, SearchMatchedRecords executes it, and
 * SearchNotNulls runs a condition of its own through the same helper. Nothing is kept between
 * calls, so a result reflects the stored values and field buffers at that moment. CompareValues
 * and GetIsNull look only at the fields' current state and run no query.
 */
#include "engine/schema/links/ValueLinkSearch.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/sets/BitSet.h"
#include "base/sets/BitSet_01.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableQuery.h"
#include "engine/schema/TableQueries.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kConditionsCapacity = 10;

using Conditions = ENode_Func::ArgArray;

smart_ptr<I_FieldEx> FieldExOf(const smart_ptr<I_Field>& field)
{
    // A null field gives a null result. Most callers dereference it at once, so the arrays must
    // hold engine fields only.
    return smart_ptr<I_FieldEx>(field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr);
}

smart_ptr<I_ENode> FieldLeaf(const smart_ptr<I_FieldEx>& field)
{
    return smart_ptr<I_ENode>(ENode_Field::Factory(smart_ptr<ENode_Field>(), field, kTriggerRef_None).get());
}

// The single condition, or an AND over all of them.
smart_ptr<I_ENode> AllOf(const smart_ptr<Conditions>& conditions)
{
    if (conditions->get_Count() == 1)
        return conditions->get_ItemAt(1);
    return MakeAndPredicate(conditions);
}

smart_ptr<BitSet> Search(const smart_ptr<I_Field>& first, const smart_ptr<I_ENode>& condition)
{
    // The first field alone decides which table is searched, so the condition may name only fields
    // of that table.
    const smart_ptr<I_TableEx> table = FieldExOf(first)->get_TableEx();
    const smart_ptr<I_TableQuery> query = MakeTableQuery(table, condition);
    return query->Execute(smart_ptr<Node_Explain>());
}

} // namespace

smart_ptr<I_ENode> MakeSearchQuery(uint32_t recID, const smart_ptr<FieldArray>& source,
                                   const smart_ptr<FieldArray>& target)
{
    // A record the source table does not hold has no values to match.
    if (recID != 0)
    {
        const smart_ptr<I_FieldEx> first = FieldExOf(source->get_ItemAt(1));
        const smart_ptr<I_TableEx> table = first ? first->get_TableEx() : nullptr;
        if (!table || !table->get_RecordExists(recID))
            return nullptr;
    }
    const smart_ptr<Conditions> conditions(new Conditions(kConditionsCapacity, true));
    bool firstIsNull = false;
    // With two pairs, (5, NULL) sets firstIsNull to false at position 1 and returns null at
    // position 2, while (NULL, NULL) passes the test and goes on to build its equalities.
    for (uint32_t i = 1; i <= source->get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx> from = FieldExOf(source->get_ItemAt(i));
        smart_ptr<I_Value> value;
        if (recID != 0)
        {
            // The stored value is read into a separate object, so a pending edit in the field's
            // own buffer is neither used nor overwritten.
            value = from->get_Value()->Clone(false);
            from->ReadValue(recID, value);
        }
        else
            value = from->get_Value()->Clone(true);
        // All NULL or all not NULL: a partly NULL key matches nothing.
        if (i == 1)
            firstIsNull = value->get_IsNull();
        else if (value->get_IsNull() != firstIsNull)
            return nullptr;
        const smart_ptr<I_FieldEx> to = FieldExOf(target->get_ItemAt(i));
        const smart_ptr<I_ENode> column = FieldLeaf(to);
        const smart_ptr<I_ENode> constant(make_enode_const(smart_ptr<const I_Value>(value)));
        if (!constant)
            throw xFieldError(kErrFieldWrongType, to->get_Name().c_str(), to->get_TypeString("en_US").c_str());
        // Source values (7, 3) end up as: target 1 = 7 AND target 2 = 3.
        conditions->AddItem(MakeEqualPredicate(column, constant));
    }
    return AllOf(conditions);
}

smart_ptr<BitSet> SearchMatchedRecords(uint32_t recID, const smart_ptr<FieldArray>& source,
                                       const smart_ptr<FieldArray>& target)
{
    const smart_ptr<I_ENode> condition = MakeSearchQuery(recID, source, target);
    return condition ? Search(target->get_ItemAt(1), condition) : nullptr;
}

smart_ptr<BitSet> SearchNotNulls(const smart_ptr<FieldArray>& fields)
{
    const smart_ptr<Conditions> conditions(new Conditions(kConditionsCapacity, true));
    for (uint32_t i = 1; i <= fields->get_Count(); ++i)
        conditions->AddItem(MakeIsNullPredicate(FieldLeaf(FieldExOf(fields->get_ItemAt(i))), true));
    // The query may return null for no matches. It is replaced by an empty set here, whereas
    // SearchMatchedRecords passes the null on.
    if (const smart_ptr<BitSet> found = Search(fields->get_ItemAt(1), AllOf(conditions)))
        return found;
    const smart_ptr<I_Table> table = fields->get_ItemAt(1)->get_Table();
    return smart_ptr<BitSet>(new BitSet_01(false, table ? table->get_PhysicalRecordCount() : 0));
}

bool CompareValues(const FieldArray& left, const FieldArray& right)
{
    // The left count drives the loop, so the right array must be at least as long.
    for (uint32_t i = 1; i <= left.get_Count(); ++i)
    {
        const smart_ptr<I_Field>& changed = right.get_ItemAt(i);
        if (!changed->get_IsDirty())
            return false;
        // Being dirty is not enough: with left (1, 2) and right (1, 3), both dirty, position 1
        // compares equal and the answer is false although position 2 differs.
        if (left.get_ItemAt(i)->get_Value()->Compare(*changed->get_Value(), kCompareCollate) == 0)
            return false;
    }
    return true;
}

bool GetIsNull(const FieldArray& fields)
{
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
        if (fields.get_ItemAt(i)->get_IsNull())
            return true;
    // An empty array also ends here.
    return false;
}

} // namespace qmx
