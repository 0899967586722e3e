/*
 * Presents a query result as a table over another table: its columns are clones of that table's
 * fields or are calculated from expressions, and its rows are a selection of records rather than
 * copies. Normally mSelection maps positions to the original's RecIDs; over a join the result
 * shares the original's storage, and mJoinOrder holds a sort order not yet written into it. WHERE,
 * DISTINCT, sorting and LIMIT replace or cut that row set, and navigation then turns a position
 * into a RecID and reads the record. Changes go to the original first, then to the row set.
 */
#include "engine/schema/tables/Table_Indirect.h"

#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Node_Explain.h"
#include "engine/index/sorting/I_TableSorter.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/index/sorting/TableSorter.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableQuery.h"
#include "engine/interfaces/I_TableStorage_Join.h"
#include "engine/schema/Encryptable_Imp.h"
#include "engine/schema/TableQueries.h"
#include "engine/schema/catalogue/TreeProperties.h"
#include "engine/schema/fields/CreateFieldInstance.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/tables/Record_Join.h"
#include "engine/schema/tables/ResultColumnCopy.h"
#include "engine/schema/tables/TableStorage_Indirect.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/storage/crypto/I_EncryptableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDbReadOnly = 0x51503;          // ERR_DB_READ_ONLY
constexpr uint32_t kErrTableRecordNotFound = 0x70504; // ERR_TABLE_RECORD_NOT_FOUND
constexpr uint32_t kErrFieldNotFound = 0x8050B;       // ERR_FIELD_NOT_FOUND

constexpr EValueAccess kAccessPlain = static_cast<EValueAccess>(1);

// AppendField for expressions turns the record and object pointer types into the two plain integer
// types, and gives the two text types a maximum length.
constexpr uint32_t kTypeULong = 9;
constexpr uint32_t kTypeLLong = 10;
constexpr uint32_t kTypeString = 19;
constexpr uint32_t kTypeVarChar = 20;
constexpr uint32_t kTypeRecID = 28;
constexpr uint32_t kTypeOID = 29;
constexpr uint32_t kTypeObjectPtr = 30;

// Storage kind of a result over a join table.
constexpr uint32_t kStorageKindJoin = 5;

// The interface pointer comes back untyped and is cast statically, so the IID and the type named
// here must stay a pair. Null in gives null out.
smart_ptr<I_FieldEx> AsFieldEx(I_Field* field)
{
    return smart_ptr<I_FieldEx>(field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr);
}

// The field that owns the column's per-field storage: the original field of a clone,
// the column itself otherwise.
smart_ptr<I_FieldEx> OwnerOf(const I_FieldEx& field)
{
    // A column without storage gives null, so callers test the result before they compare it with
    // the column.
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage ? storage->get_Field() : smart_ptr<I_FieldEx>();
}

const String& EmptyName()
{
    // One shared string lets get_Name return a reference even when there is no original table.
    static const String empty;
    return empty;
}

void AppendItem(SortOrder& order, I_Field* field, EOrder direction)
{
    order.AddItem(new SortItem(field, 0, direction));
}

// Compares field pointers, not names: two columns with equal names count as different.
bool OrderNames(const SortOrder& order, const I_Field* field)
{
    for (uint32_t i = 1; i <= order.get_Count(); ++i)
        if (order.get_ItemAt(i)->field == field)
            return true;
    return false;
}

} // namespace

// ---- Construction and teardown ----

Table_Indirect::Table_Indirect(smart_ptr<I_TableEx> original, const UChar* name, int32_t id, uint32_t storageKind,
                               smart_ptr<SortOrder> orderBy)
    : Table(original ? original->get_DatabaseEx().get() : nullptr, String(name ? name : u""), id, kTblResultTable,
            kStorage_RAM, storageKind),
      mOriginal(original), mOrderBy(orderBy)
{
    // Without an original the members below keep their defaults, which is why so many methods test
    // mOriginal or mSelection first.
    if (!mOriginal)
        return;
    // Encryptable_Imp is the one class that implements I_EncryptableEx: the interface
    // table finds it at a fraction of a cross-cast through the table's many bases.
    mEncryptionView = static_cast<const Encryptable_Imp*>(
        static_cast<const I_EncryptableEx*>(mOriginal->QueryInterface(IID_I_EncryptableEx)));
    // The destructor or DropOriginalTable takes this mark back. The latter clears mOriginal as
    // well, so it is not taken back twice.
    mOriginal->put_InUse(true);
    // The result's records are locked in the original table.
    get_Locker()->put_Table(mOriginal.get());
    if (storageKind == kStorageKindJoin)
    {
        // Over a join there is no selection: the result uses the very storage of the join table,
        // so cutting or reordering rows in it affects both tables. mSelection stays null, and many
        // methods choose their path by that.
        const smart_ptr<I_TableStorage> rows = mOriginal->get_Storage();
        put_Storage(rows);
        mJoinStorage = smart_ptr<TableStorage_Join_Array>(dynamic_cast<TableStorage_Join_Array*>(rows.get()));
        if (Record_Join* record = dynamic_cast<Record_Join*>(get_Record()))
            record->put_JoinStorage(smart_ptr<I_TableStorage_Join>(mJoinStorage.get()));
        mJoin = true;
        mJoinPosition = 0;
    }
    else
    {
        // The base class has made the storage by storageKind; a storage of another class leaves
        // mSelection null.
        mSelection = smart_ptr<TableStorage_Indirect>(dynamic_cast<TableStorage_Indirect*>(get_Storage().get()));
    }
}

Table_Indirect::~Table_Indirect()
{
    // OnDatabaseDestroy keeps mOriginal, so the database is tested here before the original is
    // called.
    if (get_DatabaseEx() && mOriginal)
        mOriginal->put_InUse(false);
    // Columns that are not clones own their storage: their temporary indexes go. Their
    // files are on the temporary volume, which goes at Close: a failure to free them
    // now is dropped, as a destructor cannot report it.
    try
    {
        ForEachFieldEx(*this, [](I_FieldEx& field) {
            const smart_ptr<I_FldStorage> storage = field.get_Storage();
            // A clone shares the storage of the original's field, and dropping an index through it
            // would take the original's index away. The owner test limits this to columns that are
            // their own owner.
            if (storage && storage->get_Field().get() == &field && field.get_Indexed())
                storage->DropTmpIndexed();
        });
    }
    catch (...)
    {
    }
    // The original is released last, after the query that was made over it and the storages that
    // select from it.
    mOrderBy = nullptr;
    mJoinOrder = nullptr;
    mQuery = nullptr;
    mWhere = nullptr;
    mJoinStorage = nullptr;
    mSelection = nullptr;
    mOriginal = nullptr;
}

