/*
 * Presents a list of expression rows as a table held in memory. The constructor checks the row
 * widths, creates the current record, derives one field per column and evaluates the expressions
 * once into mCells, a flat array stored row after row. Moving to a record goes through put_RecID,
 * which checks the ID and lets LoadRecord hand that row's cells to the fields. Record IDs run from
 * 1 to mRecordCount, and 0 means no current record. Locks are kept apart from the cells, in a lock
 * file in RAM that is made when first needed.
 */
#include "engine/schema/tables/TableOnValues.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "base/io/File_RAM.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/schema/fields/CreateFieldInstance.h"
#include "engine/schema/tables/TableExchange.h"
#include "engine/schema/tables/TableFactories.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTooFewValues = 0x21501; // ERR_TOO_FEW_VALUES
constexpr uint16_t kFlagNullable = 0x0001;
// The record of an ordinary table: it holds the fields in column order.
constexpr uint32_t kRecordOfTable = 1;
// Lock words are written in steps of this many bytes.
constexpr uint64_t kLockFillStep = 1 << 16;

// A null row counts as width 0, so one that follows a non-empty first row fails the constructor's
// width check instead of being dereferenced later.
uint32_t WidthOf(const smart_ptr<TableOnValues::Row>& row)
{
    return row ? row->get_Count() : 0;
}

// The type, flags and properties of column `column` (from 1) over the first row's
// expression; a text column takes the longest text of the column in any row, and
// is Text when a row's text is of unbounded length (REPLACE, CAST AS TEXT).
uint32_t DefineColumn(const TableOnValues::Rows& rows, uint32_t column, uint16_t& flags,
                      smart_ptr<PropertyContainer>& properties)
{
    int32_t length = 0;
    flags = 0;
    const smart_ptr<I_ENode>& first = rows.get_ItemAt(1)->get_ItemAt(column);
    uint32_t type = first ? first->DefineFieldParameters(flags, length) : kTypeEmpty;
    // A missing expression, or one without a type of its own, still needs a column type, and Long
    // is used.
    if (type == kTypeEmpty)
        type = kTypeLong;
    // Evaluate stores null for a missing expression in any row, so the column has to be nullable
    // whatever the first row's flags say.
    flags = static_cast<uint16_t>(flags | kFlagNullable);
    // Only a text column has a property (its length); the others are made without
    // a container.
    properties = nullptr;
    if (type != kTypeString && type != kTypeVarChar)
        return type;
    properties = new PropertyContainer();
    // Row 1 has already set length, so the search starts at row 2. Lengths of 3, 7 and 5 give 7; a
    // missing expression leaves other at 0 and changes nothing.
    for (uint32_t r = 2; r <= rows.get_Count(); ++r)
    {
        uint16_t ignored = 0;
        int32_t other = 0;
        const smart_ptr<I_ENode>& expression = rows.get_ItemAt(r)->get_ItemAt(column);
        if (expression && expression->DefineFieldParameters(ignored, other) == kTypeText)
        {
            properties = nullptr;
            return kTypeText;
        }
        length = std::max(length, other);
    }
    // A longest length below 1 is raised to 1, which also keeps a negative number from becoming a
    // huge unsigned one.
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(std::max(length, 1)))));
    return type;
}

String ColumnName(const smart_ptr<TableOnValues::Names>& names, uint32_t column)
{
    // The list of names may be absent, too short or have gaps. With two names for three columns,
    // the third becomes No_name3.
    if (names && column <= names->get_Count() && names->get_ItemAt(column))
        return *names->get_ItemAt(column);
    // Made as UTF-16 directly, in place: a per-statement cost for every unnamed
    // column. Room for "No_name" and the ten digits of any column number.
    UChar name[17] = u"No_name";
    // Writing starts behind the seven letters: column 12 puts its digits at indexes 7 and 8 and
    // ends with length 9. The length is passed to String, so the array needs no room for a
    // terminator.
    int32_t length = 7;
    for (const char digit : std::to_string(column))
        name[length++] = static_cast<UChar>(digit);
    return String(name, length);
}

// The expression's result as a value of the field's type. A node with a value
// object of its own gives that value; any other (a scalar subquery, a user keyword)
// is evaluated into the field's type.
smart_ptr<I_Value> Evaluate(I_Field& field, const smart_ptr<I_ENode>& expression)
{
    // Each cell needs an object of its own, because mCells keeps them all at once. Cloning the
    // field's value gives the cell the column's type, also when this row's expression has another
    // one.
    const smart_ptr<I_Value> cell = field.get_Value()->Clone(false);
    if (!expression)
    {
        cell->put_IsNull(true);
        return cell;
    }
    if (const smart_ptr<I_Value> own = expression->toValue())
        cell->Assign(*own);
    else
        AssignToValue(cell, expression, 0);
    return cell;
}

} // namespace

