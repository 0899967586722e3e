// Doubles for select-list and query tests:
// - SelectTestTable: a FakeTableEx whose record holds, for a stored table, "RecID"
//   (type 28) and "OID" (type 29) first and then the user fields in order, for a
//   result table (storage of table kind 3) the user fields only. get_FieldCount and
//   get_Field(position) number the user fields, calculated ones included; every
//   field answers get_ColumnIndex with its record position and get_IsMethod.
// - FakeResultColumns: a result table that records the columns appended to it.
// - FakeCursorOnValues: the values-cursor maker; its cursor has one record and one
//   field per expression of the row, named "Column<i>", of the expression's type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/object/Array.h"
#include "base/values/TypeCodes.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/frontend/I_ResultColumns.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"

namespace qmx
{
namespace test
{

class SelectTestField : public FakeFieldEx
{
public:
    SelectTestField(const String& name, uint32_t type, I_Table* table, uint16_t columnIndex, bool isMethod);

    uint16_t get_ColumnIndex() const override { return mColumnIndex; }
    bool get_IsMethod() const override { return mIsMethod; }

private:
    uint16_t mColumnIndex;
    bool mIsMethod;
};

class SelectTestTable : public FakeTableEx
{
public:
    SelectTestTable(const UChar* name, bool resultTable);
    ~SelectTestTable() override;

    // A user field, of type Long unless given,, appended to the record.
    smart_ptr<I_FieldEx> AddColumn(const char* name, bool isMethod = false, uint32_t type = kTypeLong);

    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mUserFields.get_Count()); }
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    using FakeTableEx::get_Field;
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }
    I_Record* get_Record() const override { return mRecord.get(); }

private:
    ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> mUserFields{4, true};
    smart_ptr<I_Record> mRecord;
    smart_ptr<I_TableStorage> mStorage;
};

class FakeResultColumns : public zsql::I_ResultColumns
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Column
    {
        std::string name;
        I_Field* field; // null for a calculated column
        uint32_t joinColumn;
    };

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mColumns.size()); }
    void AppendField(const smart_ptr<I_Field>& field, const String* name, uint32_t joinColumn) override;
    void AppendField(const smart_ptr<I_ENode>& expression, const String& name) override;

    const std::vector<Column>& get_Columns() const { return mColumns; }
    std::vector<std::string> get_Names() const;

private:
    std::vector<Column> mColumns;
};

class FakeCursorOnValues : public zsql::I_CursorOnValuesMaker
{
public:
    smart_ptr<zsql::I_Cursor> MakeCursorOnValues(zsql::I_SqlDatabaseEx* database,
                                                 const smart_ptr<zsql::ValueRows>& rows,
                                                 const smart_ptr<ArrayOfPtrs<String*>>& names) override;
    // The rows of the last call.
    smart_ptr<zsql::ValueRows> mRows;
};

} // namespace test
} // namespace qmx
