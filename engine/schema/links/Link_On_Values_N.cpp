/*
 * Links records of two tables, or of one table with itself, by comparing one or more key fields
 * with equally many pointer fields, position by position. No pair is stored: ChildrenOf and
 * ParentsOf search the field values for each question, and the deletion and update rules work on
 * the sets they return. Pointers change through WritePointer, which moves the index pair along
 * with the stored value. Children are found by the stored key, so the rules must run before the
 * table overwrites or removes the key record. Fields and tables are held by plain pointers and
 * must outlive the link.
 */
#include "engine/schema/links/Link_On_Values_N.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/NumberText.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueConversion.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/links/DeletionUnderWay.h"
#include "engine/schema/links/ValueLinkSearch.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrConstraintViolation = 0x23000;       // ERR_CONSTRAINT_VIOLATION
constexpr uint32_t kErrFieldNotFound = 0x8050B;             // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrConstraintDefaultNotFound = 0x23506; // ERR_CONSTRAINT_DEFAULT_NOT_FOUND
constexpr uint32_t kErrTableRecordNotFound = 0x70504;       // ERR_TABLE_RECORD_NOT_FOUND
constexpr uint32_t kErrLinkWrongOwner = 0x81506;            // ERR_LINK_WRONG_OWNER
constexpr uint32_t kErrLinkedRecordsNotLinked = 0x81517;    // ERR_LINKED_RECORDS_NOT_LINKED
constexpr uint32_t kErrLinkToNull = 0x81520;                // ERR_LINK_TO_NULL
constexpr uint32_t kErrLinkRestrictViolation = 0x81521;     // ERR_LINK_RESTRICT_VIOLATION
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;  // ERR_INTERNAL_INVALID_PARAMETER

// Passed as the bound when a BitSet is copied into an ArraySet, so that the bound cuts no record
// off.
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

using ValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

// The answer is a plain pointer, good only as long as the field object lives. A null field, one
// without the engine interface and one without a table all end in the same exception, so callers
// need no null check.
I_FieldEx* FieldExOf(const smart_ptr<I_Field>& field)
{
    I_FieldEx* answer = field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr;
    if (!answer || !answer->get_TableEx())
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values_N::Link_On_Values_N");
    return answer;
}

// The link's own list of the array's fields, checked: engine fields with tables only.
std::vector<I_Field*> CopyOf(const smart_ptr<FieldArray>& fields, uint32_t count)
{
    // The count comes from the caller, so the pointer list can be held to the length of the key
    // list. A link without fields is refused here, which lets TableOf take the first entry
    // unchecked.
    if (!fields || fields->get_Count() != count || count == 0)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values_N::Link_On_Values_N");
    std::vector<I_Field*> copy;
    for (uint32_t i = 1; i <= count; ++i)
    {
        // Called for its check alone: it throws for an unusable field before the plain pointer is
        // stored.
        FieldExOf(fields->get_ItemAt(i));
        copy.push_back(fields->get_ItemAt(i).get());
    }
    return copy;
}

// Whether the table of the array's first field is temporary; false for no field.
bool FirstTableIsTemporary(const smart_ptr<FieldArray>& fields)
{
    // Runs while the base class is being initialized, before CopyOf has checked anything. A null
    // or empty array therefore has to pass here as not temporary; CopyOf refuses it a moment
    // later.
    const smart_ptr<I_Field> first = fields && fields->get_Count() != 0 ? fields->get_ItemAt(1) : nullptr;
    return first && FieldExOf(first)->get_TableEx()->get_IsTemporary();
}

uint32_t CountOf(const smart_ptr<FieldArray>& fields)
{
    return fields ? fields->get_Count() : 0;
}

I_TableEx* TableOf(const std::vector<I_Field*>& fields)
{
    // The first field stands for the whole list, which must not be empty.
    return FieldExOf(smart_ptr<I_Field>(fields.front()))->get_TableEx().get();
}

