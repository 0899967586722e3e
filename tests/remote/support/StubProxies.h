// Test-only final classes over the database, table and cursor stubs (reference
// count and interface table, as the client core's proxies will bring); proxy
// doubles of fields, links and index styles whose only client part is their
// remote id; a table factory; and the two checks that every stub class's tests
// run: the transcript of its methods and its error conventions.
//
// TableProxy's structure refresh is the table proxy's request: command 7, no
// parameters, answer 9 (the test server answers it and counts it).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/ZC_Gen_Cursor.h"
#include "remote/stubs/ZC_Gen_Database.h"
#include "remote/stubs/ZC_Gen_Table.h"
#include "tests/remote/support/StubSession.h"
#include "tests/support/FakeField.h"
#include "tests/support/FakeIndexStyle.h"
#include "tests/support/FakeLink.h"
#include "tests/support/TableStubs.h"

namespace qmx
{
namespace test
{

constexpr uint32_t kStructureRequest = 7;
constexpr uint32_t kStructureAnswer = 9;

class DatabaseProxy : public ZC_Gen_Database
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;
};

class TableProxy : public ZC_Gen_Table
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;
    // One structure exchange; an error answer throws.
    void RecvStructure() override;
};

// The cursor's table operations are not the cursor stub's: each is unexpected.
class CursorProxy : public TableStubs<zsql::ZC_Gen_Cursor>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;
};

// A field whose proxy part carries the remote id.
class FieldSpy : public FakeField, public ZC_Connectable_Imp
{
public:
    explicit FieldSpy(uint32_t id);

    int32_t AddRef() const override { return FakeField::AddRef(); }
    int32_t Release() const override { return FakeField::Release(); }
    void* QueryInterface(uint32_t id) const override;
};

// A link proxy double that counts its structure refreshes.
class LinkSpy : public FakeLink, public ZC_Connectable_Imp
{
public:
    explicit LinkSpy(uint32_t id);

    int32_t AddRef() const override { return FakeLink::AddRef(); }
    int32_t Release() const override { return FakeLink::Release(); }
    void* QueryInterface(uint32_t id) const override;
    bool get_IsStatic() const override { return false; }
    void RecvStructure() override { ++refreshes; }

    int refreshes = 0;
};

// A fixture's first member: the test services (strings need them) and a cleared
// last client error before the session members are made; the proxy factories
// are emptied when the fixture ends.
struct StubTestServices
{
    StubTestServices();
    ~StubTestServices();
};

// An index style whose proxy part carries the remote id.
class IndexStyleSpy : public FakeIndexStyle, public ZC_Connectable_Imp
{
public:
    explicit IndexStyleSpy(uint32_t id);

    int32_t AddRef() const override { return FakeIndexStyle::AddRef(); }
    int32_t Release() const override { return FakeIndexStyle::Release(); }
    void* QueryInterface(uint32_t id) const override;
};

// A new proxy of that class with the remote id on the session's connection.
template <class Proxy> smart_ptr<Proxy> MakeProxy(StubSession& session, uint32_t id = 7)
{
    smart_ptr<Proxy> proxy(new Proxy);
    proxy->put_RemoteID(id);
    proxy->put_Connection(session.connection.get());
    return proxy;
}

// One method of a stub class's transcript: called once with fixed arguments, it
// sends `command` (0: nothing, a local placeholder) with exactly `parameters`, and
// is answered 79 with `answer` as its parameter bytes.
struct TranscriptRow
{
    const char* method;
    std::function<void()> call;
    uint32_t command;
    Bytes parameters;
    Bytes answer;
};

// Runs the rows in order on the session (each request under remote id 7, version
// 0x300) and checks every request; also that no two rows share a command.
void CheckTranscript(StubSession& session, const std::vector<TranscriptRow>& rows);

// One method under an error answer (0x42513): a throwing one raises the engine's
// class of the answer's code (zsql::xSyntaxOrAccessSQLError); a no-throw one
// returns, and `call` answers whether the result is the method's default. Both
// leave the code in GetLastClientError.
struct ErrorConventionRow
{
    const char* method;
    bool throws;
    std::function<bool()> call;
};

void CheckErrorConventions(StubSession& session, const std::vector<ErrorConventionRow>& rows);

// Installs a table factory as the client core's: a new TableProxy, registered
// under its id, that has read its structure once. Counts the proxies it made.
void InstallTableFactory(int* made = nullptr);

} // namespace test
} // namespace qmx
