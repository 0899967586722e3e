// qmx::ZC_Gen_Localizable: the stub of I_Localizable: the settings calls, each one request to the
// carrier's remote id. get_LocaleName and the local answers (locale, collator,
// converters, conversions, child registration) belong to the hand-written layer
// ZC_Localizable_Imp.
//
//   method                          command     request             answer after 79
//   get_Parent                      0xC4781FBC  -                   u32 id -> localizable  recorded
//   put_Parent                      0x1D44DC8F  u32 id, bool reset  -                      recorded
//   put_LocaleName (8-bit)          0x3D907E36  string              -                      recorded
//   put_LocaleName (String)         0xBB230CE4  string              -                      recorded
//   get_CollationAttribute          0xCDC39AC9  i32 attribute       i32 value              recorded
//   put_CollationAttribute          0x240A7928  i32 attribute, i32  -                      recorded
//   get_IOEncoding                  0x7A7433AB  -                   string                 recorded
//   put_IOEncoding (8-bit, String)  0x401EC7BC, 0x135F7383  string  -                      throws
//   get_StorageEncoding             0x63E71E3D  -                   string                 recorded
//   put_StorageEncoding (8-bit, String)  0x2EEAC12F, 0x33751D0F  string  -                 throws
//   get_HasOwnSettings              0x06AAF381  -                   bool                   recorded
//   get_HasOwnLocale                0x57BAD3F8  -                   bool                   recorded
//   get_HasOwnCollationAttributes   0xFEF488A2  -                   bool                   recorded
//   get_HasOwnCollationAttribute    0x6AA07BB6  i32 attribute       bool                   recorded
//   get_HasOwnStorageConverter      0xA123CEF1  -                   bool                   recorded
//   get_HasOwnIOConverter           0x0E0E0934  -                   bool                   recorded
//   get_NeedSwap                    0x954DF78B  -                   bool                   recorded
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
        static const StubMethod kPutLocaleNameA;
        static const StubMethod kPutLocaleName;
        static const StubMethod kGetCollationAttribute;
        static const StubMethod kPutCollationAttribute;
        static const StubMethod kGetIOEncoding;
        static const StubMethod kPutIOEncodingA;
        static const StubMethod kPutIOEncoding;
        static const StubMethod kGetStorageEncoding;
        static const StubMethod kPutStorageEncodingA;
        static const StubMethod kPutStorageEncoding;
        static const StubMethod kGetHasOwnSettings;
        static const StubMethod kGetHasOwnLocale;
        static const StubMethod kGetHasOwnCollationAttributes;
        static const StubMethod kGetHasOwnCollationAttribute;
        static const StubMethod kGetHasOwnStorageConverter;
        static const StubMethod kGetHasOwnIOConverter;
        static const StubMethod kGetNeedSwap;
    };

    smart_ptr<I_Localizable> get_Parent() const override;
    void put_Parent(smart_ptr<I_Localizable> parent, bool reset) override;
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
};

} // namespace qmx
