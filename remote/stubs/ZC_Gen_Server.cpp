/*
 * Turns server administration calls into request and answer exchanges. A remote method hands
 * CallRemote the proxy itself, its entry from the method table, a lambda that writes the
 * parameters and a reader that decodes the answer; the entry brings the command and says whether a
 * failure throws or yields a default. The UTF-16 and String forms of a method differ in command
 * and in how they write text, but share the reader. Methods whose entry is kLocal never reach
 * CallRemote and answer on the spot.
 */
#include "remote/stubs/ZC_Gen_Server.h"

#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

using M = ZC_Gen_Server::Methods;

// An entry must belong to the very overload that passes it, because the UTF-16 and String forms
// have separate commands. Only the two counts, kGetDatabaseCount and kGetUserCount, are kNoThrow;
// the other remote entries are kThrows, so their callers must expect exceptions.
const StubMethod M::kGetVersion{"get_Version", 0xA7A66153, StubMethod::kThrows};
const StubMethod M::kGetVariable16{"get_Variable(UChar*)", 0x16A75557, StubMethod::kThrows};
const StubMethod M::kGetVariable{"get_Variable(String)", 0xD2F69EDA, StubMethod::kThrows};
const StubMethod M::kPutVariable16{"put_Variable(UChar*)", 0xBA693C24, StubMethod::kThrows};
const StubMethod M::kPutVariable{"put_Variable(String)", 0xB2AE86D4, StubMethod::kThrows};
// Local entries carry 0 in place of a command, as no packet is built from them. A method that
// becomes remote needs a real command and another policy here as well as a body that calls
// CallRemote.
const StubMethod M::kGetConnectionCount{"get_ConnectionCount", 0, StubMethod::kLocal};
const StubMethod M::kRegisterDatabase16{"RegisterDatabase(UChar*)", 0x8F0BD4C2, StubMethod::kThrows};
const StubMethod M::kRegisterDatabase{"RegisterDatabase(String)", 0xE7348DEE, StubMethod::kThrows};
const StubMethod M::kUnregisterDatabase16{"UnregisterDatabase(UChar*)", 0x7390B019, StubMethod::kThrows};
const StubMethod M::kUnregisterDatabase{"UnregisterDatabase(String)", 0x0D6FF79A, StubMethod::kThrows};
const StubMethod M::kGetDatabaseCount{"get_DatabaseCount", 0x8083F904, StubMethod::kNoThrow};
const StubMethod M::kGetDatabaseInfoAt{"get_DatabaseInfo(index)", 0, StubMethod::kLocal};
const StubMethod M::kGetDatabaseInfoNamed{"get_DatabaseInfo(name)", 0, StubMethod::kLocal};
const StubMethod M::kAddUser16{"AddUser(UChar*)", 0, StubMethod::kLocal};
const StubMethod M::kAddUser{"AddUser(String)", 0, StubMethod::kLocal};
const StubMethod M::kRemoveUser16{"RemoveUser(UChar*)", 0xDD09E4AC, StubMethod::kThrows};
const StubMethod M::kRemoveUser{"RemoveUser(String)", 0xEAD2A9BD, StubMethod::kThrows};
const StubMethod M::kChangeUserPassword16{"ChangeUserPassword(UChar*)", 0, StubMethod::kLocal};
const StubMethod M::kChangeUserPassword{"ChangeUserPassword(String)", 0, StubMethod::kLocal};
const StubMethod M::kGetUserCount{"get_UserCount", 0xE7705B11, StubMethod::kNoThrow};
const StubMethod M::kGetUserEntry{"get_UserEntry", 0, StubMethod::kLocal};
const StubMethod M::kCancelConnection{"CancelConnection", 0x05ADEC9B, StubMethod::kThrows};
const StubMethod M::kRestart{"Restart", 0x73E9BE07, StubMethod::kThrows};
const StubMethod M::kShutdown{"Shutdown", 0x342C265F, StubMethod::kThrows};
const StubMethod M::kRefresh{"Refresh", 0x4764D5EB, StubMethod::kThrows};

namespace
{

// Never defined, since it serves only as the template argument that selects the String kept for
// get_Version. Reusing it for another method would make both share one text.
struct VersionTag;

// A String answer by value: "0" until the answer's text replaces it.
String ReadText(I_PacketRcv& answer)
{
    String text("0");
    answer.get_StringParam(text);
    return text;
}

bool ReadBool(I_PacketRcv& answer)
{
    return answer.get_BoolParam();
}

int32_t ReadI32(I_PacketRcv& answer)
{
    return answer.get_LongParam();
}

// Restart and Shutdown send the same two parameters, so both write them here: the kind narrowed to
// 16 bits, then the 32-bit value. A kind must therefore fit an int16_t to arrive unchanged.
void WriteShutdown(I_PacketSnd& request, EShutdownType kind, uint32_t value)
{
    request.put_ShortParam(static_cast<int16_t>(kind));
    request.put_ULongParam(value);
}

} // namespace

// The result refers to the shared String, not to a copy. A reference kept from one call shows the
// new text after the next successful call, so a caller that wants to compare two answers must copy
// the first.
const String& ZC_Gen_Server::get_Version()
{
    String& version = StaticResultString<VersionTag>();
    // The answer lambda spells out its return type because a deduced one would be a plain String:
    // the caller would then get a reference to a temporary copy instead of the lasting String.
    return CallRemote<const String&>(*this, M::kGetVersion, version, NoParameters,
                                     [&](I_PacketRcv& answer) -> const String&
                                     {
                                         // Read aside: a damaged answer leaves the earlier text.
                                         String text;
                                         answer.get_StringParam(text);
                                         version = text;
                                         return version;
                                     });
}