// Releases what depends on the database before the base class does its own part; mOriginal and
// mJoinOrder stay until destruction.
void Table_Indirect::OnDatabaseDestroy()
{
    mWhere = nullptr;
    mQuery = nullptr;
    mOrderBy = nullptr;
    mSelection = nullptr;
    mJoinStorage = nullptr;
    Table::OnDatabaseDestroy();
}

// Applies to a temporary original in an open database; in other cases the result keeps its
// original.
void Table_Indirect::DropOriginalTable()
{
    const smart_ptr<I_Database> database = get_Database();
    if (!database || !database->get_IsOpen() || !mOriginal || !mOriginal->get_IsTemporary())
        return;
    // The in-use mark goes before the drop. The local reference keeps the table alive until
    // DropTable returns, while mOriginal and mEncryptionView, which points into the same object,
    // are cleared so that nothing here reaches it afterwards.
    mOriginal->put_InUse(false);
    const smart_ptr<I_TableEx> original = mOriginal;
    mOriginal = nullptr;
    mEncryptionView = nullptr;
    database->DropTable(smart_ptr<I_Table>(original.get()));
}

// ---- What the original table answers ----

const String& Table_Indirect::get_Name() const
{
    // The name given to the constructor goes to the base class; a caller asking here gets the
    // original's name, or an empty one when there is no original.
    return mOriginal ? mOriginal->get_Name() : EmptyName();
}

bool Table_Indirect::get_IsTemporary() const
{
    return mOriginal && mOriginal->get_IsTemporary();
}

// NextInSelection uses this count as the upper bound for a RecID it steps from.
uint32_t Table_Indirect::get_PhysicalRecordCount() const
{
    return mOriginal ? mOriginal->get_PhysicalRecordCount() : 0;
}

void Table_Indirect::SetBlank(EValueAccess access)
{
    if (I_Record* record = get_Record())
        record->SetBlank(access);
}

// ---- Fields ----

smart_ptr<I_Field> Table_Indirect::CloneAndAppendField(smart_ptr<I_Field> field, const UChar* newName)
{
    if (!field)
        return smart_ptr<I_Field>();
    // The clone is made for this table and reads through the storage of the field it was cloned
    // from. An alias is set afterwards; a null or empty newName keeps the cloned name.
    const smart_ptr<I_FieldEx> clone(CloneField(field, smart_ptr<I_Table>(this)));
    if (newName && *newName)
        clone->put_Name(String(newName));
    // Method columns are also listed apart: ReEvaluateIndirectMethods recalculates that list, and
    // get_ReadsOnlyStoredValues answers false when it is not empty.
    if (IsCustomerMethod(clone.get()))
        AddMethodField(clone);
    return smart_ptr<I_Field>(clone.get());
}

void Table_Indirect::AppendField(const String& name, const UChar* newName)
{
    const smart_ptr<I_Field> field = mOriginal ? mOriginal->get_Field(name) : smart_ptr<I_Field>();
    // An unknown name is an error here, whereas the overload taking a field adds nothing for a
    // null one.
    if (!field)
        throw xFieldError(kErrFieldNotFound, name.c_str());
    CloneAndAppendField(field, newName);
}

void Table_Indirect::AppendField(smart_ptr<I_Field> field, const UChar* newName, uint32_t joinColumnIndex)
{
    if (!mJoin)
    {
        CloneAndAppendField(field, newName);
        return;
    }
    // Over a join the given field is not cloned itself. The join table is searched for its
    // counterparts, since a column here must read through the join table's storage.
    const smart_ptr<I_FieldEx> given = AsFieldEx(field.get());
    if (!given || !mOriginal)
        return;
    const uint16_t count = mOriginal->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> candidate = mOriginal->get_FieldEx(i);
        // A joinColumnIndex of 0 accepts a match from anywhere in the join; with 2, candidates
        // carrying another index are passed over. The loop does not stop at the first match, so
        // several columns can be added.
        if (!candidate || (joinColumnIndex != 0 && candidate->get_JoinColumnIndex() != joinColumnIndex))
            continue;
        if (AreBrothers(candidate.get(), given.get()))
            CloneAndAppendField(smart_ptr<I_Field>(candidate.get()), newName);
    }
}

void Table_Indirect::AppendField(smart_ptr<I_ENode> expression, const String& name)
{
    uint16_t flags = 0;
    int32_t length = 0;
    // The expression reports its type and fills in flags and length. Type 0 means it yields no
    // column, and nothing is added.
    uint32_t type = expression->DefineFieldParameters(flags, length);
    if (type == 0)
        return;
    const smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(
        new PropertyLong(String(u"JOIN_COLUMN_INDEX"), static_cast<int32_t>(expression->get_JoinColumnIndex()))));
    // The column carries the expression tree itself, from which its values are calculated; there
    // is no field of the original behind it.
    properties->Add(smart_ptr<I_Property>(new Prop_MethodTree(expression)));
    if (type == kTypeString || type == kTypeVarChar)
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(length))));
    // The result holds such values as plain numbers: a RecID column of type 28 is created as type
    // 9, an OID column of type 29 as type 10.
    if (type == kTypeRecID || type == kTypeObjectPtr)
        type = kTypeULong;
    else if (type == kTypeOID)
        type = kTypeLLong;
    const smart_ptr<I_Field> field = CreateFieldInstance(smart_ptr<I_Table>(this), name, type, flags, properties);
    if (expression->is_const() && (type == kTypeString || type == kTypeVarChar))
    {
        // A constant text keeps default locale settings of its own, not the table's.
        if (I_Localizable* localizable = static_cast<I_Localizable*>(field->QueryInterface(IID_I_Localizable)))
            localizable->put_Parent(smart_ptr<I_Localizable>(), true);
    }
    if (IsCustomerMethod(field.get()))
        AddMethodField(AsFieldEx(field.get()));
}

void Table_Indirect::AppendFields(smart_ptr<StringArray> names)
{
    // A null list stands for all the original's fields, while an empty list adds none.
    if (!names)
    {
        AppendAllOriginalFields();
        return;
    }
    // An unknown name throws part way through, and the columns added before it stay.
    for (uint32_t i = 1; i <= names->get_Count(); ++i)
        AppendField(names->get_ItemAt(i), nullptr);
}

