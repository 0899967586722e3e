// qmx::PNode_Field: the base of the plan nodes that answer a condition on one field
// of the plan's table with one search of that field. The field decides whether the
// search runs on its index; the node counts as indexed exactly when the field has
// an index.
//
// Slot order: those of PNode, then get_FieldEx.
#pragma once

#include "engine/schema/I_FieldEx.h"
#include "engine/search/PNode.h"

namespace qmx
{

class PNode_Field : public PNode
{
public:
    PNode_Field(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field) : PNode(plan), mField(field) {}

    // The field's get_Indexed.
    bool CanDoIndexedSearch() const override;
    // The searched field.
    virtual smart_ptr<I_FieldEx> get_FieldEx() const { return mField; }

protected:
    const smart_ptr<I_FieldEx> mField;
};

} // namespace qmx
