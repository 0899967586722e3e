// qmx::zsql::LinkAlias: one link found between two tables of a comma-separated FROM
// list, with the join column indexes of the two tables it was found between.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Link;

namespace zsql
{

class LinkAlias : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    LinkAlias(const smart_ptr<I_Link>& link, uint32_t leftIndex, uint32_t rightIndex);
    ~LinkAlias() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    const smart_ptr<I_Link> mLink;
    const uint32_t mLeftIndex;
    const uint32_t mRightIndex;
};

} // namespace zsql
} // namespace qmx