// Takes just the expressions that come down to a single field and silently passes over the rest.
// Unlike the list of names, a null list adds nothing.
void Table_Indirect::AppendFields(smart_ptr<ENodeArray> expressions)
{
    if (!expressions)
        return;
    for (uint32_t i = 1; i <= expressions->get_Count(); ++i)
    {
        const smart_ptr<I_ENode>& expression = expressions->get_ItemAt(i);
        I_Field* field = expression ? expression->GetSingleField() : nullptr;
        // The field's own name is passed as the new name, so that over a join the column is called
        // after the field in the expression and not after the join table's counterpart.
        if (field)
            AppendField(smart_ptr<I_Field>(field), field->get_Name().c_str(), expression->get_JoinColumnIndex());
    }
}

void Table_Indirect::AppendAllOriginalFields()
{
    if (!mOriginal)
        return;
    const uint16_t count = mOriginal->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
        CloneAndAppendField(mOriginal->get_Field(i), nullptr);
}

smart_ptr<I_Field> Table_Indirect::CreateField(const String& name, uint32_t type, uint16_t flags,
                                               smart_ptr<const I_PropertyContainer> properties)
{
    // The field is created in the original table first and then cloned, so it outlives this
    // result.
    if (!mOriginal)
        return smart_ptr<I_Field>();
    return CloneAndAppendField(mOriginal->CreateField(name, type, flags, properties), nullptr);
}

void Table_Indirect::DropField(smart_ptr<I_Field> field)
{
    const smart_ptr<I_FieldEx> column = AsFieldEx(field.get());
    if (!column)
        return;
    // The column's own name may be an alias, and a calculated column owns its
    // storage: only the field owning a clone's storage is the original's.
    if (mOriginal && !mJoin && IsOriginalField(column))
    {
        // The owner is found through the column's storage, so this must happen before the column
        // leaves the record. An owner equal to the column means a calculated column, which has
        // nothing to drop in the original.
        if (const smart_ptr<I_FieldEx> owner = OwnerOf(*column))
            if (owner.get() != column.get())
                mOriginal->DropField(smart_ptr<I_Field>(owner.get()));
    }
    // The column leaves the result in either case, including over a join, where the original keeps
    // its field.
    if (I_Record* record = get_Record())
        record->RemoveField(column);
}

void Table_Indirect::Remove_N_Last_Fields(uint16_t count)
{
    I_Record* record = get_Record();
    // Removes from the end and reads the count anew each time: with 5 fields and a count of 2,
    // fields 5 and 4 go. It stops when no field is left.
    for (uint16_t i = 0; record && i < count && record->get_FieldCount() > 0; ++i)
        record->RemoveField(static_cast<uint32_t>(record->get_FieldCount()));
}

// Follows the column to the field owning its storage and asks which table that field belongs to. A
// calculated column owns its storage and belongs to this result, so the answer is false.
bool Table_Indirect::IsOriginalField(const smart_ptr<I_FieldEx>& field) const
{
    if (mJoin)
        return true;
    const smart_ptr<I_FieldEx> owner = field ? OwnerOf(*field) : smart_ptr<I_FieldEx>();
    const smart_ptr<I_TableEx> table = owner ? owner->get_TableEx() : smart_ptr<I_TableEx>();
    return table && table.get() == mOriginal.get();
}

bool Table_Indirect::get_ReadsOnlyStoredValues() const
{
    // A method column is calculated on reading, and an original that needs a key does not hand out
    // its values as stored; either one makes this false.
    return get_MethodFields()->get_Count() == 0 && (!mEncryptionView || !mEncryptionView->RequiresEncryptionKey());
}

// ---- WHERE, DISTINCT, ORDER BY ----

bool Table_Indirect::get_HoldsOriginalAsIs() const
{
    // An original that is itself a result is ruled out, as are joins and any WHERE or DISTINCT.
    if (mJoin || !mSelection || !mOriginal || mWhere || mDistinct || dynamic_cast<const Table_Indirect*>(mOriginal.get()))
        return false;
    const smart_ptr<Set> selection = mSelection->GetSelection();
    // An ascending selection as long as the original is taken as the original itself: 50 of 50
    // sorted records qualify, 49 of 50 do not.
    return selection && selection->get_IsSorted() && selection->get_Count() == mOriginal->get_RecordCount();
}

// The expression is kept, so that Refresh can run it again later. A null expression selects all
// records.
void Table_Indirect::put_Where(smart_ptr<I_ENode> where, smart_ptr<Node_Explain> explain)
{
    mWhere = where;
    Refresh(explain);
}

void Table_Indirect::Refresh(smart_ptr<Node_Explain> explain)
{
    // What an earlier refresh remembered describes the old selection, so it is dropped before a
    // new one is put in. Over a join mSelection is null and nothing more happens.
    ForgetRefreshedSelection();
    if (!mSelection || !mOriginal)
        return;
    if (!mWhere)
    {
        mSelection->SetSelection(mOriginal->SelectAllRecords());
        if (mSortFollows)
        {
            // With a sort to follow, the set just installed is remembered along with the fact that
            // it is complete. Sort calls SortedByIndex before it forgets either.
            mRefreshedSelection = mSelection->GetSelection();
            mSelectsAll = true;
        }
        return;
    }
    // The query object is made once and afterwards takes over the new expression.
    if (!mQuery)
        mQuery = MakeTableQuery(mOriginal, mWhere);
    else
        mQuery->Assign(mWhere);
    smart_ptr<ArraySet> found;
    // TableStorage_ArraySet is final: its exact type answers what a dynamic_cast would.
    const TableStorage_Indirect& selection = *mSelection;
    // An array answer is tried first, and the order of the index is requested only if a sort
    // follows. When the query returns false, the general Execute below does the work.
    if (typeid(selection) == typeid(TableStorage_ArraySet) &&
        mQuery->ExecuteAsArraySet(explain, found, mSortFollows ? &mIndexOrder : nullptr))
    {
        // Success with a null set means that no record matched; the selection still needs a set,
        // so an empty one marked as sorted takes its place.
        if (!found)
        {
            found = new ArraySet(0);
            found->put_IsSorted(true);
        }
        mSelection->SetSelection(found);
        if (mIndexOrder.ids)
            mRefreshedSelection = found;
        return;
    }
    // The array attempt may have left an index order behind, which does not belong to the set
    // Execute returns.
    mIndexOrder = IndexOrderedAnswer();
    mSelection->SetSelection(mQuery->Execute(explain));
}

void Table_Indirect::put_Distinct(bool distinct)
{
    // Switching DISTINCT off clears the flag alone: rows already removed come back with a new
    // selection, for example through Refresh.
    mDistinct = distinct;
    RefreshDistinct();
}

