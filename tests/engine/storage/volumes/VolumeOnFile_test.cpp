#include "engine/storage/volumes/VolumeOnFile.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/String_Stream.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "engine/storage/journal/RollbackJournal.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::EmbName;
using test::ErrorOf;
using test::Hex;
using test::Pattern;
using test::ReadBytes;

constexpr uint32_t kErrFileOpen = 0x59504;
constexpr uint32_t kErrFileNotOpen = 0x59505;
constexpr uint32_t kErrOsFile = 0x59000;
constexpr uint32_t kErrFileDamaged = 0x59514;
constexpr uint32_t kErrDiskSpace = 0x53501;
constexpr uint32_t kErrInvalidParameter = 0x99513;

class VolumeTest : public test::VolumeFixture
{
protected:
    // Stores a file of that name and deletes it again.
    static void StoreAndThrowOut(const smart_ptr<I_Volume>& volume, uint64_t name, const std::string& bytes)
    {
        smart_ptr<I_File> file = NewFile(volume, name, bytes);
        file->Close();
        file->ThrowOut();
    }
};

TEST_F(VolumeTest, ANewVolumeHasTheMapTheFilesTableAndNothingElse)
{
    struct Row
    {
        bool bigEndian;
        const char* node2;
        const char* record0;
    };
    const Row rows[] = {
        {false, "FF FF FF FF FF 07 00 80", "02 00 00 00 01 00 00 00 18 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"},
        {true, "80 00 07 FF FF FF FF FF", "00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 18 00 00 00 00 00 01 00 00"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bigEndian);
        const std::string path = PathOf(row.bigEndian ? "big.dat" : "little.dat");
        {
            smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, row.bigEndian);
            EXPECT_EQ(row.bigEndian, volume->get_NeedSwap());
            EXPECT_EQ(2u, volume->get_SegmentCount());
            EXPECT_EQ(1u, volume->get_FileCount());
            EXPECT_EQ(1u, volume->get_Header()->get_MapSize());
            EXPECT_EQ(1u, volume->get_Header()->get_FilesInTable());
            EXPECT_EQ(2u, volume->get_Header()->get_BeginOfFilesTable());
            volume->Close();
        }
        const std::string bytes = test::ReadBytes(path);
        ASSERT_EQ(69632u, bytes.size());
        EXPECT_EQ(row.node2, Hex(bytes.substr(4104, 8)));
        EXPECT_EQ(row.record0, Hex(bytes.substr(36864, 24)));
        // Node 2 is the only node in use.
        EXPECT_EQ(std::string(8, '\0'), bytes.substr(4096, 8));
        EXPECT_EQ(std::string(0x8000 - 16, '\0'), bytes.substr(4112, 0x8000 - 16));
    }
}

TEST_F(VolumeTest, DumpListsEveryUsedRecord)
{
    const std::string path = PathOf("dump.dat");
    smart_ptr<I_Volume> volume = NewVolume(path);
    NewFile(volume, EmbName(3, 7, 2))->Close();
    StoreAndThrowOut(volume, EmbName(5, 9), "gone");
    NewFile(volume, EmbName(77, 12))->Close();

    String text;
    volume->DumpEmbeddedFiles(smart_ptr<I_OStream>(new String_Stream(&text)));
    EXPECT_EQ(path + "\n\nFiles Table       0\t0\nTable             7\t2\nUnknown           12\t0\n", test::Utf8(text));
}

TEST_F(VolumeTest, OpenAndCloseKeepTheOpenFlagAndTheFiles)
{
    const std::string path = PathOf("flag.dat");
    const std::string first = Pattern(100, 1);
    const std::string second = Pattern(70000, 2);
    {
        smart_ptr<I_Volume> volume = NewVolume(path);
        NewFile(volume, EmbName(3, 1), first)->Close();
        NewFile(volume, EmbName(7, 2), second)->Close();
        volume->Flush();
        EXPECT_EQ("01 00", Hex(DiskBytes(path, 2, 2)));
        volume->Close();
        EXPECT_EQ("00 00", Hex(DiskBytes(path, 2, 2)));
        EXPECT_FALSE(volume->get_IsOpen());
    }
    smart_ptr<I_Volume> volume = OpenVolume(path);
    EXPECT_TRUE(volume->get_Header()->get_IsOpenFlag());
    EXPECT_EQ("01 00", Hex(DiskBytes(path, 2, 2)));
    EXPECT_EQ(3u, volume->get_Header()->get_FilesInTable());
    EXPECT_EQ(first, ReadStored(volume, EmbName(3, 1)));
    EXPECT_EQ(second, ReadStored(volume, EmbName(7, 2)));
}

// What a database keeps in its volume's custom header, changed in memory only.
class CustomText : public I_VolumeHeaderCustom
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_VolumeHeaderCustom, OffsetOf<I_VolumeHeaderCustom>(this)},
                                               {0, 0}};
        return table;
    }
    void Read(const smart_ptr<I_File>&, bool) override {}
    void Write(const smart_ptr<I_File>& file, bool) override { file->Write("custom", 6); }
};

