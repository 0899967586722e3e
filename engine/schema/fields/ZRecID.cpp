/*
 * Computes the values of the two built-in fields from the record id at each read, copying the
 * bytes straight into a value's buffer. MakeValue fixes the value type whatever is asked, so the
 * field's own buffer has the width that the write helpers assume: four bytes for one class, eight
 * for the other. The second class also needs a table ID, taken in FinishCreate or InitCloned
 * before reading starts.
 */
#include "engine/schema/fields/ZRecID.h"

#include <cstring>

#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"

namespace qmx
{

namespace
{

constexpr uint32_t kTypeULong = 9;
constexpr uint32_t kTypeLLong = 10;

const INTERFACE_ITEM* BuiltInFieldTable(const Field_Imp* field)
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(field)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(field)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(field)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(field)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(field)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(field)},
                                           {0, 0}};
    return table;
}

void WriteRecID(uint32_t recId, I_Value& value)
{
    std::memcpy(value.begin(), &recId, sizeof(recId));
}

void WriteOID(int32_t tableId, uint32_t recId, I_Value& value)
{
    // Going through uint32_t keeps a negative table ID from spreading its sign bit and makes the
    // shift unsigned. Table 5 and record 7 give 5 * 2^32 + 7 = 21474836487.
    const int64_t oid = static_cast<int64_t>(uint64_t(static_cast<uint32_t>(tableId)) << 32 | recId);
    std::memcpy(value.begin(), &oid, sizeof(oid));
}

} // namespace

const INTERFACE_ITEM* ZRecID::GetInterfaceTable() const
{
    return BuiltInFieldTable(this);
}

void ZRecID::ReadValue(uint32_t recId)
{
    WriteRecID(recId, *get_Value());
}

// Fills a value supplied by the caller, which must have room for four bytes; the field's own value
// is not touched.
void ZRecID::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const
{
    WriteRecID(recId, *value);
}

void ZRecID::MakeValue(uint32_t, uint16_t, const smart_ptr<const I_PropertyContainer>&)
{
    Field_Imp::MakeValue(kTypeULong, 0, smart_ptr<const I_PropertyContainer>());
}

const INTERFACE_ITEM* ZOID::GetInterfaceTable() const
{
    return BuiltInFieldTable(this);
}

void ZOID::FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                        smart_ptr<const I_PropertyContainer> properties)
{
    Field_Imp::FinishCreate(table, type, flags, properties);
    // Without a table the ID stays 0, and the values read then equal the bare record id.
    if (table)
        mTableID = table->get_ID();
}

void ZOID::InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table)
{
    Field_Imp::InitCloned(source, table);
    // The cast is to a reference, so a source of another class throws std::bad_cast.
    mTableID = dynamic_cast<const ZOID&>(*source).mTableID;
}

void ZOID::ReadValue(uint32_t recId)
{
    WriteOID(mTableID, recId, *get_Value());
}

void ZOID::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const
{
    WriteOID(mTableID, recId, *value);
}

void ZOID::MakeValue(uint32_t, uint16_t, const smart_ptr<const I_PropertyContainer>&)
{
    Field_Imp::MakeValue(kTypeLLong, 0, smart_ptr<const I_PropertyContainer>());
}

} // namespace qmx
