/*
 * Writes a database, or one table, as a ZSQL script that rebuilds it when run. Text is gathered in
 * one UTF-16 buffer and goes to the file, converted to the chosen encoding, whenever Flush is
 * called. A full dump writes the tables, then their records, and only afterwards the links, views,
 * procedures and triggers, with the pairs of binary links last, so that loading the rows meets
 * none of those objects. References to records are written as the ids those records will have
 * after loading. With a table set, the database-wide blocks are skipped.
 */
#include "engine/sql/dump/Dumper_SQL.h"

#include <limits>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/Converters.h"
#include "base/text/EnumNames.h"
#include "base/text/Escape.h"
#include "base/text/HexDump.h"
#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"
#include "base/text/TextRoutines.h"
#include "base/values/ExchangeText.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/database/Database_imp.h"
#include "engine/database/PositionCalculator.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/Localizable_Imp.h"
#include "engine/schema/tables/IdentityField.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "engine/storage/files/UnicodeSignature.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A;           // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

constexpr int32_t kBufferCapacity = 4096;
constexpr int32_t kCollationAttributes = 8;

const char* const kDashes = "----------------------------------------------------";

// The names of the collation attributes 0 to 7, as SET PROPERTY reads them on a
// database, a table and a field alike.
const char* const kCollationNames[kCollationAttributes] = {
    "FrenchCollation", "AlternateHandling",      "CaseFirst",       "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation"};

// Takes a const object and yields a non-const interface pointer; null when the object is null or
// does not offer the interface, so callers test the result where the interface is optional.
template <class T> T* As(const I_Unknown* object)
{
    return object ? static_cast<T*>(object->QueryInterface(T::kIID)) : nullptr;
}

// The types whose column a dump can write and load back with the same type.
bool IsDumpableType(uint32_t type)
{
    // Both range tests rest on the numeric order of the type codes: a new code that falls between
    // the ends counts as dumpable without a change here, and then needs a fitting branch in
    // WriteValue.
    return (type >= kTypeBoolean && type <= kTypeDouble) || (type >= kTypeDecimal && type <= kTypePicture) ||
           type == kTypeObjectPtr;
}

// A text literal ends at U+0000, and half of a surrogate pair turns into U+FFFD in
// any encoding but UTF-16: neither loads back as it was.
bool IsSqlDumpable(const String& text)
{
    return text.find(UChar(0)) < 0 && !HasUnpairedSurrogate(text);
}

[[noreturn]] void RefuseText(const I_Table& table, const I_Field& field)
{
    // Raised while rows are being written, when the file already holds the header and whatever was
    // flushed for earlier tables. The message names table and field, so the offending column can
    // be found.
    String text("field \"");
    text += field.get_Name();
    text += "\" of table \"";
    text += table.get_Name();
    text += "\": a character that an SQL dump cannot carry";
    throw xInternalError(kErrInvalidParameter, text.c_str());
}

struct Setting
{
    const char* name;
    String value;
};

// The locale, storage encoding and collation attributes that the table or field
// holds on its own (every attribute with a locale of its own), in the order SET
// PROPERTY takes them.
std::vector<Setting> OwnSettings(const I_Localizable& object)
{
    // WriteSettings calls this once for the names and once for the values and matches them by
    // position, so the order must depend on nothing but the object's settings.
    std::vector<Setting> settings;
    if (object.get_HasOwnLocale())
        settings.push_back({"LocaleName", String(object.get_LocaleName())});
    if (object.get_HasOwnStorageConverter())
        settings.push_back({"StorageEncoding", object.get_StorageEncoding()});
    for (int32_t i = 0; i < kCollationAttributes; ++i)
    {
        const UColAttribute attribute = static_cast<UColAttribute>(i);
        if (!IsDumpedCollationAttribute(object, attribute))
            continue;
        // A value without a name of its own is written as kDefault, which keeps the list of values
        // as long as the list of names.
        const char* value = ColAttribValue2String(object.get_CollationAttribute(attribute));
        settings.push_back({kCollationNames[i], String(value ? value : "kDefault")});
    }
    return settings;
}

// The name between double quotes, every '"' inside doubled.
String QuotedName(const String& name)
{
    // The result is a complete SQL identifier: the name a"b becomes "a""b". Names go through here
    // before entering a statement, so spaces and reserved words in them do no harm.
    String quoted(u"\"");
    for (const UChar* unit = name.begin(); unit != name.end(); ++unit)
    {
        if (*unit == u'"')
            quoted += u'"';
        quoted += *unit;
    }
    quoted += u'"';
    return quoted;
}

const char* RuleWord(int32_t rule)
{
    // The words follow ON DELETE and ON UPDATE alike. A number outside 1 to 4 gives NO ACTION, so
    // the clause is complete for any rule.
    switch (rule)
    {
    case 1:
        return "SET NULL";
    case 2:
        return "CASCADE";
    case 3:
        return "RESTRICT";
    case 4:
        return "SET DEFAULT";
    default:
        return "NO ACTION";
    }
}

smart_ptr<PropertyContainer> CustomPropertiesOf(const I_Unknown* object)
{
    // The properties are reached through the implementation class and not the interface, hence the
    // second cast; an object of another implementation is treated as having no custom properties.
    const I_SchemaStorable_Impl* storable = dynamic_cast<const I_SchemaStorable_Impl*>(As<I_SchemaStorable>(object));
    return storable ? storable->GetProperties() : nullptr;
}

