/*
 * Checks the link's behaviour through its public calls against real volume files, the tables'
 * deletion records and a recorded schema. NewLink gives a link that is only constructed, MakeLink
 * one that is also created, and a test picks NewLink when it opens the link itself or expects
 * construction or creation to fail. Pairs are stored twice, as a cell on the left side and a
 * mirrored cell on the right, so many tests look from both sides. FailureOf turns a thrown error
 * into a value that can be compared, and Members and Listed turn sets and lists into text. Tests
 * that run a table of cases over changing data rebuild the world with TearDown and SetUp for every
 * row.
 */
#include "engine/schema/links/Binary_Link_11.h"

#include <string>
#include <vector>

#include "base/io/File_RAM.h"
#include "base/sets/Range.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/index/I_Index.h"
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

// Adds two shorthands to the fixture. The world itself, and the closing of the links registered in
// mLinks, stay with the base class.
class BinaryLink11Test : public BinaryLinkFixture
{
protected:
    // Order counts here: the left record goes first in the pair, so (3, 7) and (7, 3) are
    // different questions when the two sides are different tables.
    static bool IsLinked(const Binary_Link_11& link, uint32_t left, uint32_t right)
    {
        uint32_t pair[2] = {left, right};
        return link.get_IsLinked(pair);
    }

    // Reads one running total of the link's own statistics. A counter starts at 0 for a new link
    // object, so a test can compare it with the number of calls that succeeded.
    static int64_t Counter(const Binary_Link_11& link, uint32_t index) { return link.get_Statistics()->Get(index); }
};

// Follows one pair down to the bytes. A record's cell starts at (record - 1) * 4, so left record 3
// has its cell at 8 and right record 7 has its cell at 24.
TEST_F(BinaryLink11Test, TheColumnsOfADiskLinkAreEmbeddedFilesOfTheDataVolume)
{
    // The default storage type follows the database, whose files here are on disk. The link is
    // closed before the helpers open the same files on their own.
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->LinkRecords(3, 7);
    link->Close();

    // The name is built from the role in the top 16 bits, then 4, then the link ID in the low 32
    // bits: role 2 and ID 7 give 0x0002000400000007. A change to this layout would make existing
    // columns impossible to find.
    EXPECT_EQ(0x0002000400000007u, LinkFile(2));
    EXPECT_TRUE(ExistsIn(1, 0x0002000400000007));
    EXPECT_TRUE(ExistsIn(1, 0x0003000400000007));
    EXPECT_FALSE(ExistsIn(4, 0x0002000400000007));
    // The left cell of 3 holds 7 and the right cell of 7 holds 3, little-endian in a
    // little-endian volume.
    EXPECT_EQ(7u, StoredCell(1, LinkFile(2), 8));
    EXPECT_EQ(3u, StoredCell(1, LinkFile(3), 24));
    const std::string right = ReadStored(mStorage->volumes[1], LinkFile(3));
    // The file must reach the end of cell 7, which is 24 + 4 = 28 bytes. Stopping here on a
    // shorter file keeps the substr calls below within the string.
    ASSERT_GE(right.size(), 28u);
    EXPECT_EQ("03 00 00 00", Hex(right.substr(24, 4)));
    // The six cells before it, for right records 1 to 6, are filled with zeros, and a zero cell
    // means that the record has no partner.
    EXPECT_EQ(std::string(24, '\0'), right.substr(0, 24));
}

