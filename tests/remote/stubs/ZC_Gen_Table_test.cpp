/*
 * Checks the remote table proxy against a stub server: the command and parameters of each method,
 * how answers and errors are turned into results, and the files that Export and Import move
 * between disk and connection. The fixture gives each test one session, a table proxy bound to it
 * and a scratch folder. Replies are queued before the calls that use them, and CallRequests shows
 * what was sent, or that nothing was. The table name is the exception to this isolation, because
 * all table proxies share one string that outlives a test.
 */
#include "remote/stubs/ZC_Gen_Table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Link.h"
#include "base/object/SortOrder.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeField.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::MakeProxy;
using test::ReplyWriter;
using test::StubSession;
using test::TableProxy;
using test::Text8;

class TableStubTest : public ::testing::Test
{
protected:
    std::string Path(const char* name) const { return mFolder.get_Path() + "/" + name; }
    // Only names a place in the scratch folder; the file need not exist, as for the targets of
    // Export and Dump.
    smart_ptr<I_Location> At(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(Path(name).c_str()));
    }
    // A file that cannot be opened reads as an empty string, so an empty result does not prove
    // that the file exists. Binary mode keeps the bytes as they are.
    std::string Read(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Replaces any earlier contents. The temporary stream is destroyed at the end of the
    // statement, so the file is written and closed before the method returns.
    void Write(const char* name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
    }

    // The order of these members matters: the services come before the session, and the session
    // before the table, whose initialiser uses it.
    test::StubTestServices mServices;
    StubSession mSession;
    smart_ptr<TableProxy> mTable = MakeProxy<TableProxy>(mSession);
    test::ScratchFolder mFolder{"zk_table_stub_"};
    test::Watchdog mWatchdog{"TableStubTest"};
};