// The first field of the table's primary key, or null.
smart_ptr<I_FieldEx> PrimaryKeyField(const I_TableEx& table)
{
    const I_Constrainable* constraints = As<I_Constrainable>(&table);
    if (!constraints)
        return nullptr;
    // Constraints and their fields are numbered from 1. The search ends at the first primary key
    // that has a field.
    for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i)
    {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (constraint && constraint->get_Kind() == kConstraint_PrimaryKey && constraint->get_FieldCount() > 0)
            return constraint->get_Field(1);
    }
    return nullptr;
}

// The id that a record of the table has once the dump is loaded, which every
// reference to it is written as: a table with an identity field keeps its record
// ids (its INSERT statements give them as the field's values); the records of any
// other table take the ids 1, 2, ... in dump order, their positions.
class LoadedRecIDs
{
public:
    // Positions are worked out only for a table without an identity field. If such a table holds
    // the records 2, 5 and 9, they load as 1, 2 and 3, and a reference to 5 has to be written as
    // 2.
    explicit LoadedRecIDs(const smart_ptr<I_Table>& table)
        : mTable(table), mKept(table && IdentityFieldOf(*table))
    {
        if (!mKept)
            mPositions.Init(table);
    }

    // 0 for a record that does not exist.
    uint32_t get_RecID(uint32_t recId) const
    {
        if (!mKept)
            return mPositions.get_Position(recId);
        // A reference to a deleted record gives 0, as does a reference to record 0, so no dangling
        // id reaches the script.
        return recId != 0 && mTable->get_RecordExists(recId) ? recId : 0;
    }

private:
    const smart_ptr<I_Table> mTable;
    const bool mKept;
    PositionCalculator mPositions;
};

} // namespace

// What WriteTableData gathers once per table: the fields the INSERT names (the
// calculated ones compute their values and stay out, but for an identity field,
// whose values are the ids the records keep), their live values, and the loaded
// ids of every object pointer's target table.
class Dumper_SQL::TableData
{
public:
    // The value is fetched once and then read again for each record, so it has to follow the
    // table's current position. Targets is set for object pointer columns and stays null for the
    // rest.
    struct Column
    {
        smart_ptr<I_Field> field;
        uint32_t type = 0;
        smart_ptr<I_Value> value;
        std::unique_ptr<LoadedRecIDs> targets;
    };

    explicit TableData(I_TableEx& table)
    {
        for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        {
            const smart_ptr<I_Field> field = table.get_Field(i);
            // A calculated column cannot take a value in an INSERT. The identity column stays in
            // because LoadedRecIDs counts on its values to bring back the old record ids.
            if (!field || (field->get_IsMethod() && !field->get_Identity()))
                continue;
            Column column;
            column.field = field;
            column.type = field->get_Type();
            column.value = field->get_Value();
            if (column.type == kTypeObjectPtr)
                if (const I_FldObjectPtr* pointer = As<I_FldObjectPtr>(field.get()))
                    column.targets.reset(new LoadedRecIDs(pointer->get_Target()));
            // The column owns its targets through a unique_ptr, so it can be moved into the vector
            // but not copied.
            mColumns.push_back(std::move(column));
        }
    }

    std::vector<Column> mColumns;
};

// Leaves mTable null, which is how the later blocks know that the whole database is meant. An
// encoding that cannot be used throws from here, before a file has been created.
Dumper_SQL::Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_SqlDatabase>& database, EDumpData what,
                       const String& encoding)
    : mLocation(location), mSqlDatabase(database), mWhat(what), mEncoding(encoding), mBuffer(kBufferCapacity, u' ', 0)
{
    if (mSqlDatabase)
    {
        const smart_ptr<I_Database> base = mSqlDatabase->get_BaseDatabase();
        mDatabase = smart_ptr<I_DatabaseEx>(As<I_DatabaseEx>(base.get()));
    }
    SetupConverter();
    SetupDateFormat();
}

// Leaves mDatabase null. Each block that would use it tests mTable first and returns, so that
// order of tests must be kept when a block is added.
Dumper_SQL::Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_TableEx>& table, EDumpData what,
                       const String& encoding)
    : mLocation(location), mTable(table), mWhat(what), mEncoding(encoding), mBuffer(kBufferCapacity, u' ', 0)
{
    SetupConverter();
    SetupDateFormat();
}

Dumper_SQL::~Dumper_SQL() = default;

const INTERFACE_ITEM* Dumper_SQL::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

uint32_t Dumper_SQL::Dump()
{
    // The field types are checked before the file is created, so a type that cannot be dumped
    // raises its error without leaving a partial script behind.
    CheckFieldTypes();
    CreateFile();
    Prepare();
    WriteHeader();
    // 1 asks for the structure alone and 3 for the records alone; any other value gives both.
    switch (mWhat)
    {
    case 1:
        WriteStructure();
        WriteStructure_Late();
        break;
    case 3:
        WriteRecords();
        WriteRecords_Late();
        break;
    default:
        // Rows come before the late structure so that foreign keys and triggers are not yet there
        // when the INSERT statements run; a row may then refer to one in a table that is loaded
        // later. Link pairs come last because LINK needs both the records and the link.
        WriteStructure();
        WriteRecords();
        WriteStructure_Late();
        WriteRecords_Late();
        break;
    }
    Flush();
    mFile->Close();
    return 0;
}

