/*
 * Exercises the two ways a file travels: PutFile and GetFile carry it as one packet parameter, a
 * length and then the bytes, while SendFile and ReceiveFile cut it into chunk packets that the
 * other side answers one by one. For the chunks, memory streams stand in for the connection, so
 * the answers have to be laid out before the call that reads them. The files live in a scratch
 * folder of the fixture. The receivers must leave an old target untouched until the whole file has
 * arrived.
 */
#include "remote/packets/FileTransfer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::MakePacket;
using test::MemoryBinaryStream;
using test::ReceivedPacket;

class FileTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        ASSERT_TRUE(mFolder.ok());
    }

    std::string Path(const char* name) const { return mFolder.get_Path() + "/" + name; }
    smart_ptr<I_Location> Location(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(Path(name).c_str()));
    }
    // 31 times 256 is a multiple of 256, so i * 31 alone would repeat every 256 bytes. The i / 256
    // term shifts the next block: byte 0 is 0 and byte 256 is 1, so swapped neighbours show up.
    // The temporary stream closes at the end of its statement, so the file is complete on return.
    Bytes MakeFile(const char* name, size_t size) const
    {
        Bytes content(size);
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<uint8_t>(i * 31 + i / 256);
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(content.data()), size);
        return content;
    }
    // A file that is missing reads as empty, so comparing with empty content does not prove that
    // the file exists.
    Bytes ReadFile(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Exists(const char* name) const { return access(Path(name).c_str(), F_OK) == 0; }

    test::ScratchFolder mFolder{"zk_file_transfer_"};
};

// The chunk packets that a SendFile wrote: length, remaining count and bytes.
struct Chunk
{
    uint32_t length;
    uint64_t remaining;
    Bytes bytes;
};

std::vector<Chunk> ReadChunks(const Bytes& sent)
{
    std::vector<Chunk> chunks;
    smart_ptr<MemoryBinaryStream> in(new MemoryBinaryStream(sent));
    while (!in->get_Unread().empty())
    {
        PacketRcv packet(*in, nullptr, test::MakeCompressor());
        packet.Recieve();
        EXPECT_EQ(packet.get_RemoteID(), 0u);
        EXPECT_EQ(packet.get_Command(), 15u);
        EXPECT_EQ(packet.get_Version(), 0x300);
        Chunk chunk;
        chunk.length = packet.get_ULongParam();
        chunk.remaining = packet.get_ULLongParam();
        chunk.bytes.resize(chunk.length);
        packet.get_BinaryParam(chunk.bytes.data(), chunk.length);
        // Nothing may follow the three parameters: not even one more byte can be read.
        EXPECT_FALSE(packet.IsReadingSafe(1));
        chunks.push_back(chunk);
    }
    return chunks;
}

// Packets without parameters, one after the other; in these tests 79 accepts a chunk and 69
// reports a failure.
Bytes Answers(std::initializer_list<uint32_t> commands)
{
    Bytes bytes;
    for (const uint32_t command : commands)
    {
        const Bytes answer = MakePacket(command);
        bytes.insert(bytes.end(), answer.begin(), answer.end());
    }
    return bytes;
}

TEST_F(FileTransferTest, PutFileSendsTheLengthAndTheBytes)
{
    MakeFile("empty", 0);
    EXPECT_EQ(test::SentParameters([&](PacketSnd& p) { PutFile(p, Location("empty")); }), Bytes(8, 0x00));

    const Bytes content = MakeFile("data", 70000);
    uint16_t count = 0;
    const Bytes sent = test::SentBytes(
        [&](PacketSnd& p)
        {
            PutFile(p, Location("data"));
            count = p.get_ParamCount();
        });
    EXPECT_EQ(count, 1);
    ReceivedPacket packet(sent);
    GetFile(packet.get(), Location("copy"));
    EXPECT_EQ(ReadFile("copy"), content);
}

