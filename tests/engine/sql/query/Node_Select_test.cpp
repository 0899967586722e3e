/*
 * Builds SELECT statement trees by hand, with no SQL text parsed, and checks what they leave
 * behind in the shared environment. A test wraps elements in a list, the list in a query block and
 * the block in a statement, then either runs it or stops after preprocessing. Preprocessing is
 * where sort keys, limit, offset and INTO names are settled; execution is where the cursor, the
 * INTO values and the explain steps appear. The environment lives as long as the test, so loops
 * over several cases reset the members they compare.
 */
#include "engine/sql/query/Node_Select.h"

#include <cstdint>
#include <string>

#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/Node_Explain.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_Select_OnValues.h"
#include "tests/engine/sql/query/QueryTestKit.h"

namespace qmx
{
namespace
{

using zsql::Node_QuerySelect;
using zsql::Node_Select;
using zsql::Node_Select_OrderBy_Elem;
using zsql::Node_SelectList;
using zsql::SelectList_Elem;

// Marks a statement written without LIMIT. Zero can't play that part because LIMIT 0 is a limit of
// its own, and large values stay real limits too: 4000000000 is dumped as written further down.
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

// A table expression whose execution leaves a cursor of `records` records and
// `fields` fields in the environment.
class CursorTableExpr : public zsql::Node_TableExpr
{
public:
    // The two counts are independent of each other and of the select list above this node, which
    // lets a test produce a result whose shape disagrees with the statement.
    CursorTableExpr(uint32_t fields, uint32_t records) : mFields(fields), mRecords(records) {}

    void PreprocessSql(zsql::SqlEnvironment&) override {}
    void PreprocessSelectList(zsql::SqlEnvironment&) override {}
    // Does the node's whole work here; the preprocessing steps are empty. The explain argument is
    // ignored, so the steps an explain test finds come from the statement and the block, not from
    // this node.
    void ExecuteSql(zsql::SqlEnvironment& environment, smart_ptr<Node_Explain>) override
    {
        smart_ptr<test::FakeCursor> cursor(new test::FakeCursor(u"result"));
        for (uint32_t i = 1; i <= mFields; ++i)
            cursor->AddField(smart_ptr<I_Field>(new test::SelectTestField(String("f"), kTypeLong, nullptr, 1, false)));
        // Sets just the count. No record contents exist behind it, so tests using this node
        // compare counts and shapes, not values.
        cursor->put_RecordCount(mRecords);
        // The environment's pointer is made from the raw one and outlives the local `cursor`,
        // which relies on the reference count living in the object itself.
        environment.mCursor = smart_ptr<zsql::I_Cursor>(cursor.get());
    }

private:
    uint32_t mFields;
    uint32_t mRecords;
};

// Fixture whose helpers mirror the layers of a statement, from select list to block to ORDER BY
// element to statement. The static ones only build nodes; Run and Declare also work on
// mEnvironment.
class SelectTest : public test::QueryTest
{
protected:
    // Keeps the elements in the order given, which matters because ORDER BY numbers and INTO
    // targets go by position, counted from 1.
    static smart_ptr<Node_SelectList> List(std::initializer_list<smart_ptr<SelectList_Elem>> elements)
    {
        smart_ptr<Node_SelectList::ElementArray> array(new Node_SelectList::ElementArray(10, true));
        for (const auto& element : elements)
            array->AddItem(element);
        return smart_ptr<Node_SelectList>(new Node_SelectList(array));
    }

    // `all` set to false stands for SELECT DISTINCT. A null `from` is a block without FROM, and a
    // null `into` is one without INTO.
    static smart_ptr<Node_QuerySelect> Block(const smart_ptr<Node_SelectList>& list, bool all = true,
                                             const smart_ptr<zsql::Node_TableExpr>& from = nullptr,
                                             const smart_ptr<Name_List>& into = nullptr)
    {
        return smart_ptr<Node_QuerySelect>(new Node_QuerySelect(all, list, from, nullptr, into));
    }

