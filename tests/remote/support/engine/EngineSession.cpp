/*
 * Turns one client request at a time into the bytes of its answer, holding the engine's lock from
 * reading the parameters to building the packet. Answer settles the version, login, close and ping
 * commands itself, refuses the others until a login has succeeded, and then picks a handler by the
 * command or by the map that holds the request's remoteID. Attaching and opening hand out ids that
 * later requests name, so those maps are the session's state. Handlers read parameters in wire
 * order, call the engine and fill an AnswerParameters; the exceptions they throw are turned into
 * failure answers in Answer.
 */
#include "tests/remote/support/engine/EngineSession.h"

#include <memory>

#include "base/errors/QueryResult.h"
#include "base/object/I_Database.h"
#include "base/sets/ArraySet.h"
#include "tests/remote/support/engine/ServerForms.h"

namespace qmx
{
namespace test
{

namespace
{

struct CursorSettings
{
    zsql::ECursorLocation location;
    zsql::ELockType lock;
    zsql::ECursorDirection direction;
};

// Takes three short parameters off the request, so the order of the reads is the wire's order; it
// has to be called after the statement text is read and before the values are.
CursorSettings ReadCursorSettings(RequestParameters& in)
{
    CursorSettings settings;
    settings.location = static_cast<zsql::ECursorLocation>(in.get_ShortParam());
    settings.lock = static_cast<zsql::ELockType>(in.get_ShortParam());
    settings.direction = static_cast<zsql::ECursorDirection>(in.get_ShortParam());
    return settings;
}

} // namespace

EngineSession::EngineSession(uint32_t connectionID, const EngineLogin& login, zsql::I_SqlDatabase& database,
                             std::mutex& engine, std::atomic<uint32_t>& ids)
    : mConnectionID(connectionID), mLogin(login), mDatabase(database), mEngine(engine), mIDs(ids)
{
}

// Drops the engine's objects under the engine's lock, because other connections' threads may be
// inside the engine. Members are destroyed after this body has released the lock, so what holds an
// engine string or object is emptied here; a new member of that kind must be cleared here too.
EngineSession::~EngineSession()
{
    std::lock_guard<std::mutex> lock(mEngine);
    mLastText.text = String();
    mCursors.clear();
    mTables.clear();
    mTableIDs.clear();
    mFieldIDs.clear();
}

Bytes EngineSession::Answer(const ServerRequest& request)
{
    // The engine's strings, values and errors are all the engine's: none of them is
    // made or dropped outside the lock.
    std::lock_guard<std::mutex> lock(mEngine);
    switch (request.command)
    {
    case kVersionProbe:
    {
        AnswerParameters out;
        out.put_StringParam(mLogin.versionText.c_str(), -1);
        return out.Packet(kAnswerOK, kVersion300);
    }
    case kVersionNewer:
        return MakePacket(kAnswerOK, {}, 0, VersionOf(mLogin.versionText));
    case kLogin:
        return AnswerLogin(request);
    case kClose:
        // No bytes go back: Serve writes nothing for an empty answer and leaves its loop because
        // the session is closed.
        mClosed = true;
        return {};
    case kPing:
        return MakePacket(kAnswerOK);
    default:
        break;
    }
    if (!mLoggedIn)
        return Refusal(kErrAccessDenied);

    RequestParameters in(request.parameters, mEncoding, &mLastText);
    AnswerParameters out;
    try
    {
        if (request.command == kAttach)
            return AnswerAttach(request);
        if (request.command == kCreateSqlConnection)
            return AnswerCreateSqlConnection(request);
        if (request.command == kRelease)
            return AnswerRelease(request);
        // From here the map that holds remoteID decides the handler; an id found nowhere is
        // refused with the id in hex.
        if (mDatabases.count(request.remoteID))
            return AnswerDatabase(request, in, out);
        const auto sqlConnection = mSqlConnections.find(request.remoteID);
        if (sqlConnection != mSqlConnections.end())
            return AnswerSqlConnection(request, sqlConnection->second, in, out);
        const auto table = mTables.find(request.remoteID);
        if (table != mTables.end())
            return AnswerTable(request, *table->second.table, in, out);
        const auto cursor = mCursors.find(request.remoteID);
        if (cursor != mCursors.end())
            return AnswerCursor(request, cursor->second, in, out);
        if (smart_ptr<I_Field> field = FieldOf(request.remoteID))
            return AnswerField(request, *field, in, out);
        return Refusal(kErrInvalidIdentifier, Hex(request.remoteID));
    }
    catch (const MalformedRequest&)
    {
        return Refusal(kErrBrokenPacket);
    }
    catch (const xException& error)
    {
        return ErrorAnswer(error.get_ErrorCode(), error.get_ErrorString());
    }
    catch (const std::exception& error)
    {
        return Refusal(kErrInternal, error.what());
    }
}

// Checks the credentials against mLogin and sets mLoggedIn. A failed login on a connection that
// had logged in takes the earlier login back, so its next object request is refused.
Bytes EngineSession::AnswerLogin(const ServerRequest& request)
{
    if (!LoginMatches(request.parameters, mLogin.versionText, mLogin.user, mLogin.password))
    {
        mLoggedIn = false;
        return Refusal(kErrInvalidLogin);
    }
    RequestParameters in(request.parameters, mEncoding);
    std::unique_ptr<char[]> encoding(in.get_CharStrParam());
    if (encoding)
        mEncoding = encoding.get();
    mLoggedIn = true;
    return MakePacket(kAnswerOK);
}

// Gives the client an id for the server's one database. A connection may attach several times and
// gets a new id each time, all served by mDatabase; remoteID must be the connection id that Serve
// sent first.
Bytes EngineSession::AnswerAttach(const ServerRequest& request)
{
    if (request.remoteID != mConnectionID)
        return Refusal(kErrInvalidIdentifier, Hex(request.remoteID));
    RequestParameters in(request.parameters, mEncoding);
    // Clients from this version on send a further block, which has to be read past before the end
    // is checked.
    if (request.version >= kVersion352)
        SkipDTFormat(in);
    ExpectEnd(in);
    const uint32_t id = NewID();
    mDatabases.insert(id);
    return MakePacket(kAnswerOK, {}, 0, kVersion300, id);
}

// Finds the kind of object by trying the maps in turn: erase returns 0 for an unknown id, so the
// first map that held it stops the search. Releasing a database removes its id alone; cursors
// opened through it stay until they are released or the session ends.
Bytes EngineSession::AnswerRelease(const ServerRequest& request)
{
    if (mDatabases.erase(request.remoteID) || mCursors.erase(request.remoteID) ||
        mSqlConnections.erase(request.remoteID))
        return MakePacket(kAnswerOK);
    const auto table = mTables.find(request.remoteID);
    if (table != mTables.end())
    {
        // Goes first, because its key is read from the entry that the next line destroys.
        mTableIDs.erase(table->second.table.get());
        mTables.erase(table);
        return MakePacket(kAnswerOK);
    }
    // mFieldIDs is not keyed by id, so it is searched entry by entry; returning right after the
    // erase keeps the dead iterator from being advanced.
    for (auto field = mFieldIDs.begin(); field != mFieldIDs.end(); ++field)
        if (field->second.id == request.remoteID)
        {
            mFieldIDs.erase(field);
            return MakePacket(kAnswerOK);
        }
    return Refusal(kErrInvalidIdentifier, Hex(request.remoteID));
}

Bytes EngineSession::AnswerDatabase(const ServerRequest& request, RequestParameters& in, AnswerParameters& out)
{
    uint16_t version = kVersion300;
    switch (request.command)
    {
    case kSqlExecute:
        out.put_ULongParam(WriteExecute(in));
        break;
    case kSqlExecuteBatch:
    {
        const String& text = in.get_StatementParam();
        const uint32_t count = in.get_ULongParam();
        if (count > kLargestValue)
            throw MalformedRequest();
        smart_ptr<zsql::ValueLists> executions;
        if (count)
        {
            // The count comes from the client, so the argument taken from it is capped at 64: 3
            // gives 3 and 1000 gives 64, while the loop still reads all 1000 lists.
            executions = new zsql::ValueLists(std::min<uint32_t>(count, 64), true);
            for (uint32_t i = 0; i < count; ++i)
                executions->AddItem(ReadValues(in));
        }
        ExpectEnd(in);
        out.put_ULongParam(mDatabase.SqlExecute(text, executions));
        break;
    }
    case kSqlSelect:
        WriteSelect(in, out, request.remoteID);
        break;
    case kSqlQuery:
        version = WriteQuery(in, out, request.remoteID, request.version);
        break;
    case kGetCursorCount:
    {
        uint32_t count = 0;
        // Only cursors kept on the server are in mCursors, so results sent whole to the client are
        // not counted.
        for (const auto& entry : mCursors)
            count += entry.second.database == request.remoteID ? 1 : 0;
        out.put_ULongParam(count);
        break;
    }
    case kGetBaseDatabase:
        out.put_ULongParam(request.remoteID);
        break;
    case kDatabaseGetName:
        ExpectEnd(in);
        out.put_StringParam(BaseDatabase().get_Name());
        break;
    case kGetTableCount:
        ExpectEnd(in);
        out.put_ULongParam(BaseDatabase().get_TableCount());
        break;
    case kDatabaseFlush:
        ExpectEnd(in);
        BaseDatabase().Flush();
        break;
    case kGetDateFormat:
        ExpectEnd(in);
        out.put_ShortParam(static_cast<int16_t>(BaseDatabase().get_DateFormat()));
        break;
    case kPutDateFormat:
    {
        const auto format = static_cast<EDateFormat>(in.get_ShortParam());
        ExpectEnd(in);
        BaseDatabase().put_DateFormat(format);
        break;
    }
    case kGetDateSep:
        ExpectEnd(in);
        out.put_UShortParam(BaseDatabase().get_DateSep());
        break;
    case kPutDateSep:
    {
        const auto separator = static_cast<char16_t>(in.get_UShortParam());
        ExpectEnd(in);
        BaseDatabase().put_DateSep(separator);
        break;
    }
    case kGetTableByIndex:
    {
        const uint32_t index = in.get_ULongParam();
        ExpectEnd(in);
        out.put_ULongParam(TableID(BaseDatabase().get_Table(index), request.remoteID));
        break;
    }
    case kGetTableByName:
    {
        String text;
        in.get_StringParam(text);
        ExpectEnd(in);
        out.put_ULongParam(TableID(BaseDatabase().get_Table(text), request.remoteID));
        break;
    }
    case kCreateTable:
    {
        String text;
        in.get_StringParam(text);
        const auto kind = static_cast<ETableKind>(in.get_ShortParam());
        const auto storage = static_cast<EStorageType>(in.get_ShortParam());
        const uint32_t storageKind = in.get_ULongParam();
        ExpectEnd(in);
        out.put_ULongParam(TableID(BaseDatabase().CreateTable(text, kind, storage, storageKind), request.remoteID));
        break;
    }
    default:
        return Refusal(kErrFeatureNotSupported, Hex(request.command));
    }
    return out.Packet(kAnswerOK, version);
}

Bytes EngineSession::AnswerCreateSqlConnection(const ServerRequest& request)
{
    if (request.remoteID != mConnectionID)
        return Refusal(kErrInvalidIdentifier, Hex(request.remoteID));
    RequestParameters in(request.parameters, mEncoding);
    ExpectEnd(in);
    const uint32_t id = NewID();
    mSqlConnections[id] = 0;
    return MakePacket(kAnswerOK, {}, 0, kVersion300, id);
}

// Serves a command sent to a SQL connection. active refers to the value in mSqlConnections, so
// assigning it changes the database that later requests on this connection use.
Bytes EngineSession::AnswerSqlConnection(const ServerRequest& request, uint32_t& active, RequestParameters& in,
                                         AnswerParameters& out)
{
    uint16_t version = kVersion300;
    switch (request.command)
    {
    case kConnectionSqlSelect:
        out.put_ULongParam(active);
        WriteSelect(in, out, active);
        break;
    case kConnectionSqlQuery:
        out.put_ULongParam(active);
        version = WriteQuery(in, out, active, request.version);
        break;
    case kConnectionSqlExecute:
        out.put_ULongParam(WriteExecute(in));
        break;
    case kPutActiveDatabase:
    {
        const uint32_t database = in.get_ULongParam();
        ExpectEnd(in);
        // 0 clears the active database; another id must be one this session attached and has not
        // released.
        if (database != 0 && !mDatabases.count(database))
            return Refusal(kErrInvalidIdentifier, Hex(database));
        active = database;
        break;
    }
    case kGetActiveDatabase:
        ExpectEnd(in);
        out.put_ULongParam(active);
        break;
    default:
        return Refusal(kErrFeatureNotSupported, Hex(request.command));
    }
    return out.Packet(kAnswerOK, version);
}

uint32_t EngineSession::WriteExecute(RequestParameters& in)
{
    const String& text = in.get_StatementParam();
    const smart_ptr<zsql::ValueList> values = ReadValues(in);
    ExpectEnd(in);
    return mDatabase.SqlExecute(text, values);
}

void EngineSession::WriteSelect(RequestParameters& in, AnswerParameters& out, uint32_t database)
{
    const String& text = in.get_StatementParam();
    const CursorSettings settings = ReadCursorSettings(in);
    const smart_ptr<zsql::ValueList> values = ReadValues(in);
    ExpectEnd(in);
    // Without a database the result goes out whole, whatever location was asked for; the engine
    // itself still gets the client's setting.
    WriteCursor(out, mDatabase.SqlSelect(text, settings.location, settings.lock, settings.direction, values),
                database ? static_cast<int16_t>(settings.location) : kClientCursor, database);
}

// Writes the kind of the result, its flags, the value in the form that kind needs and, for clients
// from kVersion352 on, a trailing format part. Returns the version for the packet's header, which
// is kVersion352 only when that trailing part was written.
uint16_t EngineSession::WriteQuery(RequestParameters& in, AnswerParameters& out, uint32_t database, uint16_t version)
{
    const String& text = in.get_StatementParam();
    const CursorSettings settings = ReadCursorSettings(in);
    const smart_ptr<zsql::ValueList> values = ReadValues(in);
    ExpectEnd(in);
    const smart_ptr<zsql::QueryResult> result =
        mDatabase.SqlQuery(text, settings.location, settings.lock, settings.direction, values);
    const uint32_t kind = result ? result->get_Type() : zsql::QueryResult::kNothing;
    out.put_LongParam(static_cast<int32_t>(kind));
    out.put_UShortParam(result ? static_cast<uint16_t>(result->get_Flags()) : 0);
    switch (kind)
    {
    case zsql::QueryResult::kCursor:
        WriteCursor(out, result->get_AsCursor(), database ? static_cast<int16_t>(settings.location) : kClientCursor,
                    database);
        break;
    case zsql::QueryResult::kBoolean:
        out.put_BoolParam(result->get_AsBoolean());
        break;
    case zsql::QueryResult::kULong:
        out.put_ULongParam(result->get_AsULong());
        break;
    case zsql::QueryResult::kString:
        out.put_StringParam(result->get_AsString() ? *result->get_AsString() : String());
        break;
    default:
        break;
    }
    if (version < kVersion352)
        return kVersion300;
    // Without a database the client has no format to follow.
    const bool withFormat = result != nullptr && database != 0;
    out.put_BoolParam(withFormat);
    if (withFormat)
        WriteDTFormat(out, result->get_DTFormat());
    return kVersion352;
}

// Writes a flag for whether there is a cursor, then one of two forms. A server-side cursor is kept
// in mCursors and only its id is sent, so the client fetches rows later; a client-side one is sent
// whole, fields and rows, and is not kept.
void EngineSession::WriteCursor(AnswerParameters& out, smart_ptr<zsql::I_Cursor> cursor, int16_t location,
                                uint32_t database)
{
    out.put_BoolParam(cursor != nullptr);
    if (!cursor)
        return;
    if (location != kClientCursor)
    {
        const uint32_t id = NewID();
        mCursors[id] = ServedCursor{cursor, database, {}};
        out.put_ULongParam(id);
        return;
    }
    const uint16_t fields = cursor->get_FieldCount();
    const uint32_t records = cursor->get_RecordCount();
    const std::vector<bool> nullable = NullableColumns(*cursor);
    out.put_UShortParam(fields);
    out.put_ULongParam(records);
    // Field id 0: the cursor is not kept, so there is nothing for a later request to name. Fields
    // count from 1 and nullable from 0.
    for (uint16_t f = 1; f <= fields; ++f)
        WriteField(out, *cursor->get_Field(f), 0, nullable[f - 1]);
    uint32_t written = 0;
    for (bool more = records > 0 && cursor->FirstRecord(); more && written < records; more = cursor->NextRecord())
    {
        WriteRow(out, *cursor, fields);
        ++written;
    }
    // The count is already in out, so fewer rows would make the answer unreadable; the throw
    // discards out and the client gets kErrInternal.
    if (written != records)
        throw std::logic_error("the cursor showed fewer records than it counts");
}

void EngineSession::WriteStructure(AnswerParameters& out, ServedCursor& served)
{
    zsql::I_Cursor& cursor = *served.cursor;
    const uint16_t fields = cursor.get_FieldCount();
    // Ids are made once per cursor and reused: with three fields the first request makes three and
    // a repeated one makes none, so the ids the client already has stay valid.
    while (served.fields.size() < fields)
        served.fields.push_back(NewID());
    out.put_UShortParam(fields);
    // A cursor has no system fields: its records are addressed by position.
    out.put_UShortParam(0);
    out.put_ULongParam(cursor.get_RecordCount());
    const std::vector<bool> nullable = NullableColumns(cursor);
    for (uint16_t f = 1; f <= fields; ++f)
        WriteField(out, *cursor.get_Field(f), served.fields[f - 1], nullable[f - 1]);
}

// Writes one page of rows. The direction and argument give a window of 1-based positions, which is
// then clipped to the records there are; a window left empty is answered with a false flag and
// nothing more.
void EngineSession::WriteFetch(AnswerParameters& out, zsql::I_Cursor& cursor, RequestParameters& in)
{
    const char direction = in.get_CharParam();
    const uint32_t argument = in.get_ULongParam();
    const uint32_t pageSize = in.get_ULongParam();
    ExpectEnd(in);
    // Signed and 64 bits wide, so that the differences below can go under 1 instead of wrapping.
    const int64_t total = cursor.get_RecordCount();
    // The 1-based positions first .. first + count - 1.
    int64_t first = 1;
    int64_t count = pageSize;
    switch (direction)
    {
    case 'f':
        break;
    case 'l':
        // With 100 records, argument 10 and page size 20, the last 10 are meant: positions 91 to
        // 100.
        count = std::min<int64_t>(argument, pageSize);
        first = total - count + 1;
        break;
    case 'n':
    case 'd':
        first = static_cast<int64_t>(argument) + 1;
        break;
    case 'p':
        // The page that ends just before argument: 41 with a page size of 20 starts at 21 and ends
        // at 40.
        first = static_cast<int64_t>(argument) - pageSize;
        break;
    default:
        throw MalformedRequest();
    }
    // A window that starts before the first record loses that part: argument 15 with page size 20
    // in direction 'p' gives first -5 and count 20, clipped to first 1 and count 14.
    if (first < 1)
        count += first - 1, first = 1;
    // Clips the far end: from 91 with 100 records a page of 20 becomes 10, and a start past the
    // end gives 0 instead of a negative count.
    count = std::max<int64_t>(0, std::min(count, total - first + 1));
    const uint16_t fields = cursor.get_FieldCount();
    // Read before the loop, which moves the cursor to each row it writes.
    const uint32_t position = cursor.get_Position();
    out.put_BoolParam(count > 0);
    if (count > 0)
    {
        out.put_ULongParam(static_cast<uint32_t>(count));
        for (int64_t p = first; p < first + count; ++p)
        {
            if (!cursor.put_Position(static_cast<uint32_t>(p)))
                throw std::logic_error("the cursor cannot show a record it counts");
            WriteRow(out, cursor, fields);
        }
    }
    // A fetch reads the rows; the cursor's own position stays where the client put it.
    if (position != 0)
        cursor.put_Position(position);
}

// Serves a command sent to a cursor kept by WriteCursor. The result goes into out and code into
// the packet; kStructure and kFetch replace kAnswerOK with codes of their own.
Bytes EngineSession::AnswerCursor(const ServerRequest& request, ServedCursor& served, RequestParameters& in,
                                  AnswerParameters& out)
{
    zsql::I_Cursor& cursor = *served.cursor;
    uint32_t code = kAnswerOK;
    switch (request.command)
    {
    case kStructure:
        WriteStructure(out, served);
        code = 9;
        break;
    case kFetch:
        WriteFetch(out, cursor, in);
        code = 10;
        break;
    case kIsReadOnly:
        out.put_BoolParam(cursor.get_IsReadOnly());
        break;
    case kCanInsert:
        out.put_BoolParam(cursor.CanInsert());
        break;
    case kCanUpdate:
        out.put_BoolParam(cursor.CanUpdate());
        break;
    case kCanDelete:
        out.put_BoolParam(cursor.CanDelete());
        break;
    case kPrepare:
    {
        const String& text = in.get_StatementParam();
        ExpectEnd(in);
        out.put_LongParam(cursor.Prepare(text));
        break;
    }
    case kExecute:
        out.put_LongParam(cursor.Execute());
        break;
    case kGetPosition:
        out.put_ULongParam(cursor.get_Position());
        break;
    case kPutPosition:
    {
        const uint32_t position = in.get_ULongParam();
        ExpectEnd(in);
        out.put_BoolParam(cursor.put_Position(position));
        break;
    }
    case kDropRecord:
        cursor.DropRecord();
        break;
    case kReduceSelection:
    {
        const uint32_t first = in.get_ULongParam();
        const uint32_t second = in.get_ULongParam();
        ExpectEnd(in);
        cursor.ReduceSelection(first, second);
        break;
    }
    case kToArraySet:
    {
        const smart_ptr<ArraySet> set = cursor.ToArraySet();
        const uint16_t count = out.get_ParamCount();
        out.put_BoolParam(set != nullptr);
        if (set)
            SerializableOf(*set).To(&out, true);
        // The flag and the set count as one parameter together, however many the serialising
        // added: a count of 0 before becomes 1.
        out.put_ParamCount(static_cast<uint16_t>(count + 1));
        break;
    }
    case kTableGetID:
        out.put_LongParam(cursor.get_ID());
        break;
    case kTableGetName:
        out.put_StringParam(cursor.get_Name());
        break;
    case kTableIsSystem:
        out.put_BoolParam(cursor.get_IsSystem());
        break;
    case kTableIsTemporary:
        out.put_BoolParam(cursor.get_IsTemporary());
        break;
    case kTableRecordExists:
    {
        const uint32_t record = in.get_ULongParam();
        ExpectEnd(in);
        out.put_BoolParam(cursor.get_RecordExists(record));
        break;
    }
    case kTableGetSize:
        out.put_ULLongParam(cursor.get_Size());
        break;
    case kTableRecordCount:
        out.put_ULongParam(cursor.get_RecordCount());
        break;
    default:
        return Refusal(kErrFeatureNotSupported, Hex(request.command));
    }
    return out.Packet(code, kVersion300);
}

} // namespace test
} // namespace qmx