TEST_F(TableStubTest, EachMethodSendsItsCommandAndParameters)
{
    // The field's remote ID, 0x71, is what the rows for DropField and Sort expect as 00000071.
    const smart_ptr<test::FieldSpy> field(new test::FieldSpy(0x71));
    // Import reads this file, so its request carries a length of eight zero bytes and no contents.
    Write("empty", "");
    ZC_Gen_Table& t = *mTable;
    // These byte strings serve as parameters in some rows and as answers in others. As an answer,
    // absent is a single 00, which reads as false or as a set that is not there.
    const Bytes none;
    const Bytes yes = Hex("01");
    const Bytes absent = Hex("00");
    const Bytes u16 = Hex("0000");
    const Bytes u32 = Hex("00000000");
    const Bytes u64 = Hex("0000000000000000");
    const auto access = kValueAccess_Completion;
    // Each row gives a name, the call, its command, the expected parameters and the answer. Rows
    // with command 0 and no bytes belong to methods that send nothing, the same ones that
    // PlaceholdersAnswerWithoutTraffic covers. An OID is signed and 64 bits wide, so -2 travels as
    // FFFFFFFFFFFFFFFE. The answer to Export is an empty file, meaning a u64 length of zero,
    // followed by the u32 result.
    test::CheckTranscript(
        mSession,
        {
            {"get_ID", [&] { t.get_ID(); }, 0x9425734D, none, u32},
            {"get_Name", [&] { t.get_Name(); }, 0xADD678BE, none, Text8("t")},
            {"put_Name", [&] { t.put_Name(String("N")); }, 0x9E7A2C51, Text8("N"), none},
            {"get_Database", [&] { t.get_Database(); }, 0x952E0ABD, none, u32},
            {"get_IsSystem", [&] { t.get_IsSystem(); }, 0x44030A49, none, yes},
            {"get_IsTemporary", [&] { t.get_IsTemporary(); }, 0x27EA7C4E, none, yes},
            {"get_RecordExists", [&] { t.get_RecordExists(5); }, 0xAB3EF7C6, Hex("00000005"), yes},
            {"get_Size", [&] { t.get_Size(); }, 0xEC2ADD4C, none, u64},
            {"get_FieldCount", [&] { t.get_FieldCount(); }, 0xA788D503, none, u16},
            {"get_Field(position)", [&] { t.get_Field(uint16_t{1}); }, 0, none, none},
            {"get_Field(name)", [&] { t.get_Field(String("f")); }, 0, none, none},
            {"get_RecordCount", [&] { t.get_RecordCount(); }, 0x1043CC09, none, u32},
            {"get_PhysicalRecordCount", [&] { t.get_PhysicalRecordCount(); }, 0x6265D946, none, u32},
            {"get_EOF", [&] { t.get_EOF(); }, 0x725B1F11, none, yes},
            {"get_BOF", [&] { t.get_BOF(); }, 0xB6F222C4, none, yes},
            {"get_RecID", [&] { t.get_RecID(); }, 0x73E0E799, none, u32},
            {"put_RecID", [&] { t.put_RecID(6); }, 0x8B8AB046, Hex("00000006"), yes},
            {"get_OID", [&] { t.get_OID(); }, 0xCD581569, none, u64},
            {"put_OID", [&] { t.put_OID(-2); }, 0x001CD167, Hex("FFFFFFFFFFFFFFFE"), yes},
            {"get_ForceRead", [&] { t.get_ForceRead(); }, 0x362F16C6, none, yes},
            {"put_ForceRead", [&] { t.put_ForceRead(true); }, 0xA079162E, Hex("01"), none},
            {"get_MaxRecordCount", [&] { t.get_MaxRecordCount(); }, 0x3FED9FEC, none, u32},
            {"put_MaxRecordCount", [&] { t.put_MaxRecordCount(100); }, 0xFCA544E8, Hex("00000064"), none},
            {"get_IndexChanges", [&] { t.get_IndexChanges(); }, 0x000C24F1, none, yes},
            {"put_IndexChanges", [&] { t.put_IndexChanges(false); }, 0xEE37635A, Hex("00"), none},
            {"CreateField", [&] { t.CreateField(String("f"), 8, 0, nullptr); }, 0, none, none},
            {"DropField", [&] { t.DropField(smart_ptr<I_Field>(field.get())); }, 0x3240609C, Hex("00000071"), none},
            {"ConvertField", [&] { t.ConvertField(smart_ptr<I_Field>(field.get()), 8, 0, nullptr); }, 0, none, none},
            {"SetBlank", [&] { t.SetBlank(access); }, 0x1E04A44B, Hex("0001"), none},
            {"AddRecord", [&] { t.AddRecord(); }, 0x24DE7490, none, u32},
            {"DeleteRecord", [&] { t.DeleteRecord(3); }, 0xD304C803, Hex("00000003"), none},
            {"UpdateRecord", [&] { t.UpdateRecord(4); }, 0xCC24267D, Hex("00000004"), none},
            {"DeleteAllRecords", [&] { t.DeleteAllRecords(nullptr); }, 0x26A2A4F4, absent, none},
            {"UpdateAllRecords", [&] { t.UpdateAllRecords(nullptr); }, 0x13493B10, absent, none},
            {"Flush", [&] { t.Flush(); }, 0x70139851, none, none},
            {"FirstRecord", [&] { t.FirstRecord(); }, 0x072F5399, none, yes},
            {"LastRecord", [&] { t.LastRecord(); }, 0xB3DA8037, none, yes},
            {"NextRecord", [&] { t.NextRecord(); }, 0xDAB35DAE, none, yes},
            {"PrevRecord", [&] { t.PrevRecord(); }, 0x8D849742, none, yes},
            {"put_RecordBufferSize", [&] { t.put_RecordBufferSize(10); }, 0x0D9BB97A, Hex("0000000A"), none},
            {"get_RecordBufferSize", [&] { t.get_RecordBufferSize(); }, 0x2223919D, none, u32},
            {"SelectAllRecords", [&] { t.SelectAllRecords(); }, 0x858DBB45, none, absent},
            {"SelectNoneRecords", [&] { t.SelectNoneRecords(); }, 0x24EF4FDC, none, absent},
            {"InvertSelection", [&] { t.InvertSelection(nullptr); }, 0xC3AA67B2, absent, absent},
            {"Sort(field)", [&] { t.Sort(nullptr, smart_ptr<I_Field>(field.get()), true); }, 0xEC5EFD5D,
             Hex("00 00000071 01"), absent},
            {"Sort(order)", [&] { t.Sort(nullptr, smart_ptr<SortOrder>()); }, 0x747BAD62, Hex("00 00000000"), absent},
            {"get_LinkCount", [&] { t.get_LinkCount(); }, 0x11567D2B, none, u16},
            {"get_Link(position)", [&] { t.get_Link(uint16_t{2}); }, 0xEACBC7CF, Hex("0002"), u32},
            {"get_Link(name)", [&] { t.get_Link(String("L")); }, 0x3C1194C2, Text8("L"), u32},
            {"Defragment", [&] { t.Defragment(); }, 0xD174D163, none, none},
            {"Diagnose(stream)", [&] { t.Diagnose(smart_ptr<I_OStream>(), kVerbose_Low); }, 0, none, none},
            {"Diagnose(location)", [&] { t.Diagnose(At("report"), kVerbose_Low); }, 0, none, none},
            {"Compact", [&] { t.Compact(); }, 0xA0408429, none, none},
            {"Reindex", [&] { t.Reindex(); }, 0x7EF6F0AB, none, none},
            {"Repair", [&] { t.Repair(); }, 0xBC27ACF6, none, none},
            {"OnDatabaseDestroy", [&] { t.OnDatabaseDestroy(); }, 0x95D230EB, none, none},
            {"Dump", [&] { t.Dump(At("dump"), 1, kDumpData, true, kOS_Unix, "UTF-8"); }, 0, none, none},
            {"LoadDump", [&] { t.LoadDump(At("dump"), 1, "UTF-8"); }, 0, none, none},
            {"Export", [&] { t.Export(1, At("out"), nullptr); }, 0xCB8C3922, Hex("00000001 00000000"),
             test::Join({u64, u32})},
            {"Import", [&] { t.Import(0, At("empty"), nullptr, 0); }, 0x9F589489,
             Hex("00000000 0000000000000000 00000000 00000000"), u32},
        });
}

