/*
 * Carries out the SQL statements that create, alter and drop scheduled events, each event being a
 * row of the table sysevent. The factories at the end build one node per statement. PreprocessSql
 * then looks up the table and columns and prepares the search by name; for create and alter,
 * PreprocessSql_2 adds the remaining columns, the schedule and the action's text. ExecuteSql works
 * only with what these steps stored in the node, so they must run first. It writes the row,
 * flushes the database and reports through the environment's affected-record count and query
 * flags.
 */
#include "engine/sql/events/Node_Event.h"

#include <sstream>

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Current.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/events/Node_EventSchedule.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/SourceSpan.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"

namespace qmx
{
namespace zsql
{

const char* const kEventTableName = "sysevent";
const char* const kDatabaseTableName = "sysdatabase";
const char* const kEventLinkName = "Lnk_sysevent_sysdatabase";

namespace
{

constexpr uint32_t kErrEndStampLessStartStamp = 0x65500; // ERR_ENDSTAMP_LESS_STARTSTAMP
constexpr uint32_t kErrDatabaseNotRegistered = 0x65501;  // ERR_DATABASE_NOT_REGISTERED
constexpr uint32_t kErrEmptyEventName = 0x65502;         // ERR_EMPTY_EVENT_NAME
constexpr uint32_t kErrEmptyEventAction = 0x65503;       // ERR_EMPTY_EVENT_ACTION
constexpr uint32_t kErrIntervalError = 0x65504;          // ERR_INTERVAL_ERROR
constexpr uint32_t kErrEventNotFound = 0x65505;          // ERR_EVENT_NOT_FOUND
constexpr uint32_t kErrTableNotFound = 0x70503;          // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrFieldNotFound = 0x8050B;          // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;           // ERR_LINK_NOT_FOUND

constexpr uint16_t kSchemaChanged = 1;
// These two numbers are cast to EValueAccess by Access. Values written under the first go with
// AddRecord, those under the second with UpdateRecord, so a method has to use the one that fits
// its final call.
constexpr int32_t kForNewRecord = 1;
constexpr int32_t kForUpdate = 2;

// 9999-12-31 23:59:59.000: date word in the high half, time word in the low half.
constexpr int64_t kEndOfTime = static_cast<int64_t>((uint64_t{0x004E1F9F} << 32) | uint64_t{0xBF7D8000});

// Indexed by EEventColumn, so the order here must be the order of that enum; a name in the wrong
// place would send values to another column.
const char* const kColumnNames[kEventColumnCount] = {
    "name",          "enabled",    "preserve_on_completion", "action",        "comment", "created", "modified",
    "last_executed", "execute_at", "interval_value",         "interval_unit", "starts",  "ends",
};

EValueAccess Access(int32_t access)
{
    return static_cast<EValueAccess>(access);
}

I_Database& BaseDatabase(SqlEnvironment& environment)
{
    // Needs a database in the environment. RequireLink checks for one itself, and the ExecuteSql
    // methods rely on RequireTable having thrown without one.
    return *static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database));
}

std::string Utf8(const String& text)
{
    // A null buffer becomes an empty string, as a std::string must not be built from a null
    // pointer.
    const char* bytes = text.getBufferA("UTF-8");
    return bytes ? std::string(bytes) : std::string();
}

// The text that follows the statement's DO keyword, as written, from the character
// right after DO to the end of the statement. The keyword is found as a token, so
// the letters d, o inside a name, a string or a comment are never taken for it.
String ActionTextOf(const String& statement)
{
    // The scanner runs over these same UTF-8 bytes, so the span of a token can be used directly as
    // an offset into text.
    const std::string text = Utf8(statement);
    std::istringstream input(text);
    LexTokenStream tokens(input);
    try
    {
        for (antlr::RefToken token = tokens.nextToken(); token->getType() != antlr::Token::EOF_TYPE;
             token = tokens.nextToken())
        {
            if (token->getType() != ZSQLTokenTypes::LITERAL_do)
                continue;
            // Without a span the position of DO is unknown, and the result is the empty text,
            // which a create statement later rejects.
            const auto* spanned = dynamic_cast<const SpannedToken*>(token.get());
            if (!spanned)
                break;
            // The first DO ends the search, so a further DO inside the action stays part of its
            // text. For "... DO DELETE FROM t" the result is " DELETE FROM t", leading blank
            // included; a DO at the very end gives an empty text.
            const std::string action = text.substr(spanned->get_Span().end);
            return String(action.data(), static_cast<int32_t>(action.size()), "UTF-8");
        }
    }
    catch (const antlr::ANTLRException&)
    {
        // The text was parsed once already; one the scanner refuses now has no action.
    }
    return String();
}

} // namespace

