/*
 * Relates two tables by equal values: a record of the pointer table is a child of each key record
 * whose key equals its pointer. No pairs are stored, so every question becomes a search of one
 * field for a value stored in the other, and linking or unlinking means rewriting the pointer. The
 * deletion and update rules find the children through that same search, then clear, overwrite or
 * delete them. They must therefore run while the parent's old key is still stored. Null sets mean
 * "nothing linked" on most paths, and callers test for that.
 */
#include "engine/schema/links/Link_On_Values.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/NumberText.h"
#include "base/values/I_Value.h"
#include "base/values/ValueConversion.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/iterators/IndexIterator_RecID.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/ApplyFormula.h"
#include "engine/schema/fields/ReplaceFormula.h"
#include "engine/schema/links/DeletionUnderWay.h"
#include "engine/schema/links/LinkConversion.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrConstraintViolation = 0x23000;        // ERR_CONSTRAINT_VIOLATION
constexpr uint32_t kErrConstraintDefaultNotFound = 0x23506;  // ERR_CONSTRAINT_DEFAULT_NOT_FOUND
constexpr uint32_t kErrTableRecordNotFound = 0x70504;        // ERR_TABLE_RECORD_NOT_FOUND
constexpr uint32_t kErrLinkWrongOwner = 0x81506;             // ERR_LINK_WRONG_OWNER
constexpr uint32_t kErrLinkedRecordsNotLinked = 0x81517;     // ERR_LINKED_RECORDS_NOT_LINKED
constexpr uint32_t kErrLinkedRecordsAlreadyLinked = 0x81518; // ERR_LINKED_RECORDS_ALREADY_LINKED
constexpr uint32_t kErrLinkToNull = 0x81520;                 // ERR_LINK_TO_NULL
constexpr uint32_t kErrLinkRestrictViolation = 0x81521;      // ERR_LINK_RESTRICT_VIOLATION
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER

constexpr ESearch kSearchDefault = static_cast<ESearch>(0);
constexpr uint32_t kTypeRecID = 28;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;
// The side argument of get_IndexIterator for the key side of a link of a table to
// itself.
constexpr uint16_t kKeySide = 1;

// Refuses a null field, one without I_FieldEx and one without a table. The constructor passes both
// fields through here, so later methods use the fields and their tables without null checks.
I_FieldEx* FieldExOf(const smart_ptr<I_Field>& field)
{
    I_FieldEx* answer = field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr;
    if (!answer || !answer->get_TableEx())
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values::Link_On_Values");
    return answer;
}

// One temporary table is enough to make the link temporary, and WriteLinkProperties then stores
// nothing, because get_WritableSchema gives null.
bool AnyTableIsTemporary(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr)
{
    return FieldExOf(key)->get_TableEx()->get_IsTemporary() || FieldExOf(ptr)->get_TableEx()->get_IsTemporary();
}

// An empty value of the field's type holding the stored value of the record.
smart_ptr<I_Value> StoredValue(const I_FieldEx& field, uint32_t recID)
{
    // Reading into a clone leaves the field's own value alone, so an edit waiting in the buffer
    // survives the read.
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    field.ReadValue(recID, value);
    return value;
}

// The value converted into the field's own type.
smart_ptr<I_Value> AsValueOf(const I_FieldEx& field, const I_Value& value)
{
    const smart_ptr<I_Value> converted = field.get_Value()->Clone(false);
    converted->Assign(value);
    return converted;
}

smart_ptr<BitSet> NullIfEmpty(const smart_ptr<BitSet>& set)
{
    // An empty set becomes null, so callers need to test just the pointer: a set that comes back
    // holds at least one record.
    return set && set->FindNth_1_Bit(1) != 0 ? set : nullptr;
}

smart_ptr<ArraySet> AsArraySet(const smart_ptr<BitSet>& set)
{
    return set ? smart_ptr<ArraySet>(new ArraySet(*set, kNoLimit)) : nullptr;
}

} // namespace

