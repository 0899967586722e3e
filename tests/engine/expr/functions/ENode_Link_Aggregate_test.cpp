// The aggregates over links: counts and the value aggregates over the records a
// link gives for the current record, NULL rules, and the refusals of preparation.
#include "engine/expr/functions/ENode_Link_Aggregate.h"

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Link.h"
#include "engine/expr/Environment.h"
#include "engine/expr/TableOrAlias.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/PairsLink.h"

namespace qmx
{
namespace
{

using test::Int;
using test::MakeByName;
using test::Str;

// The values of a column of the linked table by record id; a record missing from
// the map is NULL.
class LinkedValues : public ENode
{
public:
    LinkedValues(ResultType type, std::map<uint32_t, double> values) : ENode(kNode_Field), mValues(std::move(values))
    {
        mResultType = type;
    }

    int32_t long_val(uint32_t recId) override { return static_cast<int32_t>(Read(recId)); }
    int64_t llong_val(uint32_t recId) override { return static_cast<int64_t>(Read(recId)); }
    double double_val(uint32_t recId) override { return Read(recId); }
    // Knows two texts only: the value 66 reads as "B" and other values as "a". The limit is
    // ignored.
    String* str_val(uint32_t recId, int32_t) override
    {
        const double value = Read(recId);
        if (mIsNull)
            return nullptr;
        return new String(static_cast<int64_t>(value) == 66 ? "B" : "a");
    }

private:
    double Read(uint32_t recId)
    {
        // Looks up with find, since operator[] would insert a 0 for a missing record and turn its
        // NULL into a value.
        const auto found = mValues.find(recId);
        mIsNull = found == mValues.end();
        return mIsNull ? 0 : found->second;
    }

    std::map<uint32_t, double> mValues;
};

// The String form and the buffer form for person `recId`; u"<none>" for no String.
std::u16string TextFor(I_ENode& node, uint32_t recId)
{
    const std::unique_ptr<String> text(node.str_val(recId, -1));
    return text ? std::u16string(text->getBuffer(), static_cast<size_t>(text->length())) : std::u16string(u"<none>");
}

std::u16string BufferTextFor(I_ENode& node, uint32_t recId)
{
    UChar buffer[16] = {};
    // A null end, which stands for NULL, comes out as an empty text here; use TextFor where the
    // two must be told apart.
    const UChar* end = node.str_val(recId, buffer, 16);
    return std::u16string(buffer, end ? static_cast<size_t>(end - buffer) : 0);
}

// An unresolved name as the parser-level argument: tables, fields and direction words are passed
// this way and get their meaning only in Preprocess.
smart_ptr<I_ENode> Name(const char* name)
{
    return smart_ptr<I_ENode>(new ENode_Field_Desc(std::string(name)));
}

class LinkAggregateTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        register_standart_funcs();
        mDatabase = new test::LinkTestDatabase();
        mPersons = new test::LinkTestTable(u"Persons", 1, 4);
        mPhones = new test::LinkTestTable(u"Phones", 2, 8);
        mCars = new test::LinkTestTable(u"Cars", 3, 2);
        smart_ptr<TableExArray> tables(new TableExArray(4, true));
        for (test::LinkTestTable* table : {mPersons.get(), mPhones.get(), mCars.get()})
            tables->AddItem(smart_ptr<I_TableEx>(table));
        mDatabase->put_Tables(tables);
        mLink = new test::PairsLink(mDatabase, u"Owns", mPersons, mPhones);
        // Person 1 owns phones 1, 2 and 3; person 2 owns phone 4; person 3 none.
        Link(1, 1);
        Link(1, 2);
        Link(1, 3);
        Link(2, 4);
        mEnvironment.reset(new Environment(smart_ptr<I_DatabaseEx>(mDatabase.get())));
    }

    void TearDown() override { mEnvironment.reset(); }

    void Link(uint32_t person, uint32_t phone)
    {
        // The order of the ids follows the order of the tables given to the link: the person
        // first, then the phone.
        uint32_t ids[2] = {person, phone};
        mLink->LinkRecords(ids);
    }

