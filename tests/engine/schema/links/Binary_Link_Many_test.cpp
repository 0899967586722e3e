// The binary links with a many side (one-to-many, many-to-one, many-to-many) over
// disk volumes and tables that apply their links on deletion: the files of each kind,
// linking with its power checks, the side searches, unlinking, the ON DELETE rules,
// exclusive partners, closing and reopening, iterators and the format-25 conversion.
#include "engine/schema/links/Binary_Link_Many.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/diagnostics/Statistics.h"
#include "engine/index/IndexFactory.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "tests/engine/schema/links/BinaryLinkTestKit.h"
#include "tests/support/RecordingTextStream.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace test
{
namespace
{

using Table = smart_ptr<const I_Table>;

// The letters give the left side and then the right: in k1M a left record may have many right
// ones, in kM1 many left records may share a right one, and in kMM neither side is limited to one
// partner.
enum class Kind
{
    k1M,
    kM1,
    kMM
};

const char* NameOf(Kind kind)
{
    return kind == Kind::k1M ? "1:M" : kind == Kind::kM1 ? "M:1" : "M:M";
}

// No record: a null answer or an empty set, which every caller treats alike.
bool NoRecord(const smart_ptr<BitSet>& set)
{
    return !set || set->get_Count() == 0;
}

// Keeps the order of the vector, so a comparison with this text also checks the order in which the
// ids are held.
std::string Listed(const std::vector<uint32_t>& ids)
{
    std::string text = "{";
    for (uint32_t id : ids)
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

// Keeps hold of the links the tests make, so that TearDown can close them before the base fixture
// is torn down. Tests that loop over cases call TearDown and SetUp themselves to get a fresh start
// each round.
class BinaryLinkManyTest : public BinaryLinkFixture
{
protected:
    void TearDown() override
    {
        // Some tests have already closed their link by now, so Close has to bear a second call.
        for (const smart_ptr<Binary_Link_Imp>& link : mManyLinks)
            link->Close();
        mManyLinks.clear();
        BinaryLinkFixture::TearDown();
    }

    // Only builds the link object and notes it for TearDown. The caller decides how it gets its
    // files: Create for new ones, Open for stored ones or Convert_25_26 for an old layout. A null
    // right table stands for mRight.
    smart_ptr<Binary_Link_Imp> NewManyLink(Kind kind, EOnDeletion rule = kOnDelete_SetNull,
                                           LinkRuleTable* right = nullptr)
    {
        const smart_ptr<I_Table> left(mLeft.get());
        const smart_ptr<I_Table> other(right ? right : mRight.get());
        const String name(u"Owns");
        smart_ptr<Binary_Link_Imp> link;
        // The two numbers after the tables describe the left and then the right side: 1 for a One
        // side, 0 for a Many side.
        if (kind == Kind::k1M)
            link = new Binary_Link_1M(mDatabase, kLinkID, name, left, other, 1, 0, rule, kStorage_Default, false);
        else if (kind == Kind::kM1)
            link = new Binary_Link_M1(mDatabase, kLinkID, name, left, other, 0, 1, rule, kStorage_Default, false);
        else
            link = new Binary_Link_MM(mDatabase, kLinkID, name, left, other, 0, 0, rule, kStorage_Default, false);
        mManyLinks.push_back(link);
        return link;
    }

    smart_ptr<Binary_Link_Imp> MakeManyLink(Kind kind, EOnDeletion rule = kOnDelete_SetNull)
    {
        const smart_ptr<Binary_Link_Imp> link = NewManyLink(kind, rule);
        link->Create();
        return link;
    }

    static bool IsLinked(const Binary_Link_Imp& link, uint32_t left, uint32_t right)
    {
        uint32_t pair[2] = {left, right};
        return link.get_IsLinked(pair);
    }

    // The pairs of an iterator: "value:record" in its order.
    static std::string Walk(const smart_ptr<I_IndexIterator>& walk)
    {
        if (!walk)
            return "none";
        std::string text;
        const smart_ptr<I_Value> value = walk->get_BaseValue();
        // Record numbers start at 1, so 0 can mark the end of the pairs.
        for (uint32_t record = walk->FirstPair(); record != 0; record = walk->NextPair(nullptr))
        {
            walk->get_Value(*value);
            text += (text.empty() ? "" : " ") + std::to_string(value->get_ULong()) + ":" + std::to_string(record);
        }
        return text;
    }

    std::vector<smart_ptr<Binary_Link_Imp>> mManyLinks;
};

TEST_F(BinaryLinkManyTest, EachKindKeepsItsSidesInAnIndexOrAColumn)
{
    // Roles 0 and 1 are the left and right index, 2 and 3 the left and right column. A side whose
    // records have at most one partner gets a column, the other an index: in 1:M a right record
    // has one left partner, hence roles 0 and 3.
    const struct
    {
        Kind kind;
        uint16_t leftRole;
        uint16_t rightRole;
    } cases[] = {{Kind::k1M, 0, 3}, {Kind::kM1, 2, 1}, {Kind::kMM, 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NameOf(c.kind));
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(c.kind);
        link->LinkRecords(3, 7);
        EXPECT_GT(link->get_SizeOfLink(), 0u);
        link->Close();
        for (uint16_t role = 0; role <= 3; ++role)
            EXPECT_EQ(role == c.leftRole || role == c.rightRole, ExistsIn(1, LinkFile(role))) << role;
        // The column of a One side holds the partner at the record's cell.
        if (c.kind == Kind::k1M)
        {
            // Right record 7 has its cell at byte (7 - 1) * 4 = 24, which holds left record 3.
            EXPECT_EQ(3u, StoredCell(1, LinkFile(3), 24));
        }
        if (c.kind == Kind::kM1)
        {
            // Left record 3 has its cell at byte (3 - 1) * 4 = 8, which holds right record 7.
            EXPECT_EQ(7u, StoredCell(1, LinkFile(2), 8));
        }
    }
}

TEST_F(BinaryLinkManyTest, LinkingKeepsHowManyPartnersEachSideMayHave)
{
    // In 1:M right record 7 already belongs to 3, so (4, 7) fails and the message names 7. In M:1
    // left record 3 already has 7, so (3, 8) fails and names 3. In M:M both sides may take further
    // partners; there it is the repeated pair that fails, with a code of its own and both numbers.
    const struct
    {
        Kind kind;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        std::pair<uint32_t, uint32_t> refused;
        Failure failure;
        std::string fromLeft3; // FindLinkedFrom1ToMany (3)
        std::string fromRight7; // FindLinkedFromManyTo1 (7)
        // The kinds with a column count two links, so the refused attempt adds nothing; M:M leaves
        // the counter at 0 even with three pairs.
        int64_t linkCounter;
    } cases[] = {
        {Kind::k1M, {{3, 7}, {3, 8}}, {4, 7}, {0x81519, "link", {"Owns", "7"}}, "{7,8}", "{3}", 2},
        {Kind::kM1, {{3, 7}, {4, 7}}, {3, 8}, {0x81519, "link", {"Owns", "3"}}, "{7}", "{3,4}", 2},
        {Kind::kMM, {{3, 7}, {3, 8}, {4, 7}}, {3, 7}, {0x81518, "link", {"Owns", "3", "7"}}, "{7,8}", "{3,4}", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NameOf(c.kind));
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(c.kind);
        for (const auto& [left, right] : c.pairs)
            link->LinkRecords(left, right);
        EXPECT_EQ(c.failure, FailureOf([&] { link->LinkRecords(c.refused.first, c.refused.second); }));
        EXPECT_EQ(c.fromLeft3, Members(link->FindLinkedFrom1ToMany(3)));
        EXPECT_EQ(c.fromRight7, Members(link->FindLinkedFromManyTo1(7)));
        EXPECT_EQ(c.kind == Kind::kM1 ? 1u : 2u, link->CountLinkedFrom1ToMany(3));
        EXPECT_EQ("null", Members(link->FindLinkedFrom1ToMany(5)));
        EXPECT_EQ(0u, link->CountLinkedFromManyTo1(9));
        EXPECT_EQ(c.linkCounter, link->get_Statistics()->Get(Link_Statistics::kLinkRecords));
        // The table searches of the link go through the same sides.
        EXPECT_EQ(c.fromRight7, Members(link->FindLinked(7, Table(mRight.get()), Table(mLeft.get()), kToChild)));
        EXPECT_FALSE(IsLinked(*link, 4, 8));
        EXPECT_FALSE(IsLinked(*link, 0, 7));
        // A record that does not exist fails before any link check, the left one first.
        EXPECT_EQ((Failure{0x70504, "table", {"11", "Persons"}}), FailureOf([&] { link->LinkRecords(11, 12); }));
        EXPECT_EQ((Failure{0x70504, "table", {"12", "Phones"}}), FailureOf([&] { link->LinkRecords(3, 12); }));
    }
}

TEST_F(BinaryLinkManyTest, AllLinkedRecordsOfEachSide)
{
    for (Kind kind : {Kind::k1M, Kind::kM1, Kind::kMM})
    {
        SCOPED_TRACE(NameOf(kind));
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(kind);
        link->LinkRecords(3, 7);
        // The second pair shares the record of the One side: (4, 7) for M:1, otherwise (3, 8). For
        // M:1, linking 3 with 8 as well would be refused.
        link->LinkRecords(kind == Kind::kM1 ? 4 : 3, kind == Kind::kM1 ? 7 : 8);
        // The method names go by side and not by kind: ManyTable means the right table and 1Table
        // the left one, even for M:1, where the right side is the One side.
        EXPECT_EQ(kind == Kind::kM1 ? "{7}" : "{7,8}", Members(link->FindAllLinkedInManyTable()));
        EXPECT_EQ(kind == Kind::kM1 ? "{3,4}" : "{3}", Members(link->FindAllLinkedIn1Table()));
    }
}

TEST_F(BinaryLinkManyTest, UnlinkingRemovesThePairFromBothFiles)
{
    for (Kind kind : {Kind::k1M, Kind::kM1, Kind::kMM})
    {
        SCOPED_TRACE(NameOf(kind));
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(kind);
        const bool many1 = kind == Kind::kM1;
        link->LinkRecords(3, 7);
        link->LinkRecords(many1 ? 4 : 3, many1 ? 7 : 8);
        EXPECT_EQ((Failure{0x81517, "link", {"Owns", "5", "7"}}), FailureOf([&] { link->UnlinkRecords(5, 7); }));
        // Every pair of one record, from its own side.
        if (many1)
            link->UnlinkRecords(7, Table(mRight.get()), kToChild);
        else
            link->UnlinkRecords(3, Table(mLeft.get()), kToChild);
        EXPECT_EQ("null", Members(link->FindLinkedFrom1ToMany(3)));
        EXPECT_EQ("null", Members(link->FindLinkedFromManyTo1(7)));
        EXPECT_EQ("null", Members(link->FindLinkedFromManyTo1(8)));
        EXPECT_TRUE(NoRecord(link->FindAllLinkedInManyTable()));
        // A record without pairs is no error; the kinds with a column count it.
        link->UnlinkRecords(9, Table(mLeft.get()), kToChild);
        // The total covers the unlinking done so far in the round, so a further call above may
        // change the expected 4.
        EXPECT_EQ(kind == Kind::kMM ? 0 : 4, link->get_Statistics()->Get(Link_Statistics::kUnlinkRecords));
        // A table on neither side of the link is refused by name, while a null table is reported
        // as an internal error.
        EXPECT_EQ((Failure{0x81505, "link", {"Cars", "Owns"}}),
                  FailureOf([&] { link->UnlinkRecords(1, Table(mOther.get()), kToChild); }));
        EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::UnlinkRecords"}}),
                  FailureOf([&] { link->UnlinkRecords(1, Table(), kToChild); }));
        // The cells are free again.
        link->LinkRecords(4, 8);
        // With a column, these links succeed only if the old partners were cleared: in 1:M those
        // in the cells of right records 7 and 8, in M:1 those of left records 3 and 4. A leftover
        // partner would be refused as already linked.
        link->LinkRecords(many1 ? 3 : 4, many1 ? 8 : 7);
    }
}

TEST_F(BinaryLinkManyTest, DeletingALinkedRecordAppliesTheRule)
{
    // The owner matters under Restrict. With no owner, deleting left record 3 from an M:M link is
    // refused; when the right side owns the link, the deletion goes ahead and takes the pairs with
    // it, but leaves right records 7 and 8 alone.
    const struct
    {
        const char* what;
        Kind kind;
        EOnDeletion rule;
        char owner;
        char deleteOn;
        Failure failure;
        std::string deletedLeft;
        std::string deletedRight;
    } cases[] = {
        {"1:M cascade from the owner", Kind::k1M, kOnDelete_Cascade, 'L', 'L', {}, "{3}", "{7,8}"},
        {"M:1 cascade from the owner", Kind::kM1, kOnDelete_Cascade, 'R', 'R', {}, "{3,4}", "{7}"},
        {"1:M restrict", Kind::k1M, kOnDelete_Restrict, 'L', 'L', {0x81521, "link", {"Owns"}}, "{}", "{}"},
        {"M:M restrict without owner", Kind::kMM, kOnDelete_Restrict, '-', 'L', {0x81521, "link", {"Owns"}}, "{}",
         "{}"},
        {"M:M restrict, the other side owns", Kind::kMM, kOnDelete_Restrict, 'R', 'L', {}, "{3}", "{}"},
        {"M:M set null", Kind::kMM, kOnDelete_SetNull, 'L', 'L', {}, "{3}", "{}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(c.kind, c.rule);
        link->put_Owner(c.owner == 'L'   ? smart_ptr<I_Table>(mLeft)
                        : c.owner == 'R' ? smart_ptr<I_Table>(mRight)
                                         : nullptr);
        link->LinkRecords(3, 7);
        // The One side gets two partners, so that a cascade has more than one record to delete: 7
        // is shared by 3 and 4 in M:1, otherwise 3 has 7 and 8.
        if (c.kind == Kind::kM1)
            link->LinkRecords(4, 7);
        else
            link->LinkRecords(3, 8);
        LinkRuleTable& table = c.deleteOn == 'L' ? *mLeft : *mRight;
        const uint32_t recID = c.deleteOn == 'L' ? 3 : 7;
        // The question is put before the deletion, while the pairs are still there, and its answer
        // has to agree with what DeleteRecord then does.
        EXPECT_EQ(c.failure.code == 0, link->IsDeletionAllowedFor(Table(&table), recID, kToChild));
        EXPECT_EQ(c.failure, FailureOf([&] { table.DeleteRecord(recID); }));
        EXPECT_EQ(c.deletedLeft, Listed(mLeft->get_Deleted()));
        EXPECT_EQ(c.deletedRight, Listed(mRight->get_Deleted()));
        // A refused deletion keeps the pairs, one that went ahead removed them all.
        EXPECT_EQ(c.failure.code != 0, IsLinked(*link, 3, 7));
        if (c.failure.code == 0)
        {
            EXPECT_TRUE(NoRecord(link->FindAllLinkedIn1Table()));
        }
    }
    // An unlinked record of a many-to-many link under Restrict may go.
    TearDown();
    SetUp();
    const smart_ptr<Binary_Link_Imp> link = MakeManyLink(Kind::kMM, kOnDelete_Restrict);
    link->put_Owner(nullptr);
    link->LinkRecords(3, 7);
    mLeft->DeleteRecord(5);
    EXPECT_EQ("{5}", Listed(mLeft->get_Deleted()));
}

TEST_F(BinaryLinkManyTest, ExclusivePartnersOfAManyToManyLink)
{
    // Right record 5 has left record 1 alone, but 6 is shared by 1 and 2. So 5 is an exclusive
    // partner of 1, while 2 has none and the search answers null.
    const smart_ptr<Binary_Link_Imp> link = MakeManyLink(Kind::kMM);
    link->LinkRecords(1, 5);
    link->LinkRecords(1, 6);
    link->LinkRecords(2, 6);
    const Table left(mLeft.get());
    const Table right(mRight.get());
    EXPECT_EQ("{5}", Members(link->FindExclusivelyLinked(1, left, right, kToChild)));
    EXPECT_EQ("null", Members(link->FindExclusivelyLinked(2, left, right, kToChild)));
    // The other way round: left record 1 is linked with 6 too, so it is no exclusive
    // partner of 5; left record 2 is linked with 6 alone.
    EXPECT_EQ("null", Members(link->FindExclusivelyLinked(5, right, left, kToChild)));
    EXPECT_EQ("{2}", Members(link->FindExclusivelyLinked(6, right, left, kToChild)));
    EXPECT_EQ((Failure{0x81505, "link", {"Phones", "Owns"}}),
              FailureOf([&] { link->FindExclusivelyLinked(5, right, right, kToChild); }));
    EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::FindExclusivelyLinked"}}),
              FailureOf([&] { link->FindExclusivelyLinked(5, right, Table(), kToChild); }));
    // Many-to-many refuses Cascade.
    EXPECT_EQ(0x99513u, FailureOf([&] { link->put_OnDelete(kOnDelete_Cascade); }).code);
}

TEST_F(BinaryLinkManyTest, DeletingEverythingFollowsTheRuleAndEmptiesTheLink)
{
    const smart_ptr<Binary_Link_Imp> link = MakeManyLink(Kind::k1M, kOnDelete_Cascade);
    link->put_Owner(smart_ptr<I_Table>(mRight));
    link->LinkRecords(3, 7);
    link->LinkRecords(3, 8);
    link->LinkRecords(4, 9);
    link->DeleteAllLinkedRecords(Table(mRight.get()), false, kToChild);
    // Left record 3 is reached through both 7 and 8, but is deleted once.
    EXPECT_EQ("{3,4}", Listed(mLeft->get_Deleted()));
    EXPECT_TRUE(NoRecord(link->FindAllLinkedInManyTable()));
    // Right record 7 can take a new partner only because the call above removed its old one.
    link->LinkRecords(5, 7);
    // Set null deletes no record.
    link->put_OnDelete(kOnDelete_SetNull);
    link->DeleteAllLinkedRecords(Table(mLeft.get()), false, kToChild);
    EXPECT_EQ("{}", Listed(mRight->get_Deleted()));
    EXPECT_FALSE(IsLinked(*link, 5, 7));
    EXPECT_EQ((Failure{0x81505, "link", {"Cars", "Owns"}}),
              FailureOf([&] { link->DeleteAllLinkedRecords(Table(mOther.get()), false, kToChild); }));
}

TEST_F(BinaryLinkManyTest, PairsLastFromCloseToOpenAndThrowOutEmptiesTheLink)
{
    for (Kind kind : {Kind::k1M, Kind::kM1, Kind::kMM})
    {
        SCOPED_TRACE(NameOf(kind));
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(kind);
        link->LinkRecords(3, 7);
        link->Close();
        // A link read from the schema makes its files on Open.
        const smart_ptr<Binary_Link_Imp> reopened = NewManyLink(kind);
        // Open, unlike Create, has to find the pair that the first link object left in the files
        // when it closed.
        reopened->Open();
        EXPECT_TRUE(IsLinked(*reopened, 3, 7));
        reopened->Close();
        reopened->ThrowOut();
        for (uint16_t role = 0; role <= 3; ++role)
            EXPECT_FALSE(ExistsIn(1, LinkFile(role)));
        // After ThrowOut the files are gone, so Create starts with empty ones and the old pair
        // must not come back.
        reopened->Create();
        EXPECT_FALSE(IsLinked(*reopened, 3, 7));
    }
}

TEST_F(BinaryLinkManyTest, IndexIteratorsKeyBothSidesAlike)
{
    // Each text reads as key:record. In 1:M both walks have the left record as key: the left table
    // gives its ten records under their own numbers, linked or not, and the right table gives 7
    // and 8 under their partner 3. M:1 mirrors this with the right record as key.
    const struct
    {
        Kind kind;
        std::string left;
        std::string right;
    } cases[] = {
        // 1:M keys by left records, M:1 by right records; M:M gives the right index
        // to the left table and the left index to the right one.
        {Kind::k1M, "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 10:10", "3:7 3:8"},
        {Kind::kM1, "7:3 8:4", "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 10:10"},
        {Kind::kMM, "7:3 8:4", "3:7 4:8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NameOf(c.kind));
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(c.kind);
        link->LinkRecords(3, 7);
        // Only 1:M links 3 twice; in M:1 left record 3 may have no second partner, so 4 is linked
        // with 8.
        link->LinkRecords(c.kind == Kind::k1M ? 3 : 4, 8);
        EXPECT_EQ(c.left, Walk(link->get_IndexIterator(Table(mLeft.get()), 1)));
        EXPECT_EQ(c.right, Walk(link->get_IndexIterator(Table(mRight.get()), 0)));
    }
}

TEST_F(BinaryLinkManyTest, AnOldIndexOfTheColumnSideIsConverted)
{
    const struct
    {
        Kind kind;
        uint16_t oldRole;
        const char* oldName;
        // The key is the record on the column side and the entry its partner: in 1:M right records
        // 7 and 8 both lead to left record 3.
        std::vector<std::pair<uint32_t, uint32_t>> oldPairs;
    } cases[] = {
        {Kind::k1M, 1, "binary_link_right_0", {{7, 3}, {8, 3}}},
        {Kind::kM1, 0, "binary_link_left_0", {{3, 7}, {4, 8}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NameOf(c.kind));
        TearDown();
        SetUp();
        // Builds the old layout by hand. A unique index fits, since each record of this side has
        // at most one partner and so appears as a key once.
        const smart_ptr<I_Index> old =
            CreateIndex(kIndexKind_Unique, smart_ptr<I_Value>(CreateValueULong()),
                        mStorage->volumes[1]->MakeEmbeddedFile(LinkFile(c.oldRole)), String(c.oldName), nullptr,
                        nullptr);
        old->Create();
        for (const auto& [key, record] : c.oldPairs)
        {
            smart_ptr<I_Value> value(CreateValueULong());
            value->put_ULong(key);
            old->AddPair(smart_ptr<const I_Value>(value), record);
        }
        // The index is closed before the link object is made, so the conversion works on a
        // finished file.
        old->Close();
        const smart_ptr<Binary_Link_Imp> link = NewManyLink(c.kind);
        link->Convert_25_26();
        link->Close();
        EXPECT_FALSE(ExistsIn(1, LinkFile(c.oldRole)));
        if (c.kind == Kind::k1M)
        {
            EXPECT_EQ(3u, StoredCell(1, LinkFile(3), 24));
            // Right record 8 has its cell at (8 - 1) * 4 = 28, next to that of 7 at 24, and both
            // hold the shared partner 3.
            EXPECT_EQ(3u, StoredCell(1, LinkFile(3), 28));
        }
        else
        {
            EXPECT_EQ(7u, StoredCell(1, LinkFile(2), 8));
            // Left record 4 has its cell at (4 - 1) * 4 = 12 and keeps its own partner, 8.
            EXPECT_EQ(8u, StoredCell(1, LinkFile(2), 12));
        }
    }
}

TEST_F(BinaryLinkManyTest, DiagnoseReportsTheIndexes)
{
    for (Kind kind : {Kind::k1M, Kind::kM1, Kind::kMM})
    {
        SCOPED_TRACE(NameOf(kind));
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_Imp> link = MakeManyLink(kind);
        link->LinkRecords(3, 7);
        const smart_ptr<RecordingTextStream> report(new RecordingTextStream());
        EXPECT_TRUE(link->Diagnose(smart_ptr<I_OStream>(report), kVerbose_Low));
        // Only this passage is looked for, so whatever else the report holds does not matter.
        EXPECT_NE(std::string::npos, report->get_Text().find("All right!  ( BinaryLink: Owns )"));
        EXPECT_NE(nullptr, link->QueryInterface(IID_I_Link2));
    }
}

} // namespace
} // namespace test
} // namespace qmx