    // Takes over the raw column pointer, so the caller must pass a freshly allocated node and not
    // use one node for two elements.
    static smart_ptr<Node_Select_OrderBy_Elem> By(ENode_Field_Desc* column, EOrder direction = kOrderAscending,
                                                  EOrderNulls nulls = kNullsLast)
    {
        return smart_ptr<Node_Select_OrderBy_Elem>(
            new Node_Select_OrderBy_Elem(smart_ptr<ENode_Field_Desc>(column), direction, nulls));
    }

    static smart_ptr<Node_Select> Statement(const smart_ptr<zsql::Node_QueryExpr>& query,
                                            std::initializer_list<smart_ptr<Node_Select_OrderBy_Elem>> order,
                                            uint32_t limit = kNoLimit, uint32_t offset = 0)
    {
        smart_ptr<Node_Select::OrderByArray> array;
        // Stays null when there is no ORDER BY, so the statement gets no array rather than an
        // empty one. The limit test relies on such a statement leaving the environment's sort
        // order null.
        if (order.size() > 0)
        {
            array = new Node_Select::OrderByArray(10, true);
            for (const auto& element : order)
                array->AddItem(element);
        }
        return smart_ptr<Node_Select>(new Node_Select(query, array, limit, offset));
    }

    void Run(Node_Select& statement, const smart_ptr<Node_Explain>& explain = nullptr)
    {
        // Must come before execution, since it resolves names and sort keys. Tests about those
        // call it directly and never execute.
        statement.PreprocessSql(*mEnvironment);
        statement.ExecuteSql(*mEnvironment, explain);
    }

    smart_ptr<ENode_ParameterDef> Declare(const char* name)
    {
        // Creates the list on the first call and appends on later ones. A test that wants a fresh
        // set of variables has to null the list first, or the earlier ones stay declared.
        if (!mEnvironment->mDeclaredParams)
            mEnvironment->mDeclaredParams = new Environment::ParameterList(10, true);
        smart_ptr<ENode_ParameterDef> variable(new ENode_ParameterDef(String(name), nullptr, kParam_InOut));
        variable->MakeNewData();
        mEnvironment->mDeclaredParams->AddItem(variable);
        return variable;
    }