smart_ptr<I_Value> StoredValue(const smart_ptr<I_Field>& field, uint32_t recID)
{
    const I_FieldEx* fieldEx = FieldExOf(field);
    // Reading into a clone leaves the field's own buffer alone, which may hold a pending new value
    // that the caller still needs for comparison.
    const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    fieldEx->ReadValue(recID, value);
    return value;
}

smart_ptr<ArraySet> AsArraySet(const smart_ptr<BitSet>& set)
{
    // No match becomes a set with nothing added, not null, so FindLinked returns null only when
    // neither table argument fits the link.
    return set ? smart_ptr<ArraySet>(new ArraySet(*set, kNoLimit)) : smart_ptr<ArraySet>(new ArraySet(1));
}

smart_ptr<BitSet> NullIfEmpty(const smart_ptr<BitSet>& set)
{
    // Record numbers start at 1, so a first set bit of 0 means that the set holds nothing. Callers
    // can then test the pointer alone.
    return set && set->FindNth_1_Bit(1) != 0 ? set : nullptr;
}

} // namespace

// Both lists are copied with the key count, so two keys with three pointers throw. TableOf reads
// the finished field lists, and members are initialized in the order of their declaration, so the
// lists must stay declared before the table pointers.
Link_On_Values_N::Link_On_Values_N(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                                   const smart_ptr<FieldArray>& keys, const smart_ptr<FieldArray>& ptrs,
                                   EOnDeletion onDelete, EOnUpdate onUpdate, bool registerLink, bool temporary)
    : Link_Imp(database, id, name, onDelete, onUpdate,
               temporary || FirstTableIsTemporary(keys) || FirstTableIsTemporary(ptrs)),
      mKeyFields(CopyOf(keys, CountOf(keys))), mPtrFields(CopyOf(ptrs, CountOf(keys))), mKeyTable(TableOf(mKeyFields)),
      mPtrTable(TableOf(mPtrFields))
{
    // An unregistered link leaves both tables untouched and does not derive its static flag from
    // them.
    if (!registerLink)
        return;
    put_IsStatic(mKeyTable->get_IsStatic() && mPtrTable->get_IsStatic());
    // The tables take the link by reference; the extra count keeps a link that nobody
    // holds yet alive while they pass it around, and is dropped without destroying it.
    AddRef();
    try
    {
        const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
        mKeyTable->AddLink(self);
        mPtrTable->AddLink(self);
    }
    catch (...)
    {
        // The count is lowered by hand because Release would delete the object at zero, while its
        // constructor is still failing and the language already cleans up the finished bases and
        // members.
        --mRefCount;
        throw;
    }
    --mRefCount;
}

Link_On_Values_N::~Link_On_Values_N() = default;

// Wraps a plain list for the search and comparison helpers, which take field arrays. The order is
// kept, since position i of the keys belongs to position i of the pointers. Arrays count from 1
// and the vectors from 0, hence the [i - 1] throughout.
smart_ptr<FieldArray> Link_On_Values_N::ArrayOf(const Fields& fields)
{
    smart_ptr<FieldArray> array(new FieldArray(static_cast<uint32_t>(fields.size()), true));
    for (I_Field* field : fields)
        array->AddItem(smart_ptr<I_Field>(field));
    return array;
}

int32_t Link_On_Values_N::Release() const
{
    // The object deletes itself with the last reference, so it must live on the heap once
    // references are handed out. The zero is returned as a literal because mRefCount is gone after
    // the delete.
    if (--mRefCount == 0)
    {
        delete this;
        return 0;
    }
    return mRefCount;
}