// Sorts the rows so that equal ones lie together, takes the sorted rows and the map of their
// groups from the sorter, and removes the repeats. The row set is not touched until both results
// are there, so a sorter without an answer leaves it as it was.
void Table_Indirect::RefreshDistinct()
{
    if (!mDistinct)
        return;
    const smart_ptr<SortOrder> order = MakeSortOrderForDistinct();
    if (mJoin ? !mJoinStorage || !mOriginal : !mSelection)
        return;
    // Over a join the sorter orders every row of the join table, whose storage this
    // result shares.
    const smart_ptr<I_TableSorter> sorter(
        mJoin ? CreateJoinSorter(smart_ptr<I_Table>(mOriginal.get()), order, false)
              : CreateSorter(smart_ptr<I_Table>(this), smart_ptr<Set>(SelectAllRecords().get()), order, false));
    if (!sorter)
        return;
    sorter->Sort();
    const smart_ptr<ArraySet> sorted = sorter->MakeResult();
    const smart_ptr<BitSet> groups = sorter->MakeGroupMap();
    if (!sorted || !groups)
        return;
    ForgetRefreshedSelection();
    mSortedByDistinct = true;
    if (mSelection)
    {
        // The sorted rows must be in place before the removal, since the group map describes the
        // rows in that order.
        mSelection->SetSelection(sorted);
        mSelection->RemoveNotDistinctRecords(groups);
        return;
    }
    // The rows now lie in the DISTINCT order: an earlier sort order is used up.
    mJoinStorage->SetSelection(Remove_FromArraySet_NotDistinctRecords(sorted, groups));
    mJoinOrder = nullptr;
    mJoinPosition = 0;
}

// ORDER BY columns come first, so that the DISTINCT sort leaves the rows in the requested order
// too. Then come the indexed columns and last the others: for columns a, b and c with b indexed,
// ORDER BY c gives c, b, a.
smart_ptr<SortOrder> Table_Indirect::MakeSortOrderForDistinct()
{
    const smart_ptr<SortOrder> order(new SortOrder(2));
    AddOrderByFields(order);
    const uint16_t fields = get_FieldCount();
    if (order->get_Count() < fields)
        AddFieldsToOrderBy(order, true);
    if (order->get_Count() < fields)
        AddFieldsToOrderBy(order, false);
    return order;
}

void Table_Indirect::AddOrderByFields(const smart_ptr<SortOrder>& order)
{
    if (!mOrderBy)
        return;
    const uint16_t count = static_cast<uint16_t>(mOrderBy->get_Count());
    for (uint16_t i = 1; i <= count; ++i)
    {
        const SortItem* item = mOrderBy->get_ItemAt(i);
        // An ORDER BY item is looked up by its number among this result's columns. If none is
        // found, the error carries the number as text in place of a name.
        const smart_ptr<I_Field> field = get_Field(item->fieldIndex);
        if (!field)
        {
            String number;
            number.addUInt(item->fieldIndex);
            throw xFieldError(kErrFieldNotFound, number.c_str());
        }
        AppendItem(*order, field.get(), item->direction);
    }
}

void Table_Indirect::AddFieldsToOrderBy(const smart_ptr<SortOrder>& order, bool indexed)
{
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Field> field = get_Field(i);
        // OrderNames keeps a column already named by ORDER BY from being added again, and the
        // indexed argument splits the columns over the two passes.
        if (field && field->get_Indexed() == indexed && !OrderNames(*order, field.get()))
            AppendItem(*order, field.get(), kOrderAscending);
    }
}

// Sorts the given records, or the whole result if the set is null or empty, and installs the
// sorted set as the new row order.
smart_ptr<ArraySet> Table_Indirect::Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order)
{
    if (!mOriginal)
        return smart_ptr<ArraySet>();
    if (!order)
        order = smart_ptr<SortOrder>(new SortOrder(2));
    // An order without items means all columns ascending. A caller's empty order object is filled
    // in place and keeps these items.
    if (order->get_Count() == 0)
    {
        const uint16_t count = get_FieldCount();
        for (uint16_t i = 1; i <= count; ++i)
            AppendItem(*order, get_FieldEx(i).get(), kOrderAscending);
    }
    if (!records || records->get_IsEmpty())
    {
        // SortedByIndex has to run before ForgetRefreshedSelection, as what Refresh remembered is
        // gone afterwards. A null answer leads to the ordinary sort.
        const smart_ptr<ArraySet> sorted = SortedByIndex(*order);
        ForgetRefreshedSelection();
        if (sorted)
        {
            mSelection->SetSelection(sorted);
            return sorted;
        }
        // The selection's own ids where it keeps them in ascending order (the sorter
        // sorts any other set it is given in place): a bit set over the whole
        // original table would make sorting a few records cost passes over it.
        const smart_ptr<ArraySet> ids = mSelection ? mSelection->GetSelectionAsArraySet() : smart_ptr<ArraySet>();
        records = ids && ids->get_IsSorted() ? smart_ptr<Set>(ids.get()) : smart_ptr<Set>(SelectAllRecords().get());
    }
    ForgetRefreshedSelection();
    const smart_ptr<ArraySet> sorted = mOriginal->Sort(records, order);
    // A selection takes the sorted records at once. Over a join the shared storage is left alone
    // and the order waits in mJoinOrder until InstallJoinOrder writes it in; navigation goes
    // through it meanwhile.
    if (mSelection)
        mSelection->SetSelection(sorted);
    else
        mJoinOrder = sorted;
    return sorted;
}

// ---- LIMIT, OFFSET and single records ----

void Table_Indirect::ReduceSelection(uint32_t count, uint32_t skip)
{
    uint32_t first = 0;
    uint32_t last = 0;
    // Positions are 1-based: skip 10 and count 5 give 11 to 15. A count of 0 leaves first and last
    // at 0, which stands for keeping no row.
    if (count != 0)
    {
        first = skip + 1;
        last = skip + count;
    }
    const uint32_t records = get_RecordCount();
    if (records == 0)
        return;
    if (first > records)
    {
        // An offset at or past the end keeps no record.
        first = 0;
        last = 0;
    }
    else if (first == 1 && last >= records)
    {
        // The range covers the whole result, as 1 to 50 does for 12 rows. The rows and the current
        // record stay as they are, without the move to the first record made below.
        return;
    }
    // With 12 rows, a range of 11 to 15 becomes 11 to 12.
    if (last > records)
        last = records;
    ReduceSelection_ArraySet(first, last);
    if (get_RecordCount() == 0)
    {
        if (I_Record* record = get_Record())
            record->put_RecID(0);
        return;
    }
    // The old position no longer means the same row after the cut, so the result starts again at
    // its first record.
    FirstRecord();
}