const char* EventColumnName(EEventColumn column)
{
    // A column outside the table gives an empty name, not a null pointer.
    return column < kEventColumnCount ? kColumnNames[column] : "";
}

smart_ptr<I_TableEx> RequireTable(SqlEnvironment& environment, const char* name)
{
    smart_ptr<I_TableEx> table;
    {
        // The inner block limits the silence to the lookup. A missing table is reported once, by
        // the exception below, and a missing database ends in the same error.
        WarningsOff quiet;
        if (environment.mDatabase)
            table = FindTableEx(environment.mDatabase->get_Tables(), String(name));
    }
    if (!table)
        throw xTableError(kErrTableNotFound, name);
    return table;
}

smart_ptr<I_FieldEx> RequireField(I_TableEx& table, const char* name)
{
    smart_ptr<I_FieldEx> field;
    {
        WarningsOff quiet;
        field = table.get_FieldEx(String(name));
    }
    if (!field)
        throw xFieldError(kErrFieldNotFound, name);
    return field;
}

smart_ptr<I_Link> RequireLink(SqlEnvironment& environment, const char* name)
{
    smart_ptr<I_Link> link;
    {
        WarningsOff quiet;
        // BaseDatabase dereferences mDatabase, so the check has to come first; without a database
        // the link counts as not found.
        if (environment.mDatabase)
            link = BaseDatabase(environment).get_Link(String(name));
    }
    if (!link)
        throw xLinkError(kErrLinkNotFound, name);
    return link;
}

smart_ptr<I_Value> SearchValue(I_FieldEx& column, const String& text)
{
    // Works on a clone, so that the text takes the column's value type while the column's own
    // value stays untouched.
    const smart_ptr<I_Value> value = column.get_Value()->Clone(false);
    value->put_String(text);
    return value;
}

// ---- Node_Event ----

Node_Event::Node_Event(const std::string& name, const smart_ptr<SqlNode>& schedule, const smart_ptr<SqlNode>& action)
    : mName(name), mSchedule(dynamic_cast<Node_Schedule*>(schedule.get())), mAction(action)
{
}

Node_Event::~Node_Event() = default;

// The part all three statements share, and all that a drop needs: the table, the name column and
// the value to search for. An empty name is refused here, before anything is written.
void Node_Event::PreprocessSql(SqlEnvironment& environment)
{
    mTable = RequireTable(environment, kEventTableName);
    mColumns[kEventCol_Name] = RequireField(*mTable, kColumnNames[kEventCol_Name]);
    if (mName.empty())
        throw xScheduleError(kErrEmptyEventName);
    mEventSearch = SearchValue(*mColumns[kEventCol_Name], toString(mName));
}

void Node_Event::PreprocessSql_2(SqlEnvironment& environment)
{
    // Starts behind the name column, which PreprocessSql has already resolved through the same
    // mTable. The entry of last_executed is not filled, so code in these nodes must not use it.
    for (uint32_t column = kEventCol_Enabled; column < kEventColumnCount; ++column)
        if (column != kEventCol_LastExecuted)
            mColumns[column] = RequireField(*mTable, kColumnNames[column]);
    // Has to exist before the schedule is handled, because a missing start is filled in through
    // Now.
    mNow = new ENode_Current_TimeStamp();

    if (mSchedule)
    {
        mSchedule->PreprocessSql(environment);
        mIntervalUnit = mSchedule->get_IntervalUnit();
        mIntervalValue = mSchedule->get_IntervalValue();
        mAtStamp = mSchedule->get_AtStamp();
        mStartStamp = mSchedule->get_StartStamp();
        mEndStamp = mSchedule->get_EndStamp();
        // An execution stamp of 0 marks a repeating event. Only that kind gets default limits and
        // is checked: with no start and no end given, it runs from the current time to the end of
        // 9999.
        if (mAtStamp == 0)
        {
            if (mStartStamp == 0)
                mStartStamp = Now();
            // The date word of kEndOfTime is year * 512 + month * 32 + day, here 9999 * 512 + 12 *
            // 32 + 31 = 0x4E1F9F.
            if (mEndStamp == 0)
                mEndStamp = kEndOfTime;
            // Stamps compare as plain integers because the larger units of time sit in the higher
            // bits. Equal stamps are refused as well, since they leave no span to repeat in.
            if (!(mStartStamp < mEndStamp))
                throw xScheduleError(kErrEndStampLessStartStamp, toString(mName).c_str());
            // A repeating event needs both a count and a unit; either one at 0 is an error.
            if (mIntervalValue == 0 || mIntervalUnit == 0)
                throw xScheduleError(kErrIntervalError, toString(mName).c_str());
        }
    }

    // The text of the single statement is preferred, and the whole query text serves only when
    // that is empty. Without a DO clause mActionText stays empty.
    if (mAction)
        mActionText =
            ActionTextOf(environment.StatementText().length() > 0 ? environment.StatementText() : environment.QueryText());
}

