/*
 * Holds the links whose foreign keys refer to one key and puts each request about that key to them
 * in turn. The Check_ methods throw at the first obstacle, while UpdateLinkedRecords and
 * DeleteLinkedRecord ask no permission themselves, so the matching check has to come first. List
 * positions start at 1. A null list counts as 0 links, so loops bounded by get_ForeignKeyCount
 * never touch the null pointer.
 */
#include "engine/schema/constraints/DependableFromLink.h"

#include "base/object/Enumerations.h"
#include "base/object/I_Link.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrForeignKeyViolation = 0x23502; // ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION
constexpr uint32_t kErrKeyHasForeignKey = 0x2350F;    // ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY
constexpr uint32_t kFirstListCapacity = 10;

} // namespace

DependableFromLink::DependableFromLink() = default;

DependableFromLink::~DependableFromLink() = default;

void DependableFromLink::AddForeignKey(const smart_ptr<I_Link>& link)
{
    if (!link)
        return;
    // The list is made by the first registration, so a key without foreign keys carries only a
    // null pointer.
    if (!mLinks)
        mLinks.reset(new LinkList(kFirstListCapacity, false));
    mLinks->AddItem(link.get());
}

void DependableFromLink::RemoveForeignKey(const smart_ptr<I_Link>& link)
{
    if (!mLinks)
        return;
    mLinks->RemoveItemAt(mLinks->FindIndex(link.get()));
    // Back to null with the last link, the same state as before the first registration.
    if (mLinks->get_Count() == 0)
        mLinks.reset();
}

void DependableFromLink::Check_OnDrop(const String& keyName) const
{
    // This return also protects the loop below, which reads mLinks directly.
    if (get_ForeignKeyCount() == 0)
        return;
    String names;
    for (uint32_t i = 1; i <= mLinks->get_Count(); ++i)
    {
        // The separator goes before each name but the first: links A and B give "A, B".
        if (i > 1)
            names << String(u", ");
        names << mLinks->get_ItemAt(i)->get_LinkName();
    }
    throw xConstraintError(kErrKeyHasForeignKey, keyName.c_str(), get_KeyTable().get_Name().c_str(), names.c_str());
}

void DependableFromLink::Check_OnUpdateForeignKeys(uint32_t recId) const
{
    const smart_ptr<const I_Table> table(&get_KeyTable());
    for (uint32_t i = 1; i <= get_ForeignKeyCount(); ++i)
    {
        const I_Link* link = mLinks->get_ItemAt(i);
        // Zero is handed on unresolved here, because for an update it means the pending values and
        // not the current record.
        if (!link->IsUpdateAllowedFor(table, recId, kToChild))
            throw xConstraintError(kErrForeignKeyViolation, get_KeyTable().get_Name().c_str(),
                                   link->get_LinkName().c_str());
    }
}

void DependableFromLink::Check_OnDeleteForeignKeys(uint32_t recId) const
{
    if (get_ForeignKeyCount() == 0)
        return;
    recId = CurrentIfZero(recId);
    const smart_ptr<const I_Table> table(&get_KeyTable());
    for (uint32_t i = 1; i <= get_ForeignKeyCount(); ++i)
    {
        const I_Link* link = mLinks->get_ItemAt(i);
        if (!link->IsDeletionAllowedFor(table, recId, kToChild))
            throw xConstraintError(kErrForeignKeyViolation, get_KeyTable().get_Name().c_str(),
                                   link->get_LinkName().c_str());
    }
}

void DependableFromLink::UpdateLinkedRecords(uint32_t recId) const
{
    const smart_ptr<I_Table> table(&get_KeyTable());
    for (uint32_t i = 1; i <= get_ForeignKeyCount(); ++i)
        mLinks->get_ItemAt(i)->UpdateLinkedRecords(recId, table, true, kToChild);
}

void DependableFromLink::DeleteLinkedRecord(uint32_t recId) const
{
    if (get_ForeignKeyCount() == 0)
        return;
    // Zero is resolved once, before the loop, so that each link deletes for the same record even
    // if an earlier link's work moves the table's current record.
    recId = CurrentIfZero(recId);
    const smart_ptr<const I_Table> table(&get_KeyTable());
    for (uint32_t i = 1; i <= get_ForeignKeyCount(); ++i)
        mLinks->get_ItemAt(i)->DeleteLinkedRecords(recId, table, true, kToChild);
}

uint32_t DependableFromLink::CurrentIfZero(uint32_t recId) const
{
    return recId != 0 ? recId : get_KeyTable().get_RecID();
}

} // namespace qmx
