/*
 * Builds tables, result columns and a values cursor in memory, enough for code that resolves
 * columns by position. The SelectTestTable constructor makes the record and the storage, and
 * AddColumn then adds user fields to the record, to the table's own list and to the base class.
 * Record positions and user field positions therefore differ in a stored table. The result columns
 * and the cursor maker keep what they were given, for the test to inspect afterwards.
 */
#include "tests/support/SelectTestTable.h"

#include "base/object/Enumerations.h"
#include "base/text/TextRoutines.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "tests/support/TableStorageStubs.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

namespace
{

// A record that can take fields at its end and give them back by position. The other operations go
// to UnexpectedCall, which must not return, as the methods with a result have no return statement
// after it.
class SelectTestRecord : public I_Record
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Pairs of interface id and offset within the object, ended by the zero pair. One static
        // table serves all objects, since the offsets depend on the class alone.
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)},
                                               {IID_I_Record, OffsetOf<I_Record>(this)},
                                               {0, 0}};
        return table;
    }

    smart_ptr<I_TableEx> get_Table() const override { UnexpectedCall("SelectTestRecord::get_Table"); }
    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.get_Count()); }
    uint32_t get_RecID() const override { UnexpectedCall("SelectTestRecord::get_RecID"); }
    void put_RecID(uint32_t) override { UnexpectedCall("SelectTestRecord::put_RecID"); }
    smart_ptr<I_FieldEx> get_Field(uint16_t position) const override
    {
        // Positions start at 1; 0 and positions past the last field give null, not an error.
        return position == 0 || position > mFields.get_Count() ? nullptr : mFields.get_ItemAt(position);
    }
    smart_ptr<I_FieldEx> get_Field(const String&) const override { UnexpectedCall("SelectTestRecord::get_Field"); }
    void AddField(smart_ptr<I_FieldEx> field) override
    {
        mFields.AddItem(field);
        // Goes up with each added field, so a caller that remembers get_FieldsVersion can tell
        // that the list has changed.
        ++mFieldsVersion;
    }
    void AddFieldAt(smart_ptr<I_FieldEx>, uint32_t) override { UnexpectedCall("SelectTestRecord::AddFieldAt"); }
    uint32_t RemoveField(smart_ptr<I_FieldEx>) override { UnexpectedCall("SelectTestRecord::RemoveField"); }
    uint32_t RemoveField(uint32_t) override { UnexpectedCall("SelectTestRecord::RemoveField"); }
    uint16_t FindField(smart_ptr<I_FieldEx>) const override { UnexpectedCall("SelectTestRecord::FindField"); }
    void SortFields() override { UnexpectedCall("SelectTestRecord::SortFields"); }
    uint32_t get_FieldsVersion() const override { return mFieldsVersion; }
    void SetBlank(EValueAccess) override { UnexpectedCall("SelectTestRecord::SetBlank"); }
    void ReadRecord(const smart_ptr<FieldExArray>&) override { UnexpectedCall("SelectTestRecord::ReadRecord"); }
    void ReadRecord_Into_PrevValues(const smart_ptr<FieldExArray>&) override
    {
        UnexpectedCall("SelectTestRecord::ReadRecord_Into_PrevValues");
    }
    void WriteRecord() override { UnexpectedCall("SelectTestRecord::WriteRecord"); }
    void UndoInsert() override { UnexpectedCall("SelectTestRecord::UndoInsert"); }
    void UndoUpdate() override { UnexpectedCall("SelectTestRecord::UndoUpdate"); }
    void UndoDelete() override { UnexpectedCall("SelectTestRecord::UndoDelete"); }
    smart_ptr<I_Field> get_FieldInterface(uint16_t position) const override
    {
        return smart_ptr<I_Field>(get_Field(position));
    }
    const FieldExArray& get_Fields() const override { return mFields; }

private:
    ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> mFields{4, true};
    uint32_t mFieldsVersion = 0;
};

// Overrides just the questions about existence, access, storage type and table kind; the rest is
// left to TableStorageStubs. The kind is what marks a result table.
class SelectTestStorage : public TableStorageStubs<I_TableStorage>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit SelectTestStorage(ETableKind kind) : mKind(kind) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)},
                                               {IID_I_TableStorage, OffsetOf<I_TableStorage>(this)},
                                               {0, 0}};
        return table;
    }

    bool get_Exists() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    EStorageType get_StorageType() const override { return kStorage_RAM; }
    ETableKind get_TableKind() const override { return mKind; }

private:
    ETableKind mKind;
};

// Returns a std::string of its own, so the names kept in the columns do not depend on the buffer
// of `text`.
std::string Utf8(const String& text)
{
    return std::string(text.getBufferA("UTF-8"));
}

smart_ptr<I_Value> ValueOf(uint32_t type)
{
    return smart_ptr<I_Value>(internal::CreateValue(type, 1, nullptr));
}

} // namespace

