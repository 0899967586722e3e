/*
 * Drives field proxies against a stub server to pin down how they share an identity, enter and
 * leave the connection's stub registry, and behave on diagnosis and destruction. Answers are
 * queued before the call that consumes them; afterwards the tests compare the recorded requests,
 * the registry and the files in a scratch folder. The registry belongs to the connection, so
 * proxies made in one test see each other's entries. Proxies are reference counted, and setting a
 * smart pointer to null is how most tests run a destructor at a chosen moment.
 */
#include "remote/fields/ZC_Field_imp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/fields/ZC_FixedWidthPolicies.h"
#include "remote/fields/ZC_ZField.h"
#include "remote/objects/StubRegistry.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::ServerAnswer;
using test::StubSession;

using LongField = ZC_ZField<ZC_Long_BufferedPolicy>;

// A proxy over a policy with three stub parts (field, encryptable, approximate).
class ApproximateField final : public ZC_Field_imp<ZC_Float_BufferedPolicy>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ApproximateField(uint32_t id, smart_ptr<I_Connection> connection) : ZC_Field_imp(id, std::move(connection)) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Static, because the caller gets a bare pointer that must stay valid after the return.
        static const INTERFACE_ITEM table[] = {{0, 0}};
        return table;
    }

    // The cast to a named stub base selects which I_Connectable subobject comes back, so a test
    // can address one part at a time.
    I_Connectable& FieldPart() { return static_cast<ZC_Gen_Field&>(*this); }
    I_Connectable& EncryptablePart() { return static_cast<ZC_Gen_Encryptable&>(*this); }
    I_Connectable& ApproximatePart() { return static_cast<ZC_Gen_FldApproximate&>(*this); }
};

I_Connectable* RegisteredPart(LongField& field)
{
    // Registry entries are compared by address, so this has to yield the same subobject that the
    // proxy registers, not just some base of the field.
    return static_cast<I_Connectable*>(field.QueryInterface(IID_I_Connectable));
}

class FieldLayerTest : public ::testing::Test
{
protected:
    // Runs after the members below are constructed, and so after the session exists, but before
    // the test body makes its first proxy.
    void SetUp() override { internal::RegisterStandardValues(); }

    smart_ptr<I_Connection> Connection() const { return smart_ptr<I_Connection>(mSession.connection.get()); }
    ClientStubRegistry& Registry() const { return *GetClientStubRegistry(*mSession.connection); }
    // Construction has a side effect the tests build on: a nonzero id is entered in the registry
    // unless that id is already taken.
    smart_ptr<LongField> Field(uint32_t id) const { return smart_ptr<LongField>(new LongField(id, Connection())); }

    smart_ptr<I_Location> At(const char* name) const
    {
        // Naming a location does not create its file; the refused diagnosis below relies on that
        // when it expects no file.
        return smart_ptr<I_Location>(CreateDiskLocation((mFolder.get_Path() + "/" + name).c_str()));
    }
    bool Exists(const char* name) const { return std::ifstream(mFolder.get_Path() + "/" + name).good(); }
    std::string Read(const char* name) const { return mFolder.ReadFile(name); }
    void Write(const char* name, const std::string& bytes) const { mFolder.WriteFile(name, bytes); }

    // Members are constructed in this order and destroyed in reverse, so the services are in place
    // before the session starts and remain until it has ended.
    test::StubTestServices mServices;
    StubSession mSession;
    test::ScratchFolder mFolder{"zk_field_layer_"};
    test::Watchdog mWatchdog{"FieldLayerTest"};
};

