// Foreign keys of CREATE TABLE on a real SQL database, every statement run as SQL
// text: a plain column gets a foreign key over a link on values, an ObjectPtr column
// becomes a link to the referenced table; both follow their ON DELETE rule and refuse
// a reference to a record that does not exist.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "engine/interfaces/I_Constraint.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"

namespace qmx
{
namespace
{

uint32_t CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xException& e)
    {
        return e.get_ErrorCode();
    }
    catch (...)
    {
        ADD_FAILURE() << "not an xException";
        return 0xFFFFFFFF;
    }
    return 0;
}

class ForeignKeysTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        // A RAM database keeps nothing at its location, but needs one to be created.
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("foreignkeys.db")));
        mDatabase->Create();
        Run("CREATE TABLE a (id LONG PRIMARY KEY)");
        Run("INSERT INTO a (id) VALUES (1)");
        Run("INSERT INTO a (id) VALUES (2)");
    }

    void Run(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }

    smart_ptr<I_Table> Table(const char* name) const { return mDatabase->get_Table(String(name)); }

    // The table's first foreign key; null when it has none.
    smart_ptr<I_Constraint> ForeignKeyOf(const char* table) const
    {
        const I_Constrainable& constraints =
            *static_cast<I_Constrainable*>(Table(table)->QueryInterface(IID_I_Constrainable));
        for (uint16_t i = 1; i <= constraints.get_ConstraintCount(); ++i)
            if (constraints.get_Constraint(i)->get_Kind() == kConstraint_ForeignKey)
                return constraints.get_Constraint(i);
        return nullptr;
    }

    // The values of the column over the table's records, in RecID order; -1 for NULL.
    std::vector<int64_t> Values(const char* table, const char* column) const
    {
        const smart_ptr<I_Table> t = Table(table);
        std::vector<int64_t> values;
        for (bool more = t->FirstRecord(); more; more = t->NextRecord())
        {
            const smart_ptr<I_Value> value = t->get_Field(String(column))->get_Value();
            values.push_back(value->get_IsNull() ? -1 : static_cast<int64_t>(value->get_Long()));
        }
        return values;
    }
};

TEST_F(ForeignKeysTest, APlainForeignKeyRefusesAMissingKeyAndFollowsItsDeletionRule)
{
    const struct
    {
        const char* table;
        const char* clause;
        EOnDeletion rule;
        uint32_t deleteCode;
        std::vector<int64_t> left; // the references after deleting a.id = 1
    } cases[] = {
        // The referenced key refuses first.
        {"b_restrict", "", kOnDelete_Restrict, 0x23502, {1, 2}},
        {"b_noaction", " ON DELETE NO ACTION", kOnDelete_Restrict, 0x23502, {1, 2}},
        {"b_cascade", " ON DELETE CASCADE", kOnDelete_Cascade, 0, {2}},
        {"b_setnull", " ON DELETE SET NULL", kOnDelete_SetNull, 0, {-1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.table);
        Run((std::string("CREATE TABLE ") + c.table + " (ref LONG REFERENCES a(id)" + c.clause + ")").c_str());
        const std::string insert = std::string("INSERT INTO ") + c.table + " (ref) VALUES ";
        Run((insert + "(1)").c_str());
        Run((insert + "(2)").c_str());
        EXPECT_EQ(CodeOf([&] { Run((insert + "(9)").c_str()); }), 0x23502u);
        EXPECT_EQ(Values(c.table, "ref"), (std::vector<int64_t>{1, 2}));
        // The link on values carries the constraint's chosen name and the rule.
        const smart_ptr<I_Constraint> key = ForeignKeyOf(c.table);
        ASSERT_TRUE(key);
        const smart_ptr<I_Link> link = key->get_Link();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->get_Kind(), kLinkKind_OnValues);
        EXPECT_EQ(link->get_OnDelete(), c.rule);
        EXPECT_EQ(mDatabase->get_Link(key->get_Name()).get(), link.get());

        const uint32_t code = CodeOf([&] { Run("DELETE FROM a WHERE id = 1"); });
        EXPECT_EQ(code, c.deleteCode);
        EXPECT_EQ(Values(c.table, "ref"), c.left);
        if (code == 0)
            Run("INSERT INTO a (id) VALUES (1)");
        // Tables of later cases must not keep a.id 1 from going.
        mDatabase->DropTable(Table(c.table));
    }
}

TEST_F(ForeignKeysTest, ATableWithoutKeyCannotBeReferencedAndATableMayReferToItself)
{
    Run("CREATE TABLE plain (n LONG)");
    EXPECT_EQ(CodeOf([&] { Run("CREATE TABLE b (k LONG, FOREIGN KEY (k) REFERENCES plain(n))"); }), 0x23508u);
    EXPECT_FALSE(Table("b"));
    // A table that refers to itself.
    Run("CREATE TABLE tree (id LONG PRIMARY KEY, parent LONG REFERENCES tree(id) ON DELETE CASCADE)");
    Run("INSERT INTO tree (id, parent) VALUES (1, NULL)");
    Run("INSERT INTO tree (id, parent) VALUES (2, 1)");
    Run("INSERT INTO tree (id, parent) VALUES (3, 2)");
    Run("DELETE FROM tree WHERE id = 1");
    EXPECT_EQ(Table("tree")->get_RecordCount(), 0u);
}

TEST_F(ForeignKeysTest, AnObjectPtrColumnBecomesALinkToTheReferencedTable)
{
    Run("CREATE TABLE c (name LONG, p OBJECTPTR, CONSTRAINT lnk FOREIGN KEY (p) REFERENCES a ON DELETE SET NULL)");
    const smart_ptr<I_Field> pointer = Table("c")->get_Field(String("p"));
    ASSERT_TRUE(smart_ptr<I_FldObjectPtr>(pointer));
    EXPECT_EQ(smart_ptr<I_FldObjectPtr>(pointer)->get_Target().get(), Table("a").get());
    const smart_ptr<I_Link> link(pointer);
    EXPECT_EQ(test::Narrow(link->get_LinkName()), "lnk");
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_SetNull);
    EXPECT_EQ(mDatabase->get_Link(String("lnk")).get(), link.get());
    // No foreign key: the field is its own link.
    EXPECT_FALSE(ForeignKeyOf("c"));

    Run("INSERT INTO c (name, p) VALUES (10, 1)");
    Run("INSERT INTO c (name, p) VALUES (20, 2)");
    EXPECT_EQ(CodeOf([&] { Run("INSERT INTO c (name, p) VALUES (30, 7)"); }), 0x81521u);
    EXPECT_EQ(Values("c", "p"), (std::vector<int64_t>{1, 2}));
    Run("DELETE FROM a WHERE id = 1");
    EXPECT_EQ(Values("c", "p"), (std::vector<int64_t>{-1, 2}));

    // The column form without ON DELETE: Restrict, and a link of the chosen name.
    Run("CREATE TABLE d (q OBJECTPTR REFERENCES a)");
    const smart_ptr<I_Link> restrict(Table("d")->get_Field(String("q")));
    ASSERT_TRUE(restrict);
    EXPECT_EQ(smart_ptr<I_FldObjectPtr>(restrict)->get_Target().get(), Table("a").get());
    EXPECT_EQ(restrict->get_OnDelete(), kOnDelete_Restrict);
    Run("INSERT INTO d (q) VALUES (2)");
    EXPECT_EQ(CodeOf([&] { Run("DELETE FROM a WHERE id = 2"); }), 0x81521u);
    EXPECT_EQ(Table("a")->get_RecordCount(), 1u);
}

} // namespace
} // namespace qmx
