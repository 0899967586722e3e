#include "engine/storage/pages/PageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/io/String_Stream.h"
#include "base/text/String.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

constexpr uint32_t kP = 4096;

std::string U32(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// A file in memory that, while `claimed` is not 0, claims that many bytes when it is
// opened, without holding them.
// It also counts the bytes read from a span of it.
class LongFile : public test::RecordingFile
{
public:
    uint64_t claimed = 0;
    uint64_t spanFrom = 0;
    uint64_t spanTo = 0;
    uint64_t spanBytesRead = 0;

protected:
    uint64_t DoGetLengthOfOpened() const override
    {
        return claimed != 0 ? claimed : test::RecordingFile::DoGetLengthOfOpened();
    }
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override
    {
        const uint64_t from = std::max(position, spanFrom);
        const uint64_t to = std::min(position + count, spanTo);
        if (from < to)
            spanBytesRead += to - from;
        return test::RecordingFile::DoRead(buffer, position, count);
    }
};

// A paged file over a file in memory, read and written either straight through the
// file's pages or through a small page cache that has to evict.
class PageFileTest : public testing::TestWithParam<bool>
{
protected:
    // Diagnose frames its report with strings.
    static void SetUpTestSuite() { test::InstallTestServices(); }

    PageFileTest()
    {
        if (GetParam())
        {
            cache = std::make_unique<Cache>(7 * kP, kP, 1);
            new File_Aspect_Cached(file.get(), cache.get());
        }
        pages = new PageFile(smart_ptr<I_File>(file.get()), kP);
        pages->Create();
    }

    // The file's bytes once everything cached has been written.
    std::string Stored(uint64_t position, uint32_t count)
    {
        pages->Flush();
        return file->Bytes(position, count);
    }

    Page& Work() { return *pages->get_Page(0); }

    // The first word of logical page L.
    void Mark(uint32_t logical, uint32_t value)
    {
        ASSERT_TRUE(Work().GoToLogicalPage(logical));
        std::memcpy(Work().get_Data(), &value, 4);
        Work().UpgradeLockToWrite();
    }
    uint32_t MarkOf(uint32_t logical)
    {
        uint32_t value = 0;
        if (Work().GoToLogicalPage(logical))
            std::memcpy(&value, Work().get_Data(), 4);
        return value;
    }
    // Appends `count` logical pages marked 1, 2, ...
    void AddPages(uint32_t count)
    {
        for (uint32_t i = 1; i <= count; ++i)
        {
            pages->MakeNewLogicalPage(pages->get_LogicalPageCount() + 1);
            Mark(pages->get_LogicalPageCount(), i);
        }
    }
    std::vector<uint32_t> Entries()
    {
        std::vector<uint32_t> entries;
        for (uint32_t l = 1; l <= pages->get_LogicalPageCount(); ++l)
            entries.push_back(pages->get_InventoryPage()->get_LogicalToPhysical(l));
        return entries;
    }
    std::vector<uint32_t> Marks()
    {
        std::vector<uint32_t> marks;
        for (uint32_t l = 1; l <= pages->get_LogicalPageCount(); ++l)
            marks.push_back(MarkOf(l));
        return marks;
    }

    // Declared in destruction order: the paged file goes first, the cache last.
    std::unique_ptr<Cache> cache;
    smart_ptr<LongFile> file{new LongFile};
    smart_ptr<PageFile> pages;
};

TEST_P(PageFileTest, ANewFileIsTheHeaderAndOneInventoryPage)
{
    EXPECT_EQ(uint64_t(2 * kP), pages->get_Length());
    EXPECT_EQ(std::string("\x00\x10\x00\x00\x01\x00\x00\x00", 8), Stored(0, 8));
    EXPECT_EQ(1u, pages->get_PhysicalPageCount());
    EXPECT_EQ(1u, pages->get_InventoryPageCount());
    EXPECT_EQ(0u, pages->get_LogicalPageCount());
    EXPECT_EQ(0u, pages->get_Fragmentation());
    EXPECT_FALSE(Work().GoToLogicalPage(1));
    EXPECT_FALSE(Work().GoToPhysicalPage(2));

    pages->DeleteLastPhysicalPage();
    EXPECT_EQ(uint64_t(2 * kP), pages->get_Length());
    EXPECT_EQ(1u, pages->get_PhysicalPageCount());
}

TEST_P(PageFileTest, AChangedPageReachesTheFile)
{
    AddPages(2);
    pages->Flush();
    Mark(2, 77);
    EXPECT_EQ(U32(77), Stored(pages->get_PageOffset(3), 4));
    EXPECT_TRUE(Work().get_IsUndefined()); // Flush let the page go
}

// A page object takes its way to the file at its first lock, which may come after
// the file has been closed and opened again.
TEST_P(PageFileTest, APageFirstLockedAfterAReopenSeesTheStoredPage)
{
    AddPages(2);
    const smart_ptr<Page> page(new Page(pages.get(), 0));
    // Undefined: refused before any iterator is made.
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { page->Lock(true); }));
    pages->Close();
    pages->Open();
    ASSERT_TRUE(page->GoToLogicalPage(2));
    uint32_t mark = 0;
    std::memcpy(&mark, page->get_Data(), 4);
    EXPECT_EQ(2u, mark);
    page->UnlockAll();
}

