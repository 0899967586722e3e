#include "tests/remote/support/engine/EngineSession.h"

#include <cstdio>
#include <memory>

#include "base/errors/QueryResult.h"
#include "base/errors/xException.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "tests/remote/support/engine/ServerPackets.h"

namespace qmx
{
namespace test
{

namespace
{

constexpr uint32_t kAnswerOK = 79;
constexpr uint32_t kAnswerError = 69;
constexpr uint16_t kVersion300 = 0x300;
constexpr uint16_t kVersion352 = 0x352;

constexpr uint32_t kErrFeatureNotSupported = 0xA000;
constexpr uint32_t kErrInvalidLogin = 0x82503;
constexpr uint32_t kErrAccessDenied = 0x8250F;
constexpr uint32_t kErrInternal = 0x82512;
constexpr uint32_t kErrInvalidIdentifier = 0x82513;
constexpr uint32_t kErrBrokenPacket = 0x82515;

// The largest room a received value may ask for.
constexpr uint32_t kLargestValue = 1u << 24;
constexpr int16_t kClientCursor = 1;

enum Command : uint32_t
{
    kLogin = 1,
    kClose = 2,
    kPing = 3,
    kAttach = 6,
    kStructure = 7,
    kFetch = 8,
    kRelease = 12,
    kVersionNewer = 16,
    kVersionProbe = 0xA7A66153,
    kSqlExecute = 0x2F539B1A,
    kSqlExecuteBatch = 0x98671062,
    kSqlSelect = 0x6C668FAF,
    kSqlQuery = 0xD1DDC296,
    kGetCursorCount = 0xEC0C0033,
    kGetBaseDatabase = 0x915A6BEB,
    kIsReadOnly = 0xD37A5247,
    kCanInsert = 0x81662155,
    kCanUpdate = 0xAFA041B7,
    kCanDelete = 0x29E64FBA,
    kPrepare = 0x71010293,
    kExecute = 0x34AE164E,
    kGetPosition = 0x649A8028,
    kPutPosition = 0x81D1A4B5,
    kDropRecord = 0xEE6CFEB9,
    kReduceSelection = 0x41E59869,
    kToArraySet = 0x3030C09C,
    kTableGetID = 0x9425734D,
    kTableGetName = 0xADD678BE,
    kTableIsSystem = 0x44030A49,
    kTableIsTemporary = 0x27EA7C4E,
    kTableRecordExists = 0xAB3EF7C6,
    kTableGetSize = 0xEC2ADD4C,
    kTableRecordCount = 0x1043CC09,
};

uint16_t VersionOf(const std::string& text)
{
    if (text == "3.0")
        return 0x300;
    return text == "3.5.2" ? 0x352 : 0x310;
}

// The server's own failures, with a code of the error table.
class xServerError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

Bytes ErrorAnswer(uint32_t code, const String& text, uint16_t version = kVersion300)
{
    AnswerParameters out;
    out.put_LongParam(static_cast<int32_t>(code));
    out.put_StringParam(text);
    return out.Packet(kAnswerError, version);
}

// A refusal of the server itself, with the error table's text for the code.
Bytes Refusal(uint32_t code, const std::string& parameter = std::string())
{
    const xServerError error(code, parameter.empty() ? nullptr : parameter.c_str());
    return ErrorAnswer(code, error.get_ErrorString());
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

template <class Object> I_Serializable& SerializableOf(const Object& object)
{
    auto* serializable = static_cast<I_Serializable*>(object.QueryInterface(IID_I_Serializable));
    if (!serializable)
        throw std::logic_error("an object without a packet form");
    return *serializable;
}

const void* LengthArgument(uint32_t type, const uint32_t* length)
{
    switch (type)
    {
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
    case kTypeFixedBinary:
    case kTypeVarBinary:
        return length;
    default:
        return nullptr;
    }
}

// The typed value form: bool present, u32 type, u32 length, bool nullable, bool
// is-null, the value's packet form.
smart_ptr<I_Value> ReadValue(RequestParameters& in)
{
    if (!in.get_BoolParam())
        return nullptr;
    const uint32_t type = in.get_ULongParam();
    const uint32_t length = in.get_ULongParam();
    const bool nullable = in.get_BoolParam();
    const bool isNull = in.get_BoolParam();
    if (length > kLargestValue)
        throw MalformedRequest();
    smart_ptr<I_Value> value(internal::CreateValue(type, nullable ? 1 : 0, LengthArgument(type, &length)));
    if (!value)
        throw MalformedRequest();
    value->put_IsNull(isNull);
    if (!isNull)
        SerializableOf(*value).From(&in, true);
    return value;
}

// u32 count, then the values; a count of 0 is no list.
smart_ptr<zsql::ValueList> ReadValues(RequestParameters& in)
{
    const uint32_t count = in.get_ULongParam();
    if (count == 0)
        return nullptr;
    if (count > kLargestValue)
        throw MalformedRequest();
    smart_ptr<zsql::ValueList> values(new zsql::ValueList(std::min<uint32_t>(count, 64), true));
    for (uint32_t i = 0; i < count; ++i)
        values->AddItem(ReadValue(in));
    return values;
}

void WriteValue(AnswerParameters& out, const I_Value* value)
{
    const uint16_t count = out.get_ParamCount();
    out.put_BoolParam(value != nullptr);
    if (value)
    {
        out.put_ULongParam(value->get_Type());
        out.put_ULongParam(value->get_Length());
        out.put_BoolParam(value->get_IsNullable());
        out.put_BoolParam(value->get_IsNull());
        if (!value->get_IsNull())
            SerializableOf(*value).To(&out, true);
    }
    out.put_ParamCount(static_cast<uint16_t>(count + 1));
}

// One field description; `remoteID` 0 leaves the id out (an inline result).
void WriteField(AnswerParameters& out, const I_Field& field, uint32_t remoteID)
{
    if (remoteID)
        out.put_ULongParam(remoteID);
    out.put_StringParam(field.get_Name());
    out.put_ULongParam(field.get_Type());
    out.put_BoolParam(field.get_Nullable());
    out.put_ULongParam(field.get_MaxLength());
    out.put_BoolParam(field.get_IsMethod());
    out.put_BoolParam(field.get_Indexed());
    out.put_BoolParam(field.get_Unique());
    out.put_UShortParam(field.get_ID());
    out.put_ULLongParam(field.get_Size());
    out.put_BoolParam(false);
    WriteValue(out, field.get_DefaultValue().get());
}

// A BLOB or picture column: bool is-null, then u32 length and the bytes.
void WriteBlobColumn(AnswerParameters& out, const I_Field& field)
{
    const auto* blob = static_cast<const I_FldBlob*>(field.QueryInterface(IID_I_FldBlob));
    if (!blob)
        throw xServerError(kErrFeatureNotSupported, "a BLOB column without its data");
    const bool isNull = field.get_IsNull();
    out.put_BoolParam(isNull);
    if (isNull)
        return;
    std::vector<char> data(blob->get_DataSize());
    data.resize(blob->ReadData(data.data(), static_cast<uint32_t>(data.size())));
    out.put_ULongParam(static_cast<uint32_t>(data.size()));
    out.put_BinaryParam(data.data(), static_cast<uint32_t>(data.size()));
}

// The current record's value of a field in its column form.
void WriteColumn(AnswerParameters& out, const I_Field& field)
{
    const uint32_t type = field.get_Type();
    if (type == kTypeBLOB || type == kTypePicture)
    {
        WriteBlobColumn(out, field);
        return;
    }
    const smart_ptr<I_Value> value = field.get_Value();
    const uint16_t count = out.get_ParamCount();
    out.put_BoolParam(true);
    out.put_BoolParam(value->get_IsNull());
    if (!value->get_IsNull())
        SerializableOf(*value).To(&out, true);
    out.put_ParamCount(static_cast<uint16_t>(count + 1));
}

void WriteRow(AnswerParameters& out, const zsql::I_Cursor& cursor, uint16_t fields)
{
    for (uint16_t f = 1; f <= fields; ++f)
        WriteColumn(out, *cursor.get_Field(f));
}

void WriteDTFormat(AnswerParameters& out, const DTFormat& format)
{
    out.put_UShortParam(format.DateSep);
    out.put_UShortParam(format.TimeSep);
    out.put_ShortParam(static_cast<int16_t>(format.DateFormat));
    out.put_UShortParam(static_cast<uint16_t>(format.Reserved));
    out.put_UShortParam(format.CenturyBound);
    out.put_LongParam(static_cast<int32_t>(format.Blank));
    out.put_ULongParam(static_cast<uint32_t>(format.Century1));
    out.put_ULongParam(static_cast<uint32_t>(format.Century2));
}

// The members of a DTFormat, in the order WriteDTFormat writes them.
void SkipDTFormat(RequestParameters& in)
{
    in.get_UShortParam();
    in.get_UShortParam();
    in.get_ShortParam();
    in.get_UShortParam();
    in.get_UShortParam();
    in.get_LongParam();
    in.get_ULongParam();
    in.get_ULongParam();
}

// Every parameter must have been read before the engine is asked.
void ExpectEnd(const RequestParameters& in)
{
    if (!in.get_AtEnd())
        throw MalformedRequest();
}

struct CursorSettings
{
    zsql::ECursorLocation location;
    zsql::ELockType lock;
    zsql::ECursorDirection direction;
};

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

EngineSession::~EngineSession()
{
    std::lock_guard<std::mutex> lock(mEngine);
    mCursors.clear();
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
        mClosed = true;
        return {};
    case kPing:
        return MakePacket(kAnswerOK);
    default:
        break;
    }
    if (!mLoggedIn)
        return Refusal(kErrAccessDenied);

    RequestParameters in(request.parameters, mEncoding);
    AnswerParameters out;
    try
    {
        if (request.command == kAttach)
            return AnswerAttach(request);
        if (request.command == kRelease)
            return AnswerRelease(request);
        if (mDatabases.count(request.remoteID))
            return AnswerDatabase(request, in, out);
        const auto cursor = mCursors.find(request.remoteID);
        if (cursor != mCursors.end())
            return AnswerCursor(request, cursor->second, in, out);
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

Bytes EngineSession::AnswerAttach(const ServerRequest& request)
{
    if (request.remoteID != mConnectionID)
        return Refusal(kErrInvalidIdentifier, Hex(request.remoteID));
    RequestParameters in(request.parameters, mEncoding);
    if (request.version >= kVersion352)
        SkipDTFormat(in);
    ExpectEnd(in);
    const uint32_t id = NewID();
    mDatabases.insert(id);
    return MakePacket(kAnswerOK, {}, 0, kVersion300, id);
}

Bytes EngineSession::AnswerRelease(const ServerRequest& request)
{
    if (!mDatabases.erase(request.remoteID) && !mCursors.erase(request.remoteID))
        return Refusal(kErrInvalidIdentifier, Hex(request.remoteID));
    return MakePacket(kAnswerOK);
}

Bytes EngineSession::AnswerDatabase(const ServerRequest& request, RequestParameters& in, AnswerParameters& out)
{
    uint16_t version = kVersion300;
    String text;
    switch (request.command)
    {
    case kSqlExecute:
    {
        in.get_StringParam(text);
        const smart_ptr<zsql::ValueList> values = ReadValues(in);
        ExpectEnd(in);
        out.put_ULongParam(mDatabase.SqlExecute(text, values));
        break;
    }
    case kSqlExecuteBatch:
    {
        in.get_StringParam(text);
        const uint32_t count = in.get_ULongParam();
        if (count > kLargestValue)
            throw MalformedRequest();
        smart_ptr<zsql::ValueLists> executions;
        if (count)
        {
            executions = new zsql::ValueLists(std::min<uint32_t>(count, 64), true);
            for (uint32_t i = 0; i < count; ++i)
                executions->AddItem(ReadValues(in));
        }
        ExpectEnd(in);
        out.put_ULongParam(mDatabase.SqlExecute(text, executions));
        break;
    }
    case kSqlSelect:
    {
        in.get_StringParam(text);
        const CursorSettings settings = ReadCursorSettings(in);
        const smart_ptr<zsql::ValueList> values = ReadValues(in);
        ExpectEnd(in);
        WriteCursor(out, mDatabase.SqlSelect(text, settings.location, settings.lock, settings.direction, values),
                    static_cast<int16_t>(settings.location), request.remoteID);
        break;
    }
    case kSqlQuery:
    {
        in.get_StringParam(text);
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
            WriteCursor(out, result->get_AsCursor(), static_cast<int16_t>(settings.location), request.remoteID);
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
        if (request.version >= kVersion352)
        {
            version = kVersion352;
            out.put_BoolParam(result != nullptr);
            if (result)
                WriteDTFormat(out, result->get_DTFormat());
        }
        break;
    }
    case kGetCursorCount:
    {
        uint32_t count = 0;
        for (const auto& entry : mCursors)
            count += entry.second.database == request.remoteID ? 1 : 0;
        out.put_ULongParam(count);
        break;
    }
    case kGetBaseDatabase:
        out.put_ULongParam(request.remoteID);
        break;
    default:
        return Refusal(kErrFeatureNotSupported, Hex(request.command));
    }
    return out.Packet(kAnswerOK, version);
}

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
    out.put_UShortParam(fields);
    out.put_ULongParam(records);
    for (uint16_t f = 1; f <= fields; ++f)
        WriteField(out, *cursor->get_Field(f), 0);
    uint32_t written = 0;
    for (bool more = records > 0 && cursor->FirstRecord(); more && written < records; more = cursor->NextRecord())
    {
        WriteRow(out, *cursor, fields);
        ++written;
    }
    if (written != records)
        throw std::logic_error("the cursor showed fewer records than it counts");
}

void EngineSession::WriteStructure(AnswerParameters& out, ServedCursor& served)
{
    zsql::I_Cursor& cursor = *served.cursor;
    const uint16_t fields = cursor.get_FieldCount();
    while (served.fields.size() < fields)
        served.fields.push_back(NewID());
    out.put_UShortParam(fields);
    // A cursor has no system fields: its records are addressed by position.
    out.put_UShortParam(0);
    out.put_ULongParam(cursor.get_RecordCount());
    for (uint16_t f = 1; f <= fields; ++f)
        WriteField(out, *cursor.get_Field(f), served.fields[f - 1]);
}

void EngineSession::WriteFetch(AnswerParameters& out, zsql::I_Cursor& cursor, RequestParameters& in)
{
    const char direction = in.get_CharParam();
    const uint32_t argument = in.get_ULongParam();
    const uint32_t pageSize = in.get_ULongParam();
    ExpectEnd(in);
    const int64_t total = cursor.get_RecordCount();
    // The 1-based positions first .. first + count - 1.
    int64_t first = 1;
    int64_t count = pageSize;
    switch (direction)
    {
    case 'f':
        break;
    case 'l':
        count = std::min<int64_t>(argument, pageSize);
        first = total - count + 1;
        break;
    case 'n':
    case 'd':
        first = static_cast<int64_t>(argument) + 1;
        break;
    case 'p':
        first = static_cast<int64_t>(argument) - pageSize;
        break;
    default:
        throw MalformedRequest();
    }
    if (first < 1)
        count += first - 1, first = 1;
    count = std::max<int64_t>(0, std::min(count, total - first + 1));
    const uint16_t fields = cursor.get_FieldCount();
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
        String text;
        in.get_StringParam(text);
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
