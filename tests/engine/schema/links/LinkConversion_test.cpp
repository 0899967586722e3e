/*
 * Covers two ways of moving pairs between links: a copy into another link over the same tables,
 * and a merge of two links that meet in a middle table into one many-to-many link. Each has a
 * check function that refuses unfit links and a data function that moves the pairs, and the tests
 * call them separately. FailureOf turns a throw into a value to compare, where an empty Failure
 * means that the checks passed. The merge writes into a PairsLink, whose pairs can be read back in
 * the order they were added.
 */
#include "engine/schema/links/LinkConversion.h"

#include <string>
#include <utility>
#include <vector>

#include "tests/engine/schema/links/BinaryLinkTestKit.h"
#include "tests/support/PairsLink.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace test
{
namespace
{

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Persons (10 records) and Shops (8, or 12) both reach Phones: the middle table.
class LinkConversionTest : public BinaryLinkFixture
{
protected:
    smart_ptr<Binary_Link_11> OneToOne(int32_t id, const UChar* name, LinkRuleTable* left, LinkRuleTable* right,
                                       const Pairs& pairs = {})
    {
        smart_ptr<Binary_Link_11> link(new Binary_Link_11(mDatabase, id, String(name), smart_ptr<I_Table>(left),
                                                          smart_ptr<I_Table>(right), 1, 1, kOnDelete_SetNull,
                                                          kStorage_RAM, false));
        // The fixture's list takes the link before Create runs, so the link is listed there even
        // if Create throws.
        mLinks.push_back(link);
        // Create has to come before the pairs, which are then added in the order given.
        link->Create();
        for (const auto& [a, b] : pairs)
            link->LinkRecords(a, b);
        return link;
    }

    smart_ptr<PairsLink> ManyToMany(const UChar* name, LinkRuleTable* left, LinkRuleTable* right)
    {
        return smart_ptr<PairsLink>(
            new PairsLink(mDatabase, name, smart_ptr<I_Table>(left), smart_ptr<I_Table>(right)));
    }

    // Wraps a raw pointer in a further counted reference; the caller's own smart pointer keeps the
    // link alive meanwhile.
    static smart_ptr<I_Link> AsLink(I_Link* link) { return smart_ptr<I_Link>(link); }
};

TEST_F(LinkConversionTest, ACopyIsRefusedUnlessItGoesBetweenTheSameTablesIntoAnEmptyLink)
{
    const smart_ptr<Binary_Link_11> source = OneToOne(1, u"Source", mLeft.get(), mRight.get(), {{3, 7}});
    const smart_ptr<Binary_Link_11> elsewhere = OneToOne(2, u"Elsewhere", mLeft.get(), mOther.get());
    const smart_ptr<PairsLink> many = ManyToMany(u"Many", mLeft.get(), mRight.get());
    const smart_ptr<Binary_Link_11> target = OneToOne(3, u"Target", mLeft.get(), mRight.get());
    // The source named Many has the right tables, so its Many side is the reason for the refusal.
    // The names are reported as source, then target.
    EXPECT_EQ((Failure{0x81527, "link", {"Many", "Target"}}),
              FailureOf([&] { ConvertLink_Checks(AsLink(many.get()), AsLink(target.get())); }));
    EXPECT_EQ((Failure{0x81528, "link", {"Source", "Elsewhere"}}),
              FailureOf([&] { ConvertLink_Checks(AsLink(source.get()), AsLink(elsewhere.get())); }));
    EXPECT_EQ(Failure{}, FailureOf([&] { ConvertLink_Checks(AsLink(source.get()), AsLink(target.get())); }));
    // Any source relates its pairs through FindLinked, a Many/Many one included.
    many->LinkRecords(4, 8);
    Convert_LinkData_To_BinaryLink(AsLink(many.get()), AsLink(target.get()));
    // Read from the phone back to the person: phone 8 leads to person 4. The checks refused this
    // same source above, so the data function does not repeat them.
    EXPECT_EQ("{4}", Members(target->FindLinkedFromManyTo1(8)));
}

TEST_F(LinkConversionTest, AMergeIsRefusedInTheOrderOfItsChecks)
{
    const smart_ptr<LinkRuleTable> shops = AddTable(u"Shops", 4, 8);
    const smart_ptr<Binary_Link_11> first = OneToOne(1, u"First", mLeft.get(), mRight.get());
    const smart_ptr<Binary_Link_11> second = OneToOne(2, u"Second", shops.get(), mRight.get());
    const smart_ptr<Binary_Link_11> astray = OneToOne(3, u"Astray", shops.get(), mOther.get());
    const smart_ptr<PairsLink> target = ManyToMany(u"Target", mLeft.get(), shops.get());
    const smart_ptr<PairsLink> wrongEnds = ManyToMany(u"Wrong", mLeft.get(), mRight.get());
    const smart_ptr<PairsLink> many = ManyToMany(u"Many", mLeft.get(), mRight.get());
    struct Case
    {
        const char* what;
        I_Link* first;
        I_Link* second;
        I_Link* target;
        Failure failure;
    };
    // Several rows break more than one rule and so fix the order. Astray as a target also joins
    // the wrong tables, yet its one-to-one class is reported first. The parameters list both
    // sources in one string, then the target.
    const Case cases[] = {
        {"one-to-one target", first.get(), second.get(), astray.get(), {0x81532, "link", {"First, Second", "Astray"}}},
        {"one link twice", first.get(), first.get(), target.get(), {0x81525, "link", {"First, First", "Target"}}},
        {"a Many left side", many.get(), second.get(), target.get(), {0x81527, "link", {"Many, Second", "Target"}}},
        {"no shared middle", first.get(), astray.get(), target.get(), {0x81535, "link", {"First, Astray", "Target"}}},
        {"target between other tables",
         first.get(),
         second.get(),
         wrongEnds.get(),
         {0x81528, "link", {"First, Second", "Wrong"}}},
        {"sound", first.get(), second.get(), target.get(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.failure,
                  FailureOf([&] { ConvertLinks_To_MM_Checks(AsLink(c.first), AsLink(c.second), AsLink(c.target)); }))
            << c.what;
    // Added after the table of cases, since the sound row needs an empty target.
    target->LinkRecords(1, 1);
    EXPECT_EQ(
        (Failure{0x81529, "link", {"First, Second", "Target"}}),
        FailureOf([&] { ConvertLinks_To_MM_Checks(AsLink(first.get()), AsLink(second.get()), AsLink(target.get())); }));
}

TEST_F(LinkConversionTest, AMergePairsTheEndRecordsThatMeetInAMiddleRecord)
{
    // The walk runs over the end table with more records; the pairs always start with
    // the first link's record.
    for (const uint32_t shopCount : {8u, 12u})
    {
        SCOPED_TRACE(shopCount);
        // The framework calls SetUp once per test, so the fixture is rebuilt by hand to keep the
        // tables and links of one pass out of the next. The framework's own TearDown then clears
        // the last pass.
        TearDown();
        SetUp();
        const smart_ptr<LinkRuleTable> shops = AddTable(u"Shops", 4, shopCount);
        // Persons 1 and 2 have phones 5 and 6; shops 3 and 4 have the same phones.
        const smart_ptr<Binary_Link_11> first = OneToOne(1, u"First", mLeft.get(), mRight.get(), {{1, 5}, {2, 6}});
        const smart_ptr<Binary_Link_11> second = OneToOne(2, u"Second", shops.get(), mRight.get(), {{4, 5}, {3, 6}});
        const smart_ptr<PairsLink> target = ManyToMany(u"Target", mLeft.get(), shops.get());
        Convert_LinksData_To_MM(AsLink(first.get()), AsLink(second.get()), AsLink(target.get()));
        // Persons has 10 records. With 8 shops the walk goes over persons: 1 meets shop 4 through
        // phone 5, then 2 meets shop 3 through phone 6. With 12 shops it goes over shops, so shop
        // 3 comes first and gives 2 with 3, then shop 4 gives 1 with 4.
        const Pairs expected = shopCount > 10 ? Pairs{{2, 3}, {1, 4}} : Pairs{{1, 4}, {2, 3}};
        EXPECT_EQ(expected, target->get_Pairs());
    }
}

} // namespace
} // namespace test
} // namespace qmx
