// qmx::ENode_Link: the node that stands for a link itself. Name resolution makes
// one for a name that denotes a link, so that the link aggregates and the link
// predicates that take a link argument can find it; it has no value of its own
// (every accessor reads as NULL).
//
// The link belongs to the database, which outlives the prepared expression: the
// node keeps it without counting it.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Func.h"

namespace qmx
{

class I_Link;

class ENode_Link : public ENode_Func
{
public:
    // Display name "LINK", 1 to 2 arguments.
    explicit ENode_Link(const smart_ptr<const I_Link>& link);
    ~ENode_Link() override;

    smart_ptr<I_Link> get_Link() const;

private:
    I_Link* mLink;
};

} // namespace qmx
