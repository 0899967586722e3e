/*
 * Builds the results of SHOW for columns, tables with views, and links, reading the schema objects
 * of a database. In each class PreprocessSql resolves the database and any named table and throws
 * if the table is missing; CreateResult relies on that, adds the columns and writes one row per
 * object. Positions in the schema lists start at 1, and an empty position is skipped. Features
 * that only some objects have are reached by asking for an interface, where null means the object
 * lacks it and its columns get a neutral value or stay blank.
 */
#include "engine/sql/admin/Node_Show_Tables.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_View.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTableNotFound = 0x70503;        // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrDbIdentifierNotFound = 0x51500; // ERR_DB_IDENTIFIER_NOT_FOUND
constexpr uint32_t kShortText = 10;

const char* TableKindText(int32_t kind)
{
    // Unlisted codes give an empty text, here and in the three functions below. A table without
    // storage is passed in as 0 and so shows as "USER".
    switch (kind)
    {
    case 0:
        return "USER";
    case 1:
        return "TMP";
    case 2:
        return "SYSTEM";
    case 3:
        return "INTERNAL_TMP";
    default:
        return "";
    }
}

const char* StorageTypeText(int32_t type)
{
    switch (type)
    {
    case 0:
        return "DEFAULT";
    case 1:
        return "DISK";
    case 2:
        return "RAM";
    default:
        return "";
    }
}

const char* LinkKindText(int32_t kind)
{
    // The results go into a column of 10 characters, which "ObjectsPtr" and "BinaryLink" fill
    // exactly; a longer text for a new kind would need a wider column.
    switch (kind)
    {
    case 0:
        return "ObjectPtr";
    case 1:
        return "ObjectsPtr";
    case 2:
        return "BinaryLink";
    case 3:
        return "RdbLink";
    default:
        return "";
    }
}

const char* LinkRuleText(int32_t rule)
{
    // The rules start at 1, unlike the codes above, so 0 gives an empty text.
    switch (rule)
    {
    case 1:
        return "SetNull";
    case 2:
        return "Cascade";
    case 3:
        return "Restrict";
    case 4:
        return "Default";
    default:
        return "";
    }
}

template <class Interface> Interface* As(const I_Unknown& object, uint32_t id)
{
    // The cast is unchecked, so the ID must be the one that belongs to Interface; a mismatched
    // pair would compile and then misread the object. A null answer stays null, and callers must
    // test for it.
    return static_cast<Interface*>(object.QueryInterface(id));
}

void PrintName(I_OStream& stream, const String& name)
{
    // The two indent calls must stay paired, or whatever is printed after this node would be
    // shifted.
    stream.IndentRight();
    print(stream, name);
    stream.IndentLeft();
}

// The table of that name in the database, looked up without a warning for a miss.
smart_ptr<I_TableEx> FindTable(Database_imp& database, const String& name)
{
    // The object needs a name: an unnamed temporary would be destroyed at the end of this line,
    // before the lookup runs. Warnings are back to normal by the time the caller throws its own
    // error.
    const WarningsOff quiet;
    return database.get_TableEx(name);
}

} // namespace

// ---- Node_Show_Columns

Node_Show_Columns::Node_Show_Columns(const String& tableName, const String& databaseName)
    : mTableName(tableName), mDatabaseName(databaseName)
{
}

void Node_Show_Columns::Dump(I_OStream& stream)
{
    print(stream, "Show columns");
    PrintName(stream, mTableName);
}

void Node_Show_Columns::PreprocessSql(SqlEnvironment& environment)
{
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(environment, mDatabaseName);
    mTable = FindTable(Engine(database), mTableName);
    if (!mTable)
        throw xTableError(kErrTableNotFound, mTableName.c_str());
}