// RecID and OID fields keep their own type code, but their value object is made as a Long, so the
// type of the field and that of its value differ for these two.
SelectTestField::SelectTestField(const String& name, uint32_t type, I_Table* table, uint16_t columnIndex,
                                 bool isMethod)
    : FakeFieldEx(name, type, ValueOf(type == kTypeRecID || type == kTypeOID ? kTypeLong : type), table),
      mColumnIndex(columnIndex), mIsMethod(isMethod)
{
}

SelectTestTable::SelectTestTable(const UChar* name, bool resultTable)
    : FakeTableEx(name), mRecord(new SelectTestRecord()),
      mStorage(new SelectTestStorage(resultTable ? kTblResultTable : kTblPermanent))
{
    // A result table starts with an empty record, so its first user column gets column index 1; in
    // a stored table that column gets 3.
    if (resultTable)
        return;
    for (const auto& [fieldName, type] : {std::pair<const char*, uint32_t>{"RecID", kTypeRecID}, {"OID", kTypeOID}})
    {
        // The index is the field count before the field is added, plus one: "RecID" gets 1 and
        // "OID" gets 2.
        smart_ptr<I_FieldEx> field(new SelectTestField(String(fieldName), type, this,
                                                       static_cast<uint16_t>(mRecord->get_FieldCount() + 1), false));
        mRecord->AddField(field);
        // Registers the field with the base class but not in mUserFields, so get_FieldCount and
        // get_Field by position pass over it.
        AddField(field);
    }
}

SelectTestTable::~SelectTestTable() = default;

smart_ptr<I_FieldEx> SelectTestTable::AddColumn(const char* name, bool isMethod, uint32_t type)
{
    // The column index must be worked out before mRecord->AddField raises the count, or it would
    // be one too high. The first column of a stored table has column index 3 but is get_Field(1).
    smart_ptr<I_FieldEx> field(
        new SelectTestField(String(name), type, this, static_cast<uint16_t>(mRecord->get_FieldCount() + 1), isMethod));
    mRecord->AddField(field);
    mUserFields.AddItem(field);
    AddField(field);
    return field;
}

smart_ptr<I_Field> SelectTestTable::get_Field(uint16_t position) const
{
    // Counts in mUserFields from 1, not in the record, so position 1 of a stored table is the
    // first added column and not "RecID".
    if (position == 0 || position > mUserFields.get_Count())
        return nullptr;
    return smart_ptr<I_Field>(mUserFields.get_ItemAt(position).get());
}

const INTERFACE_ITEM* FakeResultColumns::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void FakeResultColumns::AppendField(const smart_ptr<I_Field>& field, const String* name, uint32_t joinColumn)
{
    // A null `name` means the field's own name. The field is kept as a raw pointer, so it must
    // outlive any use of the logged column.
    mColumns.push_back({Utf8(name != nullptr ? *name : field->get_Name()), field.get(), joinColumn});
}

void FakeResultColumns::AppendField(const smart_ptr<I_ENode>&, const String& name)
{
    // The expression itself is not kept; a null field and join column 0 mark the entry as
    // calculated.
    mColumns.push_back({Utf8(name), nullptr, 0});
}

std::vector<std::string> FakeResultColumns::get_Names() const
{
    std::vector<std::string> names;
    for (const Column& column : mColumns)
        names.push_back(column.name);
    return names;
}

// Takes the shape of the cursor from the first row alone, so `rows` must hold at least one row.
// The database and the given names are not used.
smart_ptr<zsql::I_Cursor> FakeCursorOnValues::MakeCursorOnValues(zsql::I_SqlDatabaseEx*,
                                                                 const smart_ptr<zsql::ValueRows>& rows,
                                                                 const smart_ptr<ArrayOfPtrs<String*>>&)
{
    // Replaced on each call, and holds the rows for the test after the call returns.
    mRows = rows;
    smart_ptr<FakeCursor> cursor(new FakeCursor(u"values"));
    const smart_ptr<zsql::ValueRow>& row = rows->get_ItemAt(1);
    for (uint32_t i = 1; i <= row->get_Count(); ++i)
    {
        uint16_t flags = 0;
        int32_t length = 0;
        // The result is the expression's type; the flags and the length are filled in as well but
        // not used for the field.
        const uint32_t type = row->get_ItemAt(i)->DefineFieldParameters(flags, length);
        String name("Column");
        // The number is the 1-based position in the row, so a row of three expressions gives
        // Column1, Column2 and Column3.
        name.addUInt(i);
        cursor->AddField(smart_ptr<I_Field>(new SelectTestField(name, type, cursor.get(), static_cast<uint16_t>(i), false)));
    }
    // The count covers all rows although the fields come from the first: three rows of two
    // expressions give 3 records and 2 fields.
    cursor->put_RecordCount(rows->get_Count());
    return smart_ptr<zsql::I_Cursor>(cursor.get());
}

} // namespace test
} // namespace qmx