// Pages that are only read give nothing back to write, with or without a cache.
TEST_P(PageFileTest, PagesOnlyReadWriteNothing)
{
    AddPages(3);
    pages->Flush();
    file->writes.clear();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 2, 1}),
              (std::vector<uint32_t>{MarkOf(1), MarkOf(2), MarkOf(3), MarkOf(2), MarkOf(1)}));
    Work().UnlockAll();
    pages->Flush();
    EXPECT_TRUE(file->writes.empty()) << file->writes.size() << " writes, the first at "
                                      << (file->writes.empty() ? 0 : file->writes.front().position);
}

TEST_P(PageFileTest, TheInventoryGrowsAndShrinksByWholePages)
{
    AddPages(1024);
    EXPECT_EQ(1u, pages->get_InventoryPageCount());
    EXPECT_EQ(2u, pages->get_InventoryPage()->get_LogicalToPhysical(1));

    // The 1025th entry does not fit: the first data page moves to the end and its
    // place becomes inventory page 2.
    AddPages(1);
    EXPECT_EQ(2u, pages->get_InventoryPageCount());
    EXPECT_EQ(U32(2), Stored(4, 4));
    EXPECT_EQ(1027u, pages->get_PhysicalPageCount());
    EXPECT_EQ(1025u, pages->get_LogicalPageCount());
    EXPECT_EQ(1027u, pages->get_InventoryPage()->get_LogicalToPhysical(1));
    EXPECT_EQ(1026u, pages->get_InventoryPage()->get_LogicalToPhysical(1025));
    std::vector<uint32_t> expected;
    for (uint32_t i = 1; i <= 1024; ++i)
        expected.push_back(i);
    expected.push_back(1);
    EXPECT_EQ(expected, Marks());
    EXPECT_TRUE(pages->Diagnose(nullptr, kVerbose_High));

    // Back to 1024 entries: the last inventory page is given back.
    pages->DeleteLogicalPage(1);
    EXPECT_EQ(1u, pages->get_InventoryPageCount());
    EXPECT_EQ(1025u, pages->get_PhysicalPageCount());
    EXPECT_EQ(uint64_t(kP) + 1025 * kP, pages->get_Length());
    expected.erase(expected.begin());
    EXPECT_EQ(expected, Marks());
    EXPECT_TRUE(pages->Diagnose(nullptr, kVerbose_High));
}

