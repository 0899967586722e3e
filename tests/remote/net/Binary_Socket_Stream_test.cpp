/*
 * Checks buffering, byte order, errors and lifetime of the binary socket stream. One group of
 * tests replaces the medium with a recorder in memory, so the exact size and order of each send
 * and the bounds of each receive can be compared. The other group runs over a real loopback
 * connection, where a scripted peer sends, closes or waits, and covers end of stream, a vanished
 * peer, interrupted receives and closing the descriptor.
 */
#include "remote/net/Binary_Socket_Stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "remote/core/ClientErrors.h"
#include "remote/net/SOCK_Stream.h"
#include "remote/net/Socket_Stream_T.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/SocketStreams.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::LoopbackPeer;

// A socket stream whose medium only records what each send got.
class RecordingStream : public Binary_Socket_Stream
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit RecordingStream(uint32_t bufferSize) : Binary_Socket_Stream(bufferSize) {}

    // The static table takes its offsets from the first object that asks and serves later ones
    // too, because a part's offset is the same in each object of one class. The zero row ends the
    // table.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_IStream, OffsetOf<I_IStream>(this)}, {IID_I_OStream, OffsetOf<I_OStream>(this)}, {0, 0}};
        return table;
    }
    void Close() override {}

    std::vector<Bytes> sends;
    // What the peer has sent, taken by receives in order; each receive's bounds.
    Bytes incoming;
    // Index of the first byte not yet handed out; ReceiveSome stops it at the end of incoming.
    size_t taken = 0;
    std::vector<std::pair<size_t, size_t>> receives;

protected:
    int Descriptor() const override { return -1; }
    // Keeps one entry per call, so the boundaries between sends stay visible. It reports the full
    // size, so the stream above never meets a short send.
    ptrdiff_t SendAll(const void* data, size_t size) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        sends.emplace_back(bytes, bytes + size);
        return static_cast<ptrdiff_t>(size);
    }
    // Hands over as much as fits, even beyond the least asked for, and answers 0 once incoming is
    // used up, just as recv does after the peer has closed.
    ptrdiff_t ReceiveSome(void* buffer, size_t least, size_t most) override
    {
        receives.emplace_back(least, most);
        const size_t size = std::min(most, incoming.size() - taken);
        std::copy(incoming.begin() + taken, incoming.begin() + taken + size, static_cast<uint8_t*>(buffer));
        taken += size;
        return static_cast<ptrdiff_t>(size);
    }
    // Time-outs are switched off here: no transfer ever counts as late.
    void StartTransferTime() override {}
    bool TransferTimedOut() const override { return false; }
    bool TransferTimeOver() override { return false; }
};

std::vector<size_t> SendSizes(const RecordingStream& stream)
{
    std::vector<size_t> sizes;
    for (const Bytes& send : stream.sends)
        sizes.push_back(send.size());
    return sizes;
}

// With a buffer of 1440, a put that no longer fits pushes out what is waiting and isn't split to
// fill the gap. So 1000 after 1000 gives two sends of 1000, the second at the Flush. A buffer
// filled exactly, as by 100 and 1340, leaves as one send.
TEST(SocketStreamTest, PutsGatherInTheSendBuffer)
{
    const struct
    {
        const char* name;
        size_t buffered;
        size_t put;
        bool flush;
        std::vector<size_t> sends;
    } cases[] = {
        {"1000 bytes then Flush", 0, 1000, true, {1000}},
        {"1000 bytes without Flush", 0, 1000, false, {}},
        {"a whole buffer", 0, 1440, false, {1440}},
        // A put larger than the buffer leaves whole, in one send.
        {"5000 bytes", 0, 5000, false, {5000}},
        {"5000 bytes after 100", 100, 5000, false, {100, 5000}},
        {"1000 bytes after 1000, then Flush", 1000, 1000, true, {1000, 1000}},
        {"1340 bytes after 100, then Flush", 100, 1340, true, {1440}},
    };
    for (const auto& c : cases)
    {
        smart_ptr<RecordingStream> stream(new RecordingStream(1440));
        const Bytes before(c.buffered, 0x11);
        const Bytes data(c.put, 0x22);
        stream->put(before.data(), static_cast<uint32_t>(before.size()));
        stream->put(data.data(), static_cast<uint32_t>(data.size()));
        if (c.flush)
            stream->Flush();
        EXPECT_EQ(SendSizes(*stream), c.sends) << c.name;
        Bytes all;
        for (const Bytes& send : stream->sends)
            all.insert(all.end(), send.begin(), send.end());
        // Without a Flush the sent bytes may be fewer than those put, so only a prefix of equal
        // length is compared.
        Bytes expected = before;
        expected.insert(expected.end(), data.begin(), data.end());
        // What left, left in order.
        EXPECT_EQ(Bytes(expected.begin(), expected.begin() + all.size()), all) << c.name;
    }
}