void Dumper_SQL::CheckFieldTypes() const
{
    if (mTable)
    {
        CheckFieldTypes(*mTable);
        return;
    }
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(mDatabase);
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
        CheckFieldTypes(*tables->get_ItemAt(i));
}

void Dumper_SQL::CheckFieldTypes(I_TableEx& table) const
{
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    {
        const smart_ptr<I_Field> field = table.get_Field(i);
        if (!field || IsDumpableType(field->get_Type()))
            continue;
        // The error names the column as table.field, along with its type; a type without a known
        // name is reported with an empty one.
        String name = table.get_Name();
        name += u'.';
        name += field->get_Name();
        const char* type = GetInternalTypeCodeString(field->get_Type());
        throw xFieldError(kErrFieldWrongType, name.c_str(), String(type ? type : "").c_str());
    }
}

void Dumper_SQL::CreateFile()
{
    mFile = CreateNewFile(mLocation);
}

void Dumper_SQL::Prepare()
{
    const smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(mFile, 1);
    // Writing starts right after the signature, at the position the call answers, so that the
    // first Flush does not overwrite it.
    mFile->put_Pos(WriteUnicodeSignature(mEncoding, iterator));
}

void Dumper_SQL::SetupConverter()
{
    // Without a converter Flush writes the buffer's UTF-16 units as they lie in memory, so this
    // encoding needs none.
    if (IsMemoryUTF16(mEncoding))
        return;
    mConverter.reset(CreateConverter(mEncoding.getBufferA(nullptr)));
    // ICU reports an unsupported converter with a negative type, so a non-null pointer alone does
    // not prove that the encoding can be used.
    if (!mConverter || mConverter->getType() < 0)
    {
        mConverter.reset();
        throw xInternalError(kErrInvalidParameter, (String("encoding ") += mEncoding).c_str());
    }
}

void Dumper_SQL::SetupDateFormat()
{
    // A table dump borrows the format of the database the table belongs to; with no database or no
    // format the member keeps its initial value. Dates inside the records are written through
    // ExchangeText and do not use this format.
    smart_ptr<I_Database> database;
    if (mDatabase)
        database = smart_ptr<I_Database>(As<I_Database>(mDatabase.get()));
    else if (mTable)
        database = mTable->get_Database();
    if (database && database->get_DTFormat())
        mDateFormat = *database->get_DTFormat();
    // The DateTimeFormat setting names only these three orders.
    if (!DateFormat2String(mDateFormat.DateFormat))
        mDateFormat.DateFormat = kYMD;
}

// ---- Blocks ----

void Dumper_SQL::WriteHeader()
{
    Write("-- Zelkova 2 SQL dump --\n");
    Write(kDashes);
    WriteNewLine(2);
    Flush();
}

void Dumper_SQL::WriteStructure()
{
    if (mTable)
    {
        WriteTable(*mTable);
        return;
    }
    // The database settings go first, so they are in force before the tables are created.
    WriteDatabaseProperties();
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(mDatabase);
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
        WriteTable(*tables->get_ItemAt(i));
}

void Dumper_SQL::WriteRecords()
{
    if (mTable)
    {
        WriteTableData(*mTable);
        return;
    }
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(mDatabase);
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
        WriteTableData(*tables->get_ItemAt(i));
}

void Dumper_SQL::WriteStructure_Late()
{
    if (mTable)
        return;
    // Links are written before views, procedures and triggers, and after all tables, so both
    // tables of a link exist by the time it is declared.
    const I_Database* base = As<I_Database>(mDatabase.get());
    for (uint32_t i = 1; i <= base->get_LinkCount(); ++i)
        if (const smart_ptr<I_Link> link = base->get_Link(i))
            WriteLink(*link);
    // Views, procedures and triggers are listed by the implementation class; with another
    // implementation of the interface the dump ends this block after the links.
    const Database_imp* database = dynamic_cast<const Database_imp*>(mDatabase.get());
    if (!database)
        return;
    for (uint32_t i = 1; i <= database->get_ViewCount(); ++i)
        if (const smart_ptr<I_View> view = database->get_View(i))
            WriteRoutine(view->get_Name(), "' view", view->get_Text());
    for (uint32_t i = 1; i <= database->get_StoredProcedureCount(); ++i)
        if (const smart_ptr<I_StoredProcedure> procedure = database->get_StoredProcedure(i))
            WriteRoutine(procedure->get_Name(), "' stored procedure", procedure->get_Text());
    for (uint32_t i = 1; i <= database->get_TriggerCount(); ++i)
        if (const smart_ptr<I_Trigger> trigger = database->get_Trigger(i))
            WriteRoutine(trigger->get_Name(), "' trigger", trigger->get_Text());
}

void Dumper_SQL::WriteRecords_Late()
{
    if (mTable)
        return;
    const I_Database* base = As<I_Database>(mDatabase.get());
    for (uint32_t i = 1; i <= base->get_LinkCount(); ++i)
        if (const smart_ptr<I_Link> link = base->get_Link(i))
            WriteLinkData(*link);
}

