// qmx::ZBinary: what the two fields of raw bytes of bounded length share, the Fixed
// Binary field (ZFixedBinary.h) and the VarBinary field (ZVarBinary.h). Their values
// are binary values (type 21 or 22) allocated to the maximum length in bytes, which
// is the field's get_MaxLength; they have no locale, conversion or word index.
//
// The maximum length comes from the creation property "maxLen" (any case), else 40;
// each field class bounds it (get_LongestMaxLength). A larger "maxLen" is cut to that
// bound; a negative one throws xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG (0x80511)
// with the field name.
//
// An index entry holds a value's index form, 2 + maximum length bytes, and must take
// at most half an index page: a field of a maximum length above 2046 is not indexed.
// Indexing it (creation, put_Indexed, put_Unique) or lengthening an indexed field past
// it throws xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG with the field name, nothing
// changed.
//
// Catalogue item besides those of the field base:
//   "MaxLength" (72) the maximum length in bytes
#pragma once

#include <cstdint>

#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

class ZBinary : public Field_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kDefaultMaxLength = 40;
    static constexpr uint32_t kLongestIndexed = 2046;

    ~ZBinary() override;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx, 1952 I_SchemaStorable,
    // 608 I_ForeignPlugin.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The base class's properties and "maxlen" of get_MaxLength.
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    // The base class's, then "maxlen" from the catalogue's "MaxLength".
    void CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties) override;
    // The base class's check, then "MaxLength" against get_MaxLength: xFieldError
    // ERR_FIELD_WRONG_ATTRIBUTE (0x8050F) with the name and "MaxLength".
    void Check_AllFlags_Presented_In_Schema() override;
    // The binary value of the class's own type (the type given is not used) and the
    // previous value as its empty clone.
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;
    // The base class's items, then "MaxLength".
    void WriteProperties() override;
    // A value of the other binary type becomes one of the field's type holding its
    // bytes, all of them: a value longer than the field's can hold equals none of
    // its values. Any other value as the base class.
    smart_ptr<I_Value> CastValueType(const smart_ptr<const I_Value>& value) const override;
    // Each end cast as CastValueType does (a range over a Fixed Binary field is
    // searched with VarBinary constants); open ends stay open.
    smart_ptr<Range> CastRangeType(const smart_ptr<Range>& range) const override;
    // A value of the field's type 2 bytes wider than its values: the room of an index
    // form (Value_Raw.h).
    smart_ptr<I_Value> get_IndexValue() const override;
    void put_Indexed(bool indexed) override;
    void put_Unique(bool unique) override;
    void MakeNewFiles(bool creating) override;

protected:
    ZBinary(const String& name, uint32_t maxLength);

    // The type code of the class's values: 21 or 22.
    virtual uint32_t get_ValueType() const = 0;
    // The largest maximum length the class's storage can keep.
    virtual uint32_t get_LongestMaxLength() const = 0;
    // Above get_LongestMaxLength: xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG with the
    // name, nothing changed. Otherwise the base class's put_MaxLength, with the
    // length kept for the catalogue.
    bool ChangeMaxLength(uint32_t length);

private:
    void CheckIndexable(bool indexed, uint32_t maxLength) const;

    uint32_t mMaxLength;
};

} // namespace qmx