TEST_P(PageFileTest, InsertingShiftsTheLaterEntriesUp)
{
    AddPages(3);
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4}), Entries());
    EXPECT_EQ(5u, pages->MakeNewLogicalPage(1));
    EXPECT_EQ((std::vector<uint32_t>{5, 2, 3, 4}), Entries());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), Marks());
    EXPECT_EQ(6u, pages->MakeNewLogicalPage(5));
    EXPECT_EQ((std::vector<uint32_t>{5, 2, 3, 4, 6}), Entries());
}

TEST_P(PageFileTest, DeletingMovesTheLastPageIntoTheHole)
{
    AddPages(3);
    pages->DeleteLogicalPage(2);
    EXPECT_EQ(uint64_t(kP) + 3 * kP, pages->get_Length());
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), Entries());
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), Marks());
    EXPECT_EQ(std::string(4, '\0'), Stored(kP + 8, 4)); // the freed entry

    // The page in the last physical place goes without moving anything.
    pages->DeleteLogicalPage(2);
    EXPECT_EQ((std::vector<uint32_t>{2}), Entries());
    EXPECT_EQ((std::vector<uint32_t>{1}), Marks());
}

// Look-ups answer from a copy of the entries kept in memory; after every insert and
// delete (moving the last page into the hole, growing and shrinking the inventory by a
// page) they must still name the pages the file's entries name, and the pages must
// still hold what was written to them.
TEST_P(PageFileTest, LookedUpEntriesStayTheStoredOnesThroughInsertsAndDeletes)
{
    AddPages(1018);
    std::vector<uint32_t> model = Marks();
    uint32_t nextMark = 5000;
    uint32_t seed = 12345;
    bool grew = false;
    const auto random = [&seed](uint32_t bound)
    {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % bound;
    };
    // Inserts outweigh deletes first, so the inventory grows past 1,024 entries, then
    // deletes do, so it gives its second page back.
    for (int step = 0; step < 40; ++step)
    {
        const bool insert = random(4) != 0 ? step < 20 : step >= 20;
        const uint32_t count = pages->get_LogicalPageCount();
        if (insert)
        {
            const uint32_t at = random(count + 1) + 1;
            pages->MakeNewLogicalPage(at);
            Mark(at, nextMark);
            model.insert(model.begin() + (at - 1), nextMark++);
        }
        else
        {
            const uint32_t at = random(count) + 1;
            pages->DeleteLogicalPage(at);
            model.erase(model.begin() + (at - 1));
        }
        SCOPED_TRACE(step);
        const std::vector<uint32_t> entries = Entries();
        const std::string stored = Stored(kP, uint32_t(entries.size() * 4));
        std::vector<uint32_t> fromFile(entries.size());
        std::memcpy(fromFile.data(), stored.data(), stored.size());
        ASSERT_EQ(fromFile, entries);
        ASSERT_EQ(model, Marks());
        grew = grew || pages->get_InventoryPageCount() == 2;
    }
    EXPECT_TRUE(grew);
    EXPECT_EQ(1u, pages->get_InventoryPageCount());
    EXPECT_TRUE(pages->Diagnose(nullptr, kVerbose_High));

    // Entries written underneath are read again once the header is.
    const std::vector<uint32_t> before = Entries();
    const std::string swapped = U32(before[1]) + U32(before[0]);
    pages->Write(swapped.data(), uint64_t(kP), 8);
    pages->InitOnOpen();
    EXPECT_EQ(before[1], pages->get_InventoryPage()->get_LogicalToPhysical(1));
    EXPECT_EQ(before[0], pages->get_InventoryPage()->get_LogicalToPhysical(2));
}

// A look-up after an open reads the block of entries it falls in, not the whole
// inventory, which grows with the file.
TEST_P(PageFileTest, ALookUpReadsOnlyItsBlockOfTheInventory)
{
    AddPages(2600);
    ASSERT_EQ(3u, pages->get_InventoryPageCount());
    const std::vector<uint32_t> entries = Entries();
    pages->Flush();
    pages->InitOnOpen();
    file->spanFrom = kP;
    file->spanTo = 4 * kP;
    EXPECT_EQ(entries[2499], pages->get_InventoryPage()->get_LogicalToPhysical(2500));
    EXPECT_EQ(entries[2599], pages->get_InventoryPage()->get_LogicalToPhysical(2600));
    EXPECT_LE(file->spanBytesRead, kP);
    // The other blocks are read as they are reached, each once.
    EXPECT_EQ(entries, Entries());
    EXPECT_LE(file->spanBytesRead, 3 * kP);
}

