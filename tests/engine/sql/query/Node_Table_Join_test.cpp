// Joins along links, prepared from SQL text: the link each join clause finds or
// makes, the ON condition split into the join equality and conditions on single
// tables, link conditions, the flattening of nested joins, the refusals, and the
// dumps.
#include "engine/sql/query/Node_Table_Join.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/object/I_Table.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/search/joins/JoinOperand.h"
#include "engine/search/joins/JoinPair.h"
#include "engine/sql/query/Node_JoinSpec.h"
#include "engine/sql/query/Node_Table_JoinOnUsingLink.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "tests/engine/sql/query/JoinTestKit.h"
#include "tests/support/FakeField.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTable.h"

namespace qmx
{
namespace
{

using zsql::Node_JoinSpec;
using zsql::Node_Table_Join;

class JoinSpecTest : public test::JoinTest
{
protected:
    int32_t NextTemporaryLinkId() { return dynamic_cast<Database_imp&>(*mDatabase).GetNextLinkID(true); }

    const Node_JoinSpec& OnlySpec(const char* text)
    {
        Node_Table_Join& join = JoinOf(Prepare(text));
        EXPECT_EQ(1u, join.mSpecifications->get_Count()) << text;
        return *join.mSpecifications->get_ItemAt(1);
    }
};

TEST_F(JoinSpecTest, AnEqualityWithoutALinkMakesOneTemporaryForeignKey)
{
    const Node_JoinSpec& clause = OnlySpec("SELECT * FROM A JOIN B ON A.xx = B.y");
    ASSERT_TRUE(clause.mLink);
    EXPECT_TRUE(clause.mLink->get_IsTemporary());
    EXPECT_EQ(kLinkKind_OnValues, clause.mLink->get_Kind());
    EXPECT_EQ(-1, clause.mLink->get_ID());
    EXPECT_EQ("_LNK_1", test::Narrow(clause.mLink->get_LinkName()));
    const smart_ptr<I_LinkOnValues> values(clause.mLink);
    ASSERT_TRUE(values);
    EXPECT_EQ("xx", test::Narrow(values->get_PrimaryKeyField(1)->get_Name()));
    EXPECT_EQ("A", test::Narrow(values->get_PrimaryKeyField(1)->get_Table()->get_Name()));
    EXPECT_EQ("y", test::Narrow(values->get_ForeignKeyField(1)->get_Name()));
    EXPECT_EQ("B", test::Narrow(values->get_ForeignKeyField(1)->get_Table()->get_Name()));
    // Only one id was drawn, and neither table lists the link.
    EXPECT_EQ(-2, NextTemporaryLinkId());
    EXPECT_EQ(0u, mDatabase->get_TableEx(String("A"))->get_LinkCount());
    EXPECT_EQ(0u, mDatabase->get_TableEx(String("B"))->get_LinkCount());
    EXPECT_FALSE(clause.mCondition);
    EXPECT_EQ("A-B", Tables(clause));
    EXPECT_FALSE(Entry("A")->get_TableCondition());
}

TEST_F(JoinSpecTest, TheDirectionOfTheConditionIsTurnedToTheFromOrderWithoutMirroring)
{
    const Node_JoinSpec& clause = OnlySpec("SELECT * FROM A LEFT JOIN B ON B.y = A.xx");
    EXPECT_EQ("A-B", Tables(clause));
    EXPECT_EQ(kJoin_LeftOuter, clause.mType);
    // The indexes keep the order of the operands: B first.
    EXPECT_EQ(2u, clause.mLeftIndex);
    EXPECT_EQ(1u, clause.mRightIndex);
    // The key field is the first operand's.
    const smart_ptr<I_LinkOnValues> values(clause.mLink);
    EXPECT_EQ("y", test::Narrow(values->get_PrimaryKeyField(1)->get_Name()));

    const struct
    {
        EJoinType type;
        EJoinType mirrored;
    } cases[] = {{kJoin_LeftOuter, kJoin_RightOuter},
                 {kJoin_RightOuter, kJoin_LeftOuter},
                 {kJoin_FullOuter, kJoin_FullOuter},
                 {kJoin_Inner, kJoin_Inner}};
    for (const auto& c : cases)
    {
        Node_JoinSpec mirrored(c.type, nullptr, true);
        mirrored.ChangeType();
        EXPECT_EQ(c.mirrored, mirrored.mType) << c.type;
    }
}

TEST_F(JoinSpecTest, AForeignKeyIsReusedInEitherOrderWhenOneFieldIsUnique)
{
    for (const char* text : {"SELECT * FROM K JOIN P ON K.k = P.p", "SELECT * FROM P JOIN K ON P.p = K.k",
                             "SELECT * FROM K JOIN P ON P.p = K.k"})
    {
        EXPECT_EQ(mLnk.get(), OnlySpec(text).mLink.get()) << text;
    }
    EXPECT_EQ(-1, NextTemporaryLinkId());

    // A link between two fields neither of which is unique is not taken.
    const smart_ptr<I_Link> loose = MakeLink("loose", "P", "p2", "B", "w", true);
    const Node_JoinSpec& clause = OnlySpec("SELECT * FROM P JOIN B ON P.p2 = B.w");
    EXPECT_NE(loose.get(), clause.mLink.get());
    EXPECT_TRUE(clause.mLink->get_IsTemporary());
}

// An object-pointer field is a link between its table and the table it points to.
class PointerLink : public test::FakeLink
{
public:
    PointerLink(I_Table* from, I_Table* to) : FakeLink(u"ptr_link"), mFrom(from), mTo(to) {}
    bool get_IsBetween(smart_ptr<const I_Table> a, smart_ptr<const I_Table> b) const override
    {
        return (a.get() == mFrom && b.get() == mTo) || (a.get() == mTo && b.get() == mFrom);
    }

private:
    const I_Table* mFrom;
    const I_Table* mTo;
};

class PointerField : public test::FakeField
{
public:
    PointerField(I_Table* table, const smart_ptr<PointerLink>& link) : FakeField(String("ptr"), 30, table), mLink(link)
    {
    }
    void* QueryInterface(uint32_t id) const override
    {
        return id == IID_I_Link ? static_cast<I_Link*>(mLink.get()) : FakeField::QueryInterface(id);
    }

private:
    smart_ptr<PointerLink> mLink;
};

TEST_F(JoinSpecTest, AnObjectPointerComparedWithARecIdIsItsOwnLink)
{
    const smart_ptr<test::FakeTable> owner(new test::FakeTable(u"O"));
    const smart_ptr<test::FakeTable> target(new test::FakeTable(u"T"));
    const smart_ptr<test::FakeTable> other(new test::FakeTable(u"X"));
    const smart_ptr<PointerLink> link(new PointerLink(owner.get(), target.get()));
    const smart_ptr<I_Field> pointer(new PointerField(owner.get(), link));
    const smart_ptr<I_Field> recId(new test::FakeField(String("RecID"), 28, target.get()));
    const smart_ptr<I_Field> otherRecId(new test::FakeField(String("RecID"), 28, other.get()));
    const smart_ptr<I_Field> plain(new test::FakeField(String("n"), 8, target.get()));

    EXPECT_EQ(static_cast<I_Link*>(link.get()), Node_JoinSpec::FindExistedObjectPtr(pointer, recId).get());
    EXPECT_EQ(static_cast<I_Link*>(link.get()), Node_JoinSpec::FindExistedObjectPtr(recId, pointer).get());
    // The RecID of a table the pointer does not point to, or a field that is no RecID.
    EXPECT_FALSE(Node_JoinSpec::FindExistedObjectPtr(pointer, otherRecId));
    EXPECT_FALSE(Node_JoinSpec::FindExistedObjectPtr(pointer, plain));
}

TEST_F(JoinSpecTest, WhatIsLeftOfTheOnConditionGoesToTheTables)
{
    struct Case
    {
        const char* on;
        // The before-join conditions of A and B as "<kind>:<children>", "" for none.
        const char* a;
        const char* b;
    };
    const auto describe = [](const smart_ptr<I_ENode>& condition)
    {
        const auto* predicate = dynamic_cast<const ENode_Pred*>(condition.get());
        return predicate ? std::to_string(predicate->get_PredType()) + ":" + std::to_string(predicate->get_ChildCount())
                         : std::string();
    };
    const Case cases[] = {
        {"A.xx = B.y AND A.z = 1", "6:2", ""},
        {"A.xx = B.y AND A.z = 1 AND B.w = 2", "6:2", "6:2"},
        {"A.z = 1 AND B.y = A.xx AND A.z < 5", "10:2", ""},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("SELECT * FROM A JOIN B ON ") + c.on;
        const Node_JoinSpec& clause = OnlySpec(text.c_str());
        EXPECT_TRUE(clause.mLink && clause.mLink->get_IsTemporary()) << c.on;
        EXPECT_EQ(c.a, describe(Entry("A")->get_TableCondition())) << c.on;
        EXPECT_EQ(c.b, describe(Entry("B")->get_TableCondition())) << c.on;
        EXPECT_EQ(1u, Entry("A")->get_TableCondition()->get_JoinColumnIndex()) << c.on;
    }
}

TEST_F(JoinSpecTest, OnConditionsThatCannotCarryAJoinAreRefused)
{
    const char* cases[] = {
        "SELECT * FROM A JOIN B ON A.xx = 1",
        "SELECT * FROM A JOIN B ON A.xx = B.y AND A.z = B.w",
        "SELECT * FROM A JOIN B ON A.xx *= B.y",
        "SELECT * FROM A JOIN B ON A.xx = B.y AND A.z *= B.w",
        // A conjunct on a third table of the join, before it or in a parenthesised
        // operand: it would have to be judged on joined rows.
        "SELECT * FROM (A JOIN D ON A.xx = D.v) JOIN B ON A.xx = B.y AND D.v = 1",
        "SELECT * FROM B LEFT JOIN (A LEFT JOIN D ON A.xx = D.v) ON A.xx = B.y AND D.v IS NULL",
        // The equality under an OR or a NOT would join rows the condition rejects.
        "SELECT * FROM A JOIN B ON A.xx = B.y OR A.z = 1",
        "SELECT * FROM A JOIN B ON NOT (A.xx = B.y)",
        "SELECT * FROM A JOIN B ON NOT (A.xx = B.y AND A.z = 1)",
        // What is left reads both tables and is no conjunction.
        "SELECT * FROM A JOIN B ON A.xx = B.y AND (A.z = 1 OR B.w = 2)",
        "SELECT * FROM A JOIN B ON A.xx = B.y AND A.z < B.w",
        // A link condition needs a table on its right.
        "SELECT * FROM K JOIN (P JOIN R ON P.p = R.r)",
    };
    for (const char* text : cases)
    {
        test::ExpectThrows<zsql::xZSQL_Semantic>([&] { Prepare(text); }, 0x55000, nullptr, text);
    }
}

TEST_F(JoinSpecTest, LinkConditions)
{
    const struct
    {
        const char* text;
        const char* link;
        const char* tables;
    } joins[] = {
        {"SELECT * FROM K JOIN P ON lnk", "lnk", "K-P"},
        {"SELECT * FROM P JOIN K ON lnk", "lnk", "P-K"},
        {"SELECT * FROM K JOIN P", "lnk", "K-P"},
        {"SELECT * FROM P JOIN K", "lnk", "P-K"},
        {"SELECT * FROM K AS q JOIN R ON lnk2", "lnk2", "q-R"},
    };
    for (const auto& c : joins)
    {
        const Node_JoinSpec& clause = OnlySpec(c.text);
        ASSERT_TRUE(clause.mLink) << c.text;
        EXPECT_EQ(c.link, test::Narrow(clause.mLink->get_LinkName())) << c.text;
        EXPECT_EQ(c.tables, Tables(clause)) << c.text;
        EXPECT_NE(nullptr, dynamic_cast<zsql::Node_Table_JoinOnUsingLink*>(clause.mCondition.get())) << c.text;
    }

    const struct
    {
        const char* text;
        uint32_t code;
        const char* param;
    } refusals[] = {
        {"SELECT * FROM K JOIN R ON lnk", 0x81505, "R"},
        {"SELECT * FROM A JOIN B ON lnk", 0x81505, "B"},
        {"SELECT * FROM K JOIN P ON nolink", 0x81502, "nolink"},
        {"SELECT * FROM A JOIN B", 0x81514, "A, B"},
        {"SELECT * FROM A AS q JOIN B", 0x81514, "q, B"},
        {"SELECT * FROM (P JOIN A ON P.p = A.xx) JOIN S ON lnk3", 0x81514, "P A "},
    };
    for (const auto& c : refusals)
    {
        test::ExpectThrows<xLinkError>([&] { Prepare(c.text); }, c.code, c.param, c.text);
    }
    test::ExpectThrows<xLinkError>([&] { Prepare("SELECT * FROM K JOIN R ON lnk"); }, 0x81505, nullptr, "");
    try
    {
        Prepare("SELECT * FROM K JOIN R ON lnk");
    }
    catch (const xLinkError& e)
    {
        EXPECT_EQ("lnk", test::Narrow(e.get_Param(2)));
    }

    // A parenthesised left operand: the named link's other table is found in it.
    Node_Table_Join& join = JoinOf(Prepare("SELECT * FROM (P JOIN A ON P.p = A.xx) JOIN K ON lnk"));
    ASSERT_EQ(2u, join.mSpecifications->get_Count());
    EXPECT_EQ("P-K", Tables(*join.mSpecifications->get_ItemAt(1)));

    // A second link between the two tables makes a join without a condition ambiguous.
    MakeLink("lnk4", "K", "k", "P", "p2", true);
    test::ExpectThrows<xLinkError>([&] { Prepare("SELECT * FROM K JOIN P"); }, 0x81515, nullptr, "two links");
}

TEST_F(JoinSpecTest, NestedJoinsAreFlattened)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tables;
        // The clauses' tables in list order, and those of the pair the builder gets first.
        std::vector<std::string> clauses;
        std::string firstPair;
    };
    const Case cases[] = {
        {"SELECT * FROM (A JOIN B ON A.xx = B.y) JOIN D ON A.xx = D.v", {"A", "B", "D"}, {"A-D", "A-B"}, "A-B"},
        {"SELECT * FROM A JOIN (B JOIN D ON B.y = D.v) ON A.xx = B.y", {"B", "D", "A"}, {"B-A", "B-D"}, "B-D"},
        {"SELECT * FROM A JOIN B ON A.xx = B.y JOIN D ON D.v = B.w", {"A", "B", "D"}, {"B-D", "A-B"}, "A-B"},
        // Deeper: each join's clause comes before those of the joins nested in it, so
        // the innermost join is built first.
        {"SELECT * FROM A JOIN B ON A.xx = B.y JOIN D ON D.v = B.w JOIN E ON E.y = B.y",
         {"A", "B", "D", "E"},
         {"B-E", "B-D", "A-B"},
         "A-B"},
        {"SELECT * FROM A JOIN (B JOIN (D JOIN E ON D.v = E.y) ON B.y = D.v) ON A.xx = B.y",
         {"B", "D", "E", "A"},
         {"B-A", "B-D", "D-E"},
         "D-E"},
        // Both operands parenthesised joins: both are flattened.
        {"SELECT * FROM (A JOIN B ON A.xx = B.y) JOIN (K JOIN P ON lnk) ON A.xx = K.k",
         {"A", "B", "K", "P"},
         {"A-K", "A-B", "K-P"},
         "K-P"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Node_Table_Join& join = JoinOf(Prepare(c.text));
        std::vector<std::string> tables;
        for (uint32_t i = 1; i <= join.mOperands->get_Count(); ++i)
            tables.push_back(join.get_TableList_Element(i)->mTableName);
        EXPECT_EQ(c.tables, tables);
        // The statement registered the tables in that order, and the entry list follows it.
        for (uint32_t i = 1; i <= join.mEntries->get_Count(); ++i)
        {
            EXPECT_EQ(c.tables[i - 1], test::Narrow(mEnvironment->mTables->get_ItemAt(i)->get_Name()));
            EXPECT_EQ(mEnvironment->mTables->get_ItemAt(i).get(), join.mEntries->get_ItemAt(i).get());
        }
        std::vector<std::string> clauses;
        for (uint32_t i = 1; i <= join.mSpecifications->get_Count(); ++i)
            clauses.push_back(Tables(*join.mSpecifications->get_ItemAt(i)));
        EXPECT_EQ(c.clauses, clauses);
        const smart_ptr<Node_Table_Join::PairArray> pairs = join.BuildJoinPairs();
        ASSERT_EQ(join.mSpecifications->get_Count(), pairs->get_Count());
        const JoinPair& first = *pairs->get_ItemAt(1);
        EXPECT_EQ(c.firstPair, test::Narrow(first.get_Left()->get_TableOrAlias()->get_Name()) + "-" +
                                   test::Narrow(first.get_Right()->get_TableOrAlias()->get_Name()));
        // Without selections every record takes part.
        EXPECT_EQ(first.get_Left()->get_Table()->get_RecordCount(), first.get_Left()->get_Selection()->get_Count());
    }
}

TEST_F(JoinSpecTest, ADerivedTableIsATableOfTheJoin)
{
    Node_Table_Join& join = JoinOf(Prepare("SELECT * FROM A JOIN (SELECT y FROM B WHERE y > 2) q ON A.xx = q.y"));
    ASSERT_EQ(2u, join.mOperands->get_Count());
    const smart_ptr<TableOrAlias> derived = join.mEntries->get_ItemAt(2);
    EXPECT_EQ("q", test::Narrow(derived->get_Name()));
    EXPECT_EQ(3u, derived->get_Table()->get_RecordCount());
    EXPECT_EQ("A-q", Tables(*join.mSpecifications->get_ItemAt(1)));
}

TEST_F(JoinSpecTest, AnOuterJoinNullExtendsEveryTableOfTheSideItDoesNotPreserve)
{
    struct Case
    {
        const char* text;
        // The entries that an outer join NULL-extends, in the entry order.
        std::string nullExtended;
        // The table a WHERE condition that rejects NULL restricts, and the clauses' types after.
        const char* restricted;
        std::vector<EJoinType> narrowed;
    };
    const Case cases[] = {
        // The RIGHT JOIN's ON condition names B, yet its left operand holds A too.
        {"SELECT * FROM A JOIN B ON A.xx = B.y RIGHT JOIN D ON B.w = D.v", "AB", "A", {kJoin_Inner, kJoin_Inner}},
        {"SELECT * FROM A JOIN B ON A.xx = B.y RIGHT JOIN D ON B.w = D.v", "AB", "D", {kJoin_RightOuter, kJoin_Inner}},
        {"SELECT * FROM A FULL JOIN B ON A.xx = B.y FULL JOIN D ON B.w = D.v",
         "ABD",
         "A",
         {kJoin_LeftOuter, kJoin_LeftOuter}},
        {"SELECT * FROM A FULL JOIN B ON A.xx = B.y FULL JOIN D ON B.w = D.v",
         "ABD",
         "D",
         {kJoin_RightOuter, kJoin_FullOuter}},
        {"SELECT * FROM A RIGHT JOIN B ON A.xx = B.y LEFT JOIN D ON B.w = D.v",
         "AD",
         "A",
         {kJoin_LeftOuter, kJoin_Inner}},
        // A parenthesised join on the null-supplying side: all its tables.
        {"SELECT * FROM D LEFT JOIN (A JOIN B ON A.xx = B.y) ON D.v = B.w", "AB", "A", {kJoin_Inner, kJoin_Inner}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Node_Table_Join& join = JoinOf(Prepare(c.text));
        std::string nullExtended;
        for (uint32_t i = 1; i <= join.mEntries->get_Count(); ++i)
            if (join.IsNullExtended(join.mEntries->get_ItemAt(i)))
                nullExtended += test::Narrow(join.mEntries->get_ItemAt(i)->get_Name());
        EXPECT_EQ(c.nullExtended, nullExtended);
        join.ChangeJoinSpec(Entry(c.restricted), nullptr);
        std::vector<EJoinType> types;
        for (uint32_t i = 1; i <= join.mSpecifications->get_Count(); ++i)
            types.push_back(join.mSpecifications->get_ItemAt(i)->mType);
        EXPECT_EQ(c.narrowed, types);
    }
}

TEST_F(JoinSpecTest, TheClausesMustBeOneFewerThanTheTablesAndJoinThemAll)
{
    const auto operands = [&](std::initializer_list<const char*> names)
    {
        const smart_ptr<Node_Table_Join::OperandArray> tables(new Node_Table_Join::OperandArray(10, true));
        for (const char* name : names)
            tables->AddItem(smart_ptr<zsql::Node_Table_NonJoin>(new zsql::Node_Table_NonJoin(name, "")));
        return tables;
    };
    const auto clauses = [](uint32_t count)
    {
        const smart_ptr<Node_Table_Join::SpecArray> clauses(new Node_Table_Join::SpecArray(10, true));
        for (uint32_t i = 0; i < count; ++i)
            clauses->AddItem(smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoin_Inner, nullptr, true)));
        return clauses;
    };
    Parse("SELECT * FROM A");
    const smart_ptr<Node_Table_Join> none(new Node_Table_Join(operands({"A", "B"}), clauses(0)));
    test::ExpectThrows<zsql::xCardinalitySQLError>([&] { none->PreprocessSql(*mEnvironment); }, 0x21504, nullptr,
                                                   "no clause");
    const smart_ptr<Node_Table_Join> two(new Node_Table_Join(operands({"A", "B"}), clauses(2)));
    test::ExpectThrows<zsql::xZSQL_Semantic>([&] { two->PreprocessSql(*mEnvironment); }, 0x55000, nullptr,
                                             "two clauses");
    // A NATURAL join has no clause.
    const smart_ptr<Node_Table_Join::SpecArray> natural(new Node_Table_Join::SpecArray(10, true));
    natural->AddItem(nullptr);
    const smart_ptr<Node_Table_Join> join(new Node_Table_Join(operands({"A", "B"}), natural));
    test::ExpectThrows<xFeatureError>([&] { join->PreprocessSql(*mEnvironment); }, 0xA000, "Natural join", "natural");