    // The aggregate made by name over the values, bound to the link by hand.
    smart_ptr<ENode_Func> Over(const char* name, const smart_ptr<I_ENode>& values)
    {
        const smart_ptr<ENode_Func> node = MakeByName(name, {Name("Persons"), Name("Owns"), values});
        ENode_Link_Aggregate* aggregate = dynamic_cast<ENode_Link_Aggregate*>(node.get());
        aggregate->put_Link(mLink.get());
        aggregate->put_TableA(mPersons.get());
        aggregate->put_TableB(mPhones.get());
        return node;
    }

    smart_ptr<test::LinkTestDatabase> mDatabase;
    smart_ptr<test::LinkTestTable> mPersons, mPhones, mCars;
    smart_ptr<test::PairsLink> mLink;
    std::unique_ptr<Environment> mEnvironment;
};

TEST_F(LinkAggregateTest, ValueAggregatesSkipNullsAndAreNullWithoutValues)
{
    // Phones 1, 2, 3 hold 3, NULL, 5; phone 4 holds -10.
    const smart_ptr<I_ENode> values(new LinkedValues(I_ENode::kResult_Int, {{1, 3}, {3, 5}, {4, -10}}));
    // Person 1 has the values 3, NULL and 5. The sum is 8 and the average 8 / 2 = 4; counting the
    // NULL in the divisor would give 8 / 3, truncated to 2.
    struct Case
    {
        const char* name;
        int64_t ofPerson1;
    } cases[] = {{"sum_linked", 8}, {"min_linked", 3}, {"max_linked", 5}, {"avg_linked", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<ENode_Func> node = Over(c.name, values);
        EXPECT_EQ(c.ofPerson1, node->llong_val(1));
        EXPECT_FALSE(node->is_null());
        EXPECT_EQ(c.ofPerson1, node->long_val(1));
        EXPECT_EQ(static_cast<double>(c.ofPerson1), node->double_val(1));
        // A single value is its own sum, minimum, maximum and average. Being negative, it also
        // shows that a maximum does not start from 0 and that nothing carries over from person 1.
        EXPECT_EQ(-10, node->llong_val(2));
        // Person 3 has no phones: NULL through every accessor.
        EXPECT_EQ(0, node->llong_val(3));
        // The number 0 alone could be a real sum, so is_null is asked after each read.
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(0.0, node->double_val(3));
        EXPECT_TRUE(node->is_null());
    }
}

TEST_F(LinkAggregateTest, AveragesDivideInTheWidthAskedForAndTheirTextHasTheFraction)
{
    const smart_ptr<I_ENode> values(new LinkedValues(I_ENode::kResult_Int, {{1, 1}, {2, 2}, {3, -20}, {4, -10}}));
    // Phone 3 now belongs to both persons, which gives person 2 the values -20 and -10 and an
    // average of -30 / 2 = -15.
    Link(2, 3);
    const smart_ptr<ENode_Func> avg = Over("avg_linked", values);
    EXPECT_EQ(-5, avg->long_val(1)); // (1 + 2 - 20) / 3, truncated toward zero
    EXPECT_EQ(-15, avg->long_val(2));
    // Phone 3 is missing from these values and so is NULL: the average is (1 + 2) / 2, read as 1
    // by the integer accessor and as 1.5 by the text forms.
    const smart_ptr<I_ENode> pair(new LinkedValues(I_ENode::kResult_Int, {{1, 1}, {2, 2}}));
    const smart_ptr<ENode_Func> half = Over("avg_linked", pair);
    EXPECT_EQ(1, half->llong_val(1));
    EXPECT_EQ(u"1.5", TextFor(*half, 1));
    EXPECT_EQ(u"1.5", BufferTextFor(*half, 1));
}

TEST_F(LinkAggregateTest, MinAndMaxOfTextsCompareCodePoints)
{
    // Phone 1 reads "B", phone 2 "a": B (U+0042) sorts before a (U+0061).
    const smart_ptr<I_ENode> texts(new LinkedValues(I_ENode::kResult_String, {{1, 66}, {2, 97}}));
    // Phone 3 has no text and is skipped. A comparison that ignored case would put a before B and
    // swap the two results.
    EXPECT_EQ(u"B", TextFor(*Over("min_linked", texts), 1));
    EXPECT_EQ(u"a", TextFor(*Over("max_linked", texts), 1));
    EXPECT_EQ(u"a", BufferTextFor(*Over("max_linked", texts), 1));
    // Person 3 has no phones, so there is no text to choose and no String is returned.
    const smart_ptr<ENode_Func> none = Over("min_linked", texts);
    const std::unique_ptr<String> nothing(none->str_val(3, -1));
    EXPECT_FALSE(nothing);
    EXPECT_TRUE(none->is_null());
}

TEST_F(LinkAggregateTest, CountLinkedResolvesItsNamesAndCounts)
{
    const smart_ptr<ENode_Func> count =
        MakeByName("count_linked", {Name("persons"), smart_ptr<I_ENode>(new ENode_Link(mLink))});
    // Preprocessing finds the table Persons from the name "persons", so table names are matched
    // without regard to case.
    count->Preprocess(mEnvironment.get());
    EXPECT_EQ(3, count->long_val(1));
    EXPECT_EQ(1, count->llong_val(2));
    EXPECT_EQ(0, count->long_val(3));
    // Person 3 was read last: a count over no records is a real 0, unlike the value aggregates,
    // which are NULL there.
    EXPECT_FALSE(count->is_null());
    EXPECT_EQ(I_ENode::kResult_Int, count->get_ResultType());

    // A count has no field argument, so the direction word comes third here, while a value
    // aggregate takes it fourth.
    const smart_ptr<ENode_Func> toParent = MakeByName(
        "count_linked", {Name("Persons"), smart_ptr<I_ENode>(new ENode_Link(mLink)), Name("toparent")});
    toParent->Preprocess(mEnvironment.get());
    EXPECT_EQ(1, dynamic_cast<ENode_Link_Aggregate*>(toParent.get())->get_Direction());

    // The join column is the starting table's place among the tables in scope.
    smart_ptr<Environment::TableList> scope(new Environment::TableList(4, true));
    scope->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(mCars.get()))));
    scope->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(mPersons.get()), String("p"))));
    mEnvironment->mTables = scope;
    // The same node is prepared a second time and must take its join column from the new scope.
    // Places count from 1: Cars is 1 and Persons is 2, found by its table name although it has the
    // alias p; 0 is left for a table outside the scope.
    count->Preprocess(mEnvironment.get());
    EXPECT_EQ(2u, count->get_JoinColumnIndex());
}

