/*
 * Finds matching records by evaluating the condition on one record after another. Execute opens an
 * explain entry, lets ScanAlgorithm do the work and closes the entry with the answer.
 * ScanAlgorithm only reads its source set and collects the matches in a set of its own, so the
 * caller's selection stays as it was.
 */
#include "engine/search/plan/PNode_Scan.h"

#include "base/io/I_Stream.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr const char* kScanAction = "Scan of column";
constexpr const char* kJoinScanAction =
    "Scan of Join Table on condition(s) which could not be resolved before join";

} // namespace

PNode_Scan::PNode_Scan(const smart_ptr<Plan>& plan, const smart_ptr<I_ENode>& condition, bool joinMode)
    : PNode(plan), mExpr(condition), mJoinMode(joinMode)
{
}

PNode_Scan::~PNode_Scan() = default;

void PNode_Scan::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Scan");
    stream.IndentRight();
    if (const smart_ptr<I_Node> node = smart_ptr<I_Node>(mExpr))
        node->Dump(stream);
    else
        print(stream, "NUL");
    stream.IndentLeft();
}

smart_ptr<BitSet> PNode_Scan::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    LabelEntry(entry.get(), "EXPR", String());
    // An exception from the evaluation leaves here at once, so CloseEntry is not reached and the
    // entry stays open.
    smart_ptr<BitSet> answer = ScanAlgorithm(selection, entry.get());
    CloseEntry(entry.get(), mJoinMode ? kJoinScanAction : kScanAction, answer);
    return answer;
}

smart_ptr<BitSet> PNode_Scan::ScanAlgorithm(const smart_ptr<BitSet>& selection, Node_Explain* explain)
{
    const smart_ptr<BitSet> source = selection ? selection : Table().SelectAllRecords();
    // The count is noted before the exits for an empty source, so explain shows 0 rows to scan
    // there too.
    if (explain)
    {
        explain->mRowsToScan = source ? source->get_Count() : 0;
        explain->mRowsToScanShown = true;
    }
    if (!source)
        return nullptr;
    const smart_ptr<SetIterator> records = source->get_Iterator();
    uint32_t recId = records->FirstItem();
    if (recId == 0)
        return nullptr;
    smart_ptr<BitSet> answer(new BitSet(source->get_MaxValue()));
    // A null table marks ordinary mode inside the loop.
    I_TableEx* table = mJoinMode ? &Table() : nullptr;
    for (; recId != 0; recId = records->NextItem())
    {
        int32_t value;
        if (table)
        {
            table->put_RecID(recId);
            value = mExpr->long_val(0);
        }
        else
        {
            value = mExpr->long_val(recId);
        }
        // A negative value counts as a match too.
        if (value != 0)
            answer->Append(recId);
    }
    return answer;
}

} // namespace qmx