    // Two clauses between the same two tables leave the third out.
    test::ExpectThrows<xLinkError>([&] { Prepare("SELECT * FROM (A JOIN B ON A.xx = B.y) JOIN D ON A.z = B.w"); },
                                   0x81514, "D and A, B", "nested clause over the first two tables");
}

TEST_F(JoinSpecTest, Dumps)
{
    Node_JoinSpec inner(kJoin_Inner, nullptr, true);
    EXPECT_EQ("Node_JoinSpec\n  mType = 3\n", DumpOf(inner));

    Node_Table_Join& join = JoinOf(Prepare("SELECT * FROM A JOIN B ON A.xx = B.y"));
    EXPECT_EQ("Table_Join\n"
              "  Node_JoinSpec\n"
              "    mType = 3\n"
              "    Table_NonJoin - Table\n"
              "      A\n"
              "    Table_NonJoin - Table\n"
              "      B\n",
              DumpOf(join));

    zsql::Node_TableExpr& written = Parse("SELECT * FROM K AS q JOIN P ON lnk");
    auto* wrapper = dynamic_cast<zsql::Node_Table_NonJoin*>(written.get_From()->get_ItemAt(1).get());
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("Node_Table_JoinOnUsingLink\n"
              "  lnk\n"
              "    Table_NonJoin - Table\n"
              "      K\n"
              "      q\n"
              "    Table_NonJoin - Table\n"
              "      P\n",
              DumpOf(*wrapper->get_Node_Table_Join()->mSpecifications->get_ItemAt(1)->mCondition));
}

