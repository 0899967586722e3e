/*
 * Runs the child within the selection, inverts what it found through the field or the table, and
 * cuts the inverted set back to the selection.
 */
#include "engine/search/plan/PNode_Not.h"

#include "base/sets/BitSet.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/search/plan/PNode_Field.h"
#include "engine/search/plan/PNode_Field_Point.h"

namespace qmx
{

void PNode_Not::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Not");
}

smart_ptr<BitSet> PNode_Not::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    const smart_ptr<BitSet> found = mChild->Execute(selection, entry);
    smart_ptr<BitSet> answer;
    // A linked-field node answers records of this table, not of its field's: it
    // is complemented within the table.
    const auto* fieldNode = dynamic_cast<const PNode_Field*>(mChild.get());
    if (fieldNode && !dynamic_cast<const PNode_Field_Point*>(fieldNode))
    {
        const smart_ptr<I_FieldEx> field = fieldNode->get_FieldEx();
        answer = field->InvertSelection_WithExplain(found, entry.get());
        LabelEntry(entry.get(), "Field", field->get_Name());
    }
    else
    {
        I_TableEx& table = Table();
        answer = table.InvertSelection_WithExplain(found, entry.get());
        LabelEntry(entry.get(), "Table", table.get_Name());
    }
    // The inversion is not given the selection, so it can bring in records outside it. With
    // records 1 to 5, none of them NULL, selection {1, 2, 3} and a child that found {2}, the
    // inverted set is {1, 3, 4, 5} and {1, 3} is left.
    if (selection && answer)
        answer->Intersection(*selection);
    CloseEntry(entry.get(), "Not", answer);
    return answer;
}

} // namespace qmx
