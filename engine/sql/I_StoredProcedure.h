// qmx::I_StoredProcedure: a stored procedure, as far as the objects it depends on
// see it.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Node;
class String;

class I_StoredProcedure : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_StoredProcedure;

    virtual const String& get_Name() const = 0;

    // Replaces the compiled query; a null query makes the procedure compile again on
    // its next use and tells the procedure's own consumers.
    virtual void put_Query(smart_ptr<I_Node> query) = 0;
};

} // namespace qmx
