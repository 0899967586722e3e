/*
 * Gives plan nodes their default answers and the shared steps for explain entries. By default a
 * node finds no records and offers no array set, so derived nodes override what they support. An
 * entry is opened before the work, labelled, and closed with the answer; each step accepts a null
 * entry, so callers need no checks of their own.
 */
#include "engine/search/plan/PNode.h"

#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/search/plan/Plan.h"

namespace qmx
{

void PNode::Dump(I_OStream& stream)
{
    DumpSelf(stream);
}

smart_ptr<BitSet> PNode::Execute(const smart_ptr<BitSet>&, const smart_ptr<Node_Explain>&)
{
    return nullptr;
}

bool PNode::ExecuteAsArraySet(smart_ptr<ArraySet>&, IndexOrderedAnswer*)
{
    return false;
}

I_TableEx& PNode::Table() const
{
    // The plan pointer holds no reference, so this works only while the plan is alive.
    return *mPlan->get_Table();
}

smart_ptr<Node_Explain> PNode::OpenEntry(const smart_ptr<Node_Explain>& explain)
{
    if (!explain)
        return nullptr;
    smart_ptr<Node_Explain> entry = explain->MakeNewChild();
    entry->mStartTime = GetMiliseconds();
    return entry;
}

void PNode::LabelEntry(Node_Explain* entry, const char* kind, const String& name)
{
    if (!entry)
        return;
    entry->mKind = String(kind);
    entry->mObject = name;
}

void PNode::CloseEntry(Node_Explain* entry, const String& action, const smart_ptr<BitSet>& answer)
{
    if (!entry)
        return;
    entry->mEndTime = GetMiliseconds();
    entry->mAction = action;
    entry->mRows = answer ? answer->get_Count() : 0;
    entry->mRowsShown = true;
}

void PNode::CloseEntry(Node_Explain* entry, const char* action, const smart_ptr<BitSet>& answer)
{
    // Testing the entry first avoids building a String when nothing is recorded.
    if (entry)
        CloseEntry(entry, String(action), answer);
}

} // namespace qmx
