// The link operations of the ObjectPtr field: pairs, counts and finds on either
// side, the index iterator of each side, the deletion rules and the side checks.
// A record pair is {target (parent) RecID, owner (child) RecID}.
#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/sets/SetIterator.h"
#include "base/text/NumberText.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/iterators/IndexIterator_RecID.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/ZObjectPtr.h"
#include "engine/schema/links/DeletionUnderWay.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrUniqueViolation = 0x23503;            // ERR_CONSTRAINT_UNIQUE_VIOLATION
constexpr uint32_t kErrTableRecordNotFound = 0x70504;        // ERR_TABLE_RECORD_NOT_FOUND
constexpr uint32_t kErrLinkWrongOwner = 0x81506;             // ERR_LINK_WRONG_OWNER
constexpr uint32_t kErrLinkedRecordsNotLinked = 0x81517;     // ERR_LINKED_RECORDS_NOT_LINKED
constexpr uint32_t kErrLinkedRecordsAlreadyLinked = 0x81518; // ERR_LINKED_RECORDS_ALREADY_LINKED
constexpr uint32_t kErrLinkRestrictViolation = 0x81521;      // ERR_LINK_RESTRICT_VIOLATION
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER

constexpr ESearch kSearchDefault = static_cast<ESearch>(0);
constexpr uint32_t kNoLimit = 0xFFFFFFFF;
// The side argument of get_IndexIterator for the target side of a self-pointing field.
constexpr uint16_t kTargetSide = 1;

void CheckTable(const smart_ptr<const I_Table>& table, const char* operation)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, operation);
}

bool IsEmpty(const smart_ptr<BitSet>& set)
{
    return !set || set->get_IsEmpty();
}

// Pointers name target records; one beyond the set's range (a damaged value) is
// left out instead of being written past the set.
void AddPointer(BitSet& set, uint32_t pointer)
{
    if (pointer != 0 && pointer <= set.get_MaxValue())
        set.Append(pointer);
}

} // namespace

// ---- Pairs ----

bool ZObjectPtr::get_IsLinked(uint32_t* recIDs) const
{
    I_TableEx* owner = OwnerTable();
    return owner && recIDs[1] != 0 && owner->get_RecordExists(recIDs[1]) && StoredPointer(recIDs[1]) == recIDs[0];
}

void ZObjectPtr::WritePointer(uint32_t recID, const smart_ptr<I_Value>& value)
{
    const smart_ptr<I_FldStorage> storage = get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    smart_ptr<I_Value> previous;
    if (index)
    {
        previous = get_Value()->Clone(false);
        ReadValue(recID, previous);
        index->DeletePair(previous, recID);
    }
    try
    {
        WriteValue(recID, value);
    }
    catch (...)
    {
        if (index)
            index->AddPair(previous, recID);
        throw;
    }
    if (index)
        index->AddPair(value, recID);
}

void ZObjectPtr::LinkRecords(uint32_t* recIDs)
{
    I_TableEx* owner = OwnerTable();
    if (!mTarget || !owner)
        throw xLinkError(kErrLinkWrongOwner, u"NULL", get_LinkName().c_str());
    if (recIDs[0] == 0 || !mTarget->get_RecordExists(recIDs[0]))
        throw xTableError(kErrTableRecordNotFound, ToUCharPtr(recIDs[0]).c_str(), mTarget->get_Name().c_str());
    if (recIDs[1] == 0 || !owner->get_RecordExists(recIDs[1]))
        throw xTableError(kErrTableRecordNotFound, ToUCharPtr(recIDs[1]).c_str(), owner->get_Name().c_str());
    if (get_IsLinked(recIDs))
        throw xLinkError(kErrLinkedRecordsAlreadyLinked, get_LinkName().c_str(), ToUCharPtr(recIDs[0]).c_str(),
                         ToUCharPtr(recIDs[1]).c_str());
    const smart_ptr<I_Value> parent = SearchValue(recIDs[0]);
    if (get_Unique() && ValueExists(parent, nullptr, nullptr, kSearchDefault))
    {
        const smart_ptr<I_FldStorage> storage = get_Storage();
        const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
        throw xConstraintError(kErrUniqueViolation, owner->get_Name().c_str(), index ? index->get_Name().c_str() : u"",
                               ToUCharPtr(recIDs[0]).c_str());
    }
    WritePointer(recIDs[1], parent);
    Link_Imp::get_Statistics()->Increment(Link_Statistics::kLinkRecords);
}

