// The rollback journal under a volume file: whatever a crash between two commits
// leaves is rolled back to the bytes and length of the first; a crash after a commit
// keeps it; new bytes of committed blocks wait for the journal's sync, which comes
// once per group of blocks, and a file made since the commit goes. Zeros written where
// the file grew stay a hole, read and roll back as zeros. Journals of the first
// version still roll back. A start made at the first change writes nothing before it,
// and rolls back a crash after it; a journal that cannot be made stops every change.
#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "engine/storage/journal/DiskIo.h"
#include "engine/storage/journal/JournaledFile.h"
#include "engine/storage/journal/RollbackJournal.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{
namespace
{

constexpr uint32_t kBlock = journal::kBlockSize;

// Counts the calls and passes them on to the real DiskIo, so the files on disk still change. A
// test zeroes a counter just before the step it measures. DiskIo::Install takes the plain address
// of a local object, which is why each test that installs one ends with Install(nullptr).
class CountingIo : public DiskIo
{
public:
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override
    {
        ++writes;
        DiskIo::Write(descriptor, buffer, count, position);
    }
    void Sync(int descriptor) override
    {
        ++syncs;
        DiskIo::Sync(descriptor);
    }
    uint32_t Read(int descriptor, char* buffer, uint32_t count, uint64_t position) override
    {
        ++reads;
        return DiskIo::Read(descriptor, buffer, count, position);
    }
    uint64_t writes = 0;
    uint64_t syncs = 0;
    uint64_t reads = 0;
};

// The bytes repeat every 251 positions, and within one period no value occurs twice. So a zero
// byte may occur (with seed 'a' at index 159, as 97 + 159 = 256), but two zeros never stand side
// by side. Unless the block size is a multiple of 251, neighbouring blocks differ, and a block put
// back in the wrong place shows.
std::string Pattern(size_t length, char seed)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(seed + i % 251);
    return bytes;
}

// The code of the xException that the action throws, 0 when none.
uint32_t CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xException& failure)
    {
        // Only an xException becomes a code; anything else leaves the function and reaches the
        // test framework.
        return failure.get_ErrorCode();
    }
    return 0;
}

// The whole file as the file object shows it.
std::string Contents(I_File& file)
{
    // Goes through the file object, so it includes blocks still held in memory and the length as
    // changed so far. ReadBytes on the path shows what the disk has; the tests compare the two to
    // tell held bytes from written ones.
    std::string bytes(file.get_Length(), '\0');
    file.Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Slot 0 is the volume file the tests change, and its path plus "-journal" is the journal. The
// usual course is Begin, some changes, Crash, Recover, then a comparison of the bytes on disk with
// mCommitted or with a copy taken at the commit.
class RollbackJournalTest : public ::testing::Test
{
protected:
    // More committed blocks than a group holds, and a partial last one.
    static constexpr size_t kCommittedLength = (JournaledFile::kHeldBlocks + 76) * size_t(kBlock) + 100;

    void SetUp() override
    {
        InstallTestServices();
        const char* const names[] = {"t.zdb", "t.dat", "t.blb", "t.ind"};
        // Only slot 0 gets a file in SetUp. The other paths just name places, so a test can make a
        // file there before or after the journal starts.
        for (int slot = 0; slot < 4; ++slot)
            mPaths[slot] = mFolder / names[slot];
        mCommitted = Pattern(kCommittedLength, 'a');
        WriteBytes(mPaths[0], mCommitted);
    }

    // Despite its name this only builds the object and gives it a path: the caller still has to
    // call Open or Create. The file keeps the raw pointer of the current journal, so mJournal must
    // be set first.
    std::unique_ptr<JournaledFile> OpenFile(uint16_t slot)
    {
        std::unique_ptr<JournaledFile> file(new JournaledFile(mJournal.get(), slot));
        file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation(mPaths[slot].c_str())));
        return file;
    }

    // The database opens: the journal starts over the files as they lie.
    void Begin()
    {
        // The paths must be known before Start, and the file is made last because it takes the
        // journal's pointer. Start leaves a journal file on disk at once: a later test reads its
        // size directly after Begin.
        mJournal.reset(new RollbackJournal);
        mJournal->put_Paths(mPaths);
        mJournal->Start();
        mFile = OpenFile(0);
        mFile->Open();
    }

    // The database opens: the journal starts with the first change.
    void BeginAtFirstChange()
    {
        mJournal.reset(new RollbackJournal);
        mJournal->put_Paths(mPaths);
        // Unlike Start, this makes no journal file yet. The first real change through mFile does,
        // so a failure to make it also shows up there and not here.
        mJournal->StartAtFirstChange();
        mFile = OpenFile(0);
        mFile->Open();
    }

    // The process dies: what the file held back never reaches the disk.
    void Crash()
    {
        // The file goes first because it points to the journal. Neither Close nor Finish is
        // called, which is what sets this apart from an orderly end.
        mFile.reset();
        mJournal.reset();
    }

    void Recover()
    {
        // A new object with no memory of the old one, as in a restarted process: it has just the
        // paths and what lies on disk to work from. The result of Recover, true when a journal was
        // rolled back, is dropped here.
        RollbackJournal journal;
        journal.put_Paths(mPaths);
        journal.Recover(false);
    }

    TempFolder mFolder;
    std::string mPaths[4];
    std::string mCommitted;
    // Declared before mFile, so that at the end of a test the file is destroyed first and its
    // pointer to the journal stays good until then.
    std::unique_ptr<RollbackJournal> mJournal;
    std::unique_ptr<JournaledFile> mFile;
};