// The table pointers are derived from mKeyField and mPtrField, and members are initialised in the
// order of their declaration, so the class must declare the two fields before the two tables.
Link_On_Values::Link_On_Values(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                               const smart_ptr<I_Field>& keyField, const smart_ptr<I_Field>& ptrField,
                               EOnDeletion onDelete, EOnUpdate onUpdate, bool registerLink, bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, onUpdate, temporary || AnyTableIsTemporary(keyField, ptrField)),
      mKeyField(FieldExOf(keyField)), mPtrField(FieldExOf(ptrField)), mKeyTable(mKeyField->get_TableEx().get()),
      mPtrTable(mPtrField->get_TableEx().get())
{
    // One table that is not static makes the link not static, and ReadLinkProperties then skips
    // the comparison with the schema.
    put_IsStatic(mKeyTable->get_IsStatic() && mPtrTable->get_IsStatic());
    if (!registerLink)
        return;
    // The tables take the link by reference; the extra count keeps a link that nobody
    // holds yet alive while they pass it around, and is dropped without destroying it.
    AddRef();
    try
    {
        // The count is 1 after AddRef and 2 with this pointer, plus one for each reference a table
        // keeps. When self goes out of scope the count falls back to 1 at the lowest, so Release
        // cannot delete the object inside its own constructor.
        const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
        mKeyTable->AddLink(self);
        mPtrTable->AddLink(self);
    }
    catch (...)
    {
        --mRefCount;
        throw;
    }
    --mRefCount;
}

Link_On_Values::~Link_On_Values() = default;

int32_t Link_On_Values::Release() const
{
    if (--mRefCount == 0)
    {
        delete this;
        return 0;
    }
    return mRefCount;
}

void* Link_On_Values::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)},
                                           {IID_I_Link2, OffsetOf<I_Link2>(this)},
                                           {IID_I_LinkOnValues, OffsetOf<I_LinkOnValues>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

bool Link_On_Values::IsKeyTable(const I_Table* table) const
{
    // A null table matches neither side. On a link of a table to itself both this test and
    // IsPtrTable succeed, so the rule methods, which ask for the key side first, treat the record
    // as a parent.
    return table && table == static_cast<const I_Table*>(mKeyTable);
}

bool Link_On_Values::IsPtrTable(const I_Table* table) const
{
    return table && table == static_cast<const I_Table*>(mPtrTable);
}

// ---- Fields and tables ----

smart_ptr<I_Table> Link_On_Values::get_Table(uint32_t branch) const
{
    if (branch == 1)
        return smart_ptr<I_Table>(mKeyTable);
    if (branch == 2)
        return smart_ptr<I_Table>(mPtrTable);
    return nullptr;
}

smart_ptr<I_Table> Link_On_Values::get_Owner() const
{
    return smart_ptr<I_Table>(mKeyTable);
}

void Link_On_Values::put_Owner(smart_ptr<I_Table> table)
{
    // The owner is fixed by the key field. Setting the same table again is accepted silently; any
    // other table, null included, is refused.
    if (IsKeyTable(table.get()))
        return;
    throw xLinkError(kErrLinkWrongOwner, table ? table->get_Name().c_str() : u"", get_LinkName().c_str());
}

smart_ptr<I_ForeignPlugin> Link_On_Values::get_ForeignPlugin()
{
    return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(this));
}

smart_ptr<I_Field> Link_On_Values::get_KeyField() const
{
    return smart_ptr<I_Field>(mKeyField);
}

smart_ptr<I_Field> Link_On_Values::get_PTRField() const
{
    return smart_ptr<I_Field>(mPtrField);
}

smart_ptr<I_Field> Link_On_Values::get_PrimaryKeyField(uint16_t) const
{
    // The index argument is ignored because the link has one field on each side.
    return get_KeyField();
}

smart_ptr<I_Field> Link_On_Values::get_ForeignKeyField(uint16_t) const
{
    return get_PTRField();
}

uint16_t Link_On_Values::get_RightType() const
{
    // With a unique pointer field at most one record can name a given key value, which gives 1;
    // otherwise several children may share a parent and the answer is 0.
    return mPtrField->get_Unique() ? 1 : 0;
}

