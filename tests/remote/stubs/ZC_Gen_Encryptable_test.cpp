/*
 * Tests how the client stub for encryption calls puts keys and child objects into requests, how it
 * passes server errors on, and how it cleans up memory that held a key. Each case attaches a proxy
 * to its own session, queues the answers, makes the call and inspects the recorded request. The
 * last test also watches freed memory blocks, so its order of clearing, calling and counting
 * matters.
 */
#include "remote/stubs/ZC_Gen_Encryptable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/object/EncryptionKey.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/FieldStubProxies.h"
#include "tests/remote/support/FreedSecretBlocks.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::EncryptableProxy;
using test::Hex;
using test::ReplyWriter;
using test::StubSession;

// Wraps raw bytes as a key. The length is passed separately, so zero bytes inside a key are kept.
smart_ptr<EncryptionKey> Key(const Bytes& bytes)
{
    return smart_ptr<EncryptionKey>(new EncryptionKey(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Sessions are created inside the tests and not here, because the table-driven tests need a new
// one for each case.
class EncryptableStubTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    test::Watchdog mWatchdog{"EncryptableStubTest"};
};

// A key is sent as a four-byte length and its bytes, and a null key as length zero. Changing from
// no key to 6B31 therefore gives 00000000, then 00000002 6B31. Length and bytes together count as
// one parameter, which is why that request has a count of 2.
TEST_F(EncryptableStubTest, KeysTravelAsLengthAndBytesTheOldKeyFirst)
{
    struct
    {
        const char* name;
        std::function<void(EncryptableProxy&)> call;
        uint32_t command;
        uint16_t count;
        Bytes parameters;
    } cases[] = {
        {"null key", [](EncryptableProxy& p) { p.UseEncryptionKey(nullptr); }, 0xA50E56AA, 1, Hex("00000000")},
        {"key change from none", [](EncryptableProxy& p) { p.ChangeEncryptionKey(nullptr, Key(Hex("6B31"))); },
         0x6BBD54CC, 2, Hex("00000000 00000002 6B31")},
        {"structure key change",
         [](EncryptableProxy& p) { p.ChangeStructureEncryptionKey(Key(Hex("01")), Key(Hex("0203"))); }, 0x2F863894, 2,
         Hex("00000001 01 00000002 0203")},
        {"encrypt", [](EncryptableProxy& p) { p.Encrypt(Key(Hex("AA"))); }, 0xD89FE4DA, 1, Hex("00000001 AA")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        auto proxy = test::Attach<EncryptableProxy>(session);
        session.server->QueueReply(ReplyWriter().Packet());
        c.call(*proxy);
        const auto requests = session.CallRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(c.command, requests[0].command);
        EXPECT_EQ(c.count, requests[0].count);
        EXPECT_EQ(c.parameters, requests[0].parameters);
    }
}

// A child is identified by its remote id, here 0x41. The returned number is handed through
// unchanged, so 0 is an ordinary result and not a sign of failure.
TEST_F(EncryptableStubTest, ChildrenGoAsTheRemoteIdOfTheirEncryptablePartAndTheCountComesBackAsItIs)
{
    StubSession session;
    auto proxy = test::Attach<EncryptableProxy>(session);
    auto child = test::Attach<EncryptableProxy>(session, 0x41);
    session.server->QueueReply(ReplyWriter().U32(0).Packet());
    session.server->QueueReply(ReplyWriter().U32(5).Packet());
    EXPECT_EQ(0u, proxy->RegisterChildObject(child.get()));
    EXPECT_EQ(5u, proxy->UnRegisterChildObject(child.get()));
    const auto requests = session.CallRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0x9A52EFC1u, requests[0].command);
    EXPECT_EQ(Hex("00000041"), requests[0].parameters);
    EXPECT_EQ(0xE9B146E6u, requests[1].command);
}

// The client does not judge the key itself. The server's code arrives in the exception, and its
// text stays readable on the connection afterwards.
TEST_F(EncryptableStubTest, AKeyThatDoesNotFitIsTheServersError)
{
    StubSession session;
    auto proxy = test::Attach<EncryptableProxy>(session);
    session.server->QueueReply(test::ErrorReply(0x5A501, "wrong key"));
    try
    {
        proxy->VerifyEncryptionKey(Key(Hex("0102")));
        ADD_FAILURE() << "no exception";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(0x5A501u, error.get_ErrorCode());
    }
    EXPECT_EQ(String("wrong key"), session.connection->get_ErrorDescription());
}

// Key bytes must not remain in freed memory, including the buffers left behind when a request
// grows. The block counts are exact, so a new copy of the key on the way out shows up here even if
// it is wiped.
TEST_F(EncryptableStubTest, EveryCopyOfAKeyRequestIsWipedBeforeItIsFreed)
{
    test::FreedSecretBlocks freed;
    struct
    {
        const char* name;
        size_t keyLength;
        // Blocks: the request buffer; a long key adds the block the buffer grew out
        // of and the envelope.
        size_t blocks;
    } cases[] = {{"short key", 16, 1}, {"long key", 3000, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        auto proxy = test::Attach<EncryptableProxy>(session);
        // Drops whatever was recorded while the session was set up, so that the count covers just
        // the key request.
        freed.Clear();
        session.server->QueueReply(ReplyWriter().Packet());
        session.server->QueueReply(ReplyWriter().Bool(true).Packet());
        const Bytes key(c.keyLength, 0x5C);
        proxy->UseEncryptionKey(Key(key));
        // Expects 1 block for the 16-byte key and 3 for the 3000-byte key.
        EXPECT_EQ(c.blocks, freed.get_Count());
        EXPECT_TRUE(freed.get_AllWiped());
        // A request without a key keeps the ordinary path.
        EXPECT_TRUE(proxy->get_IsEncrypted());
        // The count must not move: get_IsEncrypted carries no key, so its buffers are not treated
        // as secret.
        EXPECT_EQ(c.blocks, freed.get_Count());
        // The server still receives the key in its form.
        const auto requests = session.CallRequests();
        ASSERT_EQ(2u, requests.size());
        // Of the two lengths only 3000 is above 1000, so the long key must arrive enveloped and
        // the short one plain.
        EXPECT_EQ(c.keyLength > 1000, requests[0].enveloped);
        // Four length bytes come before the key, giving 20 bytes for the short key and 3004 for
        // the long one. The comparison below skips those four.
        EXPECT_EQ(4 + c.keyLength, requests[0].parameters.size());
        EXPECT_TRUE(std::equal(key.begin(), key.end(), requests[0].parameters.begin() + 4));
    }
}

} // namespace
} // namespace qmx