void Dumper_SQL::WriteDatabaseProperties()
{
    // SET PROPERTY matches names and values by position. These six names and the eight collation
    // names must keep the order in which the fourteen values are written below: version, date
    // order, the two separators, locale, encoding, then the collation attributes.
    static const char* const kNames[] = {"SchemaVersion", "DateTimeFormat", "DateSeparator",
                                         "TimeSeparator", "LocaleName",     "StorageEncoding"};
    Write("-- Database properties\n");
    Write(kDashes);
    WriteNewLine(2);
    Write("SET PROPERTY \n");
    for (const char* name : kNames)
    {
        Write("\t");
        Write(name);
        Write(", \n");
    }
    for (int32_t i = 0; i < kCollationAttributes; ++i)
    {
        Write("\t");
        Write(kCollationNames[i]);
        Write(i + 1 < kCollationAttributes ? ", \n" : " \n");
    }
    Write("of DATABASE  TO \n");

    const I_Database* database = As<I_Database>(mDatabase.get());
    const I_Localizable* localizable = As<I_Localizable>(mDatabase.get());
    Write("\t");
    String version;
    version.setUInt(database->get_SchemaVersion());
    Write(version);
    Write(", \n\t");
    WriteQuotedText(String(DateFormat2String(mDateFormat.DateFormat)));
    // Each separator is a single character code, so it is made into a one-character text before it
    // is quoted.
    for (uint16_t separator : {database->get_DateSep(), database->get_TimeSep()})
    {
        const UChar text[] = {static_cast<UChar>(separator), 0};
        Write(", \n\t");
        WriteQuotedText(String(text));
    }
    Write(", \n\t");
    WriteQuotedText(String(localizable ? localizable->get_LocaleName() : ""));
    Write(", \n\t");
    WriteQuotedText(localizable ? localizable->get_StorageEncoding() : String());
    for (int32_t i = 0; i < kCollationAttributes; ++i)
    {
        const char* value =
            localizable ? ColAttribValue2String(localizable->get_CollationAttribute(static_cast<UColAttribute>(i)))
                        : nullptr;
        Write(", \n\t");
        WriteQuotedText(String(value ? value : "kDefault"));
    }
    Write(";\n\n");
    WriteCustomProperties("DATABASE", String(), CustomPropertiesOf(mDatabase.get()));
}

void Dumper_SQL::WriteTable(I_TableEx& table)
{
    WriteNewLine(1);
    WriteCommentTitle(table.get_Name(), "' table");
    Write(kDashes);
    WriteNewLine(2);
    const smart_ptr<I_TableStorage> storage = table.get_Storage();
    Write(storage && storage->get_TableKind() == kTblSystem ? "CREATE SYSTEM TABLE " : "CREATE TABLE ");
    WriteName(table.get_Name());
    Write(" (\n");
    const uint16_t count = table.get_FieldCount();
    const smart_ptr<I_FieldEx> primaryKey = PrimaryKeyField(table);
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Field> field = table.get_Field(i);
        WriteField(field);
        // Both pointers are compared as I_Field, since the key is held through the derived
        // interface and its address as such could differ from the field's.
        if (field && primaryKey && static_cast<const I_Field*>(primaryKey.get()) == field.get())
            Write(" PRIMARY KEY ");
        if (i < count)
            Write(",\n");
    }
    // CREATE TABLE needs at least one column, so a table without fields is created with a
    // placeholder column that the ALTER TABLE below drops again.
    if (count == 0)
    {
        Write(" ");
        WriteName(String("dumb"));
        Write(" boolean NOT NULL");
    }
    Write(");\n");
    if (count == 0)
    {
        Write("\nALTER TABLE ");
        WriteName(table.get_Name());
        Write(" DROP ");
        WriteName(String("dumb"));
        Write(";\n");
    }
    WriteTableProperties(table);
}

void Dumper_SQL::WriteField(const smart_ptr<I_Field>& field)
{
    if (!field)
    {
        LogWarning("Dumper_SQL::WriteField()", "got NULL pointer inField.", true);
        return;
    }
    const uint32_t type = field->get_Type();
    Write("\t");
    WriteName(field->get_Name());
    Write(" ");
    // An object pointer column is declared as a plain ULONG at first. Its target table may not
    // exist yet at this point of the script, and the rows can be loaded as numbers;
    // WriteObjectPtrRelation turns the column into an OBJECTPTR afterwards.
    Write(type == kTypeObjectPtr ? "ULONG" : GetInternalTypeCodeString(type));
    String size;
    switch (type)
    {
    case kTypeString:
    case kTypeVarChar:
    case kTypeFixedBinary:
    case kTypeVarBinary:
        Write(" (");
        // For these types the number in parentheses is the maximum length; for the BLOB-like ones
        // below it is the segment size. Types in neither group carry no size.
        Write(size.setUInt(field->get_MaxLength()));
        Write(")");
        break;
    case kTypeBLOB:
    case kTypeText:
    case kTypePicture:
        if (const I_FldBlob* blob = As<I_FldBlob>(field.get()))
        {
            Write(" (");
            Write(size.setUInt(blob->get_SegmentSize()));
            Write(")");
            if (blob->get_Compressed())
                Write(" COMPRESSED");
        }
        break;
    default:
        break;
    }
    // An identity field computes the record id; IDENTITY alone says so, and a
    // column may not be both a method and IDENTITY.
    if (field->get_IsMethod() && !field->get_Identity())
    {
        Write(" METHOD (");
        WriteQuotedText(field->get_MethodText());
        Write(")");
    }
    Write(" ");
    WriteFieldModifiers(*field);
}