// ---- Matching and writing ----

smart_ptr<BitSet> Link_On_Values::get_MatchedRecords(uint32_t recID, const I_FieldEx& source,
                                                     const I_FieldEx& target) const
{
    // The search runs in either direction: key to pointer finds children, pointer to key finds
    // parents. Null covers RecID 0, a missing record, a NULL value and no match alike, so callers
    // cannot tell these cases apart.
    if (recID == 0)
        return nullptr;
    const smart_ptr<I_TableEx> table = source.get_TableEx();
    if (!table || !table->get_RecordExists(recID))
        return nullptr;
    // The stored value, never the buffer: a key being changed is matched by its old value.
    const smart_ptr<I_Value> value = StoredValue(source, recID);
    // NULL matches nothing, not even another NULL: a child with a NULL pointer does not belong to
    // a record with a NULL key.
    if (value->get_IsNull())
        return nullptr;
    // The value as it is: the search casts it to the target's type itself, after it
    // has told a fraction from every integer (a value cast first would be cut).
    return NullIfEmpty(target.FindValue(value, nullptr, kSearchDefault));
}

void Link_On_Values::UpdateRecordsInManyTable(const smart_ptr<const Set>& records,
                                              const smart_ptr<const I_Value>& value) const
{
    // A table may be half-way through an update of a PtrTable record: its pending
    // change of PtrField must stay marked.
    const bool dirty = mPtrField->get_IsDirty();
    try
    {
        // The formula is built from a single value and applied to the whole set, so cascading,
        // defaulting and clearing differ only in the value the caller passes.
        RunApplyFormula(smart_ptr<I_FieldEx>(mPtrField), smart_ptr<ModifyFormula>(new ReplaceFormula(value)), records);
    }
    catch (...)
    {
        mPtrField->put_IsDirty(dirty);
        throw;
    }
    mPtrField->put_IsDirty(dirty);
}

void Link_On_Values::WritePointer(uint32_t recID, const smart_ptr<const I_Value>& value) const
{
    // This path writes the record directly and keeps the index in step by hand: the old pair goes
    // out, the value is written, the new pair comes in. Changing the field without these steps
    // would leave the index finding the record under its old value.
    const smart_ptr<I_FldStorage> storage = mPtrField->get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    // The key may be of another type than the pointer, so it is converted first; the record and
    // the index pair then get the same converted value.
    const smart_ptr<I_Value> pointer = AsValueOf(*mPtrField, *value);
    // This must be read before WriteValue: afterwards the old value, needed to name the pair to
    // delete or restore, is no longer stored.
    const smart_ptr<I_Value> previous = index ? StoredValue(*mPtrField, recID) : nullptr;
    if (index)
        index->DeletePair(previous, recID);
    try
    {
        mPtrField->WriteValue(recID, pointer);
    }
    catch (...)
    {
        // Puts the removed pair back, so that a failed write does not leave the record out of the
        // index.
        if (index)
            index->AddPair(previous, recID);
        throw;
    }
    if (index)
        index->AddPair(pointer, recID);
}

smart_ptr<I_Value> Link_On_Values::NullPointer() const
{
    // Callers evaluate this before they start the update, so a pointer field that forbids NULL
    // throws before any child has been changed.
    if (!mPtrField->get_Nullable())
        throw xConstraintError(kErrConstraintViolation);
    const smart_ptr<I_Value> value = mPtrField->get_Value()->Clone(false);
    value->put_IsNull(true);
    return value;
}

smart_ptr<I_Value> Link_On_Values::DefaultPointer() const
{
    const smart_ptr<I_Value> value = mPtrField->get_DefaultValue();
    // Without a declared default, the children get an empty value of the pointer field's type.
    return value ? value : mPtrField->get_Value()->Clone(false);
}

// ---- Pairs ----

