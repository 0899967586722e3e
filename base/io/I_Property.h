// Properties: named, typed parameters, and the lists of them that operations take
// as optional settings (field creation, links, constraints, import and export).
//
// Stream form of a property (binary stream, machine byte order):
//   int16   type code (PROPERTY_TYPE)
//   value   bool (1 byte) | int32 | string stream form | uint32 remote id | nothing
// The name is not part of the form: the reader already knows it, or the caller's
// framing carries it.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class String;
class I_PropertyContainer;

// Code 4 is not used.
enum PROPERTY_TYPE
{
    kPropertyBoolean = 0,
    kPropertyLong = 1,
    kPropertyString = 2,
    kPropertyCollection = 3,
    kPropertyIUnknown = 5,
    kPropertyMethod = 6
};

// Slot order fixed after the operations of I_Unknown. A typed accessor that the
// property's class does not supply throws xInternalError 0x99514 and changes nothing.
class I_Property : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Property;

    virtual smart_ptr<I_Property> Clone() const = 0;
    virtual PROPERTY_TYPE get_Type() const = 0;
    virtual const String& get_Name() const = 0;
    virtual bool get_Boolean() const = 0;
    virtual void put_Boolean(bool value) = 0;
    virtual int32_t get_Long() const = 0;
    virtual void put_Long(int32_t value) = 0;
    virtual const String& get_String() const = 0;
    // NUL-terminated UTF-16 text.
    virtual void put_String(const UChar* value) = 0;
    virtual void put_String(const String& value) = 0;
    virtual smart_ptr<I_Unknown> get_I_Unknown() const = 0;
    virtual void put_I_Unknown(smart_ptr<I_Unknown> value) = 0;
    virtual smart_ptr<I_PropertyContainer> get_Collection() const = 0;
    virtual void put_Collection(smart_ptr<I_PropertyContainer> value) = 0;
};

// A list of properties whose names are distinct ignoring case. Positions are
// 1-based; names are compared ignoring case. Nothing here throws on bad arguments.
class I_PropertyContainer : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_PropertyContainer;

    virtual uint32_t get_Count() const = 0;
    // Null for 0 or beyond the count.
    virtual smart_ptr<I_Property> get_Property(uint32_t index) const = 0;
    virtual smart_ptr<I_Property> get_Property(const UChar* name) const = 0;
    virtual smart_ptr<I_Property> get_Property(const String& name) const = 0;
    // A property of a name already held takes the held one's position.
    virtual void Add(smart_ptr<I_Property> property) = 0;
    virtual void Remove(smart_ptr<I_Property> property) = 0;
    virtual void Remove(const UChar* name) = 0;
    virtual void Remove(const String& name) = 0;
    virtual void Clear() = 0;
};

} // namespace qmx