// Cuts whichever structure holds the row order: a waiting join order, the join storage or the
// selection. Here first equal to 0 means no row is kept.
void Table_Indirect::ReduceSelection_ArraySet(uint32_t first, uint32_t last)
{
    if (mJoinOrder)
    {
        // The join storage keeps the rows at positions first .. last of the join
        // order, in that order.
        smart_ptr<ArraySet> kept(new ArraySet(first == 0 ? 0 : last - first + 1));
        const uint32_t count = mJoinOrder->get_Count();
        // The test for position 0 keeps an empty range from reading the entry before the array's
        // start.
        for (uint32_t position = first; position != 0 && position <= last && position <= count; ++position)
            kept->Append(mJoinOrder->get_Begin()[position - 1]);
        mJoinOrder = kept;
        InstallJoinOrder();
        return;
    }
    if (mJoin)
    {
        if (!mJoinStorage)
            return;
        mJoinStorage->ReduceSelection(first, last);
        // The join table shares these rows, so it is given the storage again after the cut.
        mOriginal->put_Storage(smart_ptr<I_TableStorage>(mJoinStorage.get()));
        return;
    }
    if (mSelection)
        mSelection->ReduceSelection(first, last);
}

// Writes the waiting order into the join storage. Row numbers then are positions in that order, so
// the order must be cleared or it would be applied a second time: after an order of 3, 1, 2 the
// former row 3 is row 1.
void Table_Indirect::InstallJoinOrder()
{
    mJoinStorage->ReduceSelection(mJoinOrder);
    mJoinOrder = nullptr;
    mJoinPosition = 0;
    if (mOriginal)
        mOriginal->put_Storage(smart_ptr<I_TableStorage>(mJoinStorage.get()));
}

void Table_Indirect::DropRecord(uint16_t lockOwner)
{
    uint32_t recId = get_RecID();
    if (recId == 0)
        return;
    if (mJoinOrder)
    {
        // The rows take the join order; the current row is then the one at its
        // position in that order.
        recId = mJoinOrder->FindIndex(recId, 1, mJoinOrder->get_Count());
        InstallJoinOrder();
        put_RecID(recId);
        if (recId == 0)
            return;
    }
    // Unlocking needs the original's RecID, so it comes before recId is replaced by the
    // selection's position.
    if (lockOwner != 0 && mOriginal)
        mOriginal->UnlockRecord(recId, lockOwner);
    if (mSelection)
        recId = mSelection->GetPosition();
    // The storage answers with the row to go to next. For a selection that is a position,
    // translated into a RecID before the record is read.
    uint32_t next = get_Storage()->OnDeleteRecord(recId);
    if (mSelection)
        next = mSelection->GetOriginalRecID(next);
    TakeRecord(next);
}

// ---- Positions and navigation ----

uint32_t Table_Indirect::get_RecID() const
{
    // The selection's position is the source here, not the RecID kept in the record.
    if (mSelection)
        return mSelection->GetOriginalRecID(mSelection->GetPosition());
    return Table::get_RecID();
}

uint32_t Table_Indirect::get_Position() const
{
    if (mSelection)
        return mSelection->GetPosition();
    // Over a join without a waiting order the row number is itself the position.
    return mJoinOrder ? mJoinPosition : Table::get_RecID();
}

// Translates a 1-based position into the RecID to read, or 0 past the end. Callers rule out
// position 0 beforehand, since the join order is read at position - 1.
uint32_t Table_Indirect::RecordAt(uint32_t position) const
{
    if (mJoinOrder)
        return position <= mJoinOrder->get_Count() ? mJoinOrder->get_Begin()[position - 1] : 0;
    const smart_ptr<I_TableStorage> storage = get_Storage();
    return storage ? storage->GoTo(position) : 0;
}

// The argument is a position in the result and not a RecID of the original; RecordAt translates
// it. Unlike put_Position, this leaves mJoinPosition where it is.
bool Table_Indirect::put_RecID(uint32_t position)
{
    I_Record* record = get_Record();
    if (!record)
        return false;
    if (position == 0)
    {
        record->put_RecID(0);
        return false;
    }
    const uint32_t recId = RecordAt(position);
    // A position without a row leaves the current record untouched, whereas position 0 clears it.
    if (recId == 0)
        return false;
    record->put_RecID(recId);
    ReadCurrent();
    return true;
}

bool Table_Indirect::put_Position(uint32_t position)
{
    I_Record* record = get_Record();
    if (!record)
        return false;
    if (position == 0)
    {
        record->put_RecID(0);
        return false;
    }
    const uint32_t recId = RecordAt(position);
    if (recId == 0)
        return false;
    // Set only after the row was found, so a failed move does not disturb a walk through the join
    // order.
    if (mJoinOrder)
        mJoinPosition = position;
    record->put_RecID(recId);
    record->ReadRecord(smart_ptr<FieldExArray>());
    return true;
}

void Table_Indirect::ReadCurrent()
{
    // The original's key is checked before any of its values are read, and the result's own check
    // follows the read.
    if (mEncryptionView)
        mEncryptionView->CheckEncryptionKey_();
    get_Record()->ReadRecord(smart_ptr<FieldExArray>());
    CheckEncryptionKey_();
}

bool Table_Indirect::TakeRecord(uint32_t recId)
{
    I_Record* record = get_Record();
    if (!record)
        return false;
    // The RecID is set even when it is 0, so a failed step made through here leaves no current
    // record.
    record->put_RecID(recId);
    if (recId == 0)
        return false;
    ReadCurrent();
    return true;
}

bool Table_Indirect::FirstRecord()
{
    if (mJoinOrder)
    {
        mJoinPosition = mJoinOrder->get_Count() == 0 ? 0 : 1;
        return mJoinPosition != 0 && TakeRecord(RecordAt(mJoinPosition));
    }
    const smart_ptr<I_TableStorage> storage = get_Storage();
    if (!storage)
        return false;
    const uint32_t first = storage->First();
    // The records ahead are requested before the first one is read, so the requests are under way
    // while the caller works on it.
    if (first != 0)
        PrefetchFirst();
    // The countdown starts again with each walk from the first record. For a join it is 0, and no
    // copy is made.
    mCopyCountdown = mSelection ? kRowsBeforeCopy : 0;
    return TakeRecord(first);
}

bool Table_Indirect::LastRecord()
{
    if (mJoinOrder)
    {
        mJoinPosition = mJoinOrder->get_Count();
        return mJoinPosition != 0 && TakeRecord(RecordAt(mJoinPosition));
    }
    const smart_ptr<I_TableStorage> storage = get_Storage();
    return storage && TakeRecord(storage->Last());
}