TEST(PageFileFragmentation, IsOneOnlyForAStrictlyDescendingOrder)
{
    struct Row
    {
        const char* what;
        std::vector<uint32_t> insertAt; // 0: after the last page
        uint8_t fragmentation;
    };
    const Row rows[] = {
        {"descending", {1, 1, 1}, 1},
        {"ascending", {0, 0, 0}, 0},
        {"mixed", {1, 1, 0}, 0},
        {"one page", {1}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        smart_ptr<test::RecordingFile> other(new test::RecordingFile);
        smart_ptr<PageFile> subject(new PageFile(smart_ptr<I_File>(other.get()), kP));
        subject->Create();
        for (uint32_t at : row.insertAt)
            subject->MakeNewLogicalPage(at != 0 ? at : subject->get_LogicalPageCount() + 1);
        EXPECT_EQ(row.fragmentation, subject->get_Fragmentation());
    }
}

TEST_P(PageFileTest, OpeningCountsWholePagesOnly)
{
    AddPages(2);
    pages->Close();
    const uint64_t end = uint64_t(kP) + 3 * kP;
    file->File::Write(std::string(100, 'x').data(), end, 100);
    file->claimed = end + 100;

    pages = new PageFile(smart_ptr<I_File>(file.get()), kP);
    pages->Open();
    pages->InitOnOpen();
    EXPECT_EQ(3u, pages->get_PhysicalPageCount());
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), Marks());

    // A new page lies at its own offset, over the partial page, and is all zeros.
    pages->MakeNewLogicalPage(3);
    EXPECT_EQ(end + kP, pages->get_Length());
    EXPECT_EQ(0u, MarkOf(3));
}

INSTANTIATE_TEST_SUITE_P(Iterators, PageFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "ThroughTheCache" : "InMemory"; });

TEST(PageFileLimits, NoPageEndsPast4GiB)
{
    smart_ptr<LongFile> file(new LongFile);
    smart_ptr<PageFile> pages(new PageFile(smart_ptr<I_File>(file.get()), kP));
    pages->Create();
    pages->Close();
    file->claimed = (uint64_t(1) << 32) + 2 * kP;
    pages->Open();
    pages->InitOnOpen();
    const uint32_t last = pages->get_PhysicalPageCount();
    ASSERT_EQ((1u << 20) + 1, last);
    EXPECT_EQ((uint64_t(1) << 32) + kP, pages->get_PageOffset(last));

    EXPECT_EQ(uint32_t(EFBIG), test::ErrorCodeOf([&] { pages->AppendPage(); }));
    EXPECT_EQ(uint32_t(EFBIG), test::ErrorCodeOf([&] { pages->MovePhysicalPage(1, last, false); }));
    EXPECT_EQ(uint32_t(EFBIG), test::ErrorCodeOf([&] { pages->MakeNewLogicalPage(1); }));
    EXPECT_EQ(last, pages->get_PhysicalPageCount());
}

TEST(PageFileLimits, BadArgumentsChangeNothing)
{
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    smart_ptr<PageFile> pages(new PageFile(smart_ptr<I_File>(file.get()), kP));
    pages->Create();
    pages->MakeNewLogicalPage(1);
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { pages->MakeNewLogicalPage(0); }));
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { pages->MakeNewLogicalPage(3); }));
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { pages->DeleteLogicalPage(2); }));
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { pages->MovePhysicalPage(0, 1, false); }));
    EXPECT_EQ(2u, pages->get_PhysicalPageCount());

    // An entry that names an inventory page is not a data page to delete.
    pages->get_InventoryPage()->Update(1, 1);
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { pages->DeleteLogicalPage(1); }));
    EXPECT_EQ(2u, pages->get_PhysicalPageCount());
}

