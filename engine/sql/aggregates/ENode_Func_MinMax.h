// MAX(e) and MIN(e): the largest and the smallest non-NULL value of e over the
// table or the current group, in e's own type: for a field a copy of the winning
// value in the field's value class, for an expression in the class of its working
// value (_GetValue), for a constant its own value, read without any record.
// NULL results: an empty set gives a NULL Double; a set without a non-NULL value a
// NULL of the argument's value class.
//
// Table mode: an indexed field is answered from its index (MIN the first pair, MAX
// the last, passing over records whose value is NULL, so that indexed and
// unindexed answers agree); any other argument by a walk over the table's records.
// An argument that is not constant and reads no single field has no table to walk:
// xFeatureError 0xA000 "Aggregate function expression depends on different
// tables". Group mode: the positions of the group in order.
//
// Only the first argument is aggregated; DISTINCT changes nothing but the dump.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"

namespace qmx
{
namespace zsql
{

class ENode_Func_Max : public ENode_Func_Agr
{
public:
    ENode_Func_Max(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind);
    ENode_Func_Max(const smart_ptr<I_ENode>& arg, bool distinct);
    ENode_Func_Max(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct);
    ~ENode_Func_Max() override;

    // get_ResultType_Min_Max of the node.
    uint32_t DefineFieldParameters(uint16_t& flags, int32_t& length) override;

protected:
    void CalculateValue() override;

private:
    void InitInfo();
};

class ENode_Func_Min : public ENode_Func_Agr
{
public:
    ENode_Func_Min(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind);
    ENode_Func_Min(const smart_ptr<I_ENode>& arg, bool distinct);
    ENode_Func_Min(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct);
    ~ENode_Func_Min() override;

    uint32_t DefineFieldParameters(uint16_t& flags, int32_t& length) override;

protected:
    void CalculateValue() override;

private:
    void InitInfo();
};

// The column type of a MIN or MAX in a grouped result table. A field argument gives
// its own type (RecID 28 as Unsigned Long 9, OID 29 as Long Long 10) and its
// maximal length; any other the mapping of ENode::DefineFieldParameters by the
// node's result type. flags is always 1.
uint32_t get_ResultType_Min_Max(ENode_Func_Agr& node, uint16_t& flags, int32_t& length);

} // namespace zsql
} // namespace qmx
