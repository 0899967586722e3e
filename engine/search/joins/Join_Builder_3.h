// qmx::Join_Builder_3: one planned pair after the first of a join of three or more
// tables. Its input is the join storage of the steps before, one column per table
// joined so far; the pair's left table is one of those tables and its right table
// is the new one. The step walks the input rows in order and writes a new storage
// whose rows are the input rows with one more column, the RecID of the new table (0
// when the row has none), following the pair's join type. A filter pair (type 4)
// relates two tables that are both joined already: it adds no column and keeps the
// rows whose two RecIDs are linked.
//
// Outer steps add the NULL-extended rows the right table's condition calls for
// (whether its table or alias has a table condition). A table condition narrows its
// table in every pair that joins it, so a preserved right record outside the right
// selection gives no row. The input and the table conditions are left as they are.
// The builder raises nothing of its own: errors of the link, the sets and the
// storages pass through and leave the output with the rows written so far.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class JoinOperand;
class JoinPair;
class Node_Explain;
class Set;
class TableOrAlias;
class TableStorage_Join_Array;

class Join_Builder_3 : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `input` must list the pair's left table or alias among its tables.
    Join_Builder_3(const smart_ptr<TableStorage_Join_Array>& input, const smart_ptr<JoinPair>& pair);
    ~Join_Builder_3() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Builds the output; nothing without an input. With an explain entry, the step
    // appends one child entry to it, whose ROWS are the input rows read.
    void Build(const smart_ptr<Node_Explain>& explain);
    // Null before Build.
    const smart_ptr<TableStorage_Join_Array>& get_Storage() const { return mOutput; }

private:
    void DoInnerJoin();
    void DoInnerJoinFilter();
    void DoLeftOuterJoin();
    void DoRightOuterJoin();
    void DoFullOuterJoin();
    void AppendLeftSelection();
    // The right records of `found`'s complement in the right selection, each as a row
    // of zeros ending with it.
    void AppendUnreachedRight(const smart_ptr<Set>& found);
    // Writes the buffer's row once with each linked record of the right selection in
    // the new column, appending each to `found` when given. Whether any was;
    // `refused` (when given) is set when a selected record may not match.
    bool WriteLinkedRows(const smart_ptr<ArraySet>& linked, Set* found, bool* refused = nullptr);
    // Each input row read into the buffer, in row order.
    template <class Step> void ForEachInputRow(Step step);
    void WriteRow(uint32_t last);
    void WriteZerosWith(uint32_t last);

    // The records of the right table linked with record `left` of the left table.
    smart_ptr<ArraySet> FindLinked(uint32_t left) const;
    // The input row has a record of the left table that may match (see
    // JoinOperand::CanMatch).
    bool LeftCanMatch(uint32_t left) const;
    bool RightHasTableCondition() const;

    smart_ptr<TableStorage_Join_Array> mInput;
    smart_ptr<JoinPair> mPair;
    smart_ptr<JoinOperand> mRight;
    smart_ptr<TableStorage_Join_Array> mOutput;
    smart_ptr<TableOrAlias> mLeftTableOrAlias;
    smart_ptr<TableOrAlias> mRightTableOrAlias;
    // The row buffer: the input's columns, then the new one (none for a filter).
    std::vector<uint32_t> mRow;
    // The left RecID's position in the input (1-based).
    uint32_t mLeftColumn = 0;
};

} // namespace qmx
