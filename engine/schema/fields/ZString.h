// qmx::ZString: the field of type 19 (String), a column of text of at most a maximum
// number of characters, and the base of the VarChar field. Its locale, collation and
// encodings are its own or its table's (the locale mix-in); its index may work by
// words and follow an index style (the string mix-in).
//
// Storage: without a storage converter (UTF-16 in the volume's byte order) a record's
// slot holds the value's UTF-16 units; with one, the text goes through the conversion
// value: 8-bit encodings (UTF-8, ISO-8859-1, ...) take maximum + 1 bytes, of which
// the slot holds the first maximum bytes, cut after the last whole character; the
// fixed-order UTF-16 encodings keep the value's size. A calculated field's values
// bypass the conversion.
//
// Catalogue items besides those of the field base and the locale mix-in:
//   "MaxLength"    (72) the maximum length in characters
//   "ByWords"      (68) 1 when the field is indexed by words
//   "IndexStyleID" (63) the ID of the field's index style; 0 for none or a temporary one
//
// A maximum length must be at most 0x7FFFFFFE (its UTF-16 buffer of 2n + 2 bytes fits
// in 32 bits); a negative "maxlen" or a larger length throws xFieldError
// ERR_FIELD_MAX_LENGTH_TOO_BIG (0x80511) before anything changes.
#pragma once

#include <cstdint>

#include "engine/schema/Localizable_Imp.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/FldString_Imp.h"

namespace qmx
{

class Value_string;

class ZString : public Field_Imp, public FldString_Imp, public Localizable_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // A leaf of the locale tree; the field factory passes 20.
    ZString(const String& name, uint32_t maxLength);
    ~ZString() override;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx, 1952 I_SchemaStorable,
    // 608 I_ForeignPlugin, 607 I_FldString, 1004 I_Localizable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The base class's steps, then the locale of the creation properties.
    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override;
    void FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                       smart_ptr<const I_PropertyContainer> properties) override;
    void InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table) override;
    // The field's style, prepared for its by-words setting (a temporary style of the
    // database when the field has none).
    smart_ptr<I_IndexStyle> get_IndexStyle() override;
    // Reindexes unless the database is closed or being opened; stores "IndexStyleID".
    void put_IndexStyle(smart_ptr<I_IndexStyle> style) override;
    uint32_t get_MaxLength() const override;
    // Rebuilds the files for the new length, resizes the value and the conversion
    // value, reindexes and stores "MaxLength"; the String field sets no upper limit
    // beyond the one above. Returns the value's put_Allocated.
    bool put_MaxLength(uint32_t length) override;
    // The base class's properties and "maxlen".
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    // 5 (unique string index) for a unique field, else 4.
    uint32_t DefineIndexType() const override { return get_Unique() ? 5 : 4; }
    void ReadValue(uint32_t recId) override;
    // Fills `value` only when it is a text value; its value mode is left alone.
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    void WriteValue(uint32_t recId) override;
    void WriteValue(uint32_t recId, const smart_ptr<I_Value>& value) override;
    void CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties) override;
    // The base class's check, then "ByWords" and "MaxLength" against the field:
    // xFieldError ERR_FIELD_WRONG_ATTRIBUTE (0x8050F) with the name and
    // "IndexByWords" or "MaxLength".
    void Check_AllFlags_Presented_In_Schema() override;
    // A field without a locale of its own takes its table's settings.
    void ConnectToTable(const smart_ptr<I_Table>& table) override;
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;
    void WriteProperties_Flags() override;
    void WriteProperties() override;
    void ReadProperties() override;

    // The conversion value of a stored field with a storage converter.
    smart_ptr<I_Value> get_SlotValue() const override;

    // Whether the database's first volume has the other byte order.
    bool get_NeedSwap() const override;

    // "maxlen" sets the maximum length (MakeValue keeps a VarChar's at most 2044),
    // and "Encoding" the I/O encoding. Nothing without properties.
    virtual void InitValueProperties(const smart_ptr<const I_PropertyContainer>& properties);
    // `length` (from "maxlen" or the catalogue) as the maximum length, before the
    // value is made; xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG (0x80511, the name) for
    // a negative one.
    void TakeMaxLength(int32_t length);

protected:
    // The method is compiled again under the new locale; then, as for the other two,
    // the index is rebuilt unless the database is closed or being opened.
    void OnSetLocaleName() override;
    void OnSetStrength() override;
    // The conversion value is remade first.
    void OnSetStorageEncoding() override;
    // The twin stores its values in this field's encodings.
    void InitConvertTwin(Field_Imp& twin) override;

    Value_string* get_StringView() const { return mStringView; }
    // Where no converter stands between the stored bytes and the value.
    bool get_ReadsSlotsAsStored() const override { return !get_ReadsThroughConverter(); }

private:
    void RemakeConvertValue();
    // True when the table's database is open and not reading its schema.
    bool CanReindexNow() const;
    void ReindexWhenAllowed();
    // Whether stored bytes go through the conversion value and the storage converter
    // (a stored field with both).
    bool get_ReadsThroughConverter() const;
    // The record's text from the storage into `target`, through the conversion value
    // when there is a storage converter (then into `text`, the target's text class;
    // nothing is read without one); the master's result.
    uint32_t ReadInto(uint32_t recId, const smart_ptr<I_Value>& target, Value_string* text) const;
    // `value` into the storage; `text` is it seen as a text value, or null when it
    // is none. With a storage converter a text goes through the conversion value.
    void WriteFrom(uint32_t recId, const smart_ptr<I_Value>& value, const Value_string* text);

    uint32_t mMaxLength;
    Value_string* mStringView = nullptr;
};

} // namespace qmx
