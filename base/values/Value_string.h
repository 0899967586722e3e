// The text values: qmx::Value_string (a fixed maximum of characters), its nullable
// variant qmx::Value_string_null, and qmx::Value_text_null, the always-nullable Text
// value whose buffer grows to fit. All three report type code 19 and category 4.
//
// Buffer: a zero-filled allocation of 2 x m + 2 bytes for m characters (m units and
// a terminating zero unit); start <= end of data <= end of allocation. The text is
// UTF-16, except that a value holds 8-bit text (one byte per character, the
// single-byte flag set) when it was filled that way on the client side: a remote
// value keeps 8-bit text as its bytes and never converts, a local (server-side)
// value converts 8-bit text to UTF-16 through its localizable. Whatever is stored
// is followed by a zero unit when the allocation has room for it.
//
// The localizable supplies the collator and the converters. It is not owned: the
// value holds no reference, so the localizable must outlive the value (a String
// field is its own values' localizable, and a counted reference would keep the two
// alive for ever).
//
// Stream form (items in the stream's own encoding):
//   item         type                                          present
//   length L     unsigned 32-bit: characters (bytes of 8-bit)  always; 0: no text
//   single-byte  bool: the single-byte flag                    L > 0
//   text         L bytes of 8-bit text, or a field of 2 x L    L > 0
//                bytes: a remote value's units as they are, a
//                local value's text converted with its I/O
//                converter, zero-padded
// A local value whose converted text needs more than two bytes per character (UTF-8
// text beyond U+07FF) writes L as half its bytes, rounded up, so that the field
// holds the whole text; the reader ends the text at the field's first zero byte.
// Packet form (one packet parameter in all):
//   byte count n  put_ULongParam   always; 0: no text
//   single-byte   put_BoolParam    n > 0
//   text          put_BinaryParam  n bytes
// A remote value writes its bytes as they are (the client-side form). A local value
// (the server-side form) sends 8-bit text as it is; UTF-16 text goes converted with
// the packet's converter: to single-byte text (flag true) when that converter is
// single-byte, else to the converter's bytes (flag false), or as the units when the
// packet has no converter. Readers mirror the writers; sizes that come from a
// stream or packet are checked as base/values/ValueForms.h describes.
//
// Index key: one byte b = min(byte length, 255), then the first b bytes of the
// buffer; b / 2 characters of UTF-16 text (127 at most), b of 8-bit text.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/SortKeyPrefix.h"

namespace qmx
{

class I_Collator;
class I_Converter;
class I_Localizable;

// The text form of a number as the typed puts of the text values write it: "%lu"
// for bool, uint8_t, uint16_t and uint32_t, "%ld" for int16_t and int32_t, "%lli",
// "%llu", and "%G" for float and double. Writes the text and a zero unit to out
// (41 units of room cover every kind) and returns the address of the zero.
template <class T> UChar* Convert_Type_To_Str(const T* number, UChar* out);
// Reads zero-terminated UTF-16 text as the typed gets of the text values do: true
// for a text starting with T, R, U, E in any case (every kind but uint8_t; bool
// also for a leading digit 1), else the number read by u_utol (8 to 32-bit signed
// kinds, keeping the low bits), u_ustoul, u_utoll, u_ustoull or u_utof; a text
// without a number gives 0.
template <class T> void Convert_Str_To_Type(const UChar* text, T* number);

#define QMX_TEXT_NUMBER_KIND(T)                                                                                        \
    extern template UChar* Convert_Type_To_Str<T>(const T*, UChar*);                                                   \
    extern template void Convert_Str_To_Type<T>(const UChar*, T*);
QMX_TEXT_NUMBER_KIND(bool)
QMX_TEXT_NUMBER_KIND(uint8_t)
QMX_TEXT_NUMBER_KIND(int16_t)
QMX_TEXT_NUMBER_KIND(uint16_t)
QMX_TEXT_NUMBER_KIND(int32_t)
QMX_TEXT_NUMBER_KIND(uint32_t)
QMX_TEXT_NUMBER_KIND(int64_t)
QMX_TEXT_NUMBER_KIND(uint64_t)
QMX_TEXT_NUMBER_KIND(float)
QMX_TEXT_NUMBER_KIND(double)
#undef QMX_TEXT_NUMBER_KIND

class Value_string : public I_Value, public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The system localizable, no buffer, all flags false.
    Value_string();
    // Room for maxChars characters (none below 0); a null localizable means the
    // system one. Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
    // when 2 x maxChars + 2 does not fit in 32 bits.
    Value_string(int32_t maxChars, const smart_ptr<I_Localizable>& localizable);
    // The same localizable and allocation, a copy of the text and of the remote,
    // single-byte and conversion flags.
    Value_string(const Value_string& other);
    ~Value_string() override;
    Value_string& operator=(const Value_string&) = delete;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Buffer.

