/*
 * Exercises the searches that binary links run over two kinds of storage: a column, where the cell
 * of a record holds its partner, and an index of RecID pairs. The first tests call the static
 * functions directly on RAM files. The last one drives them through a small link class registered
 * with a table, so that deleting a record goes from the table to the link and on to its index. A
 * column or index must be created and filled before it is searched.
 */
#include "engine/schema/links/Binary_Link_Imp.h"

#include <string>
#include <vector>

#include "base/io/File_RAM.h"
#include "base/sets/Range.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexFactory.h"
#include "tests/engine/schema/links/BinaryLinkTestKit.h"
#include "tests/support/UnexpectedCall.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace test
{
namespace
{

// The file operations of the binary links, reached without a link object.
struct LinkFileOps : Binary_Link_Imp
{
    using Binary_Link_Imp::FindMatchedAsArraySet;
    using Binary_Link_Imp::FindMatchedAsBitSet;
    using Binary_Link_Imp::get_MatchedCount;
    using Binary_Link_Imp::ReadColumnValue;
};

smart_ptr<const I_Value> ULong(uint32_t number)
{
    smart_ptr<I_Value> value(CreateValueULong());
    value->put_ULong(number);
    return smart_ptr<const I_Value>(value);
}

class BinaryLinkImpTest : public VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        mOther = new LinkTestTable(u"Phones", 2, 20);
    }

    // A RAM column of `cells` cells, cell r holding r + 10.
    static smart_ptr<I_LogicalFile> Column(uint32_t cells)
    {
        smart_ptr<File_RAM> file(new File_RAM);
        smart_ptr<I_LogicalFile> column(new LogicalFile_Imp(smart_ptr<I_File>(file.detach(), false), 1));
        column->Create();
        for (uint32_t recID = 1; recID <= cells; ++recID)
        {
            // A cell takes four bytes and record numbers start at 1, so record 3 starts at byte (3
            // - 1) * 4 = 8 and holds 13.
            column->put_Pos(uint64_t(recID - 1) * 4);
            column->Write_ulong(recID + 10);
        }
        return column;
    }

    // A negative bound becomes a null value, which leaves that end open, whereas 0 stays a real
    // bound. The signed 64-bit parameters leave room for -1 beside every 32-bit record number.
    static smart_ptr<const Range> Bounds(bool leftIncluded, int64_t left, int64_t right, bool rightIncluded)
    {
        return smart_ptr<const Range>(new Range(leftIncluded, left < 0 ? nullptr : ULong(uint32_t(left)),
                                                right < 0 ? nullptr : ULong(uint32_t(right)), rightIncluded));
    }

    smart_ptr<LinkTestTable> mOther;
};

TEST_F(BinaryLinkImpTest, ARangeOfCellsReadsOnlyTheCellsThereAre)
{
    struct Case
    {
        const char* what;
        bool leftIncluded;
        int64_t left; // -1: open end
        int64_t right;
        bool rightIncluded;
        const char* found;
    };
    // The column has cells for records 1 to 8, and the expected text lists cell contents: (2, 5]
    // takes records 3 to 5 and gives 13, 14 and 15. Bounds may lie outside the column: in [0, 3)
    // record 0 has no cell, so only records 1 and 2 answer, and (8, 9] finds nothing.
    const Case cases[] = {
        {"(2, 5]", false, 2, 5, true, "{13,14,15}"},
        {"no ends", false, -1, -1, false, "{11,12,13,14,15,16,17,18}"},
        {"[0, 3)", true, 0, 3, false, "{11,12}"},
        {"[6, 20]: past the end of the file", true, 6, 20, true, "{16,17,18}"},
        {"(5, +inf)", false, 5, -1, false, "{16,17,18}"},
        {"[1, 0): an exclusive 0 is empty", true, 1, 0, false, "{}"},
        {"(8, 9]", false, 8, 9, true, "{}"},
    };
    const smart_ptr<I_LogicalFile> column = Column(8);
    for (const Case& c : cases)
        EXPECT_EQ(c.found, Members(LinkFileOps::FindMatchedAsBitSet(
                               Bounds(c.leftIncluded, c.left, c.right, c.rightIncluded), column, *mOther)))
            << c.what;
    // A null range selects every cell, just as a range with both ends open does.
    EXPECT_EQ("{11,12,13,14,15,16,17,18}",
              Members(LinkFileOps::FindMatchedAsBitSet(smart_ptr<const Range>(), column, *mOther)));
}

