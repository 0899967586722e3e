// Constraints and foreign keys of CREATE TABLE over an in-memory database double: the
// one-column rule, the order of creation and the drop on failure, the checks of a
// REFERENCES clause.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/object/I_Field.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/expr/Name_List.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/Node_TabledDef.h"
#include "engine/sql/schema/References_Clause.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/schema/Tbl_ConstraintFactory.h"
#include "tests/engine/sql/datachange/DataChangeTestKit.h"
#include "tests/engine/sql/schema/TableDefTestKit.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::ddl::Column;
using test::ddl::ForeignKey;
using test::dml::ExpectThrow;

// Runs hand-built CREATE TABLE nodes against the recording database and checks the errors, the
// resulting schema and the log of created and dropped tables. On and ForeignKey supply the
// constraints, Column the fields, and Run packs them into one node that it prepares and then,
// unless told otherwise, executes. An empty mCreated shows that a refusal came before any table
// was made, while a name in mDropped shows that the table existed and was taken back. The last
// test needs no database and reads the text dumps of the constraints.
smart_ptr<IndexColumn_List> On(std::vector<const char*> names)
{
    smart_ptr<IndexColumn_List> list(new IndexColumn_List());
    for (const char* name : names)
        list->AddPair(String(name), 0);
    return list;
}

class ConstraintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        // gWarningsMode is global, so its value is kept here and put back by TearDown; otherwise
        // the 0 set for these tests would leak into later ones.
        mSavedMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new test::ddl::CreatingDatabase();
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // CREATE TABLE `name` with the columns and constraints, prepared and executed.
    void Run(const char* name, std::vector<smart_ptr<zsql::Node_FieldDef>> columns,
             std::vector<smart_ptr<zsql::Tbl_Constraint>> constraints, bool execute = true)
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
        // Preparation and execution share one node and one environment. An exception from the
        // first step skips the second, and with execute false a test sees the result of
        // preparation alone.
        node->PreprocessSql(environment);
        if (execute)
            node->ExecuteSql(environment, smart_ptr<Node_Explain>());
    }

    smart_ptr<test::ddl::CreatingDatabase> mDatabase;
    int32_t mSavedMode = 0;
};

TEST_F(ConstraintTest, ConstraintsOverTwoColumnsAreRefusedBeforeAnythingIsCreated)
{
    // The entries are functions so that each constraint is built inside the lambda given to
    // ExpectThrow: an error counts whether it comes from making the constraint or from running the
    // statement.
    const std::vector<std::function<smart_ptr<zsql::Tbl_Constraint>()>> makers = {
        [] { return zsql::make_tbl_constraint_unique("", On({"a", "b"}), kConstraintLevel_Field); },
        [] { return zsql::make_tbl_constraint_primary("", On({"a", "b"}), kConstraintLevel_Table); },
        [] { return zsql::make_tbl_constraint_index("", On({"a", "b"}), kConstraintLevel_Field); },
        [] { return ForeignKey("", {"a", "b"}, "t", {"a"}); },
    };
    for (size_t i = 0; i < makers.size(); ++i)
    {
        // Names the failing case by its index: 0 unique, 1 primary, 2 index, 3 foreign key.
        SCOPED_TRACE(i);
        ExpectThrow<xFeatureError>(
            [&] { Run("t", {Column("a", kTypeLong), Column("b", kTypeLong)}, {makers[i]()}); }, 0xA000,
            "Multiple field based constraint");
    }
    EXPECT_TRUE(mDatabase->mCreated.empty());
}

TEST_F(ConstraintTest, ConstraintsAreCreatedAfterTheFieldsAndNamedByTheTable)
{
    // One constraint has an empty name and the other is called ix, so the checks below can tell a
    // generated name from a given one.
    Run("t", {Column("a", kTypeLong), Column("b", kTypeLong)},
        {zsql::make_tbl_constraint_unique("", On({"b"}), kConstraintLevel_Field),
         zsql::make_tbl_constraint_index("ix", On({"a"}), kConstraintLevel_Field)});
    const smart_ptr<I_TableEx> table = mDatabase->Find("t");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->get_Field(String("b"))->get_Unique());
    EXPECT_TRUE(table->get_Field(String("a"))->get_Indexed());
    const I_Constrainable& constraints =
        *static_cast<const I_Constrainable*>(table->QueryInterface(IID_I_Constrainable));
    ASSERT_EQ(2u, constraints.get_ConstraintCount());
    bool sawChosenName = false;
    for (uint16_t i = 1; i <= constraints.get_ConstraintCount(); ++i)
    {
        const String& name = constraints.get_Constraint(i)->get_Name();
        EXPECT_FALSE(name.isEmpty());
        // Names are known to be non-empty here, so one that differs from ix must have been chosen
        // for the unnamed constraint. The order of the two constraints does not matter.
        sawChosenName |= test::Narrow(name) != "ix";
    }
    EXPECT_TRUE(sawChosenName);
}

