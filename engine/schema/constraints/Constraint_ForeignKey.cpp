/*
 * Ties the referencing table's constraint to its link and to the key on the other side. The
 * constructor runs TakeTable, which refuses a missing link or table, so the later methods use
 * mLink and mTable without testing them. FinishInitSelf and OnDropFromOwner are a pair that must
 * name the same link, and record checks are handed to that link.
 */
#include "engine/schema/constraints/Constraint_ForeignKey.h"

#include "base/errors/xException.h"
#include "base/object/I_Link.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/constraints/DependableFromLink.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrForeignKeyViolation = 0x23502; // ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION
constexpr uint32_t kErrInvalidParameter = 0x99513;    // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

template <class Base> void Constraint_ForeignKeyOf<Base>::TakeTable()
{
    const smart_ptr<I_FieldEx> first = this->get_Field(1);
    const smart_ptr<I_TableEx> table = first ? first->get_TableEx() : smart_ptr<I_TableEx>();
    if (!mLink || !table)
        throw xInternalError(kErrInvalidParameter, "Constraint_ForeignKey");
    mTable = table.get();
}

template <class Base> DependableFromLink* Constraint_ForeignKeyOf<Base>::get_KeySide() const
{
    // A null key and a key that is no DependableFromLink both give null here, and the two callers
    // then skip the registration.
    return dynamic_cast<DependableFromLink*>(mKey);
}

template <class Base> void Constraint_ForeignKeyOf<Base>::TestReference() const
{
    if (!mLink->IsUpdateAllowedFor(smart_ptr<const I_Table>(mTable), 0, kToChild))
        throw xConstraintError(kErrForeignKeyViolation, mTable->get_Name().c_str(), this->get_Name().c_str());
}

template <class Base> void Constraint_ForeignKeyOf<Base>::OnDropFromOwner()
{
    if (DependableFromLink* key = get_KeySide())
        key->RemoveForeignKey(mLink);
}

template <class Base> void Constraint_ForeignKeyOf<Base>::FinishInitSelf()
{
    if (DependableFromLink* key = get_KeySide())
        key->AddForeignKey(mLink);
}

template <class Base> void Constraint_ForeignKeyOf<Base>::WriteProperties()
{
    // The link's own temporary flag decides here, not the constraint's, since the link is what
    // gets written.
    if (mLink->get_IsTemporary())
        return;
    const smart_ptr<I_SchemaStorable> database(mTable->get_DatabaseEx());
    if (!database || !database->get_Schema())
        return;
    // The static_cast names the same interface as the requested IID; only from that typed pointer
    // can the dynamic_cast reach the implementation class.
    I_SchemaStorable_Impl* link = dynamic_cast<I_SchemaStorable_Impl*>(
        static_cast<I_SchemaStorable*>(mLink->QueryInterface(IID_I_SchemaStorable)));
    if (!link)
        return;
    // The parent must be set before the write, because it gives the link its place under the
    // database.
    link->put_ParentObject(database.get());
    link->WriteToSchema(false);
}

template class Constraint_ForeignKeyOf<Constraint_Imp_1>;
template class Constraint_ForeignKeyOf<Constraint_Imp_N>;

} // namespace qmx
