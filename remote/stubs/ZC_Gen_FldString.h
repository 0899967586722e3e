// qmx::ZC_Gen_FldString: the stub of I_FldString (String, VarChar and Text).
//
//   method              command     request                 answer after 79
//   get_IndexByWords    0xD71868FC  -                       bool     default false
//   put_IndexByWords    0xF152D59A  bool                    -        throws
//   get_IsSingleByte    0x86AE0993  -                       bool     default false
//   FindStartsWith      0x94B7291D  value, bit set, i16     bit set  throws
//   FindEndsWith        0x0F37E19F  value, bit set, i16     bit set  throws
//   FindContains        0xE5439651  value, bit set, i16     bit set  throws
//   SplitToWords        0x7F14B9E3  string                  string   throws
#pragma once

#include "base/object/I_TypedFields.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_FldString : public I_FldString, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetIndexByWords;
        static const StubMethod kPutIndexByWords;
        static const StubMethod kGetIsSingleByte;
        static const StubMethod kFindStartsWith;
        static const StubMethod kFindEndsWith;
        static const StubMethod kFindContains;
        static const StubMethod kSplitToWords;
    };

    bool get_IndexByWords() const override;
    void put_IndexByWords(bool byWords) override;
    bool get_IsSingleByte() const override;
    smart_ptr<BitSet> FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                     ESearch search) const override;
    smart_ptr<BitSet> FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<BitSet> FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    String SplitToWords(const String& text) override;

private:
    smart_ptr<BitSet> PatternSearch(const StubMethod& method, const smart_ptr<const I_Value>& pattern,
                                    const smart_ptr<const BitSet>& selection, ESearch search) const;
};

} // namespace qmx