// One way of changing the committed file through the I_File interface. The same table serves a
// journal started at once and one started by the change itself.
struct Change
{
    const char* name;
    std::function<void(I_File&)> apply;
};

// The second change starts 50 bytes before the end, so it overwrites 50 committed bytes and adds
// 9000 - 50 = 8950 new ones. The third leaves 7000 bytes unwritten and then adds 3000, so the file
// grows by 10000 and the gap must read as zeros.
const Change kChanges[] = {
    {"an overwrite across blocks", [](I_File& f) { f.Write(Pattern(5000, 'x').data(), 2 * kBlock + 10, 5000); }},
    {"the partial last block and past the end",
     [](I_File& f) { f.Write(Pattern(9000, 'y').data(), f.get_Length() - 50, 9000); }},
    {"an append after a gap", [](I_File& f) { f.Write(Pattern(3000, 'z').data(), f.get_Length() + 7000, 3000); }},
    {"a cut, a growth and writes over the cut blocks",
     [](I_File& f)
     {
         // From here on the committed bytes above 5000 are gone from the file's view. Growing it
         // again must show zeros there, not the old bytes, while a rollback must still bring the
         // old bytes back.
         f.put_Length(5000, true);
         f.put_Length(30 * kBlock, true);
         f.Write(Pattern(2 * kBlock, 'c').data(), kBlock, 2 * kBlock);
         f.Write(Pattern(100, 'd').data(), 20 * kBlock + 1, 100);
     }},
    // The first block keeps the segment size field by which the journal knows its file.
    {"every block but the first, more than a group holds",
     [](I_File& f)
     {
         const std::string block = Pattern(kBlock, 'e');
         // The last pass writes a whole block where the committed file has just 100 bytes, so the
         // length moves up to the block's end. The next position equals that new length and the
         // loop stops.
         for (uint64_t at = kBlock; at < f.get_Length(); at += kBlock)
             f.Write(block.data(), at, kBlock);
     }},
};

TEST_F(RollbackJournalTest, ACrashBeforeTheCommitRollsBackAndOneAfterItKeepsTheChange)
{
    for (const Change& change : kChanges)
    {
        SCOPED_TRACE(change.name);

        // Start from the same bytes for each change, since the commit in the round before left the
        // file altered.
        WriteBytes(mPaths[0], mCommitted);
        Begin();
        change.apply(*mFile);
        Crash();
        Recover();
        EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted) << "rolled back";
        EXPECT_FALSE(std::filesystem::exists(mPaths[0] + "-journal"));

        // The rollback has just put the committed bytes back and removed the journal, so the
        // second half begins from the same state as the first.
        Begin();
        change.apply(*mFile);
        // Taken through the file object and before the commit, because part of the change may
        // still be held in memory.
        const std::string changed = Contents(*mFile);
        mJournal->Commit();
        // A change after the commit, which the rollback must undo without touching what was
        // committed. It covers bytes 10 to 13 and so spares the segment size field at bytes 4 to
        // 7.
        mFile->Write("late", 10, 4);
        Crash();
        Recover();
        EXPECT_TRUE(ReadBytes(mPaths[0]) == changed) << "the commit kept";
    }
}

