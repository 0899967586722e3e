// qmx::Join_Builder_Nested: one planned pair whose right operand is a join built
// apart (JoinOperand::get_NestedPairs): a parenthesised join, whose rows must be
// joined as a whole, since an outer join inside it is not the same as that outer
// join made with the rows joined before it. The nested join is built first, by a
// Join_Builder of its own, into a storage of its own; the step then joins the input
// rows with those rows: an input row and a nested row meet when the input row's
// record of the pair's left table is linked with the nested row's record of the
// pair's right table (0 on either side meets nothing), and the left record and the
// right record may match (JoinOperand::CanMatch). Each output row is an input row
// followed by a nested row, the missing side 0 throughout: an inner join writes
// the rows that meet, a left outer join also each input row that meets none, a right
// outer join each nested row that none meets, a full outer join both.
//
// Without an input (the pair is the first of its plan) the input rows are the
// selected records of the pair's left table, one column. The output lists the
// input's tables and then the nested join's, in their columns' order. The builder
// raises nothing of its own: errors of the nested join, the link and the storages
// pass through.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class JoinPair;
class Node_Explain;
class TableStorage_Join_Array;

class Join_Builder_Nested : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `input` may be null; when given it must list the pair's left table or alias.
    Join_Builder_Nested(const smart_ptr<TableStorage_Join_Array>& input, const smart_ptr<JoinPair>& pair);
    ~Join_Builder_Nested() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Builds the nested join and then the output. With an explain entry, the nested
    // join's steps and then this step append their child entries to it; this step's
    // ROWS are the input rows read.
    void Build(const smart_ptr<Node_Explain>& explain);
    // Null before Build.
    const smart_ptr<TableStorage_Join_Array>& get_Storage() const { return mOutput; }

private:
    // The selected records of the left table as rows of one column.
    smart_ptr<TableStorage_Join_Array> LeftSelectionRows() const;
    // The records of the right table linked with record `left` of the left table.
    smart_ptr<ArraySet> FindLinked(uint32_t left) const;

    smart_ptr<TableStorage_Join_Array> mInput;
    smart_ptr<JoinPair> mPair;
    smart_ptr<TableStorage_Join_Array> mOutput;
};

} // namespace qmx