// The database is kept as a plain pointer without a count, so it must outlive the table. The steps
// build on each other: the width check makes the later indexing valid, fields need the record, and
// cells need the fields as patterns for their type.
TableOnValues::TableOnValues(const smart_ptr<I_Database>& database, const Rows& rows, const UChar* name,
                             const smart_ptr<Names>& names)
    : mDatabase(database.get()), mName(name && *name ? new String(name) : nullptr)
{
    // The field factory hands the table out and takes it back through counted
    // pointers; the extra count keeps the table under construction alive.
    struct Hold
    {
        // Without this count, the release of a temporary smart_ptr could bring the count to 0 and
        // delete the table inside its own constructor. The destructor lowers the count without
        // deleting, also when a step throws.
        explicit Hold(int32_t& count) : mCount(count) { ++mCount; }
        ~Hold() { --mCount; }
        int32_t& mCount;
    } hold(mRefCount);

    // Only shorter rows are refused. If row 1 has two values and row 2 has three, the third is
    // never read.
    for (uint32_t r = 2; r <= rows.get_Count(); ++r)
        if (WidthOf(rows.get_ItemAt(r)) < WidthOf(rows.get_ItemAt(1)))
            throw zsql::xCardinalitySQLError(kErrTooFewValues);
    mRecordCount = rows.get_Count();
    mRecID = mRecordCount > 0 ? 1 : 0;
    // The record points back to this table without a count, so owning it here makes no reference
    // cycle.
    mRecord = smart_ptr<I_Record>(CreateRecord(kRecordOfTable, this));
    MakeFields(rows, names);
    EvaluateRows(rows);
}

TableOnValues::~TableOnValues()
{
    // The record holds a plain pointer to this table, so it is let go here, while the table's
    // members still exist.
    mCells.clear();
    mRecord = nullptr;
}

const INTERFACE_ITEM* TableOnValues::GetInterfaceTable() const
{
    // Filled at the first call and reused for later objects, so the entries have to be offsets
    // within the object, not addresses. The zero pair ends the list.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Table, OffsetOf<I_Table>(this)}, {IID_I_TableEx, OffsetOf<I_TableEx>(this)}, {0, 0}};
    return table;
}

void TableOnValues::MakeFields(const Rows& rows, const smart_ptr<Names>& names)
{
    // With no rows there is no expression to take a type from, and DefineColumn reads row 1
    // without a check. An empty list therefore gives a table without columns.
    if (mRecordCount == 0)
        return;
    const uint32_t columns = std::min<uint32_t>(WidthOf(rows.get_ItemAt(1)), UINT16_MAX);
    for (uint32_t c = 1; c <= columns; ++c)
    {
        uint16_t flags = 0;
        smart_ptr<PropertyContainer> properties;
        const uint32_t type = DefineColumn(rows, c, flags, properties);
        // Nothing is kept from this call; EvaluateRows fetches the fields from mRecord by number,
        // so they must be made in column order.
        CreateFieldInstance(smart_ptr<I_Table>(this), ColumnName(names, c), type, flags,
                            smart_ptr<const I_PropertyContainer>(properties.get()));
    }
    mColumnCount = static_cast<uint16_t>(columns);
}

void TableOnValues::EvaluateRows(const Rows& rows)
{
    // Widened before multiplying, so that a 64-bit size_t holds products beyond 32 bits, such as
    // 100000 rows of 50000 columns.
    mCells.reserve(size_t(mRecordCount) * mColumnCount);
    for (uint32_t r = 1; r <= mRecordCount; ++r)
    {
        const smart_ptr<Row>& row = rows.get_ItemAt(r);
        for (uint16_t c = 1; c <= mColumnCount; ++c)
            mCells.push_back(Evaluate(*mRecord->get_Field(c), row->get_ItemAt(c)));
    }
}

void TableOnValues::LoadRecord()
{
    // Records count from 1 and cells from 0. With three columns, record 2 starts at index 3 and
    // its column 2 is cell 4. An mRecID of 0 would wrap around, so put_RecID checks the ID before
    // coming here.
    const size_t first = size_t(mRecID - 1) * mColumnCount;
    for (uint16_t c = 1; c <= mColumnCount; ++c)
        mRecord->get_Field(c)->put_Value(smart_ptr<const I_Value>(mCells[first + c - 1].get()));
    mRecord->put_RecID(mRecID);
}

