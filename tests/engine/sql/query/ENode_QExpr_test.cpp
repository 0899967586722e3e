#include "engine/sql/query/ENode_QExpr.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "tests/engine/sql/query/QueryTestKit.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeFieldEx.h"

namespace qmx
{
namespace
{

using zsql::ENode_QExpr;
using zsql::Node_QuerySelect;
using zsql::Node_SelectList;
using zsql::SelectList_Elem;

// Each code is expected in both phases: this one for a query that is no plain SELECT list and for
// a wrong number of rows, the next for a wrong number of columns.
constexpr uint32_t kErrCardinalityViolation = 0x21000;
constexpr uint32_t kErrFieldCount = 0x21503;

// A table expression whose execution leaves a cursor of `records` records and
// `fields` Long fields in the environment, and counts its runs. The current value of
// each field is `value`, NULL when `isNull`.
class CursorTableExpr : public zsql::Node_TableExpr
{
public:
    CursorTableExpr(uint32_t fields, uint32_t records, int32_t value = 0, bool isNull = false)
        : mFields(fields), mRecords(records), mValue(internal::CreateValue(kTypeLong, 1))
    {
        // The NULL flag is written after the number, so a case such as value 5 with isNull ends as
        // NULL.
        mValue->put_Long(value);
        if (isNull)
            mValue->put_IsNull(true);
    }
    // Preparation is left empty so that mRuns counts executions alone.
    void PreprocessSql(zsql::SqlEnvironment&) override {}
    void PreprocessSelectList(zsql::SqlEnvironment&) override {}
    void ExecuteSql(zsql::SqlEnvironment& environment, smart_ptr<Node_Explain>) override
    {
        // Counted before the cursor is built, so a run whose result is then rejected counts too.
        ++mRuns;
        smart_ptr<test::FakeCursor> cursor(new test::FakeCursor(u"result"));
        // All fields share the one mValue object; the records exist only as the count set below.
        for (uint32_t i = 1; i <= mFields; ++i)
            cursor->AddField(smart_ptr<I_Field>(new test::FakeFieldEx(String("f"), kTypeLong, mValue)));
        cursor->put_RecordCount(mRecords);
        environment.mCursor = smart_ptr<zsql::I_Cursor>(cursor.get());
    }
    int get_Runs() const { return mRuns; }

private:
    uint32_t mFields;
    uint32_t mRecords;
    smart_ptr<I_Value> mValue;
    int mRuns = 0;
};

// A query that is no SELECT block (a VALUES or a set operation, say).
class OtherQuery : public zsql::Node_QueryExpr
{
};

class ScalarSubqueryTest : public test::QueryTest
{
protected:
    // Without `from` the block selects from no table, which is enough for tests that never execute
    // it.
    static smart_ptr<Node_QuerySelect> Block(std::initializer_list<smart_ptr<SelectList_Elem>> elements,
                                             const smart_ptr<zsql::Node_TableExpr>& from = nullptr)
    {
        smart_ptr<Node_SelectList::ElementArray> array(new Node_SelectList::ElementArray(10, true));
        for (const auto& element : elements)
            array->AddItem(element);
        return smart_ptr<Node_QuerySelect>(
            new Node_QuerySelect(true, smart_ptr<Node_SelectList>(new Node_SelectList(array)), from, nullptr, nullptr));
    }