// A temporary link or a temporary table sends the columns to volume 4, even when the link asks for
// disk. Otherwise the link's own storage type decides, and the default type falls back to that of
// the database.
TEST_F(BinaryLink11Test, PlacementFollowsTheStorageTypeAndTheTemporaryFlag)
{
    struct Case
    {
        const char* what;
        EStorageType linkStorage;
        EStorageType databaseStorage;
        bool temporaryLink;
        // Applies to the right table alone, which is enough to make the whole link temporary.
        bool temporaryTable;
        // False takes the volumes away before the link is made, which proves that a memory link
        // does not touch them.
        bool withVolumes;
        int slot; // where the files are: 1, 4, or 0 for memory
    };
    const Case cases[] = {
        {"disk", kStorage_Default, kStorage_Disk, false, false, true, 1},
        {"temporary link", kStorage_Default, kStorage_Disk, true, false, true, 4},
        {"temporary table", kStorage_Disk, kStorage_Disk, false, true, true, 4},
        // Without volumes a try to use one would fail with 0x53000.
        {"RAM link", kStorage_RAM, kStorage_Disk, false, false, false, 0},
        {"default link in a RAM database", kStorage_Default, kStorage_RAM, false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so a row first tears that world down. SetUp
        // then raises mRound and takes new file names, so columns left by the previous row cannot
        // satisfy the checks of this one.
        TearDown();
        SetUp();
        // The storage type, the volumes and the table's temporary flag are put in place before
        // MakeLink, because creating the link is what places its columns.
        mStorage->storageType = c.databaseStorage;
        if (!c.withVolumes)
            for (smart_ptr<I_Volume>& volume : mStorage->volumes)
                if (volume)
                {
                    // Closed before it is dropped, since TearDown skips empty slots and would no
                    // longer close it.
                    volume->Close();
                    volume = nullptr;
                }
        mRight->put_IsTemporary(c.temporaryTable);
        const smart_ptr<Binary_Link_11> link = MakeLink(kOnDelete_SetNull, c.linkStorage, c.temporaryLink);
        EXPECT_EQ(c.temporaryLink || c.temporaryTable, link->get_IsTemporary());
        link->LinkRecords(3, 7);
        EXPECT_EQ("{7}", Members(link->FindLinkedFrom1ToMany(3)));
        // Rows for memory links have no volumes left, and ExistsIn would go through a null volume,
        // so the file checks are limited to the other rows.
        if (c.slot != 0)
        {
            EXPECT_TRUE(ExistsIn(c.slot, LinkFile(2)));
            EXPECT_TRUE(ExistsIn(c.slot, LinkFile(3)));
            // The left column must also be absent from the other volume: a row with slot 4 looks
            // in volume 1, and a row with slot 1 looks in volume 4.
            EXPECT_FALSE(ExistsIn(c.slot == 1 ? 4 : 1, LinkFile(2)));
        }
    }
}

// NewLink is used because the constructor succeeds without a volume; the failure comes from
// Create, which has to run inside FailureOf to be caught.
TEST_F(BinaryLink11Test, WithoutAVolumeNoColumnCanBeMade)
{
    mStorage->volumes[1]->Close();
    mStorage->volumes[1] = nullptr;
    const smart_ptr<Binary_Link_11> link = NewLink();
    EXPECT_EQ((Failure{0x53000, "insufficient", {}}), FailureOf([&] { link->Create(); }));
}

// Covers the difference between the two kinds of search: a search from one record without a
// partner gives a null set, while the searches over a whole side give an empty set when nothing is
// linked.
TEST_F(BinaryLink11Test, LinkingWritesOneCellOnEachSideAndTheSearchesReadThem)
{
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->LinkRecords(3, 7);

    EXPECT_TRUE(IsLinked(*link, 3, 7));
    // With the same numbers swapped the left cell of 7 is read, and that one holds no partner.
    EXPECT_FALSE(IsLinked(*link, 7, 3));
    EXPECT_EQ("{7}", Members(link->FindLinkedFrom1ToMany(3)));
    EXPECT_EQ("{3}", Members(link->FindLinkedFromManyTo1(7)));
    EXPECT_EQ(1u, link->CountLinkedFrom1ToMany(3));
    EXPECT_EQ(1u, link->CountLinkedFromManyTo1(7));
    EXPECT_EQ(0u, link->CountLinkedFrom1ToMany(4));
    EXPECT_EQ("null", Members(link->FindLinkedFrom1ToMany(4)));
    // Records past the end of the column files were never linked.
    EXPECT_EQ(0u, link->CountLinkedFrom1ToMany(9));
    EXPECT_EQ("null", Members(link->FindLinkedFromManyTo1(10)));
    // One successful LinkRecords so far, and none of the searches above has changed the count.
    EXPECT_EQ(1, Counter(*link, Link_Statistics::kLinkRecords));

    // The second pair has the smaller right record on purpose: 7 was linked before 2, yet the
    // result lists 2 first, so the set is ordered by record and not by time of linking.
    link->LinkRecords(5, 2);
    EXPECT_EQ("{2,7}", Members(link->FindAllLinkedInManyTable()));
    EXPECT_EQ("{3,5}", Members(link->FindAllLinkedIn1Table()));
    // Through the table-oriented searches of the base.
    EXPECT_EQ("{3}", Members(link->FindLinked(7, Table(mRight), Table(mLeft), kToChild)));
    // The table passed first tells which side the record is on. Record 5 is looked up on the left
    // and gives its right partner 2.
    EXPECT_EQ("{2}", Members(link->FindExclusivelyLinked(5, Table(mLeft), Table(mRight), kToParent)));
    EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::FindExclusivelyLinked"}}),
              FailureOf([&] { link->FindExclusivelyLinked(5, Table(mLeft), nullptr, kToChild); }));
}

