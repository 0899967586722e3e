/*
 * Checks the behaviour that links share, using a simple link that keeps record pairs and a schema
 * that records what is written to it. The tests change names and rules and compare both the object
 * and the recorded writes, then store items in the schema and let the link read them or compare
 * itself with them. Further tests look links up by name and read the diagnostic report from a
 * stream and from a file. The warnings mode is a global of the process, so the fixture saves it
 * before a test and puts it back afterwards.
 */
#include "engine/schema/links/Link_Imp.h"

#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "tests/support/LinkTestTables.h"
#include "tests/support/PairsLink.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/ScratchFolder.h"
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
using test::RecordingSchema;

std::string Narrow(const String& text)
{
    return test::TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
}

// The kinds and texts of the items written, in order.
std::vector<std::pair<int32_t, std::string>> Writes(const RecordingSchema& schema)
{
    std::vector<std::pair<int32_t, std::string>> writes;
    for (const RecordingSchema::Write& write : schema.get_Writes())
        writes.emplace_back(write.kind, Narrow(write.text));
    return writes;
}

class LinkImpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // Saved before a test can change it, since TearDown writes this value back.
        mSavedWarningsMode = gWarningsMode;
        mDatabase = new LinkTestDatabase();
        mLeft = new LinkTestTable(u"Persons", 1, 6);
        mRight = new LinkTestTable(u"Phones", 2, 8);
        mOther = new LinkTestTable(u"Cars", 3, 4);
        mDatabase->AddTable(mLeft);
        mDatabase->AddTable(mRight);
        mDatabase->AddTable(mOther);
        mSchema = new RecordingSchema();
        // The link comes last because MakeLink uses the two tables and the schema made above.
        mLink = MakeLink(false);
    }

    void TearDown() override { gWarningsMode = mSavedWarningsMode; }

    // Each call gives a new link named Owns over the same tables and schema. Tests that rename a
    // link or need another temporary flag take a new one instead of resetting the old.
    smart_ptr<PairsLink> MakeLink(bool temporary)
    {
        smart_ptr<PairsLink> link(new PairsLink(mDatabase, u"Owns", mLeft, mRight, temporary));
        link->put_Schema(mSchema);
        return link;
    }

    // Stores the items the static check reads, as a database would have written them.
    void StoreDescription(int32_t owner, int32_t left, int32_t right, int32_t onDelete, int32_t onUpdate)
    {
        // The stored items belong to this link object. When a test replaces mLink, the description
        // has to be stored again for the new one.
        const smart_ptr<I_SchemaStorable> self(static_cast<I_SchemaStorable*>(mLink.get()));
        mSchema->SetProperty(self, kSysItem_LinkOwner, owner);
        mSchema->SetProperty(self, kSysItem_LeftTable, left);
        mSchema->SetProperty(self, kSysItem_RightTable, right);
        mSchema->SetProperty(self, kSysItem_DeletionControl, onDelete);
        mSchema->SetProperty(self, kSysItem_UpdateControl, onUpdate);
        // Storing the description must not count as something the link wrote.
        mSchema->ClearWrites();
    }

    int32_t mSavedWarningsMode = 1;
    smart_ptr<LinkTestDatabase> mDatabase;
    smart_ptr<LinkTestTable> mLeft;
    smart_ptr<LinkTestTable> mRight;
    smart_ptr<LinkTestTable> mOther;
    smart_ptr<RecordingSchema> mSchema;
    smart_ptr<PairsLink> mLink;
};

