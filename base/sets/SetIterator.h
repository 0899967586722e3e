// qmx::SetIterator: walks the members of a record-id set forwards and backwards.
//
// Item operations answer record ids, 0 for none, so callers loop with
// FirstItem/NextItem until they get 0. No operation throws: a move that has no
// member to go to answers false (or 0).
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

// Abstract. An iterator holds a reference to its set for its whole life.
class SetIterator : public ForeignPlugin_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ~SetIterator() override;

    // The record id at the current position.
    virtual uint32_t operator*() const = 0;

    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual bool Next() = 0;
    virtual bool Prev() = 0;
    // To the n-th member (1-based).
    virtual bool GoTo(uint32_t n) = 0;

    // The matching move, then the id at the new position; 0 when the move failed.
    virtual uint32_t FirstItem() = 0;
    virtual uint32_t LastItem() = 0;
    virtual uint32_t NextItem() = 0;
    virtual uint32_t PrevItem() = 0;

    // One row: I_ForeignPlugin (608).
    const INTERFACE_ITEM* GetInterfaceTable() const;

protected:
    SetIterator() = default;
};

} // namespace qmx