TEST_F(VolumeTest, JournaledVolumesAreFlaggedOpenFromTheFirstChangeOfAnyOfThemToTheirClose)
{
    const std::string paths[4] = {PathOf("j.zdb"), PathOf("j.dat"), PathOf("j.blb"), PathOf("j.ind")};
    for (uint16_t kind : {0, 1})
        NewVolume(paths[kind], 0x8000, false, kind)->Close();
    const std::string made[2] = {ReadBytes(paths[0]), ReadBytes(paths[1])};
    RollbackJournal journal;
    journal.put_Paths(paths);
    const auto open = [&](uint16_t kind, I_VolumeHeaderCustom* custom)
    {
        smart_ptr<I_Volume> volume(Create_VolumeOnFile(kind, &journal));
        volume->put_Location(smart_ptr<I_Location>(CreateDiskLocation(paths[kind].c_str())));
        volume->get_Header()->put_CustomHeader(custom);
        volume->Open();
        return volume;
    };

    journal.StartAtFirstChange();
    {
        const smart_ptr<I_Volume> unchanged = open(0, nullptr);
        const smart_ptr<I_Volume> changed = open(1, nullptr);
        unchanged->Flush();
        changed->Flush();
        journal.Commit();
        EXPECT_TRUE(ReadBytes(paths[0]) == made[0] && ReadBytes(paths[1]) == made[1]) << "nothing changed yet";
        EXPECT_FALSE(std::filesystem::exists(journal.get_Path()));

        NewFile(changed, EmbName(3, 1), Pattern(70000, 1))->Close();
        changed->Flush();
        journal.Commit();
        EXPECT_EQ("01 00", Hex(DiskBytes(paths[0], 2, 2))) << "unchanged, but of the database that changed";
        EXPECT_EQ("01 00", Hex(DiskBytes(paths[1], 2, 2)));
        unchanged->Close();
        changed->Close();
        journal.Finish();
        EXPECT_EQ("00 00", Hex(DiskBytes(paths[0], 2, 2)));
        EXPECT_EQ("00 00", Hex(DiskBytes(paths[1], 2, 2)));
    }

    // The first change comes from the volume's own Close, which must leave it closed.
    CustomText custom;
    journal.StartAtFirstChange();
    open(0, &custom)->Close();
    journal.Finish();
    EXPECT_EQ("custom", DiskBytes(paths[0], VolumeOnFileHeader::kCustomHeaderOffset, 6));
    EXPECT_EQ("00 00", Hex(DiskBytes(paths[0], 2, 2)));
}

TEST_F(VolumeTest, OpenOfAnOpenVolumeAndCloseOfAClosedOneFail)
{
    const std::string path = PathOf("twice.dat");
    smart_ptr<I_Volume> volume = NewVolume(path);
    const test::ThrownError open = ErrorOf([&] { volume->Open(); });
    EXPECT_EQ(kErrFileOpen, open.code);
    EXPECT_EQ(path, open.param);
    volume->Close();
    const test::ThrownError close = ErrorOf([&] { volume->Close(); });
    EXPECT_EQ(kErrFileNotOpen, close.code);
    EXPECT_EQ(path, close.param);
    // ThrowOut only deletes a closed volume.
    smart_ptr<I_Volume> reopened = OpenVolume(path);
    reopened->ThrowOut();
    EXPECT_TRUE(reopened->get_Exists());
    reopened->Close();
    reopened->ThrowOut();
    EXPECT_FALSE(reopened->get_Exists());
}

// A volume a database keeps without opening it (its temporary one) has no map until
// its first Create or Open; everything that may reach it before then still answers.
TEST_F(VolumeTest, AVolumeNeverOpenedClosesDiagnosesAndOpensLater)
{
    const std::string path = PathOf("later.dat");
    {
        smart_ptr<I_Volume> volume = MakeVolume(path);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
        EXPECT_FALSE(file->get_Exists());
        String report;
        EXPECT_TRUE(volume->Diagnose(smart_ptr<I_OStream>(new String_Stream(&report)), kVerbose_VeryHigh));
        volume->Flush();
        EXPECT_EQ(kErrFileNotOpen, ErrorOf([&] { volume->Close(); }).code);
        // An Open that fails on a missing file leaves the volume able to be made.
        EXPECT_NE(0u, ErrorOf([&] { volume->Open(); }).code);
        EXPECT_EQ(kErrFileNotOpen, ErrorOf([&] { volume->Close(); }).code);
        volume->Create();
        NewFile(volume, EmbName(3, 1), test::Pattern(5000))->Close();
        volume->Close();
    }
    smart_ptr<I_Volume> reopened = OpenVolume(path);
    EXPECT_EQ(test::Pattern(5000), ReadStored(reopened, EmbName(3, 1)));
    EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_VeryHigh));
    reopened->Close();
}