TEST_F(RollbackJournalTest, NewBytesOfCommittedBlocksWaitForTheJournalAndASyncServesAGroup)
{
    CountingIo io;
    DiskIo::Install(&io);
    Begin();
    const std::string block = Pattern(kBlock, 'n');
    mFile->Write(block.data(), kBlock, kBlock);
    // The disk still has the old block while the file object already shows the new one: a reader
    // of the object must not notice that the write is delayed.
    EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted) << "held back";
    EXPECT_TRUE(Contents(*mFile).substr(kBlock, kBlock) == block) << "but read";

    io.syncs = 0;
    // This also overwrites the segment size field in the first block, by which the journal knows
    // its file. That is harmless here because the test does not recover afterwards.
    for (uint64_t at = 0; at < mFile->get_Length(); at += kBlock)
        mFile->Write(block.data(), at, kBlock);
    EXPECT_EQ(2u, io.syncs) << "the first group and the header that counts it, none per block";
    mJournal->Commit();
    // The counter was not reset after the loop: 2 syncs from the first group plus 4 from the
    // commit make 6.
    EXPECT_EQ(6u, io.syncs) << "the rest of the records and the header that counts them, the file, the new header";
    EXPECT_TRUE(ReadBytes(mPaths[0]) == Contents(*mFile));
    io.syncs = 0;
    mJournal->Commit();
    EXPECT_EQ(0u, io.syncs) << "nothing changed, nothing synced";
    Crash();
    DiskIo::Install(nullptr);
}

TEST_F(RollbackJournalTest, AFlushHoldsEveryBlockUntilItsCommitAndSyncsTheJournalOnce)
{
    CountingIo io;
    DiskIo::Install(&io);
    Begin();
    io.syncs = 0;
    const std::string block = Pattern(kBlock, 'f');
    {
        // While this object lives, a full group does not trigger a sync. The old bytes and new
        // blocks pile up until Commit, which must therefore happen inside the scope for the counts
        // below to hold.
        const RollbackJournal::FlushScope flushing(mJournal.get());
        io.reads = 0;
        for (uint64_t at = 0; at < mFile->get_Length(); at += kBlock)
            mFile->Write(block.data(), at, kBlock);
        EXPECT_EQ(0u, io.syncs) << "more blocks than a group, all held";
        // The whole blocks number kHeldBlocks + 76, so the limit is one read for eight blocks.
        // Reading the old bytes block by block would exceed it eightfold.
        EXPECT_LT(io.reads, kCommittedLength / kBlock / 8) << "old bytes read several blocks at a time";
        EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted);
        io.writes = 0;
        mJournal->Commit();
    }
    EXPECT_EQ(4u, io.syncs) << "the records and the header that counts them, the file, the new header";
    EXPECT_LT(io.writes, kCommittedLength / kBlock / 32) << "blocks that follow each other written together";
    EXPECT_TRUE(ReadBytes(mPaths[0]) == Contents(*mFile));

    io.syncs = 0;
    // Starting one byte into the pattern makes the new bytes differ from those just committed; the
    // same bytes again would count as no change and sync nothing. One byte less per block keeps
    // the read inside the buffer, so the last byte of each block stays as it was.
    for (uint64_t at = 0; at < mFile->get_Length(); at += kBlock)
        mFile->Write(block.data() + 1, at, kBlock - 1);
    EXPECT_EQ(2u, io.syncs) << "after the scope, a group again";
    Crash();
    DiskIo::Install(nullptr);
}

struct QuietChange
{
    const char* name;
    std::function<void(I_File&, const std::string&)> apply; // given the committed bytes
    bool journaled;       // old bytes went to the journal
    uint64_t commitSyncs; // from the journal's sync to the new header
};

// Expected syncs: 0 when nothing changed; 2 when there are no old bytes to save, for the file and
// the new header; 4 when there are, as the records and the header that counts them must be synced
// before the file. An append needs no old bytes because a rollback just cuts the file back to its
// length.
const QuietChange kQuietChanges[] = {
    {"the bytes the blocks hold, rewritten",
     [](I_File& f, const std::string& c) { f.Write(c.data() + 3 * kBlock + 5, 3 * kBlock + 5, 6000); }, false, 0},
    {"the length the file has", [](I_File& f, const std::string&) { f.put_Length(f.get_Length(), true); }, false,
     0},
    {"an append past the committed length",
     [](I_File& f, const std::string&) { f.Write(Pattern(2 * kBlock, 'p').data(), f.get_Length(), 2 * kBlock); },
     false, 2},
    {"one byte changed in a rewrite",
     [](I_File& f, const std::string& c)
     {
         // The same bytes as in the file except index 5000, where one bit is flipped. One
         // differing byte among 6000 is enough to make the old bytes go to the journal.
         std::string bytes = c.substr(3 * kBlock + 5, 6000);
         bytes[5000] ^= 1;
         f.Write(bytes.data(), 3 * kBlock + 5, 6000);
     },
     true, 4},
};

