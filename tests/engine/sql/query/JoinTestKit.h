// The fixture of the join tests: an SQL database on disk with tables that no link
// relates, A(xx, z) with xx = 1, 2, 3 and B(y, w) with y = 2, 3, 3, 4, D(v), E(y) with y = 2, and tables
// related by foreign keys: K(k unique) with "lnk" to P(p) and "lnk2" to R(r), and
// S(s unique) with "lnk3" to T(t). Statements are parsed and prepared here, or run
// through the database.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Link.h"
#include "base/values/I_Value.h"
#include "engine/database/Database_imp.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/links/LinkOnValuesFactory.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParser.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_Select.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{

class JoinTest : public SqlRunTest
{
protected:
    static constexpr uint32_t kTypeLong = 8;
    static constexpr uint16_t kNullable = 1;

    enum class Index
    {
        kNone,
        kIndexed,
        kUnique
    };

    struct Column
    {
        const char* name;
        Index index;
        std::vector<int32_t> values;
    };

    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("join.db")));
        mDatabase->Create();
        MakeTable("A", {{"xx", Index::kNone, {1, 2, 3}}, {"z", Index::kNone, {1, 1, 2}}});
        MakeTable("B", {{"y", Index::kNone, {2, 3, 3, 4}}, {"w", Index::kNone, {2, 2, 5, 2}}});
        MakeTable("D", {{"v", Index::kNone, {1, 2}}});
        MakeTable("E", {{"y", Index::kNone, {2}}});
        MakeTable("K", {{"k", Index::kUnique, {1, 2, 3}}, {"kz", Index::kNone, {10, 20, 30}}});
        MakeTable("P", {{"p", Index::kIndexed, {1, 1, 2}}, {"p2", Index::kIndexed, {3, 3, 3}}});
        MakeTable("R", {{"r", Index::kIndexed, {3}}});
        MakeTable("S", {{"s", Index::kUnique, {1, 2}}});
        MakeTable("T", {{"t", Index::kIndexed, {2}}});
        mLnk = MakeLink("lnk", "K", "k", "P", "p");
        MakeLink("lnk2", "K", "k", "R", "r");
        MakeLink("lnk3", "S", "s", "T", "t");
    }

    void TearDown() override
    {
        if (HasFailure() && !mLastError.empty())
            ADD_FAILURE() << "last refused preparation: " << mLastError;
        SqlRunTest::TearDown();
    }

    void MakeTable(const char* name, const std::vector<Column>& columns)
    {
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblPermanent, kStorage_Default, 1);
        ASSERT_TRUE(table);
        std::vector<smart_ptr<I_Field>> fields;
        for (const Column& column : columns)
        {
            fields.push_back(table->CreateField(String(column.name), kTypeLong, kNullable, nullptr));
            const smart_ptr<I_FieldEx> field(fields.back());
            if (column.index == Index::kIndexed)
                field->get_Storage()->MakeIndexed();
            else if (column.index == Index::kUnique)
                field->get_Storage()->MakeUnique();
        }
        for (size_t row = 0; row < columns.front().values.size(); ++row)
        {
            table->SetBlank(kValueAccess_Completion);
            for (size_t i = 0; i < columns.size(); ++i)
                fields[i]->get_Value(kValueAccess_Completion)->put_Long(columns[i].values[row]);
            table->AddRecord();
        }
    }

    smart_ptr<I_Field> FieldOf(const char* table, const char* field) const
    {
        return mDatabase->get_TableEx(String(table))->get_Field(String(field));
    }

    // A foreign key of the database, kept in both tables' link lists. `temporary` skips the checks of
    // the fields (a key need not be unique then).
    smart_ptr<I_Link> MakeLink(const char* name, const char* keyTable, const char* key, const char* ptrTable,
                               const char* ptr, bool temporary = false)
    {
        const smart_ptr<I_Link> link(CreateLinkOnValues(smart_ptr<I_DatabaseEx>(mDatabase.get()), ++mLinkIds,
                                                        String(name), FieldOf(keyTable, key), FieldOf(ptrTable, ptr),
                                                        kOnDelete_Restrict, kOnUpdate_Restrict, true, temporary));
        static_cast<Database_imp&>(*mDatabase).AddLink(link);
        return link;
    }

    // Parses the SELECT and prepares it in a fresh environment.
    zsql::Node_TableExpr& Prepare(const char* text)
    {
        mStatement = mParser.ParseSingleCommand(*mDatabase, String(text));
        zsql::Node_Select* select = dynamic_cast<zsql::Node_Select*>(mStatement.get());
        EXPECT_NE(nullptr, select) << text;
        mEnvironment.reset(new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(text),
                                                    nullptr));
        mEnvironment->mNode = mStatement;
        try
        {
            select->PreprocessSql(*mEnvironment);
        }
        catch (const xException& e)
        {
            mLastError = text + std::string(": ") + std::to_string(e.get_ErrorCode()) + " " + Narrow(e.get_Param(1));
            throw;
        }
        return TableExprOf(*select);
    }

    // Parses the SELECT; nothing is prepared.
    zsql::Node_TableExpr& Parse(const char* text)
    {
        mStatement = mParser.ParseSingleCommand(*mDatabase, String(text));
        zsql::Node_Select* select = dynamic_cast<zsql::Node_Select*>(mStatement.get());
        EXPECT_NE(nullptr, select) << text;
        mEnvironment.reset(new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(text),
                                                    nullptr));
        return TableExprOf(*select);
    }

    static zsql::Node_TableExpr& TableExprOf(zsql::Node_Select& select)
    {
        auto* block = dynamic_cast<zsql::Node_QuerySelect*>(select.mQuery.get());
        EXPECT_NE(nullptr, block);
        return *block->mTableExpression;
    }

    static zsql::Node_Table_Join& JoinOf(zsql::Node_TableExpr& expression)
    {
        EXPECT_TRUE(expression.mIsJoin);
        EXPECT_EQ(1u, expression.get_From()->get_Count());
        auto* join = dynamic_cast<zsql::Node_Table_Join*>(expression.get_From()->get_ItemAt(1).get());
        EXPECT_NE(nullptr, join);
        return *join;
    }

    // The statement's entry of the table (or alias) by name; null for none.
    smart_ptr<TableOrAlias> Entry(const char* name) const
    {
        for (uint32_t i = 1; i <= mEnvironment->mTables->get_Count(); ++i)
            if (Narrow(mEnvironment->mTables->get_ItemAt(i)->get_Name()) == name)
                return mEnvironment->mTables->get_ItemAt(i);
        return nullptr;
    }

    // "<left>-<right>" by entry name.
    static std::string Tables(const zsql::Node_JoinSpec& clause)
    {
        return Narrow(clause.mLeft->get_Name()) + "-" + Narrow(clause.mRight->get_Name());
    }

    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        return mDatabase->SqlSelect(String(text), zsql::kCursorLocation_Server,
                                    zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
    }

    // The cursor's rows in ascending text order, each as its columns' values ("-" for
    // NULL) joined by ",".
    static std::vector<std::string> Rows(const smart_ptr<zsql::I_Cursor>& cursor)
    {
        std::vector<std::string> rows;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row;
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Field> field = cursor->get_Field(i);
                row += (i > 1 ? "," : "") +
                       (field->get_IsNull() ? std::string("-") : std::to_string(field->get_Value()->get_Long()));
            }
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    ScratchFolder mFolder{"join"};
    smart_ptr<MemorySchema> mSchema;
    zsql::SqlParser mParser;
    smart_ptr<zsql::I_SqlNode> mStatement;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
    smart_ptr<I_Link> mLnk;
    int32_t mLinkIds = 100;
    // The last failure of Prepare, for the report of a test that did not expect it.
    std::string mLastError;
};

// Runs `call`, which must throw E with the code and, unless null, the first parameter.
template <class E, class Call>
void ExpectThrows(Call call, uint32_t code, const char* param, const std::string& trace)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception: " << trace;
    }
    catch (const E& e)
    {
        EXPECT_EQ(code, e.get_ErrorCode()) << trace;
        if (param != nullptr)
        {
            EXPECT_EQ(std::string(param), Narrow(e.get_Param(1))) << trace;
        }
    }
    catch (const xException& e)
    {
        ADD_FAILURE() << trace << ": other exception " << std::hex << e.get_ErrorCode() << " "
                      << Narrow(e.get_Param(1));
    }
}

} // namespace test
} // namespace qmx