// A database whose Create failed part of the way keeps volumes that were never
// made, and a closed database keeps closed ones: an embedded file created in either
// is refused with the volume's path, and the volume file is not touched.
TEST_F(VolumeTest, AFileIsNotCreatedInAVolumeThatIsNotOpen)
{
    const std::string never = PathOf("never.dat");
    const std::string closed = PathOf("closed.dat");
    const smart_ptr<I_Volume> neverMade = MakeVolume(never);
    const smart_ptr<I_Volume> closedAfterUse = NewVolume(closed);
    NewFile(closedAfterUse, EmbName(3, 1), Pattern(100))->Close();
    closedAfterUse->Close();
    const std::string closedBytes = ReadBytes(closed);
    for (const auto& [volume, path] : {std::make_pair(neverMade, never), std::make_pair(closedAfterUse, closed)})
    {
        SCOPED_TRACE(path);
        const smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 2));
        const test::ThrownError refused = ErrorOf([&] { file->Create(); });
        EXPECT_EQ(kErrFileNotOpen, refused.code);
        EXPECT_EQ(path, refused.param);
        EXPECT_FALSE(file->get_IsOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(never));
    EXPECT_EQ(closedBytes, ReadBytes(closed));
}

TEST_F(VolumeTest, AVolumeInMemoryKeepsItsFilesAcrossCloseAndOpen)
{
    smart_ptr<I_Volume> volume(Create_VolumeOnRAM(1));
    volume->Create();
    const std::string bytes = Pattern(50000, 3);
    for (uint32_t i = 1; i <= 3; ++i)
        NewFile(volume, EmbName(3, i), bytes.substr(0, 10000 * i))->Close();
    volume->Close();
    volume->Open();
    EXPECT_EQ(4u, volume->get_Header()->get_FilesInTable());
    for (uint32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(bytes.substr(0, 10000 * i), ReadStored(volume, EmbName(3, i)));
}

TEST_F(VolumeTest, UnusableSegmentSizesAndFilesTablePlacesAreRefused)
{
    for (uint32_t size : {0u, 8u, 20u})
    {
        smart_ptr<I_Volume> volume = MakeVolume(PathOf("size.dat"));
        volume->put_SegmentSize(size);
        EXPECT_EQ(kErrInvalidParameter, ErrorOf([&] { volume->Create(); }).code) << size;
        EXPECT_FALSE(volume->get_Exists());
    }

    const std::string path = PathOf("begin.dat");
    NewVolume(path, 64)->Close();
    // BeginOfFilesTable: 0 is refused by the header itself; inside the map, and past
    // the volume's two segments, as a damaged volume.
    for (uint32_t begin : {1u, 3u, 1000u})
    {
        SCOPED_TRACE(begin);
        const std::string le(reinterpret_cast<const char*>(&begin), 4);
        PatchDisk(path, 16, le);
        smart_ptr<I_Volume> volume = MakeVolume(path);
        EXPECT_EQ(kErrFileDamaged, ErrorOf([&] { volume->Open(); }).code);
        EXPECT_FALSE(volume->get_IsOpen());
    }
}

// A record that claims more than its segments, or more segments than the volume
// holds, is a damaged volume: the files table's own record refuses the volume, any
// other record the file, both naming the volume's path.
TEST_F(VolumeTest, ARecordClaimingMoreThanTheVolumeHoldsIsRefused)
{
    const uint32_t size = 512;
    const uint64_t tableRecords = 4096 + size; // segment 2, BeginOfFilesTable of a new volume
    const struct
    {
        const char* what;
        uint64_t at;
        std::string bytes;
        bool refusesTheVolume;
    } rows[] = {
        {"the table's length", tableRecords + 8, std::string(8, '\xFF'), true},
        {"the table's segment count", tableRecords + 4, std::string("\x00\x01\x00\x00", 4), true},
        {"a file's length", tableRecords + 24 + 8, std::string("\x01\x02\x00\x00\x00\x00\x00\x00", 8), false},
        // The volume has segments 1 (the map) to 3; its map has nodes up to 64.
        {"the table's head node past the end", tableRecords, std::string("\x09\x00\x00\x00", 4), true},
        {"a file's head node past the end", tableRecords + 24, std::string("\x09\x00\x00\x00", 4), false},
        {"a file's head node in the map", tableRecords + 24, std::string("\x01\x00\x00\x00", 4), false},
        {"a file's head node 0", tableRecords + 24, std::string(4, '\0'), false},
    };
    const uint64_t name = EmbName(3, 1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string path = PathOf("damaged.dat");
        smart_ptr<I_Volume> volume = NewVolume(path, size);
        NewFile(volume, name, "abc")->Close();
        volume->Close();
        PatchDisk(path, row.at, row.bytes);

        volume = MakeVolume(path);
        if (row.refusesTheVolume)
        {
            const test::ThrownError error = ErrorOf([&] { volume->Open(); });
            EXPECT_EQ(kErrFileDamaged, error.code);
            EXPECT_EQ(path, error.param);
            EXPECT_FALSE(volume->get_IsOpen());
            continue;
        }
        volume->Open();
        const smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
        const test::ThrownError error = ErrorOf([&] { file->Open(); });
        EXPECT_EQ(kErrFileDamaged, error.code);
        EXPECT_EQ(path, error.param);
        EXPECT_FALSE(file->get_IsOpen());
        EXPECT_EQ(kErrFileDamaged, ErrorOf([&] { volume->ForEachEmbeddedFile([](const smart_ptr<I_Volume>&, const smart_ptr<I_File>&) {}); }).code);
        volume->Close();
    }
}

TEST_F(VolumeTest, WritingPastTheEndAllocatesEverySegmentAndZeroesTheTail)
{
    const uint32_t size = 4096;
    smart_ptr<I_Volume> volume = NewVolume(PathOf("tail.dat"), size);
    // Free segments inside the volume file that still hold a deleted file's bytes.
    smart_ptr<I_File> garbage = NewFile(volume, EmbName(3, 1), std::string(8 * size, 'x'));
    NewFile(volume, EmbName(3, 2), "after")->Close();
    garbage->Close();
    garbage->ThrowOut();
    const uint32_t segments = volume->get_SegmentCount();

    // Grown by its own write: the rest of the new last segment is zeroed.
    smart_ptr<I_File> appended = NewFile(volume, EmbName(3, 3));
    const std::string data = Pattern(size + 100, 4);
    appended->Write(data.data(), 0, static_cast<uint32_t>(data.size()));
    std::string tail(size - 100, 'z');
    volume->ReadFile(Embedded(appended).get(), &tail[0], size + 100, size - 100);
    EXPECT_EQ(std::string(size - 100, '\0'), tail);

    // Grown to the position first: every segment up to the end of the write, all
    // zeros but the written bytes.
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 4));
    const std::string piece = Pattern(20, 5);
    file->Write(piece.data(), 3 * size + 10, static_cast<uint32_t>(piece.size()));
    const FileRecord* record = Embedded(file)->get_FileRecord();
    EXPECT_EQ(4u, record->segmentCount);
    EXPECT_EQ(3u * size + 30, file->get_Length());
    std::string whole(4 * size, 'z');
    volume->ReadFile(Embedded(file).get(), &whole[0], 0, 4 * size);
    std::string expected(4 * size, '\0');
    expected.replace(3 * size + 10, piece.size(), piece);
    EXPECT_EQ(expected, whole);
    EXPECT_EQ(segments, volume->get_SegmentCount());
    // With three segments or more the root is not file segment 1.
    EXPECT_NE(volume->get_SegmentMap()->Search(Embedded(file).get(), 1), record->headNode);
}