void Node_Show_Columns::CreateResult(SqlEnvironment&)
{
    // The index in mValues is the position of the column, and MakeRow writes by the same numbers.
    // Inserting a column in the middle means renumbering both places.
    mValues[0] = AddVarCharColumn("name");
    mValues[1] = AddStringColumn("type");
    mValues[2] = AddColumn("id", kTypeULong);
    mValues[3] = AddColumn("nullable", kTypeBoolean);
    mValues[4] = AddColumn("indexed", kTypeBoolean);
    mValues[5] = AddColumn("index_by_words", kTypeBoolean);
    mValues[6] = AddColumn("is_method", kTypeBoolean);
    mValues[7] = AddColumn("unique", kTypeBoolean);
    mValues[8] = AddColumn("identity", kTypeBoolean);
    mValues[9] = AddVarCharColumn("method_text");
    mValues[10] = AddColumn("max_length", kTypeULong);
    mValues[11] = AddColumn("segment_size", kTypeULong);
    const uint16_t count = mTable->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_Field> field = mTable->get_Field(i))
            MakeRow(*field);
}

void Node_Show_Columns::MakeRow(I_Field& field)
{
    // Null for a field that is not a string, which makes "index_by_words" false. The blob pointer
    // likewise decides how the two length columns are filled. No BlankRow is needed in this
    // method, because all twelve values are written for each field.
    const I_FldString* text = As<I_FldString>(field, IID_I_FldString);
    const I_FldBlob* blob = As<I_FldBlob>(field, IID_I_FldBlob);
    mValues[0]->put_String(field.get_Name());
    // The locale is fixed, so the type names are requested in the same language whatever the
    // locale of the table.
    mValues[1]->put_String(field.get_TypeString("en_US"));
    mValues[2]->put_ULong(field.get_ID());
    mValues[3]->put_Boolean(field.get_Nullable());
    mValues[4]->put_Boolean(field.get_Indexed());
    mValues[5]->put_Boolean(text != nullptr && text->get_IndexByWords());
    mValues[6]->put_Boolean(field.get_IsMethod());
    mValues[7]->put_Boolean(field.get_Unique());
    mValues[8]->put_Boolean(field.get_Identity());
    mValues[9]->put_String(field.get_MethodText());
    // Exactly one of the two length columns applies to a field. A blob with segments of 1024 gives
    // 0 and 1024, while another field with a maximum length of 40 gives 40 and 0.
    mValues[10]->put_ULong(blob != nullptr ? 0 : field.get_MaxLength());
    mValues[11]->put_ULong(blob != nullptr ? blob->get_SegmentSize() : 0);
    AddRow();
}

// ---- Node_Show_Tables

Node_Show_Tables::Node_Show_Tables(const String& databaseName) : mDatabaseName(databaseName) {}

void Node_Show_Tables::Dump(I_OStream& stream)
{
    print(stream, "Show tables");
    PrintName(stream, mDatabaseName);
}

void Node_Show_Tables::PreprocessSql(SqlEnvironment& environment)
{
    mDatabase = ResolveDatabase(environment, mDatabaseName);
}