String ZC_Gen_Server::get_Variable(const UChar* name) const
{
    // The name comes without a length, so -1 goes in its place; the text must end with a zero
    // character.
    return CallRemote<String>(
        *this, M::kGetVariable16, [&](I_PacketSnd& request) { request.put_StringParam(name, -1); }, ReadText);
}

String ZC_Gen_Server::get_Variable(const String& name) const
{
    return CallRemote<String>(
        *this, M::kGetVariable, [&](I_PacketSnd& request) { request.put_StringParam(name); }, ReadText);
}

int32_t ZC_Gen_Server::put_Variable(const UChar* name, const UChar* value)
{
    // Name first, then value. Both are plain strings in the packet, so swapping the two writes
    // would still compile and send a well-formed request with the roles reversed.
    return CallRemote<int32_t>(
        *this, M::kPutVariable16,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(name, -1);
            request.put_StringParam(value, -1);
        },
        ReadI32);
}

int32_t ZC_Gen_Server::put_Variable(const String& name, const String& value)
{
    return CallRemote<int32_t>(
        *this, M::kPutVariable,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(name);
            request.put_StringParam(value);
        },
        ReadI32);
}

// The 0 is fixed and says nothing about how many connections the server has.
uint32_t ZC_Gen_Server::get_ConnectionCount() const
{
    return 0;
}

// The two texts travel in argument order, and no result is read: a normal return is the only sign
// of success.
void ZC_Gen_Server::RegisterDatabase(const UChar* first, const UChar* second)
{
    CallRemote<void>(
        *this, M::kRegisterDatabase16,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(first, -1);
            request.put_StringParam(second, -1);
        },
        NoResult);
}

void ZC_Gen_Server::RegisterDatabase(const String& first, const String& second)
{
    CallRemote<void>(
        *this, M::kRegisterDatabase,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(first);
            request.put_StringParam(second);
        },
        NoResult);
}

// A false is the server's own answer, because a failed exchange throws under this entry instead of
// returning a default.
bool ZC_Gen_Server::UnregisterDatabase(const UChar* database)
{
    return CallRemote<bool>(
        *this, M::kUnregisterDatabase16, [&](I_PacketSnd& request) { request.put_StringParam(database, -1); },
        ReadBool);
}

bool ZC_Gen_Server::UnregisterDatabase(const String& database)
{
    return CallRemote<bool>(
        *this, M::kUnregisterDatabase, [&](I_PacketSnd& request) { request.put_StringParam(database); }, ReadBool);
}

// A 0 is ambiguous: the server may have no databases, or the call may have failed, since this
// entry does not throw.
uint16_t ZC_Gen_Server::get_DatabaseCount() const
{
    return CallRemote<uint16_t>(*this, M::kGetDatabaseCount, NoParameters,
                                [](I_PacketRcv& answer) { return answer.get_UShortParam(); });
}

// Null for any index, even one below get_DatabaseCount. With a count of 3, a loop over 0 to 2 gets
// three nulls, so callers must test each result.
smart_ptr<I_DatabaseInfo> ZC_Gen_Server::get_DatabaseInfo(uint16_t)
{
    return nullptr;
}

smart_ptr<I_DatabaseInfo> ZC_Gen_Server::get_DatabaseInfo(const String&)
{
    return nullptr;
}

void ZC_Gen_Server::AddUser(const UChar*, const UChar*, bool) {}

void ZC_Gen_Server::AddUser(const String&, const String&, bool) {}

void ZC_Gen_Server::RemoveUser(const UChar* name)
{
    CallRemote<void>(
        *this, M::kRemoveUser16, [&](I_PacketSnd& request) { request.put_StringParam(name, -1); }, NoResult);
}

void ZC_Gen_Server::RemoveUser(const String& name)
{
    CallRemote<void>(
        *this, M::kRemoveUser, [&](I_PacketSnd& request) { request.put_StringParam(name); }, NoResult);
}

void ZC_Gen_Server::ChangeUserPassword(const UChar*, const UChar*) {}

void ZC_Gen_Server::ChangeUserPassword(const String&, const String&) {}

// As with get_DatabaseCount, a 0 can mean either no users or a failed call.
uint32_t ZC_Gen_Server::get_UserCount() const
{
    return CallRemote<uint32_t>(*this, M::kGetUserCount, NoParameters,
                                [](I_PacketRcv& answer) { return answer.get_ULongParam(); });
}

// The entry is not written, so a caller must initialise it beforehand and cannot take a normal
// return as proof that it was filled, whatever get_UserCount says.
void ZC_Gen_Server::get_UserEntry(uint32_t, UserEntry&) const {}

void ZC_Gen_Server::CancelConnection(uint32_t connection)
{
    CallRemote<void>(
        *this, M::kCancelConnection, [&](I_PacketSnd& request) { request.put_ULongParam(connection); }, NoResult);
}

void ZC_Gen_Server::Restart(EShutdownType kind, uint32_t value)
{
    CallRemote<void>(
        *this, M::kRestart, [&](I_PacketSnd& request) { WriteShutdown(request, kind, value); }, NoResult);
}

// Unlike Restart, which has the same parameters, this reads a bool from the answer. Giving Restart
// this reader, or this method NoResult, would no longer match what the server sends back.
bool ZC_Gen_Server::Shutdown(EShutdownType kind, uint32_t value)
{
    return CallRemote<bool>(
        *this, M::kShutdown, [&](I_PacketSnd& request) { WriteShutdown(request, kind, value); }, ReadBool);
}

void ZC_Gen_Server::Refresh()
{
    CallRemote<void>(*this, M::kRefresh, NoParameters, NoResult);
}

} // namespace zsql
} // namespace qmx