TEST_F(RollbackJournalTest, OnlyOldBytesThatAChangeOverwritesAreJournaledAndOnlyChangedFilesSynced)
{
    CountingIo io;
    DiskIo::Install(&io);
    const std::string journalPath = mPaths[0] + "-journal";
    for (const QuietChange& change : kQuietChanges)
    {
        SCOPED_TRACE(change.name);
        WriteBytes(mPaths[0], mCommitted);
        Begin();
        // The size with no records in it. The journal counts as used when it has grown beyond
        // this.
        const uint64_t headerOnly = std::filesystem::file_size(journalPath);
        change.apply(*mFile, mCommitted);
        const std::string changed = Contents(*mFile);
        io.syncs = 0;
        // Sync comes before the size check so that records still in memory reach the journal file.
        // The counter is reset just before, so this sync is part of commitSyncs.
        mJournal->Sync();
        EXPECT_EQ(change.journaled, std::filesystem::file_size(journalPath) > headerOnly);
        mJournal->Commit();
        EXPECT_EQ(change.commitSyncs, io.syncs);
        // Without a write after the commit the recovery would have nothing to undo, and the check
        // below would show just the commit itself.
        mFile->Write("late", kBlock + 10, 4);
        Crash();
        Recover();
        EXPECT_TRUE(ReadBytes(mPaths[0]) == changed) << "the commit kept, the late write rolled back";
    }
    DiskIo::Install(nullptr);
}

TEST_F(RollbackJournalTest, BlocksThatHeldZerosComeBackFromTheirShortenedRecords)
{
    // Blocks of zeros, blocks with free space in the middle, and blocks without.
    std::string committed = mCommitted;
    // The first block is left alone because of the segment size field. Of the rest, block 3
    // becomes all zeros, block 4 gets zeros from byte 500 up to 3000, which is 2500 bytes, and
    // block 5 keeps its bytes; then the pattern repeats.
    for (size_t block = 1; block * kBlock < committed.size(); ++block)
    {
        const size_t at = block * kBlock;
        const size_t zeros = std::min<size_t>(committed.size() - at, block % 3 == 0 ? kBlock : block % 3 == 1 ? 3000 : 0);
        std::fill(committed.begin() + at + (block % 3 == 1 ? 500 : 0), committed.begin() + at + zeros, '\0');
    }
    WriteBytes(mPaths[0], committed);
    Begin();
    const std::string block = Pattern(kBlock, 'n');
    for (uint64_t at = kBlock; at < committed.size(); at += kBlock)
        mFile->Write(block.data(), at, kBlock);
    mJournal->Sync();
    // Leaving out just the blocks that are all zeros would still journal about two thirds of the
    // file. Staying under half needs the zeros in the middle of a block to be left out too.
    EXPECT_LT(std::filesystem::file_size(mPaths[0] + "-journal"), committed.size() / 2)
        << "the zeros stay out of the journal";
    // Sync before WriteHeld: the old bytes have to be in the journal before the new ones replace
    // them in the file.
    mFile->WriteHeld();
    Crash();
    // Makes sure the file really was overwritten, since otherwise the comparison after Recover
    // would pass without any rollback.
    EXPECT_FALSE(ReadBytes(mPaths[0]) == committed);
    Recover();
    EXPECT_TRUE(ReadBytes(mPaths[0]) == committed);
}

// Counts the bytes of writes that hold nothing but zeros.
class ZeroWritesIo : public DiskIo
{
public:
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override
    {
        // Judged per write: one byte other than zero and the whole write adds nothing to the
        // count.
        if (std::all_of(buffer, buffer + count, [](char byte) { return byte == 0; }))
            zeroBytes += count;
        DiskIo::Write(descriptor, buffer, count, position);
    }
    uint64_t zeroBytes = 0;
};

struct ZeroCase
{
    const char* name;
    // Applies the same changes to the file and to a model of its bytes.
    std::function<void(I_File&, std::string&)> apply;
    // Counted before the commit. 0 means the zeros were recognised as what the grown file already
    // reads as and were not written.
    uint64_t zeroBytesWritten;
};

