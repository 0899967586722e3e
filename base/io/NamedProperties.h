// The named properties: typed properties whose constructor fixes a well-known name
// (stored and sent exactly as written here, compared ignoring case) and takes the
// value. Object-valued ones hold the given table, field or array of fields itself.
// None has a default value; only Prop_Method adds a field (its method kind).
#pragma once

#include <cstdint>

#include "base/io/Property.h"
#include "base/object/Enumerations.h"

namespace qmx
{

class I_Field;
class I_Table;
template <class T> class ArrayOfSmartPtrs;

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

class Prop_MaxLen : public PropertyLong
{
public:
    explicit Prop_MaxLen(uint32_t maxLength);
};

class Prop_SegmentSize : public PropertyLong
{
public:
    explicit Prop_SegmentSize(uint32_t segmentSize);
};

class Prop_Precision : public PropertyLong
{
public:
    explicit Prop_Precision(uint16_t precision);
};

class Prop_Scale : public PropertyLong
{
public:
    explicit Prop_Scale(uint16_t scale);
};

class Prop_OnDeletion : public PropertyLong
{
public:
    explicit Prop_OnDeletion(EOnDeletion rule);
};

class Prop_OnUpdate : public PropertyLong
{
public:
    explicit Prop_OnUpdate(EOnUpdate rule);
};

class Prop_IsSingleByte : public PropertyBoolean
{
public:
    explicit Prop_IsSingleByte(bool singleByte);
};

// A method text with its kind, which the engine reads directly (kind 1: an SQL
// expression). Its type is kPropertyMethod whatever the kind; a clone is a plain
// string property.
class Prop_Method : public PropertyString
{
public:
    Prop_Method(const UChar* text, uint32_t kind);
    Prop_Method(const String& text, uint32_t kind);

    PROPERTY_TYPE get_Type() const override { return kPropertyMethod; }
    uint32_t get_MethodKind() const { return mKind; }

private:
    uint32_t mKind;
};

class Prop_MethodSql : public Prop_Method
{
public:
    static constexpr uint32_t kKindSql = 1;

    explicit Prop_MethodSql(const UChar* text) : Prop_Method(text, kKindSql) {}
    explicit Prop_MethodSql(const String& text) : Prop_Method(text, kKindSql) {}
};

class Prop_Encoding : public PropertyString
{
public:
    explicit Prop_Encoding(const UChar* encoding);
};

class Prop_LocaleName : public PropertyString
{
public:
    explicit Prop_LocaleName(const UChar* locale);
    explicit Prop_LocaleName(const String& locale);
};

class Prop_LinkName : public PropertyString
{
public:
    explicit Prop_LinkName(const UChar* name);
    explicit Prop_LinkName(const String& name);
};

// The target table of an object-pointer field.
class Prop_Target : public PropertyIUnknown
{
public:
    explicit Prop_Target(smart_ptr<I_Table> table);
};

class Prop_LeftTable : public PropertyIUnknown
{
public:
    explicit Prop_LeftTable(smart_ptr<I_Table> table);
};

class Prop_RightTable : public PropertyIUnknown
{
public:
    explicit Prop_RightTable(smart_ptr<I_Table> table);
};

// The key field of a link on values.
class Prop_Key : public PropertyIUnknown
{
public:
    explicit Prop_Key(smart_ptr<I_Field> field);
};

// The pointer field of a link on values.
class Prop_Ptr : public PropertyIUnknown
{
public:
    explicit Prop_Ptr(smart_ptr<I_Field> field);
};

class Prop_RDB_Keys : public PropertyIUnknown
{
public:
    explicit Prop_RDB_Keys(smart_ptr<FieldArray> fields);
};

class Prop_RDB_Ptrs : public PropertyIUnknown
{
public:
    explicit Prop_RDB_Ptrs(smart_ptr<FieldArray> fields);
};

class Prop_PrimaryKey : public PropertyIUnknown
{
public:
    explicit Prop_PrimaryKey(smart_ptr<I_Field> field);
    explicit Prop_PrimaryKey(smart_ptr<FieldArray> fields);
};

class Prop_Unique : public PropertyIUnknown
{
public:
    explicit Prop_Unique(smart_ptr<I_Field> field);
    explicit Prop_Unique(smart_ptr<FieldArray> fields);
};

class Prop_Indexed : public PropertyIUnknown
{
public:
    explicit Prop_Indexed(smart_ptr<I_Field> field);
    explicit Prop_Indexed(smart_ptr<FieldArray> fields);
};

} // namespace qmx
