/*
 * Decides whether a table node takes part in the current output and prints its element once for
 * each selected record. DecideActivity leaves behind the join column and join storage that
 * ToStream, RowCount and OriginalRecID work from, so Preprocess has to come before ToStream.
 * PrintRecord moves the environment, translates its position into a RecID of the node's own table
 * and tests limit and filter before the element is written. A nested join node can push the row
 * loop ahead through the join position.
 */
#include "engine/exchange/XNode_Element_Table.h"

#include <algorithm>

#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/exchange/IndirectTable.h"
#include "engine/exchange/XEnvironment.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/schema/tables/TableStorage_Join.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/schema/tables/Table_Join.h"

namespace qmx
{

XNode_Element_Table::XNode_Element_Table(I_XNode* parent, const String& name, const smart_ptr<I_TableEx>& table)
    : XNode_Element(parent, name, nullptr), mTable(table)
{
}

XNode_Element_Table::~XNode_Element_Table() = default;

void XNode_Element_Table::AddLimitField(const smart_ptr<I_FieldEx>& field, const UChar* value)
{
    if (!field || !value)
        return;
    const smart_ptr<I_Value> fieldValue = field->get_Value();
    if (!fieldValue)
        return;
    // There is one limit per node, so a later call replaces an earlier one. Two values are cloned
    // from the field's own value: mLimitValue holds the converted text, while mLimitWork is
    // scratch space refilled for each record, which lets the comparison run on the field's type
    // instead of on text.
    mLimitExpression = ENode_Field::Factory(nullptr, field, kTriggerRef_None);
    mLimitValue = fieldValue->Clone(false);
    mLimitValue->put_String(String(value));
    mLimitWork = fieldValue->Clone(false);
}

void XNode_Element_Table::AddFilter(const UChar* condition)
{
    if (!condition)
        return;
    mFilter = CreateMethod_SQL(smart_ptr<I_Table>(mTable), condition);
    mFilterResult = smart_ptr<I_Value>(CreateValueBoolean(true));
}

void XNode_Element_Table::DecideActivity(const XEnvironment& environment)
{
    // The outcome of an earlier run is cleared first, so the early returns below leave the node
    // inactive and without a stale join column.
    put_IsActive(false);
    mOverResult = false;
    mJoinColumnIndex = 0;
    mJoinStorage = nullptr;
    const smart_ptr<I_TableEx>& table = environment.get_Table();
    if (!table || !mTable)
        return;
    if (table == mTable)
    {
        put_IsActive(true);
        return;
    }
    const smart_ptr<Table_Indirect> indirect = GetIndirectTable(table);
    if (!indirect)
        return;
    if (indirect->get_OriginalTable() == mTable)
    {
        mOverResult = true;
        put_IsActive(true);
        return;
    }
    const auto* join = dynamic_cast<const Table_Join*>(indirect->get_OriginalTable().get());
    const smart_ptr<TableStorage_Join> storage = join ? join->get_JoinStorage() : nullptr;
    if (!storage)
        return;
    // Columns count from 1, which keeps 0 free to mean that the node has no join column. The first
    // match wins, so a table joined twice is resolved to its leftmost column.
    for (uint32_t column = 1; column <= storage->get_OriginalTablesCount(); ++column)
    {
        const smart_ptr<TableOrAlias> joined = storage->get_OriginalTable(column);
        if (joined && joined->get_Table() == mTable)
        {
            mJoinColumnIndex = column;
            mJoinStorage = storage;
            mOverResult = true;
            put_IsActive(true);
            return;
        }
    }
}

void XNode_Element_Table::Preprocess(XEnvironment& environment)
{
    DecideActivity(environment);
    XNode_Element::Preprocess(environment);
}

void XNode_Element_Table::Finalize()
{
    XNode_Element::Finalize();
    put_IsActive(false);
    mOverResult = false;
    mJoinColumnIndex = 0;
    mJoinStorage = nullptr;
    mCurrentJoinPosition = 0;
}

void XNode_Element_Table::ToStream(I_OStream& stream, XEnvironment& environment)
{
    const smart_ptr<I_TableEx>& table = environment.get_Table();
    if (!get_IsActive() || !table)
        return;
    if (!mOverResult)
    {
        const smart_ptr<BitSet> records = table->SelectAllRecords();
        const smart_ptr<SetIterator> iterator = records ? records->get_Iterator() : nullptr;
        if (!iterator)
            return;
        for (bool more = iterator->First(); more; more = iterator->Next())
            PrintRecord(stream, environment, **iterator);
        return;
    }
    const uint32_t count = RowCount(*table);
    mCurrentJoinPosition = 0;
    // If a child printed rows 3 to 5 it hands on 6; row is set to 5 and the loop's increment
    // continues at 6. The position is cleared after each record so that a value left by one row
    // cannot move a later one.
    for (uint32_t row = 1; row <= count; ++row)
    {
        PrintRecord(stream, environment, row);
        // A joined child printed the rows up to the one before this position.
        if (mCurrentJoinPosition > row + 1)
            row = mCurrentJoinPosition - 1;
        mCurrentJoinPosition = 0;
    }
}

uint32_t XNode_Element_Table::OriginalRecID(const XEnvironment& environment) const
{
    // Rows and join columns count from 1 here and from 0 in the storage: row 4 with join column 2
    // is read as (3, 1).
    if (mJoinStorage)
        return mJoinStorage->GetRowColumn(environment.get_CurrentRecord() - 1, mJoinColumnIndex - 1);
    return environment.get_Table()->get_RecID();
}

uint32_t XNode_Element_Table::RowCount(const I_TableEx& table) const
{
    const uint32_t count = table.get_RecordCount();
    return mJoinStorage ? std::min(count, mJoinStorage->get_RecordCount()) : count;
}

bool XNode_Element_Table::IsSelected(uint32_t recId)
{
    if (mLimitExpression)
    {
        // The limit is tested before the filter, so the SQL condition is not evaluated for records
        // the limit already excludes. A null filter result counts as not selected.
        AssignToValue(mLimitWork, mLimitExpression, recId);
        if (mLimitWork->Compare(*mLimitValue, kCompareCollate) != 0)
            return false;
    }
    if (mFilter)
    {
        mFilter->Evaluate(recId, mFilterResult);
        if (mFilterResult->get_IsNull() || !mFilterResult->get_Boolean())
            return false;
    }
    return true;
}

void XNode_Element_Table::PrintRecord(I_OStream& stream, XEnvironment& environment, uint32_t record)
{
    // The move has to come first, because OriginalRecID reads the environment's current record.
    environment.MoveTo(record);
    if (IsSelected(OriginalRecID(environment)))
        XNode_Element::ToStream(stream, environment);
}

} // namespace qmx
