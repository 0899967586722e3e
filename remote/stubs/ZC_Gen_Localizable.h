// qmx::ZC_Gen_Localizable: the stub of I_Localizable, the locale face of databases,
// tables and string fields.
//
//   method                          command     request          answer after 79
//   get_Parent                      0xC4781FBC  -                u32 id -> localizable
//                                                                default null
//   put_Parent                      0x1D44DC8F  id, bool reset   -      default nothing
//   get_LocaleName                  0x69F3E0B1  -                string -> new char[]
//                                                                default null
//   put_LocaleName(char*)           0x3D907E36  string (8-bit)   -      default nothing
//   put_LocaleName(String)          0xBB230CE4  string           -      default nothing
//   get_CollationAttribute          0xCDC39AC9  i16 attribute    i16    default 0
//   put_CollationAttribute          0x240A7928  i16 attribute,   -      default nothing
//                                               i16 value
//   get_IOEncoding                  0x7A7433AB  -                string default: the last
//   put_IOEncoding(char*)           0x401EC7BC  string (8-bit)   -      throws
//   put_IOEncoding(String)          0x135F7383  string           -      throws
//   get_StorageEncoding             0x63E71E3D  -                string default: the last
//   put_StorageEncoding(char*)      0x2EEAC12F  string (8-bit)   -      throws
//   put_StorageEncoding(String)     0x33751D0F  string           -      throws
//   get_HasOwnSettings              0x06AAF381  -                bool   default false
//   get_HasOwnLocale                0x57BAD3F8  -                bool   default false
//   get_HasOwnCollationAttributes   0xFEF488A2  -                bool   default false
//   get_HasOwnCollationAttribute    0x6AA07BB6  i16 attribute    bool   default false
//   get_HasOwnStorageConverter      0xA123CEF1  -                bool   default false
//   get_HasOwnIOConverter           0x0E0E0934  -                bool   default false
//   get_NeedSwap                    0x954DF78B  -                bool   default false
//   get_Locale, get_Collator,       local       -                null
//   get_StorageConverter,
//   get_IOConverter
//   ConvertToUnicode,               local       -                null; the target is
//   ConvertFromUnicode                                           not touched
//   AddLocalizable,                 local       -                nothing
//   RemoveLocalizable
//
// get_IOEncoding and get_StorageEncoding each keep one process-wide String, "0"
// until their first success, replaced by every successful call on any object and
// left alone by a failing one; they answer a copy of it. A parent travels as the
// remote id of its ZC_Gen_Localizable part. A localizable id that no live proxy of
// the connection holds gives null: no factory makes localizable proxies.
#pragma once

#include "base/text/I_Localizable.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Localizable : public I_Localizable, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetParent;
        static const StubMethod kPutParent;
        static const StubMethod kGetLocaleName;
        static const StubMethod kPutLocaleName8;
        static const StubMethod kPutLocaleName;
        static const StubMethod kGetCollationAttribute;
        static const StubMethod kPutCollationAttribute;
        static const StubMethod kGetIOEncoding;
        static const StubMethod kPutIOEncoding8;
        static const StubMethod kPutIOEncoding;
        static const StubMethod kGetStorageEncoding;
        static const StubMethod kPutStorageEncoding8;
        static const StubMethod kPutStorageEncoding;
        static const StubMethod kGetHasOwnSettings;
        static const StubMethod kGetHasOwnLocale;
        static const StubMethod kGetHasOwnCollationAttributes;
        static const StubMethod kGetHasOwnCollationAttribute;
        static const StubMethod kGetHasOwnStorageConverter;
        static const StubMethod kGetHasOwnIOConverter;
        static const StubMethod kGetNeedSwap;
        static const StubMethod kGetLocale;
        static const StubMethod kGetCollator;
        static const StubMethod kGetStorageConverter;
        static const StubMethod kGetIOConverter;
        static const StubMethod kConvertToUnicode;
        static const StubMethod kConvertFromUnicode;
        static const StubMethod kAddLocalizable;
        static const StubMethod kRemoveLocalizable;
    };

    smart_ptr<I_Localizable> get_Parent() const override;
    void put_Parent(smart_ptr<I_Localizable> parent, bool reset) override;
    // A new[] text that the caller delete[]s; null for none or on any failure.
    const char* get_LocaleName() const override;
    void put_LocaleName(const char* name) override;
    void put_LocaleName(const String& name) override;
    UColAttributeValue get_CollationAttribute(UColAttribute attribute) const override;
    void put_CollationAttribute(UColAttribute attribute, UColAttributeValue value) override;
    String get_IOEncoding() const override;
    void put_IOEncoding(const char* encoding) override;
    void put_IOEncoding(const String& encoding) override;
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
    I_Locale* get_Locale() const override;
    I_Collator* get_Collator() const override;
    I_Converter* get_StorageConverter() const override;
    I_Converter* get_IOConverter() const override;
    UChar* ConvertToUnicode(const char* text, int32_t length, UChar* destination, int32_t capacity,
                            I_Converter* converter) override;
    char* ConvertFromUnicode(const UChar* text, int32_t length, char* destination, int32_t capacity,
                             I_Converter* converter) override;
    void AddLocalizable(I_Localizable* child) override;
    void RemoveLocalizable(I_Localizable* child) override;

private:
    bool AskFlag(const StubMethod& method) const;
    void PutText(const StubMethod& method, const char* text);
    void PutText(const StubMethod& method, const String& text);
};

} // namespace qmx