TEST_F(TableStubTest, ErrorAnswersFollowEachMethodsConvention)
{
    ZC_Gen_Table& t = *mTable;
    // Where a method has a result, the check compares it with the default: 0 or false. A void
    // method leaves nothing to compare, so the comma expression yields true as soon as the call
    // returns.
    test::CheckErrorConventions(mSession,
                                {
                                    {"get_RecordCount", false, [&] { return t.get_RecordCount() == 0; }},
                                    {"get_EOF", false, [&] { return !t.get_EOF(); }},
                                    {"Reindex", false, [&] { return t.Reindex(), true; }},
                                    {"put_ForceRead", false, [&] { return t.put_ForceRead(true), true; }},
                                    {"put_IndexChanges", false, [&] { return t.put_IndexChanges(true), true; }},
                                    {"put_RecordBufferSize", false, [&] { return t.put_RecordBufferSize(5), true; }},
                                    {"AddRecord", true, [&] { return t.AddRecord() == 0; }},
                                    {"FirstRecord", true, [&] { return !t.FirstRecord(); }},
                                    {"Compact", true, [&] { return t.Compact(), true; }},
                                    {"Defragment", true, [&] { return t.Defragment(), true; }},
                                    {"Repair", true, [&] { return t.Repair(), true; }},
                                    {"put_Name", true, [&] { return t.put_Name(String("n")), true; }},
                                    {"put_MaxRecordCount", true, [&] { return t.put_MaxRecordCount(1), true; }},
                                    {"put_RecID", true, [&] { return !t.put_RecID(1); }},
                                    {"put_OID", true, [&] { return !t.put_OID(1); }},
                                });
}

TEST_F(TableStubTest, ResultsAreReadInTheirFormsAndAbsentSetsGiveNull)
{
    mSession.server->QueueReply(ReplyWriter().I32(-2).Packet());
    // One false for each of the four calls below that return a set. The flag alone is the whole
    // answer, since nothing follows a set that is absent.
    for (int i = 0; i < 4; ++i)
        mSession.server->QueueReply(ReplyWriter().Bool(false).Packet());

    EXPECT_EQ(-2, mTable->get_ID());
    EXPECT_EQ(nullptr, mTable->SelectAllRecords());
    // Passing a real set makes no difference to the result: null comes from the answer, not from
    // the argument.
    EXPECT_EQ(nullptr, mTable->InvertSelection(smart_ptr<BitSet>(new BitSet(8))));
    EXPECT_EQ(nullptr, mTable->Sort(nullptr, nullptr, false));
    // The typed empty pointer picks the overload that takes a sort order; the call above reaches
    // the field overload through its third argument.
    EXPECT_EQ(nullptr, mTable->Sort(nullptr, smart_ptr<SortOrder>()));
}