void* Link_On_Values_N::QueryInterface(uint32_t id) const
{
    // Each row pairs an interface with the place of that base inside the object. The places are
    // the same for each object of the class, so one static table serves them all; the zero row
    // ends it.
    static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)},
                                           {IID_I_LinkOnValues, OffsetOf<I_LinkOnValues>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

bool Link_On_Values_N::IsKeyTable(const I_Table* table) const
{
    // Tables are compared by identity, after a cast to the common base so that both addresses mean
    // the same subobject. A null table matches nothing, which callers rely on when they pass
    // arguments through unchecked.
    return table && table == static_cast<const I_Table*>(mKeyTable);
}

bool Link_On_Values_N::IsPtrTable(const I_Table* table) const
{
    return table && table == static_cast<const I_Table*>(mPtrTable);
}

// ---- Tables and fields ----

bool Link_On_Values_N::get_IsBetween(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB) const
{
    // The order of the two tables does not matter. On a link of a table to itself, both arguments
    // must be that table.
    return (IsKeyTable(tableA.get()) && IsPtrTable(tableB.get())) ||
           (IsPtrTable(tableA.get()) && IsKeyTable(tableB.get()));
}

smart_ptr<I_Table> Link_On_Values_N::get_Table(uint32_t branch) const
{
    if (branch == 1)
        return smart_ptr<I_Table>(mKeyTable);
    if (branch == 2)
        return smart_ptr<I_Table>(mPtrTable);
    return nullptr;
}

smart_ptr<I_Table> Link_On_Values_N::get_Owner() const
{
    return smart_ptr<I_Table>(mKeyTable);
}

void Link_On_Values_N::put_Owner(smart_ptr<I_Table> table)
{
    // The key table is the owner for good: naming it again is accepted as no change, and any other
    // table, null included, throws.
    if (IsKeyTable(table.get()))
        return;
    throw xLinkError(kErrLinkWrongOwner, table ? table->get_Name().c_str() : u"", get_LinkName().c_str());
}

smart_ptr<I_ForeignPlugin> Link_On_Values_N::get_ForeignPlugin()
{
    return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(this));
}

uint16_t Link_On_Values_N::get_FieldCount() const
{
    return static_cast<uint16_t>(mKeyFields.size());
}

smart_ptr<I_Field> Link_On_Values_N::get_PrimaryKeyField(uint16_t position) const
{
    // Positions run from 1 to the field count. With two fields, 1 and 2 give a field, while 0 and
    // 3 give null.
    return position >= 1 && position <= get_FieldCount() ? smart_ptr<I_Field>(mKeyFields[position - 1]) : nullptr;
}

smart_ptr<I_Field> Link_On_Values_N::get_ForeignKeyField(uint16_t position) const
{
    return position >= 1 && position <= get_FieldCount() ? smart_ptr<I_Field>(mPtrFields[position - 1]) : nullptr;
}

// ---- Searches ----

smart_ptr<BitSet> Link_On_Values_N::ChildrenOf(uint32_t recID) const
{
    // The record's key values are looked for in the pointer fields. The result is null rather than
    // empty, so callers can use it directly as a condition.
    return NullIfEmpty(SearchMatchedRecords(recID, ArrayOf(mKeyFields), ArrayOf(mPtrFields)));
}

smart_ptr<BitSet> Link_On_Values_N::ParentsOf(uint32_t recID) const
{
    // The same search with the two lists exchanged: the record's pointer values are looked for
    // among the keys.
    return NullIfEmpty(SearchMatchedRecords(recID, ArrayOf(mPtrFields), ArrayOf(mKeyFields)));
}

uint32_t Link_On_Values_N::CountLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                       smart_ptr<const I_Table> toTable, ERecursionDirection) const
{
    smart_ptr<BitSet> found;
    // The key side is tested first and the direction is not consulted. On a link of a table to
    // itself, naming the table as fromTable therefore counts children, not parents.
    if (IsKeyTable(fromTable.get()))
        found = ChildrenOf(recID);
    else if (IsPtrTable(fromTable.get()) || IsPtrTable(toTable.get()))
        found = ParentsOf(recID);
    return found ? found->get_Count() : 0;
}

