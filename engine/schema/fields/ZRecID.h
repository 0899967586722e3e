// qmx::ZRecID and qmx::ZOID: the built-in "RecID" (type 28) and "OID" (type 29) fields
// of every table but a result table. Their values are computed from the record id
// when read and never stored: the calculated flag is always on and the nullable,
// indexed and identity flags always off, so they have no files.
//
// Values: RecID an Unsigned Long (type 9) holding the record id; OID a Long Long
// (type 10) holding the table ID in its high and the record id in its low 32 bits.
#pragma once

#include <cstdint>

#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

// What both built-in fields share: their type code, the calculated flag always on,
// the nullable, indexed, identity and temporary flags always off, and no index ever.
template <uint32_t TypeCode> class Field_BuiltIn : public Field_Imp
{
public:
    using Field_Imp::Field_Imp;

    uint32_t get_Type() const override { return TypeCode; }
    uint16_t get_FlagsAlwaysON() const override { return 0x0020; }
    uint16_t get_FlagsAlwaysOFF() const override { return 0x0143; }
    void put_StorageIndexed(bool) override {}
};

class ZRecID : public Field_BuiltIn<28>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Field_BuiltIn::Field_BuiltIn;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx, 1952 I_SchemaStorable,
    // 608 I_ForeignPlugin.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    void ReadValue(uint32_t recId) override;
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    // A non-nullable Unsigned Long 0, whatever is asked.
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;
};

class ZOID : public Field_BuiltIn<29>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Field_BuiltIn::Field_BuiltIn;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Takes the table's ID once; it does not follow a later change of the ID.
    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override;
    // A clone keeps the source field's table ID.
    void InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table) override;
    void ReadValue(uint32_t recId) override;
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    // A non-nullable Long Long 0, whatever is asked.
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;

    int32_t get_TableID() const { return mTableID; }

private:
    int32_t mTableID = 0;
};

} // namespace qmx
