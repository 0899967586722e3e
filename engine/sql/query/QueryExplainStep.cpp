/*
 * Times one step of an EXPLAIN: the first call opens the step and stamps its start, the second
 * closes it with the outcome.
 */
#include "engine/sql/query/QueryExplainStep.h"

namespace qmx
{
namespace zsql
{

smart_ptr<Node_Explain> BeginExplainStep(const smart_ptr<Node_Explain>& explain)
{
    if (!explain)
        return nullptr;
    smart_ptr<Node_Explain> step = explain->MakeNewChild();
    step->mStartTime = GetMiliseconds();
    return step;
}

void EndExplainStep(const smart_ptr<Node_Explain>& step, const char* action, const smart_ptr<I_Cursor>& cursor)
{
    // The begin call gives null when nothing is explained, so callers may pass its result on
    // untested.
    if (!step)
        return;
    step->mEndTime = GetMiliseconds();
    step->mAction = String(action);
    step->mRows = cursor ? cursor->get_RecordCount() : 0;
    step->mRowsShown = true;
}

} // namespace zsql
} // namespace qmx