TEST_F(ConstraintTest, ASecondPrimaryKeyDropsTheNewTable)
{
    try
    {
        Run("t", {Column("a", kTypeLong), Column("b", kTypeLong)},
            {zsql::make_tbl_constraint_primary("", On({"a"}), kConstraintLevel_Table),
             zsql::make_tbl_constraint_primary("", On({"b"}), kConstraintLevel_Table)});
        // Reached when Run returns normally. The failure is recorded without leaving the test, so
        // the checks on the dropped table still run.
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const xConstraintError& e)
    {
        EXPECT_EQ(0x23509u, e.get_ErrorCode());
    }
    // Comparing the whole vector asserts exactly one drop, that of t.
    EXPECT_EQ(std::vector<std::string>{"t"}, mDatabase->mDropped);
    EXPECT_FALSE(mDatabase->Find("t"));
}

TEST_F(ConstraintTest, ReferencesAreCheckedWhenPrepared)
{
    // The table a has the single field i. The cases then fail in turn on an unknown table, on two
    // referenced columns for one referencing column, and on the unknown field j.
    mDatabase->Add(String("a"))->CreateField(String("i"), kTypeLong, 0, nullptr);
    ExpectThrow<xTableError>([&] { Run("b", {Column("x", kTypeLong)}, {ForeignKey("", {"x"}, "nosuch", {"id"})}); },
                             0x70503, "nosuch");
    ExpectThrow<zsql::xZSQL_Semantic>(
        [&] { Run("b", {Column("x", kTypeLong)}, {ForeignKey("", {"x"}, "a", {"i", "j"})}); }, 0x55000);
    ExpectThrow<xFieldError>([&] { Run("b", {Column("x", kTypeLong)}, {ForeignKey("", {"x"}, "a", {"j"})}); },
                             0x8050B, "j");
    // Add does not write to mCreated, so the table a made above does not disturb this check.
    EXPECT_TRUE(mDatabase->mCreated.empty());
    // A table may refer to itself in its own definition.
    EXPECT_NO_THROW(Run("t", {Column("id", kTypeLong), Column("parent", kTypeLong)},
                        {ForeignKey("", {"parent"}, "t", {"id"})}, false));
}

TEST_F(ConstraintTest, AReferenceWithoutAColumnOnAPlainFieldDropsTheTable)
{
    mDatabase->Add(String("a"));
    ExpectThrow<zsql::xZSQL_Semantic>([&] { Run("b", {Column("x", kTypeLong)}, {ForeignKey("", {"x"}, "a", {})}); },
                                      0x55000);
    // The drop of b shows that this error, unlike those of the previous test, comes after the
    // table was created.
    EXPECT_EQ(std::vector<std::string>{"b"}, mDatabase->mDropped);
    EXPECT_FALSE(mDatabase->Find("b"));
}

TEST_F(ConstraintTest, DumpsOfConstraintsAndReferences)
{
    // The update rule is left at its default, so the dump must show OnUpdate = 3 for
    // kOnUpdate_Restrict beside OnDelete = 2 for the cascade given here.
    const smart_ptr<zsql::Tbl_Constraint> key =
        ForeignKey("fk", {"x"}, "a", {"id"}, kOnDelete_Cascade);
    test::RecordingTextStream stream;
    key->Dump(stream);
    // Level 0 at the end means that each indentation opened by the nested dumps was closed again.
    EXPECT_EQ(0, stream.get_Level());
    const std::string dump = stream.get_Text();
    for (const char* line : {"Table_Constraint", "fk", "TableReference_Constraint", "Foreign_Key", "References",
                             "Match = 1", "OnUpdate = 3", "OnDelete = 2"})
        EXPECT_NE(std::string::npos, dump.find(line)) << line << "\n" << dump;

    const smart_ptr<zsql::Tbl_Constraint> partial = ForeignKey("", {"x"}, "a", {"id"});
    // The cast relies on ForeignKey returning a Tbl_Constraint_Reference. With the flag cleared
    // the Match line must vanish altogether, not show another value.
    static_cast<zsql::Tbl_Constraint_Reference&>(*partial).get_Specification()->mReferences->mMatchFull = false;
    test::RecordingTextStream partialStream;
    partial->Dump(partialStream);
    EXPECT_EQ(std::string::npos, partialStream.get_Text().find("Match")) << partialStream.get_Text();

    test::RecordingTextStream uniqueStream;
    zsql::make_tbl_constraint_unique("", On({"a"}), kConstraintLevel_Field)->Dump(uniqueStream);
    EXPECT_NE(std::string::npos, uniqueStream.get_Text().find("Unique_Constraint")) << uniqueStream.get_Text();
}

} // namespace
} // namespace qmx
