// qmx::Join: the one entry of the join machinery. Its caller (the SQL layer's joined
// table reference) describes each join clause as a JoinPair and receives the
// join result table: a Table_Join of storage kind 5 whose rows hold one RecID per
// joined table (0: the row has no record of that table) and whose fields are clones
// of the joined tables' fields, each tagged with its table's 1-based position in the
// result (its join column index).
//
// qmx::Join_Builder carries a join out: one pair by the two-table builder; several
// pairs first ordered by a Join_Planer into a plan in which every pair after the
// first adds one table (or is a filter pair over two tables already joined), then
// the first planned pair by the two-table builder and every further one by the
// multi-table builder. A pair whose right operand is a join built apart (a
// parenthesised join, which must be joined as a whole) is carried out by the nested
// builder, which builds that join with a builder of its own first. Finally the
// columns of every row are put into the result's table order and the result table
// is made.
//
// Errors of the links, the sets, the database and the field cloning pass through.
// A join whose pairs do not connect (a pair shares no table with the pairs before
// it in any order), and a table order that does not name every joined table or
// alias exactly once, are refused with xInternalError ERR_INTERNAL_INVALID_PARAMETER
// (0x99513) before any row is built.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/search/joins/JoinOperand.h"

namespace qmx
{

class I_Field;
class I_Table;
class I_TableEx;
class JoinPair;
class Join_Planer;
class Node_Explain;
class TableOrAlias;
class TableStorage_Join_Array;

using JoinFieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

// The join result table of the pairs (1-based, never null), or null when there is
// no pair or the first pair's table belongs to no database of the engine.
// `fields`: the joined tables' fields the result is to have, by identity (null:
// every field of every joined table). `tables`: the result's table order, every
// joined table or alias exactly once (null: the order of first appearance in the
// pairs, left before right). With `explain`, a child entry "Joins" with the result's
// row count, and under it one entry per join step in the order the steps ran.
smart_ptr<I_Table> Join(const smart_ptr<JoinPairArray>& pairs, const smart_ptr<JoinFieldArray>& fields,
                        const smart_ptr<JoinTableArray>& tables, const smart_ptr<Node_Explain>& explain);
smart_ptr<I_Table> Join(const smart_ptr<JoinPair>& pair, const smart_ptr<JoinFieldArray>& fields,
                        const smart_ptr<JoinTableArray>& tables, const smart_ptr<Node_Explain>& explain);

class Join_Builder : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `tables` may be null.
    Join_Builder(const smart_ptr<JoinPairArray>& pairs, const smart_ptr<JoinTableArray>& tables);
    ~Join_Builder() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Fills the join storage (none for no pair), its columns in the table order.
    void Build(const smart_ptr<Node_Explain>& explain);
    // The result table over the storage (made once), with clones of the wanted
    // fields; null without a storage or a database of the engine.
    smart_ptr<I_Table> CreateTableFromJoinResult(const smart_ptr<JoinFieldArray>& fields);
    // A new result table (even when one exists), without fields.
    smart_ptr<I_Table> CreateTableFromJoinResultNoFields();

    const smart_ptr<JoinPairArray>& get_Pairs() const { return mPairs; }
    const smart_ptr<JoinTableArray>& get_Tables() const { return mTables; }
    const smart_ptr<Join_Planer>& get_Planer() const { return mPlaner; }
    const smart_ptr<TableStorage_Join_Array>& get_Storage() const { return mStorage; }

private:
    // Tables in order of first appearance in the pairs: the first pair's left and
    // right, then each further pair's left and right unless listed already.
    void StoreOriginalTableOrder();
    void Build_2(const smart_ptr<JoinPair>& pair, const smart_ptr<Node_Explain>& explain);
    void Build_N(const smart_ptr<Node_Explain>& explain);
    void BuildUsingPlan(const smart_ptr<Node_Explain>& explain);
    // Rewrites every row so that column i holds the RecID of the i-th table of the
    // order; then the storage lists the tables in that order.
    void Sort_JoinArray();
    void CreateJoinTable();
    void CloneFields(const smart_ptr<JoinFieldArray>& fields);
    void CloneFieldsFromTable(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<I_TableEx>& table, uint32_t column,
                              const smart_ptr<JoinFieldArray>& fields);

    smart_ptr<JoinPairArray> mPairs;
    smart_ptr<JoinTableArray> mTables;
    smart_ptr<Join_Planer> mPlaner;
    smart_ptr<TableStorage_Join_Array> mStorage;
    smart_ptr<I_TableEx> mResultTable;
};

} // namespace qmx
