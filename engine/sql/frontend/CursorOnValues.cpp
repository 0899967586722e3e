#include "engine/sql/frontend/CursorOnValues.h"

#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/AssignToValue.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalFunc = 0x99515;
constexpr auto kWriteAccess = static_cast<EValueAccess>(2);
constexpr uint16_t kNullable = 0x0001;
constexpr auto kValuesLocation = static_cast<ECursorLocation>(1);
constexpr auto kValuesLock = static_cast<ELockType>(1);
constexpr auto kValuesDirection = static_cast<ECursorDirection>(2);

// One column of a values table: its type, flags, text length (0 for no text) and
// name.
struct ValuesColumn
{
    uint32_t type;
    uint16_t flags;
    uint32_t length;
    String name;
};

// The columns' description that a kept table must match to be taken again.
std::string DescribeColumns(const std::vector<ValuesColumn>& columns)
{
    std::string text;
    for (const ValuesColumn& column : columns)
    {
        text += std::to_string(column.type) + ' ' + std::to_string(column.flags) + ' ' +
                std::to_string(column.length) + ' ';
        for (const UChar* unit = column.name.c_str(); unit && *unit; ++unit)
            text += std::to_string(*unit) + ',';
        text += ';';
    }
    return text;
}

// A values cursor of one row: when it goes, its table is kept by the SQL database
// for the next one of the same columns instead of being dropped, so that SELECT 1
// and its kind do not make and drop a table each time.
class OneRowValuesCursor : public Cursor
{
public:
    OneRowValuesCursor(SqlDatabase& database, const smart_ptr<I_TableEx>& table, std::string columns, bool listed)
        : Cursor(smart_ptr<I_SqlDatabaseEx>(&database), table, kValuesLocation, kValuesLock, kValuesDirection),
          mValues(table), mColumns(std::move(columns)), mListed(listed)
    {
    }
    ~OneRowValuesCursor() override
    {
        // Without a database, its closing dropped the table.
        SqlDatabase* database = dynamic_cast<SqlDatabase*>(get_SqlDatabase());
        if (!database)
            return;
        try
        {
            database->KeepValuesTable(mValues, mColumns, mListed);
        }
        catch (const xException&)
        {
            // A table that cannot be kept nor dropped stays listed, as a dropped
            // one that failed would.
        }
    }

private:
    smart_ptr<I_TableEx> mValues;
    std::string mColumns;
    bool mListed;
};

