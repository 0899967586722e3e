// The stored procedures and SQL functions of a database: creation, dropping, and
// the procedures the file holds.
#include "engine/database/Database_imp.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/schema/StoredProcedure.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrSPBadName = 0x92503; // ERR_SP_BAD_NAME

// The result is null when the object has no catalogue side, so each caller tests it before writing
// to or dropping from the schema.
I_SchemaStorable_Impl* ProcedureSchemaPart(const smart_ptr<I_StoredProcedure>& procedure)
{
    return dynamic_cast<I_SchemaStorable_Impl*>(procedure.get());
}

} // namespace

smart_ptr<I_StoredProcedure> Database_imp::CreateStoredProcedure(const String& name, const String& text,
                                                                 smart_ptr<I_Node> query)
{
    // Both name checks come before GetNextStoredProcedureID, so a malformed or duplicate name
    // throws without using up an ID.
    if (!isWellFormedName(name.c_str()))
        throw xStoredProcedureError(kErrSPBadName, name.c_str());
    CheckStoredProcedureNameIsUnique(AsDatabaseEx(), name);
    const smart_ptr<I_StoredProcedure> procedure(
        new StoredProcedure(this, GetNextStoredProcedureID(), name, text, query));
    // With the database closed, the procedure is neither listed nor written here; the caller just
    // gets the object back.
    if (get_IsOpen())
    {
        AddStoredProcedure(procedure);
        // A procedure the catalogue refuses would be gone at the next opening: it is
        // taken out again and the refusal passes on.
        try
        {
            if (I_SchemaStorable_Impl* part = ProcedureSchemaPart(procedure))
                part->WriteToSchema(false);
        }
        catch (...)
        {
            // ForgetStoredProcedure rather than DropStoredProcedure: a refused creation must not
            // count as a drop, and the rethrow also skips the create counter below.
            ForgetStoredProcedure(procedure);
            throw;
        }
    }
    mStatistics.Increment(Db_Statistics::kCreateStoredProcedure);
    return procedure;
}

// Taken by value, so this reference keeps the procedure alive while it leaves the list.
void Database_imp::DropStoredProcedure(smart_ptr<I_StoredProcedure> procedure)
{
    if (!procedure)
        return;
    ForgetStoredProcedure(procedure);
    mStatistics.Increment(Db_Statistics::kDropStoredProcedure);
}

void Database_imp::ForgetStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure)
{
    const smart_ptr<I_Schema> schema = get_Schema();
    // A schema object ID of 0 means there is no catalogue element to drop, as when a write failed
    // before one was assigned.
    if (I_SchemaStorable_Impl* part = ProcedureSchemaPart(procedure); part && schema && part->get_SchemaObjectID())
        schema->DropElement(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part)));
    mProcedureNames.Remove(procedure->get_Name(), procedure.get());
    // Places count from 1 and FindIndex gives 0 for an absent item, so a procedure that was never
    // listed removes nothing.
    if (const uint32_t place = mProcedures->FindIndex(procedure))
        mProcedures->RemoveItemAt(place);
}

smart_ptr<I_SchemaStorable> Database_imp::CreateStoredProcedureInstance_FromSchema(uint32_t itemId)
{
    const String name = get_Schema()->GetProperty(itemId, kSysItem_ProcedureName, nullptr);
    const smart_ptr<StoredProcedure> procedure(new StoredProcedure(this, name));
    // The procedure is only listed, not written back, since its item is already in the schema.
    AddStoredProcedure(smart_ptr<I_StoredProcedure>(procedure.get()));
    return smart_ptr<I_SchemaStorable>(
        static_cast<I_SchemaStorable*>(static_cast<I_SchemaStorable_Impl*>(procedure.get())));
}

} // namespace qmx
