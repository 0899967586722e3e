// qmx::XNode_Element_Join: the rows of a joined table that belong to the record its
// parent table node prints.
//
// Active only when the node's table is a joined table of the result and its parent
// node prints another joined table (a parent join column other than 0). Printing
// starts at the environment's current row and goes on while the rows hold the same
// record of the parent's table; the row of the next parent record (or the row after
// the last) is handed to the parent, which goes on from there. The environment's
// current row is restored afterwards.
#pragma once

#include <cstdint>

#include "engine/exchange/XNode_Element_Table.h"

namespace qmx
{

class XNode_Element_Join : public XNode_Element_Table
{
public:
    XNode_Element_Join(I_XNode* parent, const String& name, const smart_ptr<I_TableEx>& table);

    void Preprocess(XEnvironment& environment) override;
    void Finalize() override;
    void ToStream(I_OStream& stream, XEnvironment& environment) override;

private:
    // The RecID of the parent's table in that row of the join.
    uint32_t get_ParentOriginalRecID(uint32_t row) const;

    uint32_t mParentJoinColumn = 0;
};

} // namespace qmx
