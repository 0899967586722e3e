// Comma-separated FROM lists joined through the comparisons of WHERE or the links
// between their tables, and the WHERE conditions on single tables moved before the
// join, prepared from SQL text.
#include "engine/sql/query/Node_TableExpr_Join.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "engine/sql/query/Node_JoinSpec.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "tests/engine/sql/query/JoinTestKit.h"

namespace qmx
{
namespace
{

using zsql::Node_JoinSpec;
using zsql::Node_Table_Join;
using zsql::Node_TableExpr;

// Checks how tables listed with commas become join clauses, and which WHERE conditions are handed
// to one table before the join. The tests parse or prepare SQL text through the shared join
// fixture, then look at the WHERE that is left, the slots of mBeforeJoinWhere and the clauses of
// the join node. The first test drives the steps by hand in their required order, FROM, WHERE,
// join, then the move before the join, because later steps use what earlier ones produce. The last
// test skips SQL and narrows join types on clauses built directly.
class CommaJoinTest : public test::JoinTest
{
protected:
    // "<kind>@<join column index>" of a condition, "" for none.
    static std::string Describe(const smart_ptr<I_ENode>& condition)
    {
        // The cast gives null for an empty pointer as well as for a node that is no predicate, so
        // both come out as "". In the expected strings, A.z = 1 reads as "6@1": index 1 is A, 2 is
        // B, and 0 stands for a condition tied to no single table.
        const auto* predicate = dynamic_cast<const ENode_Pred*>(condition.get());
        return predicate
                   ? std::to_string(predicate->get_PredType()) + "@" + std::to_string(predicate->get_JoinColumnIndex())
                   : std::string();
    }