    static smart_ptr<Name_List> Names(std::initializer_list<const char*> names)
    {
        smart_ptr<Name_List> list(new ColumnName_List());
        for (const char* name : names)
            list->Add(String(name));
        return list;
    }
};

TEST_F(SelectTest, BlockWithoutFromReturnsOneRecordNamedByItsAliases)
{
    // SELECT 1+1 AS a, 'x' ORDER BY 1 LIMIT 0
    const smart_ptr<Node_Select> statement = Statement(
        Block(List({Expr(make_enode(kENode_Plus, smart_ptr<I_ENode>(new ENode_Int(1)), smart_ptr<I_ENode>(new ENode_Int(1))),
                         "a"),
                    Expr(new ENode_Str(String("x")))})),
        {By(new ENode_Field_Desc(1u))}, 0);
    Run(*statement);

    const smart_ptr<zsql::I_Cursor>& cursor = mEnvironment->mCursor;
    ASSERT_TRUE(cursor);
    // One record is expected although the statement was built with limit 0: the row of a block
    // without FROM isn't cut by it.
    EXPECT_EQ(1u, cursor->get_RecordCount());
    ASSERT_EQ(2, cursor->get_FieldCount());
    EXPECT_EQ("a", test::Narrow(cursor->get_Field(1)->get_Name()));
    // The second element has no alias, so its field is named after its position.
    EXPECT_EQ("Column2", test::Narrow(cursor->get_Field(2)->get_Name()));
    // Block and environment share one cursor object, which is why the block can still answer after
    // the environment's pointer is cleared below.
    EXPECT_EQ(cursor.get(), statement->mQuery->get_Cursor().get());

    // The block keeps its result alive when the environment lets it go, as the
    // plan pool does between runs.
    mEnvironment->mCursor = nullptr;
    EXPECT_EQ(1u, statement->mQuery->get_Cursor()->get_RecordCount());
}

TEST_F(SelectTest, StarsCountAsOneColumnAndNeverShiftTheAliases)
{
    // SELECT *, 1 AS a without FROM: the star adds no cursor column, so the alias
    // names the cursor's first and only field.
    const smart_ptr<Node_QuerySelect> block = Block(List({Star(), Expr(new ENode_Int(1), "a")}));
    // This count includes the star, so it is 2 while the cursor has 1 field. The two can't index
    // each other.
    EXPECT_EQ(2u, block->get_ColumnCount());
    Run(*Statement(block, {}));
    ASSERT_EQ(1, mEnvironment->mCursor->get_FieldCount());
    EXPECT_EQ("a", test::Narrow(mEnvironment->mCursor->get_Field(1)->get_Name()));
}

// A sort key takes one of two forms. A result column has a null field and its position in the
// select list as index, so "Foo" gives index 1; a table field has the field pointer and index 1,
// wherever the field stands in the table.
TEST_F(SelectTest, OrderByResolvesAgainstTheSelectListThenTheTables)
{
    InScope(mT);
    struct Case
    {
        const char* what;
        // A factory rather than a node, because By takes ownership of what it is given and the
        // node should be created only when its case runs.
        std::function<ENode_Field_Desc*()> column;
        const I_Field* field; // null: a result column
        uint16_t index;
    };
    const I_Field* b = mT->get_Field(2).get();
    const I_Field* c = mT->get_Field(3).get();
    const Case cases[] = {
        {"Foo", [] { return new ENode_Field_Desc(std::string("Foo")); }, nullptr, 1},
        {"B", [] { return new ENode_Field_Desc(std::string("B")); }, nullptr, 2},
        // The select list wrote b without a qualifier: t.b is the table's field.
        {"t.b", [] { return new ENode_Field_Desc(std::string("t"), std::string("b")); }, b, 1},
        {"2", [] { return new ENode_Field_Desc(2u); }, nullptr, 2},
        {"c, not selected", [] { return new ENode_Field_Desc(std::string("c")); }, c, 1},
    };
    for (const Case& item : cases)
    {
        // SELECT a AS Foo, b FROM t ORDER BY <column> DESC
        const smart_ptr<Node_Select> statement =
            Statement(Block(List({Column("a", "Foo"), Column("b")})), {By(item.column(), kOrderDescending)});
        statement->PreprocessSql(*mEnvironment);
        ASSERT_TRUE(mEnvironment->mSortOrder) << item.what;
        ASSERT_EQ(1u, mEnvironment->mSortOrder->get_Count()) << item.what;
        const SortItem& key = *mEnvironment->mSortOrder->get_ItemAt(1);
        EXPECT_EQ(item.field, key.field) << item.what;
        EXPECT_EQ(item.index, key.fieldIndex) << item.what;
        EXPECT_EQ(kOrderDescending, key.direction) << item.what;
        // For a result column the ORDER BY element itself must also carry the resolved position,
        // not just the sort key.
        if (item.field == nullptr)
        {
            EXPECT_EQ(item.index, statement->mOrder->get_ItemAt(1)->get_ColumnIndex()) << item.what;
        }
        // Cleared so that the next round can't pass its first assertion on the key left by this
        // one.
        mEnvironment->mSortOrder = nullptr;
    }
}

TEST_F(SelectTest, OrderByRefusesWhatItCannotSortBy)
{
    InScope(mT);
    struct Case
    {
        const char* what;
        std::function<ENode_Field_Desc*()> column;
        uint32_t code;
        const char* param;
    };
    const Case cases[] = {
        // An alias matches only with its exact case.
        {"foo", [] { return new ENode_Field_Desc(std::string("foo")); }, 0x8050B, "foo"},
        {"t.zz", [] { return new ENode_Field_Desc(std::string("t"), std::string("zz")); }, 0x8050B, "t.zz"},
        {"a->x", [] { return new ENode_Field_Desc(std::string("a"), ENode_Field_Desc::PointerPath{"x"}); }, 0xA000,
         "Order by pointed field"},
        // A sort key holds 16 bits: 65537 would sort by column 1.
        {"65537", [] { return new ENode_Field_Desc(65537u); }, 0x8050B, "65537"},
    };
    for (const Case& item : cases)
    {
        // A recognisable object placed beforehand. A refused ORDER BY must leave this very object
        // in place, so the check below compares pointers, not contents.
        const smart_ptr<SortOrder> before(new SortOrder());
        mEnvironment->mSortOrder = before;
        const smart_ptr<Node_Select> statement =
            Statement(Block(List({Column("a", "Foo"), Column("b")})), {By(item.column())});
        ExpectError<xException>([&] { statement->PreprocessSql(*mEnvironment); }, item.code, item.param);
        EXPECT_EQ(before.get(), mEnvironment->mSortOrder.get()) << item.what;
    }
    // The largest number a key holds is taken (and checked against the result later).
    Statement(Block(List({Column("a")})), {By(new ENode_Field_Desc(65535u))})->PreprocessSql(*mEnvironment);
    EXPECT_EQ(65535, mEnvironment->mSortOrder->get_ItemAt(1)->fieldIndex);
}

TEST_F(SelectTest, LimitAndOffsetReachTheEnvironmentAsWritten)
{
    struct Case
    {
        uint32_t limit;
        uint32_t offset;
    };
    for (const Case& item : {Case{kNoLimit, 0}, Case{0, 0}, Case{5, 7}})
    {
        // Values that no case uses, so a preprocessing step that failed to write them would show.
        // The case with limit 0 proves that zero is passed on and not turned into "no limit".
        mEnvironment->mLimit = 123;
        mEnvironment->mOffset = 456;
        Statement(Block(List({Expr(new ENode_Int(1))})), {}, item.limit, item.offset)->PreprocessSql(*mEnvironment);
        EXPECT_EQ(item.limit, mEnvironment->mLimit);
        EXPECT_EQ(item.offset, mEnvironment->mOffset);
        EXPECT_FALSE(mEnvironment->mSortOrder);
    }
}

TEST_F(SelectTest, IntoAssignsTheOneRowOrRefusesTheShape)
{
    struct Case
    {
        uint32_t fields;
        uint32_t records;
        uint32_t code; // 0: assigned
    };
    // Two targets are declared in each case. No record sets both to null, two records are refused
    // as too many, and three fields are refused because they don't match two targets.
    const Case cases[] = {{2, 0, 0}, {2, 2, 0x21502}, {3, 1, 0x21501}};
    for (const Case& item : cases)
    {
        mEnvironment->mDeclaredParams = nullptr;
        Declare("v1");
        Declare("v2");
        // The select list has two elements throughout; the field count that can disagree with the
        // targets comes from the cursor the table expression leaves.
        const smart_ptr<Node_QuerySelect> block =
            Block(List({Expr(new ENode_Int(1)), Expr(new ENode_Int(2))}), true,
                  smart_ptr<zsql::Node_TableExpr>(new CursorTableExpr(item.fields, item.records)), Names({"v1", "v2"}));
        const smart_ptr<Node_Select> statement = Statement(block, {});
        if (item.code != 0)
        {
            ExpectError<zsql::xCardinalitySQLError>([&] { Run(*statement); }, item.code, nullptr);
            continue;
        }
        Run(*statement);
        ASSERT_EQ(2u, block->mIntoTargets->get_Count());
        EXPECT_TRUE(block->mIntoTargets->get_ItemAt(1)->is_null());
        EXPECT_TRUE(block->mIntoTargets->get_ItemAt(2)->is_null());
        EXPECT_FALSE(block->get_Cursor()) << "INTO keeps no cursor";
    }

    mEnvironment->mDeclaredParams = nullptr;
    Declare("v1");
    // An undeclared target is refused during preprocessing already, with its name as the error's
    // parameter, so nothing is executed here.
    ExpectError<xDBError>(
        [&] { Statement(Block(List({Expr(new ENode_Int(1))}), true, nullptr, Names({"nope"})), {})->PreprocessSql(*mEnvironment); },
        0x51500, "nope");
}

TEST_F(SelectTest, DumpsShowWhatWasWritten)
{
    struct Case
    {
        const char* what;
        std::function<smart_ptr<Node_Select>()> statement;
        std::string dump;
    };
    // Defaults are left out of a dump: mAll appears only when set, LimitRows only when a limit was
    // given and LimitOffset only when it isn't 0. Descending and nulls first both print as 0. The
    // last case has no query at all, and its dump simply lacks that part.
    const Case cases[] = {
        {"SELECT 1", [&] { return Statement(Block(List({Expr(new ENode_Int(1))})), {}); },
         "Select\n  QuerySelect\n    mAll = 1\n    SelectList\n      SelectList_Elem_Expr\n        ENode_Int( 1 )\n"},
        {"SELECT DISTINCT 1", [&] { return Statement(Block(List({Expr(new ENode_Int(1))}), false), {}); },
         "Select\n  QuerySelect\n    SelectList\n      SelectList_Elem_Expr\n        ENode_Int( 1 )\n"},
        {"SELECT * LIMIT 5", [&] { return Statement(Block(List({Star()})), {}, 5); },
         "Select\n  QuerySelect\n    mAll = 1\n    SelectList\n      SelectList_Elem_Star\n        Fields from table (*)\n"
         "  LimitRows = 5\n"},
        {"ORDER BY 2 DESC NULLS FIRST LIMIT 4000000000 OFFSET 3",
         [&] { return Statement(nullptr, {By(new ENode_Field_Desc(2u), kOrderDescending, kNullsFirst)}, 4000000000u, 3); },
         "Select\n  OrderBy_Elem\n    2\n    Asc or Desc = 0\n    Nulls First or Last = 0\n  LimitRows = 4000000000\n"
         "  LimitOffset = 3\n"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(item.dump, DumpOf(*item.statement())) << item.what;
}

TEST_F(SelectTest, ExplainAddsTheStatementStepAndTheBlockStepBelowIt)
{
    const smart_ptr<Node_Explain> explain(new Node_Explain());
    // The table expression reports 3 records, and that number must reach both the statement's step
    // and the block's step nested in it.
    Run(*Statement(Block(List({Expr(new ENode_Int(1))}), true,
                         smart_ptr<zsql::Node_TableExpr>(new CursorTableExpr(1, 3))),
                   {}),
        explain);
    ASSERT_TRUE(explain->mChildren);
    ASSERT_EQ(1u, explain->mChildren->get_Count());
    // A cast to a reference throws if the child has another type, so a wrong node fails the test
    // instead of being read.
    const Node_Explain& select = dynamic_cast<const Node_Explain&>(*explain->mChildren->get_ItemAt(1));
    EXPECT_EQ("SELECT", test::Narrow(select.mAction));
    EXPECT_EQ(3u, select.mRows);
    EXPECT_TRUE(select.mRowsShown);
    ASSERT_TRUE(select.mChildren);
    const Node_Explain& block = dynamic_cast<const Node_Explain&>(*select.mChildren->get_ItemAt(1));
    EXPECT_EQ("SIMPLE SELECT", test::Narrow(block.mAction));
    EXPECT_EQ(3u, block.mRows);
    EXPECT_TRUE(block.mRowsShown);
}

TEST_F(SelectTest, SelectOnValuesReplacesTheResultByItsRow)
{
    // An earlier cursor without fields, so the two fields found afterwards can only belong to the
    // new result.
    mEnvironment->mCursor = new test::FakeCursor(u"previous");
    const smart_ptr<zsql::ValueRow> row(new zsql::ValueRow(2, true));
    row->AddItem(smart_ptr<I_ENode>(new ENode_Int(7)));
    row->AddItem(smart_ptr<I_ENode>(new ENode_Str(String("x"))));
    const smart_ptr<zsql::Node_Select_OnValues> statement(new zsql::Node_Select_OnValues(row));
    statement->ExecuteSql(*mEnvironment, nullptr);

    ASSERT_EQ(2, mEnvironment->mCursor->get_FieldCount());
    EXPECT_EQ(1u, mEnvironment->mCursor->get_RecordCount());
    // The environment gets the statement's own row object, not a copy, hence the pointer
    // comparison.
    EXPECT_EQ(row.get(), mValues.mRows->get_ItemAt(1).get());
    EXPECT_EQ("Select_OnValues\n  ENode_Int( 7 )\n  x\n", DumpOf(*statement));
}

} // namespace
} // namespace qmx
