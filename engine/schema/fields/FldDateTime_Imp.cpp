/*
 * Makes the values of the calendar fields, stores and reads back their defaults, and converts
 * search values to the field's type. The shared steps are in FldDateTime_Imp, while ZDate, ZTime
 * and ZDateTime supply the integer width used for the catalogue text. WriteDefaultValueProperty
 * and ReadDefaultValueProperty are a pair through EncodedText and PutEncodedText, so a change to
 * one side needs the same change to the other. Casting and reading a default clone the field's
 * value, so MakeValue must have run before.
 */
#include "engine/schema/fields/FldDateTime_Imp.h"

#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_Schema.h"

namespace qmx
{

const INTERFACE_ITEM* FldDateTime_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

void FldDateTime_Imp::MakeValue(uint32_t, uint16_t flags, const smart_ptr<const I_PropertyContainer>&)
{
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
    // A field without a table, or a table without a database, passes a null format on.
    const DTFormat* format = database ? database->get_DTFormat() : nullptr;
    const smart_ptr<I_Value> value(internal::CreateValue(get_TypeCode(), flags, format));
    put_OwnValue(value);
}

void FldDateTime_Imp::WriteDefaultValueProperty()
{
    const smart_ptr<I_Value> defaultValue = get_DefaultValue();
    // A NULL default has no number: its encoded integer would read back as a date.
    WriteItem(kSysItem_DefaultValue,
              defaultValue && !defaultValue->get_IsNull() ? EncodedText(*defaultValue) : String());
}

void FldDateTime_Imp::ReadDefaultValueProperty()
{
    const String text = get_Schema()->GetProperty(AsStorable(), kSysItem_DefaultValue, nullptr);
    if (text.isEmpty())
        return;
    // A default that is already there is changed in place; a clone is made only when there is
    // none.
    smart_ptr<I_Value> defaultValue = get_DefaultValue();
    if (!defaultValue)
        defaultValue = get_Value()->Clone(false);
    PutEncodedText(*defaultValue, text);
    // The clone of a nullable value starts NULL, and the number alone leaves it so.
    defaultValue->put_IsNull(false);
    KeepDefaultValue(defaultValue);
}

smart_ptr<I_Value> FldDateTime_Imp::CastValueType(const smart_ptr<const I_Value>& value) const
{
    // No copy is made here: the result is the caller's own object with const taken off, so a
    // change to it changes the search value.
    if (value->get_Type() == get_Type())
        return smart_ptr<I_Value>(const_cast<I_Value*>(value.get()));
    const smart_ptr<I_Value> cast = get_Value()->Clone(false);
    // NULL is handled first, so that no text or number is taken from a NULL value.
    if (value->get_IsNull())
        cast->put_IsNull(true);
    else if (value->get_Category() == kCategoryString)
        cast->put_String(value->get_String(-1));
    else
        cast->Assign(*value);
    return cast;
}

smart_ptr<Range> FldDateTime_Imp::CastRangeType(const smart_ptr<Range>& range) const
{
    return CastRangeEnds(range);
}

// ---- The encoded integers ----

String ZDate::EncodedText(const I_Value& value) const
{
    String text;
    // 15 March 2024 is 2024 x 512 + 3 x 32 + 15, stored as "1036399".
    text.addInt(value.get_Long());
    return text;
}

void ZDate::PutEncodedText(I_Value& value, const String& text) const
{
    value.put_Long(text.parseInt());
}

String ZTime::EncodedText(const I_Value& value) const
{
    String text;
    // Unsigned because 16:00 is already 16 x 2^27 = 2147483648, one more than a signed 32-bit
    // integer holds.
    text.addUInt(value.get_ULong());
    return text;
}

void ZTime::PutEncodedText(I_Value& value, const String& text) const
{
    value.put_ULong(text.parseUInt());
}

String ZDateTime::EncodedText(const I_Value& value) const
{
    String text;
    // The date word sits 32 bits up, so midnight on 15 March 2024 is 1036399 x 2^32, stored as
    // "4451299810607104".
    text.addLLong(value.get_LLong());
    return text;
}

void ZDateTime::PutEncodedText(I_Value& value, const String& text) const
{
    value.put_LLong(text.parseLLong());
}

} // namespace qmx