void ModelWrite(I_File& file, std::string& model, uint64_t at, const std::string& bytes)
{
    file.Write(bytes.data(), at, static_cast<uint32_t>(bytes.size()));
    // The model must grow first, as std::string::replace throws when the position lies past the
    // end. The resize fills a gap with zero bytes, which is also what the file has to show there.
    if (model.size() < at + bytes.size())
        model.resize(at + bytes.size());
    model.replace(at, bytes.size(), bytes);
}

void ModelLength(I_File& file, std::string& model, uint64_t length)
{
    file.put_Length(length, true);
    // A cut drops the bytes and a later growth brings zeros, so cutting and growing the model
    // loses the old bytes just as the file must.
    model.resize(length);
}

const std::string kZeros(8 * size_t(kBlock), '\0');

// The zeros may be skipped when they lie inside the grown length and over bytes not written since.
// In the first case 1 page and 7 blocks of zeros fill the 8 blocks exactly. In the second, 100
// written bytes lie within the zeros, so all 3 blocks go out. In the third, the zeros reach one
// block past the length, and both blocks go out.
const ZeroCase kZeroCases[] = {
    {"a segment added at the end, its first page written, the rest cleared",
     [](I_File& f, std::string& m)
     {
         const uint64_t end = m.size();
         ModelLength(f, m, end + 8 * kBlock);
         ModelWrite(f, m, end, Pattern(kBlock, 's'));
         ModelWrite(f, m, end + kBlock, kZeros.substr(kBlock));
     },
     0},
    {"zeros over bytes written where the file grew",
     [](I_File& f, std::string& m)
     {
         const uint64_t end = m.size();
         ModelLength(f, m, end + 8 * kBlock);
         ModelWrite(f, m, end + 2 * kBlock, Pattern(100, 'w'));
         ModelWrite(f, m, end, kZeros.substr(0, 3 * kBlock));
     },
     3 * kBlock},
    {"zeros that make the file longer",
     [](I_File& f, std::string& m)
     {
         const uint64_t end = m.size();
         ModelLength(f, m, end + kBlock);
         ModelWrite(f, m, end, kZeros.substr(0, 2 * kBlock));
     },
     2 * kBlock},
    {"a cut, a growth, zeros over the cut blocks around a page written there",
     [](I_File& f, std::string& m)
     {
         const uint64_t end = m.size();
         ModelLength(f, m, 5000);
         ModelLength(f, m, end + 4 * kBlock);
         // The length 3 * kBlock - 5000 ends the zeros exactly where the page begins. The next
         // zeros start right after that page, so they surround it without touching it.
         ModelWrite(f, m, 5000, kZeros.substr(0, 3 * kBlock - 5000));
         ModelWrite(f, m, 3 * kBlock, Pattern(kBlock, 'p'));
         ModelWrite(f, m, 4 * kBlock, kZeros);
     },
     0},
};

TEST_F(RollbackJournalTest, ZerosWrittenWhereTheFileGrewStayAHoleAndBlocksWrittenThereLaterRollBack)
{
    ZeroWritesIo io;
    DiskIo::Install(&io);
    for (const ZeroCase& change : kZeroCases)
    {
        SCOPED_TRACE(change.name);
        WriteBytes(mPaths[0], mCommitted);
        Begin();
        std::string model = mCommitted;
        io.zeroBytes = 0;
        change.apply(*mFile, model);
        // Checked before Contents and Commit, so it measures what the writes themselves caused.
        EXPECT_EQ(change.zeroBytesWritten, io.zeroBytes);
        EXPECT_TRUE(Contents(*mFile) == model) << "read as written";
        mJournal->Commit();
        EXPECT_TRUE(ReadBytes(mPaths[0]) == model) << "committed as written";

        // Blocks first written after the commit, some inside the hole: each comes back.
        const std::string committed = model;
        // Runs from the middle of block 2 exactly to the end of the file, over holes and written
        // blocks alike. The next write then adds a block, which the rollback must cut off again.
        ModelWrite(*mFile, model, 2 * kBlock + 7, Pattern(model.size() - 2 * kBlock - 7, 'l'));
        ModelWrite(*mFile, model, model.size(), Pattern(kBlock, 'g'));
        mJournal->Sync();
        mFile->WriteHeld();
        // Proves that the late bytes are on the disk, so that the comparison after the recovery
        // tests a real rollback.
        EXPECT_TRUE(ReadBytes(mPaths[0]) == model) << "the late writes reached the file";
        Crash();
        Recover();
        EXPECT_TRUE(ReadBytes(mPaths[0]) == committed) << "rolled back to the commit";
    }
    DiskIo::Install(nullptr);
}

