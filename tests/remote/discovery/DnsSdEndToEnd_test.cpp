// Browsing and resolving against the real DNS-SD responder, through the system's
// DNS-SD library: the test runs itself a second time inside the namespace that
// dnssd_namespace.sh makes, where avahi-daemon publishes "Office" of type _zsrv._tcp.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "remote/discovery/Bonjour.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

bool InsideNamespace()
{
    const char* inside = std::getenv("ZK_DNSSD_INSIDE");
    return inside && std::string(inside) == "1";
}

TEST(DnsSdEndToEnd, BrowseAndResolveTheRealResponder)
{
    if (!InsideNamespace())
    {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(length, 0);
        self[length] = '\0';
        const std::string command = std::string(ZK_SOURCE_DIR "/tests/remote/discovery/dnssd_namespace.sh ") + self +
                                    " --gtest_filter=DnsSdEndToEnd.BrowseAndResolveTheRealResponder";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "no private network namespace with avahi-daemon on this machine (see the reason above)";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the run inside the namespace failed (its output is above)";
        return;
    }

    test::InstallTestServices();
    const smart_ptr<ServiceNames> found = FindServers("_zsrv._tcp", nullptr);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->get_Count(), 1u);
    const std::string name = found->get_ItemAt(1)->getBufferA("UTF-8");
    EXPECT_EQ(name, "Office._zsrv._tcp.local.");

    uint16_t port = 0;
    EXPECT_STREQ(ResolveBonjour(name.c_str(), port), "192.0.2.1");
    EXPECT_EQ(port, 15999);
    EXPECT_STREQ(gHostName, "zktest.local.");
}

} // namespace
} // namespace qmx