// Shared by CREATE TABLE and by the MODIFY of an object pointer, so that the later statement
// states the same modifiers again.
void Dumper_SQL::WriteFieldModifiers(I_Field& field)
{
    if (!field.get_Nullable())
        Write(" NOT NULL");
    if (field.get_Unique())
        Write(" UNIQUE");
    if (field.get_Indexed())
        Write(" INDEXED");
    const smart_ptr<I_Value> value = field.get_DefaultValue();
    // The default of an object pointer is left out in both places where the modifiers are written.
    if (value && field.get_Type() != kTypeObjectPtr)
    {
        Write(" DEFAULT ");
        WriteValue(field.get_Type(), *value);
    }
    if (field.get_Identity())
        Write("  IDENTITY");
}

void Dumper_SQL::WriteTableProperties(I_TableEx& table)
{
    const I_Localizable* localizable = As<I_Localizable>(&table);
    // Having own settings is not enough: the list may still be empty, and a SET PROPERTY without
    // names would be no valid statement.
    if (localizable && localizable->get_HasOwnSettings() && !OwnSettings(*localizable).empty())
    {
        Write("-- Table properties --\n");
        Write(kDashes);
        WriteNewLine(2);
        Write("SET PROPERTY \n");
        // The two calls walk the same list, first for the names and then for the values, which is
        // what pairs them up.
        WriteSettings(*localizable, false);
        Write(" of TABLE ");
        WriteName(table.get_Name());
        Write(" TO ");
        WriteSettings(*localizable, true);
        Write(";\n\n");
    }
    WriteCustomProperties("TABLE", QuotedName(table.get_Name()), CustomPropertiesOf(&table));
    const uint16_t count = table.get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        if (const smart_ptr<I_Field> field = table.get_Field(i))
            WriteFieldProperties(table, *field);
        if (i < count)
            WriteNewLine(1);
    }
}

void Dumper_SQL::WriteFieldProperties(I_TableEx& table, I_Field& field)
{
    // The column reference after FIELD: "t"."f".
    String objectName = QuotedName(table.get_Name());
    objectName += u'.';
    objectName += QuotedName(field.get_Name());
    const I_Localizable* localizable = As<I_Localizable>(&field);
    if (localizable && localizable->get_HasOwnSettings() && !OwnSettings(*localizable).empty())
    {
        Write("-- Field properties\n");
        Write(kDashes);
        WriteNewLine(2);
        Write("SET PROPERTY \n");
        WriteSettings(*localizable, false);
        Write("\n of FIELD ");
        Write(objectName);
        Write(" TO ");
        WriteSettings(*localizable, true);
        Write(";\n\n");
    }
    WriteCustomProperties("FIELD", objectName, CustomPropertiesOf(&field));
}

void Dumper_SQL::WriteSettings(const I_Localizable& object, bool values)
{
    // Values are quoted as texts while names go out bare, since they are fixed words. Custom
    // property names are quoted as identifiers instead, in WriteCustomProperties.
    const std::vector<Setting> settings = OwnSettings(object);
    for (size_t i = 0; i < settings.size(); ++i)
    {
        if (i > 0)
            Write(",\n");
        Write("\t");
        if (values)
            WriteQuotedText(settings[i].value);
        else
            Write(settings[i].name);
    }
}

void Dumper_SQL::WriteCustomProperties(const char* kind, const String& objectName,
                                       const smart_ptr<PropertyContainer>& properties)
{
    // A missing container and an empty one are alike: nothing is written, as the statement needs
    // at least one property.
    const uint32_t count = properties ? properties->get_Count() : 0;
    if (count == 0)
        return;
    Write("SET PROPERTY \n");
    for (uint32_t i = 1; i <= count; ++i)
    {
        Write("\t");
        WriteName(properties->get_Property(i)->get_Name());
        Write(i < count ? ", \n" : "\n");
    }
    Write("of ");
    Write(kind);
    Write(" ");
    Write(objectName);
    Write(" TO \n");
    for (uint32_t i = 1; i <= count; ++i)
    {
        Write("\t");
        WriteQuotedText(properties->get_Property(i)->get_String());
        Write(i < count ? ", \n" : "\n");
    }
    Write(";\n\n");
}