// The engine's own maker: the rows evaluated into a RAM result table of the
// statement's database, which the cursor drops when it goes (a one-row cursor's
// table is kept for reuse instead). The columns take the types of the first row's
// values (a NULL constant: a Long), all nullable; a text column is as long as the
// longest of its values.
class ValuesCursorMaker : public I_CursorOnValuesMaker
{
public:
    smart_ptr<I_Cursor> MakeCursorOnValues(I_SqlDatabaseEx* database, const smart_ptr<ValueRows>& rows,
                                           const smart_ptr<ArrayOfPtrs<String*>>& names) override
    {
        I_Database* base = dynamic_cast<I_Database*>(database);
        if (!base)
            throw xInternalError(kErrInternalFunc, "CursorOnValues");
        const uint32_t rowCount = rows ? rows->get_Count() : 0;
        const smart_ptr<ValueRow> first = rowCount > 0 ? rows->get_ItemAt(1) : nullptr;
        const uint32_t columnCount = first ? first->get_Count() : 0;
        std::vector<ValuesColumn> columns;
        for (uint32_t c = 1; c <= columnCount; ++c)
            columns.push_back(DefineColumn(*rows, c, names));
        SqlDatabase* keeper = rowCount == 1 ? dynamic_cast<SqlDatabase*>(database) : nullptr;
        const std::string described = keeper ? DescribeColumns(columns) : std::string();
        smart_ptr<I_TableEx> table = keeper ? keeper->TakeValuesTable(described) : smart_ptr<I_TableEx>();
        const bool kept = table != nullptr;
        smart_ptr<I_Table> made(table.get());
        if (!kept)
        {
            made = base->CreateTable(String(), kTblResultTable, kStorage_RAM, 1);
            table = smart_ptr<I_TableEx>(dynamic_cast<I_TableEx*>(made.get()));
            if (!table)
                throw xInternalError(kErrInternalFunc, "CursorOnValues");
        }
        try
        {
            if (!kept)
                for (const ValuesColumn& column : columns)
                    MakeColumn(*table, column);
            for (uint32_t r = 1; r <= rowCount; ++r)
            {
                const smart_ptr<ValueRow>& row = rows->get_ItemAt(r);
                table->SetBlank(kWriteAccess);
                for (uint32_t c = 1; c <= columnCount && c <= row->get_Count(); ++c)
                    if (const smart_ptr<I_ENode>& expression = row->get_ItemAt(c))
                        StoreValue(*table->get_Field(static_cast<uint16_t>(c)), expression);
                table->AddRecord();
            }
            if (keeper)
                return smart_ptr<I_Cursor>(new OneRowValuesCursor(*keeper, table, described, !kept));
            const smart_ptr<Cursor> cursor(new Cursor(smart_ptr<I_SqlDatabaseEx>(database), table, kValuesLocation,
                                                      kValuesLock, kValuesDirection));
            cursor->put_OwnsTable(made);
            return smart_ptr<I_Cursor>(cursor.get());
        }
        catch (...)
        {
            if (kept)
                keeper->KeepValuesTable(table, described, false);
            else
                base->DropTable(made);
            throw;
        }
    }

private:
    // A node without a value object of its own (a scalar subquery, a user keyword) is
    // evaluated into a copy of the column's value; its errors pass on.
    static void StoreValue(I_Field& field, const smart_ptr<I_ENode>& expression)
    {
        smart_ptr<I_Value> value = expression->toValue();
        if (!value)
        {
            value = field.get_Value()->Clone(false);
            AssignToValue(value, expression, 0);
        }
        field.put_Value(smart_ptr<const I_Value>(value.get()));
    }

    static ValuesColumn DefineColumn(const ValueRows& rows, uint32_t column,
                                     const smart_ptr<ArrayOfPtrs<String*>>& names)
    {
        uint16_t flags = 0;
        int32_t length = 0;
        uint32_t type = rows.get_ItemAt(1)->get_ItemAt(column)->DefineFieldParameters(flags, length);
        if (type == kTypeEmpty)
            type = kTypeLong;
        uint32_t textLength = 0;
        if (type == kTypeString || type == kTypeVarChar)
        {
            for (uint32_t r = 2; r <= rows.get_Count(); ++r)
            {
                uint16_t ignored = 0;
                int32_t other = 0;
                if (const smart_ptr<I_ENode>& expression = rows.get_ItemAt(r)->get_ItemAt(column))
                    expression->DefineFieldParameters(ignored, other);
                length = other > length ? other : length;
            }
            textLength = static_cast<uint32_t>(length > 0 ? length : 1);
        }
        const String name = names && column <= names->get_Count() && names->get_ItemAt(column)
                                ? *names->get_ItemAt(column)
                                : String(("No_name" + std::to_string(column)).c_str());
        return {type, static_cast<uint16_t>(flags | kNullable), textLength, name};
    }

    static void MakeColumn(I_TableEx& table, const ValuesColumn& column)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        if (column.length != 0)
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(column.length)));
        table.CreateField(column.name, column.type, column.flags,
                          smart_ptr<const I_PropertyContainer>(properties.get()));
    }
};

} // namespace

smart_ptr<I_Cursor> MakeCursorOnValues(SqlEnvironment& environment, const smart_ptr<ValueRows>& rows)
{
    if (environment.mCursorOnValuesMaker)
        return environment.mCursorOnValuesMaker->MakeCursorOnValues(environment.mSqlDatabase, rows, nullptr);
    if (!environment.mSqlDatabase)
        throw xInternalError(kErrInternalFunc, "CursorOnValues");
    static ValuesCursorMaker sEngineMaker;
    return sEngineMaker.MakeCursorOnValues(environment.mSqlDatabase, rows, nullptr);
}

} // namespace zsql
} // namespace qmx
