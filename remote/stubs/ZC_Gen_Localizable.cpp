#include "remote/stubs/ZC_Gen_Localizable.h"

#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_Gen_Localizable::Methods;

const StubMethod M::kGetParent{"get_Parent", 0xC4781FBC, StubMethod::kNoThrow};
const StubMethod M::kPutParent{"put_Parent", 0x1D44DC8F, StubMethod::kNoThrow};
const StubMethod M::kPutLocaleNameA{"put_LocaleName(8-bit)", 0x3D907E36, StubMethod::kNoThrow};
const StubMethod M::kPutLocaleName{"put_LocaleName(String)", 0xBB230CE4, StubMethod::kNoThrow};
const StubMethod M::kGetCollationAttribute{"get_CollationAttribute", 0xCDC39AC9, StubMethod::kNoThrow};
const StubMethod M::kPutCollationAttribute{"put_CollationAttribute", 0x240A7928, StubMethod::kNoThrow};
const StubMethod M::kGetIOEncoding{"get_IOEncoding", 0x7A7433AB, StubMethod::kNoThrow};
const StubMethod M::kPutIOEncodingA{"put_IOEncoding(8-bit)", 0x401EC7BC, StubMethod::kThrows};
const StubMethod M::kPutIOEncoding{"put_IOEncoding(String)", 0x135F7383, StubMethod::kThrows};
const StubMethod M::kGetStorageEncoding{"get_StorageEncoding", 0x63E71E3D, StubMethod::kNoThrow};
const StubMethod M::kPutStorageEncodingA{"put_StorageEncoding(8-bit)", 0x2EEAC12F, StubMethod::kThrows};
const StubMethod M::kPutStorageEncoding{"put_StorageEncoding(String)", 0x33751D0F, StubMethod::kThrows};
const StubMethod M::kGetHasOwnSettings{"get_HasOwnSettings", 0x06AAF381, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnLocale{"get_HasOwnLocale", 0x57BAD3F8, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnCollationAttributes{"get_HasOwnCollationAttributes", 0xFEF488A2,
                                                  StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnCollationAttribute{"get_HasOwnCollationAttribute", 0x6AA07BB6, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnStorageConverter{"get_HasOwnStorageConverter", 0xA123CEF1, StubMethod::kNoThrow};
const StubMethod M::kGetHasOwnIOConverter{"get_HasOwnIOConverter", 0x0E0E0934, StubMethod::kNoThrow};
const StubMethod M::kGetNeedSwap{"get_NeedSwap", 0x954DF78B, StubMethod::kNoThrow};

namespace
{

bool ReadBool(I_PacketRcv& answer)
{
    return answer.get_BoolParam();
}

String ReadString(I_PacketRcv& answer)
{
    String text;
    answer.get_StringParam(text);
    return text;
}

// Nothing to read after 79.
bool Done(I_PacketRcv&)
{
    return true;
}

auto Text(const char* text)
{
    return [text](I_PacketSnd& request) { request.put_StringParam(text, -1); };
}

auto Text(const String& text)
{
    return [&text](I_PacketSnd& request) { request.put_StringParam(text); };
}

auto Attribute(UColAttribute attribute)
{
    return [attribute](I_PacketSnd& request) { request.put_LongParam(attribute); };
}

} // namespace

smart_ptr<I_Localizable> ZC_Gen_Localizable::get_Parent() const
{
    return CallRemote<smart_ptr<I_Localizable>>(*this, M::kGetParent, NoParameters,
                                                [this](I_PacketRcv& answer)
                                                { return ReadObjectResult(answer, *this, LocalizableResult()); });
}

void ZC_Gen_Localizable::put_Parent(smart_ptr<I_Localizable> parent, bool reset)
{
    CallRemote<bool>(
        *this, M::kPutParent,
        [&](I_PacketSnd& request)
        {
            request.put_ULongParam(ObjectArgumentID(parent.get()));
            request.put_BoolParam(reset);
        },
        Done);
}

void ZC_Gen_Localizable::put_LocaleName(const char* name)
{
    CallRemote<bool>(*this, M::kPutLocaleNameA, Text(name), Done);
}

void ZC_Gen_Localizable::put_LocaleName(const String& name)
{
    CallRemote<bool>(*this, M::kPutLocaleName, Text(name), Done);
}

UColAttributeValue ZC_Gen_Localizable::get_CollationAttribute(UColAttribute attribute) const
{
    return CallRemote<UColAttributeValue>(*this, M::kGetCollationAttribute, kColVal_Default, Attribute(attribute),
                                          [](I_PacketRcv& answer)
                                          { return static_cast<UColAttributeValue>(answer.get_LongParam()); });
}

void ZC_Gen_Localizable::put_CollationAttribute(UColAttribute attribute, UColAttributeValue value)
{
    CallRemote<bool>(
        *this, M::kPutCollationAttribute,
        [&](I_PacketSnd& request)
        {
            request.put_LongParam(attribute);
            request.put_LongParam(value);
        },
        Done);
}

String ZC_Gen_Localizable::get_IOEncoding() const
{
    return CallRemote<String>(*this, M::kGetIOEncoding, NoParameters, ReadString);
}

void ZC_Gen_Localizable::put_IOEncoding(const char* encoding)
{
    CallRemote<bool>(*this, M::kPutIOEncodingA, Text(encoding), Done);
}

void ZC_Gen_Localizable::put_IOEncoding(const String& encoding)
{
    CallRemote<bool>(*this, M::kPutIOEncoding, Text(encoding), Done);
}

String ZC_Gen_Localizable::get_StorageEncoding() const
{
    return CallRemote<String>(*this, M::kGetStorageEncoding, NoParameters, ReadString);
}

void ZC_Gen_Localizable::put_StorageEncoding(const char* encoding)
{
    CallRemote<bool>(*this, M::kPutStorageEncodingA, Text(encoding), Done);
}

void ZC_Gen_Localizable::put_StorageEncoding(const String& encoding)
{
    CallRemote<bool>(*this, M::kPutStorageEncoding, Text(encoding), Done);
}

bool ZC_Gen_Localizable::get_HasOwnSettings() const
{
    return CallRemote<bool>(*this, M::kGetHasOwnSettings, NoParameters, ReadBool);
}

bool ZC_Gen_Localizable::get_HasOwnLocale() const
{
    return CallRemote<bool>(*this, M::kGetHasOwnLocale, NoParameters, ReadBool);
}

bool ZC_Gen_Localizable::get_HasOwnCollationAttributes() const
{
    return CallRemote<bool>(*this, M::kGetHasOwnCollationAttributes, NoParameters, ReadBool);
}

bool ZC_Gen_Localizable::get_HasOwnCollationAttribute(UColAttribute attribute) const
{
    return CallRemote<bool>(*this, M::kGetHasOwnCollationAttribute, Attribute(attribute), ReadBool);
}

bool ZC_Gen_Localizable::get_HasOwnStorageConverter() const
{
    return CallRemote<bool>(*this, M::kGetHasOwnStorageConverter, NoParameters, ReadBool);
}

bool ZC_Gen_Localizable::get_HasOwnIOConverter() const
{
    return CallRemote<bool>(*this, M::kGetHasOwnIOConverter, NoParameters, ReadBool);
}

bool ZC_Gen_Localizable::get_NeedSwap() const
{
    return CallRemote<bool>(*this, M::kGetNeedSwap, NoParameters, ReadBool);
}

} // namespace qmx