TEST_F(TableStubTest, TheNameIsOneStringForEveryTableAndAFailureLeavesIt)
{
    // A second table with remote ID 8 on the same session, needed to show that the name is not
    // kept for each table.
    const smart_ptr<TableProxy> other = MakeProxy<TableProxy>(mSession, 8);
    mSession.server->QueueReply(ReplyWriter().Text8("A").Packet());
    mSession.server->QueueReply(ReplyWriter().Text8("B").Packet());
    mSession.server->QueueReply(test::ErrorReply(0x42513, "refused"));

    // Bound as a reference; a copy would stay "A" and could not show the next call changing it.
    const String& first = mTable->get_Name();
    EXPECT_EQ(String("A"), first);
    // Besides comparing addresses, this makes the second request, and its answer "B" overwrites
    // the string that first refers to. A caller that needs a name beyond the next get_Name on any
    // table must copy it.
    EXPECT_EQ(&first, &other->get_Name());
    EXPECT_EQ(String("B"), first);
    const String* failed = nullptr;
    // On an error get_Name still returns the shared string with its last value, so a caller can
    // notice the failure only through the last client error.
    EXPECT_NO_THROW(failed = &mTable->get_Name());
    EXPECT_EQ(&first, failed);
    EXPECT_EQ(String("B"), first);
    EXPECT_EQ(0x42513u, GetLastClientError());
}

