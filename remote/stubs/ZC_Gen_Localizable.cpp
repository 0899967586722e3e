/*
 * Forwards locale, collation and encoding settings to a remote object through CallRemote, which
 * gets a StubMethod entry, a request writer and an answer reader. Flags without arguments go
 * through AskFlag, text setters through the two PutText overloads, and the encoding getters
 * through ReadEncoding, which also updates a shared string per getter. Locale, collator and
 * converter objects are not fetched: their getters answer null, the conversion methods do no work,
 * and adding or removing a localizable has no effect here.
 */
#include "remote/stubs/ZC_Gen_Localizable.h"

#include "remote/stubs/ObjectResults.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_Gen_Localizable::Methods;

// Failure modes differ between the setters: parent, locale name and collation attribute are
// kNoThrow, while both encodings are kThrows. A caller therefore sees an exception for a failed
// encoding change but not for a failed locale change.
const StubMethod M::kGetParent{"get_Parent", 0xC4781FBC, StubMethod::kNoThrow};
const StubMethod M::kPutParent{"put_Parent", 0x1D44DC8F, StubMethod::kNoThrow};
const StubMethod M::kGetLocaleName{"get_LocaleName", 0x69F3E0B1, StubMethod::kNoThrow};
// The char* and String forms of a setter have different commands, so an entry ending in 8 must go
// with the const char* overload of PutText and the plain one with the String overload.
const StubMethod M::kPutLocaleName8{"put_LocaleName(char*)", 0x3D907E36, StubMethod::kNoThrow};
const StubMethod M::kPutLocaleName{"put_LocaleName(String)", 0xBB230CE4, StubMethod::kNoThrow};
const StubMethod M::kGetCollationAttribute{"get_CollationAttribute", 0xCDC39AC9, StubMethod::kNoThrow};
const StubMethod M::kPutCollationAttribute{"put_CollationAttribute", 0x240A7928, StubMethod::kNoThrow};
const StubMethod M::kGetIOEncoding{"get_IOEncoding", 0x7A7433AB, StubMethod::kNoThrow};
const StubMethod M::kPutIOEncoding8{"put_IOEncoding(char*)", 0x401EC7BC, StubMethod::kThrows};
const StubMethod M::kPutIOEncoding{"put_IOEncoding(String)", 0x135F7383, StubMethod::kThrows};
const StubMethod M::kGetStorageEncoding{"get_StorageEncoding", 0x63E71E3D, StubMethod::kNoThrow};
const StubMethod M::kPutStorageEncoding8{"put_StorageEncoding(char*)", 0x2EEAC12F, StubMethod::kThrows};
const StubMethod M::kPutStorageEncoding{"put_StorageEncoding(String)", 0x33751D0F, StubMethod::kThrows};
const StubMethod M::kGetHasOwnSettings{"get_HasOwnSettings", 0x06AAF381, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnLocale{"get_HasOwnLocale", 0x57BAD3F8, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnCollationAttributes{"get_HasOwnCollationAttributes", 0xFEF488A2, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnCollationAttribute{"get_HasOwnCollationAttribute", 0x6AA07BB6, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnStorageConverter{"get_HasOwnStorageConverter", 0xA123CEF1, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnIOConverter{"get_HasOwnIOConverter", 0x0E0E0934, StubMethod::kNoThrow};
const StubMethod M::kGetNeedSwap{"get_NeedSwap", 0x954DF78B, StubMethod::kNoThrow};
// From here on the entries are kLocal with command 0; their methods answer without calling
// CallRemote.
const StubMethod M::kGetLocale{"get_Locale", 0, StubMethod::kLocal};
const StubMethod M::kGetCollator{"get_Collator", 0, StubMethod::kLocal};
const StubMethod M::kGetStorageConverter{"get_StorageConverter", 0, StubMethod::kLocal};
const StubMethod M::kGetIOConverter{"get_IOConverter", 0, StubMethod::kLocal};
const StubMethod M::kConvertToUnicode{"ConvertToUnicode", 0, StubMethod::kLocal};
const StubMethod M::kConvertFromUnicode{"ConvertFromUnicode", 0, StubMethod::kLocal};
const StubMethod M::kAddLocalizable{"AddLocalizable", 0, StubMethod::kLocal};
const StubMethod M::kRemoveLocalizable{"RemoveLocalizable", 0, StubMethod::kLocal};

namespace
{

// These tags are never defined because they serve only as template arguments. They keep the shared
// strings of the two encoding getters apart; with one tag for both, reading the storage encoding
// would overwrite the text kept for the IO encoding.
struct IOEncodingTag;
struct StorageEncodingTag;

// A named function rather than a lambda, so that AskFlag and get_HasOwnCollationAttribute can pass
// the same reader.
bool ReadBool(I_PacketRcv& answer)
{
    return answer.get_BoolParam();
}

// The ICU enum is narrowed to 16 bits so that its size on the wire does not depend on how the
// compiler stores enums. The getter, the setter and the own-attribute query all write it this way.
void WriteAttribute(I_PacketSnd& request, UColAttribute attribute)
{
    request.put_ShortParam(static_cast<int16_t>(attribute));
}

// The method's shared String, replaced only once a whole answer was read.
String ReadEncoding(const ZC_Connectable_Imp& proxy, const StubMethod& method, String& shared)
{
    return CallRemote<String>(proxy, method, shared, NoParameters,
                              [&](I_PacketRcv& answer)
                              {
                                  // Reading into a local keeps the shared string whole: if it
                                  // holds "A" and get_StringParam throws partway, the assignment
                                  // is not reached and "A" stays. Reading straight into shared
                                  // would lose that.
                                  String text;
                                  answer.get_StringParam(text);
                                  shared = text;
                                  return shared;
                              });
}

} // namespace

// Fits flags that need no argument. The entries passed to it are all kNoThrow, so a false may come
// from a failed call and not from the remote object.
bool ZC_Gen_Localizable::AskFlag(const StubMethod& method) const
{
    return CallRemote<bool>(*this, method, NoParameters, ReadBool);
}

// The caller has a bare pointer and no length, so -1 is passed in the length's place.
void ZC_Gen_Localizable::PutText(const StubMethod& method, const char* text)
{
    CallRemote<void>(
        *this, method, [&](I_PacketSnd& request) { request.put_StringParam(text, -1); }, NoResult);
}

// The String is captured by reference and written during the call, so no copy is made here. The
// method entry decides whether a failure throws.
void ZC_Gen_Localizable::PutText(const StubMethod& method, const String& text)
{
    CallRemote<void>(
        *this, method, [&](I_PacketSnd& request) { request.put_StringParam(text); }, NoResult);
}

// Yields a proxy object, not a copy of the parent's settings; ReadObjectResult gets this proxy and
// the LocalizableResult factory to produce it.
smart_ptr<I_Localizable> ZC_Gen_Localizable::get_Parent() const
{
    return CallRemote<smart_ptr<I_Localizable>>(*this, M::kGetParent, NoParameters,
                                                [this](I_PacketRcv& answer)
                                                { return ReadObjectResult(answer, *this, LocalizableResult()); });
}

void ZC_Gen_Localizable::put_Parent(smart_ptr<I_Localizable> parent, bool reset)
{
    CallRemote<void>(
        *this, M::kPutParent,
        [&](I_PacketSnd& request)
        {
            // The parent travels as the remote id of its ZC_Gen_Localizable part, so it has to be
            // an object with such a part. The id comes before the reset flag, and the reader at
            // the other end depends on that order.
            request.put_ULongParam(StubPartID<ZC_Gen_Localizable>(parent.get()));
            request.put_BoolParam(reset);
        },
        NoResult);
}

// The lambda spells out its return type so that the result is const char* exactly as CallRemote is
// asked for. Callers must be ready for null.
const char* ZC_Gen_Localizable::get_LocaleName() const
{
    // The reader checks the count against the bytes that arrived before it
    // allocates, so a damaged count gives null instead of a huge buffer.
    return CallRemote<const char*>(*this, M::kGetLocaleName, NoParameters,
                                   [](I_PacketRcv& answer) -> const char* { return answer.get_CharStrParam(); });
}

void ZC_Gen_Localizable::put_LocaleName(const char* name)
{
    PutText(M::kPutLocaleName8, name);
}

void ZC_Gen_Localizable::put_LocaleName(const String& name)
{
    PutText(M::kPutLocaleName, name);
}

// The answer is read as a signed 16-bit number and cast back without a range check. Signed matters
// because ICU's UCOL_DEFAULT is -1.
UColAttributeValue ZC_Gen_Localizable::get_CollationAttribute(UColAttribute attribute) const
{
    return CallRemote<UColAttributeValue>(
        *this, M::kGetCollationAttribute, [&](I_PacketSnd& request) { WriteAttribute(request, attribute); },
        [](I_PacketRcv& answer) { return static_cast<UColAttributeValue>(answer.get_ShortParam()); });
}

void ZC_Gen_Localizable::put_CollationAttribute(UColAttribute attribute, UColAttributeValue value)
{
    CallRemote<void>(
        *this, M::kPutCollationAttribute,
        [&](I_PacketSnd& request)
        {
            // Attribute first, then value. Both are 16-bit numbers, so a swapped order would still
            // form a packet of the right size but set something else.
            WriteAttribute(request, attribute);
            request.put_ShortParam(static_cast<int16_t>(value));
        },
        NoResult);
}

// Returns a String by value, so the caller does not hold a reference to the shared one, which a
// later call may replace.
String ZC_Gen_Localizable::get_IOEncoding() const
{
    return ReadEncoding(*this, M::kGetIOEncoding, StaticResultString<IOEncodingTag>());
}

void ZC_Gen_Localizable::put_IOEncoding(const char* encoding)
{
    PutText(M::kPutIOEncoding8, encoding);
}

void ZC_Gen_Localizable::put_IOEncoding(const String& encoding)
{
    PutText(M::kPutIOEncoding, encoding);
}

String ZC_Gen_Localizable::get_StorageEncoding() const
{
    return ReadEncoding(*this, M::kGetStorageEncoding, StaticResultString<StorageEncodingTag>());
}

void ZC_Gen_Localizable::put_StorageEncoding(const char* encoding)
{
    PutText(M::kPutStorageEncoding8, encoding);
}

void ZC_Gen_Localizable::put_StorageEncoding(const String& encoding)
{
    PutText(M::kPutStorageEncoding, encoding);
}

bool ZC_Gen_Localizable::get_HasOwnSettings() const
{
    return AskFlag(M::kGetHasOwnSettings);
}

bool ZC_Gen_Localizable::get_HasOwnLocale() const
{
    return AskFlag(M::kGetHasOwnLocale);
}

bool ZC_Gen_Localizable::get_HasOwnCollationAttributes() const
{
    return AskFlag(M::kGetHasOwnCollationAttributes);
}

// Cannot use AskFlag, since the request has to name the attribute; it asks about one attribute,
// where get_HasOwnCollationAttributes takes none.
bool ZC_Gen_Localizable::get_HasOwnCollationAttribute(UColAttribute attribute) const
{
    return CallRemote<bool>(
        *this, M::kGetHasOwnCollationAttribute, [&](I_PacketSnd& request) { WriteAttribute(request, attribute); },
        ReadBool);
}

bool ZC_Gen_Localizable::get_HasOwnStorageConverter() const
{
    return AskFlag(M::kGetHasOwnStorageConverter);
}

bool ZC_Gen_Localizable::get_HasOwnIOConverter() const
{
    return AskFlag(M::kGetHasOwnIOConverter);
}

bool ZC_Gen_Localizable::get_NeedSwap() const
{
    return AskFlag(M::kGetNeedSwap);
}

// This getter and the three after it answer null at once, so code given an I_Localizable must test
// these pointers before using them.
I_Locale* ZC_Gen_Localizable::get_Locale() const
{
    return nullptr;
}

I_Collator* ZC_Gen_Localizable::get_Collator() const
{
    return nullptr;
}

I_Converter* ZC_Gen_Localizable::get_StorageConverter() const
{
    return nullptr;
}

I_Converter* ZC_Gen_Localizable::get_IOConverter() const
{
    return nullptr;
}

// Ignores its arguments: the target buffer is left untouched, so on the null result a caller must
// not read converted text from it. ConvertFromUnicode behaves the same way.
UChar* ZC_Gen_Localizable::ConvertToUnicode(const char*, int32_t, UChar*, int32_t, I_Converter*)
{
    return nullptr;
}

char* ZC_Gen_Localizable::ConvertFromUnicode(const UChar*, int32_t, char*, int32_t, I_Converter*)
{
    return nullptr;
}

// Neither this nor RemoveLocalizable stores or follows the pointer, so calls need not be paired
// and null does no harm.
void ZC_Gen_Localizable::AddLocalizable(I_Localizable*) {}

void ZC_Gen_Localizable::RemoveLocalizable(I_Localizable*) {}

} // namespace qmx