TEST_F(VolumeTest, MapGrowthMovesTheSegmentAfterTheMap)
{
    const std::string path = PathOf("grow.dat");
    const uint32_t size = 64;
    std::map<uint64_t, std::string> contents;
    bool sawTableMove = false;
    bool sawOtherMove = false;
    {
        smart_ptr<I_Volume> volume = NewVolume(path, size);
        VolumeOnFile* imp = Imp(volume);
        for (uint32_t i = 1; i <= 40; ++i)
        {
            const uint32_t mapSize = imp->get_HeaderObject()->get_MapSize();
            const uint32_t begin = imp->get_HeaderObject()->get_BeginOfFilesTable();
            const uint32_t moved = mapSize + 1;
            volume->Flush();
            const std::string before = DiskBytes(path, imp->SegmentPosition(moved), size);

            const uint64_t name = EmbName(3, i);
            contents[name] = Pattern(40 + i, i);
            NewFile(volume, name, contents[name])->Close();
            if (imp->get_HeaderObject()->get_MapSize() == mapSize)
                continue;

            SCOPED_TRACE(i);
            EXPECT_EQ(mapSize + 1, imp->get_HeaderObject()->get_MapSize());
            volume->Flush();
            const uint32_t last = mapSize * 8 + 1;
            const std::string after = DiskBytes(path, imp->SegmentPosition(last), size);
            // The segment moved whole; a moved files-table segment keeps its records
            // after record 0, whose counts the new file changed.
            const size_t from = moved == begin ? 24 : 0;
            EXPECT_EQ(before.substr(from), after.substr(from));
            // Its old place holds map nodes now, nodes of segments past the end of
            // the volume among them, which must read as free.
            const std::string place = DiskBytes(path, imp->SegmentPosition(moved), size);
            for (uint32_t k = 0; k < 8; ++k)
            {
                const bool exists = last + k <= volume->get_SegmentCount();
                EXPECT_EQ(!exists, place.substr(8 * k, 8) == std::string(8, '\0')) << last + k;
            }
            if (moved == begin)
            {
                sawTableMove = true;
                EXPECT_EQ(last, imp->get_HeaderObject()->get_BeginOfFilesTable());
            }
            else
            {
                sawOtherMove = true;
                EXPECT_EQ(begin, imp->get_HeaderObject()->get_BeginOfFilesTable());
            }
        }
        volume->Close();
    }
    EXPECT_TRUE(sawTableMove);
    EXPECT_TRUE(sawOtherMove);
    smart_ptr<I_Volume> volume = OpenVolume(path);
    for (const auto& [name, bytes] : contents)
        EXPECT_EQ(bytes, ReadStored(volume, name)) << name;
}

