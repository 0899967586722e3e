#include "engine/storage/volumes/SegmentMap_RBTree.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/String_Stream.h"
#include "engine/storage/volumes/RBTree_Node.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::EmbName;
using test::ErrorOf;
using test::Pattern;
using test::ReadBytes;

constexpr uint32_t kErrMapCorrupted = 0x9952A;
constexpr uint32_t kErrFileDamaged = 0x59514;

class SegmentMapTest : public test::VolumeFixture
{
protected:
    // The volume segments of file segments 1 to the record's count, each found by
    // a search of the tree; fails when two file segments share one.
    static std::vector<uint32_t> SegmentsOf(const smart_ptr<I_Volume>& volume, I_File_Embedded* file)
    {
        std::vector<uint32_t> segments;
        std::set<uint32_t> seen;
        const smart_ptr<I_SegmentMap> map = volume->get_SegmentMap();
        for (uint32_t f = 1; f <= file->get_FileRecord()->segmentCount; ++f)
        {
            // Forget the shortcut, so that every search walks the tree.
            file->SetLastUsedSegment(0, 0);
            const uint32_t segment = map->Search(file, f);
            EXPECT_TRUE(seen.insert(segment).second) << f;
            segments.push_back(segment);
        }
        return segments;
    }

    // A file of `segments` segments whose node `which` (1-based file segment) is
    // replaced on disk by `bytes`; reopened, the file is given back open.
    smart_ptr<I_File> DamagedFile(smart_ptr<I_Volume>& volume, uint32_t segments, uint32_t which,
                                  const std::string& bytes)
    {
        const std::string path = PathOf("damaged.dat");
        uint32_t node = 0;
        {
            smart_ptr<I_Volume> fresh = NewVolume(path, 64);
            smart_ptr<I_File> file = NewFile(fresh, EmbName(3, 1), Pattern(segments * 64));
            node = fresh->get_SegmentMap()->Search(Embedded(file).get(), which);
            file->Close();
            fresh->Close();
        }
        PatchDisk(path, NodeOffset(node), bytes);
        volume = OpenVolume(path);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
        file->Open();
        return file;
    }

    static std::string NodeBytes(uint64_t words) { return std::string(reinterpret_cast<const char*>(&words), 8); }

    static uint64_t Words(uint32_t key, bool red, uint32_t left, uint32_t right)
    {
        const uint64_t words = uint64_t(key) << 42 | (red ? uint64_t(1) << 63 : 0);
        return RBTree_Node::WithLink(RBTree_Node::WithLink(words, RBTree_Node::kLeft, left), RBTree_Node::kRight,
                                     right);
    }
};

TEST_F(SegmentMapTest, TreesStaySoundWhileFilesGrowAndShrink)
{
    const uint32_t size = 256;
    const uint32_t steps[] = {1, 2, 3, 4, 5, 8, 13, 31, 64, 100, 40, 39, 70, 7, 2, 1, 90};
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const std::string path = PathOf(bigEndian ? "big.dat" : "little.dat");
        smart_ptr<I_Volume> volume = NewVolume(path, size, bigEndian);
        smart_ptr<I_File> other = NewFile(volume, EmbName(3, 1));
        smart_ptr<I_File> file = NewFile(volume, EmbName(3, 2));
        for (uint32_t count : steps)
        {
            SCOPED_TRACE(count);
            // Two files growing in turn, so that their segments interleave.
            other->put_Length(uint64_t(count) * size, true);
            file->put_Length(uint64_t(count) * size - 1, true);
            ASSERT_EQ(count, Embedded(file)->get_FileRecord()->segmentCount);
            EXPECT_EQ(count, SegmentsOf(volume, Embedded(file).get()).size());
            EXPECT_TRUE(volume->Diagnose(nullptr, kVerbose_None));
        }
        const std::vector<uint32_t> segments = SegmentsOf(volume, Embedded(file).get());
        const std::string bytes = Pattern(90 * size - 1);
        file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        file->Close();
        other->Close();
        volume->Close();
        // A tree read back lazily from the map gives the same segments.
        smart_ptr<I_Volume> reopened = OpenVolume(path);
        smart_ptr<I_File> again = reopened->MakeEmbeddedFile(EmbName(3, 2));
        again->Open();
        EXPECT_EQ(segments, SegmentsOf(reopened, Embedded(again).get()));
        EXPECT_EQ(bytes, ReadAll(again));
        EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None));
    }
}

