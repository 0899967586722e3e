// qmx::ZText: the field of type 24 (Text), a column of text of any length stored as
// a BLOB: the column holds the first segment of a chain (0 for NULL) and the chain
// holds the text's bytes, compressed when the field is (see ZBlob).
//
// Stored form of one value (the bytes of the chain before compression):
//   with a storage converter   the text in the storage encoding, no terminator
//   without one                the UTF-16 code units as held in memory (the
//                              volume's byte order), two bytes each, no terminator
// A chain of record size 0 is an empty text, not NULL.
//
// In memory the current record's text is a Text value (UTF-16, nullable) that rides
// on the BLOB value: handing the text out for change (get_Value with an access) makes
// the BLOB value NULL and the field dirty, and WriteValue writes a new chain from the
// text, the record's old chain being freed once the column names the new one.
//
// Like the String field it has a locale of its own that falls back to its table's,
// an optional string index (by words when flag 0x0008 is set) with an index style,
// and it may be calculated. Catalogue items besides those of ZBlob and the locale
// mix-in: "IndexStyleID" (63) and "ByWords" (68).
#pragma once

#include <cstdint>

#include "engine/schema/Localizable_Imp.h"
#include "engine/schema/fields/FldString_Imp.h"
#include "engine/schema/fields/ZBlob.h"

namespace qmx
{

class Value_text_null;

class ZText : public ZBlob, public FldString_Imp, public Localizable_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ZText(const String& name, uint32_t segmentSize);
    ~ZText() override;

    // ZBlob's interfaces and 607 I_FldString, 1004 I_Localizable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // I_Field.
    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override;
    void FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                       smart_ptr<const I_PropertyContainer> properties) override;
    void InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table) override;
    smart_ptr<I_IndexStyle> get_IndexStyle() override;
    // Reindexes unless the database is closed or being opened; stores "IndexStyleID".
    void put_IndexStyle(smart_ptr<I_IndexStyle> style) override;
    uint32_t get_MaxLength() const override;
    uint32_t get_Type() const override { return 24; }
    String get_TypeString(const char*) const override { return String("Text"); }
    // Identity only: a Text field may be indexed, unique, by words, calculated and
    // compressed.
    uint16_t get_FlagsAlwaysOFF() const override { return 0x0040; }
    bool get_IsNull() const override;
    // True makes the text NULL; false leaves it as it is (a NULL text stays NULL).
    void put_IsNull(bool isNull, EValueAccess access) override;
    smart_ptr<I_Value> get_Value() const override;
    // Access 0: none. Otherwise the text, handed out for change.
    smart_ptr<I_Value> get_Value(EValueAccess access) override;
    // Nothing for a calculated field.
    void put_Value(smart_ptr<const I_Value> value) override;
    void Assign(const I_Field& source) override;

    // I_FieldEx.
    void AddToIndex(uint32_t recId) override;
    void DeleteFromIndex(uint32_t recId, bool usePrevious) override;
    // 5 (unique string index) for a unique field, else 4.
    uint32_t DefineIndexType() const override { return get_Unique() ? 5 : 4; }
    bool CheckIfNewValueDiffer() const override;
    // The record's text into the text value (a calculated field computes it).
    void ReadValue(uint32_t recId) override;
    // A u32 value gets the raw first segment; any other the record's text (or bytes).
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    // Writes a new chain from the text into the record; nothing for a calculated
    // field.
    void WriteValue(uint32_t recId) override;
    // The text takes the value, then the record is written.
    void WriteValue(uint32_t recId, const smart_ptr<I_Value>& value) override;
    void OnDeleteRecord(uint32_t recId) override;
    void ReadPrevValue(uint32_t recId) override;
    smart_ptr<I_Value> LoadOldValue(uint32_t recId) override;
    // The segment file's, then the index's.
    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;
    // The value itself when it is a text value, else its text form.
    smart_ptr<I_Value> CastValueType(const smart_ptr<const I_Value>& value) const override;
    // Each end cast as CastValueType does: the field's own value is the reference to
    // its text, so the base's cast to that type would turn a text bound into a number.
    smart_ptr<Range> CastRangeType(const smart_ptr<Range>& range) const override;
    void CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties) override;
    // The base's check, then "ByWords": xFieldError ERR_FIELD_WRONG_ATTRIBUTE
    // (0x8050F) with the name and "IndexByWords".
    void Check_AllFlags_Presented_In_Schema() override;
    // A field without a locale of its own takes its table's settings.
    void ConnectToTable(const smart_ptr<I_Table>& table) override;
    // The BLOB value (type 23) and the text value tied to the field's locale.
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;
    // The base's ("METHOD_TEXT", ...), then "segmentSize".
    void ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties) override;
    void WriteProperties_Flags() override;
    void WriteProperties() override;
    void ReadProperties() override;

    // I_FldBlob, on the text: the bytes are UTF-16 code units.
    // Nothing reaches the segment file before WriteValue.
    void WriteData(const char* data, uint32_t size) override;
    // The text's units and a zero unit, at most `size` bytes; 0 for NULL.
    uint32_t ReadData(char* buffer, uint32_t size) const override;
    void DeleteData() override;

    // Whether the database's first volume has the other byte order.
    bool get_NeedSwap() const override;

protected:
    // A calculated field compiles its method again; then, as for the other two, the
    // index is rebuilt while the database is open and not opening.
    void OnSetLocaleName() override;
    void OnSetStrength() override;
    void OnSetStorageEncoding() override;

private:
    bool IsCalculated() const { return get_IsMethod(); }
    // The chain `first` into a value: a text value gets the text, any other the
    // stored bytes. The bytes read.
    uint32_t ReadTextRecord(uint32_t first, I_Value& value) const;
    void MakeConvertValue();
    void ReindexWhenAllowed();
    // The BLOB value becomes NULL, freeing a chain of this change.
    void DropBlobValue();
    smart_ptr<I_Value> PrevText();

    smart_ptr<Value_text_null> mText;
    smart_ptr<I_Value> mPrevText;
};

} // namespace qmx