void Dumper_SQL::WriteTableData(I_TableEx& table)
{
    WriteNewLine(2);
    WriteCommentTitle(table.get_Name(), "' table data");
    Write(kDashes);
    WriteNewLine(1);
    // Sends out what was gathered so far, so the buffer holds the rows of one table at a time and
    // not the whole dump. The rows of this table stay in memory until the next flush.
    Flush();

    // Built before the loop, because working out the loaded ids of pointer targets per record
    // would repeat the same work for each row.
    const TableData data(table);
    // A table with no column to insert leaves just its heading in the script.
    if (data.mColumns.empty())
        return;
    // The INSERT prefix, built once for every record of the table.
    String prefix("INSERT INTO ");
    prefix += QuotedName(table.get_Name());
    prefix += " (";
    for (size_t i = 0; i < data.mColumns.size(); ++i)
    {
        if (i > 0)
            prefix += ", ";
        prefix += QuotedName(data.mColumns[i].field->get_Name());
    }
    prefix += ") VALUES (";

    std::vector<char> bytes;
    for (bool more = table.FirstRecord(); more; more = table.NextRecord())
    {
        WriteNewLine(1);
        Write(prefix);
        for (size_t i = 0; i < data.mColumns.size(); ++i)
        {
            const TableData::Column& column = data.mColumns[i];
            if (i > 0)
                Write(", ");
            // NULL is settled first, so the branches below can take the field's data for granted.
            if (column.field->get_IsNull())
                Write("NULL");
            else if (column.type == kTypeBLOB || column.type == kTypePicture)
            {
                I_FldBlob* blob = As<I_FldBlob>(column.field.get());
                // BLOB data is read through the field in one piece, and the number of bytes
                // actually read decides how many are written. An empty BLOB gives x'', which
                // differs from NULL.
                bytes.resize(blob ? blob->get_DataSize() : 0);
                const uint32_t read =
                    bytes.empty() ? 0 : blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
                WriteHex(reinterpret_cast<const uint8_t*>(bytes.data()), read);
            }
            else if ((column.type == kTypeString || column.type == kTypeVarChar || column.type == kTypeText) &&
                     !IsSqlDumpable(column.value->get_String(-1)))
                RefuseText(table, *column.field);
            else if (column.type == kTypeObjectPtr)
            {
                // The stored id is translated to the id its target record will have after loading;
                // without target information the reference is written as 0.
                String target;
                Write(target.setUInt(column.targets ? column.targets->get_RecID(column.value->get_ULong()) : 0));
            }
            else
                WriteValue(column.type, *column.value);
        }
        Write(");");
    }
}

void Dumper_SQL::WriteLink(I_Link& link)
{
    WriteNewLine(2);
    WriteCommentTitle(link.get_LinkName(), "' link");
    Write(kDashes);
    WriteNewLine(2);
    // The three kinds need different statements: a binary link is an object of its own, while the
    // other two are declared by altering the table that holds the referring field.
    switch (link.get_Kind())
    {
    case kLinkKind_Binary:
        WriteBinaryRelation(link);
        break;
    case kLinkKind_OnValues:
        WriteRdbRelation(link);
        break;
    case kLinkKind_ObjectPtr:
        WriteObjectPtrRelation(link);
        break;
    default:
        break;
    }
    WriteNewLine(1);
    WriteCustomProperties("LINK", QuotedName(link.get_LinkName()), CustomPropertiesOf(&link));
}

void Dumper_SQL::WriteBinaryRelation(I_Link& link)
{
    const I_Link2* sides = As<I_Link2>(&link);
    String number;
    Write("CREATE BINARY LINK ");
    WriteName(link.get_LinkName());
    Write(" ON TABLES (");
    WriteName(link.get_Table(1)->get_Name());
    Write(", ");
    WriteName(link.get_Table(2)->get_Name());
    Write(") AS ");
    // The side types are written as plain numbers, left before right, in the order of the two
    // tables above; a link that does not offer them gets 0 on both sides.
    Write(number.setUInt(sides ? sides->get_LeftType() : 0));
    Write(" TO ");
    Write(number.setUInt(sides ? sides->get_RightType() : 0));
    WriteOnDeleteSpec(link.get_OnDelete());
    Write(";");
}

void Dumper_SQL::WriteRdbRelation(I_Link& link)
{
    const I_LinkOnValues* values = As<I_LinkOnValues>(&link);
    if (!values || values->get_FieldCount() != 1)
    {
        // A FOREIGN KEY of several columns cannot be declared in ZSQL.
        String text("link on several fields is not dumped: ");
        text += link.get_LinkName();
        LogWarning("Dumper_SQL::WriteRdbRelation()", text.c_str(), true);
        return;
    }
    // The foreign key field belongs to the table that is altered, the primary key field to the
    // table it refers to.
    const smart_ptr<I_Field> key = values->get_PrimaryKeyField(1);
    const smart_ptr<I_Field> pointer = values->get_ForeignKeyField(1);
    Write("ALTER TABLE ");
    WriteName(pointer->get_Table()->get_Name());
    Write(" ADD CONSTRAINT ");
    WriteName(link.get_LinkName());
    Write(" FOREIGN KEY (");
    WriteName(pointer->get_Name());
    Write(") REFERENCES ");
    WriteName(key->get_Table()->get_Name());
    Write("(");
    WriteName(key->get_Name());
    Write(") ");
    WriteOnDeleteSpec(link.get_OnDelete());
    WriteOnUpdateSpec(link.get_OnUpdate());
    Write(";\n");
}