TEST_F(LinkAggregateTest, TheFieldIsResolvedInTheLinkedTableAndGivesTheResultType)
{
    struct Case
    {
        uint32_t type;
        I_ENode::ResultType result;
    } cases[] = {{13, I_ENode::kResult_Double}, {8, I_ENode::kResult_Int}, {17, I_ENode::kResult_Int},
                 {19, I_ENode::kResult_String}, {23, I_ENode::kResult_Unknown}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Each case gets its own Phones table with one price field of the type under test. The
        // database's tables and the link are rebuilt around it, because the fixture's link still
        // refers to the old Phones.
        const smart_ptr<test::LinkTestTable> phones(new test::LinkTestTable(u"Phones", 2, 8));
        phones->AddField(smart_ptr<I_FieldEx>(new test::FakeFieldEx(String("price"), c.type, nullptr, phones.get())));
        smart_ptr<TableExArray> tables(new TableExArray(4, true));
        tables->AddItem(smart_ptr<I_TableEx>(mPersons.get()));
        tables->AddItem(smart_ptr<I_TableEx>(phones.get()));
        mDatabase->put_Tables(tables);
        const smart_ptr<test::PairsLink> owns(new test::PairsLink(mDatabase, u"Owns", mPersons, phones));
        // Unqualified, and qualified by the linked table, which is not in scope.
        for (const smart_ptr<I_ENode>& field :
             {Name("PRICE"), smart_ptr<I_ENode>(new ENode_Field_Desc("phones", "price"))})
        {
            const smart_ptr<ENode_Func> node =
                MakeByName("max_linked", {Name("persons"), smart_ptr<I_ENode>(new ENode_Link(owns)), field, Name("ToChild")});
            node->Preprocess(mEnvironment.get());
            EXPECT_EQ(c.result, node->get_ResultType());
            // Children count from 1, so this is the field argument. Preparation has replaced the
            // bare name with a node bound to the real field.
            const ENode_Field* leaf = dynamic_cast<const ENode_Field*>(node->get_Child(3).get());
            // An assertion that stops the test, since the next line dereferences the leaf.
            ASSERT_NE(nullptr, leaf);
            EXPECT_EQ(c.type, leaf->get_Field()->get_Type());
            EXPECT_EQ(0u, node->get_JoinColumnIndex()); // Persons is not in scope
        }
        // The table has only the price field, so preparing "weight" must fail, with the unknown
        // name as the first parameter of the error.
        const smart_ptr<ENode_Func> missing =
            MakeByName("sum_linked", {Name("persons"), smart_ptr<I_ENode>(new ENode_Link(owns)), Name("weight")});
        try
        {
            missing->Preprocess(mEnvironment.get());
            ADD_FAILURE() << "no such field";
        }
        catch (const xFieldError& error)
        {
            EXPECT_EQ(0x8050Bu, error.get_ErrorCode());
            EXPECT_EQ("weight", test::Narrow(error.get_Param(1)));
        }
    }
}

