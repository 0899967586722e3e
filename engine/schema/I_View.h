// qmx::I_View: a stored view, as far as the objects it depends on see it.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/I_Trigger.h"

namespace qmx
{

class I_Node;

class I_View : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_View;

    // Replaces the compiled query; a null query makes the view compile again on its
    // next use and tells the view's own consumers.
    virtual void put_Query(smart_ptr<I_Node> query) = 0;
    // The view's INSTEAD OF trigger for the event (insert, delete or update), or
    // null; a view takes no other kind, and one per event. A view that keeps no
    // triggers has none.
    virtual smart_ptr<I_Trigger> get_Trigger(ETriggerEvent) const { return nullptr; }
};

} // namespace qmx
