/*
 * Runs a SHOW by filling a temporary table in RAM and handing out a cursor over it. ExecuteSql
 * makes the table and then calls CreateResult of the derived class, which adds columns through the
 * Add...Column helpers, puts values and calls AddRow; CreateCursor comes last. These steps share
 * mResultTable, so the helpers work only once ExecuteSql has set it. The cursor is a plain Cursor
 * in the simple case and that of a nested SELECT when an ordering or a limit applies, and either
 * one is made the owner of the table.
 */
#include "engine/sql/admin/Node_Show.h"

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/object/I_Field.h"
#include "base/object/I_Database.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/database/Database_imp.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrDbNotFound = 0x51504;   // ERR_DB_NOT_FOUND
constexpr uint32_t kErrInternalFunc = 0x99515; // ERR_INTERNAL_FUNC
constexpr uint32_t kFreeTextLength = 1022;
constexpr uint32_t kTextSegment = 128;
constexpr uint32_t kStorageKind = 1;
constexpr EValueAccess kWriteValue = static_cast<EValueAccess>(1);
constexpr EValueAccess kBlankRow = static_cast<EValueAccess>(2);

// The Add...Column helpers return through here, so a caller gets the value to write into and can
// keep it for all rows instead of asking the field again.
smart_ptr<I_Value> Writable(const smart_ptr<I_Field>& field)
{
    return field->get_Value(kWriteValue);
}

} // namespace

Node_Show::~Node_Show() = default;

void Node_Show::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    Database_imp& database = Engine(smart_ptr<I_DatabaseEx>(environment.mDatabase));
    const smart_ptr<I_DatabaseEx> owner(environment.mDatabase);
    // The next table ID goes in negated: an ID of 7 asks for "tmp_table_-7". Engine has already
    // thrown by now for a foreign database, so no table is left behind in that case.
    const String name = ChooseUniqueTmpTableName(owner, -database.PeekNextTableID(true));
    mResultTable = database.CreateTableEx(name, kTblResultTable, kStorage_RAM, kStorageKind);
    try
    {
        CreateResult(environment);
        CreateCursor(environment);
    }
    catch (...)
    {
        // Every failure comes before a cursor owns the table, which would otherwise stay
        // in the database until it closes.
        database.DropTable(smart_ptr<I_Table>(mResultTable.get()));
        // The node must not keep a table that the database has just dropped; the bare throw then
        // passes on the original exception.
        mResultTable = nullptr;
        throw;
    }
}

void Node_Show::CreateCursor(SqlEnvironment& environment)
{
    // With an empty column, text comes back only for the statement's own positions or limit.
    // Without them the table can be read directly, with no second query.
    const String ordering = StatementOrdering(environment, String());
    if (!ordering.isEmpty())
    {
        SelectOrdered(environment, ordering, environment.mCursorLocation, environment.mLockType,
                      environment.mCursorDirection);
        return;
    }
    const smart_ptr<Cursor> cursor(new Cursor(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), mResultTable,
                                              environment.mCursorLocation, environment.mLockType,
                                              environment.mCursorDirection));
    environment.mCursor = smart_ptr<I_Cursor>(cursor.get());
    cursor->put_OwnsTable(smart_ptr<I_Table>(mResultTable.get()));
    mCursor = environment.mCursor;
}

void Node_Show::CreateSortedCursor(SqlEnvironment& environment, const char* column)
{
    // The environment's location, lock type and direction are not used on this path; the three
    // options are fixed.
    SelectOrdered(environment, StatementOrdering(environment, String(column)), kCursorLocation_Client,
                  kLockType_None, kCursorDirection_Forward);
}

