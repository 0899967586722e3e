// CREATE EVENT, ALTER EVENT and DROP EVENT: statements over the rows of the system
// table "sysevent" of the statement's database, one row per event. CREATE links its
// row to the row of "sysdatabase" that names the event's database, through the binary
// link "Lnk_sysevent_sysdatabase" (first table "sysdatabase", second "sysevent").
// The host that runs the events creates those tables and the link; these statements
// only read and write rows. What they store:
//
//   "name"                    text: the event name
//   "enabled"                 Boolean: false only with DISABLED
//   "preserve_on_completion"  Boolean: true only with ON COMPLETION PRESERVE
//   "action"                  text: the statement after DO, as written
//   "comment"                 text, written only when not empty
//   "created", "modified"     date-time of the CREATE, of the last ALTER
//   "last_executed"           date-time, the runner's: never written here
//   "execute_at"              date-time of an AT schedule (its interval not added)
//   "starts", "ends"          date-times of an EVERY schedule (defaults: the time of
//                             preparation and 9999-12-31 23:59:59.000)
//   "interval_value"          unsigned 16-bit count, 0 for AT without interval
//   "interval_unit"           unsigned 16-bit ETimeIntervalType code, 0 for none
//
// Date-times are the engine's 64-bit encoding, written with put_LLong. Errors of the
// group are xScheduleError (0x655xx); a missing table is xTableError
// ERR_TABLE_NOT_FOUND (0x70503), a missing column xFieldError ERR_FIELD_NOT_FOUND
// (0x8050B), a missing link xLinkError ERR_LINK_NOT_FOUND (0x81502), each with the
// missing object's name and raised while preparing, before anything is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Current_TimeStamp;
class I_FieldEx;
class I_Link;
class I_TableEx;
class I_Value;

namespace zsql
{

class Node_Schedule;

// The columns of "sysevent", in the order SHOW EVENTS lists them.
enum EEventColumn : uint32_t
{
    kEventCol_Name,
    kEventCol_Enabled,
    kEventCol_PreserveOnCompletion,
    kEventCol_Action,
    kEventCol_Comment,
    kEventCol_Created,
    kEventCol_Modified,
    kEventCol_LastExecuted,
    kEventCol_ExecuteAt,
    kEventCol_IntervalValue,
    kEventCol_IntervalUnit,
    kEventCol_Starts,
    kEventCol_Ends,
    kEventColumnCount
};

using EventColumns = std::array<smart_ptr<I_FieldEx>, kEventColumnCount>;

extern const char* const kEventTableName;    // "sysevent"
extern const char* const kDatabaseTableName; // "sysdatabase"
extern const char* const kEventLinkName;     // "Lnk_sysevent_sysdatabase"

// The column's name in "sysevent".
const char* EventColumnName(EEventColumn column);

// Look-ups in the environment's database, quiet in the warning log. Each throws the
// object's not-found error (see above) when it is missing.
smart_ptr<I_TableEx> RequireTable(SqlEnvironment& environment, const char* name);
smart_ptr<I_FieldEx> RequireField(I_TableEx& table, const char* name);
smart_ptr<I_Link> RequireLink(SqlEnvironment& environment, const char* name);
// A value of the column's type holding `text` (UTF-8), to search the column with.
smart_ptr<I_Value> SearchValue(I_FieldEx& column, const String& text);

// What the three statements share: the event name, the schedule and the action
// statement (kept for Dump only: it is never prepared or run here), and the handles
// and values that preparation fills.
class Node_Event : public SqlNode
{
public:
    // `schedule` is kept only when it is a Node_Schedule.
    Node_Event(const std::string& name, const smart_ptr<SqlNode>& schedule, const smart_ptr<SqlNode>& action);
    ~Node_Event() override;

    // Finds "sysevent" and its column "name"; an empty event name is xScheduleError
    // ERR_EMPTY_EVENT_NAME (0x65502).
    void PreprocessSql(SqlEnvironment& environment) override;

    const std::string mName;
    const smart_ptr<Node_Schedule> mSchedule;
    const smart_ptr<SqlNode> mAction;

    smart_ptr<I_Link> mLink;
    smart_ptr<I_TableEx> mTable;
    // Every column but "last_executed".
    EventColumns mColumns;
    smart_ptr<ENode_Current_TimeStamp> mNow;
    uint16_t mIntervalUnit = 0;
    uint16_t mIntervalValue = 0;
    int64_t mAtStamp = 0;
    int64_t mStartStamp = 0;
    int64_t mEndStamp = 0;
    String mActionText;

protected:
    // The rest of the columns, the clock, the schedule's values (checked, with an
    // EVERY schedule's defaults) and the action text. An EVERY schedule whose start
    // is not before its end is ERR_ENDSTAMP_LESS_STARTSTAMP (0x65500), one with a
    // count or unit of 0 ERR_INTERVAL_ERROR (0x65504), both with the event name.
    void PreprocessSql_2(SqlEnvironment& environment);