smart_ptr<ArraySet> Link_On_Values_N::FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                                 smart_ptr<const I_Table> toTable, ERecursionDirection) const
{
    if (IsKeyTable(fromTable.get()))
        return AsArraySet(ChildrenOf(recID));
    if (IsPtrTable(fromTable.get()) || IsPtrTable(toTable.get()))
        return AsArraySet(ParentsOf(recID));
    return nullptr;
}

smart_ptr<ArraySet> Link_On_Values_N::FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                                            smart_ptr<const I_Table> toTable,
                                                            ERecursionDirection direction) const
{
    return FindLinked(recID, fromTable, toTable, direction);
}

smart_ptr<BitSet> Link_On_Values_N::FindAllLinked(smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                                  ERecursionDirection) const
{
    if (IsKeyTable(fromTable.get()))
    {
        // Candidates are the records that the not-null search over the key fields returns; each
        // then costs one search for children. If it returns 3, 5 and 8 and only 5 has children,
        // the result is {5}.
        const smart_ptr<BitSet> keys = SearchNotNulls(ArrayOf(mKeyFields));
        if (keys->get_Count() == 0)
            return nullptr;
        smart_ptr<BitSet> result;
        const smart_ptr<SetIterator> walk = keys->get_Iterator();
        for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        {
            if (!ChildrenOf(recID))
                continue;
            // The set is created at the first hit, so null tells the caller that no key record has
            // children.
            if (!result)
                result = mKeyTable->SelectNoneRecords();
            result->Append(recID);
        }
        return result;
    }
    // The pointer side is not checked against the keys, so a record whose pointer matches no key
    // can be in this set.
    if (IsPtrTable(fromTable.get()) || IsPtrTable(toTable.get()))
        return SearchNotNulls(ArrayOf(mPtrFields));
    return nullptr;
}

smart_ptr<BitSet> Link_On_Values_N::FindLinkedAsBitSet(smart_ptr<Set>, smart_ptr<const I_Table>,
                                                       smart_ptr<const I_Table>, ERecursionDirection) const
{
    return nullptr;
}

// ---- Pairs ----

bool Link_On_Values_N::get_IsLinked(uint32_t* recIDs) const
{
    // Both records must exist before their stored values are read.
    if (!mKeyTable->get_RecordExists(recIDs[0]) || !mPtrTable->get_RecordExists(recIDs[1]))
        return false;
    // Every position has to match: key (1, 2) and pointer (1, 3) are not linked, although their
    // first fields agree.
    for (uint32_t i = 1; i <= mKeyFields.size(); ++i)
    {
        const smart_ptr<I_Value> key = StoredValue(smart_ptr<I_Field>(mKeyFields[i - 1]), recIDs[0]);
        const smart_ptr<I_Value> pointer = StoredValue(smart_ptr<I_Field>(mPtrFields[i - 1]), recIDs[1]);
        // NULL equals nothing, itself included.
        if (key->get_IsNull() || pointer->get_IsNull() || SmartCompare(pointer, key) != 0)
            return false;
    }
    return true;
}

void Link_On_Values_N::LinkRecords(uint32_t* recIDs)
{
    const uint32_t key = recIDs[0];
    const uint32_t pointer = recIDs[1];
    // Key record 0 stands for a record still being added. It has no stored row to look up, so its
    // values come from the field buffers below.
    if (key != 0 && !mKeyTable->get_RecordExists(key))
        throw xTableError(kErrTableRecordNotFound, ToUCharPtr(key).c_str(), mKeyTable->get_Name().c_str());
    if (!mPtrTable->get_RecordExists(pointer))
        throw xTableError(kErrTableRecordNotFound, ToUCharPtr(pointer).c_str(), mPtrTable->get_Name().c_str());
    // Every key value is taken before the first write: a NULL one links nothing.
    const smart_ptr<ValueArray> values(new ValueArray(mKeyFields.size(), true));
    for (uint32_t i = 1; i <= mKeyFields.size(); ++i)
    {
        const smart_ptr<I_Field>& field = smart_ptr<I_Field>(mKeyFields[i - 1]);
        const smart_ptr<I_Value> value = key != 0 ? StoredValue(field, key) : field->get_Value()->Clone(true);
        if (value->get_IsNull())
            throw xLinkError(kErrLinkToNull, get_LinkName().c_str(), ToUCharPtr(key).c_str(),
                             ToUCharPtr(pointer).c_str());
        values->AddItem(value);
    }
    for (uint32_t i = 1; i <= values->get_Count(); ++i)
        WritePointer(i, pointer, values->get_ItemAt(i));
}