TEST_F(VolumeTest, AnOpenFileReadsItsMovedSegmentWhereItWentAfterTheMapGrew)
{
    const uint32_t size = 64;
    smart_ptr<I_Volume> volume = NewVolume(PathOf("moved.dat"), size);
    VolumeOnFile* imp = Imp(volume);
    // Three segments right after the files table: 2 over 1 and 3 in the tree.
    const std::string bytes = Pattern(3 * size);
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), bytes);
    const uint32_t first = volume->get_SegmentMap()->Search(Embedded(file).get(), 1);
    ASSERT_EQ(bytes, ReadAll(file));
    // The map grows until it takes the segment of file segment 1, a leaf of the
    // tree that the reads above walked.
    for (uint32_t i = 2; imp->get_HeaderObject()->get_MapSize() < first; ++i)
    {
        ASSERT_LT(i, 200u);
        NewFile(volume, EmbName(3, i), Pattern(size, i))->Close();
    }
    Embedded(file)->SetLastUsedSegment(0, 0);
    EXPECT_NE(first, volume->get_SegmentMap()->Search(Embedded(file).get(), 1));
    EXPECT_EQ(bytes, ReadAll(file));
    EXPECT_TRUE(volume->Diagnose(nullptr, kVerbose_None));
}

TEST_F(VolumeTest, ThrowOutFreesTheSegmentsAndCutsTheEnd)
{
    const uint32_t size = 64;
    smart_ptr<I_Volume> volume = NewVolume(PathOf("throw.dat"), size);
    NewFile(volume, EmbName(3, 1), Pattern(10))->Close();
    const uint32_t before = volume->get_SegmentCount();
    const uint64_t tableLength = Imp(volume)->get_FilesTable()->get_Length();
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 2), Pattern(3 * size));
    file->Close();
    // Its three segments and the files table's second one lie at the end.
    ASSERT_EQ(3u, Embedded(file)->get_FileRecord()->segmentCount);
    ASSERT_EQ(before + 4, volume->get_SegmentCount());

    file->ThrowOut();
    EXPECT_EQ(before, volume->get_SegmentCount());
    EXPECT_EQ(4096 + uint64_t(before) * size, volume->get_Size());
    EXPECT_EQ(tableLength, Imp(volume)->get_FilesTable()->get_Length());
    EXPECT_EQ(2u, volume->get_Header()->get_FilesInTable());
    EXPECT_FALSE(file->get_Exists());
    EXPECT_EQ(0x59502u, ErrorOf([&] { file->Open(); }).code);
}

TEST_F(VolumeTest, CompactPacksTheUsedSegmentsAndTheVolumeReopens)
{
    const std::string path = PathOf("compact.dat");
    const uint32_t size = 64;
    std::map<uint64_t, std::string> kept;
    uint32_t tableBefore = 0;
    {
        smart_ptr<I_Volume> volume = NewVolume(path, size);
        VolumeOnFile* imp = Imp(volume);
        for (uint32_t i = 1; i <= 5; ++i)
        {
            const std::string bytes = Pattern(40, i);
            NewFile(volume, EmbName(3, i), bytes)->Close();
            if (i > 2)
                kept[EmbName(3, i)] = bytes;
        }
        // The map grew while the table took its third segment: the table's first
        // segment is the volume's second last now.
        tableBefore = imp->get_HeaderObject()->get_BeginOfFilesTable();
        ASSERT_EQ(volume->get_SegmentCount() - 1, tableBefore);
        volume->MakeEmbeddedFile(EmbName(3, 1))->ThrowOut();
        volume->MakeEmbeddedFile(EmbName(3, 2))->ThrowOut();
        const uint32_t used = volume->get_SegmentCount() - 2;

        volume->Compact();
        EXPECT_EQ(used, volume->get_SegmentCount());
        EXPECT_EQ(4096 + uint64_t(used) * size, volume->get_Size());
        EXPECT_EQ(0u,
                  volume->get_SegmentMap()->FindIndexOfSegmentWithValue(0, imp->get_HeaderObject()->get_MapSize() + 1));
        EXPECT_NE(tableBefore, imp->get_HeaderObject()->get_BeginOfFilesTable());
        volume->Close();
    }
    smart_ptr<I_Volume> volume = OpenVolume(path);
    for (const auto& [name, bytes] : kept)
        EXPECT_EQ(bytes, ReadStored(volume, name)) << name;
    // The freed records are reused, lowest first.
    smart_ptr<I_File> again = NewFile(volume, EmbName(3, 9), "again");
    EXPECT_EQ(1u, Embedded(again)->get_FileRef());
    again->Close();
    EXPECT_EQ("again", ReadStored(volume, EmbName(3, 9)));
}

TEST_F(VolumeTest, CompactRedirectsTheTreesOfFilesThatNoObjectHolds)
{
    const std::string path = PathOf("links.dat");
    const std::string bytes = Pattern(3 * 64, 7);
    {
        smart_ptr<I_Volume> volume = NewVolume(path, 64);
        NewFile(volume, EmbName(3, 1), "hole")->Close();
        // Its last segment, a child in its tree, is the volume's last one.
        NewFile(volume, EmbName(3, 2), bytes)->Close();
        volume->MakeEmbeddedFile(EmbName(3, 1))->ThrowOut();
        const uint32_t segments = volume->get_SegmentCount();
        volume->Compact();
        EXPECT_EQ(segments - 1, volume->get_SegmentCount());
        volume->Close();
    }
    smart_ptr<I_Volume> volume = OpenVolume(path);
    EXPECT_EQ(bytes, ReadStored(volume, EmbName(3, 2)));
    smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 2));
    file->Open();
    EXPECT_TRUE(volume->Diagnose(nullptr, kVerbose_None));
}

