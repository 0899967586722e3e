/*
 * Joins the tables named by a list of pairs into rows of record ids and wraps those rows in a
 * result table with cloned fields. Build must run first: it fills mStorage step by step and then
 * brings its columns into the order of mTables. CreateTableFromJoinResult comes after it and has
 * nothing to wrap until the storage exists. mTables ties the two halves together, since the same
 * position numbers a storage column and tags the fields cloned from that table. mPlaner stays null
 * for a single pair of plain tables, and the field cloning reads that too.
 */
#include "engine/search/joins/Join.h"

#include <vector>

#include "base/io/I_Property.h"
#include "base/object/I_Database.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/SchemaNames.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseObjects.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/search/joins/JoinOperand.h"
#include "engine/search/joins/JoinPair.h"
#include "engine/search/joins/Join_Builder_2.h"
#include "engine/search/joins/Join_Builder_3.h"
#include "engine/search/joins/Join_Builder_Nested.h"
#include "engine/search/joins/Join_Planer.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kStorageKindJoin = 5;
constexpr uint16_t kFlagNullable = 0x0001;

} // namespace

// ---- qmx::Join

smart_ptr<I_Table> Join(const smart_ptr<JoinPairArray>& pairs, const smart_ptr<JoinFieldArray>& fields,
                        const smart_ptr<JoinTableArray>& tables, const smart_ptr<Node_Explain>& explain)
{
    smart_ptr<Node_Explain> entry;
    if (explain)
    {
        entry = explain->MakeNewChild();
        // The clock starts before the build and stops after the table is made, so the time covers
        // planning, joining, sorting and field cloning.
        entry->mStartTime = GetMiliseconds();
    }
    const smart_ptr<Join_Builder> builder(new Join_Builder(pairs, tables));
    builder->Build(entry);
    const smart_ptr<I_Table> result = builder->CreateTableFromJoinResult(fields);
    if (entry)
    {
        entry->mEndTime = GetMiliseconds();
        entry->mAction = u"Joins";
        entry->mRows = result ? result->get_RecordCount() : 0;
        entry->mRowsShown = true;
    }
    return result;
}

smart_ptr<I_Table> Join(const smart_ptr<JoinPair>& pair, const smart_ptr<JoinFieldArray>& fields,
                        const smart_ptr<JoinTableArray>& tables, const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<JoinPairArray> pairs(new JoinPairArray(1, false));
    pairs->AddItem(pair);
    return Join(pairs, fields, tables, explain);
}

// ---- qmx::Join_Builder

Join_Builder::Join_Builder(const smart_ptr<JoinPairArray>& pairs, const smart_ptr<JoinTableArray>& tables)
    : mPairs(pairs), mTables(tables)
{
}

Join_Builder::~Join_Builder() = default;

const INTERFACE_ITEM* Join_Builder::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void Join_Builder::Build(const smart_ptr<Node_Explain>& explain)
{
    if (!mPairs || mPairs->get_Count() == 0)
        return;
    // Without an order from the caller the columns still follow the order the
    // fields are tagged by, whatever order the plan brought the tables in.
    if (!mTables)
        StoreOriginalTableOrder();
    // The short way takes only a lone pair of plain tables. A lone pair whose right side is a
    // nested join goes through the planner as well, since BuildUsingPlan is where the nested
    // builder is chosen.
    if (mPairs->get_Count() == 1 && !mPairs->get_ItemAt(1)->get_Right()->get_NestedPairs())
        Build_2(mPairs->get_ItemAt(1), explain);
    else
        Build_N(explain);
    Sort_JoinArray();
}

void Join_Builder::StoreOriginalTableOrder()
{
    // Pairs (A, B) and (B, C) give A, B, C, because AppendTablesTo skips B the second time. A
    // table listed twice would be refused by Sort_JoinArray.
    mTables = new JoinTableArray(10, false);
    for (uint32_t i = 1; i <= mPairs->get_Count(); ++i)
    {
        const JoinPair& pair = *mPairs->get_ItemAt(i);
        pair.get_Left()->AppendTablesTo(*mTables);
        pair.get_Right()->AppendTablesTo(*mTables);
    }
}

void Join_Builder::Build_2(const smart_ptr<JoinPair>& pair, const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Join_Builder_2> builder(new Join_Builder_2(pair));
    builder->Build(explain);
    mStorage = builder->get_Storage();
}

void Join_Builder::Build_N(const smart_ptr<Node_Explain>& explain)
{
    // Kept as a member beyond the planning, because CloneFieldsFromTable asks it later whether the
    // join was inner only.
    mPlaner = new Join_Planer(this);
    mPlaner->BuildPlan();
    if (mPlaner->get_Plan()->get_Count() == 0)
        mStorage = nullptr;
    else
        BuildUsingPlan(explain);
}

void Join_Builder::BuildUsingPlan(const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<JoinPairArray>& plan = mPlaner->get_Plan();
    // Each step after the first extends the rows the earlier steps left in mStorage and puts its
    // own result there, so the plan must run in order.
    for (uint32_t i = 1; i <= plan->get_Count(); ++i)
    {
        const smart_ptr<JoinPair>& pair = plan->get_ItemAt(i);
        if (pair->get_Right()->get_NestedPairs())
        {
            const smart_ptr<Join_Builder_Nested> builder(new Join_Builder_Nested(mStorage, pair));
            builder->Build(explain);
            mStorage = builder->get_Storage();
        }
        else if (i == 1)
        {
            Build_2(pair, explain);
        }
        else
        {
            const smart_ptr<Join_Builder_3> builder(new Join_Builder_3(mStorage, pair));
            builder->Build(explain);
            mStorage = builder->get_Storage();
        }
    }
}

