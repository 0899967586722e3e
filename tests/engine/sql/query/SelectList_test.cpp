/*
 * Runs select lists built by hand against test tables in scope and checks which columns they
 * produce, under which names, numbers and types. A list is prepared with PreprocessSql against the
 * shared mEnvironment, and only then laid out on a FakeResultColumns, searched by name or turned
 * into the fields of an aggregate table. The environment carries the state between these steps:
 * the tables that stars expand to and, for a view, the names that replace the columns' own. Tables
 * therefore have to be put in scope before a list is prepared.
 */
#include "engine/sql/query/Node_SelectList.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/values/TypeCodes.h"
#include "base/io/I_Property.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/NodeFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/sql/query/QueryTestKit.h"

namespace qmx
{
namespace
{

using test::FakeResultColumns;
using test::SelectTestTable;
using zsql::Node_SelectList;
using zsql::SelectList_Elem;

using Names = std::vector<std::string>;

// An aggregate table that records the fields created in it.
class AggregateTable : public SelectTestTable
{
public:
    AggregateTable() : SelectTestTable(u"agg", true) {}

    // One recorded CreateField call, kept as plain values so that a test can compare them after
    // the call has returned.
    struct Created
    {
        std::string name;
        uint32_t type;
        uint16_t flags;
        int32_t maxLength; // -1: no "maxlen" property
    };

    // Notes the request and creates no field. The null result means that the code under test has
    // to manage without the field it asked for.
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override
    {
        // Both a missing container and a container without "maxlen" end up as -1, so a recorded 3
        // can only come from a property that was really passed.
        smart_ptr<I_Property> maxLength = properties ? properties->get_Property(String("maxlen")) : nullptr;
        mCreated.push_back({std::string(name.getBufferA("UTF-8")), type, flags, maxLength ? maxLength->get_Long() : -1});
        return nullptr;
    }

    std::vector<Created> mCreated;
};

// Supplies short builders for list elements and expressions, so that a case reads almost like the
// SQL text it stands for.
class SelectListTest : public test::QueryTest
{
protected:
    smart_ptr<Node_SelectList> List(std::initializer_list<smart_ptr<SelectList_Elem>> elements)
    {
        smart_ptr<Node_SelectList::ElementArray> array(new Node_SelectList::ElementArray(10, true));
        for (const auto& element : elements)
            array->AddItem(element);
        return smart_ptr<Node_SelectList>(new Node_SelectList(array));
    }

    // The column names of the prepared list laid out on a new result table.
    smart_ptr<FakeResultColumns> Layout(const smart_ptr<Node_SelectList>& list)
    {
        // Preparation comes before the layout. The tests hand in a newly built list each time, so
        // no list is prepared twice here.
        list->PreprocessSql(*mEnvironment);
        smart_ptr<FakeResultColumns> result(new FakeResultColumns());
        list->AppendFieldsTo(smart_ptr<zsql::I_ResultColumns>(result.get()), *mEnvironment);
        return result;
    }

