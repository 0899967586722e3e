#include "engine/index/sorting/SM_OnFieldFile.h"

#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/index/sorting/MapSet.h"

namespace qmx
{

SM_OnFieldFile::SM_OnFieldFile(I_FieldSortable* field)
    : SM_Imp(field, true, 4), mValue(field->get_Value()->Clone(true)), mToULong(mValue->get_Type(), 9),
      mULong(CreateValueULong()), mToLong(mValue->get_Type(), 8), mLong(CreateValueLong()),
      mUnsigned(IsUnsignedKeyType(mValue->get_Type()))
{
}

SM_OnFieldFile::~SM_OnFieldFile() = default;

bool SM_OnFieldFile::get_Exists() const
{
    const smart_ptr<I_FldStorage> storage = get_Field()->get_Storage();
    return storage && storage->get_Exists();
}

bool SM_OnFieldFile::get_IsOpen() const
{
    const smart_ptr<I_FldStorage> storage = get_Field()->get_Storage();
    return storage && storage->get_IsOpen();
}

bool SM_OnFieldFile::get_IsReadOnly() const
{
    const smart_ptr<I_FldStorage> storage = get_Field()->get_Storage();
    return storage && storage->get_IsReadOnly();
}

uint32_t SM_OnFieldFile::Get(uint32_t recID)
{
    // The missing record of an outer join's row keys as a NULL record of a nullable
    // field does, so that every NULL of the column sorts into one group.
    if (recID == 0)
        return mValue->get_IsNullable() && !mUnsigned ? kSignedKeyBias : 0;
    CheckRecID(recID, "SM_OnFieldFile::Get");
    get_Field()->ReadValue(recID, mValue);
    if (mUnsigned)
    {
        if (!mToULong.mConvertor)
            ThrowBadMap("SM_OnFieldFile::Get");
        mToULong.mConvertor(mValue.get(), mULong.get());
        return mULong->get_ULong();
    }
    if (!mToLong.mConvertor)
        ThrowBadMap("SM_OnFieldFile::Get");
    mToLong.mConvertor(mValue.get(), mLong.get());
    return static_cast<uint32_t>(mLong->get_Long()) + kSignedKeyBias;
}

} // namespace qmx
