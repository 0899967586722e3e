/*
 * Turns a list of join pairs into an ordered plan in which each pair after the first touches a
 * table that is already joined. BuildPlan may first move the pair with the smallest selection to
 * the front, then Plan_InnerJoin places the pairs in repeated passes. The joined tables grow as
 * pairs are placed and decide whether a pair is kept, exchanged or made a filter. The placed flags
 * live on the caller's pairs, so they are cleared before each planning.
 */
#include "engine/search/joins/Join_Planer.h"

#include <cstdint>
#include <limits>

#include "base/sets/Set.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/search/joins/JoinOperand.h"
#include "engine/search/joins/JoinPair.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

uint32_t CountOf(const smart_ptr<Set>& set)
{
    return set ? set->get_Count() : 0;
}

} // namespace

// mPairs is declared before the other two members and so is set before they read its count. The
// first pair brings two tables and a further plain pair at most one, so 3 such pairs join up to 4
// tables.
Join_Planer::Join_Planer(Join_Builder* builder)
    : mPairs(builder->get_Pairs()), mPlan(new JoinPairArray(mPairs->get_Count(), false)),
      mJoinedTables(new JoinTableArray(mPairs->get_Count() + 1, false))
{
}

Join_Planer::~Join_Planer() = default;

const INTERFACE_ITEM* Join_Planer::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

namespace
{

bool OnlyInner(const JoinPairArray& pairs)
{
    for (uint32_t i = 1; i <= pairs.get_Count(); ++i)
    {
        const JoinPair& pair = *pairs.get_ItemAt(i);
        if (pair.get_Type() != kJoin_Inner)
            return false;
        // Nested pairs are looked for on the right operand only. A single outer pair at any depth
        // makes the whole join count as mixed, which keeps the caller's first pair in front.
        const smart_ptr<JoinPairArray>& nested = pair.get_Right()->get_NestedPairs();
        if (nested && !OnlyInner(*nested))
            return false;
    }
    return true;
}

} // namespace

bool Join_Planer::OnlyInnerJoin() const
{
    return OnlyInner(*mPairs);
}

// A null selection counts as empty here. True does not by itself mean an empty result, since an
// outer join can still keep the rows of its other side.
bool Join_Planer::ExistsEmptySet() const
{
    for (uint32_t i = 1; i <= mPairs->get_Count(); ++i)
    {
        const JoinPair& pair = *mPairs->get_ItemAt(i);
        for (const smart_ptr<JoinOperand>& side : {pair.get_Left(), pair.get_Right()})
            if (!side->get_Selection() || side->get_Selection()->get_IsEmpty())
                return true;
    }
    return false;
}

void Join_Planer::AppendNode(const smart_ptr<JoinPair>& pair, bool keep, EJoinType type)
{
    // If B is joined already, a left outer pair of A and B is exchanged into a right outer pair of
    // B and A, so A's rows are still the ones preserved. The tables joined so far are not updated
    // here; that is left to the caller.
    mPlan->AddItem(smart_ptr<JoinPair>(new JoinPair(pair, keep, keep ? type : Mirrored(type))));
}

void Join_Planer::BuildPlan()
{
    // Plan_InnerJoin reads the first pair unconditionally, so an empty list has to stop here.
    if (mPairs->get_Count() == 0)
        return;
    if (OnlyInnerJoin())
    {
        Choose_JoinPair_With_Min_RecordSet();
        Plan_InnerJoin();
    }
    else
    {
        Plan_MixedJoin();
    }
}