// Old bytes are read several blocks at a time: a block read ahead and written since
// must be read again when its old bytes are saved.
struct ReadAheadCase
{
    const char* name;
    // Applies the same changes, of bytes made from `seed`, to the file and to a model.
    std::function<void(I_File&, std::string&, char)> apply;
};

const ReadAheadCase kReadAheadCases[] = {
    {"bytes past the committed length in its last block, then bytes below it",
     [](I_File& f, std::string& m, char seed)
     {
         // The end lies 100 bytes into its block, and adding 2 whole blocks keeps that so in the
         // second round. The first write makes old bytes be read; then bytes 110 to 309 of the
         // end's block are written, past the committed length, and bytes 80 to 89 below it. Saving
         // the block for the last write must not use a copy read before the second.
         const uint64_t end = m.size();
         ModelLength(f, m, end + 2 * kBlock);
         ModelWrite(f, m, end - 3 * kBlock, Pattern(kBlock, seed));
         ModelWrite(f, m, end + 10, Pattern(200, seed + 1));
         ModelWrite(f, m, end - 20, Pattern(10, seed + 2));
     }},
    {"blocks written again after the commit that wrote them",
     [](I_File& f, std::string& m, char seed)
     {
         // The second write starts 7 bytes into block 5 and so ends in block 6. Both rounds use
         // the same places, so the second round has to save what the first one wrote.
         ModelWrite(f, m, 3 * kBlock, Pattern(kBlock, seed));
         ModelWrite(f, m, 5 * kBlock + 7, Pattern(kBlock, seed + 1));
     }},
};

TEST_F(RollbackJournalTest, BlocksReadAheadAndWrittenSinceAreSavedAsWritten)
{
    for (const bool flushing : {false, true})
        for (const ReadAheadCase& change : kReadAheadCases)
        {
            SCOPED_TRACE(std::string(change.name) + (flushing ? ", in a flush" : ""));
            WriteBytes(mPaths[0], mCommitted);
            Begin();
            std::string model = mCommitted;
            {
                // A null journal makes the scope do nothing, which lets one body test both ways.
                // The scope closes before the second round, so the late writes run outside a
                // flush.
                const RollbackJournal::FlushScope scope(flushing ? mJournal.get() : nullptr);
                change.apply(*mFile, model, 'p');
                EXPECT_TRUE(Contents(*mFile) == model) << "read as written";
                mJournal->Commit();
            }
            EXPECT_TRUE(ReadBytes(mPaths[0]) == model) << "committed as written";

            // Other bytes over the same blocks, then a crash: each block comes back as
            // the commit left it.
            const std::string committed = model;
            // At any index the pattern of 'q' is one above that of 'p', so where both rounds write
            // the same place every byte changes and none passes as a rewrite of the same bytes.
            change.apply(*mFile, model, 'q');
            mJournal->Sync();
            mFile->WriteHeld();
            EXPECT_TRUE(ReadBytes(mPaths[0]) == model) << "the late writes reached the file";
            Crash();
            Recover();
            EXPECT_TRUE(ReadBytes(mPaths[0]) == committed) << "rolled back to the commit";
        }
}

TEST_F(RollbackJournalTest, AJournalOfTheFirstVersionIsStillRolledBack)
{
    // The journal is built by hand, because the test needs version 1 on disk: a header with one
    // entry for slot 0, followed by one record with the old bytes of block 3.
    journal::Header header;
    header.version = 1;
    header.salt = 99;
    journal::Entry entry;
    entry.present = true;
    // Bytes 4 to 7 of the file, lowest first: 'e', 'f', 'g', 'h' give 0x68676665. It must equal
    // the field in the file, as that is how the journal knows the file is its own. The casts to
    // uint8_t stop a negative char from spreading its sign over the higher bytes.
    entry.segmentField = static_cast<uint8_t>(mCommitted[4]) | static_cast<uint8_t>(mCommitted[5]) << 8 |
                         static_cast<uint8_t>(mCommitted[6]) << 16 | uint32_t(static_cast<uint8_t>(mCommitted[7])) << 24;
    entry.length = mCommitted.size();
    entry.name = std::filesystem::path(mPaths[0]).filename().string();
    header.entries.push_back(entry);
    std::string bytes = journal::EncodeHeader(header);
    journal::AppendRecord(bytes, header.salt, journal::kRecordOldBytes, 0, 3 * kBlock, mCommitted.data() + 3 * kBlock,
                          kBlock);
    // Two differences for the rollback to mend by different means: block 3 from its record, and
    // the 11 bytes added at the end by the length in the header entry.
    std::string changed = mCommitted;
    changed.replace(3 * kBlock, kBlock, Pattern(kBlock, 'v'));
    changed += "grown since";
    WriteBytes(mPaths[0], changed);
    WriteBytes(mPaths[0] + "-journal", bytes);
    Recover();
    EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted);
    EXPECT_FALSE(std::filesystem::exists(mPaths[0] + "-journal"));
}