void Node_Event::WriteSchedule(int32_t access) const
{
    // Writes either execute_at or the pair starts and ends, by the same test on mAtStamp that
    // PreprocessSql_2 used to fill in the limits. The interval columns are written in both cases.
    if (mAtStamp != 0)
        NonNullValue(kEventCol_ExecuteAt, access)->put_LLong(mAtStamp);
    else
    {
        NonNullValue(kEventCol_Starts, access)->put_LLong(mStartStamp);
        NonNullValue(kEventCol_Ends, access)->put_LLong(mEndStamp);
    }
    NonNullValue(kEventCol_IntervalValue, access)->put_UShort(mIntervalValue);
    NonNullValue(kEventCol_IntervalUnit, access)->put_UShort(mIntervalUnit);
}

smart_ptr<I_Value> Node_Event::NonNullValue(EEventColumn column, int32_t access) const
{
    const smart_ptr<I_Value> value = mColumns[column]->get_Value(Access(access));
    // Takes the null mark off before the caller puts the real content into the returned value.
    value->put_IsNull(false);
    return value;
}

int64_t Node_Event::Now() const
{
    // Depends on PreprocessSql_2 having created mNow. A drop skips that step and must not ask for
    // the time.
    return mNow->llong_val(0);
}

uint32_t Node_Event::FindEvent() const
{
    // Returns the row's number, with 0 meaning that no event has this name; the callers test for
    // that before they touch a row.
    return mColumns[kEventCol_Name]->FindSingleValue(mEventSearch, nullptr, static_cast<ESearch>(0));
}

// ---- Node_EventCreateDef ----

Node_EventCreateDef::Node_EventCreateDef(const std::string& name, const std::string& database,
                                         const smart_ptr<SqlNode>& schedule, bool ifNotExists, bool notPreserve,
                                         bool enabled, const std::string& comment, const smart_ptr<SqlNode>& action)
    : Node_Event(name, schedule, action), mDatabase(database), mIfNotExists(ifNotExists), mNotPreserve(notPreserve),
      mEnabled(enabled), mComment(comment)
{
}

Node_EventCreateDef::~Node_EventCreateDef() = default;

void Node_EventCreateDef::PreprocessSql(SqlEnvironment& environment)
{
    // The base step must come first, as PreprocessSql_2 uses the table it finds. All lookups and
    // checks here throw before ExecuteSql has written anything.
    Node_Event::PreprocessSql(environment);
    PreprocessSql_2(environment);
    mLink = RequireLink(environment, kEventLinkName);
    mDatabaseTable = RequireTable(environment, kDatabaseTableName);
    mDatabaseName = RequireField(*mDatabaseTable, "name");
    String lowered = toString(mDatabase);
    // Only the search key is lowered, so an event for Shop looks for the row "shop"; the error
    // message in ExecuteSql still shows the name as written.
    lowered.toLower();
    mDatabaseSearch = SearchValue(*mDatabaseName, lowered);
    if (mActionText.length() == 0)
        throw xScheduleError(kErrEmptyEventAction, toString(mName).c_str());
}

