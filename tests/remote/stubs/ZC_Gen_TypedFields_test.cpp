// The typed-field stubs: BLOB files and placeholders, picture placeholders, the
// object-pointer field's table and field arguments, approximate and string
// requests.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/io/I_Location.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "remote/core/ClientErrors.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/FieldStubProxies.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeField.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::StubSession;

class TypedFieldStubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to read or
        // write files without a folder.
        ASSERT_TRUE(mFolder.ok());
    }
    // Assigns a default-constructed set over the process-wide one, so that factories in use during
    // one test are not found by the next. It runs after the locals of the test body are gone.
    void TearDown() override { get_ProxyFactories() = ProxyFactories(); }

    std::string Path(const char* name) const { return mFolder.get_Path() + "/" + name; }
    smart_ptr<I_Disk_Location> Location(const char* name) const
    {
        return smart_ptr<I_Disk_Location>(CreateDiskLocation(Path(name).c_str()));
    }
    void Write(const char* name, const std::string& content) const
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the stub is called. Binary mode keeps every byte as given.
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const char* name) const
    {
        // A file that cannot be opened gives an empty string, just as an empty file does.
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Members are destroyed in reverse order, so the watchdog goes first and the folder after it.
    test::ScratchFolder mFolder{"zk_typed_stubs_"};
    test::Watchdog mWatchdog{"TypedFieldStubTest"};
};

// The file form: u64 length, then the bytes.
Bytes FileForm(const std::string& content)
{
    // For "new" this gives 11 bytes: eight for the length 3, then the three characters. For an
    // empty string the eight length bytes stand alone.
    Bytes form = ReplyWriter().U64(content.size()).get_Bytes();
    form.insert(form.end(), content.begin(), content.end());
    return form;
}

// Both files hold text beforehand. An answer of length 0 still has to empty the first, and the
// second shrinks from 33 bytes to 3, so a write that did not truncate would leave the tail of the
// old text behind.
TEST_F(TypedFieldStubTest, ToFileWritesTheAnsweredFileInPlaceOfTheOldOne)
{
    StubSession session;
    auto blob = test::Attach<test::BlobProxy>(session);
    Write("empty", "old contents");
    Write("full", "old contents, longer than the new");
    // Replies are used in the order they are queued: the empty form answers the first call below
    // and "new" the second.
    session.server->QueueReply(ReplyWriter().Raw(FileForm("")).Packet());
    session.server->QueueReply(ReplyWriter().Raw(FileForm("new")).Packet());

    blob->ToFile(Location("empty"));
    blob->ToFile(Location("full"));

    EXPECT_EQ("", Read("empty"));
    EXPECT_EQ("new", Read("full"));
    const auto requests = session.CallRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0xDE68D261u, requests[0].command);
    EXPECT_EQ(0, requests[0].count);
}

// The server's answer also has the file form here, but unlike ToFile this call must not write it
// to the location it was given.
TEST_F(TypedFieldStubTest, FromFileSendsNoFileAndLeavesTheLocalFileAsItWas)
{
    StubSession session;
    auto blob = test::Attach<test::BlobProxy>(session);
    // The explicit length is needed because the text has a zero byte after its first six
    // characters; without it the string would end there and the test would lose the bytes that are
    // hardest to keep.
    const std::string content("local \x00\xFF bytes", 14);
    Write("input", content);
    // The second answer is the telling one: a stub that stored it would replace the 14 local bytes
    // with 21 others. The first would empty the file.
    for (const Bytes& answer : {FileForm(""), FileForm("what the server holds")})
    {
        session.server->QueueReply(ReplyWriter().Raw(answer).Packet());
        blob->FromFile(Location("input"));
        EXPECT_EQ(content, Read("input"));
    }
    for (const auto& request : session.CallRequests())
    {
        EXPECT_EQ(0x5D6A8E5Fu, request.command);
        EXPECT_EQ(0, request.count);
        // An exact size holds for both rounds, so anything added to the request, such as the
        // file's content, would show.
        EXPECT_EQ(30u, request.raw.size());
    }
}