void Dumper_SQL::WriteObjectPtrRelation(I_Link& link)
{
    // Here the link object is itself the object pointer field, so the field is found by asking the
    // link for its field interface. Without a target table there is nothing to refer to and no
    // statement is written.
    I_Field* field = As<I_Field>(&link);
    const I_FldObjectPtr* pointer = As<I_FldObjectPtr>(field);
    if (!field || !pointer || !pointer->get_Target())
        return;
    // Second half of what WriteField began: the ULONG column, by now filled with the loaded ids of
    // its targets, becomes an object pointer to the target table.
    Write("ALTER TABLE ");
    WriteName(field->get_Table()->get_Name());
    Write(" MODIFY ");
    WriteName(field->get_Name());
    Write(" OBJECTPTR CONSTRAINT ");
    WriteName(link.get_LinkName());
    Write(" REFERENCES ");
    WriteName(pointer->get_Target()->get_Name());
    WriteOnDeleteSpec(link.get_OnDelete());
    WriteFieldModifiers(*field);
    Write(";\n");
}

void Dumper_SQL::WriteOnDeleteSpec(int32_t rule)
{
    Write(" ON DELETE ");
    Write(RuleWord(rule));
}

void Dumper_SQL::WriteOnUpdateSpec(int32_t rule)
{
    Write(" ON UPDATE ");
    Write(RuleWord(rule));
}

void Dumper_SQL::WriteRoutine(const String& name, const char* kind, const String& text)
{
    WriteNewLine(1);
    WriteCommentTitle(name, kind);
    Write(kDashes);
    WriteNewLine(2);
    // The routine's own text follows unquoted and unescaped, since it is SQL already, and stands
    // between two semicolons.
    Write(";");
    Write(text);
    Write(";\n");
}

void Dumper_SQL::WriteLinkData(I_Link& link)
{
    // Binary links have no field that holds their pairs, so these are written out. For the other
    // kinds the pairs follow from column values that the INSERT statements already carry.
    if (link.get_Kind() == kLinkKind_Binary)
    {
        WriteNewLine(2);
        WriteCommentTitle(link.get_LinkName(), "' link data");
        Write(kDashes);
        WriteNewLine(1);
        WriteLinkRecords(link);
    }
    WriteNewLine(1);
}

void Dumper_SQL::WriteLinkRecords(I_Link& link)
{
    // The order of the two tables must match the link's sides, because the statement names them in
    // this order and the search below passes them as parent and child.
    const smart_ptr<I_Table> first = link.get_Table(1);
    const smart_ptr<I_Table> second = link.get_Table(2);
    // The records of the first table that are linked: those found from the second
    // (of a link of a table with itself, the parents).
    const smart_ptr<BitSet> linked = link.FindAllLinked(second, first, kToParent);
    if (!linked)
        return;
    const LoadedRecIDs firstIds(first);
    const LoadedRecIDs secondIds(second);
    String firstList;
    String secondList;
    const smart_ptr<SetIterator> records = linked->get_Iterator();
    // Record ids start at 1, so 0 marks the end of the set as well as a missing iterator.
    for (uint32_t record = records ? records->FirstItem() : 0; record; record = records->NextItem())
    {
        const smart_ptr<ArraySet> partners = link.FindLinked(record, first, second, kToChild);
        const smart_ptr<SetIterator> each = partners ? partners->get_Iterator() : nullptr;
        for (uint32_t partner = each ? each->FirstItem() : 0; partner; partner = each->NextItem())
        {
            // Both lists grow together, one entry per pair, so that equal positions belong
            // together. If record 1 is linked with 4 and 5, and record 2 with 4, the lists become
            // 1, 1, 2 and 4, 5, 4; equal lengths are what LINK without EACH asks for.
            if (!firstList.isEmpty())
            {
                firstList += ", ";
                secondList += ", ";
            }
            // The search works with the present ids, the script with the loaded ones, so the
            // translation happens just here and each side uses its own table's ids.
            firstList.addUInt(firstIds.get_RecID(record));
            secondList.addUInt(secondIds.get_RecID(partner));
        }
    }
    // A set that yields no partner leaves both lists empty, and LINK refuses a side without
    // records.
    if (firstList.isEmpty())
        return;
    Write("LINK RECORDS(");
    Write(firstList);
    Write(") OF ");
    WriteName(first->get_Name());
    Write(" WITH RECORDS(");
    Write(secondList);
    Write(") OF ");
    WriteName(second->get_Name());
    Write(" USING ");
    WriteName(link.get_LinkName());
    Write(";\n");
}

// ---- Values and names ----

void Dumper_SQL::WriteValue(uint32_t type, const I_Value& value)
{
    // Reached for a column default that is NULL; for row data WriteTableData has handled NULL
    // already.
    if (value.get_IsNull())
    {
        Write("NULL");
        return;
    }
    switch (type)
    {
    case kTypeDate:
        Write("DATE ");
        WriteQuotedText(ExchangeText(value));
        break;
    case kTypeTime:
        Write("TIME ");
        WriteQuotedText(ExchangeText(value));
        break;
    case kTypeDateTime:
        Write("TIMESTAMP ");
        WriteQuotedText(ExchangeText(value));
        break;
    case kTypeFloat:
    case kTypeDouble:
        WriteApproximate(value);
        break;
    case kTypeLLong:
    case kTypeULLong:
        WriteLargeInteger(type, value);
        break;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
        WriteQuotedText(value.get_String(-1));
        break;
    case kTypeFixedBinary:
    case kTypeVarBinary:
    case kTypeBLOB:
    case kTypePicture:
        WriteHex(value.begin(), value.get_Length());
        break;
    default:
        // The remaining types are written as bare text, so their text form must itself be readable
        // as a literal.
        Write(value.get_String(-1));
        break;
    }
}

