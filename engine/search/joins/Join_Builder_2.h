// qmx::Join_Builder_2: joins the two tables of one pair into a new join storage of
// two columns, the pair's left table first, one row per joined pair of records
// (RecID 0 for the missing side of an outer join).
//
// The side with fewer selected records drives (Left below): Prepare exchanges the
// builder's two sides when the right selection is the smaller one, and every row is
// still written in the pair's column order. Inner joins either look each driving
// record's partners up through the link (nested loops) or, when the link offers an
// index iterator over the pairs of each table in ascending key order, walk the two
// iterators once in key order (sort merge). Outer joins add the NULL-extended rows
// of the preserved side's selected records: those without a linked record, and
// those whose linked records all fall outside the other side's selection while that
// side has a table condition (or its match refuses them). A table condition narrows
// its table in every pair that joins it, so a preserved record outside its selection
// gives no row. Outer joins then clear both table conditions, which the join has
// used up; inner joins leave them.
//
// The builder raises nothing of its own: errors of the link, the iterators, the
// sets and the storage pass through and leave the rows added so far.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/search/joins/EJoinType.h"

namespace qmx
{

class ArraySet;
class I_IndexIterator;
class I_Link;
class I_Value;
class JoinOperand;
class JoinPair;
class Link2Ex_Imp;
class Node_Explain;
class Set;
class TableStorage_Join_Array;

class Join_Builder_2 : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Join_Builder_2(const smart_ptr<JoinPair>& pair);
    ~Join_Builder_2() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Builds the storage: the rows of the pair's type (none for a type outside 0 to
    // 3), then the pair's left and right tables or aliases as its two tables. With
    // an explain entry, the step that ran appends one child entry to it.
    void Build(const smart_ptr<Node_Explain>& explain);
    // Null before Build.
    const smart_ptr<TableStorage_Join_Array>& get_Storage() const { return mStorage; }

private:
    // What the sort merge keeps of one side.
    struct MergeSide
    {
        smart_ptr<I_IndexIterator> iterator;
        smart_ptr<Set> selection;
        smart_ptr<I_Value> value;
        uint32_t recID = 0;
        uint32_t remaining = 0;
        bool unique = false;
    };

    void Prepare();
    void NewJoinSet();

    void DoInnerJoin(const smart_ptr<Node_Explain>& explain);
    // 1 nested loops, 2 sort merge.
    int ChooseInnerJoinAlg();
    void DoInnerJoin_IndexSearch(const smart_ptr<Node_Explain>& explain);
    void DoInnerJoin_IndexedSortMerge(const smart_ptr<Node_Explain>& explain);
    // The driving side has one pair per key (UN when the left side drives, NU when
    // the right side does; both unique runs as UN).
    void DoInnerJoin_IndexedSortMerge_Unique(MergeSide& drive, MergeSide& other);
    void DoInnerJoin_IndexedSortMerge_NN();
    void DoInnerJoin_IndexedSortMerge_NN_BLink();

    void DoLeftOuterJoin(const smart_ptr<Node_Explain>& explain);
    void DoRightOuterJoin(const smart_ptr<Node_Explain>& explain);
    void DoFullOuterJoin(const smart_ptr<Node_Explain>& explain);
    void ClearTableConditions();
    // The outer joins' walk of Left's selection: adds (l, r) for each record r of
    // Right's selection linked with l and appends r to `found`; with
    // `keepUnmatchedLeft` (full outer) also (l, 0) for an l that links nothing, or
    // nothing selected while Right has a table condition.
    void AddMatchedPairs(Set& found, bool keepUnmatchedLeft);

    // The pairs (l, r) for the members of `linked` inside Right's selection; (l, 0)
    // for an outer join when none is inside and Right has a table condition.
    void AddLinkedPairs(uint32_t left, const smart_ptr<ArraySet>& linked);
    void AppendLeftSelection();
    void AppendRightSelection();

    // The records of Right's table linked with record `left` of Left's table.
    smart_ptr<ArraySet> FindLinked(uint32_t left) const;
    // Adds the row of Left's record `left` and Right's record `right` (either may
    // be 0) in the pair's column order.
    void AddRow(uint32_t left, uint32_t right);
    // Adds (0, r) for each member of `records`, in its order (`recordsAreRight`),
    // or (l, 0).
    void AddUnmatched(const smart_ptr<Set>& records, bool recordsAreRight);
    bool HasTableCondition(const JoinOperand& side) const;

    // A child of `explain` with its start time; null without `explain`.
    static smart_ptr<Node_Explain> OpenEntry(const smart_ptr<Node_Explain>& explain);
    // Ends the entry with the pair's text and `suffix` and the rows written.
    void CloseEntry(Node_Explain* entry, const char16_t* suffix) const;

    smart_ptr<JoinPair> mPair;
    smart_ptr<TableStorage_Join_Array> mStorage;
    smart_ptr<I_Link> mLink;
    EJoinType mType;
    smart_ptr<JoinOperand> mLeft;
    smart_ptr<JoinOperand> mRight;
    Link2Ex_Imp* mLinkEx = nullptr;
    MergeSide mLeftSide;
    MergeSide mRightSide;
    bool mSwapped = false;
};

} // namespace qmx
