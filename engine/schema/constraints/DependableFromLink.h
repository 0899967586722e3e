// qmx::DependableFromLink: the side of a key (primary or unique) that the foreign
// keys of other tables refer to. It keeps the links of those foreign keys, not
// counted and once per registration: a foreign key registers its link when it joins
// its table and takes it out again before the link goes. While any link is
// registered the key cannot be dropped; each link is asked before a record of the
// key's table is updated or deleted, and is told of the change afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Link;
class I_TableEx;
class String;

class DependableFromLink
{
public:
    DependableFromLink();
    virtual ~DependableFromLink();

    void AddForeignKey(const smart_ptr<I_Link>& link);
    // The first entry of the link, if any.
    void RemoveForeignKey(const smart_ptr<I_Link>& link);
    uint32_t get_ForeignKeyCount() const { return mLinks ? mLinks->get_Count() : 0; }

    // xConstraintError ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY (0x2350F) with the
    // key's name, the key table's name and the links' names joined by ", ", while any
    // link is registered.
    void Check_OnDrop(const String& keyName) const;
    // Each link in registration order must allow the change of record `recId` (0: the
    // pending values); the first refusal throws xConstraintError
    // ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION (0x23502) with the key table's name and the
    // link's name.
    void Check_OnUpdateForeignKeys(uint32_t recId) const;
    // The same for a deletion; 0 stands for the table's current record.
    void Check_OnDeleteForeignKeys(uint32_t recId) const;
    // Each link applies its ON UPDATE or ON DELETE rule to the records referring to
    // `recId` (for the deletion 0 stands for the current record).
    void UpdateLinkedRecords(uint32_t recId) const;
    void DeleteLinkedRecord(uint32_t recId) const;

protected:
    // The key's table: that of its (first) field.
    virtual I_TableEx& get_KeyTable() const = 0;

private:
    using LinkList = ArrayOfPtrs<I_Link*>;

    uint32_t CurrentIfZero(uint32_t recId) const;

    // Null while no link is registered.
    std::unique_ptr<LinkList> mLinks;
};

} // namespace qmx
