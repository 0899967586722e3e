// Foreign keys of CREATE TABLE on a real SQL database: the table definition built as
// the grammar builds it, then INSERT and DELETE run as SQL text. A plain column gets a
// foreign key over a link on values, an ObjectPtr column becomes a link to the
// referenced table; both follow their ON DELETE rule and refuse a reference to a
// record that does not exist.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/schema/I_Constraint.h"
#include "engine/sql/Node_TabledDef.h"
#include "engine/sql/SqlEnvironment.h"
#include "engine/sql/Tbl_Constraint.h"
#include "tests/engine/sql/SqlRunTestKit.h"
#include "tests/engine/sql/TableDefTestKit.h"

namespace qmx
{
namespace
{

using test::ddl::Column;
using test::ddl::ForeignKey;

constexpr uint32_t kTypeObjectPtr = 30;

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
        // a (id LONG PRIMARY KEY) with ids 1 and 2.
        Define("a", {Column("id", kTypeLong)}, {PrimaryKey("id")});
        Run("INSERT INTO a (id) VALUES (1)");
        Run("INSERT INTO a (id) VALUES (2)");
    }

    static smart_ptr<zsql::Tbl_Constraint> PrimaryKey(const char* column)
    {
        smart_ptr<IndexColumn_List> columns(new IndexColumn_List());
        columns->AddPair(String(column), 0);
        return zsql::make_tbl_constraint_primary("", columns, kConstraintLevel_Field);
    }

    // CREATE TABLE, prepared and executed as the statement node of its text.
    void Define(const char* name, std::vector<smart_ptr<zsql::Node_FieldDef>> columns,
                std::vector<smart_ptr<zsql::Tbl_Constraint>> constraints)
    {
        smart_ptr<zsql::FieldDefList> fields(new zsql::FieldDefList(4, true));
        for (const auto& column : columns)
            fields->AddItem(column);
        smart_ptr<zsql::TblConstraintList> list(new zsql::TblConstraintList(4, true));
        for (const auto& constraint : constraints)
            list->AddItem(constraint);
        const smart_ptr<zsql::Node_TabledDef> node(new zsql::Node_TabledDef(
            name, zsql::kTmpLocation_None, false, false, fields, list, zsql::Node_TabledDef::kOnCommit_None, false));
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
        node->PreprocessSql(environment);
        node->ExecuteSql(environment, smart_ptr<Node_Explain>());
    }

    void Run(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }

    smart_ptr<I_Table> Table(const char* name) const { return mDatabase->get_Table(String(name)); }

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
        EOnDeletion rule;
        uint32_t deleteCode;
        std::vector<int64_t> left; // the references after deleting a.id = 1
    } cases[] = {
        // The referenced key refuses first.
        {"b_restrict", kOnDelete_Restrict, 0x23502, {1, 2}},
        {"b_cascade", kOnDelete_Cascade, 0, {2}},
        {"b_setnull", kOnDelete_SetNull, 0, {-1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.table);
        Define(c.table, {Column("ref", kTypeLong)}, {ForeignKey("", {"ref"}, "a", {"id"}, c.rule)});
        const std::string insert = std::string("INSERT INTO ") + c.table + " (ref) VALUES ";
        Run((insert + "(1)").c_str());
        Run((insert + "(2)").c_str());
        EXPECT_EQ(CodeOf([&] { Run((insert + "(9)").c_str()); }), 0x23502u);
        EXPECT_EQ(Values(c.table, "ref"), (std::vector<int64_t>{1, 2}));
        // The link on values carries the constraint's chosen name and the rule.
        const smart_ptr<I_Constraint> key =
            static_cast<I_Constrainable*>(Table(c.table)->QueryInterface(IID_I_Constrainable))->get_Constraint(1);
        ASSERT_EQ(key->get_Kind(), kConstraint_ForeignKey);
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

TEST_F(ForeignKeysTest, AForeignKeyToATableWithoutKeyIsRefusedAndTheTableDropped)
{
    Define("plain", {Column("n", kTypeLong)}, {});
    EXPECT_EQ(CodeOf([&] { Define("b", {Column("x", kTypeLong)}, {ForeignKey("", {"x"}, "plain", {"n"})}); }),
              0x23508u);
    EXPECT_FALSE(Table("b"));
}

TEST_F(ForeignKeysTest, AnObjectPtrColumnBecomesALinkToTheReferencedTable)
{
    Define("c", {Column("name", kTypeLong), Column("p", kTypeObjectPtr)},
           {ForeignKey("lnk", {"p"}, "a", {}, kOnDelete_SetNull)});
    const smart_ptr<I_Field> pointer = Table("c")->get_Field(String("p"));
    ASSERT_TRUE(smart_ptr<I_FldObjectPtr>(pointer));
    EXPECT_EQ(smart_ptr<I_FldObjectPtr>(pointer)->get_Target().get(), Table("a").get());
    const smart_ptr<I_Link> link(pointer);
    EXPECT_EQ(test::Narrow(link->get_LinkName()), "lnk");
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_SetNull);
    EXPECT_EQ(mDatabase->get_Link(String("lnk")).get(), link.get());
    // No foreign key: the field is its own link (its index is its only constraint).
    const I_Constrainable& constraints =
        *static_cast<I_Constrainable*>(Table("c")->QueryInterface(IID_I_Constrainable));
    for (uint16_t i = 1; i <= constraints.get_ConstraintCount(); ++i)
        EXPECT_NE(constraints.get_Constraint(i)->get_Kind(), kConstraint_ForeignKey);

    Run("INSERT INTO c (name, p) VALUES (10, 1)");
    Run("INSERT INTO c (name, p) VALUES (20, 2)");
    EXPECT_EQ(CodeOf([&] { Run("INSERT INTO c (name, p) VALUES (30, 7)"); }), 0x81521u);
    EXPECT_EQ(Values("c", "p"), (std::vector<int64_t>{1, 2}));
    Run("DELETE FROM a WHERE id = 1");
    EXPECT_EQ(Values("c", "p"), (std::vector<int64_t>{-1, 2}));
}

} // namespace
} // namespace qmx