bool Table_Indirect::NextRecord()
{
    if (mJoinOrder)
    {
        const uint32_t count = mJoinOrder->get_Count();
        // The position may go one past the end and stays there: with 3 rows it stops at 4, further
        // calls return false, and PrevRecord from there returns to row 3.
        if (mJoinPosition <= count)
            ++mJoinPosition;
        return mJoinPosition <= count && TakeRecord(RecordAt(mJoinPosition));
    }
    if (mSelection)
    {
        // The selection is the table's storage: the step takes no reference of it. A
        // copy is only made over TableStorage_ArraySet (CopyColumnsAhead), whose steps
        // are then plain calls.
        if (mColumnCopy)
            return NextInSelection(static_cast<TableStorage_ArraySet&>(*mSelection));
        return NextInSelection(*mSelection);
    }
    const smart_ptr<I_TableStorage> storage = get_Storage();
    if (!storage || Table::get_RecID() == 0)
        return false;
    const uint32_t next = storage->Next();
    return next != 0 && TakeRecord(next);
}

// A template so that the same step can run with the exact final class, whose calls need no virtual
// dispatch, or with the general interface.
template <class Selection> bool Table_Indirect::NextInSelection(Selection& selection)
{
    // The step starts from a valid record: with no current record, or a RecID beyond the
    // original's physical count, the walk ends here.
    const uint32_t current = selection.GetOriginalRecID(selection.GetPosition());
    if (current == 0 || current > get_PhysicalRecordCount())
        return false;
    const uint32_t next = selection.Next();
    if (next == 0)
        return false;
    // A countdown of 0 means that no copy is due. The test for it keeps the counter from wrapping
    // around, and the copy is attempted once, on the step that reaches 0.
    if (mCopyCountdown != 0 && --mCopyCountdown == 0)
        CopyColumnsAhead();
    // Comes after CopyColumnsAhead, because the prefetch asks a new copy which columns it covers.
    PrefetchNext();
    if (mColumnCopy)
    {
        // A copy that does not hold this record is given up, and the rest of the walk reads the
        // fields directly.
        if (ReadCurrentFromCopy(next))
            return true;
        mColumnCopy.reset();
    }
    return TakeRecord(next);
}

void Table_Indirect::CopyColumnsAhead()
{
    // TableStorage_ArraySet is final: its exact type answers what a dynamic_cast would.
    TableStorage_Indirect& selection = *mSelection;
    if (typeid(selection) != typeid(TableStorage_ArraySet) || !get_Record())
        return;
    const uint32_t position = selection.GetPosition();
    const uint32_t count = selection.get_RecordCount();
    // The current row counts as ahead: at position 101 of 300 there are 200 rows left. Near the
    // end of the result the copy would not repay its cost.
    if (position == 0 || position > count || count - position + 1 < kMinCopiedRows ||
        !ResultColumnCopy::CopiesAny(get_Record()->get_Fields()))
        return;
    // An older copy is freed before the new one is built, so the two do not take up memory
    // together.
    mColumnCopy.reset();
    // The copy reads the columns ahead of every record's read: the key checks of
    // ReadCurrent come first.
    if (mEncryptionView)
        mEncryptionView->CheckEncryptionKey_();
    CheckEncryptionKey_();
    // The copy only saves time: without the memory for it the walk reads the columns.
    try
    {
        // Passed by reference: the storage may lower it to the number of RecIDs that lie together
        // from this position, and the copy is made for that many.
        uint32_t ahead = count - position + 1;
        const uint32_t* recIds =
            static_cast<const TableStorage_ArraySet&>(selection).OriginalRecIDsFrom(position, ahead);
        mColumnCopy = ResultColumnCopy::Make(get_Record()->get_Fields(), recIds, ahead);
    }
    catch (const std::bad_alloc&)
    {
        mColumnCopy.reset();
    }
}

bool Table_Indirect::ReadCurrentFromCopy(uint32_t recId)
{
    I_Record* record = get_Record();
    const FieldExArray& fields = record->get_Fields();
    // Asked before anything is changed, so that on false the caller can still read the record in
    // the ordinary way.
    if (!mColumnCopy->Holds(fields, recId))
        return false;
    // From here on the steps match ReadCurrent: the original's key check, the read, then the
    // result's own check.
    record->put_RecID(recId);
    if (mEncryptionView)
        mEncryptionView->CheckEncryptionKey_();
    mColumnCopy->ReadRecord(fields, recId);
    CheckEncryptionKey_();
    return true;
}

// Covers the positions from 2 up to the first request by PrefetchNext, without a gap. With a batch
// of 8, positions 2 to 15 are requested here; the countdown of 7 ends at position 8, which
// requests 16 to 23.
void Table_Indirect::PrefetchFirst()
{
    mPrefetchCountdown = kPrefetchBatch - 1;
    PrefetchRecords(2, 2 * kPrefetchBatch - 2);
}

void Table_Indirect::PrefetchNext()
{
    // A countdown already at 0 requests a batch at once, as happens when a walk did not begin with
    // FirstRecord.
    if (mPrefetchCountdown != 0 && --mPrefetchCountdown != 0)
        return;
    mPrefetchCountdown = kPrefetchBatch;
    if (mSelection)
        PrefetchRecords(mSelection->GetPosition() + kPrefetchBatch, kPrefetchBatch);
}

void Table_Indirect::PrefetchRecords(uint32_t position, uint32_t count)
{
    // A copy that reads every field takes the RecIDs where the selection keeps them;
    // a copy is only made over TableStorage_ArraySet (CopyColumnsAhead).
    if (mColumnCopy && mColumnCopy->CopiesAll() && mSelection)
    {
        uint32_t ahead = count;
        if (const uint32_t* recIds =
                static_cast<const TableStorage_ArraySet&>(*mSelection).OriginalRecIDsFrom(position, ahead))
            mColumnCopy->Prefetch(recIds, ahead);
        return;
    }
    // The buffer sets the limit for count. The largest request comes from PrefetchFirst and is two
    // short of it.
    uint32_t recIds[2 * kPrefetchBatch];
    // A join has no selection, so nothing is copied and nothing is prefetched.
    const uint32_t copied = mSelection ? mSelection->CopyOriginalRecIDs(position, count, recIds) : 0;
    I_Record* record = copied != 0 ? get_Record() : nullptr;
    if (!record)
        return;
    const FieldExArray& fields = record->get_Fields();
    if (mColumnCopy)
        mColumnCopy->Prefetch(recIds, copied);
    // Columns held by the copy were requested through it just above; the others are requested from
    // their fields, so no column is requested twice.
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
        if (!mColumnCopy || !mColumnCopy->Copies(i))
            fields.get_ItemAt(i)->PrefetchValues(recIds, copied);
}