// ---- I_Table ----

smart_ptr<I_Database> TableOnValues::get_Database() const
{
    return smart_ptr<I_Database>(mDatabase);
}

uint16_t TableOnValues::get_FieldCount() const
{
    return mRecord->get_FieldCount();
}

smart_ptr<I_Field> TableOnValues::get_Field(uint16_t position) const
{
    return get_FieldEx(position);
}

smart_ptr<I_Field> TableOnValues::get_Field(const String& name) const
{
    return get_FieldEx(name);
}

bool TableOnValues::put_RecID(uint32_t recID)
{
    // A refused ID leaves the current record and its fields as they were.
    if (!get_RecordExists(recID))
        return false;
    // Set before LoadRecord, which takes the row from mRecID.
    mRecID = recID;
    LoadRecord();
    return true;
}

smart_ptr<I_Field> TableOnValues::CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>)
{
    return smart_ptr<I_Field>();
}

smart_ptr<I_Field> TableOnValues::ConvertField(smart_ptr<I_Field> field, uint32_t, uint16_t,
                                               smart_ptr<const I_PropertyContainer>)
{
    // Column types stay as the rows defined them: the field goes back unconverted, whatever type
    // was asked for.
    return field;
}

bool TableOnValues::FirstRecord()
{
    if (mRecordCount == 0)
    {
        mRecID = 0;
        return false;
    }
    return put_RecID(1);
}

bool TableOnValues::LastRecord()
{
    if (mRecordCount == 0)
    {
        mRecID = 0;
        return false;
    }
    return put_RecID(mRecordCount);
}

bool TableOnValues::NextRecord()
{
    // At the last row the first test fails and the position stays there, so a loop can end on
    // false. An empty table fails too, as 0 is not below 0.
    return mRecID < mRecordCount && put_RecID(mRecID + 1);
}

bool TableOnValues::PrevRecord()
{
    // Testing for more than 1 keeps the position from reaching 0 and the subtraction from wrapping
    // on an empty table.
    return mRecID > 1 && put_RecID(mRecID - 1);
}

smart_ptr<BitSet> TableOnValues::SelectAllRecords() const
{
    const smart_ptr<BitSet> all(new BitSet(mRecordCount));
    all->SetBits(1, mRecordCount);
    return all;
}

smart_ptr<BitSet> TableOnValues::SelectNoneRecords() const
{
    return smart_ptr<BitSet>(new BitSet(mRecordCount));
}

smart_ptr<BitSet> TableOnValues::InvertSelection(smart_ptr<BitSet> selection) const
{
    // Works on a fresh set, so the caller's selection is not changed. With four rows, a selection
    // of 2 and 3 leaves 1 and 4. A null selection counts as nothing selected and gives all rows,
    // whereas the lock methods take null to mean every row.
    const smart_ptr<BitSet> rest = SelectAllRecords();
    if (selection)
        rest->Difference(*selection);
    return rest;
}

// Neither overload sorts; the empty pointer tells the caller that this table supplies no order.
smart_ptr<ArraySet> TableOnValues::Sort(smart_ptr<Set>, smart_ptr<I_Field>, bool)
{
    return smart_ptr<ArraySet>();
}

smart_ptr<ArraySet> TableOnValues::Sort(smart_ptr<Set>, smart_ptr<SortOrder>)
{
    return smart_ptr<ArraySet>();
}

smart_ptr<I_Link> TableOnValues::get_Link(uint16_t) const
{
    return smart_ptr<I_Link>();
}

smart_ptr<I_Link> TableOnValues::get_Link(const String&) const
{
    return smart_ptr<I_Link>();
}

uint32_t TableOnValues::Export(uint32_t kind, smart_ptr<I_Location> target,
                               smart_ptr<const I_PropertyContainer> properties)
{
    // The temporary smart_ptr counts this table during the call, so a caller must already hold a
    // counted pointer, or its release could delete the table.
    return ExportTable(kind, smart_ptr<I_Table>(this), std::move(target), std::move(properties));
}

uint32_t TableOnValues::Import(uint32_t kind, smart_ptr<I_Location> source,
                               smart_ptr<const I_PropertyContainer> properties, uint32_t limit)
{
    return ImportTable(kind, smart_ptr<I_Table>(this), std::move(source), std::move(properties), limit);
}

// ---- I_TableEx ----

smart_ptr<I_TableStorage> TableOnValues::get_Storage() const
{
    // The values live in mCells, so callers must be ready for a table without storage.
    return smart_ptr<I_TableStorage>();
}

