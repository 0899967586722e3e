// What a qmx::Table asks its constraints and its registered links before a record
// changes, how it passes a change on to the linked records, and how links join and
// leave it. Links are asked from the last registered to the first; constraints in
// the order of their array. A link on values leaves only after the foreign key
// standing on it has left the table, which takes the link out of the key it refers
// to: a key never names a link that is gone.
#include "engine/schema/tables/Table.h"

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/constraints/ConstraintArray.h"
#include "engine/schema/fields/FieldValueMoves.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkWrongTable = 0x81505;        // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkRestrictViolation = 0x81521; // ERR_LINK_RESTRICT_VIOLATION

template <class Step> void ForEachMember(const BitSet& set, Step step)
{
    const smart_ptr<SetIterator> members = set.get_Iterator();
    for (bool more = members->First(); more; more = members->Next())
        step(**members);
}

} // namespace

// ---- Constraints ----

void Table::Check_OnAddRecord()
{
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
        mConstraints->get_ItemAt(i)->Check_OnAddRecord();
    Check_LinksAllowUpdateEx(0);
}

void Table::Check_OnDeleteRecord(uint32_t recId)
{
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
        mConstraints->get_ItemAt(i)->Check_OnDeleteRecord(recId);
    Check_LinksAllowDeletionEx(recId);
}

void Table::Check_OnUpdateRecord(uint32_t recId, const BitSet* dependent, const BitSet& dirty)
{
    if (dependent && recId != get_RecID())
    {
        // The constraints see record recId: new values in the dirty fields, stored
        // values in the others they read.
        if (const smart_ptr<BitSet> toRead = get_FieldsInConstraints(*dependent))
        {
            toRead->Difference(dirty);
            if (!toRead->get_IsEmpty())
                ReadValues(recId, *toRead, *this);
        }
    }
    if (dependent)
        CheckOnUpdateConstraints(recId, *dependent, *mConstraints);
    Check_LinksAllowUpdateEx(recId);
}

smart_ptr<BitSet> Table::Check_OnUpdateRecords(const BitSet& records, const BitSet& dependent, const BitSet& dirty)
{
    smart_ptr<BitSet> toRead = get_FieldsInConstraints(dependent);
    if (toRead)
    {
        toRead->Difference(dirty);
        if (toRead->get_IsEmpty())
            toRead = nullptr;
    }
    if (dependent.get_Count() != 0)
        CheckOnUpdateAllConstraints(records, *dependent.get_Iterator(), *mConstraints);
    ForEachMember(records,
                  [&](uint32_t recId)
                  {
                      if (toRead)
                          ReadValues(recId, *toRead, *this);
                      CheckOnUpdateConstraints(recId, dependent, *mConstraints);
                      Check_LinksAllowUpdateEx(recId);
                  });
    return toRead;
}

smart_ptr<BitSet> Table::get_DependentConstraints(const BitSet& fields) const
{
    BuildConstraintMaps();
    smart_ptr<BitSet> dependent(new BitSet(mConstraints->get_Count()));
    ForEachMember(fields,
                  [&](uint32_t position)
                  {
                      if (position <= mFieldMap->get_Count())
                          dependent->Union(*mFieldMap->get_ItemAt(position));
                  });
    return dependent->get_IsEmpty() ? smart_ptr<BitSet>() : dependent;
}

smart_ptr<BitSet> Table::get_FieldsInConstraints(const BitSet& constraints) const
{
    if (constraints.get_IsEmpty())
        return smart_ptr<BitSet>();
    BuildConstraintMaps();
    smart_ptr<BitSet> fields(new BitSet(get_FieldCount()));
    ForEachMember(constraints,
                  [&](uint32_t position)
                  {
                      if (position <= mConstraintMap->get_Count())
                          fields->Union(*mConstraintMap->get_ItemAt(position));
                  });
    return fields;
}

// ---- Links ----

void Table::AddLink(const smart_ptr<I_Link>& link)
{
    if (!link)
        return;
    const I_Table* self = this;
    if (link->get_Table(1).get() != self && link->get_Table(2).get() != self)
        throw xLinkError(kErrLinkWrongTable, mName.c_str(), link->get_LinkName().c_str());
    if (mLinks->FindIndex(link) == 0)
        mLinks->AddItem(link);
}

void Table::RemoveLink(const smart_ptr<I_Link>& link)
{
    if (!link)
        return;
    if (link->get_Kind() == kLinkKind_OnValues)
    {
        // The foreign key of this table that stands on the link, found by the link
        // itself: a constraint that merely shares its name (a key of the referenced
        // table, say) is not the link's. Its OnDropFromOwner unregisters the link from
        // the key it refers to before the link can go.
        for (uint16_t i = 1; i <= mConstraints->get_Count(); ++i)
        {
            const smart_ptr<I_Constraint> constraint = mConstraints->get_ItemAt(i);
            if (constraint->get_DependOnLink(link))
            {
                DropConstraint_Light(i, constraint);
                break;
            }
        }
    }
    if (const uint32_t position = mLinks->FindIndex(link))
        mLinks->RemoveItemAt(position);
}