TEST_F(FileTransferTest, AFileOfFourGibibytesTravelsAsItsLengthAloneAndIsRefusedOnReceipt)
{
    // Sparse: no disk space is used.
    std::ofstream(Path("huge")).close();
    // 0xFFFFFFFF is 4294967295, the largest value of 32 bits. At this size PutFile writes the
    // eight-byte length and no content, and GetFile must not take such a lone length for an empty
    // file.
    ASSERT_EQ(truncate(Path("huge").c_str(), 0xFFFFFFFFll), 0);
    uint16_t count = 0;
    const Bytes parameters = test::SentParameters(
        [&](PacketSnd& p)
        {
            PutFile(p, Location("huge"));
            count = p.get_ParamCount();
        });
    EXPECT_EQ(parameters, (Bytes{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(count, 1);

    ReceivedPacket packet(MakePacket(79, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 1));
    try
    {
        GetFile(packet.get(), Location("received"));
        FAIL() << "a length alone was taken as an empty file";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), kErrBrokenPacket);
    }
    EXPECT_FALSE(Exists("received"));
}

// Bytes that would take the packet's total length or its envelope's lengths past
// 32 bits are refused before the packet is touched.
TEST_F(FileTransferTest, PutFileRefusesAFileThatNoPacketCanFrame)
{
    // 0xFFFFFFF0 is 4294967280, only 15 short of the 32-bit maximum, which is less than the
    // packet's own framing needs. 0x80000000, 2147483648, leaves room for the framing, so there it
    // is the envelope's lengths that stand in the way.
    for (const long long size : {0xFFFFFFF0ll, 0x80000000ll})
    {
        SCOPED_TRACE(size);
        std::ofstream(Path("large")).close();
        ASSERT_EQ(truncate(Path("large").c_str(), size), 0);
        uint16_t count = 1;
        const Bytes parameters = test::SentParameters(
            [&](PacketSnd& p)
            {
                // Caught inside the lambda, so that the packet can still be asked for its count
                // after the refusal.
                try
                {
                    PutFile(p, Location("large"));
                    ADD_FAILURE() << "the file was taken";
                }
                catch (const xException& error)
                {
                    EXPECT_EQ(error.get_ErrorCode(), 0x99513u);
                }
                count = p.get_ParamCount();
            });
        EXPECT_TRUE(parameters.empty());
        EXPECT_EQ(count, 0);
    }
}

TEST_F(FileTransferTest, GetFileReplacesTheTargetOnlyOnceTheWholeFileArrived)
{
    // A null received means that GetFile must throw and leave the old file; "" expects a real,
    // empty file. In "cut short" the length says 5 and two bytes follow; in "no length" only four
    // of the length's eight bytes are there.
    struct Case
    {
        const char* name;
        Bytes parameters;
        // Empty: the old file stays.
        const char* received;
    } const cases[] = {
        {"whole", {0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'}, "abc"},       {"empty", {0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"cut short", {0, 0, 0, 0, 0, 0, 0, 5, 'a', 'b'}, nullptr},      {"no length", {0, 0, 0, 0}, nullptr},
        {"length alone", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ofstream(Path("target"), std::ios::binary | std::ios::trunc) << "old contents";
        ReceivedPacket packet(MakePacket(79, c.parameters, 1));
        if (c.received)
        {
            GetFile(packet.get(), Location("target"));
            const std::string text(c.received);
            EXPECT_EQ(ReadFile("target"), Bytes(text.begin(), text.end()));
            struct stat info;
            ASSERT_EQ(stat(Path("target").c_str(), &info), 0);
            // The finished file is readable and writable by its owner alone; it does not depend on
            // the mode a plain ofstream would give.
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
        else
        {
            EXPECT_THROW(GetFile(packet.get(), Location("target")), xConnectionError);
            const std::string old("old contents");
            EXPECT_EQ(ReadFile("target"), Bytes(old.begin(), old.end()));
        }
        // Nothing of the transfer is left beside the target.
        EXPECT_EQ(mFolder.FindFile("target."), "");
    }
}

TEST_F(FileTransferTest, SendFileGoesInChunksOfAtMost102400Bytes)
{
    const Bytes content = MakeFile("data", 250000);
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    smart_ptr<MemoryBinaryStream> in(new MemoryBinaryStream(Answers({79, 79, 79})));
    EXPECT_TRUE(SendFile(Location("data"), *out, *in, test::MakeCompressor()));
    const std::vector<Chunk> chunks = ReadChunks(out->get_Bytes());
    ASSERT_EQ(chunks.size(), 3u);
    // 250000 is 102400 + 102400 + 45200. After the first chunk 147600 bytes remain, after the
    // second 45200, after the third 0.
    const uint32_t lengths[] = {102400, 102400, 45200};
    const uint64_t remaining[] = {147600, 45200, 0};
    Bytes joined;
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(chunks[i].length, lengths[i]);
        EXPECT_EQ(chunks[i].remaining, remaining[i]);
        joined.insert(joined.end(), chunks[i].bytes.begin(), chunks[i].bytes.end());
    }
    EXPECT_EQ(joined, content);
    // The answer to the last chunk is read as well; left in the stream, it would be taken for the
    // answer to the next request.
    EXPECT_TRUE(in->get_Unread().empty());
}

TEST_F(FileTransferTest, SendFileOfAnEmptyFileIsOneEmptyChunk)
{
    MakeFile("empty", 0);
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    smart_ptr<MemoryBinaryStream> in(new MemoryBinaryStream(Answers({79})));
    EXPECT_TRUE(SendFile(Location("empty"), *out, *in, test::MakeCompressor()));
    const std::vector<Chunk> chunks = ReadChunks(out->get_Bytes());
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].length, 0u);
    EXPECT_EQ(chunks[0].remaining, 0u);
}

TEST_F(FileTransferTest, SendFileStopsAtAnErrorAnswer)
{
    MakeFile("data", 250000);
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    // The 69 answers the second chunk, so SendFile returns false with two chunks out; the third is
    // not sent, although an answer for it lies ready.
    smart_ptr<MemoryBinaryStream> in(new MemoryBinaryStream(Answers({79, 69, 79})));
    EXPECT_FALSE(SendFile(Location("data"), *out, *in, test::MakeCompressor()));
    EXPECT_EQ(ReadChunks(out->get_Bytes()).size(), 2u);
}

// Chunk packets as a server sends them.
Bytes Chunks(const std::vector<std::pair<std::string, uint64_t>>& chunks)
{
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    for (const auto& chunk : chunks)
    {
        PacketSnd packet(*out, 0, 15, nullptr, test::MakeCompressor(), 0x300);
        packet.put_ULongParam(static_cast<uint32_t>(chunk.first.size()));
        packet.put_ULLongParam(chunk.second);
        packet.put_BinaryParam(chunk.first.data(), static_cast<uint32_t>(chunk.first.size()));
        packet.Send();
    }
    return out->get_Bytes();
}

TEST_F(FileTransferTest, ReceiveFileAnswersEachChunk)
{
    smart_ptr<MemoryBinaryStream> in(new MemoryBinaryStream(Chunks({{"hello ", 5}, {"world", 0}})));
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    EXPECT_TRUE(ReceiveFile(Location("received"), *out, *in, test::MakeCompressor()));
    const std::string text = "hello world";
    EXPECT_EQ(ReadFile("received"), Bytes(text.begin(), text.end()));
    EXPECT_EQ(out->get_Bytes(), Answers({79, 79}));
}

TEST_F(FileTransferTest, ReceiveFileLeavesTheTargetAsItWasWhenTheChunksStopEarly)
{
    std::ofstream(Path("received"), std::ios::binary) << "old";
    Bytes cut = Chunks({{"hello ", 5}, {"world", 0}});
    // The missing 10 bytes belong to the second packet, so the failure comes after the first chunk
    // has arrived whole, when data has been received but the target must still read "old".
    cut.resize(cut.size() - 10);
    smart_ptr<MemoryBinaryStream> in(new MemoryBinaryStream(cut));
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    EXPECT_THROW(ReceiveFile(Location("received"), *out, *in, test::MakeCompressor()), xException);
    EXPECT_EQ(ReadFile("received"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(mFolder.FindFile("received."), "");
}

TEST_F(FileTransferTest, ReceiveFileAnswers69WhenItCannotWrite)
{
    // Files of this process may not grow beyond 4 bytes; the write fails with EFBIG.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write come back with an error. It
    // has to be ignored before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    smart_ptr<MemoryBinaryStream> in(new MemoryBinaryStream(Chunks({{"too long for it", 0}})));
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    EXPECT_THROW(ReceiveFile(Location("received"), *out, *in, test::MakeCompressor()), xException);
    // The limit goes back before the signal's old handling. With the two swapped, a write by the
    // test program to a file could meet the 4-byte limit and end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(out->get_Bytes(), Answers({69}));
}

} // namespace
} // namespace qmx