void ZObjectPtr::UnlinkRecords(uint32_t* recIDs)
{
    if (!get_IsLinked(recIDs))
        throw xLinkError(kErrLinkedRecordsNotLinked, get_LinkName().c_str(), ToUCharPtr(recIDs[0]).c_str(),
                         ToUCharPtr(recIDs[1]).c_str());
    WritePointer(recIDs[1], EmptyValue());
    Link_Imp::get_Statistics()->Increment(Link_Statistics::kUnlinkRecords);
}

void ZObjectPtr::UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection)
{
    CheckTable(table, "ZObjectPtr::UnlinkRecords");
    I_TableEx* owner = OwnerTable();
    if (!IsTarget(table.get()) || !owner || owner->get_RecordCount() == 0 || recID == 0)
        return;
    const smart_ptr<ArraySet> children = FindValueAsArraySet(SearchValue(recID), nullptr, kNoLimit, kSearchDefault);
    if (children && children->get_Count() != 0)
        UpdateValue(smart_ptr<const Set>(children.get()), EmptyValue());
}

// ---- Counts and finds ----

smart_ptr<BitSet> ZObjectPtr::Children(uint32_t recID) const
{
    // No record 0 exists: unlinked records are not its children.
    if (recID == 0)
        return nullptr;
    const smart_ptr<BitSet> children = FindValue(SearchValue(recID), nullptr, kSearchDefault);
    return IsEmpty(children) ? nullptr : children;
}

uint32_t ZObjectPtr::CountLinkedFrom1ToMany(uint32_t recID) const
{
    const smart_ptr<BitSet> children = Children(recID);
    return children ? children->get_Count() : 0;
}

uint32_t ZObjectPtr::CountLinkedFromManyTo1(uint32_t recID) const
{
    I_TableEx* owner = OwnerTable();
    return owner && recID != 0 && owner->get_RecordExists(recID) && StoredPointer(recID) != 0 ? 1 : 0;
}

smart_ptr<ArraySet> ZObjectPtr::FindLinkedFrom1ToMany(uint32_t recID) const
{
    if (!mTarget || recID == 0 || !mTarget->get_RecordExists(recID))
        return nullptr;
    return FindValueAsArraySet(SearchValue(recID), nullptr, kNoLimit, kSearchDefault);
}

smart_ptr<ArraySet> ZObjectPtr::FindLinkedFromManyTo1(uint32_t recID) const
{
    I_TableEx* owner = OwnerTable();
    if (!owner || recID == 0 || !owner->get_RecordExists(recID))
        return nullptr;
    const uint32_t pointer = StoredPointer(recID);
    if (pointer == 0)
        return nullptr;
    const smart_ptr<ArraySet> parent(new ArraySet(1));
    parent->Append(pointer);
    return parent;
}

smart_ptr<BitSet> ZObjectPtr::FindAllLinkedInManyTable() const
{
    const smart_ptr<Range> linked(new Range(true, SearchValue(1), nullptr, false));
    return FindRange(linked, nullptr, kSearchDefault);
}

smart_ptr<BitSet> ZObjectPtr::FindAllLinkedIn1Table() const
{
    if (!mTarget)
        return nullptr;
    const smart_ptr<BitSet> parents = mTarget->SelectNoneRecords();
    const smart_ptr<I_FldStorage> storage = get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    if (!index)
        return parents;
    const smart_ptr<I_IndexIterator> walk = index->MakeNewIndexIterator();
    const smart_ptr<I_Value> pointer = get_Value()->Clone(false);
    for (uint32_t recID = walk->FirstPair(); recID != 0; recID = walk->NextDistinctValue())
    {
        walk->get_Value(*pointer);
        if (!pointer->get_IsNull())
            AddPointer(*parents, pointer->get_ULong());
    }
    return parents;
}

smart_ptr<BitSet> ZObjectPtr::FindAllLinkedParents() const
{
    if (!mTarget)
        return nullptr;
    const smart_ptr<BitSet> parents = mTarget->SelectNoneRecords();
    const smart_ptr<BitSet> children = FindAllLinkedInManyTable();
    if (IsEmpty(children))
        return parents;
    const smart_ptr<SetIterator> walk = children->get_Iterator();
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        AddPointer(*parents, StoredPointer(recID));
    return parents;
}

