/*
 * Turns composite objects into runs of plain packet parameters and back. The stream carries no
 * field names, so a writer and its reader must keep the same order and the same conditions for
 * leaving a field out. Composites nest: arrays and ranges go through the value functions, and
 * arrays of arrays through the array functions. Writers that put fields themselves first set up a
 * FixParamCount guard, so that nested puts do not inflate the packet's count. Readers of arrays,
 * ranges, sets and properties build a local object and assign it last, so a read that throws
 * leaves the caller's variable alone.
 */
#include "remote/packets/PacketParams.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/io/Factories.h"
#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/EncryptionKey.h"
#include "base/object/I_Connectable.h"
#include "base/object/I_Field.h"
#include "base/object/I_Packet.h"
#include "base/object/SortOrder.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/sets/SetForms.h"
#include "base/sets/SetParam.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/ValueForms.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"

namespace qmx
{

namespace
{

// Arrays read from a peer start no larger than this and grow as items arrive, so
// a count that the packet cannot back allocates nothing big.
constexpr uint32_t kInitialArrayRoom = 64;

// Declared noreturn so that a branch may end with it: in GetSet the default case relies on this,
// as `read` is still null there and is dereferenced right after the switch.
[[noreturn]] void ThrowBroken()
{
    throw xConnectionError(kErrBrokenPacket);
}

// The count that a composite writer must leave: the count on entry plus one.
uint16_t NextCount(const I_PacketSnd& packet)
{
    // With 3 parameters in the packet this gives 4, however much the composite then writes: a
    // range puts two flags and two nested values, yet moves the count only from 3 to 4.
    return static_cast<uint16_t>(packet.get_ParamCount() + 1);
}

I_Serializable& SerializableOf(const I_Value& value)
{
    auto* serializable = static_cast<I_Serializable*>(value.QueryInterface(IID_I_Serializable));
    // Callers evaluate this before they start on the content, so a class without I_Serializable
    // fails before any of its form is written or read. The reference returned is borrowed from the
    // value and must not outlive it.
    if (!serializable)
        throw xInternalError(kErrInvalidParameter, "value without a packet form");
    return *serializable;
}

uint32_t CheckedCount(uint32_t count)
{
    // A count of 10 makes room for 10 items, a count of 1000000 for 64. The callers still loop to
    // the full count, so the cap drops no items.
    return std::min(count, kInitialArrayRoom);
}

} // namespace

// Values

void PutValueParam(I_PacketSnd& packet, const I_Value* value)
{
    // NextCount has to be taken before the first put, while the packet still shows the count on
    // entry.
    FixParamCount fix(packet, NextCount(packet));
    packet.put_BoolParam(value != nullptr);
    if (!value)
        return;
    // Type, length and nullability go out for a null value too, so the reader can create an object
    // of the right class even though no content follows.
    packet.put_ULongParam(value->get_Type());
    packet.put_ULongParam(value->get_Length());
    packet.put_BoolParam(value->get_IsNullable());
    const bool isNull = value->get_IsNull();
    packet.put_BoolParam(isNull);
    if (!isNull)
        SerializableOf(*value).To(&packet, true);
}

void GetValueParam(I_PacketRcv& packet, smart_ptr<I_Value>& value, I_Localizable* localizable)
{
    if (!packet.get_BoolParam())
        return;
    // All four fields are taken from the packet even when the caller brings a value and the first
    // three go unused; skipping them would leave the next read in the middle of this form.
    const uint32_t type = packet.get_ULongParam();
    const uint32_t length = packet.get_ULongParam();
    const bool nullable = packet.get_BoolParam();
    const bool isNull = packet.get_BoolParam();
    if (!value)
    {
        // A length is a room that the value allocates at once.
        if (length > get_ReceiveLimit() || length > INT32_MAX)
            ThrowBroken();
        I_Value* made = internal::CreateReceivedValue(type, nullable ? 1 : 0, length, localizable, true);
        if (!made)
            ThrowBroken();
        value = made;
    }
    // The null flag is set before the content is read. A null value reads nothing more, because
    // PutValueParam sends no form for it and a read here would eat the next parameter.
    value->put_IsNull(isNull);
    if (!isNull)
        internal::ReadNotNullContent(packet, SerializableOf(*value), *value);
}

void GetValueParam(I_PacketRcv& packet, smart_ptr<const I_Value>& value, I_Localizable* localizable)
{
    // The same object is passed on, not a copy, so a value already there is overwritten in place
    // despite its const pointer. A newly created one reaches the caller through the assignment
    // after the call.
    smart_ptr<I_Value> writable(const_cast<I_Value*>(value.get()));
    GetValueParam(packet, writable, localizable);
    value = writable.get();
}

void PutValueParam_Simple(I_PacketSnd& packet, const I_Value* value, I_Serializable* serializable)
{
    FixParamCount fix(packet, NextCount(packet));
    packet.put_BoolParam(value != nullptr);
    if (!value)
        return;
    const bool isNull = value->get_IsNull();
    packet.put_BoolParam(isNull);
    if (!isNull)
        (serializable ? *serializable : SerializableOf(*value)).To(&packet, true);
}

void GetValueParam_Simple(I_PacketRcv& packet, smart_ptr<I_Value>& value, I_Localizable*)
{
    if (!packet.get_BoolParam())
        return;
    if (!value)
        ThrowBroken();
    const bool isNull = packet.get_BoolParam();
    value->put_IsNull(isNull);
    if (!isNull)
        internal::ReadNotNullContent(packet, SerializableOf(*value), *value);
}

void GetValueParam_Simple(I_PacketRcv& packet, smart_ptr<const I_Value>& value, I_Localizable* localizable)
{
    smart_ptr<I_Value> writable(const_cast<I_Value*>(value.get()));
    GetValueParam_Simple(packet, writable, localizable);
    value = writable.get();
}

void PutArrayOfValues(I_PacketSnd& packet, const ArrayOfValues* values)
{
    FixParamCount fix(packet, NextCount(packet));
    // A missing array and an empty one both go as 0, so the reader cannot tell them apart. Items
    // are fetched by positions that start at 1, hence the loop that includes `count`.
    const uint32_t count = values ? values->get_Count() : 0;
    packet.put_ULongParam(count);
    for (uint32_t i = 1; i <= count; ++i)
        PutValueParam(packet, values->get_ItemAt(i).get());
}

void GetArrayOfValues(I_PacketRcv& packet, smart_ptr<ArrayOfValues>& values, I_Localizable* localizable)
{
    const uint32_t count = packet.get_ULongParam();
    if (count == 0)
        return;
    smart_ptr<ArrayOfValues> read(new ArrayOfValues(CheckedCount(count), true));
    for (uint32_t i = 0; i < count; ++i)
    {
        // The pointer must be fresh for each item: GetValueParam leaves it alone for an absent
        // value and reads into an object it finds there, so a shared one would repeat or overwrite
        // the previous item.
        smart_ptr<I_Value> value;
        GetValueParam(packet, value, localizable);
        read->AddItem(value);
    }
    values = read;
}

void PutArrayOfValueArrays(I_PacketSnd& packet, const ArrayOfValueArrays* arrays)
{
    FixParamCount fix(packet, NextCount(packet));
    const uint32_t count = arrays ? arrays->get_Count() : 0;
    packet.put_ULongParam(count);
    for (uint32_t i = 1; i <= count; ++i)
        PutArrayOfValues(packet, arrays->get_ItemAt(i).get());
}

void GetArrayOfValueArrays(I_PacketRcv& packet, smart_ptr<ArrayOfValueArrays>& arrays, I_Localizable* localizable)
{
    const uint32_t count = packet.get_ULongParam();
    if (count == 0)
        return;
    smart_ptr<ArrayOfValueArrays> read(new ArrayOfValueArrays(CheckedCount(count), true));
    for (uint32_t i = 0; i < count; ++i)
    {
        // GetArrayOfValues leaves this null for a count of 0, so an empty inner array arrives as a
        // null item but keeps its place: three arrays with an empty second one still give three
        // items.
        smart_ptr<ArrayOfValues> values;
        GetArrayOfValues(packet, values, localizable);
        read->AddItem(values);
    }
    arrays = read;
}

// Ranges

void PutRange(I_PacketSnd& packet, const Range* range)
{
    FixParamCount fix(packet, NextCount(packet));
    packet.put_BoolParam(range && range->LeftIncluded);
    PutValueParam(packet, range ? range->LeftValue.get() : nullptr);
    PutValueParam(packet, range ? range->RightValue.get() : nullptr);
    packet.put_BoolParam(range && range->RightIncluded);
}

void GetRange(I_PacketRcv& packet, smart_ptr<Range>& range, I_Localizable* localizable)
{
    const bool leftIncluded = packet.get_BoolParam();
    // Both ends start null because GetValueParam does not touch the pointer of an absent value;
    // null then stands for the unbounded end.
    smart_ptr<I_Value> left;
    GetValueParam(packet, left, localizable);
    smart_ptr<I_Value> right;
    GetValueParam(packet, right, localizable);
    const bool rightIncluded = packet.get_BoolParam();
    // A range is made in every case, so a null range from PutRange arrives as an object without
    // bounds, not as null.
    range = new Range(leftIncluded, left, right, rightIncluded);
}

void PutArrayOfRanges(I_PacketSnd& packet, const ArrayOfRanges* ranges)
{
    FixParamCount fix(packet, NextCount(packet));
    const uint32_t count = ranges ? ranges->get_Count() : 0;
    packet.put_ULongParam(count);
    for (uint32_t i = 1; i <= count; ++i)
        PutRange(packet, ranges->get_ItemAt(i).get());
}

void GetArrayOfRanges(I_PacketRcv& packet, smart_ptr<ArrayOfRanges>& ranges, I_Localizable* localizable)
{
    const uint32_t count = packet.get_ULongParam();
    if (count == 0)
        return;
    smart_ptr<ArrayOfRanges> read(new ArrayOfRanges(CheckedCount(count), true));
    for (uint32_t i = 0; i < count; ++i)
    {
        smart_ptr<Range> range;
        GetRange(packet, range, localizable);
        read->AddItem(range);
    }
    ranges = read;
}

// Record-id sets. The sets' own forms and their checks are libzbase's; a set form
// that they refuse passes through as its xExternalError 0x89000.

void PutSet(I_PacketSnd& packet, const smart_ptr<Set>& set)
{
    // Passing the packet's address selects the overload that takes a pointer; with the reference
    // this function would call itself.
    qmx::PutSet(&packet, set);
}

void GetSet(I_PacketRcv& packet, smart_ptr<Set>& set)
{
    if (!packet.get_BoolParam())
        return;
    smart_ptr<Set> read;
    switch (packet.get_UCharParam())
    {
    case internal::kArraySetForm:
        read = new ArraySet(0);
        break;
    case internal::kBitSetForm:
        read = new BitSet(0);
        break;
    default:
        ThrowBroken();
    }
    // The switch has already consumed the kind byte, so From continues behind it. `set` is
    // replaced only once the whole form has been read.
    read->From(&packet, true);
    set = read;
}

void PutBitSet(I_PacketSnd& packet, const smart_ptr<BitSet>& set)
{
    // Going through the base type lets one writer serve both kinds, so GetSet can read this output
    // as well as GetBitSet.
    qmx::PutSet(&packet, smart_ptr<Set>(set));
}

namespace
{

// The set of one kind that the presence flag and kind byte announce; the form of
// the other kind cannot be read as this one.
template <class Kind> void GetSetOfKind(I_PacketRcv& packet, smart_ptr<Kind>& set, uint8_t kind)
{
    if (!packet.get_BoolParam())
    {
        set = nullptr;
        return;
    }
    if (packet.get_UCharParam() != kind)
        ThrowBroken();
    // Reading into a new object keeps the caller's old set intact if From throws; only an absent
    // set clears it, above.
    smart_ptr<Kind> read(new Kind(0));
    read->From(&packet, true);
    set = read;
}

} // namespace

void GetBitSet(I_PacketRcv& packet, smart_ptr<BitSet>& set)
{
    GetSetOfKind(packet, set, internal::kBitSetForm);
}

void PutArraySet(I_PacketSnd& packet, const smart_ptr<ArraySet>& set)
{
    qmx::PutSet(&packet, smart_ptr<Set>(set));
}

void GetArraySet(I_PacketRcv& packet, smart_ptr<ArraySet>& set)
{
    GetSetOfKind(packet, set, internal::kArraySetForm);
}

// Keys

void PutEncryptionKey(I_PacketSnd& packet, const EncryptionKey* key)
{
    FixParamCount fix(packet, NextCount(packet));
    // A null key and a key of length 0 produce the same single 0, which GetEncryptionKey turns
    // into null.
    const uint32_t length = key ? key->get_Length() : 0;
    packet.put_ULongParam(length);
    if (length > 0)
        packet.put_BinaryParam(key->get_Key(), length);
}

void GetEncryptionKey(I_PacketRcv& packet, smart_ptr<EncryptionKey>& key)
{
    const uint32_t length = packet.get_ULongParam();
    if (length == 0)
    {
        key = nullptr;
        return;
    }
    const std::unique_ptr<uint8_t[]> bytes = internal::ReadIntoNewBuffer<uint8_t>(
        length, length, [&packet](void* destination, uint32_t n) { packet.get_BinaryParam(destination, n); });
    key = new EncryptionKey(bytes.get(), length);
    std::memset(bytes.get(), 0, length);
}

// Sort orders

void PutSortOrder(I_PacketSnd& packet, const SortOrder* order)
{
    FixParamCount fix(packet, NextCount(packet));
    const uint32_t count = order ? order->get_Count() : 0;
    packet.put_ULongParam(count);
    for (uint32_t i = 1; i <= count; ++i)
    {
        const SortItem* item = order->get_ItemAt(i);
        // An item whose field is null or offers no I_Connectable is still written, with id 0,
        // because the item count has already gone out and must match.
        const auto* proxy =
            item->field ? static_cast<const I_Connectable*>(item->field->QueryInterface(IID_I_Connectable)) : nullptr;
        packet.put_ULongParam(proxy ? proxy->get_RemoteID() : 0);
        packet.put_ULongParam(static_cast<uint32_t>(item->direction));
    }
}

// Properties

void PutProperty(I_PacketSnd& packet, const I_Property* property)
{
    FixParamCount fix(packet, NextCount(packet));
    // This form has no presence flag, so `property` must not be null.
    const String& name = property->get_Name();
    packet.put_StringParam(name.isEmpty() ? nullptr : name.getBufferA(nullptr), -1);
    packet.put_ULongParam(static_cast<uint32_t>(property->get_Type()));
    // GetProperty makes the same test on the object it creates from the type. The two must agree
    // for each property type, or the reader takes a value that was not sent or leaves one unread.
    if (const auto* serializable = static_cast<const I_Serializable*>(property->QueryInterface(IID_I_Serializable)))
        serializable->To(&packet, true);
}

void GetProperty(I_PacketRcv& packet, smart_ptr<I_Property>& property)
{
    String name;
    packet.get_CharStrParam(name);
    const uint32_t type = packet.get_ULongParam();
    // The number is compared with the last accepted type before the cast, so an out-of-range one
    // never reaches CreateProperty. A null from either branch ends in the same error below.
    smart_ptr<I_Property> read(type <= kPropertyMethod ? CreateProperty(static_cast<PROPERTY_TYPE>(type), name)
                                                       : nullptr);
    if (!read)
        ThrowBroken();
    if (const smart_ptr<I_Serializable> serializable{read})
        serializable->From(&packet, true);
    property = read;
}

void PutProperties(I_PacketSnd& packet, const I_PropertyContainer* properties)
{
    FixParamCount fix(packet, NextCount(packet));
    const uint32_t count = properties ? properties->get_Count() : 0;
    packet.put_ULongParam(count);
    for (uint32_t i = 1; i <= count; ++i)
        PutProperty(packet, properties->get_Property(i).get());
}

void GetProperties(I_PacketRcv& packet, smart_ptr<I_PropertyContainer>& properties)
{
    smart_ptr<I_PropertyContainer> read(new PropertyContainer());
    // The count only bounds the loop and reserves no room, so it needs no cap like the one the
    // arrays use.
    const uint32_t count = packet.get_ULongParam();
    for (uint32_t i = 0; i < count; ++i)
    {
        smart_ptr<I_Property> property;
        GetProperty(packet, property);
        read->Add(property);
    }
    properties = read;
}

// Date formats

void PutDTFormat(I_PacketSnd& packet, const DTFormat& format)
{
    FixParamCount fix(packet, NextCount(packet));
    packet.put_UShortParam(format.DateSep);
    packet.put_UShortParam(format.TimeSep);
    packet.put_ShortParam(static_cast<int16_t>(format.DateFormat));
    packet.put_UShortParam(static_cast<uint16_t>(format.Reserved));
    packet.put_UShortParam(format.CenturyBound);
    packet.put_LongParam(static_cast<int32_t>(format.Blank));
    // The signed centuries travel as their 32-bit patterns: -1 goes out as 4294967295, and the
    // cast in GetDTFormat makes it -1 again.
    packet.put_ULongParam(static_cast<uint32_t>(format.Century1));
    packet.put_ULongParam(static_cast<uint32_t>(format.Century2));
}

void GetDTFormat(I_PacketRcv& packet, DTFormat& format)
{
    // Order and widths follow PutDTFormat field by field, so a change to one needs the same change
    // in the other. The caller's struct is filled directly, without a local copy.
    format.DateSep = packet.get_UShortParam();
    format.TimeSep = packet.get_UShortParam();
    format.DateFormat = static_cast<EDateFormat>(packet.get_ShortParam());
    format.Reserved = packet.get_UShortParam();
    format.CenturyBound = packet.get_UShortParam();
    format.Blank = static_cast<uint32_t>(packet.get_LongParam());
    format.Century1 = static_cast<int32_t>(packet.get_ULongParam());
    format.Century2 = static_cast<int32_t>(packet.get_ULongParam());
}

} // namespace qmx
