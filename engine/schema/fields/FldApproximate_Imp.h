// qmx::FldApproximate_Imp: the base of the approximate-number fields, Float (12) and
// Double (13). Their values carry a precision and a scale (I_ValueApproximate) that
// govern the text form; the field reaches them through its value and offers them as
// I_FldApproximate (609). Storage, reading, writing and searching are the numeric
// field's.
//
// Creation properties "Precision" and "Scale" (their numbers cut to 16 bits) replace
// the class's defaults; either may be missing. Catalogue items besides those of the
// field base: "Precision" (84) and "Scale" (85).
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

    // 601 I_Field, 651 I_FieldEx, 609 I_FldApproximate, 502 I_Encryptable,
    // 1952 I_SchemaStorable, 608 I_ForeignPlugin.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    virtual uint16_t get_DefaultPrecision() const = 0;
    virtual uint16_t get_DefaultScale() const = 0;

    // I_FldApproximate. A change goes to the value, remakes the previous value as its
    // fresh clone and is stored in the catalogue.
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
    void WriteProperties() override;
    // The base class's reading, then the stored precision and scale when present.
    void ReadProperties() override;

protected:
    virtual uint32_t get_TypeCode() const = 0;

private:
    I_ValueApproximate* ApproximateOf(const smart_ptr<I_Value>& value) const;

    // The value's interface; the value is held by the field.
    I_ValueApproximate* mApproximate = nullptr;
};

} // namespace qmx
