#include "remote/stubs/BatchRowCount.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/object/Array.h"
#include "base/text/String.h"
#include "remote/core/ClientErrors.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class BatchRowCountTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

// What a quote or a comment holds is never structure; anything the reading cannot
// be sure of gives no bound, so that a count is never refused wrongly.
TEST_F(BatchRowCountTest, RowsPerRunCountsTheRowConstructorsOfAnInsertOfItsOwnRows)
{
    const struct
    {
        const char16_t* statement;
        std::optional<uint32_t> rows;
    } cases[] = {
        {u"INSERT INTO t VALUES (1)", 1},
        {u"  insert   t(a,b) values(?,?) ;", 1},
        {u"Insert Into s.t (a) Values (?), (?),(?)", 3},
        {u"INSERT INTO t DEFAULT VALUES", 1},
        {u"INSERT INTO t VALUES ((SELECT max(a) FROM u), ?), (?, (1 + 2))", 2},
        {u"INSERT INTO t (a) VALUES ('x), (y'), (?)", 2},
        {u"INSERT INTO t (a) VALUES ('a''), (b'), (?)", 2},
        {u"INSERT INTO t (a) VALUES ('it\\'s), (', ?)", 1},
        {u"INSERT INTO \"my (t\" (\"a,b\", `c)`) VALUES (?, ?)", 1},
        {u"INSERT INTO [x)] VALUES (?), (?)", 2},
        {u"INSERT INTO \"\u00e9t\u00e9\" VALUES (?), (?)", 2},
        {u"/* (?), */ INSERT INTO t VALUES (?) /*, (?) */", 1},
        {u"INSERT INTO t VALUES (?) -- , (?)\n", 1},
        {u"// one row\nINSERT INTO t VALUES (?) // , (?)", 1},
        {u"INSERT INTO t VALUES (1--2\n), (3)", 2},
        // No bound: other statements, a query as the source, text after the rows.
        {u"UPDATE t SET a = ?", std::nullopt},
        {u"INSERT INTO t SELECT * FROM u", std::nullopt},
        {u"INSERT INTO t (a) SELECT ? FROM u", std::nullopt},
        {u"INSERT INTO t (VALUES (1), (2))", std::nullopt},
        {u"INSERT INTO t VALUES (?) UNION SELECT a FROM u", std::nullopt},
        {u"INSERT INTO t VALUES (?); INSERT INTO t VALUES (?)", std::nullopt},
        {u"INSERTS INTO t VALUES (?)", std::nullopt},
        {u"INSERT INTO t (a b) VALUES (?)", std::nullopt},
        // No bound: a text that cannot be read to its end.
        {u"INSERT INTO t VALUES ('open", std::nullopt},
        {u"INSERT INTO t VALUES ('open\\", std::nullopt},
        {u"INSERT INTO t VALUES (?", std::nullopt},
        {u"INSERT INTO \"t VALUES (?)", std::nullopt},
        {u"INSERT INTO t VALUES (?) /* open", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const String statement(c.statement);
        EXPECT_EQ(zsql::RowsPerRun(statement), c.rows) << statement.getBufferA("UTF-8");
    }
}

// The request is made of the text after its count was read, in the form the text
// had: reading it must leave an 8-bit text 8-bit.
TEST_F(BatchRowCountTest, ReadingTheTextKeepsItsForm)
{
    const String statement("INSERT INTO t VALUES (?), (?)");
    ASSERT_TRUE(statement.isSingleByte());
    EXPECT_EQ(zsql::RowsPerRun(statement), 2u);
    EXPECT_TRUE(statement.isSingleByte());
}

TEST_F(BatchRowCountTest, TheRunsAreTheLongestList)
{
    smart_ptr<zsql::ValueLists> lists(new zsql::ValueLists(3, true));
    lists->AddItem(smart_ptr<zsql::ValueList>(new zsql::ValueList(1, true)));
    lists->AddItem(nullptr);
    smart_ptr<zsql::ValueList> four(new zsql::ValueList(4, true));
    for (int i = 0; i < 4; ++i)
        four->AddItem(nullptr);
    lists->AddItem(four);
    const String insert("INSERT INTO t VALUES (?, ?, ?), (?, ?, ?)");
    EXPECT_EQ(zsql::CheckBatchCount(insert, lists.get(), 8), 8u);
    EXPECT_THROW(zsql::CheckBatchCount(insert, lists.get(), 9), xConnectionError);
    EXPECT_EQ(zsql::CheckBatchCount(insert, nullptr, 0), 0u);
    EXPECT_THROW(zsql::CheckBatchCount(insert, nullptr, 1), xConnectionError);
    EXPECT_EQ(zsql::CheckBatchCount(String("DELETE FROM t"), nullptr, 1), 1u);
}

} // namespace
} // namespace qmx