bool Table_Indirect::PrevRecord()
{
    if (mJoinOrder)
    {
        // Stepping back from the first row leaves position 0, from which NextRecord goes to row 1
        // again.
        if (mJoinPosition <= 1)
        {
            mJoinPosition = 0;
            return false;
        }
        --mJoinPosition;
        return TakeRecord(RecordAt(mJoinPosition));
    }
    const smart_ptr<I_TableStorage> storage = get_Storage();
    if (!storage || get_RecID() == 0)
        return false;
    const uint32_t prev = storage->Prev();
    return prev != 0 && TakeRecord(prev);
}

// ---- Conversions ----

smart_ptr<BitSet> Table_Indirect::ToBitSet(uint32_t joinedTable) const
{
    return mJoinStorage ? mJoinStorage->ConvertSelection(joinedTable) : smart_ptr<BitSet>();
}

smart_ptr<ArraySet> Table_Indirect::ToArraySet() const
{
    // A join has no list of the original's RecIDs to give and answers null, while a selection
    // without a set answers an empty one.
    if (!mSelection)
        return smart_ptr<ArraySet>();
    const smart_ptr<ArraySet> selection = mSelection->GetSelectionAsArraySet();
    // The caller gets a copy, so changing it does not alter the result's selection.
    return selection ? smart_ptr<ArraySet>(new ArraySet(*selection)) : smart_ptr<ArraySet>(new ArraySet(0));
}

// ---- Record changes ----

void Table_Indirect::CheckWritable() const
{
    // The record changes call this before they copy a value or touch the original, so a refusal
    // leaves nothing half done.
    const smart_ptr<I_TableStorage> storage = get_Storage();
    if (storage && storage->get_IsReadOnly())
        throw xDBError(kErrDbReadOnly);
}

// Position 0 stands for the current record. It throws without an original as well, so its callers
// use mOriginal untested afterwards.
uint32_t Table_Indirect::ChangedRecord(uint32_t position) const
{
    uint32_t recId = 0;
    if (position != 0)
    {
        recId = RecordAt(position);
    }
    else if (const I_Record* record = get_Record())
    {
        recId = record->get_RecID();
    }
    if (recId == 0 || !mOriginal)
        throw xTableError(kErrTableRecordNotFound, u"0", get_Name().c_str());
    return recId;
}

// Translates positions in the result into row numbers of the join table. The bit set does not keep
// the order of the positions.
smart_ptr<BitSet> Table_Indirect::RowsAt(const smart_ptr<Set>& positions) const
{
    smart_ptr<BitSet> rows(new BitSet(mJoinStorage ? mJoinStorage->get_RecordCount() : 0));
    const smart_ptr<SetIterator> it = positions->get_Iterator();
    for (uint32_t position = it->FirstItem(); position != 0; position = it->NextItem())
        rows->Append(RecordAt(position));
    return rows;
}

uint32_t Table_Indirect::AddRecord()
{
    // A result over a join cannot take a new record, and says so with RecID 0 and no exception.
    if (mJoin || !mOriginal)
        return 0;
    CheckWritable();
    // Blanking comes first, so that fields of the original that are not columns here do not carry
    // over values from the record read before.
    mOriginal->SetBlank(kAccessPlain);
    CopyValues(false, 0);
    uint32_t recId = 0;
    try
    {
        recId = mOriginal->AddRecord();
    }
    catch (const xException&)
    {
        // The values put into the original's fields were never stored. Their dirty flags are
        // cleared, or a later change of the original could write them.
        ClearOriginalDirtyFlags();
        throw;
    }
    // The row joins the result only after the original has stored it, since its RecID is not known
    // before.
    get_Storage()->OnAddRecord(recId);
    get_Record()->put_RecID(recId);
    AssignRecID(recId);
    // Runs after AssignRecID, so that a calculated column can draw on the new RecID.
    ReEvaluateIndirectMethods(recId);
    return recId;
}

void Table_Indirect::UpdateRecord(uint32_t position)
{
    CheckWritable();
    const uint32_t recId = ChangedRecord(position);
    if (mJoin)
    {
        // The columns read the joined tables through shared storages: the row is
        // the join table's to change, and the join table refuses it.
        mOriginal->UpdateRecord(recId);
        return;
    }
    // Changed columns alone are carried over, so fields that the caller left alone keep their
    // stored values. If the original refuses the update, the columns stay dirty.
    CopyValues(true, recId);
    mOriginal->UpdateRecord(recId);
    ReEvaluateIndirectMethods(recId);
    ClearAllDirtyFlags();
}

void Table_Indirect::DeleteRecord(uint32_t position)
{
    CheckWritable();
    const uint32_t recId = ChangedRecord(position);
    mOriginal->DeleteRecord(recId);
    // DropRecord works on the current row, so over a join the row at the given position is made
    // current first.
    if (mJoin && position != 0)
        put_Position(position);
    DropRecord(0);
}

smart_ptr<BitSet> Table_Indirect::SelectedRecords() const
{
    const smart_ptr<I_TableStorage> storage = get_Storage();
    return storage ? storage->SelectAllRecords() : smart_ptr<BitSet>();
}

void Table_Indirect::UpdateAllRecords(smart_ptr<Set> records)
{
    CheckWritable();
    if (mJoin)
    {
        // The rows at those positions (every row without a set) go to the join
        // table, which refuses the change.
        if (records && records->get_IsEmpty())
            return;
        if (mOriginal)
            mOriginal->UpdateAllRecords(records ? smart_ptr<Set>(RowsAt(records).get())
                                                : smart_ptr<Set>(SelectedRecords().get()));
        return;
    }
    if (!records)
    {
        const smart_ptr<BitSet> selected = mSelection->SelectAllRecords();
        // The base class takes the set of RecIDs; without a set the whole selection is updated.
        if (selected && !selected->get_IsEmpty())
            Table::UpdateAllRecords(smart_ptr<Set>(selected.get()));
        return;
    }
    if (records->get_IsEmpty())
        return;
    // An update leaves the columns clean: each record takes the changes again, with
    // its own stored values as the previous ones the index entries go by.
    std::vector<std::pair<smart_ptr<I_FieldEx>, smart_ptr<I_Value>>> changes;
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> column = get_FieldEx(i);
        // Values are cloned because the columns' own value objects are overwritten as records are
        // processed. Calculated columns are left out.
        if (column && !column->get_IsMethod() && column->get_IsDirty())
            changes.emplace_back(column, column->get_Value()->Clone(true));
    }
    const smart_ptr<SetIterator> it = records->get_Iterator();
    for (uint32_t position = it->FirstItem(); position != 0; position = it->NextItem())
    {
        // The set holds positions in the result, which GoTo turns into RecIDs; a position without
        // a row is passed over.
        const uint32_t recId = mSelection->GoTo(position);
        if (recId == 0)
            continue;
        for (const auto& change : changes)
        {
            change.first->put_Value(change.second);
            change.first->ReadPrevValue(recId);
        }
        // Names the base class explicitly, since the override in this class would take the RecID
        // for a position.
        Table::UpdateRecord(recId);
    }
}

