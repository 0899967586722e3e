// The host's SQL helpers on the values they bind, with the client library started
// as a host of a server starts it.
#include "examples/host/HostSql.h"

#include <gtest/gtest.h>

#include "base/values/I_Value.h"
#include "examples/host/RemoteHost.h"

namespace
{

class HostSqlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zk_host::StartClient(); }
    static void TearDownTestSuite() { zk_host::StopClient(); }
};

// An empty text binds the empty text, not NULL: an empty String has no buffer,
// which a value takes for no text.
TEST_F(HostSqlTest, TextsBindAsTheyAreEmptyOrNot)
{
    zk_host::Values values;
    values.Text("").Text("", 12).Text("\xC3\xA9t\xC3\xA9");
    for (uint32_t position : {1u, 2u})
    {
        SCOPED_TRACE(position);
        EXPECT_FALSE(values.At(position).get_IsNull());
        EXPECT_EQ(0u, values.At(position).get_Length());
    }
    EXPECT_EQ(12u, values.At(2).get_MaxChars());
    EXPECT_FALSE(values.At(3).get_IsNull());
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", zk_host::Utf8(values.At(3).get_String(-1)));
}

} // namespace
