// The lookup of a FROM name among the tables and views of the statement's database:
// the ambiguous name, the missing name and its warning, the warnings mode on every
// exit, and the used-object list.
#include "engine/sql/query/GetTableOrView.h"

#include <cstdint>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"

namespace qmx
{
namespace
{

using zsql::SqlEnvironment;

// The views "v" and "t", each with a query of its own.
class TwoViews : public zsql::I_SqlViews
{
public:
    // A name other than these two gives null, which is how the lookup learns that no view exists.
    smart_ptr<zsql::Node_QueryExpr> FindViewQuery(const String& name) override
    {
        if (name == "v")
            return mV;
        if (name == "t")
            return mT;
        return nullptr;
    }

    // Built once and handed out by pointer, so tests can check the identity of the view found.
    const smart_ptr<zsql::Node_QueryExpr> mV{new zsql::Node_QueryWith("v")};
    const smart_ptr<zsql::Node_QueryExpr> mT{new zsql::Node_QueryWith("t")};
};

// Covers each outcome by name: "u" is only a table, "v" only a view, "t" both, and any other name
// neither.
class GetTableOrViewTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mTable = mDatabase->CreateTable(String("u"), kTblPermanent, kStorage_RAM, 0);
        mDatabase->CreateTable(String("t"), kTblPermanent, kStorage_RAM, 0);
        mEnvironment.reset(new SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("x"), nullptr));
        // The environment keeps a plain pointer to mViews, which is declared before mEnvironment
        // and therefore destroyed after it.
        mEnvironment->mViews = &mViews;
        // The mode is a global, so it is saved here and put back in TearDown to keep tests from
        // affecting each other.
        mSavedMode = gWarningsMode;
    }

    void TearDown() override { gWarningsMode = mSavedMode; }

    // The results land in members that survive from one call to the next, so a test can see
    // whether a lookup clears what the previous one found.
    void Look(const char* name) { zsql::GetTableOrView(*mEnvironment, String(name), mFoundTable, mFoundView); }

    smart_ptr<I_Table> mTable;
    TwoViews mViews;
    std::unique_ptr<SqlEnvironment> mEnvironment;
    smart_ptr<I_TableEx> mFoundTable;
    smart_ptr<zsql::Node_QueryExpr> mFoundView;
    int32_t mSavedMode = 1;
};

TEST_F(GetTableOrViewTest, ATableOrAViewIsFoundAndTheTableJoinsTheUsedObjectsOnce)
{
    gWarningsMode = 1;
    // The table was created as "u": table names match without regard to case.
    Look("U");
    EXPECT_EQ(mTable.get(), static_cast<I_Table*>(mFoundTable.get()));
    EXPECT_FALSE(mFoundView);
    Look("u");
    Look("v");
    EXPECT_FALSE(mFoundTable);
    EXPECT_EQ(mViews.mV, mFoundView);

    const SqlEnvironment::UsedObjectList& used = *mEnvironment->mUsedObjects;
    // Two lookups of the table and one of the view leave one entry, so repeats are not added and
    // views are not listed. Items are numbered from 1.
    ASSERT_EQ(1u, used.get_Count());
    EXPECT_EQ(static_cast<I_Goods*>(mTable->QueryInterface(IID_I_Goods)), used.get_ItemAt(1));
    EXPECT_EQ(1, gWarningsMode);
}

TEST_F(GetTableOrViewTest, ANameThatIsBothIsAmbiguousAndTheWarningsModeComesBack)
{
    // Both modes are tried, since a lookup that always left one fixed value behind would pass with
    // the other alone.
    for (int32_t mode : {0, 1})
    {
        gWarningsMode = mode;
        try
        {
            Look("t");
            ADD_FAILURE() << "found";
        }
        catch (const xDBError& error)
        {
            EXPECT_EQ(0x51508u, error.get_ErrorCode());
            EXPECT_EQ("t", test::Narrow(error.get_Param(1)));
        }
        EXPECT_EQ(mode, gWarningsMode);
    }
}

TEST_F(GetTableOrViewTest, AMissingNameGivesTwoNullsAndAWarningOnlyWhileWarningsAreOn)
{
    for (int32_t mode : {1, 0})
    {
        SCOPED_TRACE(mode);
        gWarningsMode = mode;
        // The counter is global and may already be above zero, so only its growth is compared.
        const int64_t warnings = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
        // Both results start filled, so the nulls below must come from the lookup itself.
        mFoundTable = mDatabase->get_TableEx(String("u"));
        mFoundView = mViews.mV;
        Look("nothing");
        EXPECT_FALSE(mFoundTable);
        EXPECT_FALSE(mFoundView);
        // The mode doubles as the expected growth: one warning in mode 1, none in mode 0.
        EXPECT_EQ(warnings + mode, gKernelStatistics.Get(Kernel_Statistics::kWarnings));
        EXPECT_EQ(mode, gWarningsMode);
    }
}

} // namespace
} // namespace qmx