    // A new zero-filled buffer of `size` bytes (none for 0), data length 0. No buffer
    // may be held.
    void Allocate(uint32_t size);
    // Sets the end of data at the first zero byte (8-bit text) or zero unit of the
    // buffer, or at the end of the allocation; for callers that filled the buffer
    // through begin().
    void LocateEnd();
    // The first get_StorageSize() bytes of the buffer become those at `stored` and
    // the end of data is set as LocateEnd sets it; one pass over the bytes where the
    // text is 16-bit and at least eight units long.
    void TakeStored(const char* stored);

    // Setting text.

    // A null first makes the value null (empty); otherwise DoAssign and not null.
    void Assign(const UChar* first, const UChar* last);
    // Stores the units from first to last (a null last: up to the first zero unit),
    // cut to get_MaxChars; the text is UTF-16 afterwards.
    void DoAssign(const UChar* first, const UChar* last);
    // Whether the localizable's storage encoding is other than UTF-16, computed once.
    void SetupConversionFlag() const;
    // The collator of the value's localizable (not owned); none without one.
    I_Collator* get_Collator() const { return Collator(); }
    // The prefix of the collator's sort key (I_Collator::getPrimaryRanks, else
    // I_Collator::getSortKeyPrefix): of a stored key (the text that CompareIndexValues
    // reads), and of a value as CompareToIndexValue reads it. Where the prefixes of a
    // value and a key order them (SortKeyPrefix::Orders), their order is that of
    // CompareToIndexValue on whole texts. False, with zeros, when the value has no
    // collator of its own or the collator makes no sort keys.
    bool IndexKeyPrefix(const void* key, SortKeyPrefix& prefix) const;
    bool ValuePrefix(const I_Value& value, SortKeyPrefix& prefix) const;
    // The collator's whole sort key (I_Collator::getSortKey) of a value's units as
    // CompareToIndexValue reads them: its length, written only when at most
    // `capacity`. Where the collator is the value's own and the key holds the value's
    // units, the bytewise order of two keys is the index's order of the values and
    // equal keys are one index value. 0 without a collator of the value's own.
    int32_t ValueSortKey(const I_Value& value, uint8_t* key, int32_t capacity) const;
    // True when a key that CopyToIndex makes of a value reads back as the units that
    // the value's comparisons read (no storage encoding between them): the key's
    // prefix is then the value's.
    bool get_KeyHoldsValueUnits() const
    {
        SetupConversionFlag();
        return !mNeedsConversion;
    }
    // The localizable, else the system one (not owned); may be null before a
    // library is bound.
    I_Localizable* get_Localizable() const { return Localizable(); }
    // Whether the buffer holds 8-bit text (one byte per character). Setting it keeps
    // the buffer and its bytes; an engine value in a storage encoding is marked so.
    bool get_IsSingleByte() const { return mIsSingleByte; }
    void put_IsSingleByte(bool singleByte) { mIsSingleByte = singleByte; }
    // The localizable whose locale, collator and encodings the value uses from now on
    // (not counted: it outlives the value); null means the system one.
    void put_Localizable(I_Localizable* localizable);

    // I_Value.

    // copyData: a copy; otherwise an empty (nullable classes: null) value of the same
    // class, allocation and localizable. Both take this value's remote and
    // single-byte flags.
    smart_ptr<I_Value> Clone(bool copyData) const override;

    // Final, as get_StorageSize: a text slot's read asks both for every value, and
    // through this class they are plain calls.
    uint32_t get_Allocated() const final { return static_cast<uint32_t>(mEndAlloc - mStart); }
    // A different size replaces the buffer (the text is lost); always true.
    bool put_Allocated(uint32_t size) override;
    uint32_t get_ByteLength() const override { return ByteLength(); }
    // The data length becomes min(length, allocation) bytes and the rest of the
    // allocation is zeroed.
    void put_ByteLength(uint32_t length) override;
    uint32_t get_ByteLengthForIndex() const override;
    VALUE_CATEGORY get_Category() const override { return kCategoryString; }

