// The EXPLAIN step that a query node reports: begun before the node runs its parts
// and ended with what it did and the record count of the result it left.
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/Node_Explain.h"

namespace qmx
{
namespace zsql
{

// A new child of the explain node with its start time; null without an explain node.
smart_ptr<Node_Explain> BeginExplainStep(const smart_ptr<Node_Explain>& explain);
// Nothing without a step; else its end time, its DO text and the cursor's record
// count (0 without a cursor) as the rows found.
void EndExplainStep(const smart_ptr<Node_Explain>& step, const char* action, const smart_ptr<I_Cursor>& cursor);

} // namespace zsql
} // namespace qmx