    // A null query is accepted here; the "no query" case depends on that.
    static smart_ptr<ENode_QExpr> Over(const smart_ptr<zsql::Node_QueryExpr>& query)
    {
        return smart_ptr<ENode_QExpr>(new ENode_QExpr(query));
    }
};

// These shapes must fail before anything runs. A star is refused with the cardinality code even
// though it is a single element, while two elements or none give the field-count code.
TEST_F(ScalarSubqueryTest, PreparationRequiresASelectBlockOfOneExpressionElement)
{
    struct Case
    {
        const char* text;
        smart_ptr<zsql::Node_QueryExpr> query;
        uint32_t code;
    } cases[] = {
        {"no query", nullptr, kErrCardinalityViolation},
        {"VALUES (1)", smart_ptr<zsql::Node_QueryExpr>(new OtherQuery()), kErrCardinalityViolation},
        {"SELECT *", Block({Star()}), kErrCardinalityViolation},
        {"SELECT 1, 2", Block({Expr(new ENode_Int(1)), Expr(new ENode_Int(2))}), kErrFieldCount},
        {"SELECT (no element)", Block({}), kErrFieldCount},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<ENode_QExpr> node = Over(c.query);
        ExpectError<zsql::xCardinalitySQLError>([&] { node->PreprocessSql(*mEnvironment); }, c.code, nullptr);
        // The flag is set even though PreprocessSql threw, so get_IsPrepared() alone does not tell
        // that the subquery is usable; the result type stays unknown.
        EXPECT_TRUE(node->get_IsPrepared()) << "the query was prepared before its shape was judged";
        EXPECT_EQ(I_ENode::kResult_Unknown, node->get_ResultType());
    }
}

TEST_F(ScalarSubqueryTest, APreparedSubqueryRunsOnceAndGivesItsOneValue)
{
    const smart_ptr<CursorTableExpr> from(new CursorTableExpr(1, 1, 7));
    const smart_ptr<ENode_QExpr> node = Over(Block({Expr(new ENode_Int(7))}, from));
    EXPECT_EQ(I_ENode::kResult_Unknown, node->get_ResultType());
    // Through the expression interface, as an enclosing statement prepares it.
    EXPECT_FALSE(static_cast<I_ENode&>(*node).Preprocess(mEnvironment.get()));
    // The type comes from the select list's integer element, as nothing has been executed yet.
    EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
    EXPECT_FALSE(node->is_const());

    // The reads pass different record numbers, 1, 2, 3 and 0, and must all give the same value,
    // since the subquery does not depend on the outer record.
    EXPECT_EQ(7, node->long_val(1));
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ(7, node->llong_val(2));
    EXPECT_EQ(7.0, node->double_val(3));
    // This form of str_val hands over a string the caller must delete, hence the unique_ptr.
    const std::unique_ptr<String> text(node->str_val(0, -1));
    ASSERT_TRUE(text);
    EXPECT_EQ("7", test::Narrow(*text));
    EXPECT_FALSE(mEnvironment->mCursor) << "the outer environment gets no result";

    // Many reads, one run.
    for (uint32_t record = 1; record <= 5; ++record)
        node->llong_val(record);
    // Four typed reads and five in the loop make nine, all served by the first run.
    EXPECT_EQ(1, from->get_Runs());

    // One row holding NULL.
    const smart_ptr<ENode_QExpr> null = Over(Block({Expr(new ENode_Int(7))}, new CursorTableExpr(1, 1, 5, true)));
    null->PreprocessSql(*mEnvironment);
    // NULL reads as 0 in numeric form, so only is_null() after the read tells it from a real zero.
    EXPECT_EQ(0, null->llong_val(0));
    EXPECT_TRUE(null->is_null());
    EXPECT_FALSE(std::unique_ptr<String>(null->str_val(0, -1)));
    // Filled with non-zero units, so a zero in the first one must have been written by the call.
    // Unlike the allocating form, which gives a null pointer for NULL, this one returns the buffer
    // holding an empty text.
    UChar buffer[4] = {0x2A, 0x2A, 0x2A, 0x2A};
    EXPECT_EQ(buffer, null->str_val(0, buffer, 4));
    EXPECT_EQ(0, buffer[0]);
}

// The select list has one element in each case, so preparation succeeds and only the cursor
// reveals the mismatch. An empty result is an error here, not NULL.
TEST_F(ScalarSubqueryTest, AResultOfOtherThanOneRowOrColumnFailsAtTheFirstRead)
{
    struct Case
    {
        uint32_t fields, records, code;
    } cases[] = {{1, 0, kErrCardinalityViolation}, {1, 2, kErrCardinalityViolation}, {2, 1, kErrFieldCount}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fields) + " fields, " + std::to_string(c.records) + " records");
        const smart_ptr<CursorTableExpr> from(new CursorTableExpr(c.fields, c.records));
        const smart_ptr<ENode_QExpr> node = Over(Block({Expr(new ENode_Int(1))}, from));
        node->PreprocessSql(*mEnvironment);
        ExpectError<zsql::xCardinalitySQLError>([&] { node->long_val(0); }, c.code, nullptr);
        // Nothing was kept: the next read runs the query again.
        ExpectError<zsql::xCardinalitySQLError>([&] { node->long_val(0); }, c.code, nullptr);
        // Two failed reads make two runs: a failure must not mark the result as fetched.
        EXPECT_EQ(2, from->get_Runs());
    }
}

TEST_F(ScalarSubqueryTest, PreparationNeedsAStatementEnvironmentAndTheDumpShowsTheQuery)
{
    const smart_ptr<ENode_QExpr> node = Over(Block({Expr(new ENode_Int(7))}));
    // A base Environment rather than a SqlEnvironment; the node must reject it with an internal
    // error instead of treating it as a statement's.
    Environment plain(nullptr);
    ExpectError<xInternalError>([&] { static_cast<I_ENode&>(*node).Preprocess(&plain); }, 0x99000, nullptr);

    const std::string dump = DumpOf(*node);
    EXPECT_EQ(0u, dump.find("ENode_QueryExpr\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("QuerySelect")) << dump;
    // The node has more than one interface base, and their addresses may differ, so it is cast to
    // I_SqlNode before the untyped comparison.
    EXPECT_EQ(static_cast<const void*>(static_cast<zsql::I_SqlNode*>(node.get())),
              node->QueryInterface(IID_I_SqlNode));
}

} // namespace
} // namespace qmx