TEST_F(FieldLayerTest, AnIdentityChangeThroughAnyStubPartReachesEveryStubPart)
{
    smart_ptr<ApproximateField> field(new ApproximateField(5, Connection()));
    std::vector<I_Connectable*> parts = {&field->FieldPart(), &field->EncryptablePart(), &field->ApproximatePart()};
    for (I_Connectable* part : parts)
    {
        EXPECT_EQ(5u, part->get_RemoteID());
        EXPECT_EQ(Connection(), part->get_Connection());
    }
    // A fresh id for each round: the field part sets 7, the encryptable part 8 and the approximate
    // part 9. A part that missed a change would still show the previous number.
    uint32_t id = 7;
    for (I_Connectable* through : parts)
    {
        through->put_RemoteID(id);
        for (I_Connectable* part : parts)
            EXPECT_EQ(id, part->get_RemoteID());
        ++id;
    }

    // This test does not call Open on the second connection; it serves only as a different address
    // to compare.
    smart_ptr<ZC_Connection> other(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"), nullptr,
                                                     mSession.server->get_Port(), 5, nullptr));
    field->EncryptablePart().put_Connection(smart_ptr<I_Connection>(other.get()));
    for (I_Connectable* part : parts)
        EXPECT_EQ(static_cast<I_Connection*>(other.get()), part->get_Connection().get());
}

