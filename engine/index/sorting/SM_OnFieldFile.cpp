/*
 * Derives each key on demand from the field's stored value instead of keeping a rank. Get reads
 * the record into mValue and converts that into mULong or mLong, so every call overwrites the same
 * scratch values. A map made by get_NullOrder runs the same code but stops at the null test.
 */
#include "engine/index/sorting/SM_OnFieldFile.h"

#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/index/sorting/MapSet.h"

namespace qmx
{

// mValue must stay the first member declared, because the converters and mUnsigned are initialized
// from its type.
SM_OnFieldFile::SM_OnFieldFile(I_FieldSortable* field, bool nullOrder)
    : SM_Imp(field, true, 4), mValue(field->get_Value()->Clone(true)), mToULong(mValue->get_Type(), 9),
      mULong(CreateValueULong()), mToLong(mValue->get_Type(), 8), mLong(CreateValueLong()),
      mUnsigned(IsUnsignedKeyType(mValue->get_Type())), mNullOrder(nullOrder)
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
    // A NULL record and the missing record of an outer join's row key as the number 0:
    // the NULL records of the column, whatever number each stores, form one group.
    const uint32_t nullKey = mNullOrder || mUnsigned ? 0 : kSignedKeyBias;
    if (recID == 0)
        return nullKey;
    CheckRecID(recID, "SM_OnFieldFile::Get");
    get_Field()->ReadValue(recID, mValue);
    if (mValue->get_IsNull())
        return nullKey;
    if (mNullOrder)
        return 1;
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
    // The unsigned addition wraps: -1 gives kSignedKeyBias - 1 and 0 gives kSignedKeyBias, so
    // negative values sort below zero.
    return static_cast<uint32_t>(mLong->get_Long()) + kSignedKeyBias;
}

smart_ptr<I_SM> SM_OnFieldFile::get_NullOrder(bool missingRecords)
{
    // A null-order map has none of its own. A field that cannot be NULL needs one only when rows
    // may lack a record, since RecID 0 shares its key with the value 0.
    if (mNullOrder || (!missingRecords && !mValue->get_IsNullable()))
        return smart_ptr<I_SM>();
    return smart_ptr<I_SM>(new SM_OnFieldFile(get_Field(), true));
}

} // namespace qmx