// A header's page size decides where every page lies and how far the file grows:
// any size but the one that pages are locked in is refused when the header is read.
TEST(PageFileOpen, APageSizeOtherThan4096IsADamagedFileNamedByItsPath)
{
    test::InstallTestServices();
    for (uint32_t size : {0u, 512u, 8192u, 256u << 20, 1u << 30})
    {
        SCOPED_TRACE(size);
        smart_ptr<test::RecordingFile> file(new test::RecordingFile);
        file->Fill(U32(size) + U32(1) + std::string(2 * kP - 8, '\0'));
        file->Close();
        file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation("/tmp/pages.idx")));
        smart_ptr<PageFile> pages(new PageFile(smart_ptr<I_File>(file.get()), kP));
        pages->Open();
        const test::ThrownError error = test::ErrorOf([&] { pages->InitOnOpen(); });
        EXPECT_EQ(0x59514u, error.code);
        EXPECT_EQ("/tmp/pages.idx", error.param);
        EXPECT_EQ(0u, pages->get_PhysicalPageCount());
        EXPECT_EQ(0u, pages->get_InventoryPageCount());
        EXPECT_EQ(uint64_t(2 * kP), pages->get_Length());
    }
}

TEST(PageFileOpen, TheHeaderIsInTheVolumesByteOrder)
{
    smart_ptr<test::FakeEmbeddedFile> file(new test::FakeEmbeddedFile(smart_ptr<I_Volume>(new test::FakeVolume(true))));
    smart_ptr<PageFile> pages(new PageFile(smart_ptr<I_File>(file.get()), kP));
    pages->Create();
    pages->MakeNewLogicalPage(1);
    EXPECT_EQ(std::string("\x00\x00\x10\x00\x00\x00\x00\x01", 8), file->Bytes(0, 8));
    EXPECT_EQ(std::string("\x00\x00\x00\x02", 4), file->Bytes(kP, 4));
    EXPECT_EQ(2u, pages->get_InventoryPage()->get_LogicalToPhysical(1));
    EXPECT_TRUE(pages->get_Page(0)->GoToLogicalPage(1));
}

TEST(PageFileClose, AFileThatIsNotOpenNamesItsPath)
{
    test::InstallTestServices();
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation("/tmp/pages.idx")));
    smart_ptr<PageFile> pages(new PageFile(smart_ptr<I_File>(file.get()), kP));
    try
    {
        pages->Close();
        FAIL() << "Close of a closed file";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(0x99517u, e.get_ErrorCode());
        EXPECT_TRUE(e.get_Param(1) == String("/tmp/pages.idx"));
    }
}

class PageFileDiagnose : public testing::Test
{
protected:
    PageFileDiagnose()
    {
        test::InstallTestServices();
        text = std::make_unique<String>();
        stream = smart_ptr<I_OStream>(new String_Stream(text.get()));
    }

    // A paged file with `count` data pages whose header is then replaced by `header`.
    smart_ptr<PageFile> Open(uint32_t count, const std::string& header = std::string())
    {
        file = new test::RecordingFile;
        smart_ptr<PageFile> pages(new PageFile(smart_ptr<I_File>(file.get()), kP));
        pages->Create();
        for (uint32_t i = 1; i <= count; ++i)
            pages->MakeNewLogicalPage(i);
        pages->Close();
        if (!header.empty())
            file->File::Write(header.data(), 0, static_cast<uint32_t>(header.size()));
        pages = new PageFile(smart_ptr<I_File>(file.get()), kP);
        pages->Open();
        openError = test::ErrorCodeOf([&] { pages->InitOnOpen(); });
        return pages;
    }

