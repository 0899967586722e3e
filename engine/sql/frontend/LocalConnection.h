// qmx::zsql::LocalConnection: the engine's process-wide SQL connection. It answers
// the connection interfaces that the client library implements over the network, so
// code written against a connection runs in the local engine too. Its one piece of
// state is the active database, the SQL database its SQL requests run against: each
// batch makes its own database the active one, USE replaces it, and a database that
// is destroyed takes itself out. Everything network-related answers as a connection
// that was never opened.
//
// Interface table: 302 I_Connection, 1906 I_SqlConnection, 1956 I_SqlConnectionEx,
// 608 I_ForeignPlugin; one reference count for every side.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/ForeignPlugin.h"
#include "base/object/I_Connection.h"
#include "base/object/InterfaceIds.h"
#include "base/object/noncopyable.h"

namespace qmx
{
namespace zsql
{

// The engine's side of a connection: what the SQL database tells it.
class I_SqlConnectionEx : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_SqlConnectionEx;

    // The database goes: when it is the active one there is no active database.
    virtual void OnDatabaseDestroy(I_SqlDatabase* database) = 0;
};

class LocalConnection : public I_Connection,
                        public I_SqlConnection,
                        public I_SqlConnectionEx,
                        public ForeignPlugin_imp,
                        public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    LocalConnection() = default;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_Connection: a connection that is never open ----
    uint32_t Open() override { return 0; }
    void Close(bool) override {}
    void UseSSL() override {}
    bool get_IsSingleByte() const override { return false; }
    smart_ptr<I_IStream> get_IStream() override;
    smart_ptr<I_OStream> get_OStream() override;
    bool get_IsConnected() override { return false; }
    String get_HostName() const override;
    String get_UserName() const override;
    String get_Password() const override;
    uint16_t get_Port() const override { return 0; }
    uint32_t get_ID() const override { return 0; }
    uint32_t get_ResponseTimeout() const override { return 0; }
    void put_ResponseTimeout(uint32_t) override {}
    void HandleError(bool, I_PacketRcv*, bool) override {}
    uint32_t VerifyResponse(I_PacketRcv&, bool, uint32_t) const override { return 0; }
    String get_ErrorDescription() const override;
    String get_FinalMessage() const override;
    EStateVariableValue get_StateVariable(EStateVariable) const override;
    void put_StateVariable(EStateVariable, EStateVariableValue) override {}
    StubRegistry<uint32_t, I_Connectable*>* get_ClientStubRegistry() override { return nullptr; }
    smart_ptr<I_Compressor> get_Compressor() override;

    // ---- I_SqlConnection ----
    // The active database's operation and its answer; without one null, or 0.
    smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<ValueList> values) override;
    uint32_t SqlExecute(const String& query, smart_ptr<ValueList> values) override;
    smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<ValueList> values) override;
    // Kept without a reference.
    void put_ActiveDatabase(smart_ptr<I_SqlDatabase> database) override;
    smart_ptr<I_SqlDatabase> get_ActiveDatabase() override;

    // ---- I_SqlConnectionEx ----
    void OnDatabaseDestroy(I_SqlDatabase* database) override;

private:
    I_SqlDatabase* mActiveDatabase = nullptr;
};

// The process's local connection, made on the first call and kept until the process
// ends; with a new reference.
smart_ptr<I_SqlConnection> GetLocalConnection();

} // namespace zsql
} // namespace qmx