void Node_Show_Tables::CreateResult(SqlEnvironment&)
{
    const smart_ptr<I_Value> type = AddStringColumn("type");
    const smart_ptr<I_Value> name = AddVarCharColumn("name");
    const smart_ptr<I_Value> id = AddColumn("id", kTypeULong);
    const smart_ptr<I_Value> locale = AddStringColumn("locale");
    const smart_ptr<I_Value> encoding = AddStringColumn("encoding");
    const smart_ptr<I_Value> fieldCount = AddColumn("field_count", kTypeULong);
    const smart_ptr<I_Value> linkCount = AddColumn("link_count", kTypeULong);
    const smart_ptr<I_Value> recordCount = AddColumn("record_count", kTypeULong);
    const smart_ptr<I_Value> text = AddVarCharColumn("text");
    const smart_ptr<I_Value> kind = AddColumn("kind", kTypeShort);
    const smart_ptr<I_Value> kindText = AddStringColumn("kind_str");
    const smart_ptr<I_Value> storageType = AddStringColumn("storage_type");

    Database_imp& database = Engine(mDatabase);
    // The count is read on every round: the result table, made in the statement's
    // database, is one of its tables and ends the list there.
    for (uint32_t i = 1; i <= database.get_TableCount(); ++i)
    {
        const smart_ptr<I_TableEx> table = database.get_TableEx(i);
        if (!table)
            continue;
        const I_Localizable* settings = As<I_Localizable>(*table, IID_I_Localizable);
        const smart_ptr<I_TableStorage> storage = table->get_Storage();
        // Each of the twelve columns is set on every pass, so this loop does without BlankRow. A
        // column added above must be set here too, or a row would carry over the value of the
        // table before it.
        type->put_String(String("TABLE"));
        name->put_String(table->get_Name());
        id->put_ULong(static_cast<uint32_t>(table->get_ID()));
        locale->put_String(String(settings ? settings->get_LocaleName() : ""));
        encoding->put_String(settings ? settings->get_StorageEncoding() : String());
        fieldCount->put_ULong(table->get_FieldCount());
        linkCount->put_ULong(table->get_LinkCount());
        // The result table's own row counts the rows written before it.
        recordCount->put_ULong(table->get_PhysicalRecordCount());
        text->put_String(String());
        // A table without storage counts as kind 0 and storage type 0, so it is listed as "USER"
        // and "DEFAULT" and not left out.
        kind->put_Short(static_cast<int16_t>(storage ? storage->get_TableKind() : 0));
        kindText->put_String(String(TableKindText(storage ? storage->get_TableKind() : 0)));
        storageType->put_String(String(StorageTypeText(storage ? storage->get_StorageType() : 0)));
        AddRow();
    }
    for (uint32_t i = 1; i <= database.get_ViewCount(); ++i)
    {
        const smart_ptr<I_View> view = database.get_View(i);
        if (!view)
            continue;
        // A view sets only five of the twelve columns. Without this call, the first view would
        // show the locale, record count, kind and storage type of the last table listed.
        BlankRow();
        const smart_ptr<ColumnName_List> columns = view->get_ColumnNameList();
        type->put_String(String("VIEW"));
        name->put_String(view->get_Name());
        id->put_ULong(static_cast<uint32_t>(view->get_ID()));
        // The count is that of the view's column names: three names give 3, and a view with no
        // list, or a list without names, gives 0.
        fieldCount->put_ULong(columns && columns->get_Names() ? columns->get_Names()->get_Count() : 0);
        text->put_String(view->get_Text());
        AddRow();
    }
}

// ---- Node_Show_Links

Node_Show_Links::Node_Show_Links(const String& tableName, const String& databaseName)
    : mDatabaseName(databaseName), mTableName(tableName)
{
}

void Node_Show_Links::Dump(I_OStream& stream)
{
    print(stream, "Links Show");
}

void Node_Show_Links::PreprocessSql(SqlEnvironment& environment)
{
    mDatabase = ResolveDatabase(environment, mDatabaseName);
    // Cleared first, so that null means no table was named. CreateResult reads that as a request
    // for all links of the database, while a name that finds nothing must throw here and not pass
    // for that case.
    mTable = nullptr;
    if (mTableName.isEmpty())
        return;
    mTable = FindTable(Engine(mDatabase), mTableName);
    if (!mTable)
        throw xDBError(kErrDbIdentifierNotFound, mTableName.c_str());
}

const char* Node_Show_Links::GetLinkType(uint16_t side)
{
    // Used for both ends of a link. Values above 1 give an empty text.
    switch (side)
    {
    case 0:
        return "Many";
    case 1:
        return "One";
    default:
        return "";
    }
}