TEST_F(RollbackJournalTest, AFileMadeSinceTheCommitIsRemovedAndNoOtherFileIsTouched)
{
    // This file exists before the journal starts, so it belongs to the committed state, while slot
    // 2 is created afterwards. The rollback has to tell the two apart.
    WriteBytes(mPaths[3], "not a file the journal made");
    Begin();
    std::unique_ptr<JournaledFile> made = OpenFile(2);
    made->Create();
    made->Write(Pattern(100, 'b').data(), 0, 100);
    // The file object must go before Crash destroys the journal it points to.
    made.reset();
    Crash();
    Recover();
    EXPECT_FALSE(std::filesystem::exists(mPaths[2]));
    EXPECT_EQ("not a file the journal made", ReadBytes(mPaths[3]));
    EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted);
}

TEST_F(RollbackJournalTest, UntilTheFirstChangeNothingIsWrittenAndNoJournalIsMade)
{
    CountingIo io;
    DiskIo::Install(&io);
    const std::string journalPath = mPaths[0] + "-journal";
    for (const bool dies : {false, true})
    {
        SCOPED_TRACE(dies ? "the process dies" : "closed");
        BeginAtFirstChange();
        bool stepRan = false;
        mFile->AtFirstChange([&] { stepRan = true; });
        EXPECT_TRUE(Contents(*mFile) == mCommitted);
        // The same bytes from 10 before the end of block 0 to 10 before the end of block 3, so
        // whole and partial blocks are both compared. Writes of unchanged bytes must not start the
        // journal.
        mFile->Write(mCommitted.data() + kBlock - 10, kBlock - 10, 3 * kBlock);
        mFile->Write(mCommitted.data() + mCommitted.size() - 7, mCommitted.size() - 7, 7);
        mFile->put_Length(mCommitted.size(), true);
        mJournal->Commit();
        {
            const RollbackJournal::FlushScope flushing(mJournal.get());
            mJournal->Commit();
        }
        if (dies)
            Crash();
        else
        {
            // The orderly end: the file closes first, then the journal finishes, and neither may
            // write when nothing changed.
            mFile->Close();
            mJournal->Finish();
        }
        // The counters are not reset between the two rounds, so these zeros cover both of them,
        // opening included.
        EXPECT_EQ(0u, io.writes);
        EXPECT_EQ(0u, io.syncs);
        EXPECT_FALSE(stepRan);
        EXPECT_FALSE(std::filesystem::exists(journalPath));
        EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted);
    }
    DiskIo::Install(nullptr);
}

TEST_F(RollbackJournalTest, TheFirstChangeStartsTheJournalAndItsStepsFollowIt)
{
    Begin();
    bool ranAtOnce = false;
    // The journal already runs after Begin, so a step registered now cannot wait for a first
    // change and is called during the registration.
    mFile->AtFirstChange([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "no start due";
    Crash();
    Recover();

    std::vector<Change> changes(std::begin(kChanges), std::end(kChanges));
    // Up to the segment size field, by which the journal knows its file.
    changes.push_back({"the first bytes", [](I_File& f) { f.Write(Pattern(4, 'h').data(), 0, 4); }});
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        WriteBytes(mPaths[0], mCommitted);
        BeginAtFirstChange();
        // As a volume flags itself open.
        mFile->AtFirstChange([&] { mFile->Write("on", 2, 2); });
        change.apply(*mFile);
        // The change of the first bytes tells the order: it writes "hijk", so had the step run
        // first, bytes 2 and 3 would read "jk". For the other changes this shows that the step ran
        // at all.
        EXPECT_EQ("on", Contents(*mFile).substr(2, 2)) << "the step after the change";
        mJournal->Sync();
        mFile->WriteHeld();
        Crash();
        Recover();
        EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted) << "rolled back";
        EXPECT_FALSE(std::filesystem::exists(mPaths[0] + "-journal"));
    }

    // A file made first.
    BeginAtFirstChange();
    // Here making a file is the first change, with nothing written to slot 0 before it. The
    // journal has to start before the file appears, or the recovery would not know to remove it.
    std::unique_ptr<JournaledFile> made = OpenFile(2);
    made->Create();
    made->Write(Pattern(100, 'b').data(), 0, 100);
    made.reset();
    Crash();
    Recover();
    EXPECT_FALSE(std::filesystem::exists(mPaths[2]));
    EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted);
}

