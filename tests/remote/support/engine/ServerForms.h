// The forms and refusals that every handler of the engine-backed test server shares:
// answer codes, the server's own error codes, the command ids it serves, and the
// value, field and column forms of its requests and answers.
#pragma once

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/errors/xException.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/ValueForms.h"
#include "tests/remote/support/engine/ServerPackets.h"

namespace qmx
{
namespace test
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
    kCreateSqlConnection = 13,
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
    kTableFlush = 0x70139851,
    kCreateField = 0x8FFE176D,
    kAddRecord = 0x24DE7490,
    kDeleteRecord = 0xD304C803,
    kUpdateRecord = 0xCC24267D,
    kDatabaseGetName = 0xF0A164B7,
    kGetTableCount = 0xEA79B07C,
    kDatabaseFlush = 0xFAB1E55E,
    kGetTableByIndex = 0x0B078C46,
    kGetTableByName = 0x6185891F,
    kCreateTable = 0x164583E9,
    kConnectionSqlSelect = 0xE33A5128,
    kConnectionSqlQuery = 0x492EBD35,
    kConnectionSqlExecute = 0xE2625E29,
    kPutActiveDatabase = 0x44FF61D1,
    kGetActiveDatabase = 0x2D6AF7B5,
    kGetDateFormat = 0xB97610DC,
    kPutDateFormat = 0x07B25555,
    kGetDateSep = 0x5AEEB563,
    kPutDateSep = 0x422B0106,
    kFieldGetPrecision = 0xA6085363,
    kFieldGetScale = 0xCD55861E,
};

inline uint16_t VersionOf(const std::string& text)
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

inline Bytes ErrorAnswer(uint32_t code, const String& text, uint16_t version = kVersion300)
{
    AnswerParameters out;
    out.put_LongParam(static_cast<int32_t>(code));
    out.put_StringParam(text);
    return out.Packet(kAnswerError, version);
}

// A refusal of the server itself, with the error table's text for the code.
inline Bytes Refusal(uint32_t code, const std::string& parameter = std::string())
{
    const xServerError error(code, parameter.empty() ? nullptr : parameter.c_str());
    return ErrorAnswer(code, error.get_ErrorString());
}

inline std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

template <class Object> inline I_Serializable& SerializableOf(const Object& object)
{
    auto* serializable = static_cast<I_Serializable*>(object.QueryInterface(IID_I_Serializable));
    if (!serializable)
        throw std::logic_error("an object without a packet form");
    return *serializable;
}

inline const void* LengthArgument(uint32_t type, const uint32_t* length)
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
inline smart_ptr<I_Value> ReadValue(RequestParameters& in)
{
    if (!in.get_BoolParam())
        return nullptr;
    const uint32_t type = in.get_ULongParam();
    const uint32_t length = in.get_ULongParam();
    const bool nullable = in.get_BoolParam();
    const bool isNull = in.get_BoolParam();
    if (length > kLargestValue)
        throw MalformedRequest();
    smart_ptr<I_Value> value(internal::CreateReceivedValue(type, nullable ? 1 : 0, length, nullptr, false));
    if (!value)
        throw MalformedRequest();
    value->put_IsNull(isNull);
    if (!isNull)
        internal::ReadNotNullContent(in, SerializableOf(*value), *value);
    return value;
}

// u32 count, then the values; a count of 0 is no list.
inline smart_ptr<zsql::ValueList> ReadValues(RequestParameters& in)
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

inline void WriteValue(AnswerParameters& out, const I_Value* value)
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
// `nullable` is the field's own flag, or more for a cursor's column (below).
inline void WriteField(AnswerParameters& out, const I_Field& field, uint32_t remoteID, bool nullable)
{
    if (remoteID)
        out.put_ULongParam(remoteID);
    out.put_StringParam(field.get_Name());
    out.put_ULongParam(field.get_Type());
    out.put_BoolParam(nullable);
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
inline void WriteBlobColumn(AnswerParameters& out, const I_Field& field)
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
inline void WriteColumn(AnswerParameters& out, const I_Field& field)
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

// Whether each column of a cursor is described as nullable: its field is, or one of
// its records holds NULL. A column of the inner side of an outer join keeps its
// table field's NOT NULL and yet holds NULL where no record joined, and a column
// described NOT NULL makes the client's values of it unable to hold NULL (they read
// 0 or the empty text). The cursor is left on the record it was on.
inline std::vector<bool> NullableColumns(zsql::I_Cursor& cursor)
{
    const uint16_t fields = cursor.get_FieldCount();
    std::vector<bool> nullable(fields);
    uint16_t open = 0;
    for (uint16_t f = 1; f <= fields; ++f)
        if (!(nullable[f - 1] = cursor.get_Field(f)->get_Nullable()))
            ++open;
    if (open == 0 || cursor.get_RecordCount() == 0)
        return nullable;
    const uint32_t position = cursor.get_Position();
    for (bool more = cursor.FirstRecord(); more && open > 0; more = cursor.NextRecord())
        for (uint16_t f = 1; f <= fields; ++f)
            if (!nullable[f - 1] && cursor.get_Field(f)->get_Value()->get_IsNull())
            {
                nullable[f - 1] = true;
                --open;
            }
    cursor.put_Position(position);
    return nullable;
}

inline void WriteRow(AnswerParameters& out, const zsql::I_Cursor& cursor, uint16_t fields)
{
    for (uint16_t f = 1; f <= fields; ++f)
        WriteColumn(out, *cursor.get_Field(f));
}

inline void WriteDTFormat(AnswerParameters& out, const DTFormat& format)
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
inline void SkipDTFormat(RequestParameters& in)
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
inline void ExpectEnd(const RequestParameters& in)
{
    if (!in.get_AtEnd())
        throw MalformedRequest();
}

} // namespace test
} // namespace qmx