void Table::RemoveAllLinks()
{
    const smart_ptr<I_Database> database = get_Database();
    const I_Table* self = this;
    for (uint32_t i = mLinks->get_Count(); i > 0; --i)
    {
        // Dropping one link can take others of the array with it.
        if (i > mLinks->get_Count())
            continue;
        const smart_ptr<I_Link> link = mLinks->get_ItemAt(i);
        const ELinkKind kind = link->get_Kind();
        if (kind == kLinkKind_ObjectPtr)
        {
            const smart_ptr<I_FldObjectPtr> pointer(link);
            const smart_ptr<I_Table> other = link->get_Table(2);
            if (pointer && pointer->get_Target().get() == self && other && other.get() != self)
            {
                // The pointer field lives on in the other table, without a target.
                pointer->put_Target(smart_ptr<I_Table>());
                RemoveLink(link);
                continue;
            }
        }
        else if (kind != kLinkKind_Binary && kind != kLinkKind_OnValues)
            continue;
        // This table's side leaves first, so that no foreign key of it still names
        // the link once the database has dropped it.
        RemoveLink(link);
        if (database)
            database->DropLink(link);
    }
}

bool Table::LinksAllowDeletion(uint32_t recId)
{
    if (recId == 0)
        recId = get_RecID();
    if (recId == 0)
        return false;
    const smart_ptr<const I_Table> self(this);
    for (uint32_t i = mLinks->get_Count(); i > 0; --i)
        if (!mLinks->get_ItemAt(i)->IsDeletionAllowedFor(self, recId, kToChild))
            return false;
    return true;
}

bool Table::LinksAllowUpdate(uint32_t recId)
{
    const smart_ptr<const I_Table> self(this);
    for (uint32_t i = mLinks->get_Count(); i > 0; --i)
        if (!mLinks->get_ItemAt(i)->IsUpdateAllowedFor(self, recId, kToChild))
            return false;
    return true;
}

smart_ptr<I_Link> Table::get_Link(uint16_t position) const
{
    if (position == 0 || position > mLinks->get_Count())
        return smart_ptr<I_Link>();
    return mLinks->get_ItemAt(position);
}

smart_ptr<I_Link> Table::get_Link(const String& name) const
{
    for (uint32_t i = 1; i <= mLinks->get_Count(); ++i)
        if (mLinks->get_ItemAt(i)->get_LinkName().caseCompare(name) == 0)
            return mLinks->get_ItemAt(i);
    return smart_ptr<I_Link>();
}

void Table::Check_LinksAllowUpdateEx(uint32_t recId)
{
    const smart_ptr<const I_Table> self(this);
    for (uint32_t i = mLinks->get_Count(); i > 0; --i)
    {
        const smart_ptr<I_Link> link = mLinks->get_ItemAt(i);
        if (!link->IsUpdateAllowedFor(self, recId, kToChild))
            throw xLinkError(kErrLinkRestrictViolation, link->get_LinkName().c_str());
    }
}

void Table::Check_LinksAllowDeletionEx(uint32_t recId)
{
    if (recId == 0)
        recId = get_RecID();
    const smart_ptr<const I_Table> self(this);
    for (uint32_t i = mLinks->get_Count(); i > 0; --i)
    {
        const smart_ptr<I_Link> link = mLinks->get_ItemAt(i);
        if (recId == 0 || !link->IsDeletionAllowedFor(self, recId, kToChild))
            throw xLinkError(kErrLinkRestrictViolation, link->get_LinkName().c_str());
    }
}

void Table::DeleteLinkedRecords(uint32_t recId)
{
    const smart_ptr<const I_Table> self(this);
    for (uint32_t i = mLinks->get_Count(); i > 0; --i)
    {
        // A cascade may have taken links away.
        if (i > mLinks->get_Count())
            continue;
        const smart_ptr<I_Link> link = mLinks->get_ItemAt(i);
        link->DeleteLinkedRecords(recId, self, true, kToChild);
        // A cascade may have moved this table's current record.
        if (get_RecID() != recId)
            put_RecID(recId);
    }
}

void Table::UpdateLinkedRecords(uint32_t recId)
{
    const smart_ptr<I_Table> self(this);
    for (uint32_t i = mLinks->get_Count(); i > 0; --i)
    {
        if (i > mLinks->get_Count())
            continue;
        const smart_ptr<I_Link> link = mLinks->get_ItemAt(i);
        link->UpdateLinkedRecords(recId, self, true, kToChild);
    }
}

void Table::UpdateLinkedRecords(SetIterator& records, BitSet& dependent, const smart_ptr<BitSet>& toRead)
{
    ToLeaveForUpdate(dependent, *mConstraints);
    if (dependent.get_IsEmpty())
        return;
    for (uint32_t recId = records.FirstItem(); recId != 0; recId = records.NextItem())
    {
        if (toRead)
            ReadValues(recId, *toRead, *this);
        UpdateConstraints(recId, dependent, *mConstraints);
        UpdateLinkedRecords(recId);
    }
}

} // namespace qmx