using JoinRunTest = test::JoinTest;

TEST_F(JoinRunTest, JoinsReturnTheJoinedRows)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"SELECT A.xx, B.y FROM A JOIN B ON A.xx = B.y", {"2,2", "3,3", "3,3"}},
        {"SELECT A.xx, E.y FROM A LEFT JOIN E ON E.y = A.xx", {"1,-", "2,2", "3,-"}},
        {"SELECT A.xx, B.y FROM A RIGHT JOIN B ON A.xx = B.y", {"-,4", "2,2", "3,3", "3,3"}},
        {"SELECT A.xx, B.y FROM A FULL JOIN B ON A.xx = B.y", {"-,4", "1,-", "2,2", "3,3", "3,3"}},
        // ON conditions of one table: on the preserved side they only decide what matches.
        {"SELECT A.xx, B.y FROM A LEFT JOIN B ON A.xx = B.y AND A.z = 1", {"1,-", "2,2", "3,-"}},
        {"SELECT A.xx, B.w FROM A LEFT JOIN B ON A.xx = B.y AND B.w = 2", {"1,-", "2,2", "3,2"}},
        {"SELECT A.xx, B.y FROM A JOIN B ON A.xx = B.y AND A.z = 2 AND B.w = 5", {"3,3"}},
        // WHERE on the NULL-extended side: IS NULL keeps the unmatched rows only,
        // a condition that rejects NULL narrows the join.
        {"SELECT A.xx, B.y FROM A LEFT JOIN B ON A.xx = B.y WHERE B.w IS NULL", {"1,-"}},
        {"SELECT A.xx, B.y FROM A LEFT JOIN B ON A.xx = B.y WHERE B.w IS NOT NULL", {"2,2", "3,3", "3,3"}},
        {"SELECT A.xx, B.y FROM A LEFT JOIN B ON A.xx = B.y WHERE B.w = 2", {"2,2", "3,3"}},
        {"SELECT A.xx, B.y FROM A LEFT JOIN B ON A.xx = B.y WHERE A.z = 1", {"1,-", "2,2"}},
        {"SELECT A.xx, B.y FROM A RIGHT JOIN B ON A.xx = B.y WHERE A.z = 1", {"2,2"}},
        {"SELECT A.xx, B.y FROM A FULL JOIN B ON A.xx = B.y WHERE A.z = 1", {"1,-", "2,2"}},
        {"SELECT A.xx, B.y FROM A FULL JOIN B ON A.xx = B.y WHERE B.w = 2", {"-,4", "2,2", "3,3"}},
        {"SELECT A.xx, B.y FROM A LEFT JOIN B ON A.xx = B.y AND A.z = 1 WHERE A.z = 1", {"1,-", "2,2"}},
        // A WHERE over both tables filters the joined rows.
        {"SELECT A.xx, B.w FROM A JOIN B ON A.xx = B.y WHERE A.z < B.w", {"2,2", "3,5"}},
        // Comma joins.
        {"SELECT A.xx, B.w FROM A, B WHERE A.xx = B.y AND A.z = 1 AND B.w = 2", {"2,2"}},
        {"SELECT A.xx, B.y FROM A, B WHERE A.xx *= B.y", {"1,-", "2,2", "3,3", "3,3"}},
        {"SELECT K.k, P.p FROM K, P", {"1,1", "1,1", "2,2"}},
        {"SELECT K.kz, P.p FROM K JOIN P ON lnk WHERE P.p = 2", {"20,2"}},
        // A table joined to itself: the two entries stay apart, and a WHERE on the
        // preserved one narrows nothing.
        {"SELECT A.xx, q.xx FROM A LEFT JOIN A AS q ON A.xx = q.z WHERE A.z = 1", {"1,1", "1,2", "2,3"}},
        {"SELECT A.xx, q.xx FROM A LEFT JOIN A AS q ON A.xx = q.z WHERE q.xx > 2", {"2,3"}},
        // A derived table as an operand keeps the join columns of the tables after it.
        {"SELECT A.xx, q.y FROM A JOIN (SELECT y FROM B WHERE y > 2) q ON A.xx = q.y", {"3,3", "3,3"}},
        {"SELECT q.y, A.xx FROM (SELECT y FROM B WHERE y < 4) q LEFT JOIN A ON q.y = A.xx", {"2,2", "3,3", "3,3"}},
        // Three tables.
        {"SELECT A.xx, B.y, D.v FROM (A JOIN B ON A.xx = B.y) JOIN D ON B.w = D.v", {"2,2,2", "3,3,2"}},
        {"SELECT A.xx, D.v FROM A JOIN (B JOIN D ON B.w = D.v) ON A.xx = B.y", {"2,2", "3,2"}},
        // An outer join preserves the side it is written on, though the nested join's
        // tables are registered first.
        {"SELECT A.xx, D.v FROM A LEFT JOIN (B JOIN D ON B.w = D.v) ON A.xx = B.y", {"1,-", "2,2", "3,2"}},
        {"SELECT A.xx, D.v FROM (B JOIN D ON B.w = D.v) RIGHT JOIN A ON A.xx = B.y", {"1,-", "2,2", "3,2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            const smart_ptr<zsql::I_Cursor> cursor = Select(c.text);
            ASSERT_TRUE(cursor);
            EXPECT_EQ(c.rows, Rows(cursor));
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
        }
    }
}