bool Link_On_Values::get_IsLinked(uint32_t* recIDs) const
{
    // In the pair methods slot 0 is a record of the key table and slot 1 a record of the pointer
    // table; swapping them asks about different records.
    if (!mKeyTable->get_RecordExists(recIDs[0]) || !mPtrTable->get_RecordExists(recIDs[1]))
        return false;
    const smart_ptr<I_Value> pointer = StoredValue(*mPtrField, recIDs[1]);
    const smart_ptr<I_Value> key = StoredValue(*mKeyField, recIDs[0]);
    if (pointer->get_IsNull() || key->get_IsNull())
        return false;
    // Both values are compared as stored, each in its own field's type, so a pending edit in
    // either buffer does not affect the answer.
    return SmartCompare(pointer, key) == 0;
}

void Link_On_Values::LinkRecords(uint32_t* recIDs)
{
    // All checks come before the write, so a refused pair leaves both the record and the index as
    // they were.
    if (recIDs[0] != 0 && !mKeyTable->get_RecordExists(recIDs[0]))
        throw xTableError(kErrTableRecordNotFound, ToUCharPtr(recIDs[0]).c_str(), mKeyTable->get_Name().c_str());
    // RecID 0: the record the table is adding, which has no RecID yet.
    const smart_ptr<I_Value> key =
        recIDs[0] != 0 ? StoredValue(*mKeyField, recIDs[0]) : mKeyField->get_Value()->Clone(true);
    if (key->get_IsNull())
        throw xLinkError(kErrLinkToNull, get_LinkName().c_str(), ToUCharPtr(recIDs[0]).c_str(),
                         ToUCharPtr(recIDs[1]).c_str());
    if (!mPtrTable->get_RecordExists(recIDs[1]))
        throw xTableError(kErrTableRecordNotFound, ToUCharPtr(recIDs[1]).c_str(), mPtrTable->get_Name().c_str());
    if (get_IsLinked(recIDs))
        throw xLinkError(kErrLinkedRecordsAlreadyLinked, get_LinkName().c_str(), ToUCharPtr(recIDs[0]).c_str(),
                         ToUCharPtr(recIDs[1]).c_str());
    // A pointer holds one value, so linking also moves a child: if record 7 points to key 10 and
    // is linked to a parent with key 20, its pointer becomes 20 and the link to 10 is gone.
    WritePointer(recIDs[1], key);
    get_Statistics()->Increment(Link_Statistics::kLinkRecords);
}

void Link_On_Values::UnlinkRecords(uint32_t* recIDs)
{
    if (!get_IsLinked(recIDs))
        throw xLinkError(kErrLinkedRecordsNotLinked, get_LinkName().c_str(), ToUCharPtr(recIDs[0]).c_str(),
                         ToUCharPtr(recIDs[1]).c_str());
    // Clearing the pointer detaches the child from every key record with that value, not just the
    // one named in slot 0.
    WritePointer(recIDs[1], NullPointer());
    get_Statistics()->Increment(Link_Statistics::kUnlinkRecords);
}

void Link_On_Values::UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection)
{
    // Only a parent can be unlinked here. A call for the pointer table changes nothing and is not
    // counted, while a call for a parent without children is counted.
    if (!IsKeyTable(table.get()))
        return;
    if (const smart_ptr<BitSet> children = get_MatchedRecords(recID, *mKeyField, *mPtrField))
        UpdateRecordsInManyTable(children, NullPointer());
    get_Statistics()->Increment(Link_Statistics::kUnlinkRecords);
}

// ---- I_Link2 ----

uint32_t Link_On_Values::CountLinkedFrom1ToMany(uint32_t recID) const
{
    const smart_ptr<BitSet> linked = get_MatchedRecords(recID, *mKeyField, *mPtrField);
    return linked ? linked->get_Count() : 0;
}

uint32_t Link_On_Values::CountLinkedFromManyTo1(uint32_t recID) const
{
    // The same search with the fields swapped. The count can exceed 1 if several key records hold
    // the pointer's value.
    const smart_ptr<BitSet> linked = get_MatchedRecords(recID, *mPtrField, *mKeyField);
    return linked ? linked->get_Count() : 0;
}

