/*
 * Implements typed properties and their two wire forms. The base class throws from every value
 * accessor, and each typed class overrides the ones that suit its value. On a stream, To writes
 * the type code and then the value, while From reads the value alone, so the caller must have
 * consumed the type code before. In a packet the serializable classes write just the value.
 * Objects travel as remote ids, which the reading side turns back into objects through one
 * resolver shared by all properties.
 */
#include "base/io/Property.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/io/PropertyContainer.h"
#include "base/io/StringStreamForm.h"
#include "base/object/I_Connectable.h"
#include "base/object/I_Packet.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFuncMustNotBeCalled = 0x99514; // ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED

// Being noreturn, it lets the accessors below that have a result end without a return statement.
// The operation name goes into the exception.
[[noreturn]] void Refuse(const char* operation)
{
    throw xInternalError(kErrFuncMustNotBeCalled, operation);
}

// Null until put_RemoteObjectResolver is called, so it has to be installed before object
// properties are read back.
RemoteObjectResolver sRemoteObjectResolver = nullptr;

} // namespace

// This and the accessors after it are reached when a class does not support the requested type:
// get_String on a PropertyLong throws, while a PropertyBoolean answers it with its own override.
bool Property_Imp::get_Boolean() const
{
    Refuse("Property_Imp::get_Boolean");
}

void Property_Imp::put_Boolean(bool)
{
    Refuse("Property_Imp::put_Boolean");
}

int32_t Property_Imp::get_Long() const
{
    Refuse("Property_Imp::get_Long");
}

void Property_Imp::put_Long(int32_t)
{
    Refuse("Property_Imp::put_Long");
}

const String& Property_Imp::get_String() const
{
    Refuse("Property_Imp::get_String");
}

void Property_Imp::put_String(const UChar*)
{
    Refuse("Property_Imp::put_String");
}

void Property_Imp::put_String(const String&)
{
    Refuse("Property_Imp::put_String");
}

smart_ptr<I_Unknown> Property_Imp::get_I_Unknown() const
{
    Refuse("Property_Imp::get_I_Unknown");
}

void Property_Imp::put_I_Unknown(smart_ptr<I_Unknown>)
{
    Refuse("Property_Imp::put_I_Unknown");
}

smart_ptr<I_PropertyContainer> Property_Imp::get_Collection() const
{
    Refuse("Property_Imp::get_Collection");
}

void Property_Imp::put_Collection(smart_ptr<I_PropertyContainer>)
{
    Refuse("Property_Imp::put_Collection");
}

void Property_Imp::To(const smart_ptr<I_OStream>& stream, bool) const
{
    // get_Type is virtual, so a Prop_Method written through PropertyString::To carries
    // kPropertyMethod and not kPropertyString.
    stream->put(static_cast<int16_t>(get_Type()));
}

// The serializable classes replace this form without calling it; PropertyCollection inherits it as
// it is.
void Property_Imp::To(I_PacketSnd* packet, bool) const
{
    packet->put_ShortParam(static_cast<int16_t>(get_Type()));
}

// Boolean

const INTERFACE_ITEM* PropertyBoolean::GetInterfaceTable() const
{
    // The class has two interface bases at different places in the object, so each id needs its
    // own offset.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Property, OffsetOf<I_Property>(this)}, {IID_I_Serializable, OffsetOf<I_Serializable>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Property> PropertyBoolean::Clone() const
{
    return smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyBoolean(get_Name(), mValue)));
}

const String& PropertyBoolean::get_String() const
{
    // Function-level statics keep the returned reference valid after the property is gone. The
    // reference does not follow a later put_Boolean.
    static const String sTrue(u"1");
    static const String sFalse(u"0");
    return mValue ? sTrue : sFalse;
}

void PropertyBoolean::To(const smart_ptr<I_OStream>& stream, bool flag) const
{
    // The type code must come first, since it tells the reader which class is to read the value
    // that follows.
    Property_Imp::To(stream, flag);
    stream->put(mValue);
}

void PropertyBoolean::To(I_PacketSnd* packet, bool) const
{
    packet->put_BoolParam(mValue);
}

void PropertyBoolean::From(const smart_ptr<I_IStream>& stream, bool)
{
    stream->get(mValue);
}

void PropertyBoolean::From(I_PacketRcv* packet, bool)
{
    mValue = packet->get_BoolParam();
}

// Long

const INTERFACE_ITEM* PropertyLong::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Property, OffsetOf<I_Property>(this)}, {IID_I_Serializable, OffsetOf<I_Serializable>(this)}, {0, 0}};
    return table;
}

// Named properties such as Prop_MaxLen do not override this, so their clone is a plain
// PropertyLong with the same name and value.
smart_ptr<I_Property> PropertyLong::Clone() const
{
    return smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyLong(get_Name(), mValue)));
}

void PropertyLong::To(const smart_ptr<I_OStream>& stream, bool flag) const
{
    Property_Imp::To(stream, flag);
    stream->put(mValue);
}

void PropertyLong::To(I_PacketSnd* packet, bool) const
{
    packet->put_LongParam(mValue);
}