// An outer join uses up the ON conditions it hands to the tables; the plan that the
// pool keeps for the text must find them again when it runs with new values.
TEST_F(JoinRunTest, APooledOuterJoinKeepsItsOnConditionsForTheNextRun)
{
    const char* text = "SELECT A.xx, B.y FROM A LEFT JOIN B ON A.xx = B.y AND A.z = ?";
    const std::vector<std::pair<int32_t, std::vector<std::string>>> runs = {
        {1, {"1,-", "2,2", "3,-"}}, {2, {"1,-", "2,-", "3,3", "3,3"}}, {1, {"1,-", "2,2", "3,-"}}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.first);
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text), zsql::kCursorLocation_Server, zsql::kLockType_None,
                                 zsql::kCursorDirection_Forward, test::Longs(*mDatabase, {run.first}));
        ASSERT_TRUE(cursor);
        EXPECT_EQ(run.second, Rows(cursor));
    }
}

// A derived operand is prepared apart from the statement and reads the values of
// each run.
TEST_F(JoinRunTest, APooledDerivedOperandReadsTheValuesOfEachRun)
{
    const std::vector<std::pair<int32_t, std::vector<std::string>>> runs = {
        {2, {"3,3", "3,3"}}, {1, {"2,2", "3,3", "3,3"}}, {3, {}}};
    for (const auto& run : runs)
        for (const char* text : {"SELECT A.xx, q.y FROM A JOIN (SELECT y FROM B WHERE y > ?) q ON A.xx = q.y",
                                 "SELECT q.y, q.y FROM (SELECT y FROM B WHERE y > ? AND y < 4) q"})
        {
            SCOPED_TRACE(std::string(text) + " with " + std::to_string(run.first));
            const smart_ptr<zsql::I_Cursor> cursor = mDatabase->SqlSelect(
                String(text), zsql::kCursorLocation_Server, zsql::kLockType_None,
                zsql::kCursorDirection_Forward, test::Longs(*mDatabase, {run.first}));
            ASSERT_TRUE(cursor);
            EXPECT_EQ(run.second, Rows(cursor));
        }
}

