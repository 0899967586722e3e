/*
 * Checks how a join pair is described, how a new pair is derived from an old one, and what an
 * operand holds. The fixture makes two tables and one link per test. Pair wraps them through
 * Operand into a fresh JoinPair, and the tests compare explain text as narrow strings and objects
 * by address, so sharing is told apart from copying.
 */
#include "engine/search/joins/JoinPair.h"

#include <string>

#include "base/sets/BitSet.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/PairsLink.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using test::LinkTestDatabase;
using test::LinkTestTable;
using test::PairsLink;

// Copies exactly length() code units into a u16string first, so the result can be compared with
// plain literals.
std::string Narrow(const String& text)
{
    return test::TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
}

class JoinPairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        mDatabase = new LinkTestDatabase();
        mT1 = new LinkTestTable(u"T1", 1, 4);
        mT2 = new LinkTestTable(u"T2", 2, 4);
        mLink = new PairsLink(mDatabase, u"L1", mT1, mT2);
    }

    // The defaults give an entry with an empty alias and a null selection, so a test passes only
    // what it is about.
    smart_ptr<JoinOperand> Operand(const smart_ptr<LinkTestTable>& table, const UChar* alias = u"",
                                   smart_ptr<Set> selection = nullptr) const
    {
        const smart_ptr<TableOrAlias> entry(new TableOrAlias(smart_ptr<I_TableEx>(table.get()), String(alias)));
        return smart_ptr<JoinOperand>(new JoinOperand(entry, selection));
    }

    // Both operands are new on each call and have no selection; the tables and the link are the
    // fixture's own.
    smart_ptr<JoinPair> Pair(const UChar* leftAlias, const UChar* rightAlias, EJoinType type) const
    {
        return smart_ptr<JoinPair>(
            new JoinPair(Operand(mT1, leftAlias), Operand(mT2, rightAlias), smart_ptr<I_Link>(mLink.get()), type));
    }

    smart_ptr<LinkTestDatabase> mDatabase;
    smart_ptr<LinkTestTable> mT1;
    smart_ptr<LinkTestTable> mT2;
    smart_ptr<PairsLink> mLink;
};

TEST_F(JoinPairTest, ExplainTextNamesTheSidesTheTypeAndTheLink)
{
    struct Case
    {
        const UChar* leftAlias;
        const UChar* rightAlias;
        // Held as an integer so that 5 and -1 fit in the table; the cast to EJoinType happens at
        // the call.
        int32_t type;
        const char* text;
    };
    // A non-empty alias replaces the table name. For 5 and -1 the type text is empty, which leaves
    // two spaces between the sides.
    const Case cases[] = {
        {u"", u"", kJoin_Inner, "[T1] INNER JOIN [T2] ON [L1]"},
        {u"x", u"y", kJoin_Inner, "[x] INNER JOIN [y] ON [L1]"},
        {u"x", u"", kJoin_LeftOuter, "[x] LEFT OUTER JOIN [T2] ON [L1]"},
        {u"", u"y", kJoin_RightOuter, "[T1] RIGHT OUTER JOIN [y] ON [L1]"},
        {u"", u"", kJoin_FullOuter, "[T1] FULL OUTER JOIN [T2] ON [L1]"},
        {u"", u"", kJoin_Filter, "[T1] FILTER JOIN [T2] ON [L1]"},
        {u"", u"", 5, "[T1]  [T2] ON [L1]"},
        {u"", u"", -1, "[T1]  [T2] ON [L1]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, Narrow(Pair(c.leftAlias, c.rightAlias, static_cast<EJoinType>(c.type))->BuildExplainString()))
            << c.type;
}

TEST_F(JoinPairTest, DerivedPairSharesTheOperandsAndStartsUnplaced)
{
    const smart_ptr<JoinPair> pair = Pair(u"x", u"y", kJoin_LeftOuter);
    EXPECT_FALSE(pair->get_Placed());
    // Set before deriving, so the false flags below prove that placement is not carried over.
    pair->put_Placed(true);

    // False exchanges the sides, and the type is the one passed in.
    const smart_ptr<JoinPair> exchanged(new JoinPair(pair, false, kJoin_RightOuter));
    EXPECT_EQ(pair->get_Right().get(), exchanged->get_Left().get());
    EXPECT_EQ(pair->get_Left().get(), exchanged->get_Right().get());
    EXPECT_EQ(pair->get_Link().get(), exchanged->get_Link().get());
    EXPECT_EQ(kJoin_RightOuter, exchanged->get_Type());
    EXPECT_FALSE(exchanged->get_Placed());
    EXPECT_EQ("[y] RIGHT OUTER JOIN [x] ON [L1]", Narrow(exchanged->BuildExplainString()));

    // True keeps the sides in place, again with the type given.
    const smart_ptr<JoinPair> kept(new JoinPair(pair, true, kJoin_Inner));
    EXPECT_EQ(pair->get_Left().get(), kept->get_Left().get());
    EXPECT_EQ(pair->get_Right().get(), kept->get_Right().get());
    EXPECT_EQ(kJoin_Inner, kept->get_Type());
    EXPECT_FALSE(kept->get_Placed());
    // The given pair is left as it was.
    EXPECT_EQ(kJoin_LeftOuter, pair->get_Type());
    EXPECT_TRUE(pair->get_Placed());
}

TEST_F(JoinPairTest, OperandKeepsItsEntrySelectionAndTable)
{
    const smart_ptr<Set> selection(new BitSet(4));
    const smart_ptr<JoinOperand> operand = Operand(mT1, u"x", selection);
    EXPECT_EQ(selection.get(), operand->get_Selection().get());
    EXPECT_EQ(static_cast<I_TableEx*>(mT1.get()), operand->get_Table().get());
    EXPECT_EQ("x", Narrow(operand->get_TableOrAlias()->get_Name()));
    EXPECT_FALSE(Operand(mT2)->get_Selection());
}

} // namespace
} // namespace qmx
