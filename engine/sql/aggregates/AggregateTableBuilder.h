// qmx::zsql::AggregateTableBuilder: turns the rows of a grouped or aggregate query
// block into its aggregate table: one field per select-list element and one record
// per group (and, WITH ROLLUP, the subtotal records of every grouping level and the
// grand total), or exactly one record without GROUP BY.
//
// The source is the query block's result table (a Table_Indirect carrying one column
// per select-list element). Groups come from one sort of the source's record ids on
// the GROUP BY fields: mSortedSet holds the ids in group order and mGroupStarts the
// 1-based positions at which a group begins. The aggregate nodes of the select list
// get the sorted selection once and then each group's range of positions.
//
// Over a joined table the sorted positions are join rows; every aggregate then gets
// the record ids of the one joined table it reads, position-aligned with the rows.
//
// A select expression that is neither an aggregate nor a plain field (an aggregate
// inside a larger expression, a CASE over a grouped column) shows for each group
// its aggregates over the group and its fields on the group's first row, over a
// join each field on the record of its own joined table.
//
// With a DISTINCT aggregate over a field, the field becomes the last sort item, so
// that each group reaches the aggregate ordered by its argument; the group starts
// (and the ROLLUP depths) still come from the GROUP BY items alone.
//
// SUM and AVG nodes over the same field with the same DISTINCT share their walks of
// each set for the time of a Build (SumWalks): the records are read once for both.
//
// WITH ROLLUP, COUNT and SUM subtotals are the sums of their groups' results; every
// other aggregate is computed again over the rows of the subtotal. A subtotal's
// expression columns are computed again over its rows; one that reads a GROUP BY
// field rolled up there is NULL, as that field's own column is.
//
// The builder serves one Build. A failed Build leaves nothing behind: the aggregate
// table is dropped from the database and the fields appended to the source for the
// GROUP BY are removed again before the error passes on.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class BitSet;
class I_Database;
class I_ENode;
class I_Field;
class I_Table;
class I_TableEx;
class I_Value;
class SortOrder;
class TableStorage_Join;
class Table_Indirect;

namespace zsql
{

class ENode_Func_Agr;
class Node_SelectList;

class AggregateTableBuilder
{
public:
    using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    // The GROUP BY list may be null or empty (an aggregate query without GROUP BY).
    AggregateTableBuilder(const smart_ptr<I_Database>& database, const smart_ptr<I_TableEx>& source,
                          const smart_ptr<Node_SelectList>& selectList, const smart_ptr<ENodeArray>& groupBy);
    ~AggregateTableBuilder();
    AggregateTableBuilder(const AggregateTableBuilder&) = delete;
    AggregateTableBuilder& operator=(const AggregateTableBuilder&) = delete;

    // The aggregate table: an unnamed result table (kind 3, storage kind 1) of the
    // source's database, in RAM for fewer than 1001 expected records (groups; 1
    // without GROUP BY), on disk otherwise. Throws xSyntaxOrAccessSQLError 0x42508
    // for a star element, xFeatureError 0xA000 "Aggregate function expression
    // depends on different tables" for an aggregate over several joined tables,
    // xInternalError 0x99515 for a GROUP BY over a source that is no result table.
    smart_ptr<I_Table> Build();

