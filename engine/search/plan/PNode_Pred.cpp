/*
 * Combines the answers of child nodes for AND and OR. Each Execute first moves the indexed
 * children to the front, runs them with no selection and joins their sets, then runs the other
 * children one by one on a working set that shrinks as they answer. Null has two meanings to keep
 * apart: as a selection it is the whole table, as an answer it is no records. A child may hand out
 * a set that is held elsewhere, so Own comes before each change in place.
 */
#include "engine/search/plan/PNode_Pred.h"

#include <utility>

#include "base/io/I_Stream.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kInitialChildRoom = 2;

} // namespace

PNode_Pred::PNode_Pred(const smart_ptr<Plan>& plan) : PNode(plan), mChildren(new ChildArray(kInitialChildRoom, true))
{
}

void PNode_Pred::Dump(I_OStream& stream)
{
    DumpSelf(stream);
    stream.IndentRight();
    const uint32_t count = mChildren->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
        ChildAt(i).Dump(stream);
    stream.IndentLeft();
}

void PNode_Pred::AppendPNode(const smart_ptr<PNode>& child)
{
    // Null children are dropped here because the loops over mChildren use each child without a
    // test.
    if (child)
        mChildren->AddItem(child);
}

uint32_t PNode_Pred::SortArrayByIndexed(uint32_t count)
{
    uint32_t i = 1;
    uint32_t j = count;
    while (true)
    {
        while (i <= j && ChildAt(i).CanDoIndexedSearch())
            ++i;
        if (i > j)
            break;
        while (j >= i && !ChildAt(j).CanDoIndexedSearch())
            --j;
        if (j < i)
            break;
        mChildren->SwapItems(i, j);
    }
    return i - 1;
}

// `set` must not be null. When someone else holds it too, the pointer is switched to a clone, so
// the changes that follow stay out of the other holder's set.
void PNode_Pred::Own(smart_ptr<BitSet>& set)
{
    // Besides `set`, the probe's own reference: anything above two is another holder.
    const bool shared = set->AddRef() > 2;
    set->Release();
    if (shared)
        set = smart_ptr<BitSet>(set->Clone(true));
}

smart_ptr<BitSet> PNode_Pred::AllRecordsBut(const BitSet& found) const
{
    // The result serves as a selection, where null would mean the whole table again. A null from
    // SelectAllRecords is therefore turned into an empty set with the same MaxValue as `found`.
    const smart_ptr<BitSet> all = Table().SelectAllRecords();
    return all ? Difference(*all, found) : smart_ptr<BitSet>(new BitSet(found.get_MaxValue()));
}

void PNode_Pred_And::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_And");
}

smart_ptr<BitSet> PNode_Pred_And::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    LabelEntry(entry.get(), "Predicate", String("AND"));
    const uint32_t count = mChildren->get_Count();
    const uint32_t indexed = SortArrayByIndexed(count);

    smart_ptr<BitSet> result;
    if (indexed > 0)
    {
        smart_ptr<BitSet> found = PNode_Pred_And_Execute_Indexed(indexed, entry.get());
        // Null means that some indexed child found nothing: the AND is settled, and the other
        // children are not run.
        if (found)
        {
            // Handed on, not kept: a set held twice would be copied before narrowing.
            smart_ptr<BitSet> working = selection ? Intersection(*selection, *found) : std::move(found);
            result = indexed == count
                         ? std::move(working)
                         : PNode_Pred_And_Execute_NotIndexed(indexed + 1, count, std::move(working), entry.get());
        }
    }
    else if (count > 0)
    {
        result = PNode_Pred_And_Execute_NotIndexed(1, count, selection, entry.get());
    }
    CloseEntry(entry.get(), String(), result);
    return result;
}

smart_ptr<BitSet> PNode_Pred_And::PNode_Pred_And_Execute_Indexed(uint32_t count, Node_Explain* explain)
{
    const smart_ptr<Node_Explain> phase = OpenEntry(explain);
    smart_ptr<BitSet> found;
    for (uint32_t p = 1; p <= count; ++p)
    {
        const smart_ptr<BitSet> answer = ChildAt(p).Execute(nullptr, phase);
        if (!answer)
        {
            found = nullptr;
            break;
        }
        if (!found)
        {
            found = answer;
            continue;
        }
        Own(found);
        found->Intersection(*answer);
    }
    CloseEntry(phase.get(), "AND Indexed operands", found);
    return found;
}

