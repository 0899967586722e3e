#include "engine/search/plan/PNode_Field_Point.h"

#include "base/object/Enumerations.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"

namespace qmx
{

PNode_Field_Point::PNode_Field_Point(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field,
                                     const smart_ptr<I_Link>& link, const smart_ptr<I_Table>& searchedTable,
                                     const smart_ptr<PNode>& inner)
    : PNode_Field(plan, field), mInner(inner), mSearchedTable(searchedTable), mLinkedTable(field->get_Table()),
      mLink(link)
{
}

PNode_Field_Point::~PNode_Field_Point() = default;

void PNode_Field_Point::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_Point");
}

smart_ptr<BitSet> PNode_Field_Point::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_Explain> entry = OpenEntry(explain);
    LabelEntry(entry.get(), "Field", mField->get_Name());
    // The selection holds records of the searched table: the linked table is
    // searched whole.
    const smart_ptr<BitSet> found = mInner->Execute(nullptr, nullptr);
    smart_ptr<BitSet> answer;
    if (found)
        answer = mLink->FindLinkedAsBitSet(smart_ptr<Set>(found), mLinkedTable, mSearchedTable, kToChild);
    // The link's answer is a new set of its own, so it is narrowed in place.
    if (answer && selection)
        answer->Intersection(*selection);
    CloseEntry(entry.get(), "FindLinkedAsBitSet", answer);
    return answer;
}

} // namespace qmx
