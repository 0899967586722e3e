// Links whose sides hold more than one value or more than one record, on a database on
// disk: a link on two values (SQL refuses a FOREIGN KEY over two columns, so it is made
// through the database), and binary links with a many side made by CREATE BINARY LINK
// and filled by LINK and UNLINK RECORDS; both kept in the file and working again after
// it is reopened.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/LinkProperties.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;

class SeveralColumnLinksTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        Open(true);
        // Each referenced column is a key of its own; the pair is what the children name.
        Execute("CREATE TABLE p (k1 LONG UNIQUE, k2 LONG UNIQUE, name LONG)");
        Execute("INSERT INTO p (k1, k2, name) VALUES (1, 10, 100)");
        Execute("INSERT INTO p (k1, k2, name) VALUES (2, 20, 200)");
    }
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    void Open(bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("links").c_str())));
        if (create)
            mDatabase->Create();
        else
            mDatabase->Open();
    }
    void Reopen()
    {
        mDatabase->Close();
        Open(false);
    }

    void Run(const std::string& text) { mDatabase->SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>()); }
    // A statement that is to succeed; a failure names it.
    void Execute(const std::string& text)
    {
        const test::ThrownError error = ErrorOf([&] { Run(text); });
        if (error.code != 0)
            FAIL() << text << ": 0x" << std::hex << error.code << " " << error.param;
    }
    uint32_t Code(const std::string& text)
    {
        return ErrorOf([&] { Run(text); }).code;
    }

    smart_ptr<I_Table> Table(const char* name) const { return mDatabase->get_Table(String(name)); }

    // "a/b" for each record of the table, in RecID order; "NULL" for a NULL value.
    std::string Rows(const char* table, const char* first, const char* second) const
    {
        const smart_ptr<I_Table> t = Table(table);
        std::string text;
        const auto show = [](const smart_ptr<I_Value>& value)
        { return value->get_IsNull() ? std::string("NULL") : std::to_string(value->get_Long()); };
        for (bool more = t->FirstRecord(); more; more = t->NextRecord())
            text += (text.empty() ? "" : " ") + show(t->get_Field(String(first))->get_Value()) + "/" +
                    show(t->get_Field(String(second))->get_Value());
        return text;
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
};

TEST_F(SeveralColumnLinksTest, AForeignKeyOverTwoColumnsIsRefusedBeforeAnythingIsCreated)
{
    const test::ThrownError error =
        ErrorOf([&] { Run("CREATE TABLE c (a LONG, b LONG, FOREIGN KEY (a, b) REFERENCES p (k1, k2))"); });
    EXPECT_EQ(0xA000u, error.code);
    EXPECT_EQ("Multiple field based constraint", error.param);
    EXPECT_FALSE(Table("c"));
}

// A link on two values made through the database follows its deletion rule, is kept
// in the file and works again after the file is reopened.
TEST_F(SeveralColumnLinksTest, ALinkOnTwoValuesCascadesAndOutlivesAReopen)
{
    Execute("CREATE TABLE c (a LONG INDEXED, b LONG INDEXED)");
    const auto fields = [&](const char* table, const char* first, const char* second)
    {
        const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> array(new ArrayOfSmartPtrs<smart_ptr<I_Field>>(2, true));
        array->AddItem(Table(table)->get_Field(String(first)));
        array->AddItem(Table(table)->get_Field(String(second)));
        return array;
    };
    mDatabase->CreateLink(String("fk"), kLinkKind_OnValues,
                          smart_ptr<const I_PropertyContainer>(Create_Link_On_Values_N_Properties(
                              fields("p", "k1", "k2"), fields("c", "a", "b"), kOnDelete_Cascade, kOnUpdate_Cascade)),
                          false, true);
    Execute("INSERT INTO c (a, b) VALUES (1, 10)");
    Execute("INSERT INTO c (a, b) VALUES (2, 20)");
    Execute("INSERT INTO c (a, b) VALUES (NULL, 20)");
    Execute("DELETE FROM p WHERE k1 = 1");
    EXPECT_EQ("2/20 NULL/20", Rows("c", "a", "b"));
    Reopen();
    const smart_ptr<I_Link> link = mDatabase->get_Link(String("fk"));
    ASSERT_TRUE(link);
    EXPECT_EQ(kLinkKind_OnValues, link->get_Kind());
    EXPECT_EQ(kOnDelete_Cascade, link->get_OnDelete());
    const I_LinkOnValues* values = static_cast<const I_LinkOnValues*>(link->QueryInterface(IID_I_LinkOnValues));
    ASSERT_TRUE(values);
    EXPECT_EQ(2u, values->get_FieldCount());
    // Only the record naming both values goes: (NULL, 20) names no record.
    Execute("DELETE FROM p WHERE k2 = 20");
    EXPECT_EQ("NULL/20", Rows("c", "a", "b"));
}

