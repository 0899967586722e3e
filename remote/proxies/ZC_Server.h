// qmx::zsql::ZC_Server: the client's proxy of the server that a connection leads
// to, for its administration. Its remote id is the connection's id, not an object
// made on the server, and it is never entered in the stub registry. What the stub
// sends stays the stub's; this class adds:
//
//   method                          command     request                        answer after 79
//   get_ConnectionCount             0x680991C5  -                              u32            default 0
//   get_DatabaseInfo(u16 index)     0x6B21595A  u32 index                      bool found, String name  throws
//   get_DatabaseInfo(String name)   0x11CF1A97  String name                    bool found, String name  throws
//   get_UserEntry                   0x46FCA8F4  u32 index                      bool found, String name, bool admin  throws
//   AddUser(UChar*)                 0xC1BC438D  name, password, bool admin     -              throws
//   AddUser(String)                 0x51D95FF8  name, password, bool admin     -              throws
//   ChangeUserPassword(UChar*)      0x787F9B0C  name, password                 -              throws
//   ChangeUserPassword(String)      0xEA1702AA  name, password                 -              throws
//   Shutdown, Restart               as the stub; no answer is read, the connection is closed
//   Refresh                         local, nothing
//
// Passwords: a request to a server that speaks 0x300 is stamped 0x300 and carries
// the password as a string; otherwise it is stamped 0x310 and carries the 32
// upper-case hex digits of the password's MD5 digest without a length. AddUser with
// UTF-16 text asks the server's version with the probe on every call; the other
// three go by the version the connection agreed at login. UTF-16 texts go in the
// UTF-16 form, Strings in the String form, except that ChangeUserPassword with
// UTF-16 text to a 0x300 server sends both as Strings. Either form goes only
// over TLS with a verified server certificate or when the host allowed it (the
// unsalted digest logs in as well as the password); else the call throws
// xConnectionError 0x82000 before the password is sent. A password
// is never logged nor put into an error text, and the request's bytes are wiped
// once sent.
//
// Interface table: 1905 I_Server, 301 I_Connectable. 1905 is also the id of
// I_SqlDatabase, so nothing in this library asks an object for 1905 to reach a
// server: the id is kept only for hosts that use it.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/stubs/ZC_Gen_Server.h"

namespace qmx
{

class RemoteCall;

namespace zsql
{

class ZC_Server : public ZC_Gen_Server, public ForeignPlugin_imp_NOUnk, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Requests
    {
        static const StubMethod kGetConnectionCount;
        static const StubMethod kGetDatabaseInfoAt;
        static const StubMethod kGetDatabaseInfoNamed;
        static const StubMethod kGetUserEntry;
        static const StubMethod kAddUser16;
        static const StubMethod kAddUser;
        static const StubMethod kChangeUserPassword16;
        static const StubMethod kChangeUserPassword;
    };

    // A null connection throws xFeatureError 0xA503
    // ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION; a connection that is not connected
    // is opened. Reference count 0.
    explicit ZC_Server(smart_ptr<I_Connection> connection);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_ConnectionCount() const override;
    // Null when the server does not know the database.
    smart_ptr<I_DatabaseInfo> get_DatabaseInfo(uint16_t index) override;
    smart_ptr<I_DatabaseInfo> get_DatabaseInfo(const String& name) override;
    void AddUser(const UChar* name, const UChar* password, bool administrator) override;
    void AddUser(const String& name, const String& password, bool administrator) override;
    void ChangeUserPassword(const UChar* name, const UChar* password) override;
    void ChangeUserPassword(const String& name, const String& password) override;
    // Fills the entry only when the server found the user.
    void get_UserEntry(uint32_t index, UserEntry& entry) const override;
    // Sends the request, reads nothing and closes the connection (with the close
    // command). True once the request went out; a send failure passes through.
    void Restart(EShutdownType kind, uint32_t value) override;
    bool Shutdown(EShutdownType kind, uint32_t value) override;
    void Refresh() override {}

private:
    smart_ptr<I_DatabaseInfo> ReadDatabaseInfo(RemoteCall& call);
    // Whether the version agreed at login is 0x300.
    bool AgreedPlain() const;
    // Throws before anything is sent when the password may not go in its `plain`
    // or digest form: the connection's own rule
    // (ZC_Connection::get_MaySendPlainPassword).
    void CheckPasswordAllowed(bool plain) const;
    // One request carrying a password, in the plain or the digest form.
    template <class Write> void SendPassword(const StubMethod& method, bool plain, Write&& write);
    void SendWithoutAnswer(const StubMethod& method, EShutdownType kind, uint32_t value);
};

// The host's entry: a server proxy for the connection, as a plain pointer with
// reference count 0; a null connection throws xFeatureError 0xA503.
I_Server* CreateServer(smart_ptr<I_Connection> connection);

} // namespace zsql
} // namespace qmx
