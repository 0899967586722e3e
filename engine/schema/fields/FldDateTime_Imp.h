// qmx::FldDateTime_Imp: the base of the calendar fields, Date (16), Time (17) and
// DateTime (18). Their values are the encoded integers of the value classes (a date
// year x 512 + month x 32 + day; a time hours x 2^27 + minutes x 2^21 + seconds x
// 2^15 + milliseconds; a datetime the date word above the time word) in a plain
// fixed slot of 4, 4 or 8 bytes. Each value shares the database's DTFormat, so a
// later change of the database's date order or separators shows in its text.
//
// The "DefaultValue" catalogue item holds the plain decimal text of the default
// value's encoded integer, never a formatted date, so it reads back whatever the
// date format; an empty item means no default value.
//
// Search values and ranges of another type (text included) are converted to the
// field's type, texts parsed with the field value's format.
#pragma once

#include <cstdint>

#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

class FldDateTime_Imp : public Field_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Field_Imp::Field_Imp;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx, 1952 I_SchemaStorable,
    // 608 I_ForeignPlugin.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // A value of the class's type code with the owner database's format (its own
    // default format without a database), the previous value as its fresh clone. The
    // type code and properties passed are not used.
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;
    void WriteDefaultValueProperty() override;
    // A text that does not parse puts what the integer parse gives.
    void ReadDefaultValueProperty() override;
    // A value of the field's type: one of that type is itself, a text is parsed with
    // the field value's format into a clone of the field's value, any other type is
    // assigned into such a clone.
    smart_ptr<I_Value> CastValueType(const smart_ptr<const I_Value>& value) const override;
    // A range of the field's type is itself; otherwise a new range whose ends are
    // cast as CastValueType does; open ends stay open.
    smart_ptr<Range> CastRangeType(const smart_ptr<Range>& range) const override;

protected:
    virtual uint32_t get_TypeCode() const = 0;
    // The decimal text of the value's encoded integer, and its reverse.
    virtual String EncodedText(const I_Value& value) const = 0;
    virtual void PutEncodedText(I_Value& value, const String& text) const = 0;
};

class ZDate : public FldDateTime_Imp
{
public:
    using FldDateTime_Imp::FldDateTime_Imp;

protected:
    uint32_t get_TypeCode() const override { return 16; }
    String EncodedText(const I_Value& value) const override;
    void PutEncodedText(I_Value& value, const String& text) const override;
};

class ZTime : public FldDateTime_Imp
{
public:
    using FldDateTime_Imp::FldDateTime_Imp;

protected:
    uint32_t get_TypeCode() const override { return 17; }
    String EncodedText(const I_Value& value) const override;
    void PutEncodedText(I_Value& value, const String& text) const override;
};

class ZDateTime : public FldDateTime_Imp
{
public:
    using FldDateTime_Imp::FldDateTime_Imp;

protected:
    uint32_t get_TypeCode() const override { return 18; }
    String EncodedText(const I_Value& value) const override;
    void PutEncodedText(I_Value& value, const String& text) const override;
};

} // namespace qmx
