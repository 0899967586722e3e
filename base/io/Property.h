// The property classes: Property_Imp (name, throwing accessors, type-code forms),
// the four serializable typed properties and the list-valued PropertyCollection.
//
// Packet form of a typed property's value (the client's writer sends the name and
// the type code itself):
//   PropertyBoolean   BoolParam
//   PropertyLong      LongParam
//   PropertyString    StringParam
//   PropertyIUnknown  ULongParam: the remote id of a connectable object, 0 for none
// A PropertyCollection writes its type code (ShortParam 3) only.
#pragma once

#include <cstdint>
#include <utility>

#include "base/io/I_Property.h"
#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "base/values/I_Serializable.h"

namespace qmx
{

class Property_Imp : public I_Property, public noncopyable
{
public:
    const String& get_Name() const override { return mName; }

    bool get_Boolean() const override;
    void put_Boolean(bool value) override;
    int32_t get_Long() const override;
    void put_Long(int32_t value) override;
    const String& get_String() const override;
    void put_String(const UChar* value) override;
    void put_String(const String& value) override;
    smart_ptr<I_Unknown> get_I_Unknown() const override;
    void put_I_Unknown(smart_ptr<I_Unknown> value) override;
    smart_ptr<I_PropertyContainer> get_Collection() const override;
    void put_Collection(smart_ptr<I_PropertyContainer> value) override;

    // The type code as an int16 stream item; subclasses append their value.
    virtual void To(const smart_ptr<I_OStream>& stream, bool flag) const;
    // The type code as a ShortParam.
    virtual void To(I_PacketSnd* packet, bool flag) const;

protected:
    explicit Property_Imp(const UChar* name) : mName(name) {}
    explicit Property_Imp(const String& name) : mName(name) {}

private:
    const String mName;
};

class PropertyBoolean : public Property_Imp, public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit PropertyBoolean(const UChar* name) : Property_Imp(name) {}
    explicit PropertyBoolean(const String& name) : Property_Imp(name) {}
    PropertyBoolean(const String& name, bool value) : Property_Imp(name), mValue(value) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyBoolean; }
    bool get_Boolean() const override { return mValue; }
    void put_Boolean(bool value) override { mValue = value; }
    // "1" or "0", two strings shared by every boolean property.
    const String& get_String() const override;

    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;

private:
    bool mValue = false;
};

class PropertyLong : public Property_Imp, public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit PropertyLong(const UChar* name) : Property_Imp(name) {}
    explicit PropertyLong(const String& name) : Property_Imp(name) {}
    PropertyLong(const String& name, int32_t value) : Property_Imp(name), mValue(value) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyLong; }
    int32_t get_Long() const override { return mValue; }
    void put_Long(int32_t value) override { mValue = value; }

    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;

private:
    int32_t mValue = 0;
};

class PropertyString : public Property_Imp, public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit PropertyString(const UChar* name) : Property_Imp(name) {}
    explicit PropertyString(const String& name) : Property_Imp(name) {}
    PropertyString(const String& name, const String& value) : Property_Imp(name), mValue(value) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyString; }
    const String& get_String() const override { return mValue; }
    // A null text leaves the value as it was.
    void put_String(const UChar* value) override;
    void put_String(const String& value) override { mValue = value; }

    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;

private:
    String mValue;
};

// The reading side's way from a remote id to its object (a client's registry of
// proxies, for instance). Without one, or when it answers null, a property read
// back holds no object.
using RemoteObjectResolver = smart_ptr<I_Unknown> (*)(uint32_t remoteID);
void put_RemoteObjectResolver(RemoteObjectResolver resolver);

class PropertyIUnknown : public Property_Imp, public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit PropertyIUnknown(const UChar* name) : Property_Imp(name) {}
    explicit PropertyIUnknown(const String& name) : Property_Imp(name) {}
    PropertyIUnknown(const String& name, smart_ptr<I_Unknown> value) : Property_Imp(name), mValue(std::move(value)) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyIUnknown; }
    smart_ptr<I_Unknown> get_I_Unknown() const override { return mValue; }
    void put_I_Unknown(smart_ptr<I_Unknown> value) override { mValue = std::move(value); }

    // A null or non-connectable object writes remote id 0, so that the reader,
    // which always takes 32 bits, stays in step with the writer.
    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;
    // Id 0 reads as no object; another id as what the resolver answers for it.
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;

private:
    uint32_t get_RemoteID() const;
    void ResolveRemoteID(uint32_t remoteID);

    smart_ptr<I_Unknown> mValue;
};

// Holds a list of properties, made by the first put_Collection that has something
// to put. Not serializable: its forms are the type code alone.
class PropertyCollection : public Property_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit PropertyCollection(const UChar* name) : Property_Imp(name) {}
    explicit PropertyCollection(const String& name) : Property_Imp(name) {}
    // Empties the held list before letting it go.
    ~PropertyCollection() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyCollection; }
    smart_ptr<I_Unknown> get_I_Unknown() const override;
    // Anything that is not a property list empties the held list.
    void put_I_Unknown(smart_ptr<I_Unknown> value) override;
    smart_ptr<I_PropertyContainer> get_Collection() const override { return mList; }
    // The held list takes the source's properties themselves, in order (same-named
    // ones replace earlier ones). Given the held list itself, nothing changes.
    void put_Collection(smart_ptr<I_PropertyContainer> value) override;

private:
    smart_ptr<I_PropertyContainer> mList;
};

} // namespace qmx
