/*
 * Joins one more pair to the rows of an earlier join. Build creates the output, then walks the
 * input rows; each is read into the shared buffer mRow, the left table's RecID is taken from its
 * column, and the row is written once for each matching right record, whose RecID goes into the
 * last cell. A filter pair adds no column and only keeps the rows whose two records are linked.
 * Right records that no row reached are added after the walk, because writing them clears the
 * buffer.
 */
#include "engine/search/joins/Join_Builder_3.h"

#include <algorithm>

#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/search/joins/JoinOperand.h"
#include "engine/search/joins/JoinPair.h"

namespace qmx
{

namespace
{

// Calls `step` with each member of the set, in the set's order; nothing for null.
template <class Step> void ForEachMember(const smart_ptr<Set>& set, Step step)
{
    // Null is taken as an empty set, which lets the inner and right outer steps pass on the result
    // of a lookup unchecked.
    if (!set)
        return;
    const smart_ptr<SetIterator> walk = set->get_Iterator();
    for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
        step(id);
}

} // namespace

Join_Builder_3::Join_Builder_3(const smart_ptr<TableStorage_Join_Array>& input, const smart_ptr<JoinPair>& pair)
    : mInput(input), mPair(pair), mRight(pair->get_Right()), mLeftTableOrAlias(pair->get_Left()->get_TableOrAlias()),
      mRightTableOrAlias(pair->get_Right()->get_TableOrAlias())
{
}

Join_Builder_3::~Join_Builder_3() = default;

const INTERFACE_ITEM* Join_Builder_3::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void Join_Builder_3::Build(const smart_ptr<Node_Explain>& explain)
{
    // Without an input there is nothing to extend, and no output is created.
    if (!mInput)
        return;
    const EJoinType type = mPair->get_Type();
    if (type == kJoin_Filter)
    {
        // Both tables of a filter pair already have columns, so the output is as wide as the
        // input. The list of original tables is copied, which keeps the input's own list
        // independent of the output.
        mOutput = new TableStorage_Join_Array(mInput->get_Table(), mInput->get_ColumnCount());
        mOutput->put_OriginalTablesOrder(
            smart_ptr<TableStorage_Join::TableList>(new TableStorage_Join::TableList(*mInput->get_OriginalTables())));
    }
    else
    {
        mOutput = new TableStorage_Join_Array(*mInput);
    }
    // Sized by the output, not the input, because the same buffer is read into and written from.
    mRow.assign(mOutput->get_ColumnCount(), 0);
    // Columns count from 1, and 0 means that the input does not list the table.
    mLeftColumn = mInput->FindIndex(mLeftTableOrAlias);

    smart_ptr<Node_Explain> entry;
    if (explain)
    {
        entry = explain->MakeNewChild();
        entry->mStartTime = GetMiliseconds();
    }
    switch (type)
    {
    case kJoin_LeftOuter:
        DoLeftOuterJoin();
        break;
    case kJoin_RightOuter:
        DoRightOuterJoin();
        break;
    case kJoin_FullOuter:
        DoFullOuterJoin();
        break;
    case kJoin_Inner:
        DoInnerJoin();
        break;
    case kJoin_Filter:
        DoInnerJoinFilter();
        break;
    }
    if (entry)
    {
        entry->mEndTime = GetMiliseconds();
        entry->mAction = mPair->BuildExplainString();
        if (type == kJoin_Inner)
            entry->mAction += u"(Nested Loops)";
        entry->mRows = mInput->get_RecordCount();
        entry->mRowsShown = true;
    }
    // Appended last to agree with the last cell, which holds the right table's RecID. A filter
    // pair brings in no new table.
    if (type != kJoin_Filter)
        mOutput->AppendOriginalTable(mRightTableOrAlias);
}

// ---- rows

template <class Step> void Join_Builder_3::ForEachInputRow(Step step)
{
    const uint32_t count = mInput->get_RecordCount();
    mInput->GoTo(1);
    if (mInput->First() == 0 || count == 0)
        return;
    for (uint32_t row = 1; row <= count; ++row)
    {
        // Each row is read afresh, so a step may change the last cell as often as it likes without
        // affecting the next row.
        mInput->Read(mRow.data());
        // A left table that the input does not list reads as no record.
        step(mLeftColumn != 0 ? mRow[mLeftColumn - 1] : 0);
        mInput->Next();
    }
}

void Join_Builder_3::WriteRow(uint32_t last)
{
    // Only the last cell changes between calls, so an input row (5, 2) with partners 8 and 9 is
    // written as (5, 2, 8) and (5, 2, 9).
    mRow.back() = last;
    mOutput->Write(mRow.data());
}

void Join_Builder_3::WriteZerosWith(uint32_t last)
{
    // The buffer still holds the last input row, whose RecIDs must not appear beside a right
    // record that matched none.
    std::fill(mRow.begin(), mRow.end(), 0);
    WriteRow(last);
}

smart_ptr<ArraySet> Join_Builder_3::FindLinked(uint32_t left) const
{
    // A planned pair may stand exchanged: on a link of a table to itself only the
    // direction tells the two sides apart, so it then follows the link back.
    const smart_ptr<I_TableEx>& leftTable = mPair->get_Left()->get_Table();
    const bool sameTable = leftTable == mRight->get_Table();
    const ERecursionDirection direction = mPair->get_Exchanged() && sameTable ? kToParent : kToChild;
    return mPair->get_Link()->FindLinked(left, smart_ptr<const I_Table>(leftTable),
                                         smart_ptr<const I_Table>(mRight->get_Table()), direction);
}

bool Join_Builder_3::LeftCanMatch(uint32_t left) const
{
    // The left cell is 0 where an earlier outer join found no record, and such a row has nothing
    // to look up.
    return left != 0 && mPair->get_Left()->CanMatch(left);
}

bool Join_Builder_3::RightHasTableCondition() const
{
    return static_cast<bool>(mRightTableOrAlias->get_TableCondition());
}

bool Join_Builder_3::WriteLinkedRows(const smart_ptr<ArraySet>& linked, Set* found, bool* refused)
{
    // The selection must not be null here; the callers test it first. The result tells whether a
    // row was written. The refused flag is only ever set, so the caller has to start it at false.
    const smart_ptr<Set>& selection = mRight->get_Selection();
    bool any = false;
    ForEachMember(smart_ptr<Set>(linked.get()),
                  [&](uint32_t right)
                  {
                      if (!selection->Include(right))
                          return;
                      if (!mRight->CanMatch(right))
                      {
                          if (refused)
                              *refused = true;
                          return;
                      }
                      any = true;
                      WriteRow(right);
                      if (found)
                          found->Append(right);
                  });
    return any;
}

void Join_Builder_3::AppendLeftSelection()
{
    ForEachInputRow([&](uint32_t) { WriteRow(0); });
}

void Join_Builder_3::AppendUnreachedRight(const smart_ptr<Set>& found)
{
    // Records that CanMatch refused are not in found, so they too get a row with zeros for the
    // earlier tables.
    const smart_ptr<Set> unreached = mRight->get_Selection()->Difference(found);
    if (!unreached)
        return;
    const smart_ptr<SetIterator> walk = unreached->get_Iterator();
    for (uint32_t right = walk->FirstItem(); right != 0; right = walk->NextItem())
        WriteZerosWith(right);
}

// ---- steps

void Join_Builder_3::DoInnerJoin()
{
    // With no selected right record no row can survive an inner join, and the output stays empty.
    if (!mRight->get_Selection())
        return;
    ForEachInputRow(
        [&](uint32_t left)
        {
            if (LeftCanMatch(left))
                WriteLinkedRows(FindLinked(left), nullptr);
        });
}

void Join_Builder_3::DoLeftOuterJoin()
{
    // Nothing can match, so each input row is kept once with 0 for the right table.
    if (!mRight->get_Selection())
    {
        AppendLeftSelection();
        return;
    }
    ForEachInputRow(
        [&](uint32_t left)
        {
            const smart_ptr<ArraySet> linked = LeftCanMatch(left) ? FindLinked(left) : smart_ptr<ArraySet>();
            // A row without linked records is always kept with 0. If there are linked records but
            // none was written, it is kept only when the right table has a condition or a selected
            // partner was refused; otherwise the row is dropped.
            if (!linked || linked->get_IsEmpty())
                WriteRow(0);
            else if (bool refused = false; !WriteLinkedRows(linked, nullptr, &refused) &&
                                                (RightHasTableCondition() || refused))
                WriteRow(0);
        });
}

void Join_Builder_3::DoRightOuterJoin()
{
    const smart_ptr<Set>& selection = mRight->get_Selection();
    if (selection)
    {
        const smart_ptr<Set> found(selection->Clone(false));
        // Input rows without a partner are left out, since only the right side is preserved.
        ForEachInputRow(
            [&](uint32_t left)
            {
                if (LeftCanMatch(left))
                    WriteLinkedRows(FindLinked(left), found.get());
            });
        AppendUnreachedRight(found);
    }
}

void Join_Builder_3::DoFullOuterJoin()
{
    const smart_ptr<Set>& selection = mRight->get_Selection();
    if (!selection)
    {
        AppendLeftSelection();
    }
    else
    {
        // Filled during the walk and read only after it; a right record counts as reached as soon
        // as one input row was joined to it.
        const smart_ptr<Set> found(selection->Clone(false));
        ForEachInputRow(
            [&](uint32_t left)
            {
                const smart_ptr<ArraySet> linked = LeftCanMatch(left) ? FindLinked(left) : smart_ptr<ArraySet>();
                if (!linked || linked->get_IsEmpty())
                    WriteRow(0);
                else if (bool refused = false; !WriteLinkedRows(linked, found.get(), &refused) &&
                                                    (RightHasTableCondition() || refused))
                    WriteRow(0);
            });
        AppendUnreachedRight(found);
    }
}

void Join_Builder_3::DoInnerJoinFilter()
{
    const uint32_t rightColumn = mInput->FindIndex(mRightTableOrAlias);
    uint32_t lastLeft = 0;
    smart_ptr<ArraySet> linked;
    ForEachInputRow(
        [&](uint32_t left)
        {
            const uint32_t right = rightColumn != 0 ? mRow[rightColumn - 1] : 0;
            // A 0 on either side cannot satisfy the link, so rows that an earlier outer join
            // extended for one of these tables are dropped.
            if (left == 0 || right == 0)
                return;
            // Consecutive rows of one left record share its partners.
            if (left != lastLeft || !linked)
            {
                linked = FindLinked(left);
                lastLeft = left;
            }
            // The row is written unchanged and not through WriteRow, which would overwrite the
            // last cell, here a column of the input.
            if (linked && linked->Include(right))
                mOutput->Write(mRow.data());
        });
}

} // namespace qmx