TEST_F(SegmentMapTest, ShrinkingFreesTheHighestFileSegments)
{
    const uint32_t size = 64;
    smart_ptr<I_Volume> volume = NewVolume(PathOf("shrink.dat"), size);
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), Pattern(6 * size));
    const std::vector<uint32_t> before = SegmentsOf(volume, Embedded(file).get());
    NewFile(volume, EmbName(3, 2), "keeps the end of the volume")->Close();
    file->put_Length(2 * size, true);
    const smart_ptr<I_SegmentMap> map = volume->get_SegmentMap();
    const std::vector<uint32_t> after = SegmentsOf(volume, Embedded(file).get());
    EXPECT_EQ(std::vector<uint32_t>(before.begin(), before.begin() + 2), after);
    for (size_t i = 2; i < before.size(); ++i)
        EXPECT_EQ(before[i], map->FindIndexOfSegmentWithValue(0, before[i])) << i;
    EXPECT_EQ(Pattern(6 * size).substr(0, 2 * size), ReadAll(file));
}

TEST_F(SegmentMapTest, RemovingTheOnlySegmentEmptiesTheTree)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("empty.dat"), 64);
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), "x");
    I_File_Embedded* embedded = Embedded(file).get();
    volume->get_SegmentMap()->DeallocateSegments(embedded, 1);
    EXPECT_EQ(0u, embedded->get_FileRecord()->headNode);
    EXPECT_EQ(nullptr, embedded->get_HeadNode());
}

TEST_F(SegmentMapTest, FindIndexOfSegmentWithValueNeverGivesTheLastSegment)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("last.dat"), 64);
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), Pattern(64));
    const uint32_t last = volume->get_SegmentCount();
    const uint32_t own = Embedded(file)->get_FileRecord()->headNode;
    ASSERT_EQ(last, own);
    const smart_ptr<I_SegmentMap> map = volume->get_SegmentMap();
    EXPECT_EQ(0u, map->FindIndexOfSegmentWithValue(1, own));
    EXPECT_EQ(2u, map->FindIndexOfSegmentWithValue(1, 2));
    EXPECT_EQ(8u, map->get_HandlesPerSegment());
}

TEST_F(SegmentMapTest, SearchReportsASegmentThatIsNotInTheTree)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("search.dat"), 64);
    smart_ptr<I_File> file = NewFile(volume, EmbName(3, 1), Pattern(3 * 64));
    const test::ThrownError error = ErrorOf([&] { volume->get_SegmentMap()->Search(Embedded(file).get(), 4); });
    EXPECT_EQ(kErrMapCorrupted, error.code);
    EXPECT_EQ("", error.param);
}

TEST_F(SegmentMapTest, AZeroedChildNodeIsReported)
{
    smart_ptr<I_Volume> volume;
    smart_ptr<I_File> file = DamagedFile(volume, 3, 1, std::string(8, '\0'));
    const test::ThrownError error = ErrorOf([&] { volume->get_SegmentMap()->Search(Embedded(file).get(), 1); });
    EXPECT_EQ(kErrMapCorrupted, error.code);
    EXPECT_EQ("Embedded file's tree corrupted: 0 node found", error.param);
}

TEST_F(SegmentMapTest, ALinkThatRunsInACircleIsReportedNotFollowed)
{
    // The tree of three segments is 2 over 1 and 3; node 3 is made to name the root
    // as its right child.
    const std::string path = PathOf("circle.dat");
    uint32_t root = 0;
    uint32_t right = 0;
    {
        smart_ptr<I_Volume> fresh = NewVolume(path, 64);
        smart_ptr<I_File> file = NewFile(fresh, EmbName(3, 1), Pattern(3 * 64));
        root = Embedded(file)->get_FileRecord()->headNode;
        right = fresh->get_SegmentMap()->Search(Embedded(file).get(), 3);
        file->Close();
        fresh->Close();
    }
    PatchDisk(path, NodeOffset(right), NodeBytes(Words(3, true, RBTree_Node::kNoLink, root)));
    smart_ptr<I_Volume> volume = OpenVolume(path);
    smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
    file->Open();
    EXPECT_EQ(kErrMapCorrupted, ErrorOf([&] { volume->get_SegmentMap()->Search(Embedded(file).get(), 4); }).code);
    EXPECT_FALSE(volume->Diagnose(nullptr, kVerbose_None));
}

