/*
 * Turns one pair of tables into a two-column list of record pairs, matching the selected records
 * of both sides through the pair's link. Build first settles which side drives, then runs the step
 * for the join type as it stands after that choice, and last names the two tables in the storage.
 * The steps work on mLeft and mRight as exchanged and leave the pair's column order to AddRow.
 * Lookup steps ask the link for the partners of one driving record at a time, while the merge
 * steps move the iterators kept in mLeftSide and mRightSide forward together.
 */
#include "engine/search/joins/Join_Builder_2.h"

#include <utility>

#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/links/Link2Ex_Imp.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/search/joins/JoinOperand.h"
#include "engine/search/joins/JoinPair.h"

namespace qmx
{

namespace
{

constexpr int kAlgNestedLoops = 1;
constexpr int kAlgSortMerge = 2;

// The side argument of get_IndexIterator: which side of a link of a table to
// itself the iterator is for.
constexpr uint16_t kLeftSideIterator = 1;
constexpr uint16_t kRightSideIterator = 0;

// Calls `step` with each member of the set, in the set's order; nothing for null.
template <class Step> void ForEachMember(const smart_ptr<Set>& set, Step step)
{
    // A null set stands for an empty selection, so callers need no check of their own. RecID 0
    // ends the walk and is therefore free to mean "no record" in a row.
    if (!set)
        return;
    const smart_ptr<SetIterator> walk = set->get_Iterator();
    for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
        step(id);
}

uint32_t CountOf(const smart_ptr<Set>& set)
{
    return set ? set->get_Count() : 0;
}

} // namespace

// The two sides are copied out of the pair because Prepare may exchange them; the pair keeps its
// own order, which Build and FindLinked still read. The pair must not be null.
Join_Builder_2::Join_Builder_2(const smart_ptr<JoinPair>& pair)
    : mPair(pair), mLink(pair->get_Link()), mType(pair->get_Type()), mLeft(pair->get_Left()), mRight(pair->get_Right())
{
}

Join_Builder_2::~Join_Builder_2() = default;

const INTERFACE_ITEM* Join_Builder_2::GetInterfaceTable() const
{
    // The table is built on the first call from that object's offsets and shared by later calls,
    // which works because the offset of a base is the same in every object of the class. The zero
    // entry ends the list.
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void Join_Builder_2::Build(const smart_ptr<Node_Explain>& explain)
{
    // Prepare has to come before the switch, since it creates the storage and may turn mType from
    // left outer into right outer or back.
    Prepare();
    switch (mType)
    {
    case kJoin_LeftOuter:
        DoLeftOuterJoin(explain);
        break;
    case kJoin_RightOuter:
        DoRightOuterJoin(explain);
        break;
    case kJoin_FullOuter:
        DoFullOuterJoin(explain);
        break;
    case kJoin_Inner:
        DoInnerJoin(explain);
        break;
    default:
        // A filter pair joins only tables already in a longer join.
        break;
    }
    // The names are taken from the pair and not from mLeft and mRight, so that they agree with the
    // columns AddRow writes even after an exchange.
    mStorage->AppendOriginalTable(mPair->get_Left()->get_TableOrAlias());
    mStorage->AppendOriginalTable(mPair->get_Right()->get_TableOrAlias());
}

void Join_Builder_2::Prepare()
{
    NewJoinSet();
    // With 500 records selected on the left and 20 on the right, the sides change places and 20
    // lookups replace 500. The preserved side has to move along, so a left outer join becomes a
    // right outer one; inner and full outer joins are symmetric and keep their type. Equal counts
    // leave the sides alone, and a null selection counts as 0.
    if (CountOf(mRight->get_Selection()) < CountOf(mLeft->get_Selection()))
    {
        std::swap(mLeft, mRight);
        if (mType == kJoin_LeftOuter)
            mType = kJoin_RightOuter;
        else if (mType == kJoin_RightOuter)
            mType = kJoin_LeftOuter;
        mSwapped = true;
    }
}

void Join_Builder_2::NewJoinSet()
{
    mStorage = new TableStorage_Join_Array(nullptr, 2);
}

// ---- rows

void Join_Builder_2::AddRow(uint32_t left, uint32_t right)
{
    // Undoes the exchange for the output: if the sides were swapped, Left's record 7 and Right's
    // record 3 are stored as (3, 7).
    if (mSwapped)
        mStorage->AddPair(right, left);
    else
        mStorage->AddPair(left, right);
}

void Join_Builder_2::AddUnmatched(const smart_ptr<Set>& records, bool recordsAreRight)
{
    ForEachMember(records, [&](uint32_t id) { recordsAreRight ? AddRow(0, id) : AddRow(id, 0); });
}

bool Join_Builder_2::HasTableCondition(const JoinOperand& side) const
{
    return static_cast<bool>(side.get_TableOrAlias()->get_TableCondition());
}

smart_ptr<ArraySet> Join_Builder_2::FindLinked(uint32_t left) const
{
    // After one exchange (by this builder or by the planner) Left stands for the
    // link's right side: on a link of a table to itself only the direction tells
    // the two sides apart, so it follows the link back towards the parents.
    const bool sameTable = mLeft->get_Table() == mRight->get_Table();
    // Two exchanges cancel out: when the planner exchanged the pair and Prepare exchanged it
    // again, Left is the link's left side once more and the link is followed towards the children.
    const bool reversed = mSwapped != mPair->get_Exchanged();
    const ERecursionDirection direction = reversed && sameTable ? kToParent : kToChild;
    return mLink->FindLinked(left, smart_ptr<const I_Table>(mLeft->get_Table()),
                             smart_ptr<const I_Table>(mRight->get_Table()), direction);
}

void Join_Builder_2::AddLinkedPairs(uint32_t left, const smart_ptr<ArraySet>& linked)
{
    if (!linked)
        return;
    const smart_ptr<Set>& rightSelection = mRight->get_Selection();
    bool any = false;
    bool anySelected = false;
    // A selected partner that the ON condition keeps from matching.
    bool refused = false;
    ForEachMember(smart_ptr<Set>(linked),
                  [&](uint32_t right)
                  {
                      any = true;
                      if (!rightSelection || !rightSelection->Include(right))
                          return;
                      if (!mRight->CanMatch(right))
                      {
                          refused = true;
                          return;
                      }
                      anySelected = true;
                      AddRow(left, right);
                  });
    // Decides whether a left record without a written pair still gets a row. If it links to 4 and
    // 9, only 9 is selected and CanMatch refuses 9, the result is (left, 0). If neither is
    // selected, the row appears only when the right table has a condition. An inner join writes
    // nothing here.
    if (any && !anySelected && mType != kJoin_Inner && (HasTableCondition(*mRight) || refused))
        AddRow(left, 0);
}

void Join_Builder_2::AppendLeftSelection()
{
    AddUnmatched(mLeft->get_Selection(), false);
}

void Join_Builder_2::AppendRightSelection()
{
    AddUnmatched(mRight->get_Selection(), true);
}

// ---- explain

smart_ptr<Node_Explain> Join_Builder_2::OpenEntry(const smart_ptr<Node_Explain>& explain)
{
    // Without an explain tree this returns null, and CloseEntry accepts that null, so the join
    // steps call both unconditionally.
    if (!explain)
        return nullptr;
    smart_ptr<Node_Explain> entry = explain->MakeNewChild();
    entry->mStartTime = GetMiliseconds();
    return entry;
}

void Join_Builder_2::CloseEntry(Node_Explain* entry, const char16_t* suffix) const
{
    if (!entry)
        return;
    entry->mEndTime = GetMiliseconds();
    entry->mAction = mPair->BuildExplainString();
    entry->mAction += suffix;
    // The count is read from the storage, so the entry must be closed after the step has added its
    // rows.
    entry->mRows = mStorage->get_RecordCount();
    entry->mRowsShown = true;
}

// ---- inner joins

void Join_Builder_2::DoInnerJoin(const smart_ptr<Node_Explain>& explain)
{
    // A missing selection on either side means no pair can exist. This returns before an explain
    // entry is opened, so such a join leaves no child entry.
    if (!mLeft->get_Selection() || !mRight->get_Selection())
        return;
    if (ChooseInnerJoinAlg() == kAlgSortMerge)
        DoInnerJoin_IndexedSortMerge(explain);
    else
        DoInnerJoin_IndexSearch(explain);
}

int Join_Builder_2::ChooseInnerJoinAlg()
{
    // The cast gives null for a link of another class, which offers no pair iterators here, and
    // the join then falls back to lookups. The raw pointer does not own the link; mLink keeps it
    // alive.
    mLinkEx = dynamic_cast<Link2Ex_Imp*>(mLink.get());
    if (!mLinkEx)
        return kAlgNestedLoops;
    // On a link of a table to itself the side argument picks the iterator: after an
    // exchange Left stands for the link's right side.
    const bool reversed = mSwapped != mPair->get_Exchanged() && mLeft->get_Table() == mRight->get_Table();
    mLeftSide.iterator = mLinkEx->get_IndexIterator(smart_ptr<const I_Table>(mLeft->get_Table()),
                                                    reversed ? kRightSideIterator : kLeftSideIterator);
    mRightSide.iterator = mLinkEx->get_IndexIterator(smart_ptr<const I_Table>(mRight->get_Table()),
                                                     reversed ? kLeftSideIterator : kRightSideIterator);
    // The merge needs both sides in key order, so one missing iterator is enough to choose nested
    // loops.
    return mLeftSide.iterator && mRightSide.iterator ? kAlgSortMerge : kAlgNestedLoops;
}

void Join_Builder_2::DoInnerJoin_IndexSearch(const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    // The driving selection is walked in its own order, so the rows come out grouped by Left's
    // record.
    ForEachMember(mLeft->get_Selection(), [&](uint32_t left) { AddLinkedPairs(left, FindLinked(left)); });
    CloseEntry(entry.get(), u"(Nested Loops)");
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge(const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    mLeftSide.recID = mLeftSide.iterator->FirstPair();
    // The right iterator is not started when the left one has no pairs. An empty side gives no
    // rows, but the explain entry is still closed below.
    mRightSide.recID = mLeftSide.recID != 0 ? mRightSide.iterator->FirstPair() : 0;
    if (mLeftSide.recID != 0 && mRightSide.recID != 0)
    {
        mLeftSide.selection = mLeft->get_Selection();
        mRightSide.selection = mRight->get_Selection();
        mLeftSide.unique = mLeftSide.iterator->get_IsUnique();
        mRightSide.unique = mRightSide.iterator->get_IsUnique();
        // A side with one pair per key can drive without ever moving the other iterator back,
        // because no second driving pair asks for the same key. Only when both sides repeat keys
        // is the merge with a mark needed.
        if (mLeftSide.unique)
            DoInnerJoin_IndexedSortMerge_Unique(mLeftSide, mRightSide);
        else if (mRightSide.unique)
            DoInnerJoin_IndexedSortMerge_Unique(mRightSide, mLeftSide);
        else
            DoInnerJoin_IndexedSortMerge_NN();
    }
    CloseEntry(entry.get(), u"(Sort Merge)");
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_Unique(MergeSide& drive, MergeSide& other)
{
    // The roles of driving and other side are independent of left and right, so this flag is what
    // puts the two RecIDs into AddRow in the proper order.
    const bool leftDrives = &drive == &mLeftSide;
    drive.value = drive.iterator->get_BaseValue();
    // Counts the selected driving records not yet met, which lets the loop stop once the last of
    // them is done instead of reading the rest of the index.
    drive.remaining = drive.selection->get_Count();
    bool end = false;
    do
    {
        if (drive.selection->Include(drive.recID))
        {
            --drive.remaining;
            drive.iterator->get_Value(*drive.value);
            end = false;
            other.recID = other.iterator->FindForward(*drive.value, &end);
            // A 0 without the end flag only means that this key has no partner, and the driving
            // side goes on to its next key. With the flag set, the other side has nothing left for
            // later keys either.
            if (other.recID == 0 && end)
                return;
            // The pairs of the other side under this key; running out of them ends
            // the merge, since no later key can find a partner.
            bool newKey = false;
            while (other.recID != 0 && !newKey)
            {
                if (other.selection->Include(other.recID))
                    leftDrives ? AddRow(drive.recID, other.recID) : AddRow(other.recID, drive.recID);
                // Stepping past the last pair of a key leaves the iterator on the next key. With
                // driving keys 3 and 5 and other pairs 3, 3, 5, the two pairs of key 3 are
                // handled, the step onto 5 sets newKey, and the search for 5 goes on from there.
                other.recID = other.iterator->NextPair(&newKey);
                if (other.recID == 0)
                    return;
            }
        }
        drive.recID = drive.iterator->NextDistinctValue();
    } while (drive.recID != 0 && drive.remaining != 0);
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_NN()
{
    // For a binary link the left key already names the right record, so there is no need to bring
    // two iterators together.
    if (mLink->get_Kind() == kLinkKind_Binary)
    {
        DoInnerJoin_IndexedSortMerge_NN_BLink();
        return;
    }
    MergeSide& left = mLeftSide;
    MergeSide& right = mRightSide;
    left.value = left.iterator->get_BaseValue();
    left.remaining = left.selection->get_Count();
    // A second iterator that remembers where the right pairs of the current key begin, since the
    // main one has moved past them by the time the next left pair is read.
    const smart_ptr<I_IndexIterator> mark = right.iterator->Clone();
    // The right pairs ran out inside the current key: a later left pair of the same
    // key walks them again from the mark, a left pair of a greater key has none.
    bool exhausted = false;
    bool end = false;
    for (;;)
    {
        if (left.selection->Include(left.recID))
        {
            --left.remaining;
            left.iterator->get_Value(*left.value);
            end = false;
            right.recID = right.iterator->FindForward(*left.value, &end);
            if (right.recID == 0 && end)
                return;
            // The mark has to be set before the inner loop moves the iterator on; set later, it
            // would miss pairs of this key.
            mark->Assign(*right.iterator);
            bool newKey = false;
            while (right.recID != 0 && !newKey)
            {
                if (right.selection->Include(right.recID))
                    AddRow(left.recID, right.recID);
                right.recID = right.iterator->NextPair(&newKey);
                exhausted = right.recID == 0;
            }
        }
        bool newLeftKey = false;
        left.recID = left.iterator->NextPair(&newLeftKey);
        if (left.recID == 0 || left.remaining == 0)
            return;
        if (!newLeftKey)
        {
            // Left records 1 and 2 and right records 5 and 6 all have key 7: record 1 gives (1, 5)
            // and (1, 6), then record 2 goes back to the mark and gives (2, 5) and (2, 6). Going
            // back also makes the right pairs available again, hence the reset of the flag.
            right.iterator->Assign(*mark);
            exhausted = false;
        }
        else if (exhausted)
            return;
    }
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_NN_BLink()
{
    // The key of each left pair is the RecID of the linked right record.
    MergeSide& left = mLeftSide;
    left.value = left.iterator->get_BaseValue();
    do
    {
        // Only the left iterator moves. A left pair of record 3 with key 12 becomes the row (3,
        // 12) if both records are selected, and membership in the right selection takes the place
        // of a search.
        if (left.selection->Include(left.recID))
        {
            left.iterator->get_Value(*left.value);
            const uint32_t right = left.value->get_ULong();
            if (mRightSide.selection->Include(right))
                AddRow(left.recID, right);
        }
        // Null is passed because a change of key has no meaning here; each pair stands on its own.
        left.recID = left.iterator->NextPair(nullptr);
    } while (left.recID != 0);
}

// ---- outer joins

void Join_Builder_2::ClearTableConditions()
{
    // Must run after the rows are written, because the choice between a NULL-extended row and no
    // row depends on whether the right table has a condition.
    mLeft->get_TableOrAlias()->put_TableCondition(nullptr);
    mRight->get_TableOrAlias()->put_TableCondition(nullptr);
}

void Join_Builder_2::DoLeftOuterJoin(const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    const smart_ptr<Set>& leftSelection = mLeft->get_Selection();
    // Without any selected right record, each selected left record is kept with 0 and the link is
    // not asked. A null left selection gives no rows at all.
    if (leftSelection && !mRight->get_Selection())
    {
        AppendLeftSelection();
    }
    else if (leftSelection)
    {
        ForEachMember(leftSelection,
                      [&](uint32_t left)
                      {
                          // A left record that its own side refuses to match is not looked up; it
                          // is treated like one without links and kept as (left, 0).
                          const smart_ptr<ArraySet> linked = mLeft->CanMatch(left) ? FindLinked(left) : nullptr;
                          if (!linked || linked->get_IsEmpty())
                              AddRow(left, 0);
                          else
                              AddLinkedPairs(left, linked);
                      });
    }
    ClearTableConditions();
    CloseEntry(entry.get(), u"");
}

void Join_Builder_2::DoRightOuterJoin(const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    const smart_ptr<Set>& rightSelection = mRight->get_Selection();
    if (rightSelection && !mLeft->get_Selection())
    {
        AppendRightSelection();
    }
    else if (rightSelection)
    {
        // Collects the right records that got a pair, so that the difference below leaves those
        // still owed a row. With 1, 2 and 3 selected and only 2 found, the rows (0, 1) and (0, 3)
        // follow.
        const smart_ptr<Set> found(rightSelection->Clone(false));
        AddMatchedPairs(*found, false);
        AddUnmatched(rightSelection->Difference(found), true);
    }
    ClearTableConditions();
    CloseEntry(entry.get(), u"");
}

void Join_Builder_2::DoFullOuterJoin(const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    const smart_ptr<Set>& leftSelection = mLeft->get_Selection();
    const smart_ptr<Set>& rightSelection = mRight->get_Selection();
    // One empty side turns the full join into a plain listing of the other; with both selections
    // null no branch runs and the result has no rows.
    if (!leftSelection && rightSelection)
    {
        AppendRightSelection();
    }
    else if (leftSelection && !rightSelection)
    {
        AppendLeftSelection();
    }
    else if (leftSelection)
    {
        const smart_ptr<Set> found(rightSelection->Clone(false));
        // Passing true makes this walk write the unmatched left rows as well, so only the
        // unmatched right records remain for the next line.
        AddMatchedPairs(*found, true);
        AddUnmatched(rightSelection->Difference(found), true);
    }
    ClearTableConditions();
    CloseEntry(entry.get(), u"");
}

void Join_Builder_2::AddMatchedPairs(Set& found, bool keepUnmatchedLeft)
{
    // Both callers have checked that this selection is not null, and the walk below relies on it.
    const smart_ptr<Set>& rightSelection = mRight->get_Selection();
    ForEachMember(mLeft->get_Selection(),
                  [&](uint32_t left)
                  {
                      const smart_ptr<ArraySet> linked = mLeft->CanMatch(left) ? FindLinked(left) : nullptr;
                      if (!linked || linked->get_IsEmpty())
                      {
                          if (keepUnmatchedLeft)
                              AddRow(left, 0);
                          return;
                      }
                      bool anySelected = false;
                      bool refused = false;
                      ForEachMember(smart_ptr<Set>(linked),
                                    [&](uint32_t right)
                                    {
                                        if (!rightSelection->Include(right))
                                            return;
                                        if (!mRight->CanMatch(right))
                                        {
                                            // A refused record is not added to found, so it comes
                                            // back later as an unmatched right record with 0 on
                                            // the left.
                                            refused = true;
                                            return;
                                        }
                                        anySelected = true;
                                        AddRow(left, right);
                                        found.Append(right);
                                    });
                      if (keepUnmatchedLeft && !anySelected && (HasTableCondition(*mRight) || refused))
                          AddRow(left, 0);
                  });
}

} // namespace qmx
