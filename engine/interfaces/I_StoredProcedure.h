// qmx::I_StoredProcedure: a stored procedure or SQL function of a database: its ID,
// name and defining text (kept in the catalogue) and the body the SQL layer compiled
// from that text (in memory only).
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Node;
class SP_Statistics;
class String;

class I_StoredProcedure : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_StoredProcedure;

    virtual int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    // A change of letter case alone is no rename; another procedure of the name is
    // refused with xStoredProcedureError ERR_SP_NAME_NOT_UNIQUE (0x92502).
    virtual void put_Name(const String& name) = 0;
    // The text of the request that created the procedure.
    virtual const String& get_Text() const = 0;
    // Also drops the compiled body (telling no one).
    virtual void put_Text(const String& text) = 0;
    // Counts one use; the compiled body or null.
    virtual smart_ptr<I_Node> get_Query() const = 0;
    // Replaces the compiled query; a null query makes the procedure compile again on
    // its next use and tells the procedure's own consumers.
    virtual void put_Query(smart_ptr<I_Node> query) = 0;
    virtual SP_Statistics* get_Statistics() = 0;
};

} // namespace qmx