// A packet's header and body come in one receive: the gets after the first take
// what it brought; a get too large for the buffer receives into its destination.
TEST(SocketStreamTest, GetsTakeWhatOneReceiveBrought)
{
    smart_ptr<RecordingStream> stream(new RecordingStream(0));
    // Multiplying by 7 gives a byte pattern that repeats only after 256 positions, so a small
    // shift in the data shows up.
    for (size_t i = 0; i < 40000; ++i)
        stream->incoming.push_back(static_cast<uint8_t>(i * 7));
    // The sizes add up to 40000, the whole of incoming.
    const uint32_t sizes[] = {4, 6, 90, 36284, 3616};
    Bytes read;
    for (const uint32_t size : sizes)
    {
        Bytes part(size);
        stream->get(part.data(), size);
        EXPECT_EQ(stream->get_LastCount(), size);
        read.insert(read.end(), part.begin(), part.end());
    }
    EXPECT_EQ(read, stream->incoming);
    // The first receive needs 4 bytes and brings 16384. After gets of 4, 6 and 90 bytes, 16284 are
    // left; the get of 36284 takes those and lacks 20000, more than the buffer holds, so they go
    // straight to the destination. The last 3616 come through the buffer again.
    const std::vector<std::pair<size_t, size_t>> receives = {{4, 16384}, {20000, 20000}, {3616, 16384}};
    EXPECT_EQ(stream->receives, receives);
    // What is left in the peer's stream ends the next get: nothing more came.
    uint32_t value = 0;
    EXPECT_THROW(stream->get(value), xStreamError);
    EXPECT_TRUE(stream->get_Eof());
}

TEST(SocketStreamTest, ScalarsAndTextGoBigEndian)
{
    smart_ptr<RecordingStream> stream(new RecordingStream(0));
    stream->put(int32_t(1));
    stream->put(1.0);
    stream->put(uint16_t(0xABCD));
    // A length of -1 leaves it to the stream to find the end of the text.
    stream->put(u"A", -1);
    stream->put("abc", -1);
    // Nothing may be read through the null pointer despite the length of 4: after the 'c' of the
    // previous text only zero bytes follow.
    stream->put(static_cast<const char*>(nullptr), 4);
    // No Flush is needed before collecting, since with a send buffer of 0 bytes the puts have
    // already left.
    Bytes all;
    for (const Bytes& send : stream->sends)
        all.insert(all.end(), send.begin(), send.end());
    EXPECT_EQ(all, (Bytes{0x00, 0x00, 0x00, 0x01, 0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xCD,
                          0x00, 0x00, 0x00, 0x01, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 'a',  'b',
                          'c',  0x00, 0x00, 0x00, 0x00}));
    // A socket can't be repositioned, so Seek answers its failure value and the position stays 0.
    EXPECT_EQ(stream->Seek(5, kFromStart), 0xFFFFFFFFu);
    EXPECT_EQ(stream->Tell(), 0u);
}