    // The source rows in group order (record ids, or rows of a joined table); null
    // when the aggregates work on the source table's own records.
    const smart_ptr<ArraySet>& get_SortedSet() const { return mSortedSet; }

private:
    // ---- Steps of Build ----
    void PrepareSelectEnodes();
    void CreateAgrTableAndStructure(uint32_t expectedRecords);
    smart_ptr<SortOrder> MakeSortOrder();
    void AddGroupByFields(SortOrder& order);
    // True when an item was added.
    bool AddDistinctFieldIfAny(SortOrder& order);
    void BuildGroups();
    void PrepareSortedSet();
    // Whether the aggregates need a sorted selection of their own (no GROUP BY).
    bool IsSortedSetNeeded() const;
    void SetSelectionForAggregates();
    void SetSelection_JoinCase_Recursive(I_ENode& function);
    void SetSelection_JoinCase_ForAggFunction(ENode_Func_Agr& function);
    // The record ids of joined table `joinColumn` for the rows of mSortedSet, in order.
    smart_ptr<ArraySet> GetConvertedSelection(uint32_t joinColumn) const;
    // The record id behind sorted position `position`: over a join the record of
    // joined table `joinColumn` in that row (0 for column 0), else the id itself.
    uint32_t get_OriginalRecID(uint32_t position, uint32_t joinColumn) const;
    // 1-based select position of the first plain field expression over `field`; 0.
    uint32_t FindInSelectNodes(const I_Field* field) const;
    void PrepareTargetValuesArray();
    void PrepareTargetGroupByValuesArray();
    void BuildRecords();
    void BuildSingleRecord(uint32_t first, uint32_t last);
    // Stores the expression's value for sorted position `position`: its field leaves
    // read the row's records (over a join each the record of its own joined table),
    // its aggregates give the group they were last set to.
    void AssignForRow(const smart_ptr<I_ENode>& node, const smart_ptr<I_Value>& target, uint32_t position) const;
    // The last sorted position of the source.
    uint32_t LastPosition() const;

    // ---- ROLLUP ----
    void SetUpRollupValues();
    void BuildRollupDeeps();
    void CalculatedRollupDeepsFor(const BitSet& groupStarts);
    void BuildRollupRecord(uint32_t position);
    // The expression columns of a subtotal of `level` over sorted positions first to
    // last: each computed again with its aggregates over the subtotal's rows; one
    // that reads a GROUP BY field rolled up at the level is NULL.
    void AssignSubtotalExpressions(uint32_t level, uint32_t first, uint32_t last);

    // The field standing for a GROUP BY or DISTINCT node in the sort order.
    I_Field* SortFieldFor(const smart_ptr<I_ENode>& node) const;
    // Drops the aggregate table and removes the appended source fields.
    void Undo();

    // Counted, so that a builder never outlives what it reads.
    smart_ptr<I_Database> mDatabase;
    smart_ptr<I_TableEx> mTable;
    // mTable seen as a result table, or null.
    Table_Indirect* mIndirect = nullptr;
    smart_ptr<TableStorage_Join> mJoinStorage;
    smart_ptr<Node_SelectList> mSelectList;
    // Null for an absent or empty GROUP BY list.
    smart_ptr<ENodeArray> mGroupBy;
    bool mRollup = false;
    // The sort order ends with a DISTINCT field after the GROUP BY fields.
    bool mDistinctItem = false;
    uint16_t mAppendedFields = 0;

    std::vector<smart_ptr<I_ENode>> mSelectNodes;
    // Per select element its aggregate node, or null; not owning.
    std::vector<ENode_Func_Agr*> mAggregates;
    smart_ptr<ArraySet> mSortedSet;
    smart_ptr<BitSet> mGroupStarts;
    // ROLLUP only: the group starts of the first k GROUP BY items, k = 1 .. n - 1.
    std::vector<smart_ptr<BitSet>> mAllGroups;
    // ROLLUP only: per sorted position (index 0 unused), how many grouping levels
    // begin there.
    std::vector<uint32_t> mRollupDeeps;
    // Held by the database; not counted here.
    I_Table* mAggTable = nullptr;
    std::vector<smart_ptr<I_Value>> mTargetValues;
    // ROLLUP only: per level L (index 1 .. n), the first sorted position of the
    // level's current subtotal.
    std::vector<uint32_t> mLevelStarts;
    // ROLLUP only: per GROUP BY node, the target value of the select column that
    // shows it, or null.
    std::vector<smart_ptr<I_Value>> mGroupByValues;
};

} // namespace zsql
} // namespace qmx
