/*
 * Joins each input row with the rows of a separately built join. Build runs the nested builder
 * first, copies its rows into one flat array, and indexes those that may match by their right
 * record. It then walks the input, asks the link for the records linked with each left record, and
 * looks them up in that index. One row buffer serves every write: input columns in front, nested
 * columns behind. Nested rows that no input row reached can be written only after that walk, since
 * the marks are complete only then.
 */
#include "engine/search/joins/Join_Builder_Nested.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/search/joins/Join.h"
#include "engine/search/joins/JoinOperand.h"
#include "engine/search/joins/JoinPair.h"

namespace qmx
{

namespace
{

// Calls `step` with each row of the storage (read into `row`), in row order, and its
// 0-based row number.
template <class Step> void ForEachRow(TableStorage_Join_Array& storage, std::vector<uint32_t>& row, Step step)
{
    // The row count bounds the loop, and First must place the cursor before the first Read; an
    // empty storage returns before anything is read. The buffer needs at least as many elements as
    // the storage has columns, and elements past them keep their old values.
    const uint32_t count = storage.get_RecordCount();
    if (count == 0 || storage.First() == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        storage.Read(row.data());
        step(i);
        storage.Next();
    }
}

} // namespace

Join_Builder_Nested::Join_Builder_Nested(const smart_ptr<TableStorage_Join_Array>& input,
                                         const smart_ptr<JoinPair>& pair)
    : mInput(input), mPair(pair)
{
}

Join_Builder_Nested::~Join_Builder_Nested() = default;

const INTERFACE_ITEM* Join_Builder_Nested::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

smart_ptr<TableStorage_Join_Array> Join_Builder_Nested::LeftSelectionRows() const
{
    // A null selection leaves the storage without rows but still with its one table, so Build can
    // look up the left column in it as in any other input.
    const smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(nullptr, 1));
    rows->AppendOriginalTable(mPair->get_Left()->get_TableOrAlias());
    if (const smart_ptr<Set>& selection = mPair->get_Left()->get_Selection())
    {
        const smart_ptr<SetIterator> walk = selection->get_Iterator();
        // RecID 0 ends the walk, which is why 0 can stand for a missing record in the join rows.
        for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
            rows->Write(&id);
    }
    return rows;
}

smart_ptr<ArraySet> Join_Builder_Nested::FindLinked(uint32_t left) const
{
    // As in the multi-table builder: on a link of a table to itself an exchanged pair
    // follows the link back.
    const smart_ptr<I_TableEx>& leftTable = mPair->get_Left()->get_Table();
    const smart_ptr<I_TableEx>& rightTable = mPair->get_Right()->get_Table();
    const ERecursionDirection direction = mPair->get_Exchanged() && leftTable == rightTable ? kToParent : kToChild;
    return mPair->get_Link()->FindLinked(left, smart_ptr<const I_Table>(leftTable),
                                         smart_ptr<const I_Table>(rightTable), direction);
}