    static std::string Slot(const Node_TableExpr& expression, uint32_t index)
    {
        // Slots are numbered from 1. A missing list, a list shorter than the index and an empty
        // slot all give "", so a test cannot tell them apart.
        if (!expression.mBeforeJoinWhere || index > expression.mBeforeJoinWhere->get_Count())
            return std::string();
        return Describe(expression.mBeforeJoinWhere->get_ItemAt(index));
    }
};

TEST_F(CommaJoinTest, JoinComparisonsLeaveTheWhereAndTheRestMovesBeforeTheJoin)
{
    Node_TableExpr& expression = Parse("SELECT * FROM A, B WHERE A.xx = B.y AND A.z = 1");
    expression.PreprocessSql_From(*mEnvironment);
    // Takes the comparisons between two tables out of the WHERE and returns them as clauses. Here
    // only A.xx = B.y reads both tables, so one clause comes back and A.z = 1 stays.
    const smart_ptr<Node_TableExpr::JoinClauseArray> clauses = expression.PreprocessSql_Where(*mEnvironment);
    ASSERT_EQ(1u, clauses->get_Count());
    EXPECT_EQ(kJoin_Inner, clauses->get_ItemAt(1)->mType);
    // The clause came from the WHERE, not from an ON condition in FROM.
    EXPECT_FALSE(clauses->get_ItemAt(1)->mDefinedInFrom);
    // The AND left with one child is replaced by it.
    EXPECT_EQ("6@1", Describe(smart_ptr<I_ENode>(expression.mWhere.get())));

    expression.PreprocessSql_Join(*mEnvironment, clauses);
    Node_Table_Join& join = JoinOf(expression);
    // The join node keeps the very array that the WHERE step returned, so the pointers are
    // compared and not just the contents.
    EXPECT_EQ(clauses.get(), join.mSpecifications.get());
    expression.PrepareWhereBeforeJoin(*mEnvironment);
    // The remaining WHERE is one condition on A, so it moves as a whole and leaves nothing behind,
    // not even a TRUE.
    EXPECT_FALSE(expression.mWhere);
    EXPECT_EQ("6@1", Slot(expression, 1));
    EXPECT_EQ("", Slot(expression, 2));

    // A single join comparison empties the WHERE.
    EXPECT_FALSE(Prepare("SELECT * FROM A, B WHERE A.xx = B.y").mWhere);
}

TEST_F(CommaJoinTest, OldStyleOuterComparisonsGiveOuterJoins)
{
    // The star stands on the side whose unmatched rows are kept: A.xx *= B.y keeps those of A and
    // is a left outer join, and stars on both sides give a full one.
    const struct
    {
        const char* where;
        EJoinType type;
    } cases[] = {{"A.xx = B.y", kJoin_Inner},
                 {"A.xx *= B.y", kJoin_LeftOuter},
                 {"A.xx =* B.y", kJoin_RightOuter},
                 {"A.xx *=* B.y", kJoin_FullOuter}};
    for (const auto& c : cases)
    {
        const std::string text = std::string("SELECT * FROM A, B WHERE ") + c.where;
        Node_Table_Join& join = JoinOf(Prepare(text.c_str()));
        ASSERT_EQ(1u, join.mSpecifications->get_Count()) << c.where;
        EXPECT_EQ(c.type, join.mSpecifications->get_ItemAt(1)->mType) << c.where;
        // The operator changes only the type. The clause names A before B even for =*, which is
        // not turned into a left join with swapped tables.
        EXPECT_EQ("A-B", Tables(*join.mSpecifications->get_ItemAt(1))) << c.where;
    }
}

TEST_F(CommaJoinTest, WithoutComparisonsTheLinksJoinTheTables)
{
    Node_Table_Join& join = JoinOf(Prepare("SELECT * FROM K, P, R"));
    // Three tables need two clauses. With no WHERE, both have to come from links: lnk joins K to P
    // and lnk2 joins K to R.
    ASSERT_EQ(2u, join.mSpecifications->get_Count());
    const char* expected[][2] = {{"K-P", "lnk"}, {"K-R", "lnk2"}};
    for (uint32_t i = 1; i <= 2; ++i)
    {
        // The clause list counts from 1 and the expected array from 0, hence the i - 1 below.
        const Node_JoinSpec& clause = *join.mSpecifications->get_ItemAt(i);
        EXPECT_EQ(expected[i - 1][0], Tables(clause));
        EXPECT_EQ(expected[i - 1][1], test::Narrow(clause.mLink->get_LinkName()));
        EXPECT_EQ(kJoin_Inner, clause.mType);
    }

    // A comparison over a foreign key uses that link: it is not counted twice, though
    // every link of a database in memory is temporary.
    Node_Table_Join& compared = JoinOf(Prepare("SELECT * FROM K, P, R WHERE K.k = P.p"));
    ASSERT_EQ(2u, compared.mSpecifications->get_Count());
    // Comparing pointers shows that the existing link itself is used, not a new temporary one over
    // the same fields.
    EXPECT_EQ(mLnk.get(), compared.mSpecifications->get_ItemAt(1)->mLink.get());
    EXPECT_EQ("lnk2", test::Narrow(compared.mSpecifications->get_ItemAt(2)->mLink->get_LinkName()));

    // A comparison's temporary link joins its tables; the links join the rest.
    Node_Table_Join& mixed = JoinOf(Prepare("SELECT * FROM K, P, A WHERE A.xx = K.kz"));
    ASSERT_EQ(2u, mixed.mSpecifications->get_Count());
    // The clause found through a link comes first in the list and the one from the written
    // comparison second. The latter reads A-K, as in the comparison, although FROM names K before
    // A.
    EXPECT_EQ(mLnk.get(), mixed.mSpecifications->get_ItemAt(1)->mLink.get());
    EXPECT_TRUE(mixed.mSpecifications->get_ItemAt(2)->mLink->get_IsTemporary());
    EXPECT_EQ("A-K", Tables(*mixed.mSpecifications->get_ItemAt(2)));
}

TEST_F(CommaJoinTest, Refusals)
{
    // A join of n tables needs n - 1 clauses that reach them all. Two comparisons for the two
    // tables K and P are one too many and give 0x21505; three for A, B and D give 0x81515.
    const struct
    {
        const char* text;
        uint32_t code;
        // Null where only the error code is checked.
        const char* param;
    } cases[] = {
        {"SELECT * FROM A, B WHERE A.xx = B.y OR A.z = 1", 0xA000, "Not AND-type join"},
        {"SELECT * FROM A, B WHERE NOT (A.xx = B.y)", 0xA000, "Not AND-type join"},
        {"SELECT * FROM A, B WHERE NOT (A.xx = B.y AND A.z = 1)", 0xA000, "Not AND-type join"},
        {"SELECT * FROM A, B WHERE (A.xx = B.y AND A.z = 1) OR B.w = 2", 0xA000, "Not AND-type join"},
        {"SELECT * FROM A, B WHERE A.z = 1 AND (B.w = 2 OR A.xx *= B.y)", 0xA000, "Not AND-type join"},
        {"SELECT * FROM K, P, A", 0x81514, "A and K, P"},
        {"SELECT * FROM A, B WHERE A.xx = 1", 0x81514, "A, B and "},
        {"SELECT * FROM K, P, S, T", 0x81515, nullptr},
        {"SELECT * FROM K, P WHERE K.k = P.p AND P.p = K.k", 0x21505, nullptr},
        // Two comparisons between the first two tables leave the third unjoined.
        {"SELECT * FROM A, B, D WHERE A.xx = B.y AND A.z = B.w", 0x81514, "D and A, B"},
        {"SELECT * FROM A, B, D WHERE A.xx = B.y AND B.y = A.xx AND A.z = D.v", 0x81515, nullptr},
        {"SELECT * FROM A, K JOIN P ON lnk", 0xA000, "Mixed join-condition"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            Prepare(c.text);
            // Reached only when preparation succeeds. It records a failure and the loop goes on
            // with the next text.
            ADD_FAILURE() << "no exception";
        }
        catch (const xException& e)
        {
            EXPECT_EQ(c.code, e.get_ErrorCode());
            if (c.param != nullptr)
            {
                EXPECT_EQ(std::string(c.param), test::Narrow(e.get_Param(1)));
            }
        }
    }
    // Added after the loop, whose K and P cases count on a single link between the two. With a
    // second one, K, P without a comparison is ambiguous.
    MakeLink("lnk4", "K", "k", "P", "p2", true);
    test::ExpectThrows<xLinkError>([&] { Prepare("SELECT * FROM K, P"); }, 0x81515, nullptr, "two links");
}

TEST_F(CommaJoinTest, ConditionsOnOneTableMoveBeforeTheJoinWhereThatIsSound)
{
    struct Case
    {
        const char* text;
        // The WHERE left (kind and join column index, "" when it is gone; the TRUE left
        // for a conjunct taken out reads no table) and the two slots.
        std::string where;
        std::string a;
        std::string b;
    };
    // In the first case the AND left after the join comparison reads both tables, so its conjuncts
    // move one by one and the AND stays as "10@0". In the second both conjuncts read A, so the
    // whole AND moves to slot 1 as "10@1" and the WHERE is gone. An index other than 0 on an AND
    // that stays, as in "10@2", comes from the conjunct that was not moved.
    const Case cases[] = {
        {"SELECT * FROM A, B WHERE A.xx = B.y AND A.z = 1 AND B.w = 2", "10@0", "6@1", "6@2"},
        {"SELECT * FROM A, B WHERE A.xx = B.y AND A.z = 1 AND A.xx < 3", "", "10@1", ""},
        {"SELECT * FROM A, B WHERE A.xx = B.y AND (A.z = 1 OR B.w = 2)", "11@0", "", ""},
        {"SELECT * FROM A JOIN B ON A.xx = B.y WHERE A.z = 1", "", "6@1", ""},
        // A's entry carries an ON condition: its WHERE conjunct stays.
        {"SELECT * FROM A JOIN B ON A.xx = B.y AND A.z = 1 WHERE A.z = 2 AND B.w = 2", "10@1", "", "6@2"},
        // B is NULL-extended: only conditions that reject NULL move.
        {"SELECT * FROM A LEFT JOIN B ON A.xx = B.y WHERE B.w IS NULL", "13@2", "", ""},
        {"SELECT * FROM A LEFT JOIN B ON A.xx = B.y WHERE B.w IS NOT NULL", "", "", "13@2"},
        {"SELECT * FROM A LEFT JOIN B ON A.xx = B.y WHERE B.w = 2 OR B.w IS NULL", "11@2", "", ""},
        {"SELECT * FROM A LEFT JOIN B ON A.xx = B.y WHERE B.w BETWEEN 1 AND 2 AND A.z = 1", "10@0", "6@1", "14@2"},
        {"SELECT * FROM A RIGHT JOIN B ON A.xx = B.y WHERE A.z IS NULL AND B.w = 2", "10@1", "", "6@2"},
        {"SELECT * FROM A FULL JOIN B ON A.xx = B.y WHERE A.z IN (1, 2) AND B.w IS NULL", "10@2", "15@1", ""},
        {"SELECT * FROM A FULL JOIN B ON A.xx = B.y WHERE A.z NOT IN (1, 2) AND B.w LIKE '2'", "10@0", "15@1", "16@2"},
        // A RIGHT JOIN after an inner one NULL-extends both tables of its left operand.
        {"SELECT * FROM A JOIN B ON A.xx = B.y RIGHT JOIN D ON B.w = D.v WHERE A.z IS NULL", "13@1", "", ""},
        {"SELECT * FROM A JOIN B ON A.xx = B.y RIGHT JOIN D ON B.w = D.v WHERE A.z = 1 OR A.z IS NULL", "11@1", "", ""},
        {"SELECT * FROM A JOIN B ON A.xx = B.y RIGHT JOIN D ON B.w = D.v WHERE A.z = 1", "", "6@1", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Node_TableExpr& expression = Prepare(c.text);
        EXPECT_EQ(c.where, Describe(smart_ptr<I_ENode>(expression.mWhere.get())));
        // Slots follow the order of the tables, so 1 is A and 2 is B. The cases with a third table
        // D do not look at its slot.
        EXPECT_EQ(c.a, Slot(expression, 1));
        EXPECT_EQ(c.b, Slot(expression, 2));
    }

    // The conjuncts taken out leave TRUE behind.
    Node_TableExpr& moved = Prepare("SELECT * FROM A, B WHERE A.xx = B.y AND A.z = 1 AND B.w = 2");
    // Taking a conjunct out replaces it in place, so the AND keeps its two children and their
    // positions.
    ASSERT_EQ(2u, moved.mWhere->get_ChildCount());
    for (uint32_t i = 1; i <= 2; ++i)
    {
        const auto* truth = dynamic_cast<const ENode_Truth_Value*>(moved.mWhere->get_Child(i).get());
        ASSERT_NE(nullptr, truth);
        EXPECT_EQ(kTruth_True, truth->get_Value());
    }
}

TEST_F(CommaJoinTest, TheOnlyWhereChildOverATable)
{
    // The ON conditions already occupy the entries of both tables, so the three WHERE conjuncts
    // stay in the AND, where they can be looked up.
    Node_TableExpr& expression =
        Prepare("SELECT * FROM A JOIN B ON A.xx = B.y AND A.z = 1 AND B.w = 2 WHERE A.z = 2 AND B.w = 2 AND B.y < 4");
    // The argument is a table's position and the result the position of the one WHERE child that
    // reads only that table. A.z = 2 is the first child and the only one on A.
    EXPECT_EQ(1u, expression.ExecuteWhereBeforeJoin_FindIndexOfExclusiveENode(1));
    // Two children, B.w = 2 and B.y < 4, read B, so neither is the only one and the answer is 0.
    // Table 3 has none and gives 0 as well.
    EXPECT_EQ(0u, expression.ExecuteWhereBeforeJoin_FindIndexOfExclusiveENode(2));
    EXPECT_EQ(0u, expression.ExecuteWhereBeforeJoin_FindIndexOfExclusiveENode(3));
}

TEST_F(CommaJoinTest, AWhereRestrictionOfANullExtendedTableNarrowsTheJoin)
{
    // Entries with a name but no table behind them are enough, because only the clause types are
    // examined here.
    const auto entry = [](const char* name)
    { return smart_ptr<TableOrAlias>(new TableOrAlias(nullptr, String(name))); };
    const smart_ptr<TableOrAlias> a = entry("a");
    const smart_ptr<TableOrAlias> b = entry("b");
    // A condition that rejects NULL drops the rows in which its table was NULL-extended. On A, a
    // full join thus loses the unmatched rows of B and becomes a left one; a left join already
    // preserves A and stays as it is.
    const struct
    {
        EJoinType type;
        bool onA;
        EJoinType narrowed;
    } cases[] = {
        {kJoin_LeftOuter, false, kJoin_Inner},    {kJoin_LeftOuter, true, kJoin_LeftOuter},
        {kJoin_RightOuter, true, kJoin_Inner},    {kJoin_RightOuter, false, kJoin_RightOuter},
        {kJoin_FullOuter, true, kJoin_LeftOuter}, {kJoin_FullOuter, false, kJoin_RightOuter},
        {kJoin_Inner, true, kJoin_Inner},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<Node_Table_Join::SpecArray> clauses(new Node_Table_Join::SpecArray(1, true));
        clauses->AddItem(smart_ptr<Node_JoinSpec>(new Node_JoinSpec(c.type, nullptr, a, b)));
        const smart_ptr<Node_Table_Join> join(new Node_Table_Join(nullptr, clauses));
        join->ChangeJoinSpec(c.onA ? a : b, nullptr);
        // The clause is changed in place, so the new type is visible through the array that was
        // given to the join node.
        EXPECT_EQ(c.narrowed, clauses->get_ItemAt(1)->mType) << c.type << " " << c.onA;
    }
}

} // namespace
} // namespace qmx