void Node_Show_Links::CreateResult(SqlEnvironment&)
{
    // FillRecord writes by these same indexes, so the order here and the numbers there must change
    // together.
    mValues[0] = AddColumn("ID", kTypeLong);
    mValues[1] = AddVarCharColumn("Link");
    mValues[2] = AddStringColumn("Kind", kShortText);
    mValues[3] = AddVarCharColumn("Keys");
    mValues[4] = AddVarCharColumn("Ptrs");
    mValues[5] = AddStringColumn("LeftType", kShortText);
    mValues[6] = AddStringColumn("RightType", kShortText);
    mValues[7] = AddColumn("BranchCount", kTypeUShort);
    mValues[8] = AddColumn("Temporary", kTypeBoolean);
    mValues[9] = AddStringColumn("OnDelete", kShortText);
    mValues[10] = AddStringColumn("OnUpdate", kShortText);
    mValues[11] = AddVarCharColumn("LinkOwner");
    mValues[12] = AddVarCharColumn("LinkedTables");
    // With a table named, only the links in that table's own list are shown, and the return keeps
    // the database list from being added after them.
    if (mTable)
    {
        const uint16_t count = mTable->get_LinkCount();
        for (uint16_t i = 1; i <= count; ++i)
            if (const smart_ptr<I_Link> link = mTable->get_Link(i))
                FillRecord(*link);
        return;
    }
    Database_imp& database = Engine(mDatabase);
    const uint32_t count = database.get_LinkCount();
    for (uint32_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_Link> link = database.get_Link(i))
            FillRecord(*link);
}

void Node_Show_Links::FillRecord(I_Link& link)
{
    // Needed because the side, key and pointer columns are filled only for links that offer the
    // matching interface; they would otherwise keep the values of the previous link. The values
    // are set out of column order below, which is harmless since the row is written only by
    // AddRow.
    BlankRow();
    mValues[0]->put_Long(link.get_ID());
    mValues[1]->put_String(link.get_LinkName());
    // A link without this interface leaves "LeftType" and "RightType" blank.
    if (const I_Link2* sides = As<I_Link2>(link, IID_I_Link2))
    {
        mValues[5]->put_String(String(GetLinkType(sides->get_LeftType())));
        mValues[6]->put_String(String(GetLinkType(sides->get_RightType())));
    }
    if (const I_LinkOnValues* keys = As<I_LinkOnValues>(link, IID_I_LinkOnValues))
    {
        String primary;
        String foreign;
        // Walks the key pairs and gathers both sides at once, with a space after each name. A key
        // of the fields id and code, referred to by ref_id and ref_code, gives "id code " under
        // "Keys" and "ref_id ref_code " under "Ptrs".
        for (uint16_t i = 1; i <= keys->get_FieldCount(); ++i)
        {
            if (const smart_ptr<I_Field> field = keys->get_PrimaryKeyField(i))
            {
                primary += field->get_Name();
                primary += " ";
            }
            if (const smart_ptr<I_Field> field = keys->get_ForeignKeyField(i))
            {
                foreign += field->get_Name();
                foreign += " ";
            }
        }
        mValues[3]->put_String(primary);
        mValues[4]->put_String(foreign);
    }
    else if (const I_Field* pointer = As<I_Field>(link, IID_I_Field))
    {
        // Here the link is itself a field and has no key fields to list, so the key side is the
        // fixed name "RecID" and the other side is the name of that field. A link that offers
        // neither interface leaves both columns blank.
        mValues[3]->put_String(String("RecID"));
        mValues[4]->put_String(pointer->get_Name());
    }
    mValues[7]->put_UShort(link.get_BranchCount());
    mValues[8]->put_Boolean(link.get_IsTemporary());
    mValues[2]->put_String(String(LinkKindText(link.get_Kind())));
    mValues[9]->put_String(String(LinkRuleText(link.get_OnDelete())));
    mValues[10]->put_String(String(LinkRuleText(link.get_OnUpdate())));
    // A link may come without an owner, which gives an empty name.
    const smart_ptr<I_Table> owner = link.get_Owner();
    mValues[11]->put_String(owner ? owner->get_Name() : String());
    String tables;
    // One name is added per branch and repeats are kept, so a link that returns the table Person
    // for both of its branches gives "Person Person ". Branches without a table add nothing, and
    // the list can then be shorter than "BranchCount".
    for (uint32_t i = 1; i <= link.get_BranchCount(); ++i)
    {
        if (const smart_ptr<I_Table> table = link.get_Table(i))
        {
            tables += table->get_Name();
            tables += " ";
        }
    }
    mValues[12]->put_String(tables);
    AddRow();
}

} // namespace zsql
} // namespace qmx
