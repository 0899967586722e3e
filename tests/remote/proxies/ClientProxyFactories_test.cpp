/*
 * Creates proxies through the client factories against a stub session and follows them through the
 * connection's registry. An index style proxy can be found by its remote id as long as it is
 * referenced, while two other factories return nothing and leave the session without calls.
 */
#include "remote/proxies/ClientProxyFactories.h"

#include <gtest/gtest.h>

#include "base/object/I_Connectable.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

TEST(ClientProxyFactoriesTest, AnIndexStyleProxyIsRegisteredWithoutTrafficAndTheEmptyKindsMakeNothing)
{
    test::StubTestServices services;
    test::Watchdog watchdog{"ClientProxyFactoriesTest"};
    test::StubSession session;
    const smart_ptr<I_Connection> connection(session.connection.get());
    ClientStubRegistry* registry = GetClientStubRegistry(*connection);

    smart_ptr<I_IndexStyle> style = IndexStyle_CreateInstance(0x31, connection);
    ASSERT_TRUE(style);
    // The result holds the one reference.
    EXPECT_EQ(2, style->AddRef());
    style->Release();
    const auto* connectable = static_cast<I_Connectable*>(style->QueryInterface(IID_I_Connectable));
    ASSERT_NE(nullptr, connectable);
    EXPECT_EQ(0x31u, connectable->get_RemoteID());
    EXPECT_EQ(connectable, registry->Find(0x31));
    EXPECT_TRUE(session.CallRequests().empty());

    EXPECT_FALSE(Localyzable_CreateInstance(0x32, connection));
    EXPECT_FALSE(QueryResult_CreateInstance(0x33, connection));
    EXPECT_EQ(nullptr, registry->Find(0x32));

    // Neither the registry nor the raw connectable pointer keeps the proxy alive, so connectable
    // must not be used from here on.
    style = nullptr;
    EXPECT_EQ(nullptr, registry->Find(0x31));
}

} // namespace
} // namespace qmx
