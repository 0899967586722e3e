// The readers of a connection's first answers: the version probe's (a string,
// "3.0", "3.5.2" or another version), the login's (79, or 69 with i32 code and
// message, the error answer that every call reads the same way), then a ping's
// and the newer version probe's (the answer's header version).
//
// Input layout: the bytes a server sends after the connection id, as the answers
// in that order; plain passwords are allowed, so a "3.0" server gets the login.
// The receive limit is 1 MiB.
#include <vector>

#include "base/errors/xException.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/packets/Packet.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

using qmx::smart_ptr;

void ReadLoginAnswers(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    qmx::put_ReceiveLimit(1u << 20);
    const smart_ptr<qmx::ZC_Connection> connection =
        qmx::fuzz::ScriptedConnection(qmx::fuzz::Bytes(data, data + size));
    try
    {
        connection->Open();
        connection->get_IsConnected();
        qmx::GetHighestSupportedProtocol_AvailSince353(*connection);
    }
    catch (const qmx::xException&)
    {
    }
    connection->Close(false);
}

// The answers of the engine-backed test server for each version it can name, a
// refused login, and a newer server's probe answer.
std::vector<qmx::fuzz::Bytes> Answers()
{
    qmx::fuzz::InitializeEngine();
    using qmx::PacketSnd;
    using qmx::fuzz::Answer;
    std::vector<qmx::fuzz::Bytes> seeds;
    const qmx::fuzz::Bytes ok = Answer([](PacketSnd&) {});
    for (const char* version : {"3.0", "3.1", "3.5.2"})
    {
        const qmx::fuzz::Bytes probe = Answer([&](PacketSnd& answer) { answer.put_StringParam(version, -1); });
        seeds.push_back(qmx::fuzz::Script({probe, ok, ok, Answer([](PacketSnd&) {}, 79, 0x352)}));
        seeds.push_back(qmx::fuzz::Script({probe, Answer(
                                                      [](PacketSnd& answer)
                                                      {
                                                          answer.put_LongParam(0x82503);
                                                          answer.put_StringParam("Invalid login.", -1);
                                                      },
                                                      69)}));
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(login_answers, ReadLoginAnswers, Answers)