void Join_Builder::Sort_JoinArray()
{
    if (!mStorage || !mTables || mTables->get_Count() == 0)
        return;
    const uint32_t columns = mStorage->get_ColumnCount();
    // Each column must come from exactly one table of the order: the rows are
    // rewritten through this map, and the fields are tagged by the order.
    std::vector<uint32_t> map(columns);
    std::vector<bool> taken(columns + 1, false);
    bool identity = true;
    for (uint32_t i = 1; i <= columns; ++i)
    {
        // Past the end of the order the lookup counts as 0, so an order with too few tables is
        // refused here. A table that was not joined and a table named twice fail the same test.
        const uint32_t column = i <= mTables->get_Count() ? mStorage->FindIndex(mTables->get_ItemAt(i)) : 0;
        if (column == 0 || column > columns || taken[column])
            throw xInternalError(kErrInvalidParameter, "Join_Builder::Sort_JoinArray (table order)");
        taken[column] = true;
        // Storage columns B, C, A under the order A, B, C give the map 3, 1, 2, so a row 7, 9, 4
        // is rewritten as 4, 7, 9.
        map[i - 1] = column;
        identity = identity && column == i;
    }
    // The loop looks at no more entries than there are columns, so surplus tables in the order
    // show up only in this count.
    if (mTables->get_Count() != columns)
        throw xInternalError(kErrInvalidParameter, "Join_Builder::Sort_JoinArray (table order)");
    if (identity)
        return;
    const uint32_t rows = mStorage->get_RecordCount();
    std::vector<uint32_t> read(columns);
    // Permuting within one buffer would overwrite ids that later columns still have to take.
    std::vector<uint32_t> sorted(columns);
    if (rows != 0 && mStorage->First() != 0)
    {
        for (uint32_t row = 1; row <= rows; ++row)
        {
            mStorage->Read(read.data());
            for (uint32_t i = 0; i < columns; ++i)
                sorted[i] = read[map[i] - 1];
            // Update addresses the row by number while Read takes no row number and relies on
            // First and Next, so the two must advance together.
            mStorage->Update(row, sorted.data());
            mStorage->Next();
        }
    }
    // The storage is told the new order only once its rows match it; on the identity return above
    // the two orders agree already.
    mStorage->put_OriginalTablesOrder(mTables);
}

// ---- The result table

smart_ptr<I_Table> Join_Builder::CreateTableFromJoinResult(const smart_ptr<JoinFieldArray>& fields)
{
    if (!mResultTable)
        CreateJoinTable();
    CloneFields(fields);
    return smart_ptr<I_Table>(mResultTable.get());
}

smart_ptr<I_Table> Join_Builder::CreateTableFromJoinResultNoFields()
{
    CreateJoinTable();
    return smart_ptr<I_Table>(mResultTable.get());
}

void Join_Builder::CreateJoinTable()
{
    if (!mStorage)
        return;
    const smart_ptr<I_TableEx>& table = mPairs->get_ItemAt(1)->get_Left()->get_Table();
    const smart_ptr<I_DatabaseEx> databaseEx = table ? table->get_DatabaseEx() : smart_ptr<I_DatabaseEx>();
    // A null databaseEx also casts to null, so one test covers a missing table, a missing database
    // and a database that does not offer I_DatabaseObjects.
    I_DatabaseObjects* database = dynamic_cast<I_DatabaseObjects*>(databaseEx.get());
    if (!database)
        return;
    const int32_t id = database->PeekNextTableID(true);
    const String name = ChooseUniqueTmpTableName(databaseEx, -id);
    mResultTable = database->CreateTableEx(name, kTblResultTable, kStorage_Default, kStorageKindJoin);
}

void Join_Builder::CloneFields(const smart_ptr<JoinFieldArray>& fields)
{
    if (!mResultTable)
        return;
    mResultTable->put_Storage(smart_ptr<I_TableStorage>(mStorage.get()));
    // Sort_JoinArray has made storage column i the one of the i-th table, so i is the right tag
    // for that table's fields. A table listed under two aliases is visited once for each, with a
    // different tag.
    for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
        CloneFieldsFromTable(mResultTable, mTables->get_ItemAt(i)->get_Table(), i, fields);
}

void Join_Builder::CloneFieldsFromTable(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<I_TableEx>& table,
                                        uint32_t column, const smart_ptr<JoinFieldArray>& fields)
{
    const I_Record* record = table ? table->get_Record() : nullptr;
    if (!record)
        return;
    // A join of one pair, or a join with an outer pair, can leave a column without a
    // record: its clones must be able to hold NULL.
    const bool makeNullable = !mPlaner || !mPlaner->OnlyInnerJoin();
    const uint16_t count = record->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = record->get_Field(i);
        if (!field || (fields && fields->FindIndex(smart_ptr<I_Field>(field.get())) == 0))
            continue;
        Field_Imp* clone = CloneField(smart_ptr<const I_Field>(field.get()), smart_ptr<I_Table>(joinTable.get()));
        const smart_ptr<I_FieldEx> held(clone);
        clone->put_JoinColumnIndex(column);
        if (makeNullable && !clone->get_Nullable())
        {
            const smart_ptr<I_FldStorage> storage = clone->get_Storage();
            // The clone's other flags are carried over and only the nullable bit is added: 0x0010
            // becomes 0x0011.
            const uint16_t flags = storage ? storage->get_Flags() : 0;
            clone->MakeValue(clone->get_Type(), static_cast<uint16_t>(flags | kFlagNullable), clone->get_Properties());
        }
    }
}

} // namespace qmx
