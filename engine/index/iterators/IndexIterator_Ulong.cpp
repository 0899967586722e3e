/*
 * Walks a file of 32-bit numbers as pairs of position and number, passing over the zeros. Step
 * does all the moving: FirstPair starts it from position 0, the other moves call it only from a
 * current position. The key mode does not change the walk, only which half of the pair is the
 * value and which the RecID.
 */
#include "engine/index/iterators/IndexIterator_Ulong.h"

#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

IndexIterator_Ulong::IndexIterator_Ulong(const smart_ptr<I_LogicalFile>& file, bool keyedByPosition)
    : mFile(file), mKeyedByPosition(keyedByPosition)
{
}

IndexIterator_Ulong::~IndexIterator_Ulong() = default;

smart_ptr<I_Value> IndexIterator_Ulong::get_BaseValue() const
{
    return smart_ptr<I_Value>(CreateValueULong(false));
}

void IndexIterator_Ulong::get_Value(I_Value& value)
{
    value.put_ULong(mKeyedByPosition ? mPosition : mValue);
}

uint32_t IndexIterator_Ulong::get_RecID() const
{
    // The position decides, because stepping back past the first record clears mPosition but
    // leaves mValue as it was.
    if (mPosition == 0)
        return 0;
    return mKeyedByPosition ? mValue : mPosition;
}

uint32_t IndexIterator_Ulong::Step(bool forward)
{
    do
    {
        // Tested before stepping: UINT32_MAX + 1 would wrap to 0, and position 0 means no record.
        if (forward ? mPosition == UINT32_MAX : mPosition <= 1)
        {
            mPosition = 0;
            return 0;
        }
        mPosition = forward ? mPosition + 1 : mPosition - 1;
        // The whole number must lie in the file: with 10 bytes, position 2 needs 8 and is read,
        // position 3 needs 12 and ends the walk.
        if (mFile->get_Length() < uint64_t(mPosition) * 4)
        {
            mPosition = 0;
            mValue = 0;
            return 0;
        }
        mFile->put_Pos(uint64_t(mPosition - 1) * 4);
        mValue = mFile->Read_ulong();
    } while (mValue == 0);
    return get_RecID();
}

uint32_t IndexIterator_Ulong::FirstPair()
{
    mPosition = 0;
    return Step(true);
}

uint32_t IndexIterator_Ulong::NextPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    return mPosition == 0 ? 0 : Step(true);
}

uint32_t IndexIterator_Ulong::PrevPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    return mPosition == 0 ? 0 : Step(false);
}

smart_ptr<I_IndexIterator> IndexIterator_Ulong::Clone() const
{
    smart_ptr<IndexIterator_Ulong> copy(new IndexIterator_Ulong(mFile, mKeyedByPosition));
    copy->mPosition = mPosition;
    copy->mValue = mValue;
    return smart_ptr<I_IndexIterator>(copy.get());
}

smart_ptr<I_IndexIterator> MakeNewIndexIterator_Ulong(const smart_ptr<I_LogicalFile>& file)
{
    return file ? smart_ptr<I_IndexIterator>(new IndexIterator_Ulong(file)) : nullptr;
}

smart_ptr<I_IndexIterator> MakeNewIndexIterator_UlongByPosition(const smart_ptr<I_LogicalFile>& file)
{
    return file ? smart_ptr<I_IndexIterator>(new IndexIterator_Ulong(file, true)) : nullptr;
}

} // namespace qmx
