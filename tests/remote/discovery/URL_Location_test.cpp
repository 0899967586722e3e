/*
 * Checks that a URL location keeps its host, database name and port whichever form of
 * CreateLocation_URL made it. Locations are held in smart pointers and compared through their
 * getters, where path and database name read as the same text. The second test changes one through
 * its setters and then clones it, so the copy must show the changed values.
 */
#include "remote/discovery/URL_Location.h"

#include <gtest/gtest.h>

#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class URLLocationTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(URLLocationTest, EveryFormKeepsHostNameAndPort)
{
    const char16_t host16[] = u"db.example";
    const char16_t name16[] = u"shop";
    smart_ptr<URL_Location> made[] = {
        smart_ptr<URL_Location>(CreateLocation_URL(String("db.example"), String("shop"), 15432)),
        smart_ptr<URL_Location>(CreateLocation_URL("db.example", "shop", 15432)),
        smart_ptr<URL_Location>(CreateLocation_URL(reinterpret_cast<const UChar*>(host16),
                                                   reinterpret_cast<const UChar*>(name16), 15432)),
    };
    for (const smart_ptr<URL_Location>& location : made)
    {
        EXPECT_EQ(location->get_HostAddress(), String("db.example"));
        EXPECT_EQ(location->get_DbName(), String("shop"));
        EXPECT_EQ(*location->get_Path(), String("shop"));
        EXPECT_EQ(location->get_Port(), 15432);
        // True although host, name and port are set, so get_IsEmpty does not tell whether these
        // are filled.
        EXPECT_TRUE(location->get_IsEmpty());
        EXPECT_FALSE(location->get_IsUndefined());
    }
}

TEST_F(URLLocationTest, AnEmptyHostIsLocalhostAndTheLocationHasNoRelatives)
{
    smart_ptr<URL_Location> location(CreateLocation_URL(String(), String("shop"), 0));
    EXPECT_EQ(location->get_HostAddress(), String("localhost"));
    EXPECT_EQ(location->get_ChildLocation("x"), nullptr);
    EXPECT_EQ(location->get_ParentDirectory(), nullptr);
    location->put_Path(String("elsewhere"));
    location->put_DbName("stock");
    location->put_Port(15433);
    // Whatever put_Path was given, the path reads back the name set by the later put_DbName.
    EXPECT_EQ(*location->get_Path(), String("stock"));

    smart_ptr<URL_Location> copy(location->Clone());
    ASSERT_NE(copy, nullptr);
    // The clone must be a separate object, not another reference to the same one.
    EXPECT_NE(copy, location);
    EXPECT_EQ(copy->get_DbName(), String("stock"));
    EXPECT_EQ(copy->get_Port(), 15433);
    EXPECT_EQ(copy->get_HostAddress(), String("localhost"));
}

} // namespace
} // namespace qmx