TEST_F(LinkImpTest, RenamingChecksTheNameBeforeItStoresAndWritesIt)
{
    mLink->put_Schema(mSchema);
    struct Case
    {
        const char16_t* name;
        uint32_t error; // 0: accepted
        const char* nameAfter;
        bool written;
    };
    const Case cases[] = {
        {u"1abc", 0x81507, "Owns", false},
        {u"", 0x81507, "Owns", false},
        // Equal but for letter case: nothing changes, not even the case.
        {u"OWNS", 0, "Owns", false},
        // Tables and links share one name space.
        {u"persons", 0x81501, "Owns", false},
        {u"Calls", 0, "Calls", true},
    };
    for (const Case& c : cases)
    {
        // A new link per case keeps the rename to Calls, or a failed attempt, from reaching the
        // next case.
        mLink = MakeLink(false);
        mSchema->ClearWrites();
        try
        {
            mLink->put_LinkName(String(c.name));
            EXPECT_EQ(0u, c.error) << Narrow(String(c.name));
        }
        catch (const xLinkError& e)
        {
            EXPECT_EQ(c.error, e.get_ErrorCode()) << Narrow(String(c.name));
            // The first parameter is the refused name, not the name the link still has.
            EXPECT_EQ(Narrow(String(c.name)), Narrow(e.get_Param(1)));
        }
        EXPECT_EQ(c.nameAfter, Narrow(mLink->get_LinkName()));
        // An accepted rename writes a single item, kind 86 with the new name. A refused name, or
        // one equal but for case, writes nothing.
        const std::vector<std::pair<int32_t, std::string>> expected =
            c.written ? std::vector<std::pair<int32_t, std::string>>{{86, c.nameAfter}}
                      : std::vector<std::pair<int32_t, std::string>>{};
        EXPECT_EQ(expected, Writes(*mSchema)) << Narrow(String(c.name));
    }
}

TEST_F(LinkImpTest, ATemporaryLinkChangesOnlyTheObject)
{
    const smart_ptr<PairsLink> link = MakeLink(true);
    link->put_OnDelete(kOnDelete_Cascade);
    link->put_OnUpdate(kOnUpdate_SetNull);
    link->put_LinkName(String(u"Calls"));
    // The schema is set on this link too, so the empty list of writes comes from the temporary
    // flag, which silences the setters and the explicit write alike.
    link->WriteLinkProperties();
    EXPECT_EQ(kOnDelete_Cascade, link->get_OnDelete());
    EXPECT_EQ(kOnUpdate_SetNull, link->get_OnUpdate());
    EXPECT_EQ("Calls", Narrow(link->get_LinkName()));
    EXPECT_TRUE(mSchema->get_Writes().empty());
}

TEST_F(LinkImpTest, RulesAreStoredAndWrittenOnlyWhenKnown)
{
    mLink->put_OnDelete(kOnDelete_SetNull);
    mLink->put_OnUpdate(kOnUpdate_Default);
    // Each setter writes its own item at once: SetNull is stored as 1 under kind 97 and Default as
    // 4 under kind 98.
    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{97, "1"}, {98, "4"}}), Writes(*mSchema));
    mSchema->ClearWrites();

    // 0 and 5 lie just outside the rule values 1 to 4, and -1 checks a negative number.
    for (const int32_t rule : {0, 5, -1})
    {
        try
        {
            mLink->put_OnDelete(static_cast<EOnDeletion>(rule));
            // Reached only when the setter accepted the value, which is the failure here.
            ADD_FAILURE() << "deletion rule " << rule;
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99513u, e.get_ErrorCode());
            EXPECT_EQ("Link_Imp::put_OnDelete", Narrow(e.get_Param(1)));
        }
        try
        {
            mLink->put_OnUpdate(static_cast<EOnUpdate>(rule));
            ADD_FAILURE() << "update rule " << rule;
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99513u, e.get_ErrorCode());
            EXPECT_EQ("Link_Imp::put_OnUpdate", Narrow(e.get_Param(1)));
        }
    }
    // The refused values left no trace: the rules set at the start still stand and nothing was
    // written.
    EXPECT_EQ(kOnDelete_SetNull, mLink->get_OnDelete());
    EXPECT_EQ(kOnUpdate_Default, mLink->get_OnUpdate());
    EXPECT_TRUE(mSchema->get_Writes().empty());
}

TEST_F(LinkImpTest, WriteLinkPropertiesWritesTheCommonItemsInOrder)
{
    mLink->put_OnDelete(kOnDelete_Cascade);
    // Setting the deletion rule already wrote an item, which would otherwise stand before the five
    // expected ones.
    mSchema->ClearWrites();
    mLink->WriteProperties();
    // The order counts as well as the content. The 2 under kind 97 is the Cascade rule set above;
    // the 3 under kind 98 is the update rule the link was made with.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {87, "7"}, {86, "Owns"}, {88, "2"}, {97, "2"}, {98, "3"}};
    EXPECT_EQ(expected, Writes(*mSchema));
}