// Hands out the fixture's paths, counting the asks.
class CountingPaths : public RollbackJournal::PathSource
{
public:
    explicit CountingPaths(const std::string* paths) : mPaths(paths) {}
    std::string PathOf(uint16_t slot) const override
    {
        ++asked;
        return mPaths[slot];
    }
    // Mutable because PathOf is const, yet has to count.
    mutable int asked = 0;

private:
    const std::string* mPaths;
};

// The paths of slots 1 to 3 come from their source once, and only when one is
// needed: a session that finds no journal and changes nothing never asks. The first
// change asks, to name every file in the header, and so does the rollback of the
// journal it leaves, which removes the file made since the commit by that path.
TEST_F(RollbackJournalTest, PathsFromASourceAreAskedForOnceAndOnlyWhenNeeded)
{
    // The journal is given the address of this local object; Crash destroys the journal before the
    // test ends.
    CountingPaths paths(mPaths);
    mJournal.reset(new RollbackJournal);
    mJournal->put_Paths(mPaths[0], &paths);
    EXPECT_FALSE(mJournal->Recover(false));
    mJournal->StartAtFirstChange();
    mFile = OpenFile(0);
    mFile->Open();
    EXPECT_TRUE(Contents(*mFile) == mCommitted);
    // Looking for a journal, setting the start and reading the file all manage with the path of
    // slot 0.
    EXPECT_EQ(0, paths.asked);
    std::unique_ptr<JournaledFile> made = OpenFile(2);
    made->Create();
    made->Write(Pattern(100, 'b').data(), 0, 100);
    mFile->Write(Pattern(10, 'c').data(), 100, 10);
    made.reset();
    // One ask for each of the slots 1 to 3, made by the first of the two changes; the write to
    // slot 0 afterwards adds none.
    EXPECT_EQ(3, paths.asked);
    mJournal->Sync();
    mFile->WriteHeld();
    EXPECT_FALSE(ReadBytes(mPaths[0]) == mCommitted);
    Crash();

    CountingPaths again(mPaths);
    RollbackJournal journal;
    journal.put_Paths(mPaths[0], &again);
    EXPECT_TRUE(journal.Recover(false));
    // The new journal object has its own counter and starts with no paths, so it has to ask for
    // all three once more.
    EXPECT_EQ(3, again.asked);
    EXPECT_FALSE(std::filesystem::exists(mPaths[2]));
    EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted);
}

TEST_F(RollbackJournalTest, AJournalThatCannotBeMadeStopsEveryChange)
{
    // Nothing can be created where a folder stands.
    std::filesystem::create_directory(mPaths[0] + "-journal");
    // The start itself does not throw, since the journal file is due with the first change.
    BeginAtFirstChange();
    EXPECT_TRUE(Contents(*mFile) == mCommitted) << "reads need no journal";
    const std::string bytes = Pattern(100, 'q');
    // An overwrite, an append and a cut, one after another: the failure of the first does not let
    // the later ones pass without a journal.
    EXPECT_EQ(uint32_t(EISDIR), CodeOf([&] { mFile->Write(bytes.data(), kBlock, 100); }));
    EXPECT_EQ(uint32_t(EISDIR), CodeOf([&] { mFile->Write(bytes.data(), mCommitted.size(), 100); }));
    EXPECT_EQ(uint32_t(EISDIR), CodeOf([&] { mFile->put_Length(10, true); }));
    EXPECT_EQ(uint32_t(EISDIR), CodeOf([&] { mJournal->Finish(); })) << "the Close reports it";
    Crash();
    EXPECT_TRUE(ReadBytes(mPaths[0]) == mCommitted);
}

} // namespace
} // namespace test
} // namespace qmx