void Link_On_Values_N::UnlinkRecords(uint32_t* recIDs)
{
    // Only an existing pair may be separated; otherwise the pointers of a record that belongs to
    // another parent would be cleared.
    if (!get_IsLinked(recIDs))
        throw xLinkError(kErrLinkedRecordsNotLinked, get_LinkName().c_str(), ToUCharPtr(recIDs[0]).c_str(),
                         ToUCharPtr(recIDs[1]).c_str());
    // NullPointers throws if one pointer field is not nullable, and since the whole list is built
    // first, no field has been written by then.
    const smart_ptr<ValueArray> nulls = NullPointers();
    for (uint32_t i = 1; i <= nulls->get_Count(); ++i)
        WritePointer(i, recIDs[1], nulls->get_ItemAt(i));
}

void Link_On_Values_N::UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection)
{
    if (!IsKeyTable(table.get()))
        return;
    // The NULL values are built only when there are children, so a pointer field that is not
    // nullable raises no error for a childless record.
    if (const smart_ptr<BitSet> children = ChildrenOf(recID))
        WritePointers(children, *NullPointers());
}

// ---- Writing pointers ----

smart_ptr<ValueArray> Link_On_Values_N::NullPointers() const
{
    const smart_ptr<ValueArray> values(new ValueArray(mPtrFields.size(), true));
    for (uint32_t i = 1; i <= mPtrFields.size(); ++i)
    {
        const smart_ptr<I_Field>& field = smart_ptr<I_Field>(mPtrFields[i - 1]);
        // One field that refuses NULL rejects the whole list, even if the others would accept it.
        if (!field->get_Nullable())
            throw xConstraintError(kErrConstraintViolation);
        const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        value->put_IsNull(true);
        values->AddItem(value);
    }
    return values;
}

smart_ptr<ValueArray> Link_On_Values_N::DefaultPointers() const
{
    const smart_ptr<ValueArray> values(new ValueArray(mPtrFields.size(), true));
    for (uint32_t i = 1; i <= mPtrFields.size(); ++i)
    {
        const smart_ptr<I_Field>& field = smart_ptr<I_Field>(mPtrFields[i - 1]);
        const smart_ptr<I_Value> value = field->get_DefaultValue();
        // A field without a default gets a fresh value of its own type, so the list has an entry
        // for each pointer field and positions stay aligned.
        values->AddItem(value ? value : field->get_Value()->Clone(false));
    }
    return values;
}

// Replaces one pointer value, with field counted from 1. The old index pair is removed under the
// old value, the record is written, and the new pair is added. Going from 5 to 8 in record 4
// deletes (5, 4) and adds (8, 4).
void Link_On_Values_N::WritePointer(uint32_t field, uint32_t recID, const smart_ptr<I_Value>& value) const
{
    const smart_ptr<I_Field> pointerField(mPtrFields[field - 1]);
    I_FieldEx* pointer = FieldExOf(pointerField);
    // The value may come from a key field of another type. Converting it first means that storage
    // and index both receive the pointer field's type, and that a failing conversion leaves both
    // untouched.
    const smart_ptr<I_Value> converted = pointerField->get_Value()->Clone(false);
    converted->Assign(*value);
    const smart_ptr<I_FldStorage> storage = pointer->get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    // The old value must be read before the write, since it is needed to find the index pair and
    // to restore it. Without an index nobody needs it.
    const smart_ptr<I_Value> previous = index ? StoredValue(pointerField, recID) : nullptr;
    if (index)
        index->DeletePair(previous, recID);
    try
    {
        pointer->WriteValue(recID, converted);
    }
    catch (...)
    {
        // The record was not written, so the pair removed above goes back under the old value;
        // otherwise searches through the index would miss the record.
        if (index)
            index->AddPair(previous, recID);
        throw;
    }
    if (index)
        index->AddPair(converted, recID);
}

