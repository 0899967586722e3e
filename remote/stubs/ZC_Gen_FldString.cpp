/*
 * Forwards the word-index settings, the pattern searches and the word splitting of a string field
 * to the remote side. The three searches differ only in their command and meet in PatternSearch,
 * which writes one common request and reads a bit set back. The flag getters fall back to false on
 * failure, whereas the searches, the splitting and the setter throw.
 */
#include "remote/stubs/ZC_Gen_FldString.h"

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_FldString::Methods;

const StubMethod M::kGetIndexByWords{"get_IndexByWords", 0xD71868FC, StubMethod::kNoThrow};
const StubMethod M::kPutIndexByWords{"put_IndexByWords", 0xF152D59A, StubMethod::kThrows};
const StubMethod M::kGetIsSingleByte{"get_IsSingleByte", 0x86AE0993, StubMethod::kNoThrow};
// The searches are kThrows so that a failed search cannot be taken for one that found nothing.
const StubMethod M::kFindStartsWith{"FindStartsWith", 0x94B7291D, StubMethod::kThrows};
const StubMethod M::kFindEndsWith{"FindEndsWith", 0x0F37E19F, StubMethod::kThrows};
const StubMethod M::kFindContains{"FindContains", 0xE5439651, StubMethod::kThrows};
const StubMethod M::kSplitToWords{"SplitToWords", 0x7F14B9E3, StubMethod::kThrows};

bool ZC_Gen_FldString::get_IndexByWords() const
{
    return CallRemote<bool>(*this, M::kGetIndexByWords, NoParameters, ReadBool);
}

void ZC_Gen_FldString::put_IndexByWords(bool byWords)
{
    CallRemoteNoResult(*this, M::kPutIndexByWords, [&](I_PacketSnd& request) { request.put_BoolParam(byWords); });
}

bool ZC_Gen_FldString::get_IsSingleByte() const
{
    return CallRemote<bool>(*this, M::kGetIsSingleByte, NoParameters, ReadBool);
}

// The method argument selects the command, and with it the failure mode and the kind of match. A
// new search with the same parameters needs just a constant and a one-line forwarder.
smart_ptr<BitSet> ZC_Gen_FldString::PatternSearch(const StubMethod& method, const smart_ptr<const I_Value>& pattern,
                                                  const smart_ptr<const BitSet>& selection, ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, method,
        [&](I_PacketSnd& request)
        {
            // The order pattern, selection, search is the wire format. The raw pointers are only
            // borrowed; the caller's smart pointers keep both objects alive during the call.
            PutValueParam(request, pattern.get());
            PutSelection(request, selection.get());
            PutEnum(request, search);
        },
        ReadBitSet);
}

smart_ptr<BitSet> ZC_Gen_FldString::FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                                   ESearch search) const
{
    return PatternSearch(M::kFindStartsWith, pattern, selection, search);
}

smart_ptr<BitSet> ZC_Gen_FldString::FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                                 ESearch search) const
{
    return PatternSearch(M::kFindEndsWith, pattern, selection, search);
}

smart_ptr<BitSet> ZC_Gen_FldString::FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                                 ESearch search) const
{
    return PatternSearch(M::kFindContains, pattern, selection, search);
}

String ZC_Gen_FldString::SplitToWords(const String& text)
{
    return CallRemote<String>(
        *this, M::kSplitToWords, [&](I_PacketSnd& request) { request.put_StringParam(text); },
        [](I_PacketRcv& answer)
        {
            // Each call fills a String of its own and returns it by value, so a later call cannot
            // change an earlier result.
            String words("0");
            answer.get_StringParam(words);
            return words;
        });
}

} // namespace qmx
