// The readers of the answers that proxies and stubs take: plain results (a
// string, numbers, a location), object results (a u32 remote id, then for a new
// table its structure and first page, for a link its i16 kind) and the server
// administration's answers (a database's info, a user entry). The calls of a
// database proxy (remote id 7) and of a server proxy go out one after another,
// each reading the next answer, as long as the connection stays open.
//
// Input layout: the answers as they arrive after the login on a connection to a
// "3.5.2" server: the answer to the server proxy's ping, then one for each call
// in the order of kCalls below (a table's or
// an index style's answers follow the one that named it). The receive limit is
// 1 MiB.
#include <functional>
#include <vector>

#include "base/errors/UserEntry.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ZC_Database.h"
#include "remote/proxies/ZC_Server.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

using qmx::smart_ptr;

struct Proxies
{
    qmx::ZC_Database& database;
    qmx::zsql::ZC_Server& server;
};

const std::function<void(Proxies&)> kCalls[] = {
    [](Proxies& p) { p.database.get_Name(); },
    [](Proxies& p) { p.database.get_TableCount(); },
    [](Proxies& p) { p.database.get_Location(); },
    [](Proxies& p) { p.database.get_Table(uint32_t(1)); },
    [](Proxies& p) { p.database.get_Table(qmx::String("t")); },
    [](Proxies& p) { p.database.get_Link(uint32_t(1)); },
    [](Proxies& p) { p.database.get_IndexStyle(uint32_t(1)); },
    [](Proxies& p) { p.database.get_DateFormat(); },
    [](Proxies& p) { p.server.get_ConnectionCount(); },
    [](Proxies& p) { p.server.get_DatabaseInfo(uint16_t(0)); },
    [](Proxies& p)
    {
        qmx::zsql::UserEntry entry;
        p.server.get_UserEntry(0, entry);
    },
};

void ReadObjectAnswers(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    qmx::put_ReceiveLimit(1u << 20);
    const smart_ptr<qmx::ZC_Connection> connection =
        qmx::fuzz::LoggedInConnection(qmx::fuzz::Bytes(data, data + size));
    if (!connection)
        return;
    {
        smart_ptr<qmx::ZC_Database> database(new qmx::ZC_Database);
        database->put_RemoteID(7);
        database->put_Connection(connection.get());
        smart_ptr<qmx::zsql::ZC_Server> server;
        try
        {
            // The server proxy pings the connection first.
            server = new qmx::zsql::ZC_Server(connection.get());
        }
        catch (const qmx::xException&)
        {
            connection->Close(false);
            return;
        }
        Proxies proxies{*database, *server};
        for (const auto& call : kCalls)
        {
            if (connection->get_ID() == 0)
                break;
            try
            {
                call(proxies);
            }
            catch (const qmx::xException&)
            {
            }
        }
    }
    connection->Close(false);
}

// Each call's answer in the engine-backed test server's forms: no table, link or
// index style (id 0), and a table named by id with an empty structure.
std::vector<qmx::fuzz::Bytes> Answers()
{
    qmx::fuzz::InitializeEngine();
    using qmx::PacketSnd;
    using qmx::fuzz::Answer;
    const auto u32 = [](uint32_t value) { return Answer([=](PacketSnd& answer) { answer.put_ULongParam(value); }); };
    const qmx::fuzz::Bytes structure = Answer(
        [](PacketSnd& answer)
        {
            answer.put_UShortParam(0);
            answer.put_UShortParam(0);
            answer.put_ULongParam(0);
        },
        9);
    const qmx::fuzz::Bytes name = Answer([](PacketSnd& answer) { answer.put_StringParam("shop", -1); });
    const qmx::fuzz::Bytes location = Answer([](PacketSnd& answer) { answer.put_StringParam("/srv/shop.zdb", -1); });
    const qmx::fuzz::Bytes link = Answer(
        [](PacketSnd& answer)
        {
            answer.put_ULongParam(0x300);
            answer.put_ShortParam(3);
        });
    const qmx::fuzz::Bytes info = Answer(
        [](PacketSnd& answer)
        {
            answer.put_BoolParam(true);
            answer.put_StringParam("sales", -1);
        });
    const qmx::fuzz::Bytes user = Answer(
        [](PacketSnd& answer)
        {
            answer.put_BoolParam(true);
            answer.put_StringParam("anna", -1);
            answer.put_BoolParam(true);
        });
    const qmx::fuzz::Bytes format = Answer([](PacketSnd& answer) { answer.put_ShortParam(3); });
    const qmx::fuzz::Bytes ping = Answer([](PacketSnd&) {});
    return {qmx::fuzz::Script({ping, name, u32(2), location, u32(0), u32(0), u32(0), u32(0), format, u32(1), info, user}),
            qmx::fuzz::Script({ping, name, u32(1), location, u32(0x40), structure, u32(0x40), link, u32(0), format, u32(3),
                               info, user})};
}

} // namespace

ZK_FUZZ_HARNESS(object_answers, ReadObjectAnswers, Answers)