smart_ptr<ArraySet> Link_On_Values::FindLinkedFrom1ToMany(uint32_t recID) const
{
    return AsArraySet(get_MatchedRecords(recID, *mKeyField, *mPtrField));
}

smart_ptr<ArraySet> Link_On_Values::FindLinkedFromManyTo1(uint32_t recID) const
{
    return AsArraySet(get_MatchedRecords(recID, *mPtrField, *mKeyField));
}

smart_ptr<BitSet> Link_On_Values::FindAllLinkedInManyTable() const
{
    // A non-NULL pointer is enough to count as linked here; the key table is not consulted.
    return mPtrField->FindNotNulls(nullptr, kSearchDefault);
}

smart_ptr<BitSet> Link_On_Values::FindAllLinkedIn1Table() const
{
    const smart_ptr<BitSet> keys = mKeyField->FindNotNulls(nullptr, kSearchDefault);
    if (!keys)
        return nullptr;
    smart_ptr<BitSet> result;
    const smart_ptr<SetIterator> walk = keys->get_Iterator();
    // RecID 0 marks the end of the walk. Each non-NULL key costs one search of the pointer field.
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
    {
        if (!get_MatchedRecords(recID, *mKeyField, *mPtrField))
            continue;
        // The set is created at the first parent that has a child, so null means there is none;
        // DeleteAllLinkedRecords relies on this.
        if (!result)
            result = mKeyTable->SelectNoneRecords();
        result->Append(recID);
    }
    return result;
}

smart_ptr<BitSet> Link_On_Values::FindAllLinkedParents() const
{
    const smart_ptr<BitSet> pointers = mPtrField->FindNotNulls(nullptr, kSearchDefault);
    if (!pointers)
        return nullptr;
    // The parents are the key records that hold each pointer value.
    const smart_ptr<BitSet> result = mKeyTable->SelectNoneRecords();
    const smart_ptr<SetIterator> walk = pointers->get_Iterator();
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        if (const smart_ptr<BitSet> parents = get_MatchedRecords(recID, *mPtrField, *mKeyField))
            result->Union(*parents);
    // Union merges repeated parents: pointers 5, 5 and 8 give the holders of keys 5 and 8 once
    // each. If no pointer finds a key, the answer is an empty set, not null as in
    // FindAllLinkedIn1Table.
    return result;
}

void Link_On_Values::CopyLinksFrom(smart_ptr<I_Link2> source)
{
    I_Link* link = source ? static_cast<I_Link*>(source->QueryInterface(IID_I_Link)) : nullptr;
    if (!link)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values::CopyLinksFrom");
    const smart_ptr<I_Link> sourceLink(link);
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    // The checks run before any conversion starts. The source's kind then picks the converter, and
    // a kind not listed below copies nothing.
    ConvertLink_Checks(sourceLink, self);
    switch (sourceLink->get_Kind())
    {
    case kLinkKind_ObjectPtr:
    case kLinkKind_Binary:
        Convert_LinkOnRecIDsData_To_RDB(sourceLink, self);
        break;
    case kLinkKind_OnValues:
        Convert_RDBData_To_RDB(sourceLink, self);
        break;
    default:
        break;
    }
}

smart_ptr<I_IndexIterator> Link_On_Values::get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const
{
    // On a link of a table to itself the table cannot tell the sides apart, so side decides: 1
    // means the key and any other number the pointer. Otherwise side is ignored, and a table other
    // than the key table gets the pointer field.
    const bool keySide = IsSelfLink() ? side == kKeySide : IsKeyTable(table.get());
    I_FieldEx* field = keySide ? mKeyField : mPtrField;
    const smart_ptr<I_FldStorage> storage = field->get_Storage();
    if (const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr)
        return index->MakeNewIndexIterator();
    // A RecID field without an index can still be iterated; for any other type without an index
    // the caller gets null and must handle it.
    if (field->get_Type() == kTypeRecID)
        return MakeNewIndexIterator_RecID(field);
    return nullptr;
}

// ---- Rules ----