// Items 2 descending and 1 ascending with limit 10 and offset 5 give " ORDER BY 2 DESC, 1 LIMIT 10
// OFFSET 5". With mNoOrdering set, positions and limit are both ignored, but a column passed in
// still sorts the rows.
String Node_Show::StatementOrdering(const SqlEnvironment& environment, const String& column)
{
    const bool applies = !environment.mNoOrdering;
    const SortOrder* order = applies ? environment.mSortOrder.get() : nullptr;
    String text;
    if (order != nullptr && order->get_Count() > 0)
    {
        text += " ORDER BY ";
        for (uint32_t i = 1; i <= order->get_Count(); ++i)
        {
            const SortItem& item = *order->get_ItemAt(i);
            if (i > 1)
                text += ", ";
            // The index is written as a number, which the nested SELECT reads as a column position
            // of the result table, so it follows the order in which CreateResult added the
            // columns.
            text += String().setInt(item.fieldIndex);
            if (item.direction != kOrderAscending)
                text += " DESC";
        }
    }
    else if (!column.isEmpty())
    {
        text += " ORDER BY ";
        text += column;
    }
    if (applies && environment.mLimit != SqlEnvironment::kNoLimit)
    {
        text += " LIMIT ";
        text += String().setUInt(environment.mLimit);
        text += " OFFSET ";
        text += String().setUInt(environment.mOffset);
    }
    return text;
}

void Node_Show::SelectOrdered(SqlEnvironment& environment, const String& ordering, ECursorLocation location,
                              ELockType lock, ECursorDirection direction)
{
    // The name holds a '-', so it is written delimited.
    String query("SELECT * FROM \"");
    query += mResultTable->get_Name();
    query += "\"";
    query += ordering;
    // Ownership is handed over only after the SELECT has returned. If it throws, no cursor owns
    // the table yet and ExecuteSql can still drop it.
    const smart_ptr<I_Cursor> sorted = environment.mSqlDatabase->SqlSelect(query, location, lock, direction, nullptr);
    environment.mCursor = sorted;
    if (sorted)
        sorted->put_OwnsTable(smart_ptr<I_Table>(mResultTable.get()));
    mCursor = environment.mCursor;
}

smart_ptr<I_DatabaseEx> Node_Show::ResolveDatabase(const SqlEnvironment& environment, const String& name)
{
    if (name.isEmpty())
        return smart_ptr<I_DatabaseEx>(environment.mDatabase);
    const smart_ptr<I_Database> found = get_Database(name.c_str());
    // A database that is open but does not offer I_DatabaseEx ends in the same error as a name
    // that is not open.
    I_DatabaseEx* engine = found ? static_cast<I_DatabaseEx*>(found->QueryInterface(IID_I_DatabaseEx)) : nullptr;
    if (engine == nullptr)
        throw xDBError(kErrDbNotFound, name.c_str());
    return smart_ptr<I_DatabaseEx>(engine);
}

Database_imp& Node_Show::Engine(const smart_ptr<I_DatabaseEx>& database)
{
    // The cast also yields null for a null pointer, so a missing database raises the internal
    // error too.
    Database_imp* engine = dynamic_cast<Database_imp*>(database.get());
    if (engine == nullptr)
        throw xInternalError(kErrInternalFunc, "Node_Show::Engine");
    return *engine;
}

smart_ptr<I_Value> Node_Show::AddVarCharColumn(const char* name)
{
    return Writable(CreateVarCharField(smart_ptr<I_Table>(mResultTable.get()), String(name), kFreeTextLength, 0,
                                       String()));
}

smart_ptr<I_Value> Node_Show::AddTextColumn(const char* name)
{
    return Writable(
        CreateTextField(smart_ptr<I_Table>(mResultTable.get()), String(name), kTextSegment, 0, String()));
}

smart_ptr<I_Value> Node_Show::AddStringColumn(const char* name, uint32_t length)
{
    // Length 0 goes through the general field creation, where the type's own default length
    // applies.
    if (length == 0)
        return AddColumn(name, kTypeString);
    return Writable(CreateStringField(smart_ptr<I_Table>(mResultTable.get()), String(name), length, 0, String()));
}

smart_ptr<I_Value> Node_Show::AddColumn(const char* name, uint32_t type)
{
    return Writable(mResultTable->CreateField(String(name), type, 0, nullptr));
}

void Node_Show::BlankRow()
{
    mResultTable->SetBlank(kBlankRow);
}

void Node_Show::AddRow()
{
    mResultTable->AddRecord();
}

} // namespace zsql
} // namespace qmx
