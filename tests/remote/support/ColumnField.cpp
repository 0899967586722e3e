/*
 * Keeps a column as two parallel arrays, values and null flags, beside a current value with a null
 * flag of its own. LoadValue and StoreValue copy between the current value and the element at the
 * position, while GetData reads from a packet straight into the arrays. Allocate must come before
 * anything that touches an element.
 */
#include "tests/remote/support/ColumnField.h"

#include "base/object/I_Packet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* ColumnField::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)}, {0, 0}};
    return table;
}

void ColumnField::Allocate(uint32_t count)
{
    // The trailing parentheses zero the arrays, so a new element is 0 and not null.
    mValues.reset(new uint32_t[count]());
    mNulls.reset(new bool[count]());
    mCount = count;
    mElement = 0;
    mReceived = 0;
}

void ColumnField::Deallocate()
{
    mValues.reset();
    mNulls.reset();
    mCount = 0;
    mElement = 0;
}

void ColumnField::GetData(I_PacketRcv& packet, bool moveNext)
{
    mValues[mElement] = packet.get_ULongParam();
    mNulls[mElement] = false;
    ++mReceived;
    // After the last row this leaves the position one past the end, so a move has to come before
    // the next access.
    if (moveNext)
        ++mElement;
}

void ColumnField::PutData(I_PacketSnd& packet)
{
    packet.put_ULongParam(mValue);
}

void ColumnField::LoadValue()
{
    mValue = mValues[mElement];
    mIsNull = mNulls[mElement];
}

void ColumnField::StoreValue()
{
    mValues[mElement] = mValue;
    mNulls[mElement] = mIsNull;
}

smart_ptr<I_Value> ColumnField::get_Value() const
{
    smart_ptr<I_Value> value(CreateValueULong(true));
    if (mIsNull)
        value->put_IsNull(true);
    else
        value->put_ULong(mValue);
    return value;
}

void ColumnField::put_Value(smart_ptr<const I_Value> value)
{
    // A null pointer counts as a NULL value.
    mIsNull = !value || value->get_IsNull();
    mValue = mIsNull ? 0 : value->get_ULong();
    mDirty = true;
}

void ColumnField::SetBlank(EValueAccess access)
{
    mBlankAccess = static_cast<int32_t>(access);
    mIsNull = !mHasDefault;
    mValue = mHasDefault ? mDefault : 0;
    // Blanking writes through to the element, unlike put_Value, so it needs an allocated column
    // and a valid position.
    StoreValue();
}

const String& ColumnField::get_MethodText() const
{
    return String::sEmpty();
}

const String& ColumnField::get_Name() const
{
    return String::sEmpty();
}

uint32_t ColumnField::get_Type() const
{
    return kTypeULong;
}

String ColumnField::get_TypeString(const char*) const
{
    return String("ULong");
}

smart_ptr<BufferedFieldList> MakeColumnList(uint32_t count, std::vector<smart_ptr<ColumnField>>& columns)
{
    smart_ptr<BufferedFieldList> list(new BufferedFieldList(count, true));
    for (uint32_t i = 0; i < count; ++i)
    {
        columns.emplace_back(new ColumnField());
        // The list and `columns` share the same objects, which lets a test inspect what a buffer
        // did to them.
        list->AddItem(smart_ptr<I_Buffered_Field>(columns.back().get()));
    }
    return list;
}

Bytes Row(std::initializer_list<uint32_t> values)
{
    Bytes bytes;
    // The high byte goes first: 0x0203 becomes 00 00 02 03.
    for (uint32_t value : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    return bytes;
}

} // namespace test
} // namespace qmx
