// The fixture of the SELECT, query-block, select-list and table-reference tests: a
// statement environment over an SQL database double with the values-cursor double,
// and a stored table t(a, b, c), all Long, that tests put in scope.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/SelectList_Elem.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeSqlDatabaseEx.h"
#include "tests/support/SelectTestTable.h"

namespace qmx
{
namespace test
{

class QueryTest : public ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new FakeSqlDatabaseEx();
        mEnvironment.reset(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr));
        mEnvironment->mCursorOnValuesMaker = &mValues;
        mT = new SelectTestTable(u"t", false);
        for (const char* name : {"a", "b", "c"})
            mT->AddColumn(name);
    }

    void TearDown() override { gWarningsMode = mSavedWarningsMode; }

    // Registers the table in the environment's table list under the alias.
    void InScope(const smart_ptr<SelectTestTable>& table, const char* alias = "")
    {
        mEnvironment->mTables->AddItem(
            smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(table.get()), String(alias))));
    }

    static smart_ptr<zsql::SelectList_Elem> Expr(I_ENode* expression, const char* alias = "")
    {
        return smart_ptr<zsql::SelectList_Elem>(
            new zsql::SelectList_Elem_Expr(smart_ptr<I_ENode>(expression), alias));
    }
    static smart_ptr<zsql::SelectList_Elem> Column(const char* name, const char* alias = "")
    {
        return Expr(new ENode_Field_Desc(std::string(name)), alias);
    }

    static smart_ptr<zsql::SelectList_Elem> Star()
    {
        return smart_ptr<zsql::SelectList_Elem>(new zsql::SelectList_Elem_Star());
    }

    // Runs `call`, which must throw E with the code and the first parameter given.
    template <class E>
    static void ExpectError(const std::function<void()>& call, uint32_t code, const char* param)
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const E& e)
        {
            EXPECT_EQ(code, e.get_ErrorCode());
            if (param != nullptr)
            {
                EXPECT_EQ(param, Narrow(e.get_Param(1)));
            }
        }
    }

    smart_ptr<FakeSqlDatabaseEx> mDatabase;
    FakeCursorOnValues mValues;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
    smart_ptr<SelectTestTable> mT;
    int32_t mSavedWarningsMode = 0;
};

} // namespace test
} // namespace qmx