void Link_On_Values_N::WritePointers(const smart_ptr<BitSet>& records, const ValueArray& values) const
{
    // The set was collected before the first write, so changing pointers does not disturb the
    // walk. With records {4, 9} and two values, both fields of 4 are written before those of 9.
    const smart_ptr<SetIterator> walk = records->get_Iterator();
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        for (uint32_t i = 1; i <= values.get_Count(); ++i)
            WritePointer(i, recID, values.get_ItemAt(i));
}

// ---- Rules ----

bool Link_On_Values_N::IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID, ERecursionDirection) const
{
    // Only Restrict can refuse. Its children are those ChildrenToDeleteFor leaves, so a record
    // that is merely its own child, or whose children are already being deleted, may go.
    if (IsKeyTable(table.get()))
        return get_OnDelete() != kOnDelete_Restrict || !ChildrenToDeleteFor(recID);
    return IsPtrTable(table.get());
}

bool Link_On_Values_N::IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID, ERecursionDirection) const
{
    if (IsKeyTable(table.get()))
    {
        // Record 0 means the table's current record.
        if (recID == 0)
            recID = mKeyTable->get_RecID();
        // A key that keeps its values leaves its children linked.
        if (!KeyIsChanging(recID) || get_OnUpdate() != kOnUpdate_Restrict)
            return true;
        return !ChildrenOf(recID);
    }
    // On a link of a table to itself the table alone cannot tell the two sides apart: passing it
    // asks about the key side above, and passing null asks about the pointer side.
    if (!IsPtrTable(table.get()) && !(IsSelfLink() && !table))
        return false;
    if (GetIsNull(*ArrayOf(mPtrFields)))
        return true;
    // A record may be its own parent. A new record with key 12 and pointer 12 is not stored yet,
    // so the search below could not find that key; comparing the two buffers does.
    if (!table && CompareValues(*ArrayOf(mPtrFields), *ArrayOf(mKeyFields)))
        return true;
    // The buffer values, RecID 0, name a key record.
    return ParentsOf(0) != nullptr;
}

// Must be called while the old key is still stored and the new one waits in the field buffers.
// Passing allowed as true skips the permission check, so Restrict then ends in the exception of
// the last case if there are children.
void Link_On_Values_N::UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool allowed, ERecursionDirection)
{
    if (!IsKeyTable(table.get()))
        return;
    if (recID == 0)
        recID = mKeyTable->get_RecID();
    if (!KeyIsChanging(recID))
        return;
    // Under Restrict this turns the call into a quiet no-op when children exist, instead of an
    // error.
    if (!allowed && !IsUpdateAllowedFor(table, recID, kToChild))
        return;
    // The children are found by the stored, old key values.
    const smart_ptr<BitSet> children = ChildrenOf(recID);
    if (!children)
        return;
    switch (get_OnUpdate())
    {
    case kOnUpdate_Cascade:
    {
        const smart_ptr<ValueArray> values(new ValueArray(mKeyFields.size(), true));
        for (uint32_t i = 1; i <= mKeyFields.size(); ++i)
        {
            // A key field the update leaves alone keeps its stored value: the record
            // buffer need not hold it.
            const smart_ptr<I_Field>& field = smart_ptr<I_Field>(mKeyFields[i - 1]);
            // For a stored key (5, 1) of which only the second field is changed to 2, the children
            // get (5, 2): 5 from storage, 2 from the buffer.
            const smart_ptr<I_Value> value =
                field->get_IsDirty() ? field->get_Value()->Clone(true) : StoredValue(field, recID);
            if (value->get_IsNull())
                return;
            values->AddItem(value);
        }
        WritePointers(children, *values);
        break;
    }
    case kOnUpdate_Default:
        WritePointers(children, *DefaultPointers());
        break;
    case kOnUpdate_SetNull:
        WritePointers(children, *NullPointers());
        break;
    default:
        throw xConstraintError(kErrConstraintDefaultNotFound);
    }
}