// A refused call must leave both cells and the counters as they were. All rows share one link
// holding (3, 7), so a row that changed something would also upset the rows after it.
TEST_F(BinaryLink11Test, RefusedLinksAndUnlinksWriteNoCell)
{
    struct Case
    {
        const char* what;
        std::function<void(Binary_Link_11&)> call;
        Failure failure;
    };
    // The code tells the reason for refusing. (3, 8) fails because left record 3 is taken and
    // names 3; (4, 7) fails because right record 7 is taken and names 7; repeating (3, 7) has a
    // code of its own and names both records. Unlinking a pair that does not exist gives one code,
    // whether one of the records has another partner or neither has one.
    const std::vector<Case> cases = {
        {"(3, 8)", [](Binary_Link_11& l) { l.LinkRecords(3, 8); }, {0x81519, "link", {"Owns", "3"}}},
        {"(4, 7)", [](Binary_Link_11& l) { l.LinkRecords(4, 7); }, {0x81519, "link", {"Owns", "7"}}},
        {"(3, 7)", [](Binary_Link_11& l) { l.LinkRecords(3, 7); }, {0x81518, "link", {"Owns", "3", "7"}}},
        // The record checks come before the link checks.
        {"(3, 11)", [](Binary_Link_11& l) { l.LinkRecords(3, 11); }, {0x70504, "table", {"11", "Phones"}}},
        {"(0, 7)", [](Binary_Link_11& l) { l.LinkRecords(0, 7); }, {0x70504, "table", {"0", "Persons"}}},
        {"unlink (4, 8)", [](Binary_Link_11& l) { l.UnlinkRecords(4, 8); }, {0x81517, "link", {"Owns", "4", "8"}}},
        {"unlink (3, 8)", [](Binary_Link_11& l) { l.UnlinkRecords(3, 8); }, {0x81517, "link", {"Owns", "3", "8"}}},
        // A record without a partner is unlinked as a pair with 0.
        {"unlink right 8",
         [this](Binary_Link_11& l) { l.UnlinkRecords(8, Table(mRight), kToChild); },
         {0x81517, "link", {"Owns", "0", "8"}}},
        {"unlink from Cars",
         [this](Binary_Link_11& l) { l.UnlinkRecords(3, Table(mOther), kToChild); },
         {0x81505, "link", {"Cars", "Owns"}}},
        {"unlink from null",
         [](Binary_Link_11& l) { l.UnlinkRecords(3, nullptr, kToChild); },
         {0x99513, "internal", {"Binary_Link::UnlinkRecords"}}},
    };
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->LinkRecords(3, 7);
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.failure, FailureOf([&] { c.call(*link); })) << c.what;
        // Both sides are read after each row, because a call that wrote one cell before refusing
        // would show up on one side only.
        EXPECT_EQ("{7}", Members(link->FindAllLinkedInManyTable())) << c.what;
        EXPECT_EQ("{3}", Members(link->FindAllLinkedIn1Table())) << c.what;
    }
    // Just the successful LinkRecords is counted; the refused calls above leave no trace in the
    // statistics.
    EXPECT_EQ(1, Counter(*link, Link_Statistics::kLinkRecords));
    EXPECT_EQ(0, Counter(*link, Link_Statistics::kUnlinkRecords));

    link->UnlinkRecords(3, 7);
    EXPECT_FALSE(IsLinked(*link, 3, 7));
    EXPECT_EQ("{}", Members(link->FindAllLinkedInManyTable()));
    // The pair is gone, so a second unlink is refused like that of a pair that was never made, and
    // the counter below stays at 1.
    EXPECT_EQ((Failure{0x81517, "link", {"Owns", "3", "7"}}), FailureOf([&] { link->UnlinkRecords(3, 7); }));
    EXPECT_EQ(1, Counter(*link, Link_Statistics::kUnlinkRecords));
}

// The caller names one record and its table, and the link reads that side's cell to find the other
// half: right 7 leads to left 3, left 5 leads to right 2. Both cells of the pair have to be
// cleared, so both sides must end up empty.
TEST_F(BinaryLink11Test, UnlinkingOneRecordFindsItsPartnerOnEitherSide)
{
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->LinkRecords(3, 7);
    link->LinkRecords(5, 2);
    link->UnlinkRecords(7, Table(mRight), kToParent);
    link->UnlinkRecords(5, Table(mLeft), kToChild);
    EXPECT_EQ("{}", Members(link->FindAllLinkedInManyTable()));
    EXPECT_EQ("{}", Members(link->FindAllLinkedIn1Table()));
    // A pair holding 0 is never linked.
    EXPECT_FALSE(IsLinked(*link, 0, 0));
}

// One row of the deletion test: the rule and owner, the record to delete and what has to come of
// it. The pair (3, 7) is the same in all rows.
struct RuleCase
{
    const char* what;
    EOnDeletion rule;
    char owner;    // 'L' left, 'R' right, '-' none
    char deleteOn; // 'L' deletes left record 3, 'R' right record 7
    // An empty Failure means that the deletion goes through, since FailureOf returns the default
    // value when nothing is thrown.
    Failure failure;
    // Kept apart from the failure because the two can disagree: Cascade without an owner answers
    // that the deletion is allowed, and the deletion then fails with 0x81506.
    bool allowed;            // IsDeletionAllowedFor before the deletion
    const char* deletedLeft; // records deleted from the tables after the call
    const char* deletedRight;
};