// The shared string starts as "0": only a process in which no table was named yet
// shows it, so the call runs in a new process of this test alone.
TEST_F(TableStubTest, AFirstFailingNameInAFreshProcessIsZero)
{
    // The "threadsafe" style starts the test program again for the statement, where the "fast"
    // style would only fork and so inherit a name set by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, with a fixture of its own, and passes its verdict back
    // as the exit code: 0 if the name was "0", otherwise 1.
    EXPECT_EXIT(
        {
            mSession.server->QueueReply(test::ErrorReply(0x42513, "refused"));
            std::exit(mTable->get_Name() == String("0") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TableStubTest, ExportWritesTheAnsweredFileOnlyWhenItArrivedWhole)
{
    // An answer to Export and the file contents it must leave behind. The last row claims three
    // bytes but brings only one.
    struct Case
    {
        const char* name;
        ReplyWriter answer;
        // Null: the call fails and the old file stays.
        const char* written;
    } const cases[] = {
        {"three bytes", ReplyWriter().File(Hex("616263")).U32(7), "abc"},
        {"empty", ReplyWriter().File({}).U32(0), ""},
        {"cut short", ReplyWriter().FileClaiming(3, Hex("61")), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that a replaced file, an emptied one and an untouched one
        // can be told apart.
        Write("out.txt", "old");
        mSession.server->QueueReply(c.answer.Packet());
        if (c.written)
        {
            // The count comes from the u32 after the file: 7 in the row with three bytes, 0 in the
            // empty one.
            EXPECT_EQ(std::string(c.written).size() == 3 ? 7u : 0u, mTable->Export(0, At("out.txt"), nullptr));
            EXPECT_EQ(c.written, Read("out.txt"));
        }
        else
        {
            try
            {
                mTable->Export(0, At("out.txt"), nullptr);
                ADD_FAILURE() << "no exception";
            }
            catch (const xConnectionError& error)
            {
                EXPECT_EQ(kErrBrokenPacket, error.get_ErrorCode());
            }
            // A short answer must be noticed before the target is touched, or the user would lose
            // the old file to a failed export.
            EXPECT_EQ("old", Read("out.txt"));
        }
        // Checked after success and failure alike: no file with a longer name may remain beside
        // out.txt. The final dot keeps out.txt itself from matching.
        EXPECT_EQ("", mFolder.FindFile("out.txt."));
    }
}

TEST_F(TableStubTest, ImportSendsTheFileOrRefusesOneNoRequestCanFrame)
{
    Write("data.txt", "a;b\n");
    mSession.server->QueueReply(ReplyWriter().U32(1).Packet());
    EXPECT_EQ(1u, mTable->Import(0, At("data.txt"), nullptr, 0));
    const auto sent = mSession.CallRequests();
    ASSERT_EQ(1u, sent.size());
    // The file starts at byte 4 of the parameters, after the u32 of the first argument: an
    // eight-byte length and then the contents.
    const test::RequestFile file = sent[0].FileAt(4);
    EXPECT_EQ(4u, file.length);
    EXPECT_EQ(Hex("613B620A"), file.contents);

    // Sparse files: no disk space is used.
    std::ofstream(Path("large")).close();
    // The parameters take 20 bytes besides the contents and the framing 30. With 0xFFFFFFF0 bytes
    // of file the total would be 4294967280 + 50 = 4294967330, more than the 4294967295 that the
    // u32 total length can hold. truncate needs an existing file, which is why it is created
    // first.
    ASSERT_EQ(0, truncate(Path("large").c_str(), 0xFFFFFFF0ll));
    try
    {
        mTable->Import(0, At("large"), nullptr, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const xException& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
    }
    // Still only the request for data.txt: the large file was refused before anything was sent, so
    // the connection remains usable for the next import.
    EXPECT_EQ(1u, mSession.CallRequests().size());

    // At exactly 0xFFFFFFFF bytes the expected outcome is different: the request is sent with that
    // length but without contents, so its parameters are just 4 + 8 + 4 + 4 = 20 bytes.
    ASSERT_EQ(0, truncate(Path("large").c_str(), 0xFFFFFFFFll));
    mSession.server->QueueReply(ReplyWriter().U32(0).Packet());
    mTable->Import(0, At("large"), nullptr, 0);
    const auto requests = mSession.CallRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(Hex("00000000 00000000FFFFFFFF 00000000 00000000"), requests[1].parameters);
}

TEST_F(TableStubTest, PlaceholdersAnswerWithoutTraffic)
{
    const smart_ptr<test::FieldSpy> field(new test::FieldSpy(0x71));
    // No reply is queued in this test, so each of these methods has to answer without the server:
    // null for fields and false for Diagnose.
    EXPECT_EQ(nullptr, mTable->get_Field(uint16_t{1}));
    EXPECT_EQ(nullptr, mTable->get_Field(String("RecID")));
    EXPECT_EQ(nullptr, mTable->CreateField(String("f"), 8, 0, nullptr));
    EXPECT_EQ(nullptr, mTable->ConvertField(smart_ptr<I_Field>(field.get()), 19, 0, nullptr));
    EXPECT_FALSE(mTable->Diagnose(smart_ptr<I_OStream>(), kVerbose_High));
    EXPECT_FALSE(mTable->Diagnose(At("report"), kVerbose_High));
    mTable->Dump(At("dump"), 1, kDumpStructureAndData, false, kOS_Unix, "UTF-8");
    mTable->LoadDump(At("dump"), 1, "UTF-8");
    EXPECT_TRUE(mSession.CallRequests().empty());
    // The locations given to Diagnose, Dump and LoadDump must not have been created either, not
    // even as empty files.
    for (const char* name : {"report", "dump"})
        EXPECT_EQ("", mFolder.FindFile(name));
}

TEST_F(TableStubTest, FieldArgumentsTravelAsIdsAndForeignOnesAreRefusedUnsent)
{
    // A field that is no remote stub, so it has no ID the server would know.
    const smart_ptr<test::FakeField> foreign(new test::FakeField(String("engine"), 8));
    // Both methods that send a field are tried, because each has to refuse it before its request
    // goes out.
    for (const bool sort : {false, true})
    {
        SCOPED_TRACE(sort ? "Sort" : "DropField");
        try
        {
            if (sort)
                mTable->Sort(nullptr, smart_ptr<I_Field>(foreign.get()), true);
            else
                mTable->DropField(smart_ptr<I_Field>(foreign.get()));
            ADD_FAILURE() << "no exception";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(0x99513u, error.get_ErrorCode());
        }
    }
    EXPECT_TRUE(mSession.CallRequests().empty());

    mSession.server->QueueReply(ReplyWriter().Packet());
    // A null field is not refused like a foreign one: it is sent as ID 0, and what that means is
    // left to the server.
    mTable->DropField(nullptr);
    ASSERT_EQ(1u, mSession.CallRequests().size());
    EXPECT_EQ(Hex("00000000"), mSession.CallRequests()[0].parameters);
}

} // namespace
} // namespace qmx
