// The counting aggregates: COUNT(*) counts the records of the set, COUNT(e) those
// for which e is not NULL, COUNT(DISTINCT e) the different non-NULL values of e.
// Each result is a new value of type 9 (Unsigned Long) that is not nullable: a
// count is never NULL, an empty set counts 0.
//
// The counting functions take first, last and a set: with a set, positions into it
// (both included), where RecID 0 (the missing side of an outer join) stands for a
// NULL argument; without, record ids of the table (that of the field, or of the
// expression's single field); 0, 0 without a set is the whole table. Only existing
// records count. The DISTINCT counts are exact whatever order the walk has: from
// the field's index over a whole indexed table, else by sorting the values when
// they do not come in order.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"

namespace qmx
{

class ArraySet;
class I_ENode;
class I_FieldEx;

namespace zsql
{

// COUNT(*): the width of the group, in both modes; reads no record.
class ENode_Func_CountStar : public ENode_Func_Agr
{
public:
    ENode_Func_CountStar();
    ~ENode_Func_CountStar() override;

    void SetResultType() override { mResultType = kResult_Int; }

protected:
    void CalculateValue() override;

private:
    void InitInfo();
};

// COUNT([DISTINCT] e).
class ENode_Func_Count : public ENode_Func_Agr
{
public:
    ENode_Func_Count(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind);
    ENode_Func_Count(const smart_ptr<I_ENode>& arg, bool distinct);
    ~ENode_Func_Count() override;

    void SetResultType() override { mResultType = kResult_Int; }

protected:
    void CalculateValue() override;

private:
    void InitInfo();
    // Table mode: the whole table for an argument over a field, else the width
    // that SetGroup gave (the argument reads no field, so every record counts the
    // same).
    uint32_t Calculate_Count_OnTable();
    uint32_t Calculate_CountDistinct_OnTable();
    uint32_t Calculate_Count_OnGroup();
    uint32_t Calculate_CountDistinct_OnGroup();
    // The table's records whose argument is NULL.
    uint32_t Calculate_NullsCount();
};

uint32_t CountRecords(const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last, ArraySet* set);
uint32_t CountRecordsDistinct(const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last, ArraySet* set);
// The expression is evaluated for each record of the group's set, else of its single
// field's table or, for an expression over several fields, of `table`. A constant,
// or an expression with neither set nor table, is not evaluated per record: the
// width of the range when its value outside any record is not NULL, else 0.
uint32_t CountRecords_ENode(const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last, ArraySet* set,
                            I_TableEx* table = nullptr);
// The distinct non-NULL values in any order; an expression that CountRecords_ENode
// does not evaluate per record has one value: 1 when it counts any record, else 0.
uint32_t CountRecordsDistinct_ENode(const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last, ArraySet* set,
                                    I_TableEx* table = nullptr);
// The records of the single field's whole table (else of `table`) whose expression
// value is NULL; 0 without either.
uint32_t CountNullRecords_ENode(const smart_ptr<I_ENode>& expression, I_TableEx* table = nullptr);

} // namespace zsql
} // namespace qmx
