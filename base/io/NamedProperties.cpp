/*
 * Builds each named property by passing a fixed name and the converted value to the typed base
 * class, which does the storing and serializing. Numbers and rules become an int32, texts become a
 * String, and tables, fields and field arrays are held as I_Unknown references. The name literals
 * are what a lookup has to match, and some differ from their class names.
 */
#include "base/io/NamedProperties.h"

#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"

namespace qmx
{

namespace
{

// Lets the constructors that take a raw pointer accept null, which becomes an empty value.
String TextOrEmpty(const UChar* text)
{
    return text ? String(text) : String();
}

} // namespace

// The value is kept as a signed 32-bit number: up to 2147483647 it reads back unchanged, but
// 4294967295 comes back from get_Long as -1.
Prop_MaxLen::Prop_MaxLen(uint32_t maxLength) : PropertyLong(String(u"maxlen"), static_cast<int32_t>(maxLength)) {}

Prop_SegmentSize::Prop_SegmentSize(uint32_t segmentSize)
    : PropertyLong(String(u"segmentSize"), static_cast<int32_t>(segmentSize))
{
}

// A 16-bit value always fits: 65535 stays 65535.
Prop_Precision::Prop_Precision(uint16_t precision) : PropertyLong(String(u"Precision"), precision) {}

Prop_Scale::Prop_Scale(uint16_t scale) : PropertyLong(String(u"Scale"), scale) {}

Prop_OnDeletion::Prop_OnDeletion(EOnDeletion rule) : PropertyLong(String(u"OnDeletion"), rule) {}

Prop_OnUpdate::Prop_OnUpdate(EOnUpdate rule) : PropertyLong(String(u"OnUpdate"), rule) {}

Prop_IsSingleByte::Prop_IsSingleByte(bool singleByte) : PropertyBoolean(String(u"IsSingleByte"), singleByte) {}

// Only the text goes to the base class. The kind stays in mKind, outside what PropertyString
// writes or clones.
Prop_Method::Prop_Method(const UChar* text, uint32_t kind)
    : PropertyString(String(u"METHOD_TEXT"), TextOrEmpty(text)), mKind(kind)
{
}

Prop_Method::Prop_Method(const String& text, uint32_t kind) : PropertyString(String(u"METHOD_TEXT"), text), mKind(kind)
{
}

Prop_Encoding::Prop_Encoding(const UChar* encoding) : PropertyString(String(u"Encoding"), TextOrEmpty(encoding)) {}

Prop_LocaleName::Prop_LocaleName(const UChar* locale) : PropertyString(String(u"LocaleName"), TextOrEmpty(locale)) {}

Prop_LocaleName::Prop_LocaleName(const String& locale) : PropertyString(String(u"LocaleName"), locale) {}

Prop_LinkName::Prop_LinkName(const UChar* name) : PropertyString(String(u"LINK_NAME"), TextOrEmpty(name)) {}

Prop_LinkName::Prop_LinkName(const String& name) : PropertyString(String(u"LINK_NAME"), name) {}

// The table is held as I_Unknown, so a reader has to ask the object for its table interface again.
Prop_Target::Prop_Target(smart_ptr<I_Table> table) : PropertyIUnknown(String(u"Target"), table) {}

Prop_LeftTable::Prop_LeftTable(smart_ptr<I_Table> table) : PropertyIUnknown(String(u"LeftTable"), table) {}

Prop_RightTable::Prop_RightTable(smart_ptr<I_Table> table) : PropertyIUnknown(String(u"RightTable"), table) {}

Prop_Key::Prop_Key(smart_ptr<I_Field> field) : PropertyIUnknown(String(u"Key"), field) {}

Prop_Ptr::Prop_Ptr(smart_ptr<I_Field> field) : PropertyIUnknown(String(u"Ptr"), field) {}

Prop_RDB_Keys::Prop_RDB_Keys(smart_ptr<FieldArray> fields) : PropertyIUnknown(String(u"Keys"), fields) {}

Prop_RDB_Ptrs::Prop_RDB_Ptrs(smart_ptr<FieldArray> fields) : PropertyIUnknown(String(u"Ptrs"), fields) {}

// The single-field and the array form share one name, so a reader must look at the held object to
// tell them apart.
Prop_PrimaryKey::Prop_PrimaryKey(smart_ptr<I_Field> field) : PropertyIUnknown(String(u"PrimaryKey"), field) {}

Prop_PrimaryKey::Prop_PrimaryKey(smart_ptr<FieldArray> fields) : PropertyIUnknown(String(u"PrimaryKey"), fields) {}

Prop_Unique::Prop_Unique(smart_ptr<I_Field> field) : PropertyIUnknown(String(u"Unique"), field) {}

Prop_Unique::Prop_Unique(smart_ptr<FieldArray> fields) : PropertyIUnknown(String(u"Unique"), fields) {}

// The stored name is "Index", not "Indexed"; a search has to use the stored one.
Prop_Indexed::Prop_Indexed(smart_ptr<I_Field> field) : PropertyIUnknown(String(u"Index"), field) {}

Prop_Indexed::Prop_Indexed(smart_ptr<FieldArray> fields) : PropertyIUnknown(String(u"Index"), fields) {}

} // namespace qmx
