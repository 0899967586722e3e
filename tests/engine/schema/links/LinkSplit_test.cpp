/*
 * Checks the division of one link into two links that meet in a middle table. The fixture builds
 * four tables and a source link with three pairs. One test hands several choices of target links
 * to the checks and compares the error code and its parameters; the other runs the conversion on
 * two empty targets, without the checks, and reads the resulting pairs back.
 */
#include "engine/schema/links/LinkSplit.h"

#include <string>

#include "engine/diagnostics/EngineErrors.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/PairsLink.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using test::LinkTestTable;
using test::PairsLink;

// Splitting the link S between A and B into two links that meet in M.
class LinkSplitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        mDatabase = new test::LinkTestDatabase();
        mA = new LinkTestTable(u"A", 1, 3);
        mB = new LinkTestTable(u"B", 2, 3);
        // The last argument is the number of records a table starts with, so records added to M
        // are numbered from 3.
        mM = new LinkTestTable(u"M", 3, 2);
        mOther = new LinkTestTable(u"X", 4, 0);
        mSource = new PairsLink(mDatabase, u"S", mA, mB);
        // Record 3 of A has two partners and record 2 has none, so a middle record per pair can be
        // told from one per record of A.
        mSource->LinkRecords(1, 3);
        mSource->LinkRecords(3, 1);
        mSource->LinkRecords(3, 2);
    }

    smart_ptr<I_Link> Link(const UChar* name, const smart_ptr<LinkTestTable>& left,
                           const smart_ptr<LinkTestTable>& right)
    {
        return smart_ptr<I_Link>(new PairsLink(mDatabase, name, left, right));
    }

    smart_ptr<test::LinkTestDatabase> mDatabase;
    smart_ptr<LinkTestTable> mA, mB, mM, mOther;
    smart_ptr<PairsLink> mSource;
};

TEST_F(LinkSplitTest, TheChecksRefuseLinksThatCannotReceiveTheSplit)
{
    const smart_ptr<I_Link> source(mSource);
    const smart_ptr<I_Link> first = Link(u"F", mA, mM);
    const smart_ptr<I_Link> second = Link(u"G", mB, mM);
    const smart_ptr<PairsLink> used(new PairsLink(mDatabase, u"U", mB, mM));
    // One pair is enough to make this target unfit, although its tables are right.
    used->LinkRecords(1, 1);
    struct Case
    {
        const char* what;
        smart_ptr<I_Link> first;
        smart_ptr<I_Link> second;
        uint32_t error; // 0: passes
        const char* targets;
    };
    const Case cases[] = {
        {"fits", first, second, 0, nullptr},
        {"fits the other way round", Link(u"F", mB, mM), Link(u"G", mA, mM), 0, nullptr},
        {"a target is the source", source, second, 0x81525, "S, G"},
        {"one link twice", first, first, 0x81525, "F, F"},
        {"no common middle table", first, Link(u"G", mB, mOther), 0x81534, "F, G"},
        {"second starts at the wrong table", first, Link(u"G", mA, mM), 0x81528, "F, G"},
        {"second target links records", first, used, 0x81529, "F, U"},
    };
    for (const Case& c : cases)
    {
        try
        {
            ConvertLink_Split_Checks(source, c.first, c.second);
            // Reached only when the checks passed, so it fails for a case that expected a refusal.
            EXPECT_EQ(0u, c.error) << c.what;
        }
        catch (const xLinkError& e)
        {
            EXPECT_EQ(c.error, e.get_ErrorCode()) << c.what;
            EXPECT_EQ(String(c.targets), e.get_Param(1)) << c.what;
            EXPECT_EQ(String(u"S"), e.get_Param(2)) << c.what;
        }
    }
}

TEST_F(LinkSplitTest, EachPairGetsItsOwnMiddleRecord)
{
    const smart_ptr<PairsLink> first(new PairsLink(mDatabase, u"F", mA, mM));
    const smart_ptr<PairsLink> second(new PairsLink(mDatabase, u"G", mB, mM));
    Convert_LinksData_Split_From_SingleLink(smart_ptr<I_Link>(mSource), smart_ptr<I_Link>(first),
                                            smart_ptr<I_Link>(second));
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    // M held records 1 and 2; the new ones follow in the walk's order.
    EXPECT_EQ((Pairs{{1, 3}, {3, 4}, {3, 5}}), first->get_Pairs());
    // The walk meets (1,3), (3,1), (3,2) and makes M records 3, 4, 5. The pair (3,1) thus becomes
    // A3 to M4 in the first link and B1 to M4 in the second.
    EXPECT_EQ((Pairs{{3, 3}, {1, 4}, {2, 5}}), second->get_Pairs());
    EXPECT_EQ(5u, mM->get_RecordCount());
    // The pairs are copied, not moved: the source still holds its three.
    EXPECT_EQ(3u, mSource->get_Pairs().size());
}

} // namespace
} // namespace qmx