TEST_F(VolumeTest, CompactLeavesAVolumeWithoutFreeSegmentsBelowTheLast)
{
    const uint32_t size = 64;
    struct Row
    {
        uint32_t freeAtEnd; // zero segments appended to the closed volume
        uint32_t cut;       // segments that Compact then cuts off
    };
    for (const Row& row : {Row{0, 0}, Row{1, 0}, Row{2, 2}})
    {
        SCOPED_TRACE(row.freeAtEnd);
        const std::string path = PathOf("tailfree.dat");
        {
            smart_ptr<I_Volume> volume = NewVolume(path, size);
            NewFile(volume, EmbName(3, 1), Pattern(100))->Close();
            volume->Close();
        }
        const size_t length = test::ReadBytes(path).size();
        PatchDisk(path, length, std::string(row.freeAtEnd * size, '\0'));
        smart_ptr<I_Volume> volume = OpenVolume(path);
        volume->Compact();
        EXPECT_EQ(length + (row.freeAtEnd - row.cut) * size, volume->get_Size());
        EXPECT_EQ(Pattern(100), ReadStored(volume, EmbName(3, 1)));
        volume->Close();
        volume->ThrowOut();
    }
}

TEST_F(VolumeTest, TheTemporaryVolumeDropsDirtyPagesWhenAFileCloses)
{
    for (uint16_t kind : {uint16_t(1), VolumeOnFile::kTemporaryVolumeKind})
    {
        SCOPED_TRACE(kind);
        smart_ptr<I_Volume> volume = NewVolume(PathOf(kind == 1 ? "kept.dat" : "temp.dat"), 0x8000, false, kind);
        smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1));
        {
            smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(file, 1);
            iterator->Write("cached bytes", 12);
        }
        file->Close();
        file->Open();
        EXPECT_EQ(kind == 1 ? 12u : 0u, file->get_Length());
        EXPECT_EQ(kind == 1 ? "cached bytes" : "", ReadAll(file));
    }
}

TEST_F(VolumeTest, ASmallDescriptionVolumeIsReadWholeAtItsOpen)
{
    // A description volume (kind 0) reads its file once, at the open, and keeps the
    // bytes until its first write; a data volume reads what it is asked for past its
    // head when it is asked. Journaled, an open that changes nothing writes nothing.
    const std::string paths[4] = {PathOf("w.zdb"), PathOf("w.dat"), PathOf("w.blb"), PathOf("w.ind")};
    RollbackJournal journal;
    journal.put_Paths(paths);
    journal.StartAtFirstChange();
    for (uint16_t kind : {VolumeOnFile::kDescriptionVolumeKind, uint16_t(1)})
    {
        uint64_t stored = 0;
        {
            smart_ptr<I_Volume> volume = NewVolume(paths[kind], 4096, false, kind);
            smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), "stored bytes");
            stored = Imp(volume)->SegmentPosition(Embedded(file)->get_FileRecord()->headNode);
            file->Close();
            volume->Close();
        }
        smart_ptr<I_Volume> volume(Create_VolumeOnFile(kind, &journal));
        volume->put_Location(smart_ptr<I_Location>(CreateDiskLocation(paths[kind].c_str())));
        volume->Open();
        PatchDisk(paths[kind], stored, "other  bytes");
        EXPECT_EQ(kind == 0 ? "stored bytes" : "other  bytes", ReadStored(volume, EmbName(3, 1))) << kind;
        volume->Close();
    }
    journal.Finish();
}

TEST_F(VolumeTest, AVolumeKeepsTheFirstPageOfItsMapFromItsOpen)
{
    // The map is first read when a file reaches past its first segment: by then the
    // disk's copy may be anything, the open read it already.
    const std::string path = PathOf("map.dat");
    const std::string stored = Pattern(10000, 3);
    {
        smart_ptr<I_Volume> volume = NewVolume(path, 4096);
        NewFile(volume, EmbName(3, 1), stored)->Close();
        volume->Close();
    }
    // Journaled, so that the open writes nothing.
    const std::string paths[4] = {PathOf("map.zdb"), path, PathOf("map.blb"), PathOf("map.ind")};
    RollbackJournal journal;
    journal.put_Paths(paths);
    journal.StartAtFirstChange();
    smart_ptr<I_Volume> volume(Create_VolumeOnFile(1, &journal));
    volume->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    volume->Open();
    PatchDisk(path, VolumeOnFile::kFirstSegmentOffset, std::string(4096, '\0'));
    EXPECT_EQ(stored, ReadStored(volume, EmbName(3, 1)));
    volume->Close();
    journal.Finish();
}

