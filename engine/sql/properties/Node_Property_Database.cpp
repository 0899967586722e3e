/*
 * Sets, reads and lists the properties of the environment's current database. Preparation finds
 * the database and turns names into ids, so it has to run before execution or row making. SET also
 * parses its values while preparing and keeps them beside the ids, so a bad name or value is
 * refused before the first setting changes. GET and SHOW read through one common function and
 * therefore give the same value for the same property.
 */
#include "engine/sql/properties/Node_Property_Database.h"

#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/text/EnumNames.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/xDataSQLError.h"
#include "engine/sql/properties/Node_PropertyNames.h"
#include "engine/sql/properties/Node_PropertyValueNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInvalidParameterValue = 0x22023; // ERR_INVALID_PARAMETER_VALUE
constexpr uint32_t kErrInternalError = 0x99000;         // ERR_INTERNAL_ERROR

// These ids share one number space with the common ones in Node_PropertyNames.h, which is why 26,
// 27, 29, 30 and 34 are skipped. A new id must avoid both sets and has to respect the split at 26
// that IsReadOnly uses.
enum : int
{
    kMode = 16,
    kPath = 17,
    kSegmentSize = 18,
    kDateTimeFormat = 19,
    kDateSeparator = 20,
    kTimeSeparator = 21,
    kCenturyBound = 22,
    kSchemaVersion = 23,
    kCentury1 = 24,
    kCentury2 = 25,
    kTableCount = 28,
    kViewCount = 31,
    kProcedureCount = 35,
};

// What GET knows; SET also takes "DateSep" and refuses the read-only ones.
constexpr PropertyName kDatabaseNames[] = {
    {"Mode", kMode},
    {"Path", kPath},
    {"SegmentSize", kSegmentSize},
    {"DateTimeFormat", kDateTimeFormat},
    {"DateSeparator", kDateSeparator},
    {"TimeSeparator", kTimeSeparator},
    {"CenturyBound", kCenturyBound},
    {"SchemaVersion", kSchemaVersion},
    {"Century1", kCentury1},
    {"Century2", kCentury2},
    {"StorageType", kPropStorageType},
    {"Size", kPropSize},
    {"TableCount", kTableCount},
    {"IndexCount", kPropIndexCount},
    {"LinkCount", kPropLinkCount},
    {"ViewCount", kViewCount},
    {"TriggerCount", kPropTriggerCount},
    {"ProcedureCount", kProcedureCount},
    {"PropertyCount", kPropPropertyCount},
};

// A second spelling for id 20 that only SET looks up. It is kept out of the main table, so for GET
// this name is a custom property.
constexpr PropertyName kDateSepName[] = {{"DateSep", kDateSeparator}};

bool IsReadOnly(int id)
{
    // Relies on the numbering: Path (17) is the exception below 26, and everything from
    // StorageType (26) up is a count, a size or a type that the database works out itself. A new
    // assignable property therefore needs an id below 26.
    return id == kPath || id >= kPropStorageType;
}

I_Database& DatabaseOf(SqlEnvironment& environment)
{
    // A null pointer and an object without this interface both end in the internal error, so
    // callers can use the reference without a test.
    I_Database* database = dynamic_cast<I_Database*>(environment.mDatabase);
    if (!database)
        throw xInternalError(kErrInternalError, "Database property without a database");
    return *database;
}

String OneCharacter(uint16_t unit)
{
    // The closing 0 ends the text, so a unit of 0 gives an empty text and 46 gives a single full
    // stop. This mirrors SET, which stores 0 for an empty separator.
    const UChar text[] = {static_cast<UChar>(unit), 0};
    return String(text);
}