void Dumper_SQL::WriteApproximate(const I_Value& value)
{
    const String text = ExchangeText(value);
    const UChar last = text.charAt(text.length() - 1);
    // The last character tells the special values apart: inf and -inf end in f, nan in n. Negative
    // zero is compared as a whole text.
    if (last == u'f' || last == u'n' || text == String("-0"))
    {
        // inf, -inf and nan are no SQL numbers, and a minus before a literal 0 gives
        // +0; as texts they convert to the column's type exactly.
        WriteQuotedText(text);
        return;
    }
    Write(text);
    // Digits alone would read as an integer, which saturates at 2^63 - 1 and has no -0.
    bool integral = true;
    // One character other than a digit or a minus settles it: 1.5 and 1e+20 are written as they
    // stand, while 12 becomes 12.0.
    for (int32_t i = 0; i < text.length() && integral; ++i)
        integral = text.charAt(i) == u'-' || (text.charAt(i) >= u'0' && text.charAt(i) <= u'9');
    if (integral)
        Write(".0");
}

void Dumper_SQL::WriteLargeInteger(uint32_t type, const I_Value& value)
{
    constexpr uint64_t kLargestLiteral = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Both readings take the same stored number; which of them counts depends on the type, so each
    // test below checks the type as well.
    const int64_t number = value.get_LLong();
    if (type == kTypeLLong && number == std::numeric_limits<int64_t>::min())
    {
        // An integer literal saturates at 2^63 - 1 and a minus negates that; the text
        // reads to the 64-bit number exactly.
        WriteQuotedText(value.get_String(-1));
        return;
    }
    const uint64_t bits = value.get_ULLong();
    // For example 18446744073709551615, all 64 bits set, is written as '-1', and
    // 9223372036854775808 as '-9223372036854775808'. Values up to 9223372036854775807 go out as
    // ordinary literals.
    if (type == kTypeULLong && bits > kLargestLiteral)
    {
        // Beyond a literal too: a ULLONG column stores the 64 bits of the signed number
        // it is given, so the text of those bits as a signed number is written.
        String text;
        text.addLLong(static_cast<int64_t>(bits));
        WriteQuotedText(text);
        return;
    }
    Write(value.get_String(-1));
}

void Dumper_SQL::WriteHex(const uint8_t* bytes, uint32_t length)
{
    Write("x'");
    // The conversion is skipped for no bytes, which leaves x'' as the literal of an empty value.
    if (length > 0)
        Write(DataToHexString(bytes, length, false, 0));
    Write("'");
}

void Dumper_SQL::WriteQuotedText(const String& text)
{
    Write("'");
    if (!text.isEmpty())
    {
        // The escaped copy is allocated by EscapeStringU and must be given back with FreeStringU
        // once it has been appended to the buffer.
        UChar* escaped = EscapeStringU(text.c_str(), false);
        mBuffer += escaped;
        FreeStringU(escaped);
    }
    Write("'");
}

void Dumper_SQL::WriteName(const String& name)
{
    mBuffer += QuotedName(name);
}

void Dumper_SQL::WriteCommentTitle(const String& name, const char* what)
{
    Write("-- Dump for '");
    // A line break in the name would end the comment and let the rest of the name be read as SQL,
    // so it becomes a space. The closing quote comes from the caller's text: a'b with "' table"
    // gives -- Dump for 'a''b' table.
    for (const UChar* unit = name.begin(); unit != name.end(); ++unit)
    {
        if (*unit == u'\'')
            mBuffer += u'\'';
        mBuffer += (*unit == u'\n' || *unit == u'\r') ? static_cast<UChar>(u' ') : *unit;
    }
    Write(what);
    WriteNewLine(1);
}

// ---- Text assembly ----

void Dumper_SQL::Write(const char* text)
{
    mBuffer += text;
}

void Dumper_SQL::Write(const String& text)
{
    mBuffer += text;
}

void Dumper_SQL::WriteNewLine(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        mBuffer += u'\n';
}

void Dumper_SQL::Flush()
{
    // An empty buffer causes no write, so Flush may be called at any point between two pieces of
    // text.
    if (mBuffer.isEmpty())
        return;
    if (mConverter)
    {
        // The buffer is converted as a whole, so no character is split between two conversions as
        // long as Flush is called after complete text.
        const StFromUTF16 bytes(mBuffer, mConverter.get());
        // A substitute for a character that the encoding cannot carry would load
        // back as another text.
        bytes.CheckReadsBackAs(mBuffer);
        mFile->Write(bytes.c_str(), static_cast<uint32_t>(bytes.length()));
    }
    else
        mFile->Write(reinterpret_cast<const char*>(mBuffer.begin()), static_cast<uint32_t>(mBuffer.length()) * 2);
    // Emptied only after the write; text left in the buffer would appear a second time with the
    // next flush.
    mBuffer.remove();
}

} // namespace zsql
} // namespace qmx
