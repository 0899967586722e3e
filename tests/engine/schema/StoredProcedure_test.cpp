// The stored-procedure object and the database's procedures: the compiled body with
// its use counter, renaming, and the stored ID, name and text (short and long) read
// back when the database opens again; the database's creation checks, registration
// only while open, and dropping.
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/expr/Node.h"
#include "engine/schema/StoredProcedure.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;

// A node standing for a compiled body.
class BodyNode : public Node
{
};

class StoredProcedureTest : public test::CatalogueFixture
{
};

TEST_F(StoredProcedureTest, EveryBodyLookupCountsAndANewTextDropsTheCompiledForm)
{
    const smart_ptr<StoredProcedure> procedure(
        new StoredProcedure(nullptr, 1, String("p"), String("CREATE PROCEDURE p() BEGIN END"), nullptr));
    EXPECT_EQ("stored procedure 'p'", test::Utf8(procedure->DescribeSelf()));
    EXPECT_EQ(kConsumer_StoredProcedure, procedure->get_ObjectKind());
    EXPECT_FALSE(procedure->get_Query());
    const smart_ptr<I_Node> body(new BodyNode());
    procedure->put_Query(body);
    EXPECT_EQ(body, procedure->get_Query());
    EXPECT_EQ(2, procedure->get_Statistics()->Get(SP_Statistics::kExecute)) << "the lookup that found none counts";

    procedure->put_Text(String("CREATE PROCEDURE p() BEGIN SELECT 1; END"));
    EXPECT_FALSE(procedure->get_Query());
    EXPECT_EQ("CREATE PROCEDURE p() BEGIN SELECT 1; END", test::Utf8(procedure->get_Text()));
    EXPECT_FALSE(procedure->CreateElementInstance(kSysItem_Field, 1));
}

TEST_F(StoredProcedureTest, TheDatabaseChecksNamesAndRegistersProceduresOnlyWhileOpen)
{
    const smart_ptr<Database> database = MakeDatabase("closed");
    ASSERT_TRUE(database->CreateStoredProcedure(String("p"), String("text"), nullptr));
    EXPECT_FALSE(database->get_StoredProcedure(String("p"))) << "made on a closed database";
    EXPECT_EQ(1, database->get_Statistics()->Get(Db_Statistics::kCreateStoredProcedure));

    database->Create();
    const test::ThrownError bad = ErrorOf([&] { database->CreateStoredProcedure(String("9p"), String("t"), nullptr); });
    EXPECT_EQ(0x92503u, bad.code);
    EXPECT_EQ("9p", bad.param);
    const smart_ptr<I_StoredProcedure> procedure =
        database->CreateStoredProcedure(String("p"), String("text"), nullptr);
    EXPECT_EQ(procedure, database->get_StoredProcedure(String("P")));
    const test::ThrownError taken = ErrorOf([&] { database->CreateStoredProcedure(String("P"), String("t"), nullptr); });
    EXPECT_EQ(0x92502u, taken.code);
    EXPECT_EQ(1u, database->get_StoredProcedureCount());

    // Renaming: a change of case alone changes nothing, a name taken by another
    // procedure is refused, and the name map follows a real rename.
    database->CreateStoredProcedure(String("q"), String("text"), nullptr);
    procedure->put_Name(String("P"));
    EXPECT_EQ("p", test::Utf8(procedure->get_Name()));
    EXPECT_EQ(0x92502u, ErrorOf([&] { procedure->put_Name(String("Q")); }).code);
    EXPECT_EQ("p", test::Utf8(procedure->get_Name()));
    procedure->put_Name(String("renamed"));
    EXPECT_FALSE(database->get_StoredProcedure(String("p")));
    EXPECT_EQ(procedure, database->get_StoredProcedure(String("Renamed")));

    database->DropStoredProcedure(procedure);
    database->DropStoredProcedure(nullptr);
    EXPECT_FALSE(database->get_StoredProcedure(String("renamed")));
    EXPECT_EQ(1u, database->get_StoredProcedureCount());
    EXPECT_EQ(1, database->get_Statistics()->Get(Db_Statistics::kDropStoredProcedure));
    database->Close();
}

TEST_F(StoredProcedureTest, StoredProceduresComeBackWithTheirTextsButNothingCompiled)
{
    const std::string shortText = "CREATE PROCEDURE s() BEGIN END" + std::string(503 - 30, ' ');
    const std::string longText = "CREATE PROCEDURE l() BEGIN END" + std::string(504 - 30, ' ');
    ASSERT_EQ(503u, shortText.size());
    ASSERT_EQ(504u, longText.size());
    {
        const smart_ptr<Database> database = NewDatabase("stored");
        database->CreateStoredProcedure(String("s"), String(shortText.c_str()), smart_ptr<I_Node>(new BodyNode()));
        database->CreateStoredProcedure(String("l"), String(longText.c_str()), nullptr);
        const smart_ptr<I_StoredProcedure> dropped =
            database->CreateStoredProcedure(String("d"), String("gone"), nullptr);
        database->DropStoredProcedure(dropped);
        // Written at once, without waiting for the database's own write-out.
        database->get_StoredProcedure(String("l"))->put_Name(String("Long"));
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("stored");
    database->Open();
    ASSERT_EQ(2u, database->get_StoredProcedureCount());
    const smart_ptr<I_StoredProcedure> s = database->get_StoredProcedure(String("s"));
    const smart_ptr<I_StoredProcedure> l = database->get_StoredProcedure(String("long"));
    ASSERT_TRUE(s && l);
    EXPECT_FALSE(database->get_StoredProcedure(String("d")));
    EXPECT_EQ(1, s->get_ID());
    EXPECT_EQ(2, l->get_ID());
    EXPECT_EQ("Long", test::Utf8(l->get_Name()));
    EXPECT_EQ(shortText, test::Utf8(s->get_Text()));
    EXPECT_EQ(longText, test::Utf8(l->get_Text()));
    EXPECT_FALSE(s->get_Query());

    // A new text is written at once, in the column its length asks for.
    l->put_Text(String("CREATE PROCEDURE Long() BEGIN END"));
    // The next procedure takes the ID after the greatest stored one.
    EXPECT_EQ(3, database->CreateStoredProcedure(String("n"), String("text"), nullptr)->get_ID());
    database->Close();
    database->Open();
    EXPECT_EQ("CREATE PROCEDURE Long() BEGIN END",
              test::Utf8(database->get_StoredProcedure(String("long"))->get_Text()));
    database->Close();
}

} // namespace
} // namespace qmx