TEST_F(TypedFieldStubTest, BlobAndPicturePlaceholdersLeaveTheirOutputsAloneAndSendNothing)
{
    StubSession session;
    auto blob = test::Attach<test::BlobProxy>(session);
    auto picture = test::Attach<test::PictureProxy>(session);
    // The array has no terminating zero, so the comparison below passes the length 4.
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(0u, blob->ReadData(buffer, sizeof buffer));
    EXPECT_EQ(std::string("abcd"), std::string(buffer, 4));
    blob->WriteData(buffer, sizeof buffer);
    smart_ptr<test::MemoryBinaryStream> dump(new test::MemoryBinaryStream());
    blob->Dump(*dump);
    EXPECT_TRUE(dump->get_Bytes().empty());

    // The outputs start with recognisable values that are neither null nor zero. A placeholder
    // that cleared or filled them would therefore be noticed.
    uint8_t marker = 0;
    uint8_t* data = &marker;
    uint32_t size = 99;
    void* pixmap = &marker;
    int32_t width = 1, height = 2, depth = 3;
    EXPECT_EQ(nullptr, picture->ReadPicture());
    EXPECT_FALSE(picture->ReadPictureAs(kPictType_BMP, 80, data, size));
    EXPECT_EQ(&marker, data);
    EXPECT_EQ(99u, size);
    EXPECT_FALSE(picture->ReadAsPixMap(pixmap, width, height, depth));
    EXPECT_EQ(&marker, pixmap);
    EXPECT_EQ(1, width);
    EXPECT_EQ(2, height);
    EXPECT_EQ(3, depth);
    EXPECT_FALSE(picture->WritePictureAs(&marker, kPictType_BMP, 80, 1));
    EXPECT_FALSE(picture->WritePixMapAs(&marker, 1, 1, 24, kPictType_BMP, 80));

    // The only reply is queued after the placeholder calls, for the one call here that does ask
    // the server.
    session.server->QueueReply(ReplyWriter().I16(10).Packet());
    EXPECT_EQ(kPictType_BMP, picture->get_PictureType());
    const auto requests = session.CallRequests();
    // One request in total is the proof that none of the placeholder calls above reached the
    // server, since each would have raised the count.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x4C950834u, requests[0].command);
}

// Proxies go out as their ids, and an id that comes back is turned into a table proxy by the
// factories.
TEST_F(TypedFieldStubTest, ObjectPointerTargetsAndKeyFieldsTravelAsRemoteIds)
{
    StubSession session;
    test::CountingFactories factories;
    auto pointer = test::Attach<test::ObjectPtrProxy>(session);
    auto key = test::Attach<test::FieldProxy>(session, 0x15);
    auto targetKey = test::Attach<test::FieldProxy>(session, 0x16);
    smart_ptr<test::TableSpy> target(new test::TableSpy(0x30));

    // The five replies match the five calls below: two empty ones for the setters, then the id 0
    // and twice the id 0x31 for the three reads of the target.
    session.server->QueueReply(ReplyWriter().Packet());
    session.server->QueueReply(ReplyWriter().Packet());
    session.server->QueueReply(ReplyWriter().U32(0).Packet());
    session.server->QueueReply(ReplyWriter().U32(0x31).Packet());
    session.server->QueueReply(ReplyWriter().U32(0x31).Packet());

    pointer->ConvertFromRDB(key.get(), targetKey.get());
    pointer->put_Target(target.get());
    // An answered id of 0 means no target, and no table is made for it.
    EXPECT_EQ(nullptr, pointer->get_Target());
    const smart_ptr<I_Table> made = pointer->get_Target();
    ASSERT_TRUE(made);
    EXPECT_EQ(1, factories.tablesMade);
    // The same id answered again, while `made` still holds the first proxy, must give that very
    // object, so the count of tables made stays at 1.
    EXPECT_EQ(made.get(), pointer->get_Target().get());
    EXPECT_EQ(1, factories.tablesMade);
    // Two answers with 0x31 lead to one refresh in all. The cast relies on the factories making
    // TableSpy objects.
    EXPECT_EQ(1, static_cast<test::TableSpy*>(made.get())->refreshes);

    const auto requests = session.CallRequests();
    // One convert, one put and three gets: the target is asked for anew each time, even when its
    // proxy already exists.
    ASSERT_EQ(5u, requests.size());
    EXPECT_EQ(0x911B4A10u, requests[0].command);
    // The two ids stand in argument order, the key field 0x15 before the target's key 0x16.
    EXPECT_EQ(Hex("00000015 00000016"), requests[0].parameters);
    EXPECT_EQ(0xF4B8536Fu, requests[1].command);
    EXPECT_EQ(Hex("00000030"), requests[1].parameters);
    EXPECT_EQ(0xA7F4F749u, requests[2].command);
}