TEST_F(FieldLayerTest, ConstructionWithoutAConnectionIsRefusedAndRegistersNothing)
{
    const size_t before = Registry().size();
    try
    {
        // When a constructor throws, the object's own destructor does not run, so nothing would
        // later take out an entry made before the check for the connection.
        LongField field(12, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
    }
    EXPECT_EQ(before, Registry().size());
    EXPECT_EQ(nullptr, Registry().Find(12));
}

TEST_F(FieldLayerTest, DestructionTakesOutOnlyTheProxysOwnEntry)
{
    // A proxy for 12 is found under 12 by its field stub's connectable; a second
    // one for 12 leaves the first registered, and destroying it keeps that entry.
    smart_ptr<LongField> first = Field(12);
    EXPECT_EQ(RegisteredPart(*first), Registry().Find(12));
    EXPECT_EQ(static_cast<I_Connectable*>(static_cast<ZC_Gen_Field*>(first.get())), Registry().Find(12));
    // The registry keeps the first proxy for an id. The second one therefore lives without an
    // entry, and its destructor must compare the entry with itself rather than erase by id.
    smart_ptr<LongField> second = Field(12);
    EXPECT_EQ(RegisteredPart(*first), Registry().Find(12));
    second = nullptr;
    EXPECT_EQ(RegisteredPart(*first), Registry().Find(12));

    // Remote id 0 is never entered.
    const size_t before = Registry().size();
    smart_ptr<LongField> local = Field(0);
    EXPECT_EQ(before, Registry().size());
    // The destructor must also cope with a proxy that was not entered, leaving the size unchanged.
    local = nullptr;
    EXPECT_EQ(before, Registry().size());

    // After the last Release, 12 is absent.
    first = nullptr;
    EXPECT_EQ(nullptr, Registry().Find(12));

    // An id changed after registration: the entry of the old id goes with the proxy.
    smart_ptr<LongField> moved = Field(13);
    moved->put_RemoteID(14);
    moved = nullptr;
    EXPECT_EQ(nullptr, Registry().Find(13));
    EXPECT_EQ(nullptr, Registry().Find(14));
}

TEST_F(FieldLayerTest, AProxyOutlivingItsRegistryLeavesTheNewOnesEntriesAlone)
{
    smart_ptr<LongField> old12 = Field(12);
    smart_ptr<LongField> old20 = Field(20);
    // Closing empties the registry while old12 and old20 are still alive and still carry their
    // ids.
    mSession.connection->Close(false);
    EXPECT_TRUE(Registry().empty());
    // Destroys a proxy while the registry is empty, so its entry is already gone.
    old20 = nullptr;

    mSession.connection->Open();
    // Takes the id that old12 still carries, on the same connection object. Removing by id when
    // old12 dies would delete this entry; new30 is a bystander that must survive too.
    smart_ptr<LongField> new12 = Field(12);
    smart_ptr<LongField> new30 = Field(30);
    ASSERT_EQ(RegisteredPart(*new12), Registry().Find(12));
    old12 = nullptr;
    EXPECT_EQ(RegisteredPart(*new12), Registry().Find(12));
    EXPECT_EQ(RegisteredPart(*new30), Registry().Find(30));
}

struct DiagnoseCase
{
    const char* name;
    // Zero means that the server has no object for the field: Diagnose answers false and sends
    // nothing.
    uint32_t remoteID;
    // Null: no location.
    const char* location;
    int32_t level;
    // Empty: nothing is answered (the request must not go out).
    std::vector<ServerAnswer> answers;
    bool result;
    // The parameters expected; empty when no request goes out.
    Bytes parameters;
    // The report file after the call; null: no file.
    const char* file;
};

TEST_F(FieldLayerTest, DiagnoseIntoALocationSendsTheLevelAndStoresTheReportAnswered)
{
    // The expected bytes are the level in two bytes, high byte first, then 01 if a location was
    // given or 00 if not. For example, 65538 is 0x10002, whose low 16 bits go out as 0002. The
    // answer holds the result and, with a location, the report. An empty report still creates a
    // file, so "" and null differ in the last column.
    const DiagnoseCase cases[] = {
        {"no location", 12, nullptr, 2, {{ReplyWriter().Bool(true).Packet()}}, true, Hex("0002 00"), nullptr},
        {"level cut to 16 bits",
         12,
         nullptr,
         65538,
         {{ReplyWriter().Bool(false).Packet()}},
         false,
         Hex("0002 00"),
         nullptr},
        {"empty report", 12, "empty", 1, {{ReplyWriter().Bool(true).File({}).Packet()}}, true, Hex("0001 01"), ""},
        {"three bytes",
         12,
         "three",
         3,
         {{ReplyWriter().Bool(false).File(Hex("616263")).Packet()}},
         false,
         Hex("0003 01"),
         "abc"},
        {"error answer",
         12,
         "refused",
         1,
         {{test::ErrorReply(0x42513, "cannot diagnose")}},
         false,
         Hex("0001 01"),
         nullptr},
        {"no server object", 0, "local", 1, {}, false, {}, nullptr},
    };
    for (const DiagnoseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<LongField> field = Field(c.remoteID);
        for (const ServerAnswer& answer : c.answers)
            mSession.server->QueueReply(answer);
        // Requests accumulate over the cases, so the check is on growth from this count.
        const size_t sent = mSession.CallRequests().size();
        const smart_ptr<I_Location> location = c.location ? At(c.location) : nullptr;

        EXPECT_EQ(c.result, field->Diagnose(location, static_cast<EVerboseLevel>(c.level)));

        const std::vector<test::ServerRequest> requests = mSession.CallRequests();
        if (c.parameters.empty())
        {
            EXPECT_EQ(sent, requests.size());
        }
        else
        {
            // Asserted, because back() on an empty list would be undefined.
            ASSERT_EQ(sent + 1, requests.size());
            EXPECT_EQ(0x4DE7C27Cu, requests.back().command);
            EXPECT_EQ(c.remoteID, requests.back().remoteID);
            EXPECT_EQ(0x300, requests.back().version);
            EXPECT_EQ(2, requests.back().count);
            EXPECT_EQ(c.parameters, requests.back().parameters);
        }
        if (c.location)
        {
            EXPECT_EQ(c.file != nullptr, Exists(c.location));
            if (c.file)
            {
                EXPECT_EQ(c.file, Read(c.location));
            }
        }
    }
    // The error answer was recorded instead of thrown, and the local case that follows it in the
    // table left the code in place.
    EXPECT_EQ(0x42513u, GetLastClientError());
}

TEST_F(FieldLayerTest, ADiagnoseThatFailsInTransitLeavesTheLocationAsItWas)
{
    // Unlike an error answer, these failures surface as exceptions. The first report claims 4096
    // bytes but its packet holds two.
    const struct
    {
        const char* name;
        ServerAnswer answer;
        uint32_t code;
    } cases[] = {
        {"report longer than its packet", {ReplyWriter().Bool(true).FileClaiming(4096, Hex("6162")).Packet()}, 0x82515},
        // The stream's error when the socket ends before the answer.
        {"dropped socket", {ReplyWriter().Bool(true).Packet(), 0}, 0x60508},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An earlier case may have cost the connection, and the next proxy and its call need an
        // open one.
        if (!mSession.connection->get_IsConnected())
            mSession.connection->Open();
        smart_ptr<LongField> field = Field(12);
        // Existing content makes a partly written or emptied file visible.
        Write("report", "old");
        mSession.server->QueueReply(c.answer);
        try
        {
            field->Diagnose(At("report"), kVerbose_Low);
            ADD_FAILURE() << "no exception";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
        }
        EXPECT_EQ("old", Read("report"));
        // Nothing with a name beginning like the report's plus a dot may be left beside it, such
        // as a half-received copy.
        EXPECT_EQ("", mFolder.FindFile("report."));
    }
}

TEST_F(FieldLayerTest, TheLocalOperationsSendNothingAndChangeNothing)
{
    smart_ptr<LongField> field = Field(12);
    field->Init(nullptr, false);
    field->PutName(String("amount"));
    smart_ptr<LongField> other = Field(13);
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream);
    // Counted after the setup, so that only the three calls below are measured.
    const size_t sent = mSession.CallRequests().size();

    // The stream overload answers false and writes nothing, unlike the one that takes a location.
    EXPECT_FALSE(field->Diagnose(smart_ptr<I_OStream>(stream.get()), kVerbose_High));
    field->InitCloned(smart_ptr<const I_Field>(other.get()), nullptr);
    // The source has id 13 and no name, so a copied identity or name would show in the checks
    // below.
    field->Assign(*other);

    EXPECT_TRUE(stream->get_Bytes().empty());
    EXPECT_EQ(sent, mSession.CallRequests().size());
    EXPECT_EQ(String("amount"), field->get_Name());
    EXPECT_EQ(12u, field->ZC_Gen_Field::get_RemoteID());
    EXPECT_FALSE(field->get_IsDirty());
}