    bool get_IsNullable() const override { return false; }
    bool get_IsNull() const override { return false; }
    // True empties the text; false does nothing here.
    void put_IsNull(bool isNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }

    // Characters: bytes of 8-bit text, units of UTF-16 text.
    uint32_t get_Length() const override { return CharLength(); }
    // get_Allocated() / 2 - 1; all bits set without a buffer.
    uint32_t get_MaxChars() const override { return mStart ? CapacityUnits() : UINT32_MAX; }
    // The allocation without its terminator (2 bytes, 1 for 8-bit text).
    uint32_t get_StorageSize() const final
    {
        const uint32_t terminator = mIsSingleByte ? 1 : 2;
        const uint32_t allocated = get_Allocated();
        return allocated > terminator ? allocated - terminator : 0;
    }
    uint32_t get_Type() const override;
    String get_TypeString(const char* encoding) const override;

    uint8_t* begin() const override { return mStart; }
    uint8_t* end() const override { return mEndData; }

    // A null other makes this null; another text value gives its units (a remote
    // 8-bit one its bytes), cut to the capacity. A value of another type gives its
    // text form through the conversion between types (a date its encoded number),
    // cut to the capacity; a type without a conversion leaves the text as it is.
    void Assign(const I_Value& other) override;

    // The index key described above; CopyFromIndex stores no more than the capacity
    // (get_MaxChars characters) and clears the null flag. swap is not consulted.
    void CopyToIndex(void* key, bool swap) const override;
    void CopyFromIndex(const void* key, bool swap) override;

    // Kind 0: the localizable's collator; kind 1: the longer byte length is the
    // greater, then the bytes in order; any other kind: 0. Results are -1, 0 or 1.
    int32_t Compare(const I_Value& other, COMPARE_TYPE kind) const override;
    // `value`'s first characters (its get_ByteLengthForIndex bytes) against the key,
    // both cut to keyLength characters when keyLength is not 0, under the collator.
    int32_t CompareToIndexValue(const smart_ptr<const I_Value>& value, const void* key, uint32_t keyLength,
                                bool swap) const override;
    // Two keys under the collator. Keys in a storage encoding other than UTF-16 are
    // converted with the storage converter first.
    int32_t CompareIndexValues(const void* key1, const void* key2, bool swap) const override;

    // The first maxChars characters (all for -1). The string's implementation is,
    // for a short text, the one this value handed out last, refilled, when no string
    // holds that one any more: a host reading every row makes no string object per
    // row, and a string kept from an earlier row keeps its own text.
    String get_String(int32_t maxChars) const override;
    // 8-bit text of at most maxChars - 1 bytes and a zero byte; returns the address
    // of the zero (out for maxChars <= 0). 8-bit text is copied; UTF-16 text is
    // converted with the localizable's I/O converter, except that a remote value
    // holding UTF-16 writes nothing and returns null.
    char* get_String(char* out, int32_t maxChars) const override;
    // Copies units until a zero unit or maxChars units (negative: get_MaxChars at
    // most), then a zero unit; returns its address. Without a buffer nothing is written and
    // out is returned.
    UChar* get_String(UChar* out, int32_t maxChars) const override;
    // The String's text, in its 8-bit form when it is single-byte. An empty String,
    // which has no buffer, gives the empty text: a String is never NULL.
    void put_String(const String& text) override;
    // A null last means up to the first zero unit; then Assign.
    void put_String(const UChar* first, const UChar* last) override;
    // put_String with no converter.
    void put_String(const char* first, const char* last) override;

    // The typed puts store the number's text (Convert_Type_To_Str) through the
    // UTF-16 put_String, cut to get_MaxChars; the typed gets read the text with
    // Convert_Str_To_Type.
    void put_Boolean(bool value) override;
    bool get_Boolean() const override;
    void put_Byte(uint8_t value) override;
    uint8_t get_Byte() const override;
    void put_Short(int16_t value) override;
    int16_t get_Short() const override;
    void put_UShort(uint16_t value) override;
    uint16_t get_UShort() const override;
    void put_Medium(int32_t value) override;
    int32_t get_Medium() const override;
    void put_Long(int32_t value) override;
    int32_t get_Long() const override;
    void put_ULong(uint32_t value) override;
    uint32_t get_ULong() const override;
    void put_LLong(int64_t value) override;
    int64_t get_LLong() const override;
    void put_ULLong(uint64_t value) override;
    uint64_t get_ULLong() const override;
    void put_Float(float value) override;
    float get_Float() const override;
    void put_Double(double value) override;
    double get_Double() const override;

