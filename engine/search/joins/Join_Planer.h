// qmx::Join_Planer: orders the pairs of a join of several pairs into a plan that the
// join builder carries out step by step. The first planned pair joins two tables;
// every further one either brings exactly one new table as its right operand (a
// pair whose new table is its left one is exchanged, left and right outer types
// changing places) or, when both its tables are joined already, becomes a filter
// pair (type 4) that only keeps the rows whose two records are linked.
//
// A pair whose right operand is a join built apart (JoinOperand::put_NestedPairs)
// is placed only once its left table is joined, never exchanged, and brings every
// table of that join.
//
// For a join of inner pairs only, the pair with the smallest selection on either
// side goes first, so that the first storage is as small as possible; a join with an
// outer pair keeps the caller's first pair first. Each pair placed gets its placed
// flag; the planned pairs are new pairs sharing the caller's operands.
#pragma once

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/search/joins/EJoinType.h"
#include "engine/search/joins/Join.h"

namespace qmx
{

class Join_Planer : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Plans the builder's pairs (the builder owns the planner).
    explicit Join_Planer(Join_Builder* builder);
    ~Join_Planer() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Fills the plan. Pairs that never share a table with the pairs placed before
    // them are refused with xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513).
    void BuildPlan();
    // Every pair is inner, those of the joins built apart too; true for no pairs.
    bool OnlyInnerJoin() const;
    // Some pair has a null or empty selection on a side.
    bool ExistsEmptySet() const;
    // Appends a pair made from `pair`: its operands, exchanged unless `keep`, and
    // `type`, in which left and right outer change places when exchanged.
    void AppendNode(const smart_ptr<JoinPair>& pair, bool keep, EJoinType type);

    const smart_ptr<JoinPairArray>& get_Pairs() const { return mPairs; }
    const smart_ptr<JoinPairArray>& get_Plan() const { return mPlan; }
    const smart_ptr<JoinTableArray>& get_JoinedTables() const { return mJoinedTables; }

private:
    void Choose_JoinPair_With_Min_RecordSet();
    void Plan_InnerJoin();
    void Plan_MixedJoin();

    smart_ptr<JoinPairArray> mPairs;
    smart_ptr<JoinPairArray> mPlan;
    smart_ptr<JoinTableArray> mJoinedTables;
};

} // namespace qmx
