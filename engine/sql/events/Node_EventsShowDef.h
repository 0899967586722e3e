// qmx::zsql::Node_EventsShowDef: SHOW EVENTS FROM db (or OF db). One row per
// row of "sysevent" that the link "Lnk_sysevent_sysdatabase" joins to the row
// of "sysdatabase" whose "name" is the database name in lower case, in the
// order the link lists them. Columns, all with flags 0:
//
//   "name", "action", "comment"         VarChar 1022, the whole stored text
//   "enabled", "preserve_on_completion" Boolean
//   "created", "modified", "last_executed", "execute_at", "starts", "ends"
//                                       DateTime, the stored 64-bit encoding
//   "interval_value"                    UShort
//   "interval_unit"                     String 20: "Unknown" for 0, "Year" ...
//                                       "Second" for 1 to 7, empty for any
//                                       other code
//
// Values are copied whatever their NULL state: a not-nullable result column
// holds what the typed getter gives for a NULL value.
#pragma once

#include <array>
#include <string>

#include "base/object/smart_ptr.h"
#include "engine/sql/admin/Node_Show.h"
#include "engine/sql/events/Node_Event.h"

namespace qmx
{

class I_FieldEx;
class I_Link;
class I_TableEx;
class I_Value;

namespace zsql
{

class Node_EventsShowDef : public Node_Show
{
public:
    // `database`: the statement's UTF-8 text.
    explicit Node_EventsShowDef(const std::string& database);
    ~Node_EventsShowDef() override;

    // The link (xLinkError ERR_LINK_NOT_FOUND 0x81502), "sysdatabase"
    // (xTableError ERR_TABLE_NOT_FOUND 0x70503) and its "name" (xFieldError
    // ERR_FIELD_NOT_FOUND 0x8050B), then "sysevent" and its thirteen columns, in
    // that order.
    void PreprocessSql(SqlEnvironment& environment) override;
    // No row of the database: xDBError ERR_DB_NOT_FOUND (0x51504) with the name
    // as written.
    void CreateResult(SqlEnvironment& environment) override;
    // "Show Events", then one step deeper "From DB name:" and the name.
    void Dump(I_OStream& stream) override;

    // The current "sysevent" row into the result values.
    void FillRecord();

    // The word of an interval unit code.
    static const char* UnitWord(uint16_t code);

    const std::string mDatabase;

private:
    smart_ptr<I_Link> mLink;
    smart_ptr<I_TableEx> mDatabaseTable;
    smart_ptr<I_FieldEx> mDatabaseName;
    smart_ptr<I_TableEx> mEvents;
    EventColumns mColumns;
    smart_ptr<I_Value> mDatabaseSearch;
    std::array<smart_ptr<I_Value>, kEventColumnCount> mResult;
};

smart_ptr<Node_QueryExpr> make_events_show(const std::string& database);

} // namespace zsql
} // namespace qmx
