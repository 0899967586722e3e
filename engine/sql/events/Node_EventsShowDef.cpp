/*
 * Lists the events of one database as a result set. PreprocessSql resolves the link, tables and
 * columns that CreateResult needs, so it has to run first. CreateResult finds the database's row,
 * adds the result columns and walks the linked event rows, calling FillRecord for each. The stored
 * columns and the result values are both indexed by EEventColumn, and CopyOf picks the kind for
 * both, so the switch that creates a column and the one that copies it must agree.
 */
#include "engine/sql/events/Node_EventsShowDef.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrDbNotFound = 0x51504; // ERR_DB_NOT_FOUND

constexpr uint32_t kTypeBoolean = 2;
constexpr uint32_t kTypeUShort = 5;
constexpr uint32_t kTypeDateTime = 18;
constexpr uint32_t kUnitWordLength = 20;

// Indexed by the stored unit code, so the order must not change: code 4 reads "Day".
const char* const kUnitWords[] = {"Unknown", "Year", "Month", "Week", "Day", "Hour", "Minute", "Second"};

// One kind for each way FillRecord moves a value. kLong serves the two Booleans as well as the
// 16-bit count.
enum class Copy
{
    kText,
    kLong,
    kDateTime,
    kUnit,
};

// How each column is made in the result and copied into it, in column order.
Copy CopyOf(uint32_t column)
{
    switch (column)
    {
    case kEventCol_Name:
    case kEventCol_Action:
    case kEventCol_Comment:
        return Copy::kText;
    case kEventCol_Enabled:
    case kEventCol_PreserveOnCompletion:
    case kEventCol_IntervalValue:
        return Copy::kLong;
    case kEventCol_IntervalUnit:
        return Copy::kUnit;
    // The six date-time columns land here. A column newly added to EEventColumn would too, unless
    // it gets its own case.
    default:
        return Copy::kDateTime;
    }
}

} // namespace

Node_EventsShowDef::Node_EventsShowDef(const std::string& database) : mDatabase(database) {}

Node_EventsShowDef::~Node_EventsShowDef() = default;

const char* Node_EventsShowDef::UnitWord(uint16_t code)
{
    // The bound follows the array's size: 7 gives "Second", 8 gives an empty text instead of a
    // read past the end.
    return code < sizeof(kUnitWords) / sizeof(kUnitWords[0]) ? kUnitWords[code] : "";
}

void Node_EventsShowDef::PreprocessSql(SqlEnvironment& environment)
{
    mLink = RequireLink(environment, kEventLinkName);
    mDatabaseTable = RequireTable(environment, kDatabaseTableName);
    mDatabaseName = RequireField(*mDatabaseTable, "name");
    // Only the search value is lowered: "Sales" is looked up as "sales", while mDatabase keeps the
    // spelling for the error and the dump.
    String lowered = toString(mDatabase);
    lowered.toLower();
    mDatabaseSearch = SearchValue(*mDatabaseName, lowered);
    mEvents = RequireTable(environment, kEventTableName);
    for (uint32_t column = 0; column < kEventColumnCount; ++column)
        mColumns[column] = RequireField(*mEvents, EventColumnName(static_cast<EEventColumn>(column)));
}

void Node_EventsShowDef::CreateResult(SqlEnvironment&)
{
    // Row 0 means not found. The check comes before any column is added, so an unknown database
    // throws with the result untouched.
    const uint32_t databaseRow = mDatabaseName->FindSingleValue(mDatabaseSearch, nullptr, static_cast<ESearch>(0));
    if (databaseRow == 0)
        throw xDBError(kErrDbNotFound, toString(mDatabase).c_str());

    for (uint32_t column = 0; column < kEventColumnCount; ++column)
    {
        const char* name = EventColumnName(static_cast<EEventColumn>(column));
        switch (CopyOf(column))
        {
        case Copy::kText:
            mResult[column] = AddVarCharColumn(name);
            break;
        case Copy::kLong:
            // The only place where the two sorts of kLong column differ: the count becomes a
            // UShort, the flags Booleans.
            mResult[column] = AddColumn(name, column == kEventCol_IntervalValue ? kTypeUShort : kTypeBoolean);
            break;
        case Copy::kDateTime:
            mResult[column] = AddColumn(name, kTypeDateTime);
            break;
        case Copy::kUnit:
            mResult[column] = AddStringColumn(name, kUnitWordLength);
            break;
        }
    }

    const smart_ptr<ArraySet> rows =
        mLink->FindLinked(databaseRow, smart_ptr<const I_Table>(mDatabaseTable.get()),
                          smart_ptr<const I_Table>(mEvents.get()), static_cast<ERecursionDirection>(0));
    // Without a set of linked rows the result keeps its columns and has no records.
    if (!rows)
        return;
    const smart_ptr<SetIterator> iterator = rows->get_Iterator();
    for (uint32_t row = iterator->FirstItem(); row != 0; row = iterator->NextItem())
    {
        // The order matters: the event row must be current before FillRecord reads its columns,
        // and AddRow comes last because it adds what FillRecord has put into the blanked result
        // row.
        mEvents->put_RecID(row);
        BlankRow();
        FillRecord();
        AddRow();
    }
}

void Node_EventsShowDef::FillRecord()
{
    for (uint32_t column = 0; column < kEventColumnCount; ++column)
    {
        const smart_ptr<I_Value> stored = mColumns[column]->get_Value();
        I_Value& result = *mResult[column];
        switch (CopyOf(column))
        {
        case Copy::kText:
            result.put_String(stored->get_String(-1));
            break;
        case Copy::kLong:
            result.put_Long(stored->get_Long());
            break;
        case Copy::kDateTime:
            result.put_LLong(stored->get_LLong());
            break;
        case Copy::kUnit:
            // The code is replaced by its word, for example 5 by "Hour"; the words all fit the 20
            // characters the column was made with.
            result.put_String(String(UnitWord(stored->get_UShort())));
            break;
        }
    }
}

void Node_EventsShowDef::Dump(I_OStream& stream)
{
    print(stream, "Show Events");
    stream.IndentRight();
    print(stream, "From DB name:");
    print(stream, mDatabase.c_str());
    stream.IndentLeft();
}

smart_ptr<Node_QueryExpr> make_events_show(const std::string& database)
{
    return smart_ptr<Node_QueryExpr>(new Node_EventsShowDef(database));
}

} // namespace zsql
} // namespace qmx