bool Link_On_Values::IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID, ERecursionDirection) const
{
    if (recID == 0)
        return false;
    // Under Restrict a parent may go only if no child remains after ChildrenToDeleteFor has
    // dropped the record itself and those already being deleted. The other rules deal with
    // children themselves, so they allow it.
    if (IsKeyTable(table.get()))
        return get_OnDelete() != kOnDelete_Restrict || !ChildrenToDeleteFor(recID);
    return IsPtrTable(table.get());
}

bool Link_On_Values::IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID, ERecursionDirection) const
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values::IsUpdateAllowedFor");
    if (IsKeyTable(table.get()))
    {
        // A changing key, NULL included, leaves children without a parent.
        if (!mKeyField->get_IsDirty() || get_OnUpdate() != kOnUpdate_Restrict)
            return true;
        // The search uses the stored key, so it asks whether children still hang on the old value
        // that is about to disappear.
        return !FindLinkedFrom1ToMany(recID);
    }
    if (IsPtrTable(table.get()))
    {
        const smart_ptr<I_Value> pointer = mPtrField->get_Value();
        // Here the buffer is checked, since it holds the pointer about to be written: it must be
        // NULL or name an existing key.
        return pointer->get_IsNull() ||
               mKeyField->ValueExists(AsValueOf(*mKeyField, *pointer), nullptr, nullptr, kSearchDefault);
    }
    return false;
}

void Link_On_Values::UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool allowed, ERecursionDirection)
{
    if (!mKeyField->get_IsDirty())
        return;
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values::UpdateLinkedRecords");
    // A true `allowed` skips the check, so the caller must have asked already. Otherwise a refused
    // update returns silently and leaves the children alone.
    if (!allowed && !IsUpdateAllowedFor(table, recID, kToChild))
        return;
    if (!IsKeyTable(table.get()))
        return;
    // RecID 0 stands for the key table's current record.
    if (recID == 0)
        recID = mKeyTable->get_RecID();
    // This must run before the key record is written. If a key changes from 10 to 20, the stored
    // 10 finds the children, and Cascade then gives them the 20 from the buffer. Once 20 is
    // stored, the children still holding 10 would no longer be found.
    const smart_ptr<BitSet> children = get_MatchedRecords(recID, *mKeyField, *mPtrField);
    if (!children)
        return;
    switch (get_OnUpdate())
    {
    case kOnUpdate_Cascade:
    {
        const smart_ptr<I_Value> key = mKeyField->get_Value();
        // A key changed to NULL goes through NullPointer, so a pointer field that forbids NULL
        // refuses the cascade.
        UpdateRecordsInManyTable(children, key->get_IsNull() ? NullPointer() : key);
        break;
    }
    case kOnUpdate_Default:
        UpdateRecordsInManyTable(children, DefaultPointer());
        break;
    case kOnUpdate_SetNull:
        UpdateRecordsInManyTable(children, NullPointer());
        break;
    // Restrict has no action of its own, so it ends here when the caller passed `allowed` although
    // children exist.
    default:
        throw xConstraintError(kErrConstraintDefaultNotFound);
    }
}

smart_ptr<BitSet> Link_On_Values::ChildrenToDeleteFor(uint32_t recID) const
{
    const smart_ptr<BitSet> children = get_MatchedRecords(recID, *mKeyField, *mPtrField);
    if (!children)
        return nullptr;
    // A record that points to its own key is not its own child here: for record 4 the set {4, 9}
    // becomes {9}, so a self-reference alone neither blocks a deletion nor starts one.
    if (IsSelfLink())
        children->Remove(recID);
    // Records already being deleted are left out too, so parents that name each other in a circle
    // do not start one another's deletion again. If nothing remains, the result is null and
    // Restrict does not object.
    DeletionUnderWay::RemoveFrom(*children, mPtrTable);
    return NullIfEmpty(children);
}