// Counterpart of Members for a plain vector. It keeps the order of the vector, so it also shows
// the order in which the deletions were recorded, and it gives "{}" for an empty one.
std::string Listed(const std::vector<uint32_t>& ids)
{
    std::string text = "{";
    for (uint32_t id : ids)
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

// The owner decides what a rule does. Restrict blocks the deletion of a linked record on the
// owner's side, or on the left when there is no owner, but lets the other side go. Cascade takes
// the partner along only from the owner's side: with owner left, deleting left 3 also deletes
// right 7, while deleting right 7 leaves left 3 alone. SetNull and Default drop the pair and keep
// the partner.
TEST_F(BinaryLink11Test, DeletingALinkedRecordAppliesTheRuleAndLeavesNoPairBehind)
{
    const RuleCase cases[] = {
        {"Restrict, owner left", kOnDelete_Restrict, 'L', 'L', {0x81521, "link", {"Owns"}}, false, "{}", "{}"},
        {"Restrict, owner right", kOnDelete_Restrict, 'R', 'L', {}, true, "{3}", "{}"},
        {"Restrict, no owner", kOnDelete_Restrict, '-', 'L', {0x81521, "link", {"Owns"}}, false, "{}", "{}"},
        {"Restrict, owner right, right record",
         kOnDelete_Restrict,
         'R',
         'R',
         {0x81521, "link", {"Owns"}},
         false,
         "{}",
         "{}"},
        {"Cascade, owner left", kOnDelete_Cascade, 'L', 'L', {}, true, "{3}", "{7}"},
        {"Cascade, owner right", kOnDelete_Cascade, 'R', 'L', {}, true, "{3}", "{}"},
        {"Cascade, owner left, right record", kOnDelete_Cascade, 'L', 'R', {}, true, "{}", "{7}"},
        {"Cascade, no owner", kOnDelete_Cascade, '-', 'L', {0x81506, "link", {}}, true, "{}", "{}"},
        {"SetNull, owner left", kOnDelete_SetNull, 'L', 'L', {}, true, "{3}", "{}"},
        {"SetNull, right record", kOnDelete_SetNull, 'L', 'R', {}, true, "{}", "{7}"},
        {"Default", kOnDelete_Default, 'L', 'L', {}, true, "{3}", "{}"},
    };
    for (const RuleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_11> link = MakeLink(c.rule);
        // Set explicitly in each row, null included, because a new link starts with the left table
        // as its owner.
        link->put_Owner(c.owner == 'L'   ? smart_ptr<I_Table>(mLeft)
                        : c.owner == 'R' ? smart_ptr<I_Table>(mRight)
                                         : nullptr);
        link->LinkRecords(3, 7);
        LinkRuleTable& table = c.deleteOn == 'L' ? *mLeft : *mRight;
        const uint32_t recID = c.deleteOn == 'L' ? 3 : 7;
        // Asked before the deletion, while the pair still exists. Afterwards the record would have
        // no partner and the answer could differ.
        EXPECT_EQ(c.allowed, link->IsDeletionAllowedFor(Table(&table), recID, kToChild));
        // The deletion starts at the table, which applies its links, so this also covers the way
        // from the table to the link and, for Cascade, on to the partner's table.
        EXPECT_EQ(c.failure, FailureOf([&] { table.DeleteRecord(recID); }));
        EXPECT_EQ(c.deletedLeft, Listed(mLeft->get_Deleted()));
        EXPECT_EQ(c.deletedRight, Listed(mRight->get_Deleted()));
        // A refused deletion keeps the pair; a deletion that went ahead removed it.
        EXPECT_EQ(c.failure.code != 0, IsLinked(*link, 3, 7));
    }
}

// No owner is set, so the left table owns the link: left record 3 is blocked while it has a
// partner, and right record 7 is free to go.
TEST_F(BinaryLink11Test, RestrictAllowsTheDeletionOnceTheRecordIsUnlinked)
{
    const smart_ptr<Binary_Link_11> link = MakeLink(kOnDelete_Restrict);
    link->LinkRecords(3, 7);
    EXPECT_FALSE(link->IsDeletionAllowedFromLeftTable(3));
    EXPECT_TRUE(link->IsDeletionAllowedFromRightTable(7));
    // A table outside the link has nothing here to protect, so the question is answered with true
    // and not with an error. DeleteLinkedRecords does throw for such a table.
    EXPECT_TRUE(link->IsDeletionAllowedFor(Table(mOther), 3, kToChild));
    link->UnlinkRecords(3, 7);
    EXPECT_TRUE(link->IsDeletionAllowedFromLeftTable(3));
    mLeft->DeleteRecord(3);
    EXPECT_EQ("{3}", Listed(mLeft->get_Deleted()));
}

// The link holds no pairs, so the refusals depend on the table argument alone. A null table is an
// internal error naming the check that failed, while a foreign table is a link error naming that
// table and the link.
TEST_F(BinaryLink11Test, DeletionEntriesRefuseTablesThatAreNotTheLinks)
{
    const smart_ptr<Binary_Link_11> link = MakeLink();
    EXPECT_EQ((Failure{0x99513, "internal", {"inTable == NULL"}}),
              FailureOf([&] { link->DeleteLinkedRecords(3, nullptr, true, kToChild); }));
    EXPECT_EQ((Failure{0x81505, "link", {"Cars", "Owns"}}),
              FailureOf([&] { link->DeleteLinkedRecords(3, Table(mOther), true, kToChild); }));
    EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::IsDeletionAllowedFor"}}),
              FailureOf([&] { link->IsDeletionAllowedFor(nullptr, 3, kToChild); }));
    EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::IsUpdateAllowedFor"}}),
              FailureOf([&] { link->IsUpdateAllowedFor(nullptr, 3, kToChild); }));
    EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::UpdateLinkedRecords"}}),
              FailureOf([&] { link->UpdateLinkedRecords(3, nullptr, true, kToChild); }));
    EXPECT_TRUE(link->IsUpdateAllowedFor(Table(mLeft), 3, kToChild));
}

// In such a link a record can stand on both sides at once. Clearing just its left cell would leave
// the pair in which it is the right record.
TEST_F(BinaryLink11Test, DeletingARecordOfALinkOfATableToItselfRemovesBothOfItsPairs)
{
    const smart_ptr<LinkRuleTable> staff = AddTable(u"Staff", 4);
    const smart_ptr<Binary_Link_11> link =
        MakeLink(kOnDelete_SetNull, kStorage_Default, false, staff.get(), staff.get());
    // Staff 1 manages 2, who manages 3.
    link->LinkRecords(1, 2);
    // Record 2 is now the right half of (1, 2) and the left half of (2, 3). Deleting it has to
    // clear both pairs, and SetNull must leave records 1 and 3 undeleted.
    link->LinkRecords(2, 3);
    staff->DeleteRecord(2);
    EXPECT_EQ("{}", Members(link->FindAllLinkedInManyTable()));
    EXPECT_EQ("{}", Members(link->FindAllLinkedIn1Table()));
    EXPECT_EQ("{2}", Listed(staff->get_Deleted()));
    // Registered twice, kept once.
    EXPECT_EQ(1u, staff->get_LinkCount());
}

