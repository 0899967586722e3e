#include "engine/schema/fields/Convert_Data.h"

#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

namespace
{

constexpr EValueAccess kAccessPlain = static_cast<EValueAccess>(1);

I_FieldEx* AsFieldEx(const I_Field* field)
{
    return static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx));
}

} // namespace

bool gOnChangeTypeZeroedObjectPtr = true;

void Convert_Data(I_Field* target, const I_Field* source)
{
    I_FieldEx* to = AsFieldEx(target);
    const I_FieldEx* from = AsFieldEx(source);
    const uint32_t count = source->get_Table()->get_PhysicalRecordCount();
    const smart_ptr<I_Value> read = source->get_Value()->Clone(false);
    const smart_ptr<I_Value> written = target->get_Value()->Clone(false);
    // An object pointer must name an existing record of its target table or be NULL.
    const I_FldObjectPtr* pointer = static_cast<const I_FldObjectPtr*>(target->QueryInterface(IID_I_FldObjectPtr));
    const smart_ptr<I_Table> pointed = pointer ? pointer->get_Target() : nullptr;
    for (uint32_t recId = 1; recId <= count; ++recId)
    {
        to->SetBlank(kAccessPlain);
        from->ReadValue(recId, read);
        if (pointed)
        {
            const uint32_t targetId = read->get_ULong();
            if (targetId != 0 && !pointed->get_RecordExists(targetId))
                read->put_IsNull(true);
        }
        written->Assign(*read);
        to->WriteValue(recId, written);
        to->put_IsDirty(false);
    }
}

void FillByZero(I_Field* target, const I_Field*)
{
    I_FieldEx* to = AsFieldEx(target);
    // Deleted records count too: every RecID up to the highest one in use gets 0.
    // The replaced field may already be detached; the new field has the same table.
    const uint32_t count = target->get_Table()->get_PhysicalRecordCount();
    const smart_ptr<I_Value> zero = target->get_Value()->Clone(false);
    zero->put_IsNull(false);
    zero->put_ULong(0);
    for (uint32_t recId = 1; recId <= count; ++recId)
    {
        to->SetBlank(kAccessPlain);
        to->WriteValue(recId, zero);
        to->put_IsDirty(false);
    }
}

} // namespace qmx