// A get of four bytes separates two endings: a close after two bytes is partial data and doesn't
// set the end flag, while a close before the first byte is end of stream and does.
TEST(SocketStreamTest, ReadsTakeExactlyTheirBytes)
{
    test::Watchdog watchdog("ReadsTakeExactlyTheirBytes");
    const struct
    {
        const char* name;
        Bytes sent;
        uint32_t error;
    } cases[] = {
        {"four bytes", {0x00, 0x00, 0x01, 0x2A}, 0},
        {"two bytes and close", {0x01, 0x02}, kErrStreamPartialData},
        {"close at once", {}, kErrStreamEof},
    };
    for (const auto& c : cases)
    {
        LoopbackPeer peer;
        if (!c.sent.empty())
            peer.Send(c.sent);
        peer.Start();
        test::ConnectedStream stream = test::ConnectStream(peer.get_Port(), false);
        ASSERT_EQ(stream.result, 0) << c.name;
        uint32_t value = 0;
        // Stays 0 unless the get throws, so it can be compared with the expected code in all three
        // cases.
        uint32_t error = 0;
        try
        {
            stream.in->get(value);
        }
        catch (const xStreamError& thrown)
        {
            error = thrown.get_ErrorCode();
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(stream.in->get_Eof(), c.error == kErrStreamEof) << c.name;
        EXPECT_EQ(stream.in->get_LastError(), c.error) << c.name;
        if (c.error == 0)
        {
            EXPECT_EQ(value, 0x12Au);
        }
        EXPECT_TRUE(peer.Join()) << c.name;
    }
}

TEST(SocketStreamTest, WritingToAPeerThatHasGoneFailsWithoutEndingTheProcess)
{
    test::Watchdog watchdog("WritingToAPeerThatHasGone");
    // The default disposition, which would end the process on SIGPIPE.
    const auto saved = std::signal(SIGPIPE, SIG_DFL);
    LoopbackPeer peer;
    peer.Start();
    test::ConnectedStream stream = test::ConnectStream(peer.get_Port(), false);
    ASSERT_EQ(stream.result, 0);
    peer.Join();
    uint32_t error = 0;
    const Bytes block(4096, 0x33);
    // The first writes may succeed, because the kernel accepts data before it learns that the
    // other end is gone. The loop therefore repeats, with a pause of 1 ms, until an error appears
    // or 500 attempts are used up.
    for (int attempt = 0; attempt < 500 && error == 0; ++attempt)
    {
        try
        {
            stream.out->put(block.data(), static_cast<uint32_t>(block.size()));
            // Pushes out whatever the put left in the buffer, so each attempt reaches the socket.
            stream.out->Flush();
        }
        catch (const xStreamError& thrown)
        {
            error = thrown.get_ErrorCode();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::signal(SIGPIPE, saved);
    // Getting this far is part of the check: a SIGPIPE would have ended the process before the
    // error could be compared.
    EXPECT_EQ(error, kErrStreamWrite);
}

TEST(SocketStreamTest, ReceivesInterruptedBySignalsGoOn)
{
    test::Watchdog watchdog("ReceivesInterruptedBySignalsGoOn");
    struct sigaction handler{};
    // An empty handler is needed, as an ignored signal wouldn't interrupt recv and the default
    // action would end the process.
    handler.sa_handler = [](int) {};
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0; // no SA_RESTART: a blocked recv returns EINTR
    struct sigaction saved{};
    sigaction(SIGUSR1, &handler, &saved);

    LoopbackPeer peer;
    // The peer answers only after it has read something, which holds the reply back until the
    // signals have been sent.
    peer.ReadSome().Send({0x00, 0x00, 0x00, 0x07});
    peer.Start();
    test::ConnectedStream stream = test::ConnectStream(peer.get_Port(), false);
    ASSERT_EQ(stream.result, 0);
    // Taken here, in the thread that will block in get; inside the lambda it would name the
    // interrupter itself.
    const pthread_t reader = pthread_self();
    std::atomic<bool> reading{false};
    std::thread interrupter(
        [&]
        {
            while (!reading)
                std::this_thread::yield();
            // The pause before each signal gives the reader time to enter recv, or to return to it
            // after the previous interruption.
            for (int i = 0; i < 5; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                pthread_kill(reader, SIGUSR1);
            }
            // Only now does the peer answer.
            const uint8_t go = 1;
            ::send(static_cast<int>(reinterpret_cast<intptr_t>(stream.in->get_Handle())), &go, 1, MSG_NOSIGNAL);
        });
    reading = true;
    uint32_t value = 0;
    EXPECT_NO_THROW(stream.in->get(value));
    // Joined before the old handler returns, so no late SIGUSR1 can meet the default action, and
    // before the locals that the lambda captured by reference go away.
    interrupter.join();
    sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(peer.Join());
}

TEST(SocketStreamTest, StreamAnswersItsInterfacesAndClosesItsSocketWhenDestroyed)
{
    test::Watchdog watchdog("StreamClosesItsSocket");
    {
        // A stream that never connected holds descriptor 0, which is not its own.
        const int before = fcntl(0, F_GETFD);
        smart_ptr<I_IStream> unconnected(CreateSocketStream(1440, false));
        EXPECT_NE(unconnected->QueryInterface(IID_I_OStream), nullptr);
        EXPECT_EQ(unconnected->QueryInterface(IID_I_IStream), static_cast<void*>(unconnected.get()));
        // Descriptor 0 converted to a pointer is null, so a null handle here doesn't mean a
        // missing stream.
        EXPECT_EQ(unconnected->get_Handle(), nullptr);
        // Destroys the stream. Had it closed the descriptor it merely reports, standard input
        // would be gone and the next fcntl would answer differently.
        unconnected = nullptr;
        EXPECT_EQ(fcntl(0, F_GETFD), before);
    }
    LoopbackPeer peer;
    peer.AwaitClose();
    peer.Start();
    int descriptor = -1;
    {
        test::ConnectedStream stream = test::ConnectStream(peer.get_Port(), false);
        ASSERT_EQ(stream.result, 0);
        // Saved as a number, because the stream is gone when the descriptor is checked.
        descriptor = static_cast<int>(reinterpret_cast<intptr_t>(stream.in->get_Handle()));
        EXPECT_GT(descriptor, 0);
    }
    // The peer sees the end only because the destroyed stream closed its socket.
    EXPECT_TRUE(peer.Join());
    // F_GETFD fails with -1 on a number that no longer refers to an open descriptor.
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
}

} // namespace
} // namespace qmx