TEST_F(SeveralColumnLinksTest, BinaryLinksWithAManySide)
{
    Execute("CREATE TABLE l (n LONG)");
    Execute("CREATE TABLE r (m LONG)");
    for (int i = 1; i <= 4; ++i)
    {
        Execute("INSERT INTO l (n) VALUES (" + std::to_string(i) + ")");
        Execute("INSERT INTO r (m) VALUES (" + std::to_string(i) + ")");
    }
    const struct
    {
        const char* name;
        const char* kinds;
        const char* refused; // a LINK that the kinds forbid
        uint32_t refusedCode;
    } cases[] = {
        {"one_many", "ONE TO MANY", "LINK RECORD (2) OF l WITH RECORD (3) OF r", 0x81519},
        {"many_one", "MANY TO ONE", "LINK RECORD (1) OF l WITH RECORD (4) OF r", 0x81519},
        {"many_many", "MANY TO MANY", "LINK RECORD (1) OF l WITH RECORD (3) OF r", 0x81518},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Execute(std::string("CREATE BINARY LINK ") + c.name + " ON TABLES (l, r) AS " + c.kinds);
        const smart_ptr<I_Link> link = mDatabase->get_Link(String(c.name));
        ASSERT_TRUE(link);
        EXPECT_EQ(kLinkKind_Binary, link->get_Kind());
        // 1:M and M:M take (1, 3) and (1, 4); M:1 and M:M take (1, 3) and (2, 3).
        Execute(std::string("LINK RECORD (1) OF l WITH RECORD (3) OF r USING ") + c.name);
        Execute(std::string(c.kinds) == "MANY TO ONE"
                    ? std::string("LINK RECORD (2) OF l WITH RECORD (3) OF r USING ") + c.name
                    : std::string("LINK RECORD (1) OF l WITH RECORD (4) OF r USING ") + c.name);
        if (std::string(c.kinds) == "MANY TO MANY")
            Execute(std::string("LINK RECORD (2) OF l WITH RECORD (3) OF r USING ") + c.name);
        EXPECT_EQ(c.refusedCode, Code(std::string(c.refused) + " USING " + c.name));
    }
    Reopen();
    const smart_ptr<const I_Table> l(Table("l").get());
    const smart_ptr<const I_Table> r(Table("r").get());
    const struct
    {
        const char* name;
        uint32_t fromLeft1;
        uint32_t fromRight3;
    } counts[] = {{"one_many", 2, 1}, {"many_one", 1, 2}, {"many_many", 2, 2}};
    for (const auto& c : counts)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<I_Link> link = mDatabase->get_Link(String(c.name));
        ASSERT_TRUE(link);
        EXPECT_EQ(c.fromLeft1, link->CountLinked(1, l, r, kToChild));
        EXPECT_EQ(c.fromRight3, link->CountLinked(3, r, l, kToChild));
    }
    Execute("UNLINK RECORD (1) OF l FROM RECORD (3) OF r USING many_many");
    EXPECT_EQ(0x81517u, Code("UNLINK RECORD (1) OF l FROM RECORD (3) OF r USING many_many"));
    EXPECT_EQ(1u, mDatabase->get_Link(String("many_many"))->CountLinked(1, l, r, kToChild));
    // A deleted record leaves no pair behind.
    Execute("DELETE FROM r WHERE m = 4");
    EXPECT_EQ(1u, mDatabase->get_Link(String("one_many"))->CountLinked(1, l, r, kToChild));
    EXPECT_EQ(0u, mDatabase->get_Link(String("many_many"))->CountLinked(1, l, r, kToChild));
}

} // namespace
} // namespace qmx
