// The column policies of String (type 19) and VarChar (type 20) fields, and the
// string half of the Text policy.
//
// Each record of the page keeps a heap copy of its text in the form the current
// value held when the record was stored (StringValue):
//
//   mIsSingleByte  true   mpData holds n bytes of 8-bit text, then a zero byte
//                  false  mpData holds n UTF-16 units (native order), then a zero unit
//
// for a value of n characters, in a zero-filled buffer of 2 x n + 2 bytes. Exactly
// n characters are copied (never up to a terminator), so the buffer cannot be
// overrun whatever the value holds. A page can mix both forms: a value starts in
// 8-bit mode when the connection is single-byte, and every string read from a
// packet sets the mode its packet form carries. Storing NULL sets the null bit and
// leaves the element's text; loading a null element writes no text into the value.
//
// The object holds four stub parts, each with its own remote id and connection: the
// string stub (I_FldString), the localizable part (I_Localizable), the field stub
// and the encryptable stub. put_RemoteID and put_Connection, through whichever
// I_Connectable part, give the same identity to all four.
//
// A server-side field sends the string and localizable operations to the server
// (each under its stub part's remote id); a client-side field answers them with
// neutral results and no traffic: no record set, no words, no locale name, the
// default collation attribute (-1), an empty I/O encoding, false. Index-by-words is
// cached from the table structure (PutIsIndexByWords) and, on a server-side field,
// from the server's answer after put_IndexByWords. The storage encoding is always
// "UTF-16", never asked of the server.
#pragma once

#include <cstdint>

#include "remote/fields/ZC_OwnedElementsPolicy.h"
#include "remote/proxies/ZC_Localizable_Imp.h"
#include "remote/stubs/ZC_Gen_FldString.h"

namespace qmx
{

class Value_string;

class ZC_String_BufferedPolicy : public ZC_Gen_FldString,
                                 public ZC_Localizable_Imp,
                                 public ZC_OwnedElementsPolicy<StringValue>
{
    using Core = ZC_OwnedElementsPolicy<StringValue>;

public:
    // The text values that the field made refer to it as their localizable without
    // a reference; the ones it still holds (the current, saved and default values,
    // which the host may keep) fall back to the system localizable here.
    ~ZC_String_BufferedPolicy() override;

    // ---- I_FldString ----

    bool get_IndexByWords() const override { return mIndexByWords; }
    // Sends the flag, then keeps what the server reports.
    void put_IndexByWords(bool byWords) override;
    // A client-side field answers the form of the current element (false without a
    // page or outside it).
    bool get_IsSingleByte() const override;
    smart_ptr<BitSet> FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                     ESearch search) const override;
    smart_ptr<BitSet> FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<BitSet> FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    String SplitToWords(const String& text) override;

    // ---- the column ----

    // Makes a String value for the maximum length and the nullability.
    void Init(I_Table* table, bool local) override;

    // ---- I_Localizable ----

    smart_ptr<I_Localizable> get_Parent() const override;
    void put_Parent(smart_ptr<I_Localizable> parent, bool reset) override;
    const char* get_LocaleName() const override;
    void put_LocaleName(const char* name) override;
    void put_LocaleName(const String& name) override;
    UColAttributeValue get_CollationAttribute(UColAttribute attribute) const override;
    void put_CollationAttribute(UColAttribute attribute, UColAttributeValue value) override;
    String get_IOEncoding() const override;
    void put_IOEncoding(const char* encoding) override;
    void put_IOEncoding(const String& encoding) override;
    // "UTF-16", from one process-wide string, for every field.
    String get_StorageEncoding() const override;
    void put_StorageEncoding(const char* encoding) override;
    void put_StorageEncoding(const String& encoding) override;
    bool get_HasOwnSettings() const override;
    bool get_HasOwnLocale() const override;
    bool get_HasOwnCollationAttributes() const override;
    bool get_HasOwnCollationAttribute(UColAttribute attribute) const override;
    bool get_HasOwnStorageConverter() const override;
    bool get_HasOwnIOConverter() const override;
    bool get_NeedSwap() const override;
    I_Converter* get_IOConverter() const override { return mIsLocal ? nullptr : mIOConverter; }

    // ---- identity of the four stub parts ----

    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;

    // ---- I_Buffered_Field ----

    // Characters, not bytes.
    uint32_t get_MaxLength() const override { return mValue ? mValue->get_MaxChars() : 0; }
    void LoadValue() override;
    void StoreValue() override;
    void PutIsIndexByWords(bool byWords) override { mIndexByWords = byWords; }

    // Makes mValue a remote text value of `type` (19, 20 or 24) with the field's
    // maximum length and this field as its localizable, nullable when bit 0 of
    // `attributes` is set, in 8-bit mode when the field stub's connection is
    // single-byte. A type without a text value class throws xInternalError 0x99513
    // and keeps the value the field had.
    void CreateStringValue_(uint32_t type, uint16_t attributes);

protected:
    ZC_String_BufferedPolicy() = default;

    // Records the owner and the local flag, makes the value of `type` and drops the
    // saved value.
    void InitText(I_Table* table, bool local, uint32_t type);

private:
    // The current value as a text value (it always is one after Init).
    Value_string& Text() const;

    bool mIndexByWords = false;
};

// A String column under the VarChar type code and name.
class ZC_VarChar_BufferedPolicy : public ZC_String_BufferedPolicy
{
public:
    void Init(I_Table* table, bool local) override;
    // 20 and "VarChar", whatever the argument.
    String get_TypeString(const char* locale) const override;
    uint32_t get_Type() const override;
};

} // namespace qmx