smart_ptr<BitSet> PNode_Pred_And::PNode_Pred_And_Execute_NotIndexed(uint32_t first, uint32_t last,
                                                                    smart_ptr<BitSet> selection,
                                                                    Node_Explain* explain)
{
    const smart_ptr<Node_Explain> phase = OpenEntry(explain);
    smart_ptr<BitSet> result;
    for (uint32_t p = first; p <= last; ++p)
    {
        result = ChildAt(p).Execute(selection, phase);
        if (!result)
            break;
        // The last child's answer is the result as it stands, with no further intersection. This
        // relies on each child answering only records of the selection it was given.
        if (p == last || result == selection)
            continue;
        if (selection)
        {
            Own(selection);
            selection->Intersection(*result);
        }
        else
        {
            selection = result;
        }
    }
    CloseEntry(phase.get(), "AND Non-Indexed operands", result);
    return result;
}

void PNode_Pred_Or::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Or");
}

smart_ptr<BitSet> PNode_Pred_Or::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    LabelEntry(entry.get(), "Predicate", String("OR"));
    const uint32_t count = mChildren->get_Count();
    const uint32_t indexed = SortArrayByIndexed(count);

    smart_ptr<BitSet> result;
    if (indexed == 0)
    {
        if (count > 0)
            PNode_Pred_Or_Execute_NotIndexed(1, count, selection, result, entry.get());
    }
    else
    {
        smart_ptr<BitSet> found = PNode_Pred_Or_Execute_Indexed(indexed, entry.get());
        smart_ptr<BitSet> remaining = selection;
        // Must be worked out before `found` is moved from below. With selection {1, 2, 3, 4} and
        // found {2, 9}, the other children search only {1, 3, 4}, and the result starts as {2}.
        if (found && indexed < count)
            remaining = selection ? Difference(*selection, *found) : AllRecordsBut(*found);
        if (found)
            result = selection ? Intersection(*selection, *found) : std::move(found);
        if (indexed < count)
            PNode_Pred_Or_Execute_NotIndexed(indexed + 1, count, std::move(remaining), result, entry.get());
    }
    CloseEntry(entry.get(), String(), result);
    return result;
}

smart_ptr<BitSet> PNode_Pred_Or::PNode_Pred_Or_Execute_Indexed(uint32_t count, Node_Explain* explain)
{
    const smart_ptr<Node_Explain> phase = OpenEntry(explain);
    smart_ptr<BitSet> found;
    for (uint32_t p = 1; p <= count; ++p)
    {
        const smart_ptr<BitSet> answer = ChildAt(p).Execute(nullptr, phase);
        // Unlike in AND, a child without an answer settles nothing: it adds no records and the
        // next one still runs.
        if (!answer)
            continue;
        if (!found)
        {
            found = answer;
            continue;
        }
        Own(found);
        found->Union(*answer);
    }
    CloseEntry(phase.get(), "OR Indexed operands", found);
    return found;
}

// `result` comes in with what the indexed children found, or null, and each answer is added to it,
// so the set reported on this phase's entry includes the indexed records too.
void PNode_Pred_Or::PNode_Pred_Or_Execute_NotIndexed(uint32_t first, uint32_t last, smart_ptr<BitSet> remaining,
                                                     smart_ptr<BitSet>& result, Node_Explain* explain)
{
    const smart_ptr<Node_Explain> phase = OpenEntry(explain);
    for (uint32_t p = first; p <= last; ++p)
    {
        const smart_ptr<BitSet> answer = ChildAt(p).Execute(remaining, phase);
        if (!answer)
            continue;
        if (!result)
        {
            result = answer;
        }
        else
        {
            Own(result);
            result->Union(*answer);
        }
        // No child follows that would read `remaining`.
        if (p == last)
            continue;
        if (remaining)
        {
            Own(remaining);
            remaining->Difference(*answer);
        }
        else
        {
            remaining = AllRecordsBut(*answer);
        }
    }
    CloseEntry(phase.get(), "OR Non-Indexed operands", result);
}

} // namespace qmx
