/*
 * Asks the carrier's server object for its locale name and hands out a pointer into one text that
 * the whole process shares.
 */
#include "remote/proxies/ZC_Localizable_Imp.h"

#include <memory>
#include <string>

#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_Localizable_Imp::Methods;

const StubMethod M::kGetLocaleName{"get_LocaleName", 0x69F3E0B1, StubMethod::kNoThrow};

namespace
{

std::string& SharedLocaleName()
{
    static std::string name;
    return name;
}

} // namespace

const char* ZC_Localizable_Imp::get_LocaleName() const
{
    std::string& shared = SharedLocaleName();
    // The bool is a dummy result: the text leaves through the captured reference, which only a
    // decoded answer writes.
    CallRemote<bool>(*this, M::kGetLocaleName, false, NoParameters,
                     [&shared](I_PacketRcv& answer)
                     {
                         const std::unique_ptr<char[]> text(answer.get_CharStrParam());
                         shared = text ? text.get() : "";
                         return true;
                     });
    return shared.c_str();
}

} // namespace qmx
