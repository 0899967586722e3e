// The link conversion statements on a real SQL database: COPY LINKS in its three
// forms finds and checks its links when prepared and copies the pairs when run;
// CONVERT RDBLINK wants an ObjectPtr column.
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/expr/NodeFactory.h"
#include "engine/sql/Node_LinkConversion.h"
#include "engine/sql/SqlEnvironment.h"
#include "tests/engine/sql/SqlRunTestKit.h"

namespace qmx
{
namespace
{

// Runs link conversion nodes, built directly by factory functions, against tables and links that
// the fixture creates with SQL text. Each test starts from the same small set of pairs, passes its
// node through RunNode, and then reads the result back through Linked, a record count or a walk
// over the records. Refusals go through FailureOf, which turns an exception into a code and its
// first parameter. Within a test the statements build on each other, since a target filled by one
// run is what makes a later run fail.
struct Failure
{
    uint32_t code = 0;
    std::string first;
};

// A code of 0 means that the action threw nothing. Only xException is caught, so anything else
// leaves this function and fails the test.
Failure FailureOf(const std::function<void()>& action)
{
    Failure failure;
    try
    {
        action();
    }
    catch (const xException& e)
    {
        failure.code = e.get_ErrorCode();
        failure.first = test::Narrow(e.get_Param(1));
    }
    return failure;
}

class LinkConversionStatementTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("linkconversion.db")));
        mDatabase->Create();
        // a (2 records) and b (3 records), l1 relating a1-b1 and a2-b3; l2 an empty
        // link over the same tables; s1 and s2 empty links into m, the middle table of
        // a split.
        Run("CREATE TABLE a (p LONG)");
        Run("CREATE TABLE b (q LONG)");
        Run("CREATE TABLE m (r LONG)");
        for (int i = 0; i < 2; ++i)
            Run("INSERT INTO a (p) VALUES (1)");
        for (int i = 0; i < 3; ++i)
            Run("INSERT INTO b (q) VALUES (1)");
        Run("CREATE BINARY LINK l1 ON TABLES (a, b) AS ONE TO ONE");
        Run("CREATE BINARY LINK l2 ON TABLES (a, b) AS ONE TO ONE");
        Run("CREATE BINARY LINK s1 ON TABLES (a, m) AS ONE TO ONE");
        Run("CREATE BINARY LINK s2 ON TABLES (b, m) AS ONE TO ONE");
        // The pairs are RecIDs, counted from 1 in insertion order. Record 2 of b stays unlinked,
        // which gives the split test a record without a partner.
        Link("l1", 1, 1);
        Link("l1", 2, 3);
    }

    void Run(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    smart_ptr<I_Link> LinkNamed(const char* name) { return mDatabase->get_Link(String(name)); }
    void Link(const char* name, uint32_t left, uint32_t right)
    {
        // The order follows ON TABLES: the record of the first table, then that of the second.
        uint32_t pair[2] = {left, right};
        LinkNamed(name)->LinkRecords(pair);
    }
    // The records of `to` linked with record `from` of `fromTable`, as "1,2".
    std::string Linked(const char* link, uint32_t from, const char* fromTable, const char* toTable)
    {
        const smart_ptr<ArraySet> found =
            LinkNamed(link)->FindLinked(from, mDatabase->get_Table(String(fromTable)),
                                        mDatabase->get_Table(String(toTable)), kToChild);
        // No set and an empty set both give "", so callers can't tell them apart.
        std::string text;
        if (found)
            for (const uint32_t* id = found->get_Begin(); id != found->get_End(); ++id)
                text += (text.empty() ? "" : ",") + std::to_string(*id);
        return text;
    }
    // Preparing must come before executing, and both steps share one environment. An exception
    // from either leaves mFlags as the last successful run set it.
    void RunNode(const smart_ptr<zsql::SqlNode>& node)
    {
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("x"), nullptr);
        node->PreprocessSql(environment);
        node->ExecuteSql(environment, nullptr);
        mFlags = environment.mQueryFlags;
    }

    uint16_t mFlags = 0;
};