    void SwapBytes() override {}
    void SwapBytes(void*) const override {}
    void SwapBytes(const void*, void*) override {}

    // Null when get_MaxChars is 0 (or there is no buffer); otherwise get_MaxChars
    // letters a (8-bit text) or get_MaxChars / 2 of them (UTF-16), not null.
    void Init() override;
    // Every character becomes a when the first one is past y, else that one plus 1.
    void Increment() override;

    // I_Serializable; the flag is not consulted. Writers size the 8-bit form from
    // the converter's largest bytes per character and convert before they write, so
    // a failed conversion writes nothing. Stream readers throw xExternalError
    // ERR_STREAM_READ_ERROR (0x6050A), packet readers ERR_CONNECTION_BROKEN_RECEIVED_PACKET
    // (0x82515), for a length whose buffer size does not fit in 32 bits; a stream
    // that ends early throws 0x6050A. A writer or reader whose conversion fails
    // throws xInternalError ERR_INTERNAL_ERROR (0x99000).
    // A non-empty text read makes the value non-null; an empty one makes it null.
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;
    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;

    // The engine's way to hold text in a storage encoding: source's UTF-16 text
    // converted by converter->fromUChars into the buffer as bytes (at most the
    // allocation), byte length set, not null; a null source makes this null. The
    // single-byte flag is kept. A null converter stores the units as they are.
    virtual void DoAssignFromUTF16(const I_Value& source, I_Converter* converter);
    // get_String(out, maxChars) with that converter (null: the I/O converter); a
    // remote value holding UTF-16 converts too.
    virtual char* get_String(char* out, int32_t maxChars, I_Converter* converter) const;
    // 8-bit text from first to last (a null last: up to its zero byte); a null first
    // makes the value null. A remote value keeps min(n, get_MaxChars) bytes as 8-bit
    // text. A local value converts through its localizable with the converter (null:
    // the localizable's I/O converter, else the system localizable's) into at most
    // get_MaxChars units; without any converter it keeps the bytes as a remote value
    // does. Not null afterwards.
    virtual void put_String(const char* first, const char* last, I_Converter* converter);

protected:
    struct EmptyLike
    {
    };
    // The allocation, localizable and flags of `model`, without its text.
    Value_string(EmptyLike, const Value_string& model);

    uint32_t ByteLength() const { return static_cast<uint32_t>(mEndData - mStart); }
    uint32_t CharLength() const { return mIsSingleByte ? ByteLength() : ByteLength() / 2; }
    // Characters (units, or bytes of 8-bit text) that fit before the terminator.
    uint32_t CapacityUnits() const
    {
        const uint32_t allocated = get_Allocated();
        return allocated >= 2 ? allocated / 2 - 1 : 0;
    }
    UChar* Units() const { return reinterpret_cast<UChar*>(mStart); }
    // True when `p` points into this value's buffer.
    bool InBuffer(const void* p) const
    {
        const uint8_t* byte = static_cast<const uint8_t*>(p);
        return mStart && byte >= mStart && byte < mEndAlloc;
    }

    // The end of data after `bytes` bytes (at most the allocation), then up to two
    // zero bytes as room allows.
    void SetEnd(uint32_t bytes);
    // Stores n 8-bit bytes as they are, cut to the capacity; single-byte afterwards.
    void CopyBytes(const void* bytes, uint32_t n);
    // put_String of n 8-bit bytes without the null test.
    void StoreBytes(const char* text, uint32_t n, I_Converter* converter);

private:
    // The localizable's I/O converter, else the system localizable's; may be null.
    I_Converter* IOConverter() const;
    // The localizable, else the system one; may be null before a library is bound.
    I_Localizable* Localizable() const;
    I_Collator* Collator() const;
    // A string of the units in mHandedOut, reused when this value holds its only
    // reference, else replaced by a new implementation. Texts beyond kKeptUnits
    // units are handed out in strings of their own, keeping nothing: a value keeps
    // no more than a short text's string, or one that a holder made longer.
    String HandOut(const UChar* units, int32_t count) const;
    // HandOut where mHandedOut cannot be reused: it is dropped, and a new one kept
    // for a short text.
    String HandOutAnew(const UChar* units, int32_t count) const;
    static constexpr int32_t kKeptUnits = 256;
    // Replaces the buffer by a zero-filled one of `size` bytes.
    void Reallocate(uint32_t size);
    // Releases the buffer and takes over `buffer` of `size` bytes (holding no text yet).
    void Replace(UChar* buffer, uint32_t size);
    // Takes over a buffer of `size` bytes (holding no text yet).
    void Adopt(UChar* buffer, uint32_t size);
    // The characters of a stored key, widened or converted into `units` (256 of
    // room); returns how many.
    int32_t KeyUnits(const void* key, UChar* units) const;
    // The units of a value as CompareToIndexValue reads them: its own, or widened
    // into `widened` (256 of room) for 8-bit text; `count` gets how many.
    const UChar* ValueUnits(const I_Value& value, UChar* widened, int32_t& count) const;
    bool UnitsPrefix(const UChar* units, int32_t count, SortKeyPrefix& prefix) const;
    template <class T> T GetNumber() const;
    template <class T> void PutNumber(T value);