TEST_F(LinkAggregateTest, RefusalsOfPreparation)
{
    // Makes a new link node on each call, so no two cases share an argument that preparation might
    // change.
    const auto link = [this] { return smart_ptr<I_ENode>(new ENode_Link(mLink)); };
    // Joins Phones and Cars, so Persons is at neither end of it.
    const smart_ptr<test::PairsLink> otherLink(new test::PairsLink(mDatabase, u"Drives", mPhones, mCars));
    struct Case
    {
        const char* name;
        // An initializer_list does not own its elements; they live as long as the cases array
        // because the list is initialized in place there. A Case copied out of that scope would be
        // left with a dangling list.
        std::initializer_list<smart_ptr<I_ENode>> arguments;
        uint32_t code;
        const char* first;
        const char* second;
    };
    // Three kinds of refusal: 0x9050B names the function and the place of the unfit argument,
    // 0x70503 an unknown table, and 0x81505 a known table that is not at the expected end of the
    // link, followed by the link. The direction of a count is its third argument, yet an unknown
    // word such as UP is reported as place 4, while a third argument that is no name at all is
    // reported as place 3.
    const Case cases[] = {
        {"count_linked", {Str("Persons"), link()}, 0x9050B, "count_linked", "1"},
        {"count_linked", {Name("Nobody"), link()}, 0x70503, "Nobody", ""},
        {"count_linked", {Name("Persons"), Int(1)}, 0x9050B, "count_linked", "2"},
        {"count_linked", {Name("Persons"), smart_ptr<I_ENode>(new ENode_Link(otherLink))}, 0x81505, "Persons",
         "Drives"},
        {"count_linked", {Name("Persons"), link(), Str("x")}, 0x9050B, "count_linked", "3"},
        {"count_linked", {Name("Persons"), link(), Name("UP")}, 0x9050B, "count_linked", "4"},
        {"sum_linked", {Name("Persons"), link(), Int(1)}, 0x9050B, "sum_linked", "3"},
        {"sum_linked", {Name("Persons"), link(), smart_ptr<I_ENode>(new ENode_Field_Desc("Cars", "v"))}, 0x81505,
         "Cars", "Owns"},
        {"sum_linked", {Name("Persons"), link(), smart_ptr<I_ENode>(new ENode_Field_Desc("Nowhere", "v"))}, 0x70503,
         "Nowhere", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.first + " " + c.second);
        try
        {
            MakeByName(c.name, c.arguments)->Preprocess(mEnvironment.get());
            // Reached only when nothing was thrown; without it a case that prepares successfully
            // would pass unnoticed.
            ADD_FAILURE() << "prepared";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            EXPECT_EQ(c.first, test::Narrow(error.get_Param(1)));
            EXPECT_EQ(c.second, test::Narrow(error.get_Param(2)));
        }
    }
    // Counts: two arguments are too few for a value aggregate, four too many for a count.
    try
    {
        // The number of arguments is checked when the node is made, so this fails without
        // Preprocess.
        MakeByName("sum_linked", {Name("Persons"), link()});
        ADD_FAILURE() << "two arguments";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Cu, error.get_ErrorCode());
        EXPECT_EQ("sum_linked", test::Narrow(error.get_Param(1)));
        // The second parameter is the number of arguments required, 3, not the two that were
        // given.
        EXPECT_EQ("3", test::Narrow(error.get_Param(2)));
    }
}

} // namespace
} // namespace qmx