void Table_Indirect::DeleteAllRecords(smart_ptr<Set> records)
{
    CheckWritable();
    if (!mOriginal)
        return;
    if (!records)
    {
        const smart_ptr<BitSet> selected = SelectedRecords();
        if (!selected || selected->get_IsEmpty())
            return;
        mOriginal->DeleteAllRecords(smart_ptr<Set>(selected.get()));
        // The original has deleted the records, so the selection is emptied with a null set and no
        // record stays current.
        if (mSelection)
            mSelection->SetSelection(smart_ptr<BitSet>());
        get_Record()->put_RecID(0);
        return;
    }
    if (records->get_IsEmpty())
        return;
    // The same set is deleted from the original and then taken out of the selection, so the two
    // stay in step.
    const smart_ptr<BitSet> deleted = AdoptSet(records);
    mOriginal->DeleteAllRecords(smart_ptr<Set>(deleted.get()));
    if (!mSelection)
        return;
    const smart_ptr<BitSet> left = mSelection->SelectAllRecords();
    if (left && deleted)
        left->Difference(*deleted);
    mSelection->SetSelection(left);
    // The record read before may be among the deleted ones, so the one at the selection's position
    // is read in its place; without one the RecID becomes 0.
    TakeRecord(mSelection->GetOriginalRecID(mSelection->GetPosition()));
}

// Moves values from the columns into the original's fields: all stored columns for a new record,
// or just the dirty ones of record recId for an update.
void Table_Indirect::CopyValues(bool onlyDirty, uint32_t recId)
{
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> column = get_FieldEx(i);
        if (!column || column->get_IsMethod() || (onlyDirty && !column->get_IsDirty()))
            continue;
        const smart_ptr<I_FieldEx> original = OwnerOf(*column);
        // A column that owns its storage has no field in the original to receive its value.
        if (!original || original.get() == column.get())
            continue;
        if (onlyDirty)
        {
            // The field first loads the stored value and is marked clean, so that the value put
            // next counts as a change against what the record holds.
            original->ReadValue(recId);
            original->put_IsDirty(false);
        }
        original->put_Value(column->get_Value());
    }
}

void Table_Indirect::ClearOriginalDirtyFlags()
{
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> column = get_FieldEx(i);
        if (!column || column->get_IsMethod() || !column->get_IsDirty())
            continue;
        if (const smart_ptr<I_FieldEx> original = OwnerOf(*column))
            original->put_IsDirty(false);
    }
}

// Fills columns that hold the RecID, whose value is known only after the record was added. The
// flags are cleared last, because putting a value can mark a column as changed.
void Table_Indirect::AssignRecID(uint32_t recId)
{
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> column = get_FieldEx(i);
        const smart_ptr<I_FldStorage> storage = column ? column->get_Storage() : smart_ptr<I_FldStorage>();
        if (storage && (storage->get_Flags() & kFldRecIDHolder))
            column->get_Value(kAccessPlain)->put_ULong(recId);
    }
    ClearAllDirtyFlags();
}

void Table_Indirect::ClearAllDirtyFlags()
{
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_FieldEx> column = get_FieldEx(i))
            column->put_IsDirty(false);
}

// Reading a method column calculates it anew, so after an add or update it agrees with the new
// values.
void Table_Indirect::ReEvaluateIndirectMethods(uint32_t recId)
{
    const smart_ptr<FieldExArray>& methods = get_MethodFields();
    for (uint32_t i = 1; methods && i <= methods->get_Count(); ++i)
        if (const smart_ptr<I_FieldEx>& field = methods->get_ItemAt(i))
            field->ReadValue(recId);
}

// ---- Record locks ----

smart_ptr<Set> Table_Indirect::LockedSet(const smart_ptr<Set>& records) const
{
    // Without a set, the result's own records are named, so that the lock does not spread over the
    // whole original. Over a join a null set is passed on as it is.
    if (records || mJoin)
        return records;
    return smart_ptr<Set>(SelectAllRecords().get());
}

std::unique_ptr<LockConflict> Table_Indirect::LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                                      bool)
{
    if (!mOriginal)
        return nullptr;
    const smart_ptr<Set> set = LockedSet(records);
    // The result's own locker comes first, then the original; a conflict from the first ends the
    // call. Null means that no conflict was met.
    if (std::unique_ptr<LockConflict> conflict = Lock_PointedSet(set, kind, owner))
        return conflict;
    return mOriginal->LockSet(set, kind, owner, false);
}

bool Table_Indirect::UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool)
{
    if (!mOriginal)
        return false;
    const smart_ptr<Set> set = LockedSet(records);
    // The original is asked to unlock only if the result's own unlocking succeeded.
    return Unlock_PointedSet(set, owner) && mOriginal->UnlockSet(set, owner, false);
}

uint8_t Table_Indirect::get_LockType(uint32_t recId) const
{
    // Locks on single records live in the original, so this and the methods below pass the RecID
    // on unchanged. Without an original there is no lock to report, and CanModifyRecord answers
    // false.
    return mOriginal ? mOriginal->get_LockType(recId) : 0;
}

std::unique_ptr<LockConflict> Table_Indirect::LockRecord(uint32_t recId, uint8_t kind, uint16_t owner)
{
    return mOriginal ? mOriginal->LockRecord(recId, kind, owner) : nullptr;
}

bool Table_Indirect::UnlockRecord(uint32_t recId, uint16_t owner)
{
    return mOriginal && mOriginal->UnlockRecord(recId, owner);
}

bool Table_Indirect::CanModifyRecord(uint32_t recId)
{
    return mOriginal && mOriginal->CanModifyRecord(recId);
}

smart_ptr<Set> Table_Indirect::get_Locked_Set(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner)
{
    return mOriginal ? mOriginal->get_Locked_Set(records, kind, owner) : smart_ptr<Set>();
}

} // namespace qmx
