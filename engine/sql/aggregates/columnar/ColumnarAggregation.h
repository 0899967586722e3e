// qmx::zsql::ColumnarAggregation: the aggregate table of the simplest and most
// common aggregate query blocks, computed a column at a time instead of a record at
// a time through the aggregate nodes.
//
// It takes a block over one stored table (no join, no derived table), whose WHERE
// (if any) has already chosen the records, when every select-list element is
// COUNT(*), or COUNT, SUM, AVG, MIN or MAX without DISTINCT over a plain field whose
// numbers lie in fixed slots (NumberKindOf), or, with a GROUP BY of one or two plain
// integer fields without ROLLUP, one of those fields itself. Any other block, and a block whose WHERE
// chose no record, goes the way of AggregateTableBuilder; the choice is made once per
// run of the statement (Of).
//
// The table is the one AggregateTableBuilder makes, value for value: the same
// columns (Node_SelectList::CreateAggrTableFields), one record per group in
// ascending order of the group fields, the first field's first, with NULL before
// every number, each aggregate's value built as its node builds it. The numbers are taken in record-id order, which
// is the order the nodes take them in, so that sums of doubles come out the same to
// the last bit; integer sums wrap in 64 bits as theirs do. GroupKeys finds the groups.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_Database;
class I_ENode;
class I_FieldEx;
class I_Table;
class I_TableEx;

namespace zsql
{

class ENode_Func_Agr;
class Node_SelectList;

class ColumnarAggregation
{
public:
    using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    // The aggregation of the block when it takes this form; null otherwise. The
    // source is the block's result table over FROM and WHERE; the GROUP BY list may
    // be null or empty.
    static std::unique_ptr<ColumnarAggregation> Of(const smart_ptr<I_TableEx>& source,
                                                   const smart_ptr<Node_SelectList>& selectList,
                                                   const smart_ptr<ENodeArray>& groupBy);
    ~ColumnarAggregation();

    // While not allowed (it is by default), Of takes no block: every block goes the
    // way of AggregateTableBuilder, so that the two ways can be compared.
    static void put_Allowed(bool allowed);

    // The aggregate table, made in the database as AggregateTableBuilder::Build
    // makes it; a failed Build drops it again before the error passes on.
    smart_ptr<I_Table> Build(const smart_ptr<I_Database>& database);

    ColumnarAggregation(const ColumnarAggregation&) = delete;
    ColumnarAggregation& operator=(const ColumnarAggregation&) = delete;

private:
    // What one select element shows.
    struct Element
    {
        enum class Form
        {
            kGroupField,
            kCountStar,
            kCount,
            kSum,
            kAvg,
            kMin,
            kMax
        } form;
        // The column the element reads (none for COUNT(*)), in NumberRuns' order.
        int32_t column;
    };
    struct Groups;

    ColumnarAggregation(const smart_ptr<I_TableEx>& source, const smart_ptr<Node_SelectList>& selectList,
                        const smart_ptr<BitSet>& selection);
    // The column of the field, added when it is new.
    int32_t ColumnOf(I_FieldEx* field);
    void Aggregate(Groups& groups) const;
    void WriteRecords(I_Table& table, const Groups& groups) const;

    smart_ptr<I_TableEx> mSource;
    smart_ptr<Node_SelectList> mSelectList;
    smart_ptr<BitSet> mSelection;
    std::vector<Element> mElements;
    std::vector<I_FieldEx*> mFields;
    // The columns of the GROUP BY fields, in their order; none without GROUP BY.
    std::vector<int32_t> mGroupColumns;
};

} // namespace zsql
} // namespace qmx