    // Writes the schedule's columns through values of the given access: "execute_at"
    // for an AT schedule, else "starts" and "ends"; then the interval.
    void WriteSchedule(int32_t access) const;
    // The column's value for the given access, marked not NULL.
    smart_ptr<I_Value> NonNullValue(EEventColumn column, int32_t access) const;
    int64_t Now() const;
    // The event's row, 0 when "sysevent" has none of that name.
    uint32_t FindEvent() const;

    smart_ptr<I_Value> mEventSearch;
};

// CREATE EVENT [IF NOT EXISTS] name FOR [DATABASE] db ON SCHEDULE ... DO statement.
class Node_EventCreateDef : public Node_Event
{
public:
    Node_EventCreateDef(const std::string& name, const std::string& database, const smart_ptr<SqlNode>& schedule,
                        bool ifNotExists, bool notPreserve, bool enabled, const std::string& comment,
                        const smart_ptr<SqlNode>& action);
    ~Node_EventCreateDef() override;

    // Also the link, "sysdatabase" and its column "name"; an empty action text is
    // ERR_EMPTY_EVENT_ACTION (0x65503) with the event name.
    void PreprocessSql(SqlEnvironment& environment) override;
    // A database that "sysdatabase" does not name (its lower-cased name) is
    // ERR_DATABASE_NOT_REGISTERED (0x65501) with the event name and the database name
    // as written. With IF NOT EXISTS an event of that name already stored, or a
    // table error while adding the row, leaves everything as it was. The new row is
    // linked to the database's row, counted and flushed; query flag 1 is set.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "EventCreateDef", then the names, the schedule, the three flags as 0 or 1, the
    // comment and the action statement.
    void Dump(I_OStream& stream) override;

    const std::string mDatabase;
    const bool mIfNotExists;
    const bool mNotPreserve;
    const bool mEnabled;
    const std::string mComment;

    smart_ptr<I_TableEx> mDatabaseTable;
    smart_ptr<I_FieldEx> mDatabaseName;
    smart_ptr<I_Value> mDatabaseSearch;
};

// ALTER EVENT name [ON SCHEDULE ...] [RENAME TO new] [ON COMPLETION [NOT] PRESERVE]
// [COMMENT 'text'] [ENABLED | DISABLED] [DO statement].
class Node_EventAlterDef : public Node_Event
{
public:
    // `completionGiven` and `enabledGiven` say whether ON COMPLETION and ENABLED or
    // DISABLED were written; a flag that was not leaves its column as stored.
    Node_EventAlterDef(const std::string& name, const std::string& newName, const smart_ptr<SqlNode>& schedule,
                       bool notPreserve, bool enabled, const std::string& comment, const smart_ptr<SqlNode>& action,
                       bool completionGiven = true, bool enabledGiven = true);
    ~Node_EventAlterDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // No row of that name: ERR_EVENT_NOT_FOUND (0x65505) with the name. Writes what
    // the statement gives (a new name, the flags written, the action, a non-empty
    // comment, the schedule) and "modified"; counts 1, sets query flag 1, flushes.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "EventAlterDef", then the names, the schedule, the two flags, the comment and
    // the action statement.
    void Dump(I_OStream& stream) override;

    const std::string mNewName;
    const bool mNotPreserve;
    const bool mEnabled;
    const std::string mComment;
    const bool mCompletionGiven;
    const bool mEnabledGiven;
};

// DROP EVENT [IF EXISTS] name.
class Node_EventDropDef : public Node_Event
{
public:
    Node_EventDropDef(const std::string& name, bool ifExists);
    ~Node_EventDropDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // Deletes the row, counts 1 and flushes; no row is ERR_EVENT_NOT_FOUND (0x65505)
    // with the name unless IF EXISTS. Query flag 1 is set whenever it does not throw.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "EventDropDef", then the name and the flag.
    void Dump(I_OStream& stream) override;

    const bool mIfExists;
};

smart_ptr<SqlNode> make_event_create(const std::string& name, const std::string& database,
                                     const smart_ptr<SqlNode>& schedule, bool ifNotExists, bool notPreserve,
                                     bool enabled, const std::string& comment, const smart_ptr<SqlNode>& action);
smart_ptr<SqlNode> make_event_alter(const std::string& name, const std::string& newName,
                                    const smart_ptr<SqlNode>& schedule, bool notPreserve, bool enabled,
                                    const std::string& comment, const smart_ptr<SqlNode>& action,
                                    bool completionGiven = true, bool enabledGiven = true);
smart_ptr<SqlNode> make_event_drop(const std::string& name, bool ifExists);

} // namespace zsql
} // namespace qmx