    std::string Text() const
    {
        return test::TestString::Narrow(std::u16string(text->begin(), text->begin() + text->length()));
    }

    smart_ptr<test::RecordingFile> file;
    uint32_t openError = 0; // of InitOnOpen
    std::unique_ptr<String> text;
    smart_ptr<I_OStream> stream;
};

TEST_F(PageFileDiagnose, ASoundFileReportsItsInventory)
{
    smart_ptr<PageFile> pages = Open(3);
    EXPECT_TRUE(pages->Diagnose(stream, kVerbose_High));
    EXPECT_NE(std::string::npos, Text().find("PAGE (0, 0) Inventory pages OK.\n")) << Text();
    EXPECT_NE(std::string::npos, Text().find("PAGE (4, 3) Not tested.")) << Text();
    EXPECT_EQ(std::string::npos, Text().find("Problems found!")) << Text();
}

TEST_F(PageFileDiagnose, EachCheckStopsWithItsLine)
{
    struct Row
    {
        const char* what;
        std::string header;
        const char* line;
        uint32_t openError;
    };
    const Row rows[] = {
        {"page size", U32(512) + U32(1), "Wrong page size.\n", 0x59514},
        {"inventory count", U32(kP) + U32(9), "Wrong inventory page count.\n", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        *text = String();
        smart_ptr<PageFile> pages = Open(2, row.header);
        EXPECT_EQ(row.openError, openError);
        EXPECT_FALSE(pages->Diagnose(stream, kVerbose_Low));
        EXPECT_EQ(row.line, Text());
        EXPECT_FALSE(pages->Diagnose(nullptr, kVerbose_Low));
    }
}

TEST_F(PageFileDiagnose, AWrongEntryIsFound)
{
    smart_ptr<PageFile> pages = Open(3);
    pages->get_InventoryPage()->Update(2, 7);
    EXPECT_FALSE(pages->Diagnose(stream, kVerbose_High));
    EXPECT_NE(std::string::npos, Text().find("Inventory pages have wrong physical page number.")) << Text();
    EXPECT_NE(std::string::npos, Text().find("Inventory pages have wrong sum of physical page numbers.")) << Text();
}

class PageFileInVolume : public test::VolumeFixture
{
};

// More pages than the page cache holds, in volumes of both byte orders on disk.
TEST_F(PageFileInVolume, PagesSurviveClosingTheVolume)
{
    const uint64_t name = test::EmbName(5, 1);
    const uint32_t count = 100;
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian volume" : "little-endian volume");
        const std::string path = PathOf(bigEndian ? "big" : "little");
        smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
        smart_ptr<PageFile> pages(new PageFile(volume->MakeEmbeddedFile(name), kP));
        pages->Create();
        for (uint32_t l = 1; l <= count; ++l)
        {
            // Every page goes in first: the last page made is logical page 1.
            pages->MakeNewLogicalPage(1);
            Page& page = *pages->get_Page(0);
            ASSERT_TRUE(page.GoToLogicalPage(1));
            std::memcpy(page.get_Data(), &l, 4);
            page.UpgradeLockToWrite();
        }
        EXPECT_EQ(1u, pages->get_Fragmentation());
        pages->Close();
        volume->Close();

        volume = OpenVolume(path);
        const std::string stored = ReadStored(volume, name);
        ASSERT_EQ(size_t(kP) * (count + 2), stored.size());
        EXPECT_EQ(bigEndian ? std::string("\x00\x00\x10\x00\x00\x00\x00\x01", 8)
                            : std::string("\x00\x10\x00\x00\x01\x00\x00\x00", 8),
                  stored.substr(0, 8));

        pages = new PageFile(volume->MakeEmbeddedFile(name), kP);
        pages->Open();
        pages->InitOnOpen();
        ASSERT_EQ(count, pages->get_LogicalPageCount());
        for (uint32_t l = 1; l <= count; ++l)
        {
            Page& page = *pages->get_Page(0);
            ASSERT_TRUE(page.GoToLogicalPage(l));
            uint32_t mark = 0;
            std::memcpy(&mark, page.get_Data(), 4);
            EXPECT_EQ(count + 1 - l, mark);
        }
        EXPECT_TRUE(pages->Diagnose(nullptr, kVerbose_High));
        pages->Close();
        volume->Close();
    }
}

