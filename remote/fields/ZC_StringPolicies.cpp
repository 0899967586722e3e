/*
 * Implements the column of text fields: the current value, the page of stored texts, and the
 * string and locale operations. Init makes the value; StoreValue copies its text into the current
 * page element and LoadValue brings it back. The local flag given to Init steers the rest: a
 * server-side field forwards most operations to its stub parts, while a client-side one answers by
 * itself. Identity must be set before Init, because the value's starting mode is taken from the
 * connection.
 */
#include "remote/fields/ZC_StringPolicies.h"

#include <algorithm>
#include <cstring>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"

namespace qmx
{

namespace
{

// The one storage encoding of every string field of the process; made under the
// run-time's one-time guard and never changed.
const String& Utf16EncodingName()
{
    static const String name("UTF-16");
    return name;
}

// 2 x n + 2 bytes; a length whose buffer does not fit in 32 bits throws
// xInsufficientError 0x53502.
uint32_t ElementBufferSize(uint32_t characters)
{
    // The sum is done in 64 bits so that it cannot wrap. 5 characters need 12 bytes; 2147483646 is
    // the largest length that passes, with 4294967294 bytes. One more would wrap to 0 in 32 bits
    // and give a buffer far too small.
    const uint64_t size = 2 * uint64_t{characters} + 2;
    if (size > UINT32_MAX)
        throw xInsufficientError(kErrInsufficientMemory);
    return static_cast<uint32_t>(size);
}

} // namespace

ZC_String_BufferedPolicy::~ZC_String_BufferedPolicy()
{
    // This is the same conversion as in CreateStringValue_, so the address compares equal to the
    // one the values were given.
    const I_Localizable* self = static_cast<ZC_Localizable_Imp*>(this);
    for (const smart_ptr<I_Value>* held : {&mValue, &mOldValue, &mDefaultValue})
    {
        // The cast gives null for an empty pointer or a value of another class, and both are
        // skipped. A value bound to some other localizable keeps it.
        auto* text = dynamic_cast<Value_string*>(held->get());
        if (text && text->get_Localizable() == self)
            text->put_Localizable(nullptr);
    }
}

// ---- I_FldString ----

void ZC_String_BufferedPolicy::put_IndexByWords(bool byWords)
{
    // On a client-side field the call changes nothing, so there the cached flag comes from
    // PutIsIndexByWords alone.
    if (mIsLocal)
        return;
    ZC_Gen_FldString::put_IndexByWords(byWords);
    mIndexByWords = ZC_Gen_FldString::get_IndexByWords();
}

bool ZC_String_BufferedPolicy::get_IsSingleByte() const
{
    if (!mIsLocal)
        return ZC_Gen_FldString::get_IsSingleByte();
    // The element test must stand first, since it guards the page access after it.
    return HasCurrentElement() && mPage[mCurrent].mIsSingleByte;
}

smart_ptr<BitSet> ZC_String_BufferedPolicy::FindStartsWith(smart_ptr<const I_Value> pattern,
                                                           smart_ptr<const BitSet> selection, ESearch search) const
{
    // Null here means that no search took place, which differs from an empty set; callers have to
    // test for it. The other two searches do the same.
    return mIsLocal ? nullptr : ZC_Gen_FldString::FindStartsWith(pattern, selection, search);
}

smart_ptr<BitSet> ZC_String_BufferedPolicy::FindEndsWith(smart_ptr<const I_Value> pattern,
                                                         smart_ptr<const BitSet> selection, ESearch search) const
{
    return mIsLocal ? nullptr : ZC_Gen_FldString::FindEndsWith(pattern, selection, search);
}

smart_ptr<BitSet> ZC_String_BufferedPolicy::FindContains(smart_ptr<const I_Value> pattern,
                                                         smart_ptr<const BitSet> selection, ESearch search) const
{
    return mIsLocal ? nullptr : ZC_Gen_FldString::FindContains(pattern, selection, search);
}

String ZC_String_BufferedPolicy::SplitToWords(const String& text)
{
    return mIsLocal ? String() : ZC_Gen_FldString::SplitToWords(text);
}

// ---- the column ----

void ZC_String_BufferedPolicy::Init(I_Table* table, bool local)
{
    InitText(table, local, kTypeString);
}

// The value is built from the nullability and maximum length the field holds at this moment, so
// both must be set before Init. If making the value throws, the table and local flag are already
// changed but the saved value is still there.
void ZC_String_BufferedPolicy::InitText(I_Table* table, bool local, uint32_t type)
{
    mpTable = table;
    mIsLocal = local;
    CreateStringValue_(type, mNullable ? 1 : 0);
    mOldValue = nullptr;
}

void ZC_String_BufferedPolicy::CreateStringValue_(uint32_t type, uint16_t attributes)
{
    I_Localizable* localizable = static_cast<ZC_Localizable_Imp*>(this);
    // A String's value takes the room of its maximum; a Text value grows with the
    // text it is given, so the maximum a description claims sizes nothing.
    const uint32_t* room = type == kTypeText ? nullptr : &mMaxLength;
    const smart_ptr<I_Value> value(internal::CreateValue(type, attributes, room, localizable, true));
    // The cast also fails on a null result, so both cases end in the exception before mValue is
    // touched.
    auto* text = dynamic_cast<Value_string*>(value.get());
    if (!text)
        throw xInternalError(kErrInvalidParameter, "no text value class for the column type");
    // Each stub part has its own connection, so the field stub is named explicitly. Without a
    // connection the value keeps the mode it was created with.
    const smart_ptr<I_Connection> connection = ZC_Gen_Field::get_Connection();
    if (connection && connection->get_IsSingleByte())
        text->put_IsSingleByte(true);
    // Assigned last, so that an exception in any step above leaves the field with its former
    // value.
    mValue = value;
}

// ---- I_Localizable ----

smart_ptr<I_Localizable> ZC_String_BufferedPolicy::get_Parent() const
{
    return mIsLocal ? nullptr : ZC_Localizable_Imp::get_Parent();
}

void ZC_String_BufferedPolicy::put_Parent(smart_ptr<I_Localizable> parent, bool reset)
{
    // On a client-side field this and the other locale and encoding setters drop the new setting
    // silently; nothing is kept for a later read.
    if (!mIsLocal)
        ZC_Localizable_Imp::put_Parent(parent, reset);
}

const char* ZC_String_BufferedPolicy::get_LocaleName() const
{
    return mIsLocal ? nullptr : ZC_Localizable_Imp::get_LocaleName();
}

void ZC_String_BufferedPolicy::put_LocaleName(const char* name)
{
    if (!mIsLocal)
        ZC_Localizable_Imp::put_LocaleName(name);
}

void ZC_String_BufferedPolicy::put_LocaleName(const String& name)
{
    if (!mIsLocal)
        ZC_Localizable_Imp::put_LocaleName(name);
}

UColAttributeValue ZC_String_BufferedPolicy::get_CollationAttribute(UColAttribute attribute) const
{
    return mIsLocal ? kColVal_Default : ZC_Localizable_Imp::get_CollationAttribute(attribute);
}

void ZC_String_BufferedPolicy::put_CollationAttribute(UColAttribute attribute, UColAttributeValue value)
{
    if (!mIsLocal)
        ZC_Localizable_Imp::put_CollationAttribute(attribute, value);
}

String ZC_String_BufferedPolicy::get_IOEncoding() const
{
    return mIsLocal ? String::sEmpty() : ZC_Localizable_Imp::get_IOEncoding();
}

void ZC_String_BufferedPolicy::put_IOEncoding(const char* encoding)
{
    if (!mIsLocal)
        ZC_Localizable_Imp::put_IOEncoding(encoding);
}

void ZC_String_BufferedPolicy::put_IOEncoding(const String& encoding)
{
    if (!mIsLocal)
        ZC_Localizable_Imp::put_IOEncoding(encoding);
}

String ZC_String_BufferedPolicy::get_StorageEncoding() const
{
    return Utf16EncodingName();
}

void ZC_String_BufferedPolicy::put_StorageEncoding(const char* encoding)
{
    // A server-side field passes the name on, yet get_StorageEncoding goes on answering with the
    // fixed name.
    if (!mIsLocal)
        ZC_Localizable_Imp::put_StorageEncoding(encoding);
}

void ZC_String_BufferedPolicy::put_StorageEncoding(const String& encoding)
{
    if (!mIsLocal)
        ZC_Localizable_Imp::put_StorageEncoding(encoding);
}

bool ZC_String_BufferedPolicy::get_HasOwnSettings() const
{
    // The local test comes first and cuts the expression short, so a client-side field never
    // reaches the stub. The other yes-or-no getters below rely on the same order.
    return !mIsLocal && ZC_Localizable_Imp::get_HasOwnSettings();
}

bool ZC_String_BufferedPolicy::get_HasOwnLocale() const
{
    return !mIsLocal && ZC_Localizable_Imp::get_HasOwnLocale();
}

bool ZC_String_BufferedPolicy::get_HasOwnCollationAttributes() const
{
    return !mIsLocal && ZC_Localizable_Imp::get_HasOwnCollationAttributes();
}

bool ZC_String_BufferedPolicy::get_HasOwnCollationAttribute(UColAttribute attribute) const
{
    return !mIsLocal && ZC_Localizable_Imp::get_HasOwnCollationAttribute(attribute);
}

bool ZC_String_BufferedPolicy::get_HasOwnStorageConverter() const
{
    return !mIsLocal && ZC_Localizable_Imp::get_HasOwnStorageConverter();
}

bool ZC_String_BufferedPolicy::get_HasOwnIOConverter() const
{
    return !mIsLocal && ZC_Localizable_Imp::get_HasOwnIOConverter();
}

bool ZC_String_BufferedPolicy::get_NeedSwap() const
{
    return !mIsLocal && ZC_Localizable_Imp::get_NeedSwap();
}

// ---- identity ----

void ZC_String_BufferedPolicy::put_RemoteID(uint32_t id)
{
    // Core covers the field and encryptable stubs, and the other two calls cover the remaining
    // parts. A part left out would send its requests under a stale id.
    Core::put_RemoteID(id);
    ZC_Localizable_Imp::put_RemoteID(id);
    ZC_Gen_FldString::put_RemoteID(id);
}

void ZC_String_BufferedPolicy::put_Connection(smart_ptr<I_Connection> connection)
{
    // The same three calls as for the id, and they must stay in step with it: an id has meaning
    // only on the connection it belongs to.
    Core::put_Connection(connection);
    ZC_Localizable_Imp::put_Connection(connection);
    ZC_Gen_FldString::put_Connection(connection);
}

// ---- the element ----

Value_string& ZC_String_BufferedPolicy::Text() const
{
    // A field used before Init holds no value; the cast then gives null and the call ends in the
    // exception instead of a null reference.
    auto* text = dynamic_cast<Value_string*>(mValue.get());
    if (!text)
        throw xInternalError(kErrInvalidParameter, "the column has no text value");
    return *text;
}

void ZC_String_BufferedPolicy::StoreValue()
{
    // For a null value the work ends here, before the element is touched.
    if (StoreNullState())
        return;
    Value_string& text = Text();
    StringValue& element = CurrentElement();
    const uint32_t characters = text.get_Length();
    const bool singleByte = text.get_IsSingleByte();
    // The old buffer goes first and the pointer is cleared at once. The size check or the
    // allocation below may throw, and Deallocate would otherwise free the same buffer again.
    delete[] element.mpData;
    element.mpData = nullptr;
    element.mIsSingleByte = singleByte;
    // The size is the same in both modes. Three characters get 8 bytes: 8-bit text fills 3 and
    // leaves 5 zero, UTF-16 text fills 6 and leaves 2 zero.
    uint8_t* buffer = NewElementBytes(ElementBufferSize(characters));
    // The buffer is zero-filled, so the terminator (one zero byte, or one zero unit)
    // stands after the n characters copied.
    const uint32_t bytes = singleByte ? characters : 2 * characters;
    // A value without data leaves the buffer all zero, which reads as empty text. The smaller of
    // the two lengths keeps the copy from reading past the value's own bytes.
    if (text.begin())
        std::memcpy(buffer, text.begin(), std::min(bytes, text.get_ByteLength()));
    element.mpData = buffer;
}

void ZC_String_BufferedPolicy::LoadValue()
{
    if (LoadNullState())
        return;
    // The stored flag, not the mode of the current value, decides how the bytes are read. The cast
    // selects the matching put_String overload, so a page with both forms loads each record
    // correctly.
    const StringValue& element = CurrentElement();
    if (element.mIsSingleByte)
        mValue->put_String(reinterpret_cast<const char*>(element.mpData), nullptr);
    else
        mValue->put_String(reinterpret_cast<const UChar*>(element.mpData), nullptr);
}

// ---- VarChar ----

void ZC_VarChar_BufferedPolicy::Init(I_Table* table, bool local)
{
    // Only the type code differs from a String column. As it is not the Text code, the value is
    // still sized by the maximum length.
    InitText(table, local, kTypeVarChar);
}

String ZC_VarChar_BufferedPolicy::get_TypeString(const char*) const
{
    return String("VarChar");
}

uint32_t ZC_VarChar_BufferedPolicy::get_Type() const
{
    return kTypeVarChar;
}

} // namespace qmx
