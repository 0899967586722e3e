#include "engine/sql/frontend/CursorOnValues.h"

#include <string>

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

// The engine's own maker: the rows evaluated into a RAM result table of the
// statement's database, which the cursor drops when it goes. The columns take the
// types of the first row's values (a NULL constant: a Long), all nullable; a text
// column is as long as the longest of its values.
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
        const smart_ptr<I_Table> made = base->CreateTable(String(), kTblResultTable, kStorage_RAM, 1);
        const smart_ptr<I_TableEx> table(dynamic_cast<I_TableEx*>(made.get()));
        if (!table)
            throw xInternalError(kErrInternalFunc, "CursorOnValues");
        try
        {
            const smart_ptr<ValueRow> first = rowCount > 0 ? rows->get_ItemAt(1) : nullptr;
            const uint32_t columns = first ? first->get_Count() : 0;
            for (uint32_t c = 1; c <= columns; ++c)
                MakeColumn(*table, *rows, c, names);
            for (uint32_t r = 1; r <= rowCount; ++r)
            {
                const smart_ptr<ValueRow>& row = rows->get_ItemAt(r);
                table->SetBlank(kWriteAccess);
                for (uint32_t c = 1; c <= columns && c <= row->get_Count(); ++c)
                    if (const smart_ptr<I_ENode>& expression = row->get_ItemAt(c))
                        StoreValue(*table->get_Field(static_cast<uint16_t>(c)), expression);
                table->AddRecord();
            }
            const smart_ptr<Cursor> cursor(new Cursor(smart_ptr<I_SqlDatabaseEx>(database), table, kValuesLocation,
                                                      kValuesLock, kValuesDirection));
            cursor->put_OwnsTable(made);
            return smart_ptr<I_Cursor>(cursor.get());
        }
        catch (...)
        {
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

    static void MakeColumn(I_TableEx& table, const ValueRows& rows, uint32_t column,
                           const smart_ptr<ArrayOfPtrs<String*>>& names)
    {
        uint16_t flags = 0;
        int32_t length = 0;
        uint32_t type = rows.get_ItemAt(1)->get_ItemAt(column)->DefineFieldParameters(flags, length);
        if (type == kTypeEmpty)
            type = kTypeLong;
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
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
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(length > 0 ? length : 1))));
        }
        const String name = names && column <= names->get_Count() && names->get_ItemAt(column)
                                ? *names->get_ItemAt(column)
                                : String(("No_name" + std::to_string(column)).c_str());
        table.CreateField(name, type, static_cast<uint16_t>(flags | kNullable),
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