// The map's and the files table's iterators and cached aspects wait for the first
// look into the volume. Opened and closed without one, as the BLOB volume of most
// sessions is, a volume caches nothing and leaves its file as it found it; looked
// into only in a later session, it reads its files through the map as ever.
TEST_F(VolumeTest, AVolumeNotLookedIntoCachesAndWritesNothingAndOneLookedIntoLateReadsItsFiles)
{
    const std::string path = PathOf("unread.dat");
    const std::string stored = Pattern(70000, 4);
    {
        smart_ptr<I_Volume> volume = NewVolume(path);
        NewFile(volume, EmbName(3, 1), stored)->Close();
        volume->Close();
    }
    const std::string before = test::ReadBytes(path);
    const uint32_t freeTablePages = gCache2->get_FreeCount();
    const uint32_t freeMapPages = gCache3->get_FreeCount();
    for (int session = 0; session < 2; ++session)
    {
        SCOPED_TRACE(session);
        smart_ptr<I_Volume> volume = OpenVolume(path);
        EXPECT_EQ(freeTablePages, gCache2->get_FreeCount());
        EXPECT_EQ(freeMapPages, gCache3->get_FreeCount());
        volume->Flush();
        volume->Close();
        EXPECT_TRUE(test::ReadBytes(path) == before);
    }
    smart_ptr<I_Volume> volume = OpenVolume(path);
    EXPECT_EQ(stored, ReadStored(volume, EmbName(3, 1)));
    EXPECT_GT(freeMapPages, gCache3->get_FreeCount()) << "read through the map's cached pages";
    volume->Close();
    EXPECT_TRUE(test::ReadBytes(path) == before);
}

TEST_F(VolumeTest, AVolumeFileThatEndsInsideASegmentIsDamaged)
{
    const std::string path = PathOf("short.dat");
    uint64_t cut = 0;
    {
        smart_ptr<I_Volume> volume = NewVolume(path, 4096);
        smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), Pattern(100));
        cut = Imp(volume)->SegmentPosition(Embedded(file)->get_FileRecord()->headNode) + 50;
        file->Close();
        volume->Close();
    }
    const std::string cutBytes = test::ReadBytes(path).substr(0, static_cast<size_t>(cut));
    test::WriteBytes(path, cutBytes);
    smart_ptr<I_Volume> volume(Create_VolumeOnFile(1));
    volume->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    const test::ThrownError error = ErrorOf([&] { volume->Open(); });
    EXPECT_EQ(kErrFileDamaged, error.code);
    EXPECT_EQ(path, error.param);
    EXPECT_FALSE(volume->get_IsOpen());
    EXPECT_EQ(cutBytes, test::ReadBytes(path));
}

// A volume file in memory that takes one byte less than it is given once armed.
class ShortWritingFile : public test::RecordingFile
{
public:
    bool shortWrites = false;

protected:
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override
    {
        const uint32_t n = shortWrites && count > 0 ? count - 1 : count;
        return test::RecordingFile::DoWrite(buffer, position, n);
    }
};

TEST_F(VolumeTest, AShortWriteOfTheVolumeFileIsAnError)
{
    smart_ptr<ShortWritingFile> disk(new ShortWritingFile);
    smart_ptr<I_Volume> volume(new VolumeOnFile(1, smart_ptr<I_File>(disk.get()), nullptr));
    volume->Create();
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1));
    disk->shortWrites = true;
    EXPECT_EQ(kErrOsFile, ErrorOf([&] { file->Write("0123456789", 0, 10); }).code);
}

TEST_F(VolumeTest, ASegmentNumberTheMapCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    // A map of 262144 segments of 64 bytes holds nodes 1 to 0x200000. Every node from
    // the files table's on is in use up to `lastUsed`, the volume's last segment (the
    // file is sparse past the map and the table).
    constexpr uint32_t kMapSize = 262144;
    constexpr uint32_t kTable = kMapSize + 1;
    for (uint32_t lastUsed : {0x1FFFFEu, 0x200000u})
    {
        SCOPED_TRACE(lastUsed);
        const std::string path = PathOf("limit.dat");
        NewVolume(path, 64)->Close();
        std::string bytes = test::ReadBytes(path).substr(0, 4096);
        const uint32_t header[] = {64, kMapSize, 1, kTable};
        std::memcpy(&bytes[4], header, sizeof header);
        bytes.resize(4096 + size_t(kTable) * 64, '\0');
        const std::string oneNodeTree("\xFF\xFF\xFF\xFF\xFF\x07\x00\x00", 8);
        for (uint32_t n = kTable; n <= lastUsed; ++n)
            bytes.replace(static_cast<size_t>(NodeOffset(n)), 8, oneNodeTree);
        const FileRecord record0{kTable, 1, 24, 0, 1, 0};
        bytes.replace(4096 + size_t(kMapSize) * 64, 24, reinterpret_cast<const char*>(&record0), 24);
        test::WriteBytes(path, bytes);
        const uint64_t length = 4096 + uint64_t(lastUsed) * 64;
        std::filesystem::resize_file(path, length);

        {
            smart_ptr<I_Volume> volume = OpenVolume(path);
            smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
            const test::ThrownError error = ErrorOf([&] { file->Create(); });
            EXPECT_EQ(kErrDiskSpace, error.code);
            EXPECT_EQ(path, error.param);
            EXPECT_EQ("its segment limit is reached: a volume holds at most 2097150 segments, here of 64 bytes",
                      error.second);
            EXPECT_FALSE(file->get_IsOpen());
            EXPECT_EQ(1u, volume->get_Header()->get_FilesInTable());
            volume->Close();
        }
        EXPECT_EQ(length, std::filesystem::file_size(path));
        EXPECT_TRUE(DiskBytes(path, 0, bytes.size()) == bytes);
    }
}