void Join_Builder_Nested::Build(const smart_ptr<Node_Explain>& explain)
{
    const JoinOperand& leftSide = *mPair->get_Left();
    const JoinOperand& rightSide = *mPair->get_Right();
    // The nested builder gets the same explain entry and finishes before this step opens its own
    // child, so its steps are listed first and their time is not counted in this one's.
    const smart_ptr<Join_Builder> nestedBuilder(new Join_Builder(rightSide.get_NestedPairs(), nullptr));
    nestedBuilder->Build(explain);
    const smart_ptr<TableStorage_Join_Array> nested = nestedBuilder->get_Storage();
    const smart_ptr<TableStorage_Join_Array> input = mInput ? mInput : LeftSelectionRows();

    smart_ptr<Node_Explain> entry;
    if (explain)
    {
        entry = explain->MakeNewChild();
        entry->mStartTime = GetMiliseconds();
    }
    const uint32_t inputColumns = input->get_ColumnCount();
    const uint32_t nestedColumns = nested ? nested->get_ColumnCount() : 0;
    mOutput = new TableStorage_Join_Array(input->get_Table(), inputColumns + nestedColumns);
    // The nested tables are appended to a new list, not to the one the input holds. Their order
    // has to follow the columns of the row buffer, because later steps find a table's column by
    // its place in this list.
    const smart_ptr<TableStorage_Join::TableList> tables(
        new TableStorage_Join::TableList(*input->get_OriginalTables()));
    for (uint32_t i = 1; nested && i <= nested->get_OriginalTablesCount(); ++i)
        tables->AddItem(nested->get_OriginalTable(i));
    mOutput->put_OriginalTablesOrder(tables);

    // The nested rows by their record of the right table.
    std::vector<uint32_t> row(inputColumns + nestedColumns, 0);
    std::vector<uint32_t> nestedRows;
    std::unordered_map<uint32_t, std::vector<uint32_t>> rowsOfRecord;
    // Positions are 1-based and 0 means not found, hence the subtraction of 1 wherever a column is
    // read from a row.
    const uint32_t rightColumn = nested ? nested->FindIndex(rightSide.get_TableOrAlias()) : 0;
    if (nested && rightColumn != 0)
    {
        std::vector<uint32_t> read(nestedColumns);
        ForEachRow(*nested, read,
                   [&](uint32_t i)
                   {
                       // Every nested row is kept here, even one whose right record is 0 or may
                       // not match. Such a row is only left out of the index, so it is never
                       // marked as met and a right or full outer join still writes it.
                       nestedRows.insert(nestedRows.end(), read.begin(), read.end());
                       if (const uint32_t right = read[rightColumn - 1]; right != 0 && rightSide.CanMatch(right))
                           rowsOfRecord[right].push_back(i);
                   });
    }
    const EJoinType type = mPair->get_Type();
    // Rows that meet are written for every join type; these two flags only add the rows left
    // without a partner.
    const bool keepInput = type == kJoin_LeftOuter || type == kJoin_FullOuter;
    const bool keepNested = type == kJoin_RightOuter || type == kJoin_FullOuter;
    // One mark per nested row: 6 stored values in rows of 3 columns give 2 marks. The divisor
    // falls back to 1 so that a missing nested join gives no marks instead of a division by zero.
    std::vector<bool> met(nestedRows.size() / (nestedColumns ? nestedColumns : 1), false);
    const auto writeNested = [&](uint32_t i)
    {
        // With 2 input columns and 3 nested ones, nested row 2 is the values 6 to 8 and goes to
        // row elements 2 to 4. The index is widened before the multiplication so that large
        // storages do not overflow 32 bits. The input part of the buffer is left as it stands.
        std::copy(nestedRows.begin() + static_cast<ptrdiff_t>(i) * nestedColumns,
                  nestedRows.begin() + static_cast<ptrdiff_t>(i + 1) * nestedColumns, row.begin() + inputColumns);
        mOutput->Write(row.data());
    };

    const uint32_t leftColumn = input->FindIndex(leftSide.get_TableOrAlias());
    ForEachRow(*input, row,
               [&](uint32_t)
               {
                   bool any = false;
                   const uint32_t left = leftColumn != 0 ? row[leftColumn - 1] : 0;
                   // The link is asked only when a match is possible: a left record of 0, one that
                   // may not match, or an empty index leaves the list null, and the row counts as
                   // unmatched.
                   const smart_ptr<ArraySet> linked =
                       left != 0 && leftSide.CanMatch(left) && !rowsOfRecord.empty() ? FindLinked(left) : nullptr;
                   if (linked)
                   {
                       const smart_ptr<SetIterator> walk = linked->get_Iterator();
                       for (uint32_t right = walk->FirstItem(); right != 0; right = walk->NextItem())
                       {
                           // A linked record may be absent from the nested join, for instance
                           // because its selection or an inner join dropped it; it then counts as
                           // no match.
                           const auto found = rowsOfRecord.find(right);
                           if (found == rowsOfRecord.end())
                               continue;
                           // One record can occur in several nested rows, each giving its own
                           // output row. If the link finds records 5 and 9, and only 5 occurs, in
                           // nested rows 0 and 3, the input row is written twice.
                           for (const uint32_t i : found->second)
                           {
                               writeNested(i);
                               met[i] = true;
                               any = true;
                           }
                       }
                   }
                   if (!any && keepInput)
                   {
                       // The nested part may still hold the values of the last match of an earlier
                       // input row, so it is cleared before the row is written.
                       std::fill(row.begin() + inputColumns, row.end(), 0);
                       mOutput->Write(row.data());
                   }
               });
    if (keepNested)
    {
        // Clearing the whole buffer once is enough, because each write below replaces only the
        // nested part and the input columns stay 0.
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t i = 0; i < met.size(); ++i)
            if (!met[i])
                writeNested(i);
    }
    if (entry)
    {
        entry->mEndTime = GetMiliseconds();
        entry->mAction = mPair->BuildExplainString();
        entry->mRows = input->get_RecordCount();
        entry->mRowsShown = true;
    }
}

} // namespace qmx