void Link_On_Values::ApplyDeletionRule(uint32_t recID, const smart_ptr<BitSet>& children)
{
    // This object lives until the method returns, so searches for children made during the nested
    // deletions can see that this parent is already going.
    const DeletionUnderWay underWay(mKeyTable, recID);
    switch (get_OnDelete())
    {
    case kOnDelete_Cascade:
        // On a link of a table to itself the children are cleared first: none of them
        // then names a parent that is being deleted while it is deleted itself.
        if (IsSelfLink())
            UpdateRecordsInManyTable(children, NullPointer());
        DeleteRecords(children, mPtrTable);
        break;
    case kOnDelete_SetNull:
        UpdateRecordsInManyTable(children, NullPointer());
        break;
    case kOnDelete_Default:
        UpdateRecordsInManyTable(children, DefaultPointer());
        break;
    // Restrict needs nothing here, because both callers throw before they come this far.
    default:
        break;
    }
}

void Link_On_Values::DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool flag, ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values::DeleteLinkedRecords");
    if (IsKeyTable(table.get()) || IsSelfLink())
    {
        const smart_ptr<BitSet> children = ChildrenToDeleteFor(recID);
        if (!children)
            return;
        // Restrict throws only after children have been found, so a parent without any passes
        // under every rule.
        if (get_OnDelete() == kOnDelete_Restrict)
            throw xLinkError(kErrLinkRestrictViolation, get_LinkName().c_str());
        ApplyDeletionRule(recID, children);
        return;
    }
    // For a child, the record itself is deleted unless `flag` is set; the parent is not touched.
    if (IsPtrTable(table.get()) && !flag)
        mPtrTable->DeleteRecord(recID);
}

void Link_On_Values::DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool, ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Link_On_Values::DeleteAllLinkedRecords");
    if (IsKeyTable(table.get()) || IsSelfLink())
    {
        const smart_ptr<BitSet> parents = FindAllLinkedIn1Table();
        if (!parents)
            return;
        // Restrict is tested before the walk, so one linked parent refuses the whole call and
        // nothing has been changed yet.
        if (get_OnDelete() == kOnDelete_Restrict)
            throw xLinkError(kErrLinkRestrictViolation, get_LinkName().c_str());
        const smart_ptr<SetIterator> walk = parents->get_Iterator();
        // Children are searched again for each parent rather than collected beforehand, since
        // applying the rule to an earlier parent may already have deleted or cleared some of them.
        for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
            if (const smart_ptr<BitSet> children = ChildrenToDeleteFor(recID))
                ApplyDeletionRule(recID, children);
        return;
    }
    // Children with a NULL pointer are not linked and stay in the table.
    if (IsPtrTable(table.get()))
        DeleteRecords(FindAllLinkedInManyTable(), mPtrTable);
}

// ---- Schema ----

void Link_On_Values::WriteLinkProperties()
{
    const smart_ptr<I_Schema> schema = get_WritableSchema();
    if (!schema)
        return;
    Link_Imp::WriteLinkProperties();
    // Left is the key side and right the pointer side, in tables and fields alike, matching
    // branches 1 and 2 of get_Table. Swapping them would make CheckLink_StaticWay compare the
    // wrong tables.
    schema->SetProperty(Self(), kSysItem_LeftTable, mKeyTable->get_ID());
    schema->SetProperty(Self(), kSysItem_RightTable, mPtrTable->get_ID());
    schema->SetProperty(Self(), kSysItem_LeftField, static_cast<int32_t>(mKeyField->get_ID()));
    schema->SetProperty(Self(), kSysItem_RightField, static_cast<int32_t>(mPtrField->get_ID()));
}

void Link_On_Values::ReadLinkProperties()
{
    Link_Imp::ReadLinkProperties();
    // A pointer table that does not offer I_Constrainable is skipped.
    if (I_Constrainable* constrainable = static_cast<I_Constrainable*>(mPtrTable->QueryInterface(IID_I_Constrainable)))
        constrainable->Refresh();
    // The comparison needs stored items to compare with, so it is left out for a link without a
    // schema.
    if (get_Schema() && get_IsStatic())
        CheckLink_StaticWay();
}

} // namespace qmx
