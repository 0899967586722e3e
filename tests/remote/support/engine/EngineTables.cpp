// The table objects of the engine-backed test server: an engine table under a remote
// id of this connection, its structure with the system fields first, its records
// page by page, and the record changes with the block of changed field values.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/io/Factories.h"
#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_TypedFields.h"
#include "tests/remote/support/engine/EngineSession.h"
#include "tests/remote/support/engine/ServerForms.h"

namespace qmx
{
namespace test
{

namespace
{

constexpr uint32_t kAnswerStructure = 9;
constexpr uint32_t kAnswerFetch = 10;
constexpr uint32_t kErrTableRecordNotFound = 0x70504;
constexpr EValueAccess kBlankForChange = kValueAccess_ForChange;

// The fields of a served table in the order of its structure answer: the system
// fields ("RecID" first, then "OID" where the table has it), then the visible ones.
struct TableColumns
{
    std::vector<smart_ptr<I_Field>> all;
    uint16_t systemCount = 0;
};

TableColumns ColumnsOf(const I_Table& table)
{
    TableColumns columns;
    for (const char16_t* name : {u"RecID", u"OID"})
        if (smart_ptr<I_Field> field = table.get_Field(String(name)))
        {
            columns.all.push_back(field);
            ++columns.systemCount;
        }
    const uint16_t visible = table.get_FieldCount();
    for (uint16_t f = 1; f <= visible; ++f)
        columns.all.push_back(table.get_Field(f));
    return columns;
}

// Every RecID of the table, in the order its records are walked.
std::vector<uint32_t> RecordIDs(I_Table& table)
{
    std::vector<uint32_t> ids;
    for (bool more = table.FirstRecord(); more; more = table.NextRecord())
        ids.push_back(table.get_RecID());
    return ids;
}

// The changed values of a record change: u16 count, then each visible field's
// 1-based position and its value in the simple form (bool present, bool is-null,
// the value's packet form), into the fields of the current record.
void ApplyDirtyFields(I_Table& table, RequestParameters& in)
{
    const uint16_t count = in.get_UShortParam();
    const uint16_t visible = table.get_FieldCount();
    for (uint16_t i = 0; i < count; ++i)
    {
        const uint16_t position = in.get_UShortParam();
        if (position == 0 || position > visible || !in.get_BoolParam())
            throw MalformedRequest();
        const smart_ptr<I_Field> field = table.get_Field(position);
        const uint32_t type = field->get_Type();
        const uint32_t length = field->get_MaxLength();
        smart_ptr<I_Value> value(internal::CreateValue(type, 1, LengthArgument(type, &length)));
        if (!value)
            throw MalformedRequest();
        const bool isNull = in.get_BoolParam();
        value->put_IsNull(isNull);
        if (!isNull)
            SerializableOf(*value).From(&in, true);
        field->put_Value(value);
    }
}

// The current values of the calculated fields among `columns`, in their order.
void WriteMethodValues(AnswerParameters& out, const std::vector<smart_ptr<I_Field>>& columns, size_t first)
{
    for (size_t c = first; c < columns.size(); ++c)
        if (columns[c]->get_IsMethod())
            WriteColumn(out, *columns[c]);
}

// u32 count, then each property: 8-bit name, u32 kind, the property's packet form.
smart_ptr<I_PropertyContainer> ReadProperties(RequestParameters& in)
{
    const uint32_t count = in.get_ULongParam();
    if (count > kLargestValue)
        throw MalformedRequest();
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    for (uint32_t i = 0; i < count; ++i)
    {
        String name;
        in.get_CharStrParam(name);
        const uint32_t kind = in.get_ULongParam();
        if (kind > kPropertyMethod)
            throw MalformedRequest();
        smart_ptr<I_Property> property(CreateProperty(static_cast<PROPERTY_TYPE>(kind), name));
        if (!property)
            throw MalformedRequest();
        if (auto* serializable = static_cast<I_Serializable*>(property->QueryInterface(IID_I_Serializable)))
            serializable->From(&in, true);
        properties->Add(property);
    }
    return properties;
}

} // namespace

I_Database& EngineSession::BaseDatabase()
{
    const smart_ptr<I_Database> database = mDatabase.get_BaseDatabase();
    if (!database)
        throw std::logic_error("an SQL database without its base database");
    // The SQL database holds its base database for as long as it lives.
    return *database;
}

uint32_t EngineSession::TableID(smart_ptr<I_Table> table, uint32_t database)
{
    if (!table)
        return 0;
    const auto known = mTableIDs.find(table.get());
    if (known != mTableIDs.end())
        return known->second;
    const uint32_t id = NewID();
    mTableIDs[table.get()] = id;
    mTables[id] = ServedTable{table, database};
    return id;
}

uint32_t EngineSession::FieldID(smart_ptr<I_Field> field)
{
    ServedField& served = mFieldIDs[field.get()];
    if (served.id == 0)
        served = ServedField{field, NewID()};
    return served.id;
}

smart_ptr<I_Field> EngineSession::FieldOf(uint32_t id)
{
    for (const auto& entry : mFieldIDs)
        if (entry.second.id == id)
            return entry.second.field;
    for (const auto& entry : mCursors)
    {
        const std::vector<uint32_t>& ids = entry.second.fields;
        const auto at = std::find(ids.begin(), ids.end(), id);
        if (at != ids.end())
            return entry.second.cursor->get_Field(static_cast<uint16_t>(at - ids.begin() + 1));
    }
    return nullptr;
}

Bytes EngineSession::AnswerField(const ServerRequest& request, I_Field& field, RequestParameters& in,
                                 AnswerParameters& out)
{
    ExpectEnd(in);
    switch (request.command)
    {
    case kFieldGetPrecision:
    case kFieldGetScale:
    {
        auto* approximate = static_cast<I_FldApproximate*>(field.QueryInterface(IID_I_FldApproximate));
        if (!approximate)
            return Refusal(kErrFeatureNotSupported, Hex(request.command));
        out.put_UShortParam(request.command == kFieldGetPrecision ? approximate->get_Precision()
                                                                  : approximate->get_Scale());
        return out.Packet(kAnswerOK, kVersion300);
    }
    default:
        return Refusal(kErrFeatureNotSupported, Hex(request.command));
    }
}

void EngineSession::WriteTableStructure(AnswerParameters& out, I_Table& table)
{
    const TableColumns columns = ColumnsOf(table);
    out.put_UShortParam(static_cast<uint16_t>(columns.all.size() - columns.systemCount));
    out.put_UShortParam(columns.systemCount);
    out.put_ULongParam(table.get_RecordCount());
    for (const smart_ptr<I_Field>& field : columns.all)
        WriteField(out, *field, FieldID(field), field->get_Nullable());
}

// A page of records: 'f' the first page, 'l' the last `argument` records (at most a
// page), 'n' the records after RecID `argument`, 'p' the page before RecID
// `argument`, 'd' the page after the first `argument` records. Each row carries
// every column of the structure answer, the RecID first.
void EngineSession::WriteTableFetch(AnswerParameters& out, I_Table& table, RequestParameters& in)
{
    const char direction = in.get_CharParam();
    const uint32_t argument = in.get_ULongParam();
    const uint32_t pageSize = in.get_ULongParam();
    ExpectEnd(in);
    const std::vector<uint32_t> ids = RecordIDs(table);
    auto first = ids.begin();
    auto last = ids.begin();
    switch (direction)
    {
    case 'f':
        last = first + std::min<size_t>(pageSize, ids.size());
        break;
    case 'l':
        last = ids.end();
        first = last - std::min<size_t>(std::min(argument, pageSize), ids.size());
        break;
    case 'n':
        first = std::upper_bound(ids.begin(), ids.end(), argument);
        last = first + std::min<size_t>(pageSize, ids.end() - first);
        break;
    case 'p':
        last = std::lower_bound(ids.begin(), ids.end(), argument);
        first = last - std::min<size_t>(pageSize, last - ids.begin());
        break;
    case 'd':
        first = ids.begin() + std::min<size_t>(argument, ids.size());
        last = first + std::min<size_t>(pageSize, ids.end() - first);
        break;
    default:
        throw MalformedRequest();
    }
    const TableColumns columns = ColumnsOf(table);
    out.put_BoolParam(first != last);
    if (first == last)
        return;
    out.put_ULongParam(static_cast<uint32_t>(last - first));
    for (auto id = first; id != last; ++id)
    {
        if (!table.put_RecID(*id))
            throw std::logic_error("the table cannot show a record it walked");
        for (const smart_ptr<I_Field>& field : columns.all)
            WriteColumn(out, *field);
    }
}

// string name, u32 type code, u16 flags, the properties; the new field's id.
uint32_t EngineSession::ReadCreateField(I_Table& table, RequestParameters& in)
{
    String name;
    in.get_StringParam(name);
    const uint32_t type = in.get_ULongParam();
    const uint16_t flags = in.get_UShortParam();
    const smart_ptr<I_PropertyContainer> properties = ReadProperties(in);
    ExpectEnd(in);
    return FieldID(table.CreateField(name, type, flags, properties));
}

Bytes EngineSession::AnswerTable(const ServerRequest& request, I_Table& table, RequestParameters& in,
                                 AnswerParameters& out)
{
    uint32_t code = kAnswerOK;
    switch (request.command)
    {
    case kStructure:
        ExpectEnd(in);
        WriteTableStructure(out, table);
        code = kAnswerStructure;
        break;
    case kFetch:
        WriteTableFetch(out, table, in);
        code = kAnswerFetch;
        break;
    case kAddRecord:
    {
        table.SetBlank(kBlankForChange);
        ApplyDirtyFields(table, in);
        ExpectEnd(in);
        const uint32_t id = table.AddRecord();
        out.put_ULongParam(id);
        if (id != 0)
        {
            table.put_RecID(id);
            WriteMethodValues(out, ColumnsOf(table).all, 0);
        }
        break;
    }
    case kUpdateRecord:
    {
        const uint32_t id = in.get_ULongParam();
        // Record 0 would be whichever record the server's table stands on.
        if (id == 0)
            throw xServerError(kErrTableRecordNotFound, "0");
        // A record that does not exist is the engine's to refuse, in UpdateRecord.
        table.put_RecID(id);
        ApplyDirtyFields(table, in);
        ExpectEnd(in);
        table.UpdateRecord(id);
        const TableColumns columns = ColumnsOf(table);
        WriteMethodValues(out, columns.all, columns.systemCount);
        break;
    }
    case kDeleteRecord:
    {
        const uint32_t id = in.get_ULongParam();
        ExpectEnd(in);
        if (id == 0)
            throw xServerError(kErrTableRecordNotFound, "0");
        table.DeleteRecord(id);
        break;
    }
    case kCreateField:
        out.put_ULongParam(ReadCreateField(table, in));
        break;
    case kTableRecordCount:
        ExpectEnd(in);
        out.put_ULongParam(table.get_RecordCount());
        break;
    case kTableGetName:
        ExpectEnd(in);
        out.put_StringParam(table.get_Name());
        break;
    case kTableGetID:
        ExpectEnd(in);
        out.put_LongParam(table.get_ID());
        break;
    case kTableRecordExists:
    {
        const uint32_t record = in.get_ULongParam();
        ExpectEnd(in);
        out.put_BoolParam(table.get_RecordExists(record));
        break;
    }
    case kTableFlush:
        ExpectEnd(in);
        table.Flush();
        break;
    default:
        return Refusal(kErrFeatureNotSupported, Hex(request.command));
    }
    return out.Packet(code, kVersion300);
}

} // namespace test
} // namespace qmx
