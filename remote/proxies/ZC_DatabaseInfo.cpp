/*
 * Asks a server about one of its databases and about the clients connected to it. ZC_DatabaseInfo
 * and the ZC_ClientInfo objects it hands out share one connection and remote id; what a request is
 * about is told by its first parameter, the database name or the client's connection id. The
 * getters make a new call each time, so two calls in a row can give different answers. Numbers
 * come back by value, texts as references to strings shared between objects.
 */
#include "remote/proxies/ZC_DatabaseInfo.h"

#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

using D = ZC_DatabaseInfo::Requests;
using C = ZC_ClientInfo::Requests;

const StubMethod D::kGetPath{"get_Path", 0xEBF318CF, StubMethod::kNoThrow};
const StubMethod D::kGetClientCount{"get_ClientCount", 0x1491D445, StubMethod::kNoThrow};
const StubMethod D::kGetCursorCount{"get_CursorCount", 0x30D7FBFF, StubMethod::kNoThrow};
// Raises an error answer instead of swallowing it, so a failed request can't be mistaken for the 0
// that get_ClientInfo turns into null.
const StubMethod D::kGetClientInfo{"get_ClientInfo", 0x5AF551E3, StubMethod::kThrows};

// Not interchangeable with the entry of the same name above: this command takes a connection id,
// that one a database name.
const StubMethod C::kGetCursorCount{"get_CursorCount", 0xC51CDA74, StubMethod::kNoThrow};
const StubMethod C::kGetAddress{"get_Address", 0xBC2F1827, StubMethod::kNoThrow};
const StubMethod C::kGetLogin{"get_Login", 0x1BAB95C7, StubMethod::kNoThrow};
const StubMethod C::kGetPort{"get_Port", 0x391CFD73, StubMethod::kNoThrow};

namespace
{

// Declared only to select a string each, which is why they need no definition. With separate tags,
// reading a client's login leaves the address text alone.
struct PathTag;
struct AddressTag;
struct LoginTag;

// A quiet getter of one of the shared strings: the answer's text replaces it only
// once it arrived whole.
template <class Tag, class Write>
const String& GetSharedText(const ZC_Connectable_Imp& proxy, const StubMethod& method, Write&& write)
{
    // The result is a reference, so it needs an object that outlives the call. The string belongs
    // to the tag and not to the proxy: a later call with the same tag, even on another object, can
    // change text a caller still refers to, so copy it to keep it.
    String& shared = StaticResultString<Tag>();
    return CallRemote<const String&>(proxy, method, shared, std::forward<Write>(write),
                                     [&](I_PacketRcv& answer) -> const String&
                                     {
                                         String text;
                                         answer.get_StringParam(text);
                                         shared = text;
                                         return shared;
                                     });
}

} // namespace

ZC_DatabaseInfo::ZC_DatabaseInfo(smart_ptr<I_Connection> connection, uint32_t remoteID, const String& name)
    : mName(name)
{
    // The name is merely stored, not checked against the server here.
    put_Connection(std::move(connection));
    mRemoteID = remoteID;
}

const INTERFACE_ITEM* ZC_DatabaseInfo::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                           {IID_I_DatabaseInfo, OffsetOf<I_DatabaseInfo>(this)},
                                           {0, 0}};
    return table;
}

const String& ZC_DatabaseInfo::get_Path() const
{
    return GetSharedText<PathTag>(*this, D::kGetPath, [&](I_PacketSnd& request) { request.put_StringParam(mName); });
}

uint16_t ZC_DatabaseInfo::get_ClientCount() const
{
    return CallRemote<uint16_t>(
        *this, D::kGetClientCount, [&](I_PacketSnd& request) { request.put_StringParam(mName); },
        [](I_PacketRcv& answer) { return answer.get_UShortParam(); });
}

int32_t ZC_DatabaseInfo::get_CursorCount() const
{
    // The reader has to match the type the server writes: a long here, an unsigned short for the
    // client count.
    return CallRemote<int32_t>(
        *this, D::kGetCursorCount, [&](I_PacketSnd& request) { request.put_StringParam(mName); },
        [](I_PacketRcv& answer) { return answer.get_LongParam(); });
}

smart_ptr<I_ClientInfo> ZC_DatabaseInfo::get_ClientInfo(uint16_t index)
{
    // Turns a position into a connection id, which the new object then uses. It therefore stays
    // tied to that client even if positions shift later. The name must be written before the
    // index.
    const uint32_t client = CallRemote<uint32_t>(
        *this, D::kGetClientInfo,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(mName);
            request.put_UShortParam(index);
        },
        [](I_PacketRcv& answer) { return answer.get_ULongParam(); });
    // An answer of 57 gives an object for connection 57; an answer of 0 gives null, so callers
    // must check the result.
    if (client == 0)
        return nullptr;
    // Passes on this object's remote id; the client's id is not an address but a parameter of
    // later requests.
    return smart_ptr<I_ClientInfo>(new ZC_ClientInfo(mConnection, mRemoteID, client));
}

ZC_ClientInfo::ZC_ClientInfo(smart_ptr<I_Connection> connection, uint32_t remoteID, uint32_t connectionID)
    : mConnectionID(connectionID)
{
    put_Connection(std::move(connection));
    mRemoteID = remoteID;
}

const INTERFACE_ITEM* ZC_ClientInfo::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                           {IID_I_ClientInfo, OffsetOf<I_ClientInfo>(this)},
                                           {0, 0}};
    return table;
}

const String& ZC_ClientInfo::get_Address() const
{
    return GetSharedText<AddressTag>(*this, C::kGetAddress,
                                     [&](I_PacketSnd& request) { request.put_ULongParam(mConnectionID); });
}

const String& ZC_ClientInfo::get_Login() const
{
    return GetSharedText<LoginTag>(*this, C::kGetLogin,
                                   [&](I_PacketSnd& request) { request.put_ULongParam(mConnectionID); });
}

uint16_t ZC_ClientInfo::get_Port() const
{
    // Returned by value, so unlike the address and login it is unaffected by later calls.
    return CallRemote<uint16_t>(
        *this, C::kGetPort, [&](I_PacketSnd& request) { request.put_ULongParam(mConnectionID); },
        [](I_PacketRcv& answer) { return answer.get_UShortParam(); });
}

int32_t ZC_ClientInfo::get_CursorCount() const
{
    // Counts for this one connection, whereas the database's getter of the same name sends the
    // database name.
    return CallRemote<int32_t>(
        *this, C::kGetCursorCount, [&](I_PacketSnd& request) { request.put_ULongParam(mConnectionID); },
        [](I_PacketRcv& answer) { return answer.get_LongParam(); });
}

} // namespace zsql
} // namespace qmx