// Applies the rule to the partners of all left records in one call. The left records themselves
// are not deleted by it, whatever the rule.
TEST_F(BinaryLink11Test, DeleteAllLinkedRecordsAppliesTheRuleAndEmptiesTheLink)
{
    struct Case
    {
        const char* what;
        EOnDeletion rule;
        Failure failure;
        const char* deletedRight;
        // Right records that still have a partner after the call. Restrict must refuse before it
        // removes the first pair, so both are still there.
        const char* linkedAfter;
    };
    const Case cases[] = {
        {"Cascade", kOnDelete_Cascade, {}, "{2,7}", "{}"},
        {"SetNull", kOnDelete_SetNull, {}, "{}", "{}"},
        {"Restrict", kOnDelete_Restrict, {0x81521, "link", {"Owns"}}, "{}", "{2,7}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const smart_ptr<Binary_Link_11> link = MakeLink(c.rule);
        link->LinkRecords(3, 7);
        link->LinkRecords(5, 2);
        // The left table is the default owner, so Cascade reaches the right records: pairs (3, 7)
        // and (5, 2) give the deletions 2 and 7.
        EXPECT_EQ(c.failure, FailureOf([&] { link->DeleteAllLinkedRecords(Table(mLeft), true, kToChild); }));
        EXPECT_EQ(c.deletedRight, Listed(mRight->get_Deleted()));
        EXPECT_EQ("{}", Listed(mLeft->get_Deleted()));
        EXPECT_EQ(c.linkedAfter, Members(link->FindAllLinkedInManyTable()));
    }
    const smart_ptr<Binary_Link_11> link = MakeLink();
    EXPECT_EQ((Failure{0x99513, "internal", {"inTableA != NULL"}}),
              FailureOf([&] { link->DeleteAllLinkedRecords(nullptr, true, kToChild); }));
    EXPECT_EQ((Failure{0x81505, "link", {"Cars", "Owns"}}),
              FailureOf([&] { link->DeleteAllLinkedRecords(Table(mOther), true, kToChild); }));
}

// Also fixes how the owner is stored: as the number of its side, "2" for the right table and "0"
// for none.
TEST_F(BinaryLink11Test, TheOwnerIsOneOfTheTwoTablesOrNone)
{
    const smart_ptr<RecordingSchema> schema(new RecordingSchema());
    const smart_ptr<Binary_Link_11> link = MakeLink();
    // Attached after Create, so the recorder sees just the owner changes made below.
    link->put_Schema(schema);
    EXPECT_EQ(static_cast<I_Table*>(mLeft.get()), link->get_Owner().get());
    EXPECT_EQ((Failure{0x81506, "link", {"Cars", "Owns"}}), FailureOf([&] { link->put_Owner(mOther); }));
    // A refused owner leaves the previous one in place, and it writes nothing either: the two
    // writes counted below belong to the two accepted calls.
    EXPECT_EQ(static_cast<I_Table*>(mLeft.get()), link->get_Owner().get());
    link->put_Owner(mRight);
    EXPECT_EQ(static_cast<I_Table*>(mRight.get()), link->get_Owner().get());
    link->put_Owner(nullptr);
    EXPECT_EQ(nullptr, link->get_Owner().get());
    ASSERT_EQ(2u, schema->get_Writes().size());
    EXPECT_EQ(kSysItem_LinkOwner, schema->get_Writes()[0].kind);
    EXPECT_EQ("2", Utf8(schema->get_Writes()[0].text));
    EXPECT_EQ("0", Utf8(schema->get_Writes()[1].text));
    EXPECT_EQ(static_cast<I_Table*>(mLeft.get()), link->get_Table(1).get());
    EXPECT_EQ(static_cast<I_Table*>(mRight.get()), link->get_Table(2).get());
    // Sides are numbered from 1. Both 0 and 3 give null and not an error.
    EXPECT_EQ(nullptr, link->get_Table(3).get());
    EXPECT_EQ(nullptr, link->get_Table(0).get());
}

// The order of the items is part of the check, since the vectors are compared element by element.
TEST_F(BinaryLink11Test, SchemaItemsAreWrittenInOrderExceptForATemporaryLink)
{
    const smart_ptr<RecordingSchema> schema(new RecordingSchema());
    const smart_ptr<Binary_Link_11> link = MakeLink(kOnDelete_Cascade, kStorage_Disk);
    link->put_Schema(schema);
    link->put_Owner(mRight);
    // put_Owner has just written an item of its own. Without this, that item would stand at the
    // head of the list.
    schema->ClearWrites();
    link->WriteLinkProperties();
    std::vector<std::pair<int32_t, std::string>> writes;
    for (const RecordingSchema::Write& write : schema->get_Writes())
        writes.emplace_back(write.kind, Utf8(write.text));
    const std::vector<std::pair<int32_t, std::string>> expected = {{87, "7"}, {86, "Owns"}, {88, "2"}, {97, "2"},
                                                                   {98, "1"}, {91, "1"},    {92, "2"}, {93, "1"},
                                                                   {94, "1"}, {95, "1"},    {96, "2"}};
    EXPECT_EQ(expected, writes);

    // Set before the link is made. One temporary table is enough to make the link temporary,
    // although its own flag is false.
    mOther->put_IsTemporary(true);
    const smart_ptr<Binary_Link_11> temporary =
        MakeLink(kOnDelete_SetNull, kStorage_Default, false, mLeft.get(), mOther.get());
    temporary->put_Schema(schema);
    schema->ClearWrites();
    EXPECT_TRUE(temporary->get_IsTemporary());
    temporary->WriteLinkProperties();
    // The setters that write to the schema for a lasting link must stay silent as well, not only
    // the write of the whole set of properties.
    temporary->put_Owner(nullptr);
    temporary->put_OnDelete(kOnDelete_Restrict);
    EXPECT_TRUE(schema->get_Writes().empty());
}

// Plays the life of a static link: one object writes its properties and a pair, and a second
// object over the same files reads them back.
TEST_F(BinaryLink11Test, ReadingTheSchemaTakesTheOwnerChecksAStaticLinkAndOpensIt)
{
    // Both tables have to be static for the link to be static; the last lines of the test show
    // that one of them is not enough.
    mLeft->put_IsStatic(true);
    mRight->put_IsStatic(true);
    const smart_ptr<RecordingSchema> schema(new RecordingSchema());
    {
        const smart_ptr<Binary_Link_11> first = MakeLink(kOnDelete_SetNull, kStorage_Disk);
        EXPECT_TRUE(first->get_IsStatic());
        first->put_Schema(schema);
        first->put_Owner(mRight);
        first->WriteLinkProperties();
        first->LinkRecords(3, 7);
        // Closed before the second object opens the same column files.
        first->Close();
    }
    const smart_ptr<Binary_Link_11> again = NewLink(kOnDelete_SetNull, kStorage_Disk);
    // The recorder keeps items by the object that wrote them, so they are handed over to the new
    // object. The first link is still alive here because mLinks holds it.
    schema->MoveItems(mLinks.front().get(), again.get());
    again->put_Schema(schema);
    // There is no call of Open: reading the properties opens the columns too, or the search below
    // would have nothing to read. The owner must come from the schema, since a new link would
    // start with the left table.
    again->ReadLinkProperties();
    EXPECT_EQ(static_cast<I_Table*>(mRight.get()), again->get_Owner().get());
    EXPECT_EQ("{7}", Members(again->FindLinkedFrom1ToMany(3)));

    // A stored rule that differs fails the static check.
    const smart_ptr<Binary_Link_11> other = NewLink(kOnDelete_Restrict, kStorage_Disk);
    schema->MoveItems(again.get(), other.get());
    other->put_Schema(schema);
    EXPECT_EQ((Failure{0x81522, "link", {"Owns"}}), FailureOf([&] { other->ReadLinkProperties(); }));

    mRight->put_IsStatic(false);
    EXPECT_FALSE(NewLink()->get_IsStatic());
}

// The pairs live in the column files and not in the object, which is checked first with the same
// object and then with a second one.
TEST_F(BinaryLink11Test, PairsLastFromCloseToOpenAndThrowOutEmptiesTheLink)
{
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->LinkRecords(3, 7);
    link->LinkRecords(5, 2);
    link->Close();
    link->Open();
    EXPECT_EQ("{7}", Members(link->FindLinkedFrom1ToMany(3)));
    // The files are released before another object opens them.
    link->Close();

    // A new object over the same files, as a reopened database makes it.
    const smart_ptr<Binary_Link_11> reopened = NewLink();
    reopened->Open();
    EXPECT_EQ("{3}", Members(reopened->FindLinkedFromManyTo1(7)));
    EXPECT_EQ("{2,7}", Members(reopened->FindAllLinkedInManyTable()));
    EXPECT_GT(reopened->get_SizeOfLink(), 0u);

    reopened->ThrowOut();
    EXPECT_FALSE(ExistsIn(1, LinkFile(2)));
    EXPECT_FALSE(ExistsIn(1, LinkFile(3)));
    // The same object can be created again after ThrowOut. The new columns start empty, so nothing
    // of the old pairs may come back.
    reopened->Create();
    EXPECT_EQ("{}", Members(reopened->FindAllLinkedInManyTable()));
    EXPECT_EQ("null", Members(reopened->FindLinkedFrom1ToMany(3)));
}

// The flag concerns the two tables alone. The link counts a flush in both calls, hence 2 in its
// statistics against 1 for each table.
TEST_F(BinaryLink11Test, FlushLinkFlushesTheTablesOnlyWhenAsked)
{
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->FlushLink(false);
    EXPECT_EQ(0u, mLeft->get_FlushCount());
    link->FlushLink(true);
    EXPECT_EQ(1u, mLeft->get_FlushCount());
    EXPECT_EQ(1u, mRight->get_FlushCount());
    EXPECT_EQ(2, Counter(*link, Link_Statistics::kFlush));
}

// The two sides give different kinds of iterators. The left one walks the record IDs of the table,
// linked or not, so it starts 1, 2 although just 3 and 5 have partners. The right one gives linked
// records only.
TEST_F(BinaryLink11Test, IndexIteratorsGiveLeftRecIDsAndLinkedRightRecords)
{
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->LinkRecords(3, 7);
    link->LinkRecords(5, 2);
    const smart_ptr<I_IndexIterator> left = link->get_IndexIterator(Table(mLeft), 0);
    ASSERT_TRUE(left);
    EXPECT_EQ(1u, left->FirstPair());
    EXPECT_EQ(2u, left->NextPair(nullptr));
    // The right records come keyed by their left partners, in ascending key order.
    const smart_ptr<I_IndexIterator> right = link->get_IndexIterator(Table(mRight), 1);
    ASSERT_TRUE(right);
    // Supplies a value object of the type the iterator uses for its keys, which get_Value then
    // fills for the current position.
    smart_ptr<I_Value> value = right->get_BaseValue();
    // Key 3 comes before key 5, so the records appear as 7 and then 2, not in their own order. The
    // final 0 marks the end.
    EXPECT_EQ(7u, right->FirstPair());
    right->get_Value(*value);
    EXPECT_EQ(3u, value->get_ULong());
    EXPECT_EQ(2u, right->NextPair(nullptr));
    right->get_Value(*value);
    EXPECT_EQ(5u, value->get_ULong());
    EXPECT_EQ(0u, right->NextPair(nullptr));

    // A link of a table to itself chooses by the side: 1 left, 0 right.
    const smart_ptr<LinkRuleTable> staff = AddTable(u"Staff", 4);
    const smart_ptr<Binary_Link_11> self =
        MakeLink(kOnDelete_SetNull, kStorage_Default, false, staff.get(), staff.get());
    self->LinkRecords(4, 6);
    // The table is the same on both sides and cannot decide. Side 1 starts with left record 1,
    // although 4 is the linked one, and side 0 gives 6, the partner of 4.
    EXPECT_EQ(1u, self->get_IndexIterator(Table(staff), 1)->FirstPair());
    EXPECT_EQ(6u, self->get_IndexIterator(Table(staff), 0)->FirstPair());
}

// The whole text is compared, so an added line, a changed blank line or a frame of another width
// fails the test.
TEST_F(BinaryLink11Test, DiagnoseWritesTheBinaryLinkSection)
{
    const smart_ptr<Binary_Link_11> link = MakeLink();
    const smart_ptr<RecordingTextStream> report(new RecordingTextStream());
    EXPECT_TRUE(link->Diagnose(smart_ptr<I_OStream>(report), kVerbose_Low));
    const std::string frame(75, '*');
    EXPECT_EQ(frame + "\nBinaryLink: Owns\n" + frame + "\n\n\nAll right!  ( BinaryLink: Owns )\n\n",
              report->get_Text());
}

// Old indexes of a format-25 database, as such a database kept them.
class BinaryLink11ConvertTest : public BinaryLink11Test
{
protected:
    // Writes an index under the name that the given role has on the data volume: role 0 for the
    // left side, role 1 for the right, while the columns use 2 and 3. A pair is a key and its
    // record, so {3, 7} in the left index means that left record 3 is linked to right record 7.
    void StoreOldIndex(uint16_t role, const char* name, const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
    {
        const smart_ptr<I_Index> index =
            CreateIndex(kIndexKind_Unique, smart_ptr<I_Value>(CreateValueULong()),
                        mStorage->volumes[1]->MakeEmbeddedFile(LinkFile(role)), String(name), nullptr, nullptr);
        index->Create();
        for (const auto& [key, record] : pairs)
        {
            smart_ptr<I_Value> value(CreateValueULong());
            value->put_ULong(key);
            index->AddPair(smart_ptr<const I_Value>(value), record);
        }
        // Closed so that the conversion can open the file for itself.
        index->Close();
    }
};

// The right index is the mirror of the left one, as the two columns have to be. Reading both sides
// afterwards shows that each column was filled, and the old files must be gone so that they are
// not converted again.
TEST_F(BinaryLink11ConvertTest, OldIndexesFillTheColumnsAndAreThrownOut)
{
    StoreOldIndex(0, "binary_link_left_0", {{3, 7}, {5, 2}});
    StoreOldIndex(1, "binary_link_right_0", {{7, 3}, {2, 5}});
    const smart_ptr<Binary_Link_11> link = MakeLink();
    link->Convert_25_26();
    EXPECT_EQ("{7}", Members(link->FindLinkedFrom1ToMany(3)));
    EXPECT_EQ("{2}", Members(link->FindLinkedFrom1ToMany(5)));
    EXPECT_EQ("{3}", Members(link->FindLinkedFromManyTo1(7)));
    EXPECT_EQ("{5}", Members(link->FindLinkedFromManyTo1(2)));
    EXPECT_FALSE(ExistsIn(1, LinkFile(0)));
    EXPECT_FALSE(ExistsIn(1, LinkFile(1)));
}

// The left index decides whether there is anything to convert. With the right one alone, its pair
// is not taken over and its file stays in place.
TEST_F(BinaryLink11ConvertTest, WithoutAnOldLeftIndexNothingIsConverted)
{
    StoreOldIndex(1, "binary_link_right_0", {{7, 3}});
    // A link that is not open yet opens itself first.
    const smart_ptr<Binary_Link_11> link = NewLink();
    link->Convert_25_26();
    EXPECT_TRUE(ExistsIn(1, LinkFile(2)));
    EXPECT_EQ("null", Members(link->FindLinkedFromManyTo1(7)));
    EXPECT_TRUE(ExistsIn(1, LinkFile(1)));
}

// The target must be empty and must not be the source itself. Both links are kept in memory.
TEST_F(BinaryLink11Test, CopyLinksFromTakesThePairsOfAnotherLinkOverTheSameTables)
{
    const smart_ptr<Binary_Link_11> source = MakeLink(kOnDelete_SetNull, kStorage_RAM);
    source->LinkRecords(3, 7);
    source->LinkRecords(5, 2);
    // Built directly because NewLink gives every link the ID 7 and the name "Owns", and this one
    // needs its own.
    smart_ptr<Binary_Link_11> target(new Binary_Link_11(mDatabase, 8, String(u"Copy"), smart_ptr<I_Table>(mLeft),
                                                        smart_ptr<I_Table>(mRight), 1, 1, kOnDelete_SetNull,
                                                        kStorage_RAM, false));
    // Registered by hand so that TearDown closes it, which NewLink would otherwise have arranged.
    mLinks.push_back(target);
    target->Create();
    target->CopyLinksFrom(smart_ptr<I_Link2>(source));
    EXPECT_EQ("{2,7}", Members(target->FindAllLinkedInManyTable()));
    EXPECT_EQ("{3}", Members(target->FindLinkedFromManyTo1(7)));
    // The target now holds pairs, so the same copy that worked before is refused.
    EXPECT_EQ((Failure{0x81529, "link", {"Owns", "Copy"}}),
              FailureOf([&] { target->CopyLinksFrom(smart_ptr<I_Link2>(source)); }));
    // Copying from itself has its own code even though the target is not empty, so this check
    // comes before the one for existing pairs.
    EXPECT_EQ((Failure{0x81525, "link", {"Copy", "Copy"}}),
              FailureOf([&] { target->CopyLinksFrom(smart_ptr<I_Link2>(target)); }));
}

// Interfaces are compared as raw addresses. With several base classes the address depends on the
// base, so each expected pointer is first cast to that interface and only then to void*.
TEST_F(BinaryLink11Test, TheLinkAnswersItsFourInterfaces)
{
    const smart_ptr<Binary_Link_11> link = NewLink();
    const I_Unknown& unknown = static_cast<I_Link&>(*link);
    EXPECT_EQ(static_cast<void*>(static_cast<I_Link*>(link.get())), unknown.QueryInterface(1));
    EXPECT_EQ(static_cast<void*>(static_cast<I_Link*>(link.get())), unknown.QueryInterface(IID_I_Link));
    EXPECT_EQ(static_cast<void*>(static_cast<I_Link2*>(link.get())), unknown.QueryInterface(IID_I_Link2));
    EXPECT_EQ(static_cast<void*>(static_cast<I_SchemaStorable*>(link.get())),
              unknown.QueryInterface(IID_I_SchemaStorable));
    // This interface is answered with the pointer that get_ForeignPlugin gives.
    EXPECT_EQ(static_cast<void*>(link->get_ForeignPlugin().get()), unknown.QueryInterface(IID_I_ForeignPlugin));
    EXPECT_EQ(nullptr, unknown.QueryInterface(IID_I_LinkOnValues));
}

// Kinds 1 and 1 give relation 0, a 1 and a 0 in either order give 1, and two 0 give 2.
TEST_F(BinaryLink11Test, KindsGiveTheRelationTypeAndManyManyRefusesCascade)
{
    struct Case
    {
        uint16_t left;
        uint16_t right;
        // The value 99 is a mark of this test and not a relation type.
        uint32_t relation; // 99: refused
    };
    const Case cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}, {2, 1, 99}};
    for (const Case& c : cases)
    {
        const smart_ptr<Binary_Link_11> link =
            NewLink(kOnDelete_SetNull, kStorage_Default, false, nullptr, nullptr, c.left, c.right);
        // Kind 2 is accepted by the constructor; the refusal comes when the relation type is asked
        // for.
        if (c.relation == 99)
            EXPECT_EQ((Failure{0x99000, "internal", {}}), FailureOf([&] { link->DetectRelationType(); }));
        else
            EXPECT_EQ(c.relation, link->DetectRelationType()) << c.left << c.right;
    }
    // The constructor applies the same check as put_OnDelete, whose name appears in the text. It
    // throws before NewLink registers the link, so nothing is left over for TearDown.
    EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::put_OnDelete"}}),
              FailureOf([&] { NewLink(kOnDelete_Cascade, kStorage_Default, false, nullptr, nullptr, 0, 0); }));
    const smart_ptr<Binary_Link_11> manyMany =
        NewLink(kOnDelete_Restrict, kStorage_Default, false, nullptr, nullptr, 0, 0);
    EXPECT_EQ((Failure{0x99513, "internal", {"Binary_Link::put_OnDelete"}}),
              FailureOf([&] { manyMany->put_OnDelete(kOnDelete_Cascade); }));
    // The refused change must leave the earlier rule in force.
    EXPECT_EQ(kOnDelete_Restrict, manyMany->get_OnDelete());
    EXPECT_EQ(kOnDelete_Cascade,
              NewLink(kOnDelete_Cascade, kStorage_Default, false, nullptr, nullptr, 1, 0)->get_OnDelete());
    EXPECT_EQ(kLinkKind_Binary, manyMany->get_Kind());
    EXPECT_EQ(kOnUpdate_SetNull, manyMany->get_OnUpdate());
}

} // namespace
} // namespace test
} // namespace qmx