TEST_F(LinkConversionStatementTest, CopyLinksCopiesThePairsIntoAnEmptyLinkOnly)
{
    RunNode(zsql::make_convert_links("l1", "l2"));
    EXPECT_EQ("1", Linked("l2", 1, "a", "b"));
    EXPECT_EQ("3", Linked("l2", 2, "a", "b"));
    // Bit 0 stays clear after copying links, while the ConvertRdbLink test expects it set.
    EXPECT_EQ(0, mFlags & 1);

    // The first run left two pairs in l2, so repeating the same statement is now refused.
    EXPECT_EQ(0x81529u, FailureOf([&] { RunNode(zsql::make_convert_links("l1", "l2")); }).code);
    // l1 holds pairs too, yet the code differs from the one above: naming one link twice is
    // reported ahead of a filled target.
    EXPECT_EQ(0x81525u, FailureOf([&] { RunNode(zsql::make_convert_links("l1", "l1")); }).code);
    // Neither name exists; the parameter shows that the source is reported first.
    const Failure missing = FailureOf([&] { RunNode(zsql::make_convert_links("x", "nosuch")); });
    EXPECT_EQ(0x81502u, missing.code);
    EXPECT_EQ("x", missing.first);
    // l2 is already filled here, but the unknown second source is what gets reported.
    const Failure concat = FailureOf([&] { RunNode(zsql::make_concat_links("l1", "nosuch", "l2")); });
    EXPECT_EQ(0x81502u, concat.code);
    EXPECT_EQ("nosuch", concat.first);
}

TEST_F(LinkConversionStatementTest, SplitGivesEveryPairItsOwnMiddleRecord)
{
    // The two pairs become a1-m1-b1 and a2-m2-b3, so m, empty until now, gains one record for each
    // pair.
    RunNode(zsql::make_split_links("l1", "s1", "s2"));
    EXPECT_EQ(2u, mDatabase->get_Table(String("m"))->get_RecordCount());
    EXPECT_EQ("1", Linked("s1", 1, "a", "m"));
    EXPECT_EQ("2", Linked("s1", 2, "a", "m"));
    EXPECT_EQ("1", Linked("s2", 1, "b", "m"));
    // Record 2 of b had no pair in l1 and so gets no middle record.
    EXPECT_EQ("", Linked("s2", 2, "b", "m"));
    EXPECT_EQ("2", Linked("s2", 3, "b", "m"));

    // The targets hold pairs now.
    EXPECT_EQ(0x81529u, FailureOf([&] { RunNode(zsql::make_split_links("l2", "s1", "s2")); }).code);
    // s1 is filled as well, but the repeated target decides the code.
    EXPECT_EQ(0x81525u, FailureOf([&] { RunNode(zsql::make_split_links("l1", "s1", "s1")); }).code);
    // Targets that do not meet in one middle table.
    EXPECT_EQ(0x81534u, FailureOf([&] { RunNode(zsql::make_split_links("l1", "s1", "l2")); }).code);
}

TEST_F(LinkConversionStatementTest, ConvertRdbLinkPointsEachRecordAtItsKeyRecord)
{
    Run("CREATE TABLE k (id LONG)");
    Run("CREATE TABLE r (kid LONG, ptr OBJECTPTR REFERENCES k)");
    Run("INSERT INTO k (id) VALUES (10)");
    Run("INSERT INTO k (id) VALUES (20)");
    // The inserts leave ptr out, so the pointers read below come from the conversion alone.
    Run("INSERT INTO r (kid) VALUES (20)");
    Run("INSERT INTO r (kid) VALUES (10)");
    Run("INSERT INTO r (kid) VALUES (20)");
    // The arguments are the key column, the column holding key values, and the pointer column to
    // fill.
    RunNode(zsql::make_convertRDBLink(make_field("k", "id"), make_field("r", "kid"), make_field("r", "ptr")));
    EXPECT_EQ(1, mFlags & 1);
    const smart_ptr<I_Table> r = mDatabase->get_Table(String("r"));
    std::string pointers;
    for (bool more = r->FirstRecord(); more; more = r->NextRecord())
        pointers += std::to_string(r->get_Field(String("ptr"))->get_Value()->get_ULong()) + " ";
    // These are RecIDs in k, not key values: 20 is in record 2 and 10 in record 1, so kid 20, 10,
    // 20 gives 2, 1, 2.
    EXPECT_EQ("2 1 2 ", pointers);
}

TEST_F(LinkConversionStatementTest, ConvertRdbLinkWantsAnObjectPtrColumn)
{
    // b.q is a LONG column, passed here both as the value column and as the pointer column.
    const Failure wrong = FailureOf(
        [&]
        {
            RunNode(zsql::make_convertRDBLink(make_field("a", "p"), make_field("b", "q"), make_field("b", "q")));
        });
    EXPECT_EQ(0x8050Au, wrong.code);
    EXPECT_EQ("q", wrong.first);
}

} // namespace
} // namespace qmx
