// Links whose sides hold more than one value or more than one record, run as SQL text
// on a database on disk: a FOREIGN KEY over two columns with its referential actions,
// and binary links with a many side made by CREATE BINARY LINK and filled by LINK and
// UNLINK RECORDS; both kept in the file and working again after it is reopened.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/schema/I_Constraint.h"
#include "engine/sql/SqlDatabase.h"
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

TEST_F(SeveralColumnLinksTest, AForeignKeyOverTwoColumnsFollowsItsRules)
{
    const struct
    {
        const char* table;
        const char* actions;
        uint32_t deleteCode;
        std::string afterDelete; // c's rows after DELETE FROM p WHERE k1 = 1
        uint32_t updateCode;
        std::string afterUpdate; // c's rows after UPDATE p SET k2 = 21 WHERE k1 = 2
    } cases[] = {
        {"c_restrict", "", 0x23502, "1/10 2/20 NULL/20", 0x81521, "1/10 2/20 NULL/20"},
        {"c_cascade", " ON DELETE CASCADE ON UPDATE CASCADE", 0, "2/20 NULL/20", 0, "2/21 NULL/20"},
        {"c_setnull", " ON DELETE SET NULL ON UPDATE SET NULL", 0, "NULL/NULL 2/20 NULL/20", 0,
         "NULL/NULL NULL/NULL NULL/20"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.table);
        const std::string table = c.table;
        Execute("CREATE TABLE " + table + " (a LONG, b LONG, CONSTRAINT fk_" + table +
                " FOREIGN KEY (a, b) REFERENCES p (k1, k2)" + c.actions + ")");
        const std::string insert = "INSERT INTO " + table + " (a, b) VALUES ";
        Execute(insert + "(1, 10)");
        Execute(insert + "(2, 20)");
        // A partly NULL reference names no record and is accepted.
        Execute(insert + "(NULL, 20)");
        // Both values must name one record: (1, 20) mixes two keys.
        EXPECT_EQ(0x23502u, Code(insert + "(1, 20)"));
        EXPECT_EQ(0x23502u, Code(insert + "(3, 30)"));
        EXPECT_EQ("1/10 2/20 NULL/20", Rows(c.table, "a", "b"));

        const smart_ptr<I_Link> link = mDatabase->get_Link(String(("fk_" + table).c_str()));
        ASSERT_TRUE(link);
        EXPECT_EQ(kLinkKind_OnValues, link->get_Kind());
        const I_LinkOnValues* values = static_cast<const I_LinkOnValues*>(link->QueryInterface(IID_I_LinkOnValues));
        ASSERT_TRUE(values);
        EXPECT_EQ(2u, values->get_FieldCount());

        EXPECT_EQ(c.deleteCode, Code("DELETE FROM p WHERE k1 = 1"));
        EXPECT_EQ(c.afterDelete, Rows(c.table, "a", "b"));
        // Changing a column that is no key is always allowed.
        Execute("UPDATE p SET name = 201 WHERE k1 = 2");
        EXPECT_EQ(c.updateCode, Code("UPDATE p SET k2 = 21 WHERE k1 = 2"));
        EXPECT_EQ(c.afterUpdate, Rows(c.table, "a", "b"));
        // Back to the first state for the next table.
        mDatabase->DropTable(Table(c.table));
        Execute("DELETE FROM p");
        Execute("INSERT INTO p (k1, k2, name) VALUES (1, 10, 100)");
        Execute("INSERT INTO p (k1, k2, name) VALUES (2, 20, 200)");
    }
}

TEST_F(SeveralColumnLinksTest, TheColumnListsMustMatch)
{
    EXPECT_EQ(0x55000u, Code("CREATE TABLE c (a LONG, b LONG, FOREIGN KEY (a, b) REFERENCES p (k1))"));
    EXPECT_EQ(0x55000u, Code("CREATE TABLE c (a LONG, b LONG, FOREIGN KEY (a, b) REFERENCES p)"));
    EXPECT_EQ(0x8050Bu, Code("CREATE TABLE c (a LONG, b LONG, FOREIGN KEY (a, b) REFERENCES p (k1, nosuch))"));
    // Each referenced column must be a key of its own.
    EXPECT_EQ(0x81511u, Code("CREATE TABLE c (a LONG, b LONG, FOREIGN KEY (a, b) REFERENCES p (k1, name))"));
    EXPECT_FALSE(Table("c"));
}

TEST_F(SeveralColumnLinksTest, AReopenedFileKeepsTheForeignKey)
{
    Execute("CREATE TABLE c (a LONG, b LONG, CONSTRAINT fk FOREIGN KEY (a, b) REFERENCES p (k1, k2) ON DELETE CASCADE)");
    Execute("INSERT INTO c (a, b) VALUES (1, 10)");
    Execute("INSERT INTO c (a, b) VALUES (2, 20)");
    // Partly NULL: accepted, though 99 is no key value of y alone.
    Execute("INSERT INTO c (a, b) VALUES (NULL, 99)");
    Reopen();
    // The database owns its links: none is held past a Reopen.
    ASSERT_TRUE(mDatabase->get_Link(String("fk")));
    EXPECT_EQ(kOnDelete_Cascade, mDatabase->get_Link(String("fk"))->get_OnDelete());
    EXPECT_EQ(0x23502u, Code("INSERT INTO c (a, b) VALUES (1, 20)"));
    Execute("INSERT INTO c (a, b) VALUES (2, 20)");
    Execute("DELETE FROM p WHERE k2 = 20");
    EXPECT_EQ("1/10 NULL/99", Rows("c", "a", "b"));
    Reopen();
    EXPECT_EQ("1/10 NULL/99", Rows("c", "a", "b"));
    EXPECT_EQ(0x23502u, Code("INSERT INTO c (a, b) VALUES (2, 20)"));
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