// What the host's finalize callback saw.
struct Host
{
    void* variable = nullptr;
    int calls = 0;
    I_ForeignPlugin* seen = nullptr;
    // Starts as true so that a callback that never ran cannot satisfy the later check for false.
    bool registeredDuringFinalize = true;
    ClientStubRegistry* registry = nullptr;
    bool fail = false;
};

// Reaches the host through the slot's Xtra pointer and records everything before it may throw, so
// both runs leave the same evidence.
void Finalize(I_ForeignPlugin* plugin)
{
    Host* host = static_cast<Host*>(plugin->get_Xtra());
    ++host->calls;
    host->seen = plugin;
    host->registeredDuringFinalize = host->registry->Find(12) != nullptr;
    if (host->fail)
        throw std::runtime_error("the host's finalizer failed");
}

TEST_F(FieldLayerTest, DestructionFinalizesThePlugInSlotOnceAfterLeavingTheRegistry)
{
    for (bool fail : {false, true})
    {
        SCOPED_TRACE(fail ? "callback throws" : "callback returns");
        Host host;
        host.registry = &Registry();
        host.fail = fail;
        // Counted by hand, since the test needs the number Release returns. The count starts at
        // zero, so one AddRef makes the next Release the last.
        LongField* field = new LongField(12, Connection());
        field->AddRef();
        I_ForeignPlugin* slot = field;
        host.variable = field;
        slot->put_Xtra(&host);
        // Destruction must write null through this pointer, so that the host's variable does not
        // keep a dead address.
        slot->put_BackRef(&host.variable);
        slot->put_Finalize(Finalize);
        ASSERT_NE(nullptr, Registry().Find(12));

        // An exception from the callback must not get out of here. Afterwards slot is dangling and
        // is used only as an address to compare.
        EXPECT_EQ(0, field->Release());

        EXPECT_EQ(nullptr, host.variable);
        EXPECT_EQ(1, host.calls);
        EXPECT_EQ(slot, host.seen);
        EXPECT_FALSE(host.registeredDuringFinalize);
        EXPECT_EQ(nullptr, Registry().Find(12));
    }

    // A slot with nothing set finalizes silently.
    LongField* bare = new LongField(12, Connection());
    bare->AddRef();
    EXPECT_EQ(0, bare->Release());
    EXPECT_EQ(nullptr, Registry().Find(12));
}

} // namespace
} // namespace qmx
