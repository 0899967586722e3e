// qmx::zsql::ZC_Gen_Server: the stub of I_Server, the administration of the server
// that a connection leads to. Its proxy's remote id is the connection's id.
//
//   method                          command     request             answer after 79
//   get_Version                     0xA7A66153  -                   string   throws
//   get_Variable(UChar*)            0x16A75557  string (UTF-16)     string   throws
//   get_Variable(String)            0xD2F69EDA  string              string   throws
//   put_Variable(UChar*, UChar*)    0xBA693C24  2 strings (UTF-16)  i32      throws
//   put_Variable(String, String)    0xB2AE86D4  2 strings           i32      throws
//   get_ConnectionCount             local       -                   0
//   RegisterDatabase(UChar*, ...)   0x8F0BD4C2  2 strings (UTF-16)  -        throws
//   RegisterDatabase(String, ...)   0xE7348DEE  2 strings           -        throws
//   UnregisterDatabase(UChar*)      0x7390B019  string (UTF-16)     bool     throws
//   UnregisterDatabase(String)      0x0D6FF79A  string              bool     throws
//   get_DatabaseCount               0x8083F904  -                   u16      default 0
//   get_DatabaseInfo (both)         local       -                   null
//   AddUser (both)                  local       -                   nothing
//   RemoveUser(UChar*)              0xDD09E4AC  string (UTF-16)     -        throws
//   RemoveUser(String)              0xEAD2A9BD  string              -        throws
//   ChangeUserPassword (both)       local       -                   nothing
//   get_UserCount                   0xE7705B11  -                   u32      default 0
//   get_UserEntry                   local       -                   the entry as it was
//   CancelConnection                0x05ADEC9B  u32 connection      -        throws
//   Restart                         0x73E9BE07  i16 kind, u32       -        throws
//   Shutdown                        0x342C265F  i16 kind, u32       bool     throws
//   Refresh                         0x4764D5EB  -                   -        throws
//
// get_Version is the connection's version probe; its text lives in one String of
// the process that every call and every server proxy shares, and a failing call
// leaves it as it was. A null UTF-16 text goes as the empty string. Texts, kinds
// and numbers go out as the caller gives them: the server decides who may do what.
//
// AddUser and ChangeUserPassword here do nothing, look at none of their arguments
// and keep none: the server proxy replaces both with its own requests.
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_Server : public I_Server, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetVersion;
        static const StubMethod kGetVariable16;
        static const StubMethod kGetVariable;
        static const StubMethod kPutVariable16;
        static const StubMethod kPutVariable;
        static const StubMethod kGetConnectionCount;
        static const StubMethod kRegisterDatabase16;
        static const StubMethod kRegisterDatabase;
        static const StubMethod kUnregisterDatabase16;
        static const StubMethod kUnregisterDatabase;
        static const StubMethod kGetDatabaseCount;
        static const StubMethod kGetDatabaseInfoAt;
        static const StubMethod kGetDatabaseInfoNamed;
        static const StubMethod kAddUser16;
        static const StubMethod kAddUser;
        static const StubMethod kRemoveUser16;
        static const StubMethod kRemoveUser;
        static const StubMethod kChangeUserPassword16;
        static const StubMethod kChangeUserPassword;
        static const StubMethod kGetUserCount;
        static const StubMethod kGetUserEntry;
        static const StubMethod kCancelConnection;
        static const StubMethod kRestart;
        static const StubMethod kShutdown;
        static const StubMethod kRefresh;
    };

    const String& get_Version() override;
    String get_Variable(const UChar* name) const override;
    String get_Variable(const String& name) const override;
    int32_t put_Variable(const UChar* name, const UChar* value) override;
    int32_t put_Variable(const String& name, const String& value) override;
    uint32_t get_ConnectionCount() const override;
    void RegisterDatabase(const UChar* first, const UChar* second) override;
    void RegisterDatabase(const String& first, const String& second) override;
    bool UnregisterDatabase(const UChar* database) override;
    bool UnregisterDatabase(const String& database) override;
    uint16_t get_DatabaseCount() const override;
    smart_ptr<I_DatabaseInfo> get_DatabaseInfo(uint16_t index) override;
    smart_ptr<I_DatabaseInfo> get_DatabaseInfo(const String& name) override;
    void AddUser(const UChar* name, const UChar* password, bool flag) override;
    void AddUser(const String& name, const String& password, bool flag) override;
    void RemoveUser(const UChar* name) override;
    void RemoveUser(const String& name) override;
    void ChangeUserPassword(const UChar* name, const UChar* password) override;
    void ChangeUserPassword(const String& name, const String& password) override;
    uint32_t get_UserCount() const override;
    void get_UserEntry(uint32_t index, UserEntry& entry) const override;
    void CancelConnection(uint32_t connection) override;
    void Restart(EShutdownType kind, uint32_t value) override;
    bool Shutdown(EShutdownType kind, uint32_t value) override;
    void Refresh() override;
};

} // namespace zsql
} // namespace qmx
