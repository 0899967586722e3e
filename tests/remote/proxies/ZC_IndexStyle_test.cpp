/*
 * Exercises the client side of an index style: its property container, its interface table and the
 * clean-up when the last reference goes. Properties and interface look-ups are answered on the
 * proxy itself, so just the last test needs a session, and there it serves for the registry while
 * no request may be sent. That test counts references by hand, because the order of the steps
 * around the final Release is what it checks.
 */
#include "remote/proxies/ZC_IndexStyle.h"

#include <gtest/gtest.h>

#include "base/io/Factories.h"
#include "remote/connection/ProtocolVersion.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace
{

// The proxy as the index-style factory makes it. The stub's four remote calls are
// not what these tests look at.
class IndexStyleProxy final : public ZC_IndexStyle
{
public:
    // A call to one of these four reports the method by name, so an unplanned remote call shows at
    // once.
    uint32_t get_ID() const override { test::UnexpectedCall("IndexStyleProxy::get_ID"); }
    const String& get_Name() const override { test::UnexpectedCall("IndexStyleProxy::get_Name"); }
    bool get_IsTemporary() const override { test::UnexpectedCall("IndexStyleProxy::get_IsTemporary"); }
    void put_Name(const String&) override { test::UnexpectedCall("IndexStyleProxy::put_Name"); }
};

class IndexStyleProxyTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(IndexStyleProxyTest, PropertiesStayOnTheProxyTheyWereAddedTo)
{
    const smart_ptr<IndexStyleProxy> first(new IndexStyleProxy());
    const smart_ptr<IndexStyleProxy> second(new IndexStyleProxy());
    // Stored as "Collation", found as "collation" and removed as "COLLATION": names are matched
    // without regard to case. The second proxy shows that the container belongs to one object.
    first->Add(smart_ptr<I_Property>(CreateProperty(kPropertyString, u"Collation")));
    EXPECT_EQ(1u, first->get_Count());
    EXPECT_NE(nullptr, first->get_Property(String(u"collation")));
    EXPECT_EQ(0u, second->get_Count());
    EXPECT_EQ(nullptr, second->get_Property(String(u"Collation")));
    first->Remove(u"COLLATION");
    EXPECT_EQ(0u, first->get_Count());
}

TEST_F(IndexStyleProxyTest, InterfaceTableAnswersTheThreeParts)
{
    const smart_ptr<IndexStyleProxy> style(new IndexStyleProxy());
    const IndexStyleProxy* p = style.get();
    EXPECT_EQ(static_cast<const I_Connectable*>(p), style->QueryInterface(IID_I_Connectable));
    // Id 1 is answered with the same part as IID_I_Connectable.
    EXPECT_EQ(static_cast<const I_Connectable*>(p), style->QueryInterface(1));
    EXPECT_EQ(static_cast<const I_IndexStyle*>(p), style->QueryInterface(IID_I_IndexStyle));
    EXPECT_EQ(static_cast<const I_PropertyContainer*>(p), style->QueryInterface(IID_I_PropertyContainer));
    EXPECT_EQ(nullptr, style->QueryInterface(IID_I_Localizable));
}

// A global because the finalize callback is a plain function without a context argument; the test
// sets it back to 0 first.
int gFinalized = 0;

void CountFinalize(I_ForeignPlugin*)
{
    ++gFinalized;
}

TEST_F(IndexStyleProxyTest, TheLastReleaseUnregistersFinalisesAndReleasesItsProperties)
{
    test::Watchdog watchdog("IndexStyleProxyTest");
    test::StubSession session;
    smart_ptr<I_Property> property(CreateProperty(kPropertyLong, u"Depth"));
    // Any address that is not null will do: the proxy is given the variable's address and must set
    // the variable to null when it dies.
    void* hostVariable = &session;
    gFinalized = 0;
    {
        // A plain pointer, since a smart one would add references of its own. A new object starts
        // at 0, which is why the first AddRef returns 1.
        IndexStyleProxy* style = new IndexStyleProxy();
        // The id comes before Register, because the registry finds the proxy under it.
        style->put_RemoteID(21);
        style->put_Connection(session.connection);
        session.Register(*style);
        style->Add(property);
        style->put_BackRef(&hostVariable);
        style->put_Finalize(CountFinalize);
        EXPECT_EQ(1, style->AddRef());
        EXPECT_EQ(2, style->AddRef());
        EXPECT_EQ(1, style->Release());
        EXPECT_NE(nullptr, GetClientStubRegistry(*session.connection)->Find(21));
        EXPECT_EQ(0, style->Release());
    }
    EXPECT_EQ(nullptr, GetClientStubRegistry(*session.connection)->Find(21));
    EXPECT_EQ(1, gFinalized);
    EXPECT_EQ(nullptr, hostVariable);
    // Only this test's reference is left.
    EXPECT_EQ(2, property->AddRef());
    // Takes back the AddRef above, whose result 2 was the test's own reference plus that one; a
    // reference still held by the container would have made it 3.
    property->Release();
    EXPECT_TRUE(session.CallRequests().empty());
}

} // namespace
} // namespace qmx