TEST_F(SegmentMapTest, ALinkToASegmentOfNoFileIsDamageAndNothingGoesThere)
{
    // The tree of three segments of 64 bytes is 2 over 1 and 3, in segments 3 to 5 of
    // a volume whose map has nodes 1 to 8. The root's right link is made to name
    // `target`, which reads as a leaf of key 3: a node of the map's own segment, or
    // one of the map past the end of the file.
    const uint32_t size = 64;
    for (const uint32_t target : {1u, 7u})
    {
        SCOPED_TRACE(target);
        const std::string path = PathOf("link.dat");
        uint32_t root = 0;
        uint32_t left = 0;
        {
            smart_ptr<I_Volume> fresh = NewVolume(path, size);
            smart_ptr<I_File> file = NewFile(fresh, EmbName(3, 1), Pattern(3 * size));
            ASSERT_EQ(5u, fresh->get_SegmentCount());
            root = Embedded(file)->get_FileRecord()->headNode;
            left = fresh->get_SegmentMap()->Search(Embedded(file).get(), 1);
            file->Close();
            fresh->Close();
        }
        PatchDisk(path, NodeOffset(root), NodeBytes(Words(2, false, left, target)));
        PatchDisk(path, NodeOffset(target), NodeBytes(Words(3, false, RBTree_Node::kNoLink, RBTree_Node::kNoLink)));
        const std::string before = ReadBytes(path);

        smart_ptr<I_Volume> volume = OpenVolume(path);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
        file->Open();
        I_File_Embedded* embedded = Embedded(file).get();
        // The growth has taken segment 6 when the tree refuses the link.
        const std::string what =
            "a node of the segment map links to segment " + std::to_string(target) + ", outside segments 2 to ";
        char buffer[3];
        // Through the stored nodes (a read or a write of file segment 3), and through
        // the loaded tree (growing the file inserts on its right spine).
        const std::function<void()> uses[] = {
            [&] { volume->ReadFile(embedded, buffer, 2 * size, 3); },
            [&] { volume->WriteFile(embedded, "xyz", 2 * size, 3); },
            [&] { file->put_Length(4 * size, true); },
        };
        for (const std::function<void()>& use : uses)
        {
            const test::ThrownError error = ErrorOf(use);
            EXPECT_EQ(kErrFileDamaged, error.code);
            EXPECT_EQ(path, error.param);
            EXPECT_EQ(what, error.second.substr(0, what.size()));
        }
        file->Close();
        volume->Close();
        // The growth took one free segment before the tree refused it; the map and
        // the file's segments are as they were.
        EXPECT_EQ(before.size() + size, std::filesystem::file_size(path));
        EXPECT_TRUE(DiskBytes(path, 0, before.size()) == before);
    }
}

TEST_F(SegmentMapTest, DiagnoseNamesWhatIsWrongWithATree)
{
    // Three segments make the tree 2 over red 1 and red 3; four make it 2 over black
    // 1 and black 3, with a red 4 under 3. One node is replaced by a leaf or a node
    // with a right child: `right` names that child's file segment, 0 none, -1 a link
    // to volume segment 0.
    const std::string name = std::to_string(EmbName(3, 1));
    struct Row
    {
        uint32_t segments;
        uint32_t which;
        bool zero;
        bool red;
        int32_t right;
        std::string report;
    };
    const Row rows[] = {
        {4, 3, false, true, 4, "File {" + name + "}: the tree corrupted: definion violated.\n"},
        {3, 1, false, false, 0, "File {" + name + "}: the tree corrupted: balance violated.\n"},
        {3, 1, true, false, 0, ""},
        {3, 3, false, true, -1, "File's node references 0 volume segment: {3("},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.report);
        const std::string path = PathOf("diag.dat");
        uint32_t node = 0;
        uint32_t child = 0;
        {
            smart_ptr<I_Volume> fresh = NewVolume(path, 64);
            smart_ptr<I_File> file = NewFile(fresh, EmbName(3, 1), Pattern(row.segments * 64));
            const smart_ptr<I_SegmentMap> map = fresh->get_SegmentMap();
            node = map->Search(Embedded(file).get(), row.which);
            child = row.right > 0 ? map->Search(Embedded(file).get(), uint32_t(row.right))
                                  : (row.right == 0 ? RBTree_Node::kNoLink : 0);
            file->Close();
            fresh->Close();
        }
        const uint64_t words = row.zero ? 0 : Words(row.which, row.red, RBTree_Node::kNoLink, child);
        PatchDisk(path, NodeOffset(node), NodeBytes(words));

        smart_ptr<I_Volume> volume = OpenVolume(path);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
        file->Open();
        String text;
        EXPECT_FALSE(volume->get_SegmentMap()->Diagnose(
            Embedded(file).get(), smart_ptr<I_OStream>(new String_Stream(&text)), kVerbose_VeryHigh));
        const std::string report = test::Utf8(text);
        EXPECT_NE(std::string::npos, report.find(row.report)) << report;
        EXPECT_NE(std::string::npos, report.find("Problems found! ")) << report;
        // A sound tree in the same map passes.
        smart_ptr<I_File> sound = NewFile(volume, EmbName(3, 2), Pattern(5 * 64));
        EXPECT_TRUE(volume->get_SegmentMap()->Diagnose(Embedded(sound).get(), nullptr, kVerbose_None));
        sound->Close();
        file->Close();
        volume->Close();
        volume->ThrowOut();
    }
}

} // namespace
} // namespace qmx