void Node_EventCreateDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The database's row is looked up before the event is written, because the new row has to be
    // linked to it; an unknown database therefore leaves no event behind.
    const uint32_t databaseRow = mDatabaseName->FindSingleValue(mDatabaseSearch, nullptr, static_cast<ESearch>(0));
    if (databaseRow == 0)
        throw xScheduleError(kErrDatabaseNotRegistered, toString(mName).c_str(), toString(mDatabase).c_str());

    // The event table need not refuse a second row of a name, so IF NOT EXISTS looks.
    if (mIfNotExists && FindEvent() != 0)
    {
        // The flag is raised even though no row was added; the affected-record count stays as it
        // was.
        environment.mQueryFlags |= kSchemaChanged;
        return;
    }

    mTable->SetBlank(Access(kForUpdate));
    mColumns[kEventCol_Name]->get_Value(Access(kForNewRecord))->put_String(toString(mName));
    mColumns[kEventCol_Enabled]->get_Value(Access(kForNewRecord))->put_Boolean(mEnabled);
    // The statement carries the negative form and the column the positive one, so mNotPreserve =
    // true is stored as false.
    mColumns[kEventCol_PreserveOnCompletion]->get_Value(Access(kForNewRecord))->put_Boolean(!mNotPreserve);
    mColumns[kEventCol_Action]->get_Value(Access(kForNewRecord))->put_String(mActionText);
    if (!mComment.empty())
        NonNullValue(kEventCol_Comment, kForNewRecord)->put_String(toString(mComment));
    NonNullValue(kEventCol_Created, kForNewRecord)->put_LLong(Now());
    WriteSchedule(kForNewRecord);

    uint32_t eventRow = 0;
    // Only with IF NOT EXISTS is an xTableError from AddRecord absorbed; otherwise the same error
    // passes to the caller.
    if (mIfNotExists)
    {
        try
        {
            eventRow = mTable->AddRecord();
        }
        catch (const xTableError&)
        {
            // The table refused the row as one of an existing event: nothing to do.
            eventRow = 0;
        }
    }
    else
        eventRow = mTable->AddRecord();

    // Row 0 means nothing was added, so there is nothing to link, count or flush.
    if (eventRow != 0)
    {
        // The link takes the database's row first and the event's second: database row 3 and event
        // row 8 give {3, 8}.
        uint32_t pair[2] = {databaseRow, eventRow};
        mLink->LinkRecords(pair);
        ++environment.mAffectedRecords;
        // Comes after LinkRecords so that the row and its link are flushed together.
        BaseDatabase(environment).Flush();
    }
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_EventCreateDef::Dump(I_OStream& stream)
{
    print(stream, "EventCreateDef");
    stream.IndentRight();
    print(stream, mName.c_str());
    print(stream, mDatabase.c_str());
    // Optional parts print nothing when absent, while flags print as 1 or 0 and texts print even
    // when empty.
    if (mSchedule)
        mSchedule->Dump(stream);
    print(stream, mIfNotExists ? 1 : 0);
    print(stream, mNotPreserve ? 1 : 0);
    print(stream, mEnabled ? 1 : 0);
    print(stream, mComment.c_str());
    if (mAction)
        mAction->Dump(stream);
    stream.IndentLeft();
}

// ---- Node_EventAlterDef ----

Node_EventAlterDef::Node_EventAlterDef(const std::string& name, const std::string& newName,
                                       const smart_ptr<SqlNode>& schedule, bool notPreserve, bool enabled,
                                       const std::string& comment, const smart_ptr<SqlNode>& action,
                                       bool completionGiven, bool enabledGiven)
    : Node_Event(name, schedule, action), mNewName(newName), mNotPreserve(notPreserve), mEnabled(enabled),
      mComment(comment), mCompletionGiven(completionGiven), mEnabledGiven(enabledGiven)
{
}

Node_EventAlterDef::~Node_EventAlterDef() = default;

void Node_EventAlterDef::PreprocessSql(SqlEnvironment& environment)
{
    // Unlike a create statement, an alter may come without an action; the stored one is then kept.
    Node_Event::PreprocessSql(environment);
    PreprocessSql_2(environment);
}

