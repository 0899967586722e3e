/*
 * Lists the identifiers of a database and the keywords of the SQL grammar. For the identifiers,
 * PreprocessSql resolves the database, CreateResult makes three columns and keeps their values as
 * members, and a series of Collect methods walks the tables, views, links, indexes, index styles,
 * procedures and triggers, each handing its names to Write. The keywords come from a token-name
 * table instead and need no database. Both nodes replace CreateCursor so that their rows come back
 * sorted by name.
 */
#include "engine/sql/admin/Node_Show_Idents.h"

#include <cstring>

#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/database/Database_imp.h"
#include "engine/expr/NodePrint.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_View.h"
#include "engine/sql/admin/Node_Show_Catalogue.h"

namespace qmx
{
namespace zsql
{

namespace
{

// The first token type after the imaginary ones.
constexpr uint32_t kFirstKeywordToken = 90;

} // namespace

// ---- Node_Show_Idents

Node_Show_Idents::Node_Show_Idents(const String& databaseName) : mDatabaseName(databaseName) {}

void Node_Show_Idents::Dump(I_OStream& stream)
{
    print(stream, "Show idents");
}

void Node_Show_Idents::PreprocessSql(SqlEnvironment& environment)
{
    // An unknown database name throws here, before a result table exists. The Collect methods all
    // depend on mDatabase being set.
    mDatabase = ResolveDatabase(environment, mDatabaseName);
}

void Node_Show_Idents::CreateResult(SqlEnvironment&)
{
    // The columns are added in the order ident, KindString, Kind, so an ORDER BY 3 in the
    // statement sorts by the kind number.
    mIdent = AddVarCharColumn("ident");
    mKindText = AddStringColumn("KindString");
    mKind = AddColumn("Kind", kTypeULong);
    CollectTablesIdents();
    CollectViewsIdents();
    CollectLinksIdents();
    CollectIndexesIdents();
    CollectIndexStylesIdents();
    CollectSPsIdents();
    CollectTriggersIdents();
}

void Node_Show_Idents::CreateCursor(SqlEnvironment& environment)
{
    // The column is only the default; positions in the statement's own ORDER BY take its place.
    CreateSortedCursor(environment, "ident");
}

// Puts all three columns for every row, so no blanking is needed between rows.
void Node_Show_Idents::Write(const String& ident, const char* kindText, uint32_t kind)
{
    mIdent->put_String(ident);
    mKindText->put_String(String(kindText));
    mKind->put_ULong(kind);
    AddRow();
}

void Node_Show_Idents::CollectTablesIdents()
{
    Database_imp& database = Engine(mDatabase);
    const uint32_t count = database.get_TableCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_TableEx> table = database.get_TableEx(i);
        if (!table)
            continue;
        const smart_ptr<I_TableStorage> storage = table->get_Storage();
        // Leaves out result tables, among them the one this very statement is filling when it
        // lists the database it runs in. A table without a storage object is still listed.
        if (storage && storage->get_TableKind() == kTblResultTable)
            continue;
        Write(table->get_Name(), "TABLE", 1);
        CollectFieldsIdents(*table);
        CollectConstraintsIdents(*table);
    }
    // These two names are written once for the whole database and without a table name in front,
    // unlike the fields from CollectFieldsIdents. The count includes the result tables skipped
    // above.
    if (count != 0)
    {
        Write(String("RecID"), "FIELD", 3);
        Write(String("OID"), "FIELD", 3);
    }
}

void Node_Show_Idents::CollectFieldsIdents(I_TableEx& table)
{
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    {
        if (const smart_ptr<I_Field> field = table.get_Field(i))
        {
            // Fields are listed with their table: field "name" of table "person" becomes
            // "person.name", so equal field names in different tables stay apart.
            String ident(table.get_Name());
            ident += ".";
            ident += field->get_Name();
            Write(ident, "FIELD", 3);
        }
    }
}

void Node_Show_Idents::CollectConstraintsIdents(I_TableEx& table)
{
    // A table that does not offer I_Constrainable adds no rows.
    const I_Constrainable* constraints = static_cast<I_Constrainable*>(table.QueryInterface(IID_I_Constrainable));
    if (constraints == nullptr)
        return;
    for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i)
        if (const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i))
            Write(constraint->get_Name(), "CONSTRAINT", 12);
}

void Node_Show_Idents::CollectViewsIdents()
{
    Database_imp& database = Engine(mDatabase);
    for (uint32_t i = 1; i <= database.get_ViewCount(); ++i)
        if (const smart_ptr<I_View> view = database.get_View(i))
            Write(view->get_Name(), "VIEW", 15);
}

void Node_Show_Idents::CollectLinksIdents()
{
    Database_imp& database = Engine(mDatabase);
    for (uint32_t i = 1; i <= database.get_LinkCount(); ++i)
        if (const smart_ptr<I_Link> link = database.get_Link(i))
            Write(link->get_LinkName(), "LINK", 4);
}

void Node_Show_Idents::CollectIndexesIdents()
{
    Database_imp& database = Engine(mDatabase);
    for (uint32_t i = 1; i <= database.get_IndexCount(); ++i)
        if (const smart_ptr<I_Index> index = database.get_Index(i))
            Write(index->get_Name(), "INDEX", 11);
}

void Node_Show_Idents::CollectIndexStylesIdents()
{
    Database_imp& database = Engine(mDatabase);
    for (uint32_t i = 1; i <= database.get_IndexStyleCount(); ++i)
        if (const smart_ptr<I_IndexStyle> style = database.get_IndexStyle_ByIndex(i))
            Write(style->get_Name(), "INDEX STYLE", 16);
}

void Node_Show_Idents::CollectSPsIdents()
{
    // A database without a readable catalogue gives an empty list here, and so no rows.
    for (const StoredProcedureItem& procedure : ReadStoredProcedures(*mDatabase))
        Write(procedure.name, "STORED PROCEDURE", 9);
}

void Node_Show_Idents::CollectTriggersIdents()
{
    for (const TriggerItem& trigger : ReadTriggers(*mDatabase))
        Write(trigger.name, "TRIGGER", 14);
}

// ---- Node_Show_Keywords

Node_Show_Keywords::Node_Show_Keywords(uint32_t tokenCount, const char* const* names)
    : mTokenCount(tokenCount), mNames(names)
{
}

void Node_Show_Keywords::Dump(I_OStream& stream)
{
    print(stream, "Show keywords");
}

void Node_Show_Keywords::PreprocessSql(SqlEnvironment&) {}

void Node_Show_Keywords::CreateResult(SqlEnvironment&)
{
    const smart_ptr<I_Value> keyword = AddVarCharColumn("keyword");
    // Entries below index 90 are passed over. A null table ends the loop before the first read,
    // leaving a result with its column and no rows.
    for (uint32_t i = kFirstKeywordToken; mNames != nullptr && i < mTokenCount; ++i)
    {
        const char* name = mNames[i];
        const std::size_t length = name != nullptr ? std::strlen(name) : 0;
        // Only names written in double quotes are keywords; null entries, single characters and
        // unquoted token names are skipped.
        if (length < 2 || name[0] != '"')
            continue;
        // Cuts off the first and last character: "select" with its quotes has length 8, and the
        // range from name + 1 up to name + 7 holds the 6 letters.
        keyword->put_String(name + 1, name + length - 1);
        AddRow();
    }
}

void Node_Show_Keywords::CreateCursor(SqlEnvironment& environment)
{
    CreateSortedCursor(environment, "keyword");
}

} // namespace zsql
} // namespace qmx