TEST_F(VolumeTest, AMapWithNodesInUsePastTheEndOfTheFileIsDamageAndTheFileDoesNotGrow)
{
    // A new volume of 64-byte segments has segments 1 and 2 and map nodes 1 to 8.
    // Nodes from 3 to `lastUsed` are made to read as one-node trees: the free node
    // found next, or the segment after a full map, lies past the end of the file.
    for (uint32_t lastUsed : {5u, 8u})
    {
        SCOPED_TRACE(lastUsed);
        const std::string path = PathOf("past.dat");
        NewVolume(path, 64)->Close();
        const std::string oneNodeTree("\xFF\xFF\xFF\xFF\xFF\x07\x00\x00", 8);
        for (uint32_t n = 3; n <= lastUsed; ++n)
            PatchDisk(path, NodeOffset(n), oneNodeTree);
        const std::string before = ReadBytes(path);

        {
            smart_ptr<I_Volume> volume = OpenVolume(path);
            smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
            const test::ThrownError error = ErrorOf([&] { file->Create(); });
            EXPECT_EQ(kErrFileDamaged, error.code);
            EXPECT_EQ(path, error.param);
            EXPECT_NE(std::string::npos, error.second.find("past the end of the file")) << error.second;
            EXPECT_EQ(1u, volume->get_Header()->get_FilesInTable());
            volume->Close();
        }
        EXPECT_TRUE(ReadBytes(path) == before);
    }
}

TEST_F(VolumeTest, ThrowingOutAFileWithADamagedTreeWorksAndWarns)
{
    const std::string path = PathOf("damaged.dat");
    uint32_t child = 0;
    {
        smart_ptr<I_Volume> volume = NewVolume(path, 64);
        smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), Pattern(3 * 64));
        child = volume->get_SegmentMap()->Search(Embedded(file).get(), 3);
        file->Close();
        volume->Close();
    }
    PatchDisk(path, NodeOffset(child), std::string(8, '\0'));
    smart_ptr<I_Volume> volume = OpenVolume(path);
    const int64_t warnings = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
    file->ThrowOut();
    EXPECT_EQ(warnings + 1, gKernelStatistics.Get(Kernel_Statistics::kWarnings));
    EXPECT_FALSE(file->get_Exists());
    EXPECT_EQ(1u, volume->get_Header()->get_FilesInTable());
}

std::vector<std::pair<uint64_t, uint64_t>> gVisited;

void Visit(const smart_ptr<I_Volume>&, const smart_ptr<I_File>& file)
{
    gVisited.emplace_back(smart_ptr<I_File_Embedded>(file)->get_NumericName(), file->get_Length());
}

TEST_F(VolumeTest, ForEachEmbeddedFileOpensEveryStoredFileButTheTable)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("each.dat"));
    NewFile(volume, EmbName(3, 1), "one")->Close();
    StoreAndThrowOut(volume, EmbName(4, 2), "second");
    NewFile(volume, EmbName(5, 3), "three")->Close();
    gVisited.clear();
    volume->ForEachEmbeddedFile(&Visit);
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{EmbName(3, 1), 3}, {EmbName(5, 3), 5}};
    EXPECT_EQ(expected, gVisited);
    EXPECT_EQ(1u, volume->get_FileCount());
}

TEST_F(VolumeTest, DiagnoseWithoutAStreamStopsAtTheFirstBadTree)
{
    const std::string path = PathOf("diagnose.dat");
    uint32_t child[2] = {0, 0};
    {
        smart_ptr<I_Volume> volume = NewVolume(path, 64);
        for (uint32_t i = 0; i < 2; ++i)
        {
            smart_ptr<I_File> file = NewFile(volume, EmbName(3, i + 1), Pattern(3 * 64));
            child[i] = volume->get_SegmentMap()->Search(Embedded(file).get(), 1);
            file->Close();
        }
        volume->Close();
    }
    for (uint32_t node : child)
        PatchDisk(path, NodeOffset(node), std::string(8, '\0'));

    for (bool withStream : {false, true})
    {
        SCOPED_TRACE(withStream);
        smart_ptr<I_Volume> volume = OpenVolume(path);
        smart_ptr<I_File> first = volume->MakeEmbeddedFile(EmbName(3, 1));
        smart_ptr<I_File> second = volume->MakeEmbeddedFile(EmbName(3, 2));
        first->Open();
        second->Open();
        String text;
        const smart_ptr<I_OStream> stream = withStream ? smart_ptr<I_OStream>(new String_Stream(&text)) : nullptr;
        EXPECT_FALSE(volume->Diagnose(stream, kVerbose_VeryHigh));
        // The second file's tree is looked at only when a report is written.
        EXPECT_EQ(withStream, Embedded(second)->get_HeadNode() != nullptr);
        EXPECT_NE(nullptr, Embedded(first)->get_HeadNode());
        first->Close();
        second->Close();
        volume->Close();
    }
}

} // namespace
} // namespace qmx