void Node_EventAlterDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const uint32_t row = FindEvent();
    if (row == 0)
        throw xScheduleError(kErrEventNotFound, toString(mName).c_str());
    // Selects the row before any value is written, since the values set below are meant for the
    // table's current record.
    mTable->put_RecID(row);

    if (!mNewName.empty())
        mColumns[kEventCol_Name]->get_Value(Access(kForUpdate))->put_String(toString(mNewName));
    // A bool alone cannot tell "disabled" from "not mentioned", so a second flag says whether the
    // statement named the setting. The completion setting works the same way.
    if (mEnabledGiven)
        mColumns[kEventCol_Enabled]->get_Value(Access(kForUpdate))->put_Boolean(mEnabled);
    if (mCompletionGiven)
        mColumns[kEventCol_PreserveOnCompletion]->get_Value(Access(kForUpdate))->put_Boolean(!mNotPreserve);
    if (mAction)
        mColumns[kEventCol_Action]->get_Value(Access(kForUpdate))->put_String(mActionText);
    // An empty comment counts as not given and leaves the stored one in place.
    if (!mComment.empty())
        NonNullValue(kEventCol_Comment, kForUpdate)->put_String(toString(mComment));
    // Written on every alter: a statement that only renames the event sets the name and this
    // stamp.
    NonNullValue(kEventCol_Modified, kForUpdate)->put_LLong(Now());
    if (mSchedule)
        WriteSchedule(kForUpdate);

    // Only columns set above are changed by the statement; the flush below must follow this call
    // to include them.
    mTable->UpdateRecord(0);
    ++environment.mAffectedRecords;
    environment.mQueryFlags |= kSchemaChanged;
    BaseDatabase(environment).Flush();
}

void Node_EventAlterDef::Dump(I_OStream& stream)
{
    print(stream, "EventAlterDef");
    stream.IndentRight();
    print(stream, mName.c_str());
    print(stream, mNewName.c_str());
    if (mSchedule)
        mSchedule->Dump(stream);
    print(stream, mNotPreserve ? 1 : 0);
    print(stream, mEnabled ? 1 : 0);
    print(stream, mComment.c_str());
    if (mAction)
        mAction->Dump(stream);
    stream.IndentLeft();
}

// ---- Node_EventDropDef ----

Node_EventDropDef::Node_EventDropDef(const std::string& name, bool ifExists)
    : Node_Event(name, nullptr, nullptr), mIfExists(ifExists)
{
}

Node_EventDropDef::~Node_EventDropDef() = default;

void Node_EventDropDef::PreprocessSql(SqlEnvironment& environment)
{
    // The second step is left out on purpose of need: a drop uses neither the other columns, nor
    // the time, nor a schedule.
    Node_Event::PreprocessSql(environment);
}

void Node_EventDropDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const uint32_t row = FindEvent();
    if (row == 0)
    {
        // With IF EXISTS a missing event passes silently, and neither a flush nor a count follows.
        if (!mIfExists)
            throw xScheduleError(kErrEventNotFound, toString(mName).c_str());
    }
    else
    {
        mTable->DeleteRecord(row);
        BaseDatabase(environment).Flush();
        ++environment.mAffectedRecords;
    }
    // Reached with or without a deleted row, so IF EXISTS on a missing event raises the flag too.
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_EventDropDef::Dump(I_OStream& stream)
{
    print(stream, "EventDropDef");
    stream.IndentRight();
    print(stream, mName.c_str());
    print(stream, mIfExists ? 1 : 0);
    stream.IndentLeft();
}

// ---- factories ----

smart_ptr<SqlNode> make_event_create(const std::string& name, const std::string& database,
                                     const smart_ptr<SqlNode>& schedule, bool ifNotExists, bool notPreserve,
                                     bool enabled, const std::string& comment, const smart_ptr<SqlNode>& action)
{
    // Several bool arguments stand side by side, here and in the alter factory, and the compiler
    // does not notice when two are swapped; their order must follow the constructor's.
    return smart_ptr<SqlNode>(
        new Node_EventCreateDef(name, database, schedule, ifNotExists, notPreserve, enabled, comment, action));
}

smart_ptr<SqlNode> make_event_alter(const std::string& name, const std::string& newName,
                                    const smart_ptr<SqlNode>& schedule, bool notPreserve, bool enabled,
                                    const std::string& comment, const smart_ptr<SqlNode>& action, bool completionGiven,
                                    bool enabledGiven)
{
    return smart_ptr<SqlNode>(new Node_EventAlterDef(name, newName, schedule, notPreserve, enabled, comment, action,
                                                     completionGiven, enabledGiven));
}

smart_ptr<SqlNode> make_event_drop(const std::string& name, bool ifExists)
{
    return smart_ptr<SqlNode>(new Node_EventDropDef(name, ifExists));
}

} // namespace zsql
} // namespace qmx