// A key changes when at least one of its fields is dirty and really differs from the stored value.
// A field set from 5 to 5 is dirty but does not count, so Restrict does not refuse such an update.
bool Link_On_Values_N::KeyIsChanging(uint32_t recID) const
{
    for (uint32_t i = 1; i <= mKeyFields.size(); ++i)
    {
        const smart_ptr<I_Field>& field = smart_ptr<I_Field>(mKeyFields[i - 1]);
        if (!field->get_IsDirty())
            continue;
        // A value written again unchanged is no change.
        if (recID == 0 || !mKeyTable->get_RecordExists(recID))
            return true;
        const smart_ptr<I_Value> stored = StoredValue(field, recID);
        const smart_ptr<I_Value> pending = field->get_Value();
        // Values are compared only when both are set. Going from NULL to a value or back is a
        // change, while NULL to NULL is none.
        if (stored->get_IsNull() != pending->get_IsNull() ||
            (!stored->get_IsNull() && SmartCompare(stored, pending) != 0))
            return true;
    }
    return false;
}

smart_ptr<BitSet> Link_On_Values_N::ChildrenToDeleteFor(uint32_t recID) const
{
    const smart_ptr<BitSet> children = ChildrenOf(recID);
    if (!children)
        return nullptr;
    // A record that points to itself must neither block its own deletion nor be deleted a second
    // time by its own cascade.
    if (IsSelfLink())
        children->Remove(recID);
    // Records being deleted further up the cascade are left out, which ends cycles. If record 7
    // has the children 7 and 9, and 9 is already being deleted, nothing is left and the result is
    // null.
    DeletionUnderWay::RemoveFrom(*children, mPtrTable);
    return NullIfEmpty(children);
}

void Link_On_Values_N::ApplyDeletionRule(uint32_t recID, const smart_ptr<BitSet>& children)
{
    // Marks the key record as being deleted for as long as the rule runs, so it has to be a named
    // local. If record 3 cascades to 5 and 5 leads back to 3, ChildrenToDeleteFor finds 3 marked
    // and skips it.
    const DeletionUnderWay underWay(mKeyTable, recID);
    switch (get_OnDelete())
    {
    case kOnDelete_Cascade:
    {
        const smart_ptr<SetIterator> walk = children->get_Iterator();
        for (uint32_t child = walk->FirstItem(); child != 0; child = walk->NextItem())
            if (mPtrTable->get_RecordExists(child))
                mPtrTable->DeleteRecord(child);
        break;
    }
    case kOnDelete_SetNull:
        WritePointers(children, *NullPointers());
        break;
    case kOnDelete_Default:
        WritePointers(children, *DefaultPointers());
        break;
    // Restrict ends here: the caller has already found children that remain to be dealt with, so
    // the deletion is refused.
    default:
        throw xLinkError(kErrLinkRestrictViolation, get_LinkName().c_str());
    }
}

void Link_On_Values_N::DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool, ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values_N::DeleteLinkedRecords");
    // The rule works from parent to child only; deleting a record on the pointer side asks nothing
    // of the link.
    if (!IsKeyTable(table.get()))
        return;
    if (const smart_ptr<BitSet> children = ChildrenToDeleteFor(recID))
        ApplyDeletionRule(recID, children);
}