    // Returns a bare node, which the callers pass straight on to Expr. The column is given without
    // a table name, so it has to be found among the tables in scope.
    static I_ENode* Plus(const char* column, int64_t value)
    {
        return make_enode(kENode_Plus, smart_ptr<I_ENode>(new ENode_Field_Desc(std::string(column))),
                          smart_ptr<I_ENode>(new ENode_Int(value)));
    }
    static I_ENode* Times(const char* column, int64_t value)
    {
        return make_enode(kENode_Mult, smart_ptr<I_ENode>(new ENode_Field_Desc(std::string(column))),
                          smart_ptr<I_ENode>(new ENode_Int(value)));
    }
    static smart_ptr<SelectList_Elem> DoubleStar()
    {
        return smart_ptr<SelectList_Elem>(new zsql::SelectList_Elem_DoubleStar());
    }
    static smart_ptr<SelectList_Elem> TableStar(const char* table)
    {
        return smart_ptr<SelectList_Elem>(new zsql::SelectList_Elem_TableStar(table));
    }
};

// In "a, b + 1, c * 2" the sum is the second result column and becomes No_name2. After a star over
// three fields the sum is only the second element but the fourth column, hence No_name4. "t.A"
// gives "A": the qualifier is dropped and the written case is kept, although the table calls the
// field "a".
TEST_F(SelectListTest, UnnamedColumnsTakeTheResultPositionAndQualifiedColumnsTheirWrittenName)
{
    InScope(mT);
    struct Case
    {
        const char* what;
        // A function instead of a finished list, so that each case gets its own new list when the
        // loop reaches it.
        std::function<smart_ptr<Node_SelectList>()> list;
        Names names;
    };
    const Case cases[] = {
        {"a, b + 1, c * 2", [&] { return List({Column("a"), Expr(Plus("b", 1)), Expr(Times("c", 2))}); },
         {"a", "No_name2", "No_name3"}},
        // The number follows the result table's field count, not the element's place.
        {"*, a + 1", [&] { return List({Star(), Expr(Plus("a", 1))}); }, {"a", "b", "c", "No_name4"}},
        {"t.A", [&] { return List({Expr(new ENode_Field_Desc(std::string("t"), std::string("A")))}); }, {"A"}},
        {"a AS x, b", [&] { return List({Column("a", "x"), Column("b")}); }, {"x", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, Layout(c.list())->get_Names()) << c.what;
}

TEST_F(SelectListTest, StarLeavesOutCalculatedFieldsAndDoubleStarWalksTheRecord)
{
    const smart_ptr<SelectTestTable> stored(new SelectTestTable(u"s", false));
    stored->AddColumn("p");
    // The second argument marks the field as calculated: the single star skips "m", the double
    // star shows it.
    stored->AddColumn("m", true);
    const smart_ptr<SelectTestTable> result(new SelectTestTable(u"r", true));
    result->AddColumn("x");
    result->AddColumn("y");

    InScope(stored);
    EXPECT_EQ((Names{"p"}), Layout(List({Star()}))->get_Names());

    // The double star puts the record's RecID and OID before the table's fields, and both carry
    // types of their own.
    const smart_ptr<FakeResultColumns> all = Layout(List({DoubleStar()}));
    ASSERT_EQ((Names{"RecID", "OID", "p", "m"}), all->get_Names());
    EXPECT_EQ(kTypeRecID, all->get_Columns()[0].field->get_Type());
    EXPECT_EQ(kTypeOID, all->get_Columns()[1].field->get_Type());

    // Without emptying the scope the next double star would also list the columns of the stored
    // table.
    mEnvironment->mTables->DisposeItems();
    InScope(result);
    // This table was made with true as its second argument and shows no RecID and OID columns,
    // only its two fields.
    EXPECT_EQ((Names{"x", "y"}), Layout(List({DoubleStar()}))->get_Names());
}

TEST_F(SelectListTest, TableStarFindsItsTableByAliasAndRefusesOthers)
{
    InScope(mT, "x");
    // The alias was given as "x" and is looked up as "X": case does not matter.
    const smart_ptr<zsql::SelectList_Elem_TableStar> star(new zsql::SelectList_Elem_TableStar("X"));
    star->PreprocessSql(*mEnvironment);
    // The only table in scope has join column index 1, and the columns laid out below carry the
    // same number.
    EXPECT_EQ(1u, star->get_JoinColumnIndex());
    EXPECT_EQ(static_cast<I_TableEx*>(mT.get()), star->mTable.get());

    const smart_ptr<FakeResultColumns> result(new FakeResultColumns());
    star->AppendFieldsTo(smart_ptr<zsql::I_ResultColumns>(result.get()), *mEnvironment);
    EXPECT_EQ((Names{"a", "b", "c"}), result->get_Names());
    EXPECT_EQ(1u, result->get_Columns()[0].joinColumn);

    // "y" is neither an alias nor a table in scope, and the error names it. An element without an
    // expression is refused in the same preparation step, with "<empty>" as its text.
    ExpectError<xTableError>([&] { TableStar("y")->PreprocessSql(*mEnvironment); }, 0x70503, "y");
    ExpectError<xMethodError>([&] { Expr(nullptr)->PreprocessSql(*mEnvironment); }, 0x90504, "<empty>");
}

// Column numbers start at 1 and 0 means not found. When several columns match, the first one
// counts: in "*, b" the name b is column 3 inside the star, not the fifth column written after it.
TEST_F(SelectListTest, FindColumnByNameCountsTheColumnsOfEveryElementBefore)
{
    const smart_ptr<SelectTestTable> t1(new SelectTestTable(u"t1", false));
    t1->AddColumn("p");
    t1->AddColumn("calc", true);
    t1->AddColumn("q");
    const smart_ptr<SelectTestTable> t2(new SelectTestTable(u"t2", false));
    t2->AddColumn("m", true);
    t2->AddColumn("b");
    t2->AddColumn("c");
    InScope(t1);
    InScope(t2, "z");

    struct Case
    {
        std::function<smart_ptr<Node_SelectList>()> list;
        const char* qualifier;
        const char* column;
        uint32_t expected;
    };
    // For the double star, t1 takes numbers 1 to 5 and t2 6 to 10, so c is 10. With Foo in front
    // everything moves by one, and the first OID is 1 + 2 = 3. The alias Foo is found without a
    // qualifier but not as t1.Foo.
    const Case cases[] = {
        // * gives p, q, b, c: b is t1's two kept fields plus its place in t2.
        {[&] { return List({Star(), Column("b")}); }, "", "b", 3},
        {[&] { return List({Star(), Column("b")}); }, "", "C", 4},
        // The star forms compare the qualifier with the table's own name.
        {[&] { return List({Star()}); }, "t2", "b", 3},
        {[&] { return List({Star()}); }, "z", "b", 0},
        {[&] { return List({Star()}); }, "", "calc", 0},
        // ** gives RecID, OID, p, calc, q, RecID, OID, m, b, c.
        {[&] { return List({DoubleStar()}); }, "", "c", 10},
        {[&] { return List({DoubleStar()}); }, "", "calc", 4},
        {[&] { return List({Column("p", "Foo"), DoubleStar()}); }, "", "OID", 3},
        {[&] { return List({Column("p", "Foo")}); }, "", "Foo", 1},
        {[&] { return List({Column("p", "Foo")}); }, "t1", "Foo", 0},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<Node_SelectList> list = c.list();
        list->PreprocessSql(*mEnvironment);
        EXPECT_EQ(c.expected, list->FindColumnByName(c.qualifier, c.column))
            << c.qualifier << "." << c.column;
    }
}

TEST_F(SelectListTest, ViewColumnNamesNameEveryColumnInResultOrder)
{
    InScope(mT);
    const smart_ptr<ColumnName_List> names(new ColumnName_List());
    for (const char* name : {"p", "q", "r", "s"})
        names->Add(String(name));
    // Four names for three star columns and one sum: they replace the fields' own names as well as
    // the No_name4 that the sum would get otherwise.
    mEnvironment->mViewColumnNames = new zsql::ViewColumnNames("v", names);
    EXPECT_EQ((Names{"p", "q", "r", "s"}), Layout(List({Star(), Expr(Plus("a", 1))}))->get_Names());
}

TEST_F(SelectListTest, AggregativeChecksAgainstTheGroupingColumns)
{
    InScope(mT);
    const smart_ptr<SelectList_Elem> other = Column("b");
    const smart_ptr<SelectList_Elem> column = Column("a");
    other->PreprocessSql(*mEnvironment);
    column->PreprocessSql(*mEnvironment);
    const smart_ptr<zsql::ENodeArray> groupBy(new zsql::ENodeArray(1, true));
    // The grouping array holds the very expression node of the prepared column, so "a" matches it
    // and "b" does not.
    groupBy->AddItem(dynamic_cast<zsql::SelectList_Elem_Expr&>(*column).mExpr);

    column->PreprocessAggregative(groupBy);
    ExpectError<zsql::xSyntaxOrAccessSQLError>([&] { other->PreprocessAggregative(groupBy); }, 0x42508, nullptr);
    // A star is refused as soon as there is a grouping column, here even without having been
    // prepared.
    ExpectError<zsql::xSyntaxOrAccessSQLError>([&] { Star()->PreprocessAggregative(groupBy); }, 0x42508, nullptr);
    // Without grouping columns any expression is allowed.
    other->PreprocessAggregative(smart_ptr<zsql::ENodeArray>(new zsql::ENodeArray(1, true)));
}

TEST_F(SelectListTest, AggregateColumnsTakeStorableTypesAndTheResultColumnsName)
{
    InScope(mT);
    // "größe" in UTF-8: the aggregate column and the result column must agree.
    const char* alias = "gr\xC3\xB6\xC3\x9F" "e";
    const smart_ptr<Node_SelectList> list =
        List({Column("RecID"), Column("OID"), Expr(new ENode_Str(String("abc")), alias), Column("a")});
    list->PreprocessSql(*mEnvironment);
    const smart_ptr<AggregateTable> table(new AggregateTable());
    // RecID and OID get plain number types in the aggregate table, ULong and LLong, in place of
    // the types a double star shows for them. The text constant "abc" passes its length 3 on as
    // "maxlen", while the number column passes none.
    list->CreateAggrTableFields(smart_ptr<I_Table>(table.get()));

    ASSERT_EQ(4u, table->mCreated.size());
    EXPECT_EQ(kTypeULong, table->mCreated[0].type);
    EXPECT_EQ(kTypeLLong, table->mCreated[1].type);
    EXPECT_EQ(kTypeString, table->mCreated[2].type);
    EXPECT_EQ(3, table->mCreated[2].maxLength);
    EXPECT_EQ(kTypeLong, table->mCreated[3].type);
    EXPECT_EQ(-1, table->mCreated[3].maxLength);
    for (const auto& created : table->mCreated)
        EXPECT_EQ(1, created.flags) << "aggregate columns are nullable";

    // The same prepared list is laid out once more, so that both names of the third column come
    // from one element.
    const smart_ptr<FakeResultColumns> result(new FakeResultColumns());
    list->AppendFieldsTo(smart_ptr<zsql::I_ResultColumns>(result.get()), *mEnvironment);
    EXPECT_EQ(alias, table->mCreated[2].name);
    EXPECT_EQ(alias, result->get_Columns()[2].name);
}

} // namespace
} // namespace qmx