    void To_OnClientSide(I_PacketSnd& packet) const;
    void To_OnServerSide(I_PacketSnd& packet) const;
    void To_OnServerSide_U(I_PacketSnd& packet) const;
    void From_OnClientSide(I_PacketRcv& packet);
    void From_OnServerSide(I_PacketRcv& packet);
    void From_OnServerSide_U(I_PacketRcv& packet, uint32_t n);
    // n bytes of the packet into the buffer, raised to `size` bytes when smaller.
    void ReadPacketText(I_PacketRcv& packet, uint32_t n, uint32_t size);

    uint8_t* mStart = nullptr;
    uint8_t* mEndAlloc = nullptr;
    uint8_t* mEndData = nullptr;
    I_Localizable* mLocalizable = nullptr;
    bool mIsRemote = false;
    bool mIsSingleByte = false;
    mutable bool mConversionKnown = false;
    mutable bool mNeedsConversion = false;
    // The implementation behind the string get_String handed out last, held by one
    // reference of this value's own (never copied with the value); this value only
    // writes into it while no string holds it.
    mutable I_String* mHandedOut = nullptr;
};

// A text value with a null flag, null after construction; null sorts first.
class Value_string_null : public Value_string
{
public:
    Value_string_null() = default;
    Value_string_null(int32_t maxChars, const smart_ptr<I_Localizable>& localizable)
        : Value_string(maxChars, localizable)
    {
    }
    Value_string_null(const Value_string_null& other) = default;

    smart_ptr<I_Value> Clone(bool copyData) const override;
    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    // True empties the text and sets the flag; false only clears the flag.
    void put_IsNull(bool isNull) override;
    int32_t Compare(const I_Value& other, COMPARE_TYPE kind) const override;

protected:
    Value_string_null(EmptyLike tag, const Value_string_null& model) : Value_string(tag, model) {}

private:
    bool mIsNull = true;
};

// The Text value: nullable, and its buffer grows to fit whatever is stored, so its
// text is never cut (the index form and the engine's own writes through begin()
// aside).
class Value_text_null : public Value_string_null
{
public:
    static constexpr int32_t kDefaultChars = 128;

    // No buffer.
    Value_text_null() = default;
    // Room for 128 characters; a null localizable means the system one.
    explicit Value_text_null(const smart_ptr<I_Localizable>& localizable)
        : Value_string_null(kDefaultChars, localizable)
    {
    }
    Value_text_null(const Value_text_null& other) = default;

    // A new allocation of `size` bytes when the current one is smaller or more than
    // twice as large; the text is lost when it reallocates.
    void Resize(uint32_t size);
    // Resize to 2 x n + 2 bytes (n below 0 counts as 0). Throws xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513) when that does not fit in 32 bits.
    void ResizeChars(int32_t n);
    // DoAssign after making room for all the units.
    void DoAssign(const UChar* first, const UChar* last);

    smart_ptr<I_Value> Clone(bool copyData) const override;
    void Assign(const I_Value& other) override;
    using Value_string::Assign;
    using Value_string::put_String;
    void put_String(const UChar* first, const UChar* last) override;
    // Makes room for the source's text in the converter's widest form first.
    void DoAssignFromUTF16(const I_Value& source, I_Converter* converter) override;
    void put_String(const char* first, const char* last, I_Converter* converter) override;

private:
    Value_text_null(EmptyLike tag, const Value_text_null& model) : Value_string_null(tag, model) {}
};

} // namespace qmx