void Link_On_Values_N::DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool, ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values_N::DeleteAllLinkedRecords");
    if (!IsKeyTable(table.get()))
        return;
    // The parents are collected before anything changes, because applying the rule alters the
    // pointers by which they are found.
    const smart_ptr<BitSet> parents = FindAllLinked(table, smart_ptr<const I_Table>(mPtrTable), kToChild);
    if (!parents)
        return;
    // Restrict is decided for the whole table at once, before the first record is touched, so a
    // refusal leaves no partial result.
    if (get_OnDelete() == kOnDelete_Restrict)
        throw xLinkError(kErrLinkRestrictViolation, get_LinkName().c_str());
    const smart_ptr<SetIterator> walk = parents->get_Iterator();
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        if (const smart_ptr<BitSet> children = ChildrenToDeleteFor(recID))
            ApplyDeletionRule(recID, children);
}

// ---- Schema ----

namespace
{

// Writes the IDs in list order, as in "3,12". The order matters, because keys and pointers are
// paired by position.
String FieldIDs(const FieldArray& fields)
{
    String text;
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        if (i > 1)
            text += ",";
        text += ToUCharPtr(static_cast<uint32_t>(FieldExOf(fields.get_ItemAt(i))->get_ID()));
    }
    return text;
}

} // namespace

// Reads back the text that FieldIDs writes, keeping its order. For "12,7" the first ID grows from
// 1 to 12, the comma is skipped, and 7 follows. An empty text gives an empty array; an ID the
// table does not know throws.
smart_ptr<FieldArray> Link_On_Values_N::FieldsFromIDs(const I_TableEx& table, const String& text)
{
    const smart_ptr<FieldArray> fields(new FieldArray(4, true));
    const UChar* units = text.c_str();
    const int32_t length = text.length();
    int32_t position = 0;
    while (position < length)
    {
        // One ID: one to five decimal digits, then "," or the end.
        uint32_t id = 0;
        int32_t digits = 0;
        for (; position < length && units[position] != u','; ++position, ++digits)
        {
            // Five digits are enough for a 16-bit ID and keep the sum at 99999 or less, so it
            // cannot overflow before the range check below.
            if (units[position] < u'0' || units[position] > u'9' || digits == 5)
                throw xFieldError(kErrFieldNotFound);
            id = id * 10 + static_cast<uint32_t>(units[position] - u'0');
        }
        // Steps over the comma. After the last ID it moves past the end, which the loop condition
        // tolerates.
        ++position;
        // No digits, as between the commas of "3,,5", or a number above 65535 counts as an unknown
        // field. The range test must come before the cast, which would otherwise wrap 65539 to
        // field 3.
        const smart_ptr<I_FieldEx> field =
            digits != 0 && id <= 0xFFFF ? table.GetFieldByID(static_cast<uint16_t>(id)) : nullptr;
        if (!field)
            throw xFieldError(kErrFieldNotFound);
        fields->AddItem(smart_ptr<I_Field>(field.get()));
    }
    return fields;
}

void Link_On_Values_N::WriteLinkProperties()
{
    const smart_ptr<I_Schema> schema = get_WritableSchema();
    // Without a writable schema nothing is stored, the common items included.
    if (!schema)
        return;
    Link_Imp::WriteLinkProperties();
    schema->SetProperty(Self(), kSysItem_LeftTable, mKeyTable->get_ID());
    schema->SetProperty(Self(), kSysItem_RightTable, mPtrTable->get_ID());
    schema->SetProperty(Self(), kSysItem_LeftField, FieldIDs(*ArrayOf(mKeyFields)));
    schema->SetProperty(Self(), kSysItem_RightField, FieldIDs(*ArrayOf(mPtrFields)));
}

void Link_On_Values_N::ReadLinkProperties()
{
    // The common items are read first, so that the constraints of the pointer table are refreshed
    // with the link's own properties already in place.
    Link_Imp::ReadLinkProperties();
    if (I_Constrainable* constrainable = static_cast<I_Constrainable*>(mPtrTable->QueryInterface(IID_I_Constrainable)))
        constrainable->Refresh();
}

} // namespace qmx