TEST_F(BinaryLinkImpTest, CellsOutsideTheFileAndRecIDZeroReadAsNotLinked)
{
    // Three cells make record 4 the first one past the end. It reads as 0, as does record 0, which
    // has no cell either.
    const smart_ptr<I_LogicalFile> column = Column(3);
    EXPECT_EQ(13u, LinkFileOps::ReadColumnValue(3, column));
    EXPECT_EQ(0u, LinkFileOps::ReadColumnValue(4, column));
    EXPECT_EQ(0u, LinkFileOps::ReadColumnValue(0, column));
    EXPECT_EQ(1u, LinkFileOps::get_MatchedCount(2, column));
    EXPECT_EQ(0u, LinkFileOps::get_MatchedCount(9, column));
    // With no partner the array form answers null but the bit set form an empty set, so callers
    // must test the two differently.
    EXPECT_EQ("{12}", Members(LinkFileOps::FindMatchedAsArraySet(2, column)));
    EXPECT_EQ("null", Members(LinkFileOps::FindMatchedAsArraySet(9, column)));
    EXPECT_EQ("{12}", Members(LinkFileOps::FindMatchedAsBitSet(2, column, *mOther)));
    EXPECT_EQ("{}", Members(LinkFileOps::FindMatchedAsBitSet(9, column, *mOther)));
}

TEST_F(BinaryLinkImpTest, TheIndexFormsAnswerThePairsOfTheValue)
{
    smart_ptr<File_RAM> file(new File_RAM);
    // The index must accept repeated values, because left record 3 is entered twice, once for each
    // partner.
    const smart_ptr<I_Index> index =
        CreateIndex(kIndexKind_NotUnique, smart_ptr<I_Value>(CreateValueULong()),
                    smart_ptr<I_File>(file.detach(), false), String("binary_link_left_0"), nullptr, nullptr);
    index->Create();
    // Left record 3 is linked with right records 7 and 12, record 5 with 2.
    index->AddPair(ULong(3), 12);
    // Record 7 is added after 12, yet the searches are expected to list it first.
    index->AddPair(ULong(3), 7);
    index->AddPair(ULong(5), 2);
    EXPECT_EQ(2u, LinkFileOps::get_MatchedCount(3, index));
    EXPECT_EQ(0u, LinkFileOps::get_MatchedCount(4, index));
    EXPECT_EQ("{7,12}", Members(LinkFileOps::FindMatchedAsArraySet(3, index)));
    EXPECT_EQ("null", Members(LinkFileOps::FindMatchedAsArraySet(4, index)));
    const smart_ptr<BitSet> linked = LinkFileOps::FindMatchedAsBitSet(3, index, *mOther);
    EXPECT_EQ("{7,12}", Members(linked));
    ASSERT_TRUE(linked);
    // The maximum follows the 20 that mOther was built with, not the highest member, 12.
    EXPECT_EQ(20u, linked->get_MaxValue());
    index->Close();
}