void Join_Planer::Choose_JoinPair_With_Min_RecordSet()
{
    // The start value is above any 32-bit count, so the first side looked at always replaces it.
    uint64_t smallest = std::numeric_limits<uint64_t>::max();
    uint32_t best = 0;
    for (uint32_t i = 1; i <= mPairs->get_Count(); ++i)
    {
        const JoinPair& pair = *mPairs->get_ItemAt(i);
        for (const smart_ptr<JoinOperand>& side : {pair.get_Left(), pair.get_Right()})
        {
            const uint32_t count = CountOf(side->get_Selection());
            // The strict comparison lets the earliest pair win a tie. With selections of 100 and
            // 40, 70 and 5, then 5 and 9, the second pair is chosen and the order becomes 2, 1, 3.
            if (count < smallest)
            {
                smallest = count;
                best = i;
            }
        }
    }
    if (best <= 1)
        return;
    // A reordered copy: the builder's array stays as the caller gave it.
    const smart_ptr<JoinPairArray> reordered(new JoinPairArray(mPairs->get_Count(), false));
    reordered->AddItem(mPairs->get_ItemAt(best));
    for (uint32_t i = 1; i <= mPairs->get_Count(); ++i)
        if (i != best)
            reordered->AddItem(mPairs->get_ItemAt(i));
    mPairs = reordered;
}

// Serves mixed joins too: each pair keeps its own type unless it is exchanged or becomes a filter.
void Join_Planer::Plan_InnerJoin()
{
    const smart_ptr<JoinPair> first = mPairs->get_ItemAt(1);
    AppendNode(first, true, first->get_Type());
    first->get_Left()->AppendTablesTo(*mJoinedTables);
    first->get_Right()->AppendTablesTo(*mJoinedTables);
    // The flags of an earlier join over the same pairs do not hide them from this one.
    for (uint32_t i = 2; i <= mPairs->get_Count(); ++i)
        mPairs->get_ItemAt(i)->put_Placed(false);

    // Each pass places every pair that meets the tables joined so far; a pass that
    // places nothing while pairs wait means they never connect.
    for (;;)
    {
        bool waiting = false;
        bool placedAny = false;
        // Tables joined by one pair count at once for the pairs after it in the same pass. For
        // A-B, C-D, B-C the first pass skips C-D and places B-C, which brings C; the second pass
        // then places C-D.
        for (uint32_t i = 2; i <= mPairs->get_Count(); ++i)
        {
            const smart_ptr<JoinPair> pair = mPairs->get_ItemAt(i);
            if (pair->get_Placed())
                continue;
            const smart_ptr<TableOrAlias>& left = pair->get_Left()->get_TableOrAlias();
            const smart_ptr<TableOrAlias>& right = pair->get_Right()->get_TableOrAlias();
            const bool hasLeft = mJoinedTables->FindIndex(left) != 0;
            const bool hasRight = mJoinedTables->FindIndex(right) != 0;
            // A join built apart comes in whole, after the table it is joined to.
            if (pair->get_Right()->get_NestedPairs() && (hasRight || !hasLeft))
            {
                // A nested join must bring its tables as new columns, so it cannot become a filter
                // when its right table is joined already; planning fails instead of waiting for
                // something that cannot change.
                if (hasRight)
                    throw xInternalError(kErrInvalidParameter, "Join_Planer::BuildPlan (nested join met twice)");
                waiting = true;
                continue;
            }
            if (hasLeft && hasRight)
            {
                // Both tables have their columns by now, so the pair's own type gives way to the
                // filter type and no table is added.
                AppendNode(pair, true, kJoin_Filter);
            }
            else if (hasLeft)
            {
                AppendNode(pair, true, pair->get_Type());
                pair->get_Right()->AppendTablesTo(*mJoinedTables);
            }
            else if (hasRight)
            {
                // The right table is the known one, so the operands are exchanged and the left
                // table is the one added. Pairs with a nested join never get this far.
                AppendNode(pair, false, pair->get_Type());
                mJoinedTables->AddItem(left);
            }
            else
            {
                waiting = true;
                continue;
            }
            pair->put_Placed(true);
            placedAny = true;
        }
        if (!waiting)
            return;
        // Another pass would find the same joined tables and loop forever, as with only A-B and
        // C-D.
        if (!placedAny)
            throw xInternalError(kErrInvalidParameter, "Join_Planer::BuildPlan (pairs not connected)");
    }
}

void Join_Planer::Plan_MixedJoin()
{
    // The pairs are not reordered by selection size first; the placing itself is the same as for
    // inner joins.
    Plan_InnerJoin();
}

} // namespace qmx