TEST_F(JoinRunTest, EachTableIsSearchedOnceBeforeTheJoin)
{
    Prepare("SELECT A.xx FROM A, B WHERE A.xx = B.y AND A.z = 1 AND B.w = 2");
    const smart_ptr<Node_Explain> explain(new Node_Explain());
    mStatement->ExecuteSql(*mEnvironment, explain);
    ASSERT_TRUE(mEnvironment->mCursor);
    EXPECT_EQ(1u, mEnvironment->mCursor->get_RecordCount());
    const std::string text = DumpOf(*explain);
    EXPECT_NE(std::string::npos,
              text.find("For each Table from 2 resolve its WHERE conditions that we can do before Joins"))
        << text;
    // One search of each table, no table read whole.
    size_t searches = 0;
    for (size_t at = text.find("resolve WHERE statement"); at != std::string::npos;
         at = text.find("resolve WHERE statement", at + 1))
        ++searches;
    EXPECT_EQ(2u, searches) << text;
    EXPECT_EQ(std::string::npos, text.find("SelectAllRecords")) << text;
    EXPECT_NE(std::string::npos, text.find("Build JoinTable")) << text;
}

TEST_F(JoinRunTest, ATableWithoutConditionsIsReadWhole)
{
    Prepare("SELECT A.xx FROM A JOIN B ON A.xx = B.y WHERE A.z = 1");
    const smart_ptr<Node_Explain> explain(new Node_Explain());
    mStatement->ExecuteSql(*mEnvironment, explain);
    const std::string text = DumpOf(*explain);
    EXPECT_NE(std::string::npos, text.find("SelectAllRecords")) << text;
    // The node of B, found by its DO text: FOR Table [B] with B's four records.
    std::vector<const Node_Explain*> pending{explain.get()};
    const Node_Explain* whole = nullptr;
    while (!pending.empty())
    {
        const Node_Explain* node = pending.back();
        pending.pop_back();
        if (test::Narrow(node->mAction) == "SelectAllRecords")
            whole = node;
        for (uint32_t i = 1; node->mChildren && i <= node->mChildren->get_Count(); ++i)
            pending.push_back(dynamic_cast<const Node_Explain*>(node->mChildren->get_ItemAt(i).get()));
    }
    ASSERT_NE(nullptr, whole) << text;
    EXPECT_EQ("Table", test::Narrow(whole->mKind));
    EXPECT_EQ("B", test::Narrow(whole->mObject));
    EXPECT_EQ(4u, whole->mRows);
    EXPECT_TRUE(whole->mRowsShown);
}

} // namespace
} // namespace qmx