TEST_F(TypedFieldStubTest, NullArgumentsGoAsIdZeroAndEngineObjectsAreNotSent)
{
    StubSession session;
    auto pointer = test::Attach<test::ObjectPtrProxy>(session);
    auto key = test::Attach<test::FieldProxy>(session, 0x15);
    // These two implement the interfaces without being proxies, so they have no remote id that
    // could be sent.
    smart_ptr<test::FakeField> engineField(new test::FakeField(String("k"), 8));
    smart_ptr<test::FakeTable> engineTable(new test::FakeTable(u"t"));
    // One reply is enough, as only the first of the three calls below may send a request.
    session.server->QueueReply(ReplyWriter().Packet());

    pointer->ConvertFromRDB(key.get(), nullptr);
    try
    {
        pointer->ConvertFromRDB(key.get(), engineField.get());
        // Reached only when the call did not throw; it marks the test as failed but lets the
        // remaining checks run.
        ADD_FAILURE() << "no exception";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
    }
    // Unlike the field argument above, an engine table raises no exception: the call returns and
    // sends nothing.
    pointer->put_Target(engineTable.get());

    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    // The absent key keeps its place as a zero id, so the parameters are still two ids long.
    EXPECT_EQ(Hex("00000015 00000000"), requests[0].parameters);
}

TEST_F(TypedFieldStubTest, ApproximateAndStringRequestsCarryTheirArguments)
{
    StubSession session;
    auto approximate = test::Attach<test::ApproximateProxy>(session);
    auto text = test::Attach<test::StringFieldProxy>(session);
    session.server->QueueReply(ReplyWriter().U16(12).Packet());
    session.server->QueueReply(ReplyWriter().Packet());
    // The absent form is what FindContains turns into the null result expected below.
    session.server->QueueReply(ReplyWriter().Raw(test::AbsentForm()).Packet());
    session.server->QueueReply(ReplyWriter().Text8("two words").Packet());

    EXPECT_EQ(12, approximate->get_Precision());
    approximate->put_Scale(3);
    smart_ptr<I_Value> pattern(CreateValueLong());
    pattern->put_Long(1);
    EXPECT_EQ(nullptr, text->FindContains(pattern, nullptr, kSearch_Scan));
    // The comma in the argument is missing from the result, which shows that the stub returns the
    // server's text and does no splitting itself.
    EXPECT_EQ(String("two words"), text->SplitToWords(String("two, words")));

    const auto requests = session.CallRequests();
    ASSERT_EQ(4u, requests.size());
    EXPECT_EQ(0xA6085363u, requests[0].command);
    EXPECT_EQ(0xE3A9CD30u, requests[1].command);
    // The scale 3 travels as two bytes.
    EXPECT_EQ(Hex("0003"), requests[1].parameters);
    EXPECT_EQ(0xE5439651u, requests[2].command);
    EXPECT_EQ(Hex("01 00000008 00000004 00 00 00000001 00 0001"), requests[2].parameters);
    EXPECT_EQ(0x7F14B9E3u, requests[3].command);
    EXPECT_EQ(test::Text8("two, words"), requests[3].parameters);
}

} // namespace
} // namespace qmx
