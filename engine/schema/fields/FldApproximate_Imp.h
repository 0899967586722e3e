// qmx::FldApproximate_Imp: the base of the approximate-number fields, Float (12) and
// Double (13). Their values carry a precision and a scale (I_ValueApproximate) that
// govern the text form; the field reaches them through its value and offers them as
// I_FldApproximate (609). Storage, reading, writing and searching are the numeric
// field's.
//
// Creation properties "Precision" and "Scale" (their numbers cut to 16 bits) replace
// the class's defaults; either may be missing. Catalogue items besides those of the
// field base: "Precision" (84) and "Scale" (85), each present only while its number
// differs, or once differed, from the class's default. A field read from the
// catalogue makes its value with the stored numbers; a static field, whose value the
// application made, must match them (the defaults where none is stored).
#pragma once

#include <cstdint>

#include "base/object/I_TypedFields.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"

namespace qmx
{

class I_ValueApproximate;

class FldApproximate_Imp : public ZField_Numeric_imp, public I_FldApproximate
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using ZField_Numeric_imp::ZField_Numeric_imp;

    // 601 I_Field, 651 I_FieldEx, 609 I_FldApproximate, 502 I_Encryptable, 554 I_EncryptableEx,
    // 1952 I_SchemaStorable, 608 I_ForeignPlugin.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    virtual uint16_t get_DefaultPrecision() const = 0;
    virtual uint16_t get_DefaultScale() const = 0;

    // I_FldApproximate. A change goes to the value and remakes the previous value as
    // its fresh clone; the catalogue item is written unless the number is the default
    // and no item is stored yet. Putting the current number does nothing.
    uint16_t get_Precision() const override;
    void put_Precision(uint16_t precision) override;
    uint16_t get_Scale() const override;
    void put_Scale(uint16_t scale) override;

    // The value of the class's type with the precision and scale of the properties
    // (else the defaults), the previous value as its fresh clone. The type code
    // passed is not used.
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;
    // The base class's properties, "Precision" and "Scale".
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    // The base class's flag items, then "Precision" and "Scale" under the rule of
    // put_Precision.
    void WriteProperties_Flags() override;
    // The default value in the shortest text that reads back to the same number: the
    // display text keeps six significant digits, and a reopened database would read
    // another default.
    void WriteDefaultValueProperty() override;
    // The base class's properties, then a Prop_Precision and a Prop_Scale for each
    // number stored, with which MakeValue makes the value.
    void CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties) override;
    // The base class's checks, then precision and then scale against the stored
    // number, else the default: xFieldError ERR_FIELD_WRONG_ATTRIBUTE (0x8050F, the
    // field's name, "Precision" or "Scale") when they differ.
    void Check_AllFlags_Presented_In_Schema() override;
    // The value interface is taken again from the value the clone gets.
    void InitClonedValues(const Field_Imp& source) override;

protected:
    virtual uint32_t get_TypeCode() const = 0;

private:
    I_ValueApproximate* ApproximateOf(const smart_ptr<I_Value>& value) const;
    // True when the catalogue holds the item; `number` receives it.
    bool ReadStoredItem(SysItemKind kind, int32_t& number) const;
    void WriteUnlessDefault(SysItemKind kind, uint16_t number, uint16_t defaultNumber);
    void CheckStoredItem(SysItemKind kind, uint16_t number, uint16_t defaultNumber, const char16_t* name) const;

    // The value's interface; the value is held by the field.
    I_ValueApproximate* mApproximate = nullptr;
};

} // namespace qmx