TEST_F(LinkImpTest, ReadLinkPropertiesChecksTheKindOfAStaticLinkOnly)
{
    const smart_ptr<I_SchemaStorable> self(static_cast<I_SchemaStorable*>(mLink.get()));
    mSchema->SetProperty(self, kSysItem_LinkID, 12);
    // The link's own kind is 2, so a stored 3 belongs to another kind of link.
    mSchema->SetProperty(self, kSysItem_LinkType, 3);

    EXPECT_TRUE(mLink->get_IsStatic());
    try
    {
        mLink->ReadProperties();
        ADD_FAILURE() << "a static link of another stored kind was read";
    }
    catch (const xLinkError& e)
    {
        EXPECT_EQ(0x81516u, e.get_ErrorCode());
        EXPECT_EQ("Owns", Narrow(e.get_Param(1)));
        // The second parameter is the link's own kind, not the stored 3.
        EXPECT_EQ("2", Narrow(e.get_Param(2)));
    }

    // A link that is not static skips the comparison of kinds, so the same stored items are now
    // read and the ID becomes 12.
    mLink->put_IsStatic(false);
    mLink->ReadProperties();
    EXPECT_EQ(12, mLink->get_ID());

    mSchema->SetProperty(self, kSysItem_LinkType, 2);
    // A changed ID shows that the second read took place; with 12 left in the schema the result
    // would look the same without it.
    mSchema->SetProperty(self, kSysItem_LinkID, 13);
    mLink->put_IsStatic(true);
    mLink->ReadProperties();
    EXPECT_EQ(13, mLink->get_ID());
}

TEST_F(LinkImpTest, TheStaticCheckComparesTablesOwnerAndRulesWithTheSchema)
{
    struct Case
    {
        const char* what;
        int32_t owner, left, right, onDelete, onUpdate;
        bool linkOwned;   // the link's owner is the right table
        bool nullLeft;    // the link has no left table
        uint32_t error;   // 0: passes
        const char* param1;
    };
    // The stored numbers are table IDs: 1 Persons, 2 Phones, 3 Cars. A stored owner of 0 passes
    // whether or not the link has an owner, while 99 names no table and fails like a wrong one. In
    // the last row 0x10001 is cut to 1 and 0x20002 to 2, so both tables match.
    const Case cases[] = {
        {"as stored", 2, 1, 2, 3, 3, true, false, 0, nullptr},
        {"no stored owner", 0, 1, 2, 3, 3, true, false, 0, nullptr},
        {"no stored owner, none on the link", 0, 1, 2, 3, 3, false, false, 0, nullptr},
        {"owner differs", 1, 1, 2, 3, 3, true, false, 0x81506, "Phones"},
        {"link has no owner", 2, 1, 2, 3, 3, false, false, 0x81506, ""},
        {"left differs", 0, 3, 2, 3, 3, false, false, 0x81505, "Persons"},
        {"left unknown", 0, 99, 2, 3, 3, false, false, 0x81505, "Persons"},
        {"link has no left table", 0, 1, 2, 3, 3, false, true, 0x81505, ""},
        {"right differs", 0, 1, 3, 3, 3, false, false, 0x81505, "Phones"},
        {"deletion rule differs", 0, 1, 2, 2, 3, false, false, 0x81522, "Owns"},
        {"update rule differs", 0, 1, 2, 3, 1, false, false, 0x81523, "Owns"},
        // Table IDs are 16-bit values: the high half of the stored long is ignored.
        {"16-bit table IDs", 0, 0x10001, 0x20002, 3, 3, false, false, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // Built here and not by MakeLink, because one case needs a link without a left table.
        mLink = smart_ptr<PairsLink>(new PairsLink(mDatabase, u"Owns", c.nullLeft ? nullptr : mLeft, mRight));
        mLink->put_Schema(mSchema);
        if (c.linkOwned)
            mLink->put_Owner(mRight);
        // Has to follow the creation of the link, since the items are stored for the object mLink
        // points to at that moment.
        StoreDescription(c.owner, c.left, c.right, c.onDelete, c.onUpdate);
        try
        {
            mLink->CheckLink_StaticWay();
            EXPECT_EQ(0u, c.error) << c.what;
        }
        catch (const xLinkError& e)
        {
            EXPECT_EQ(c.error, e.get_ErrorCode()) << c.what;
            EXPECT_EQ(c.param1, Narrow(e.get_Param(1))) << c.what;
            // For a wrong table or owner the first parameter names the link's own table, empty
            // when it has none, and the second names the link. The rule errors carry the link's
            // name first and are fully checked above.
            if (c.error == 0x81505 || c.error == 0x81506)
            {
                EXPECT_EQ("Owns", Narrow(e.get_Param(2))) << c.what;
            }
        }
    }
}

// Runs in a fresh folder, where the warnings log lands when this process opens it.
class FindLinkTest : public LinkImpTest
{
protected:
    // The text of the warnings log opened in this folder; empty when the log was
    // opened elsewhere by an earlier test of the process.
    std::string LogText() const
    {
        const std::string name = mFolder.FindFile("Warnings_");
        return name.empty() ? std::string() : test::ReadUtf16TextFile(mFolder.get_Path() + "/" + name);
    }

    // The counter belongs to the whole process and may already hold warnings of earlier tests, so
    // callers compare it before and after a call.
    static int64_t Warnings() { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); }

    test::ScratchFolder mFolder{"zk_findlink_"};
};