// Takes the int32 only. Called while the stream still stands at the int16 type code, it would take
// those bytes as part of the value.
void PropertyLong::From(const smart_ptr<I_IStream>& stream, bool)
{
    stream->get(mValue);
}

void PropertyLong::From(I_PacketRcv* packet, bool)
{
    mValue = packet->get_LongParam();
}

// String

const INTERFACE_ITEM* PropertyString::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Property, OffsetOf<I_Property>(this)}, {IID_I_Serializable, OffsetOf<I_Serializable>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Property> PropertyString::Clone() const
{
    return smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyString(get_Name(), mValue)));
}

void PropertyString::put_String(const UChar* value)
{
    // An empty text that is not null does replace the value.
    if (value)
        mValue = String(value);
}

void PropertyString::To(const smart_ptr<I_OStream>& stream, bool flag) const
{
    Property_Imp::To(stream, flag);
    *stream << mValue;
}

void PropertyString::To(I_PacketSnd* packet, bool) const
{
    packet->put_StringParam(mValue);
}

void PropertyString::From(const smart_ptr<I_IStream>& stream, bool)
{
    *stream >> mValue;
}

void PropertyString::From(I_PacketRcv* packet, bool)
{
    packet->get_StringParam(mValue);
}

// Object

void put_RemoteObjectResolver(RemoteObjectResolver resolver)
{
    // Affects later reads only; objects already resolved stay in their properties. Null switches
    // resolving off.
    sRemoteObjectResolver = resolver;
}

const INTERFACE_ITEM* PropertyIUnknown::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Property, OffsetOf<I_Property>(this)}, {IID_I_Serializable, OffsetOf<I_Serializable>(this)}, {0, 0}};
    return table;
}

// The clone refers to the same object; the object itself is not copied.
smart_ptr<I_Property> PropertyIUnknown::Clone() const
{
    return smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyIUnknown(get_Name(), mValue)));
}

uint32_t PropertyIUnknown::get_RemoteID() const
{
    // The conversion asks the held object for I_Connectable and gives null when there is no object
    // or it lacks that interface.
    const smart_ptr<I_Connectable> proxy(mValue);
    return proxy ? proxy->get_RemoteID() : 0;
}

void PropertyIUnknown::ResolveRemoteID(uint32_t remoteID)
{
    // The previous object is dropped in every case. Id 0 gives null without a call to the
    // resolver; id 7 gives whatever the resolver returns, or null when none is installed.
    mValue = (remoteID != 0 && sRemoteObjectResolver) ? sRemoteObjectResolver(remoteID) : nullptr;
}

void PropertyIUnknown::To(const smart_ptr<I_OStream>& stream, bool flag) const
{
    Property_Imp::To(stream, flag);
    stream->put(get_RemoteID());
}

void PropertyIUnknown::To(I_PacketSnd* packet, bool) const
{
    packet->put_ULongParam(get_RemoteID());
}

void PropertyIUnknown::From(const smart_ptr<I_IStream>& stream, bool)
{
    uint32_t remoteID = 0;
    stream->get(remoteID);
    ResolveRemoteID(remoteID);
}

void PropertyIUnknown::From(I_PacketRcv* packet, bool)
{
    ResolveRemoteID(packet->get_ULongParam());
}

// Collection

PropertyCollection::~PropertyCollection()
{
    // get_Collection hands out this same list, so anyone still holding it finds it empty
    // afterwards.
    if (mList)
        mList->Clear();
}

const INTERFACE_ITEM* PropertyCollection::GetInterfaceTable() const
{
    // I_Serializable is absent because this class does not derive from it.
    static const INTERFACE_ITEM table[] = {{IID_I_Property, OffsetOf<I_Property>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Property> PropertyCollection::Clone() const
{
    smart_ptr<I_Property> clone(new PropertyCollection(get_Name()));
    // The clone gets a list of its own, filled with the same property objects, so a changed value
    // shows in both. Without a list here, the clone has none either.
    clone->put_Collection(mList);
    return clone;
}

smart_ptr<I_Unknown> PropertyCollection::get_I_Unknown() const
{
    return smart_ptr<I_Unknown>(mList);
}

void PropertyCollection::put_I_Unknown(smart_ptr<I_Unknown> value)
{
    // The conversion gives null for an object that is not a property list, and put_Collection then
    // takes the path for null.
    put_Collection(smart_ptr<I_PropertyContainer>(value));
}

void PropertyCollection::put_Collection(smart_ptr<I_PropertyContainer> value)
{
    // Clearing the held list first would empty the very source it is to be read from.
    if (value == mList)
        return;
    // An existing list is reused, so holders of it see the new content. A new one is made only
    // when there is something to copy from.
    if (mList)
        mList->Clear();
    else if (value)
        mList = new PropertyContainer();
    // For null the work ends here: the list object remains, now empty.
    if (!value)
        return;
    // Positions start at 1: a source with three properties is read at 1, 2 and 3. The count can be
    // taken once because the source is not the list being filled.
    const uint32_t count = value->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
        mList->Add(value->get_Property(i));
}

} // namespace qmx