smart_ptr<I_FieldEx> TableOnValues::get_FieldEx(const String& name) const
{
    return mRecord->get_Field(name);
}

smart_ptr<I_FieldEx> TableOnValues::get_FieldEx(uint16_t position) const
{
    return mRecord->get_Field(position);
}

smart_ptr<I_DatabaseEx> TableOnValues::get_DatabaseEx() const
{
    // Gives an empty pointer when the database does not implement I_DatabaseEx.
    return smart_ptr<I_DatabaseEx>(dynamic_cast<I_DatabaseEx*>(mDatabase));
}

smart_ptr<BitSet> TableOnValues::InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain*) const
{
    return InvertSelection(selection);
}

smart_ptr<I_FieldEx> TableOnValues::GetFieldByID(uint16_t) const
{
    return smart_ptr<I_FieldEx>();
}

smart_ptr<I_FieldEx> TableOnValues::CreateFieldEx(const String&, uint32_t, uint16_t,
                                                  smart_ptr<const I_PropertyContainer>)
{
    return smart_ptr<I_FieldEx>();
}

smart_ptr<I_Trigger> TableOnValues::get_Trigger(ETriggerEvent, ETriggerActionTime, bool) const
{
    return smart_ptr<I_Trigger>();
}

// ---- Locks ----

void TableOnValues::MakeCreateLock()
{
    // Counted as a File_RAM and handed over without a second count, as the table
    // storages do: GCC at -O2 turns AddRef through I_File of an object it knows to
    // be a File_RAM into a call of a pure function.
    smart_ptr<File_RAM> memory(new File_RAM);
    const smart_ptr<Lock_File> file(new Lock_File(smart_ptr<I_File>(memory.detach(), false)));
    file->Create();
    // Four bytes per record: 1000 records need 4000. The 64-bit product cannot overflow for any
    // 32-bit record count.
    const uint64_t length = uint64_t(4) * mRecordCount;
    file->put_Length(length, true);
    // The last step is cut to what remains: 20000 records make 80000 bytes, filled as 65536 and
    // then 14464.
    for (uint64_t at = 0; at < length; at += kLockFillStep)
        file->FillBy(at, static_cast<uint32_t>(std::min(kLockFillStep, length - at)), 0);
    // Handed over only after the fill, because the other methods take the presence of a lock file
    // to mean that its words are ready.
    mLocker.put_LockFile(file);
    mLocker.put_Table(this);
}

smart_ptr<Set> TableOnValues::RowsOrAll(const smart_ptr<Set>& records) const
{
    return records ? records : smart_ptr<Set>(SelectAllRecords());
}

uint8_t TableOnValues::get_LockType(uint32_t recId) const
{
    // Without a lock file no lock has been taken yet, so the answer is 0 and a mere query creates
    // nothing.
    if (!mLocker.get_LockFile())
        return 0;
    return static_cast<uint8_t>(mLocker.get_LockType(recId));
}

std::unique_ptr<LockConflict> TableOnValues::LockRecord(uint32_t recId, uint8_t kind, uint16_t owner)
{
    // The locker would write the word of a row that does not exist.
    if (!get_RecordExists(recId))
        return std::make_unique<LockConflict>(this, recId);
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    return mLocker.LockRecord(recId, kind, owner);
}

bool TableOnValues::UnlockRecord(uint32_t recId, uint16_t owner)
{
    // Made for an unlock as well, so that mLocker has zeroed words to answer from even if nothing
    // was ever locked.
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    return mLocker.UnlockRecord(recId, owner);
}

bool TableOnValues::CanModifyRecord(uint32_t recId)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    return mLocker.CanModifyRecord(recId);
}

std::unique_ptr<LockConflict> TableOnValues::LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                                     bool)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    return mLocker.LockSet(RowsOrAll(records), kind, owner);
}

bool TableOnValues::UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    return mLocker.UnlockSet(RowsOrAll(records), owner);
}

smart_ptr<Set> TableOnValues::get_Locked_Set(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner)
{
    // Null here means that no lock file exists, so it must not be passed on as a set of records:
    // RowsOrAll would read it as all rows.
    if (!mLocker.get_LockFile())
        return smart_ptr<Set>();
    return mLocker.get_Locked_Set(RowsOrAll(records), kind, owner);
}

std::unique_ptr<LockConflict> TableOnValues::Lock_PointedSet(const smart_ptr<Set>&, uint8_t, uint16_t)
{
    // Locks nothing and creates no lock file; the empty pointer reports no conflict.
    return std::unique_ptr<LockConflict>();
}

} // namespace qmx