TEST_F(FindLinkTest, FindsANameIgnoringCaseAndWarnsOnceWhenNoneMatches)
{
    const smart_ptr<LinkArray> links(new LinkArray(4, true));
    const smart_ptr<PairsLink> calls(new PairsLink(mDatabase, u"Calls", mLeft, mRight));
    links->AddItem(mLink);
    links->AddItem(calls);

    ASSERT_TRUE(mFolder.ok());
    gWarningsMode = 1;
    EXPECT_EQ(static_cast<I_Link*>(calls.get()), FindLink(links, String(u"cALLS")).get());
    EXPECT_EQ(static_cast<I_Link*>(mLink.get()), FindLink(links, String(u"OWNS")).get());

    // In mode 0 a missing name and a missing array both give null without raising the counter.
    gWarningsMode = 0;
    int64_t before = Warnings();
    EXPECT_EQ(nullptr, FindLink(links, String(u"X")).get());
    EXPECT_EQ(nullptr, FindLink(nullptr, String(u"X")).get());
    EXPECT_EQ(before, Warnings());

    gWarningsMode = 1;
    // Read again so that exactly one warning is expected from the single lookup that follows.
    before = Warnings();
    EXPECT_EQ(nullptr, FindLink(links, String(u"X")).get());
    EXPECT_EQ(before + 1, Warnings());
    const std::string text = LogText();
    if (!text.empty())
    {
        // The whole text can be compared because the earlier lookups either found their link or
        // ran in mode 0, so this is the only warning of the test.
        EXPECT_EQ("Get Link : No link with name X\n", text);
    }
}

TEST_F(LinkImpTest, DiagnoseWritesTheLinkSectionAndAnswersTrue)
{
    const smart_ptr<test::RecordingTextStream> report(new test::RecordingTextStream());
    EXPECT_TRUE(mLink->Diagnose(smart_ptr<I_OStream>(report), kVerbose_Low));
    const std::string frame(75, '*');
    // The section is a heading between two lines of 75 asterisks, followed by the closing line
    // that goes with the answer true.
    EXPECT_EQ(frame + "\nLink: Owns\n" + frame + "\n\n\nAll right!  ( Link: Owns )\n\n", report->get_Text());
    EXPECT_EQ(0u, mLink->get_Size());
}

TEST_F(LinkImpTest, DiagnoseToALocationWritesAClosedTextFile)
{
    const test::ScratchFolder folder("zk_linkdiag_");
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.get_Path() + "/report.txt";
    const smart_ptr<I_Location> location(CreateDiskLocation(path.c_str()));
    EXPECT_TRUE(mLink->Diagnose(location, kVerbose_Low));
    // The file is read while the location object is still alive, so the text must have reached the
    // disk by the time Diagnose returns.
    const std::string text = test::ReadUtf16TextFile(path);
    // Only the closing line is looked for; the exact text of the section is compared in the stream
    // test.
    EXPECT_NE(std::string::npos, text.find("All right!  ( Link: Owns )")) << text;
}

} // namespace
} // namespace qmx