// The value of the database's own property `id`, as GET PROPERTY reads it.
smart_ptr<ENode> DatabaseValue(I_Database& database, int id, int64_t customCount)
{
    // Both casts may fail. The storage type then reads as empty text and the view, trigger and
    // procedure counts as 0, so a database of another class can still be listed.
    I_DatabaseEx* extended = dynamic_cast<I_DatabaseEx*>(&database);
    const Database_imp* counts = dynamic_cast<const Database_imp*>(&database);
    switch (id)
    {
    case kMode:
        return PropertyText(DatabaseMode2String(database.get_Mode()));
    case kPath:
    {
        // The path is a plain pointer obtained from the location, so the location is held in a
        // local until the text has been made. No location or no path reads as empty text.
        const smart_ptr<I_Location> location = database.get_Location();
        const String* path = location ? location->get_Path() : nullptr;
        return PropertyText(path ? *path : String());
    }
    case kSegmentSize:
        return PropertyInt(database.get_SegmentSize());
    case kDateTimeFormat:
        return ChooseDateFormat(database.get_DateFormat());
    case kDateSeparator:
        return PropertyText(OneCharacter(database.get_DateSep()));
    case kTimeSeparator:
        return PropertyText(OneCharacter(database.get_TimeSep()));
    case kCenturyBound:
        return PropertyInt(database.get_CenturyBound());
    case kSchemaVersion:
        return PropertyInt(database.get_SchemaVersion());
    case kCentury1:
        return PropertyInt(database.get_Century1());
    case kCentury2:
        return PropertyInt(database.get_Century2());
    case kPropStorageType:
    {
        const smart_ptr<I_DatabaseStorage> storage = extended ? extended->get_Storage() : nullptr;
        // The overload for C strings is chosen here, so a storage type without a name also reads
        // as empty text.
        return PropertyText(storage ? StorageType2String(storage->get_StorageType()) : "");
    }
    case kPropSize:
        return PropertyInt(static_cast<int64_t>(database.get_Size()));
    case kTableCount:
        return PropertyInt(database.get_TableCount());
    case kPropIndexCount:
        return PropertyInt(database.get_IndexCount());
    case kPropLinkCount:
        return PropertyInt(database.get_LinkCount());
    case kViewCount:
        return PropertyInt(counts ? counts->get_ViewCount() : 0);
    case kPropTriggerCount:
        return PropertyInt(counts ? counts->get_TriggerCount() : 0);
    case kProcedureCount:
        return PropertyInt(counts ? counts->get_StoredProcedureCount() : 0);
    default:
        // PropertyCount is the one id in the name table without a case of its own. An id added to
        // the table but not to this switch would report the custom property count too.
        return PropertyInt(customCount);
    }
}

} // namespace

void Node_SetProperty_Database::PreprocessSql(SqlEnvironment& environment)
{
    mDatabase = &DatabaseOf(environment);
    SetTargetsOf(mDatabase);
    Node_SetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        // The first lookup that knows the name has already dealt with it, so the second is skipped
        // and the loop moves on without another Append.
        if (PreprocessLocalizable(i) || PreprocessEncryptable(i))
            continue;
        int id = FindPropertyId(NameAt(i), kDatabaseNames);
        if (id < 0)
            id = FindPropertyId(NameAt(i), kDateSepName);
        if (id < 0)
        {
            // An unknown name is not an error but a custom property. The 0 only keeps the list of
            // numbers in step with the ids; the real value is fetched by position at execution.
            Append(kPropCustom, 0);
            continue;
        }
        if (IsReadOnly(id))
            RefuseAssignment();
        PreprocessIsSystem(i);
        const String text = PropertyValueText(ValueAt(i));
        int value = 0;
        switch (id)
        {
        case kDateTimeFormat:
            value = String2DateFormat(Narrow(text).c_str());
            break;
        case kMode:
            value = String2DatabaseMode(Narrow(text).c_str());
            break;
        // A separator has no number form, so 0 is stored and the text is read again at execution.
        case kDateSeparator:
        case kTimeSeparator:
            break;
        default:
            value = text.parseInt();
            break;
        }
        // A format or mode that the text does not name would leave the database with
        // a setting it cannot use: refused before anything is changed.
        if ((id == kDateTimeFormat || id == kMode) && value < 0)
            throw xDataSQLError(kErrInvalidParameterValue);
        Append(id, value);
    }
}

void Node_SetProperty_Database::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        // The ids, the parsed numbers and the statement's values are parallel lists, all indexed
        // from 1 by the same position.
        const int id = mPropIds->get_ItemAt(i);
        const int value = mIntValues->get_ItemAt(i);
        switch (id)
        {
        case kMode:
            mDatabase->put_Mode(static_cast<DbMode>(value));
            break;
        case kSegmentSize:
            mDatabase->put_SegmentSize(static_cast<uint32_t>(value));
            break;
        case kDateTimeFormat:
            mDatabase->put_DateFormat(static_cast<EDateFormat>(value));
            break;
        case kCentury1:
            mDatabase->put_Century1(static_cast<uint32_t>(value));
            break;
        case kCentury2:
            mDatabase->put_Century2(static_cast<uint32_t>(value));
            break;
        case kCenturyBound:
            mDatabase->put_CenturyBound(static_cast<uint16_t>(value));
            break;
        case kSchemaVersion:
            mDatabase->put_SchemaVersion(static_cast<uint16_t>(value));
            break;
        case kDateSeparator:
        case kTimeSeparator:
        {
            const String text = PropertyValueText(ValueAt(i));
            // Only the first UTF-16 unit counts: a value of "--" stores "-", and an empty value
            // stores 0.
            const uint16_t unit = text.isEmpty() ? 0 : text.charAt(0);
            if (id == kDateSeparator)
                mDatabase->put_DateSep(unit);
            else
                mDatabase->put_TimeSep(unit);
            break;
        }
        default:
            // The localizable ids 4 to 14 share one setter that needs the id. Whatever remains is
            // stored as a custom property, for which the position is enough to find both name and
            // value.
            if (id >= kPropLocaleName && id <= kPropLastCollation)
                SetLocalizableProperty(id, i);
            else
                SetCustomProperty(i);
            break;
        }
    }
    // Called last, after every assignment in the loop; an exception from one of them skips it and
    // leaves the earlier assignments applied.
    Node_SetProperty::ExecuteSql(environment, explain);
}