// Without a page cache the work page and the paged file's own iterator are two
// uncached iterators of one file: growing the inventory moves a page through one
// while the other holds it, and neither may write back an old copy over the other.
TEST_F(PageFileInVolume, PagesOfAnUncachedFileSurviveInventoryGrowth)
{
    const uint64_t name = test::EmbName(5, 1);
    for (bool inRAM : {true, false})
    {
        SCOPED_TRACE(inRAM ? "RAM volume" : "disk volume without the cache");
        Cache* const cache = gCache;
        gCache = nullptr; // a disk volume made now caches nothing
        smart_ptr<I_Volume> volume(inRAM ? Create_VolumeOnRAM(1) : MakeVolume(PathOf("uncached")).get());
        gCache = cache;
        volume->Create();
        smart_ptr<PageFile> pages(new PageFile(volume->MakeEmbeddedFile(name), kP));
        pages->Create();
        const uint32_t count = 1025;
        for (uint32_t k = 1; k <= count; ++k)
        {
            pages->put_Pos(pages->get_PageOffset(pages->MakeNewLogicalPage(k)));
            pages->Write_ulong(k);
        }
        pages->Flush();
        ASSERT_EQ(2u, pages->get_InventoryPageCount());
        for (uint32_t k = 1; k <= count; ++k)
        {
            pages->put_Pos(pages->get_PageOffset(pages->get_InventoryPage()->get_LogicalToPhysical(k)));
            ASSERT_EQ(k, pages->Read_ulong());
        }
        EXPECT_TRUE(pages->Diagnose(nullptr, kVerbose_High));
        pages->Close();
        volume->Close();
    }
}

// A RAM volume has no page cache, so its pages go through uncached iterators.
TEST_F(PageFileInVolume, PagesOfARamVolumeSurviveReopeningTheFile)
{
    const uint64_t name = test::EmbName(5, 2);
    smart_ptr<I_Volume> volume(Create_VolumeOnRAM(1));
    volume->Create();
    smart_ptr<PageFile> pages(new PageFile(volume->MakeEmbeddedFile(name), kP));
    pages->Create();
    for (uint32_t l = 1; l <= 3; ++l)
    {
        pages->MakeNewLogicalPage(l);
        Page& page = *pages->get_Page(0);
        ASSERT_TRUE(page.GoToLogicalPage(l));
        const uint32_t mark = 100 + l;
        std::memcpy(page.get_Data(), &mark, 4);
        page.UpgradeLockToWrite();
    }
    pages->Close();

    pages = new PageFile(volume->MakeEmbeddedFile(name), kP);
    pages->Open();
    pages->InitOnOpen();
    ASSERT_EQ(3u, pages->get_LogicalPageCount());
    for (uint32_t l = 1; l <= 3; ++l)
    {
        Page& page = *pages->get_Page(0);
        ASSERT_TRUE(page.GoToLogicalPage(l));
        uint32_t mark = 0;
        std::memcpy(&mark, page.get_Data(), 4);
        EXPECT_EQ(100 + l, mark);
    }
    // The last physical page moves into the place of the deleted one.
    pages->DeleteLogicalPage(1);
    ASSERT_EQ(2u, pages->get_LogicalPageCount());
    for (uint32_t l = 1; l <= 2; ++l)
    {
        Page& page = *pages->get_Page(0);
        ASSERT_TRUE(page.GoToLogicalPage(l));
        uint32_t mark = 0;
        std::memcpy(&mark, page.get_Data(), 4);
        EXPECT_EQ(101 + l, mark);
    }
    pages->Close();
}

} // namespace
} // namespace qmx