// The least link that keeps its left side in a RecID-pair index: left record L is
// linked with the right records of the pairs whose value is L. It is registered with
// the left table only, so that deleting a right record leaves it alone.
class LeftIndexLink : public Binary_Link_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    LeftIndexLink(const smart_ptr<I_DatabaseEx>& database, LinkRuleTable* left, LinkRuleTable* right, EOnDeletion rule)
        : Binary_Link_Imp(database, 9, String(u"Holds"), smart_ptr<I_Table>(left), smart_ptr<I_Table>(right), kSideOne,
                          kSideMany, rule, kStorage_RAM, false)
    {
        // The index has to exist before the table learns of the link, since a deletion in the
        // table leads to methods that read mIndex. That is why AddLink comes last.
        MakeNewIndex(*left, String("binary_link_left_0"), kIndexKind_NotUnique, FileName(kRole_LeftIndex), mIndex);
        mIndex->Create();
        left->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
    }
    ~LeftIndexLink() override { mIndex->Close(); }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)}, {0, 0}};
        return table;
    }

    // The left record is the value of the pair and the right record its entry, so linking 3 with
    // 12 adds 12 under the value 3.
    void LinkRecords(uint32_t* recIDs) override { mIndex->AddPair(ULong(recIDs[0]), recIDs[1]); }
    // Overriding these names hides the base overloads with other parameters, so the using
    // declarations bring them back; the test needs them for calls such as LinkRecords(3, 12).
    void UnlinkRecords(uint32_t* recIDs) override { mIndex->DeletePair(ULong(recIDs[0]), recIDs[1]); }
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecords;
    uint32_t CountLinkedFrom1ToMany(uint32_t recID) const override { return get_MatchedCount(recID, mIndex); }
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const override
    {
        return FindMatchedAsArraySet(recID, mIndex);
    }
    void DeleteLinked_LeftTable(uint32_t recID) override { DeleteLinked_LeftTable_1To1(recID, mIndex); }
    // The answer rests on the number of pairs: under Restrict, the two partners of record 3 lead
    // to a refusal.
    bool IsDeletionAllowedFromLeftTable(uint32_t recID) const override
    {
        return !RestrictRefuses(get_LeftTable(), get_MatchedCount(recID, mIndex));
    }

    // The operations from here down are not expected to be reached in this test, and each passes
    // its own name to UnexpectedCall. Those with a result have no return statement, so they rely
    // on that call not coming back.
    bool get_IsLinked(uint32_t*) const override { UnexpectedCall("LeftIndexLink::get_IsLinked"); }
    void UnlinkRecords(uint32_t, smart_ptr<const I_Table>, ERecursionDirection) override
    {
        UnexpectedCall("LeftIndexLink::UnlinkRecords");
    }
    void DeleteAllLinkedRecords(smart_ptr<const I_Table>, bool, ERecursionDirection) override
    {
        UnexpectedCall("LeftIndexLink::DeleteAllLinkedRecords");
    }
    uint32_t CountLinkedFromManyTo1(uint32_t) const override
    {
        UnexpectedCall("LeftIndexLink::CountLinkedFromManyTo1");
    }
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t) const override
    {
        UnexpectedCall("LeftIndexLink::FindLinkedFromManyTo1");
    }
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override
    {
        UnexpectedCall("LeftIndexLink::FindAllLinkedInManyTable");
    }
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override { UnexpectedCall("LeftIndexLink::FindAllLinkedIn1Table"); }
    void DeleteLinked_RightTable(uint32_t) override { UnexpectedCall("LeftIndexLink::DeleteLinked_RightTable"); }
    bool IsDeletionAllowedFromRightTable(uint32_t) const override
    {
        UnexpectedCall("LeftIndexLink::IsDeletionAllowedFromRightTable");
    }

private:
    smart_ptr<I_Index> mIndex;
};

using BinaryLinkIndexSideTest = BinaryLinkFixture;

TEST_F(BinaryLinkIndexSideTest, TheRulesOfASideKeptInAnIndexReadAndUnlinkItsPairs)
{
    struct Case
    {
        const char* what;
        EOnDeletion rule;
        Failure failure;
        const char* deletedRight;
        const char* linkedAfter;
    };
    const Case cases[] = {
        {"Cascade", kOnDelete_Cascade, {}, "{7,12}", "null"},
        {"Restrict", kOnDelete_Restrict, {0x81521, "link", {"Holds"}}, "{}", "{7,12}"},
        {"SetNull", kOnDelete_SetNull, {}, "{}", "null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Google Test has already run SetUp once, so that state is torn down first and every case
        // starts with fresh tables.
        TearDown();
        SetUp();
        // Takes the place of the fixture's own table, which has no record 12 to link.
        mRight = AddTable(u"Phones", 2, 20);
        const smart_ptr<LeftIndexLink> link(new LeftIndexLink(mDatabase, mLeft.get(), mRight.get(), c.rule));
        link->LinkRecords(3, 12);
        link->LinkRecords(3, 7);
        link->LinkRecords(4, 8);
        EXPECT_EQ(c.failure, FailureOf([&] { mLeft->DeleteRecord(3); }));
        std::string deleted = "{";
        for (uint32_t id : mRight->get_Deleted())
            deleted += (deleted.size() > 1 ? "," : "") + std::to_string(id);
        EXPECT_EQ(c.deletedRight, deleted + "}");
        EXPECT_EQ(c.linkedAfter, Members(link->FindLinkedFrom1ToMany(3)));
        // No rule applied to record 3 may touch the pair of record 4.
        EXPECT_EQ("{8}", Members(link->FindLinkedFrom1ToMany(4)));
    }
}

} // namespace
} // namespace test
} // namespace qmx
