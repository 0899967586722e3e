// The foreign keys (kind 3): the referencing side of a link on values. A record
// added to or updated in the constraint's table must refer, through its referencing
// field, to a record of the referenced table, unless its value is NULL: the link
// answers that (IsUpdateAllowedFor with the pending values, RecID 0). Adding a foreign
// key tests no existing record.
//
// The referenced side is guarded by the key the foreign key refers to: while the
// constraint belongs to its table, its link is registered with that key
// (FinishInitSelf, on every append, at database open too), which then asks the link
// before it allows an update or a deletion of one of its records. OnDropFromOwner
// takes the link out of the key's list again; every path that drops the constraint or
// its link runs it first, so the key never names a link that is gone.
//
// In the catalogue a foreign key is its link: WriteProperties writes the link (under
// the database), no constraint item; the database rebuilds the constraint from the
// link when it opens. A temporary link writes nothing.
//
// Refusals are xConstraintError ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION (0x23502) with
// this constraint's table name and the constraint's name; errors of the link pass
// through.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/schema/constraints/Constraint_Imp.h"

namespace qmx
{

class BitSet;
class DependableFromLink;
class I_TableEx;

template <class Base> class Constraint_ForeignKeyOf : public Base
{
public:
    // `fields`: the referencing field of the one-field base, the referencing fields of
    // the several-field one. The link is held counted; the key (a primary or unique
    // key of the referenced table) and the table of the (first) field are not.
    // xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513) without a link or a
    // referencing field.
    template <class Fields>
    Constraint_ForeignKeyOf(const String& name, EConstraintLevel level, Fields fields, smart_ptr<I_Link> link,
                            I_Constraint* key, bool temporary)
        : Base(name, level, fields, temporary), mLink(link), mTable(nullptr), mKey(key)
    {
        TakeTable();
    }

    EConstraintKind get_Kind() const override { return kConstraint_ForeignKey; }
    void Check_OnAddRecord() override { TestReference(); }
    // `recId` is not passed on: the pending values are what is tested.
    void Check_OnUpdateRecord(uint32_t) override { TestReference(); }
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t) override {}
    void OnAddToOwner() override {}
    // The link leaves the key's list.
    void OnDropFromOwner() override;
    // The link joins the key's list.
    void FinishInitSelf() override;
    bool get_DependOnLink(smart_ptr<I_Link> link) const override { return link && link.get() == mLink.get(); }
    smart_ptr<I_Link> get_Link() const override { return mLink; }
    // The link under the database; nothing without a catalogue or for a temporary
    // link.
    void WriteProperties() override;

    I_Constraint* get_ReferencedKey() const { return mKey; }

private:
    void TakeTable();
    void TestReference() const;
    // The key's list of referring links; null when there is no key.
    DependableFromLink* get_KeySide() const;

    smart_ptr<I_Link> mLink;
    I_TableEx* mTable;
    I_Constraint* mKey;
};

class Constraint_ForeignKey : public Constraint_ForeignKeyOf<Constraint_Imp_1>
{
public:
    Constraint_ForeignKey(const String& name, EConstraintLevel level, I_FieldEx* field, smart_ptr<I_Link> link,
                          I_Constraint* key, bool temporary)
        : Constraint_ForeignKeyOf(name, level, field, link, key, temporary)
    {
    }
};

class Constraint_ForeignKey_N : public Constraint_ForeignKeyOf<Constraint_Imp_N>
{
public:
    Constraint_ForeignKey_N(const String& name, EConstraintLevel level, const smart_ptr<FieldArray>& fields,
                            smart_ptr<I_Link> link, I_Constraint* key, bool temporary)
        : Constraint_ForeignKeyOf(name, level, fields, link, key, temporary)
    {
    }
};

extern template class Constraint_ForeignKeyOf<Constraint_Imp_1>;
extern template class Constraint_ForeignKeyOf<Constraint_Imp_N>;

} // namespace qmx