smart_ptr<I_IndexIterator> ZObjectPtr::get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const
{
    const I_TableEx* owner = OwnerTable();
    const bool selfPointing = mTarget && mTarget == owner;
    const bool targetSide = selfPointing ? side == kTargetSide : IsTarget(table.get());
    if (targetSide)
    {
        // Only the table of the field matters to the record walk.
        const smart_ptr<I_FieldEx> any = mTarget->get_Record()->get_Field(1);
        return MakeNewIndexIterator_RecID(any.get());
    }
    const smart_ptr<I_FldStorage> storage = get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    return index ? index->MakeNewIndexIterator() : nullptr;
}

// ---- Side checks ----

bool ZObjectPtr::IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID, ERecursionDirection) const
{
    CheckTable(table, "ZObjectPtr::IsDeletionAllowedFor");
    if (recID == 0)
        return false;
    // Without a target nothing refers to an owner record: its records may go.
    if (!mTarget)
        return IsOwner(table.get());
    if (IsTarget(table.get()))
        return get_OnDelete() != kOnDelete_Restrict || CountLinkedFrom1ToMany(recID) == 0;
    return IsOwner(table.get());
}

bool ZObjectPtr::IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t, ERecursionDirection) const
{
    CheckTable(table, "ZObjectPtr::IsUpdateAllowedFor");
    if (!get_IsDirty())
        return true;
    const uint32_t pointer = get_TargetValue();
    if (pointer == 0)
        return true;
    return mTarget && mTarget->get_RecordExists(pointer);
}

// ---- Deletion rules ----

void ZObjectPtr::ApplyDeletionRule(const smart_ptr<BitSet>& children, bool asSet)
{
    I_TableEx* owner = OwnerTable();
    const bool selfPointing = mTarget == owner;
    switch (get_OnDelete())
    {
    case kOnDelete_Cascade:
        // On a self-pointing field the children first stop naming their parents, so
        // that none of them points at a record being deleted while it is deleted.
        if (selfPointing)
            UpdateValue(smart_ptr<const Set>(children.get()), PointerValue(0));
        if (!asSet)
            DeleteRecords(smart_ptr<Set>(children.get()), owner);
        else if (!selfPointing)
            owner->DeleteAllRecords(smart_ptr<Set>(children.get()));
        // A self-pointing table emptied as a whole deletes those children itself.
        break;
    case kOnDelete_Restrict:
        throw xLinkError(kErrLinkRestrictViolation, get_LinkName().c_str());
    case kOnDelete_SetNull:
    // An ObjectPtr has no default to fall back on: a Default rule (stored as given by
    // the "OnDeletion" property) empties the pointers as SetNull does, so that no
    // child keeps the RecID of a record that is gone (and may be given again).
    case kOnDelete_Default:
        UpdateValue(smart_ptr<const Set>(children.get()), asSet ? PointerValue(0) : EmptyValue());
        break;
    default:
        break;
    }
}

void ZObjectPtr::DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool keepOwnPointer,
                                     ERecursionDirection)
{
    CheckTable(table, "ZObjectPtr::DeleteLinkedRecords");
    I_TableEx* owner = OwnerTable();
    if (IsTarget(table.get()))
    {
        if (!owner || owner->get_RecordCount() == 0)
            return;
        smart_ptr<BitSet> children = Children(recID);
        if (!children)
            return;
        // A record pointing at itself is no child of its own deletion, nor is a record
        // whose deletion a cascade further up has begun.
        if (mTarget == owner)
            children->Remove(recID);
        DeletionUnderWay::RemoveFrom(*children, owner);
        if (IsEmpty(children))
            return;
        const DeletionUnderWay underWay(mTarget, recID);
        ApplyDeletionRule(children, false);
        return;
    }
    // The pointer leaves the index with the value: the index never keeps a pair of a
    // record whose stored pointer is gone.
    if (IsOwner(table.get()) && !keepOwnPointer && StoredPointer(recID) != 0)
        WritePointer(recID, PointerValue(0));
}

void ZObjectPtr::DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool keepOwnPointers, ERecursionDirection)
{
    CheckTable(table, "ZObjectPtr::DeleteAllLinkedRecords");
    I_TableEx* owner = OwnerTable();
    if (!owner || owner->get_RecordCount() == 0)
        return;
    if (IsTarget(table.get()))
    {
        const smart_ptr<BitSet> children = FindAllLinkedInManyTable();
        if (!IsEmpty(children))
            ApplyDeletionRule(children, true);
        return;
    }
    if (IsOwner(table.get()) && !keepOwnPointers)
    {
        const smart_ptr<BitSet> linked = FindAllLinkedInManyTable();
        if (!IsEmpty(linked))
            UpdateValue(smart_ptr<const Set>(linked.get()), PointerValue(0));
    }
}

} // namespace qmx