void Node_SetProperty_Database::DumpOn(I_OStream& stream)
{
    print(stream, "Database");
    print(stream, mName);
}

void Node_GetProperty_Database::PreprocessSql(SqlEnvironment& environment)
{
    // Has to come first: it sets the name count that bounds the loop and creates the id list that
    // the lookups append to.
    Node_GetProperty::PreprocessSql(environment);
    mDatabase = &DatabaseOf(environment);
    SetTargetsOf(mDatabase);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        if (PreprocessLocalizable(i) || PreprocessEncryptable(i))
            continue;
        const int id = FindPropertyId(NameAt(i), kDatabaseNames);
        // A failed lookup gives -1, which is stored as 0 so that ExecuteRow reads the name as a
        // custom property. Every name thus adds exactly one id.
        Append(id < 0 ? kPropCustom : id);
    }
}

void Node_GetProperty_Database::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The base version does nothing, so it is not called; the result is the cursor that ExecuteRow
    // leaves in the environment.
    ExecuteRow(environment);
}

smart_ptr<ENode> Node_GetProperty_Database::GetOwnProperty(int id)
{
    // Reached only for ids above 14, after preparation has set mDatabase. The custom count is
    // passed along each time because DatabaseValue has no access to the node's storage aspect.
    return DatabaseValue(*mDatabase, id, CustomPropertyCount());
}

void Node_GetProperty_Database::DumpOn(I_OStream& stream)
{
    print(stream, "Database");
    print(stream, mName);
}

Node_ShowProperty_Database::Node_ShowProperty_Database(const String& name) : mName(name) {}

Node_ShowProperty_Database::~Node_ShowProperty_Database() = default;

void Node_ShowProperty_Database::Dump(I_OStream& stream)
{
    print(stream, "Show_Property_Database");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

void Node_ShowProperty_Database::PreprocessSql(SqlEnvironment& environment)
{
    mDatabase = smart_ptr<I_DatabaseEx>(environment.mDatabase);
    // DatabaseOf throws when there is no usable database, which is what lets MakeRow dereference
    // its cast without a test.
    SetTargetsOf(&DatabaseOf(environment));
}

void Node_ShowProperty_Database::MakeRow()
{
    struct Row
    {
        const char* name;
        int id;
        bool readOnly;
    };
    // Rows come out in the order of this table. The readOnly flag is only handed on for display;
    // what SET refuses is decided by IsReadOnly, so the two are maintained separately.
    static constexpr Row kRows[] = {
        {"CenturyBound", kCenturyBound, false},
        {"Century1", kCentury1, false},
        {"Century2", kCentury2, false},
        {"DateTimeFormat", kDateTimeFormat, false},
        {"DateSeparator", kDateSeparator, false},
        {"Mode", kMode, true},
        {"IndexCount", kPropIndexCount, true},
        {"LinkCount", kPropLinkCount, true},
        {"Path", kPath, true},
        {"ProcedureCount", kProcedureCount, true},
        {"SegmentSize", kSegmentSize, true},
        {"SchemaVersion", kSchemaVersion, false},
        {"Size", kPropSize, true},
        {"StorageType", kPropStorageType, true},
        {"TableCount", kTableCount, true},
        {"TimeSeparator", kTimeSeparator, false},
        {"TriggerCount", kPropTriggerCount, true},
        {"ViewCount", kViewCount, true},
    };
    // PropertyCount is not among the rows, so the custom count of 0 passed below never appears in
    // the output.
    I_Database& database = *dynamic_cast<I_Database*>(mDatabase.get());
    for (const Row& row : kRows)
        MakeRow_Value(row.name, DatabaseValue(database, row.id, 0), row.readOnly);
}

} // namespace zsql
} // namespace qmx
