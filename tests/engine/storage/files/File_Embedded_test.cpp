/*
 * Checks files stored inside a volume: their creation, naming, length, cached access, encryption
 * and life beyond the volume. The fixture makes a fresh volume on disk for each test, and tests
 * obtain file objects from it by numeric name. Data written through a file or its iterator may
 * wait in the shared cache, so tests that look at stored bytes flush the volume first and then
 * read its file directly. The encryption tests compare those bytes with a separately computed
 * result, and a small counting cipher shows how long a cipher object is kept.
 */
#include "engine/storage/files/File_Embedded_OnFile.h"

#include <string>

#include <gtest/gtest.h>

#include "base/object/EncryptionKey.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/storage/crypto/Encryptor.h"
#include "engine/storage/files/FileIterator_Cached.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::EmbName;
using test::ErrorOf;
using test::Pattern;

constexpr uint32_t kErrFileOpen = 0x59504;
constexpr uint32_t kErrFileNotFound = 0x59502;
constexpr uint32_t kErrInternal = 0x99000;
constexpr uint32_t kErrEmbFileEof = 0x99518;

// A cipher that adds `key` to every byte of each whole 8-byte block (and
// subtracts it for the other direction), counting its live objects.
class CountedCipher : public I_Encryptor
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The counter belongs to the test and must outlive the cipher, because the destructor still
    // writes to it.
    CountedCipher(int8_t key, int* live) : mKey(key), mLive(live) { ++*mLive; }
    ~CountedCipher() override { --*mLive; }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }

    // Identity decides equality, so two ciphers with the same key still count as different.
    bool IsEqual(const I_Encryptor* other) const override { return other == this; }
    void ProcessBlock(uint8_t* data, uint32_t length) const override
    {
        // Integer division drops a partial block: of 13 bytes the first 8 change and the last 5
        // stay as they are.
        for (uint32_t i = 0; i < length / 8 * 8; ++i)
            data[i] = static_cast<uint8_t>(data[i] + mKey);
    }
    const char* GetExampleString() const override { return nullptr; }
    uint32_t GetExampleLength() const override { return 0; }

private:
    int8_t mKey;
    int* mLive;
};

// Repeats the cipher's sum on its own copy of the bytes, which gives a test the expected stored
// form without using a cipher object.
std::string Shifted(std::string bytes, int8_t key)
{
    for (size_t i = 0; i < bytes.size() / 8 * 8; ++i)
        bytes[i] = static_cast<char>(bytes[i] + key);
    return bytes;
}

class EmbeddedFileTest : public test::VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        mPath = PathOf("files.dat");
        mVolume = NewVolume(mPath);
    }
    void TearDown() override
    {
        // The fixture's reference to the volume is dropped before the base class tears down what
        // the volume was built on.
        mVolume = nullptr;
        VolumeFixture::TearDown();
    }

    // The bytes stored in the file's first segment, after the volume is flushed.
    std::string StoredBytes(const smart_ptr<I_File>& file, size_t count)
    {
        // The bytes are read from the volume's file on disk, so changes still held in memory have
        // to go out first.
        mVolume->Flush();
        // The file record names the first segment and the volume turns that number into a position
        // in its file. The count must stay within one segment, since the next one on disk need not
        // belong to this file.
        const uint32_t head = Embedded(file)->get_FileRecord()->headNode;
        return DiskBytes(mPath, Imp(mVolume)->SegmentPosition(head), count);
    }

    std::string mPath;
    smart_ptr<I_Volume> mVolume;
};

TEST_F(EmbeddedFileTest, ANewFileOwnsOneZeroFilledSegment)
{
    // The second new file is given the segment that the first one left behind.
    smart_ptr<I_File> first = NewFile(mVolume, EmbName(3, 1), std::string(100, 'x'));
    const uint32_t segment = Embedded(first)->get_FileRecord()->headNode;
    // File 2 is created while file 1 still owns its segment, so it has to take another one. Only
    // ThrowOut then frees the segment filled with 'x'.
    NewFile(mVolume, EmbName(3, 2))->Close();
    first->Close();
    first->ThrowOut();

    for (uint32_t number : {3u, 4u})
    {
        SCOPED_TRACE(number);
        const uint32_t files = mVolume->get_Header()->get_FilesInTable();
        smart_ptr<I_File> file = NewFile(mVolume, EmbName(3, number));
        EXPECT_TRUE(file->get_IsOpen());
        EXPECT_TRUE(file->get_Exists());
        EXPECT_EQ(0u, file->get_Length());
        EXPECT_EQ(files + 1, mVolume->get_Header()->get_FilesInTable());
        const FileRecord* record = Embedded(file)->get_FileRecord();
        EXPECT_EQ(1u, record->segmentCount);
        EXPECT_EQ(0u, record->length);
        // Only file 3 is sure to meet the used segment; file 4 shows that a file which does not
        // reuse it starts out the same way.
        if (number == 3)
        {
            EXPECT_EQ(segment, record->headNode);
        }
        // For file 3 this proves that the 100 old 'x' bytes were cleared, over the whole segment
        // and not just up to the file's length of 0.
        EXPECT_EQ(std::string(0x8000, '\0'), StoredBytes(file, 0x8000));
        // Length 0 keeps the one segment.
        file->Write("abc", 0, 3);
        file->put_Length(0, true);
        EXPECT_EQ(1u, record->segmentCount);
    }
}

TEST_F(EmbeddedFileTest, ANameNotInTheTableDoesNotExist)
{
    smart_ptr<I_File> file = mVolume->MakeEmbeddedFile(EmbName(5, 0x2A, 1));
    EXPECT_FALSE(file->get_Exists());
    EXPECT_EQ(0u, file->get_Length());
    const test::ThrownError error = ErrorOf([&] { file->Open(); });
    EXPECT_EQ(kErrFileNotFound, error.code);
    // The parameter is the name in hexadecimal: 1, then 5 in four digits, then 2A in eight.
    EXPECT_EQ("100050000002A", error.param);
    // A failed open leaves the file closed, so it can still be created.
    EXPECT_FALSE(file->get_IsOpen());
    file->Create();
    EXPECT_TRUE(file->get_Exists());
    file->Write("12345", 0, 5);
    file->Close();
    // A new object of a stored name knows its length before it is opened.
    EXPECT_EQ(5u, mVolume->MakeEmbeddedFile(EmbName(5, 0x2A, 1))->get_Length());
}

TEST_F(EmbeddedFileTest, TheCachedAspectFillsItsSlotAtTheFirstAskForIt)
{
    const smart_ptr<I_File> file = NewFile(mVolume, EmbName(3, 1), "abc");
    const smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file.get());
    ASSERT_TRUE(aspect);
    EXPECT_EQ(gCache, aspect->get_Cache());
    EXPECT_EQ(static_cast<I_File*>(file.get()), aspect->get_HostFile());
    // A second ask returns the same aspect, so the slot is filled once and then kept.
    EXPECT_EQ(aspect, Get_Aspect_Cached(file.get()));

    // The slot of a file never asked is taken all the same.
    const smart_ptr<I_AspectHost> unasked(mVolume->MakeEmbeddedFile(EmbName(3, 2)));
    // Adding an aspect to a file that was never asked fails because the slot counts as occupied.
    // The next check shows that the foreign aspect was not stored, and the last that the file
    // still gets one of its own.
    EXPECT_EQ(0x98502u, ErrorOf([&] { unasked->AddAspect(smart_ptr<I_Aspect>(aspect.get())); }).code);
    EXPECT_NE(static_cast<I_Aspect*>(aspect.get()), unasked->get_Aspect(File_Aspect_Cached::kAspectID).get());
    EXPECT_TRUE(Get_Aspect_Cached(smart_ptr<I_File>(unasked).get()));

    // Emptied before the first ask, the slot stays empty: the file is read uncached.
    const smart_ptr<I_File> emptied = mVolume->MakeEmbeddedFile(EmbName(3, 1));
    smart_ptr<I_AspectHost>(emptied)->RemoveAspect(File_Aspect_Cached::kAspectID);
    EXPECT_FALSE(Get_Aspect_Cached(emptied.get()));
    emptied->Open();
    const smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(emptied, 1);
    EXPECT_EQ(nullptr, dynamic_cast<FileIterator_Cached_Base*>(iterator.get()));
    char bytes[3] = {};
    EXPECT_EQ(3u, iterator->Read(bytes, 3));
    EXPECT_EQ("abc", std::string(bytes, 3));
    file->Close();
}

TEST_F(EmbeddedFileTest, AReadPastTheEndIsAnEndOfFile)
{
    smart_ptr<I_File> file = NewFile(mVolume, EmbName(3, 7), Pattern(100));
    std::string buffer(100, '\0');
    EXPECT_EQ(100u, file->Read(&buffer[0], 0, 100));
    // Offset 1 plus 100 bytes ends at 101, one past the length. The read fails as a whole instead
    // of returning the 99 bytes that exist.
    const test::ThrownError error = ErrorOf([&] { file->Read(&buffer[0], 1, 100); });
    EXPECT_EQ(kErrEmbFileEof, error.code);
    // This error carries the name in decimal, unlike the failed Open: 3 * 2^32 + 7 = 12884901895.
    EXPECT_EQ(std::to_string(EmbName(3, 7)), error.param);
    file->Close();
    // Reading through the volume with a closed file object is an error of its own, even for a byte
    // inside the length.
    EXPECT_EQ(0x59505u, ErrorOf([&] { mVolume->ReadFile(Embedded(file).get(), &buffer[0], 0, 1); }).code);
}

// The bytes cut off by a shorter length stay in the file's segment; a file that
// grows again must show zeros there, cached or not in between.
TEST_F(EmbeddedFileTest, TheTailOfAFileGrownAgainReadsAsZeros)
{
    for (bool reopen : {true, false})
    {
        SCOPED_TRACE(reopen ? "pages dropped by Close" : "pages kept in the cache");
        // Each pass uses its own name, so the second one does not start from the first one's file.
        const smart_ptr<I_File> file = mVolume->MakeEmbeddedFile(EmbName(3, reopen ? 1 : 2));
        const smart_ptr<I_LogicalFile> logical(CreateLogicalFile(file.get(), 1));
        logical->Create();
        const std::string bytes(100, 'A');
        logical->Write(bytes.data(), 0, 100);
        // The flush puts all 100 'A' bytes into the segment before the cut. Without it the old
        // tail might never be stored, and there would be nothing to hide.
        logical->Flush();
        logical->put_Length(10, true);
        if (reopen)
        {
            logical->Close();
            logical->Open();
        }
        logical->put_Length(100, true);
        // The buffer starts as 'x', so zeros in the result must come from the read.
        std::string read(100, 'x');
        logical->Read(&read[0], 0, 100);
        EXPECT_EQ(std::string(10, 'A') + std::string(90, '\0'), read);
        logical->Close();
        // The same content is checked again after Close, this time as stored, since correct pages
        // in the cache alone would not prove it.
        EXPECT_EQ(std::string(10, 'A') + std::string(90, '\0'), ReadStored(mVolume, EmbName(3, reopen ? 1 : 2)));
    }
}

TEST_F(EmbeddedFileTest, ThePathNamesTheVolumeFileAndTheHexadecimalName)
{
    smart_ptr<I_File> file = mVolume->MakeEmbeddedFile(EmbName(7, 255));
    File* base = dynamic_cast<File*>(file.get());
    ASSERT_NE(nullptr, base);
    // 7 and 255 become 7 followed by 000000FF. The path is asked for twice because a repeated call
    // must give the same text.
    EXPECT_EQ("Volume: files.dat: Embedded File: 7000000FF", test::Utf8(base->get_Path()));
    EXPECT_EQ("Volume: files.dat: Embedded File: 7000000FF", test::Utf8(base->get_Path()));
    EXPECT_EQ("7000000FF", test::Utf8(base->get_Name()));

    smart_ptr<I_Volume> ram(Create_VolumeOnRAM(1));
    ram->Create();
    smart_ptr<I_File> inMemory = ram->MakeEmbeddedFile(EmbName(7, 255));
    // A volume in memory has no file name, so the place between the first two colons stays empty.
    EXPECT_EQ("Volume: : Embedded File: 7000000FF", test::Utf8(dynamic_cast<File*>(inMemory.get())->get_Path()));
}

TEST_F(EmbeddedFileTest, RenamingNeedsAStoredFileAndAFreeName)
{
    NewFile(mVolume, EmbName(3, 1), "one")->Close();
    NewFile(mVolume, EmbName(3, 2), "two")->Close();
    smart_ptr<I_File_Embedded> one = Embedded(mVolume->MakeEmbeddedFile(EmbName(3, 1)));
    // A taken name, the name 0 and a file that is not stored are refused with false, and the old
    // name stays. Only renaming an open file throws, as the end of the test shows.
    EXPECT_FALSE(one->put_NumericName(EmbName(3, 2)));
    EXPECT_FALSE(one->put_NumericName(0));
    EXPECT_FALSE(Embedded(mVolume->MakeEmbeddedFile(EmbName(3, 9)))->put_NumericName(EmbName(3, 10)));
    EXPECT_EQ(EmbName(3, 1), one->get_NumericName());

    EXPECT_TRUE(one->put_NumericName(EmbName(3, 3)));
    EXPECT_FALSE(smart_ptr<I_File>(one)->get_IsOpen());
    EXPECT_EQ("one", ReadStored(mVolume, EmbName(3, 3)));
    EXPECT_FALSE(mVolume->MakeEmbeddedFile(EmbName(3, 1))->get_Exists());

    smart_ptr<I_File> open = mVolume->MakeEmbeddedFile(EmbName(3, 2));
    open->Open();
    EXPECT_EQ(kErrFileOpen, ErrorOf([&] { Embedded(open)->put_NumericName(EmbName(3, 4)); }).code);
}

TEST_F(EmbeddedFileTest, InSchemaReadingModeAMissingFileOpensButCannotBeWritten)
{
    gReadingShemaNoExceptions = true;
    smart_ptr<I_File> file = mVolume->MakeEmbeddedFile(EmbName(3, 5));
    // With the global flag set, Open accepts a name that is not in the table, and the file then
    // looks empty. Write and put_Length still throw the error that Open would otherwise have
    // thrown.
    file->Open();
    EXPECT_TRUE(file->get_IsOpen());
    EXPECT_EQ(0u, file->get_Length());
    EXPECT_EQ(kErrFileNotFound, ErrorOf([&] { file->Write("x", 0, 1); }).code);
    EXPECT_EQ(kErrFileNotFound, ErrorOf([&] { file->put_Length(10, true); }).code);
    EXPECT_EQ(1u, mVolume->get_Header()->get_FilesInTable());
}

TEST_F(EmbeddedFileTest, SetEncryptorTakesOnlyTheTwoDirections)
{
    smart_ptr<I_File> file = NewFile(mVolume, EmbName(3, 1));
    smart_ptr<I_File_Embedded> embedded = Embedded(file);
    const smart_ptr<EncryptionKey> key(new EncryptionKey(reinterpret_cast<const uint8_t*>("secret"), 6));
    const smart_ptr<I_Encryptor> encryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    const test::ThrownError error =
        ErrorOf([&] { embedded->SetEncryptor(encryptor, static_cast<I_Encryptor::EDirection>(2)); });
    EXPECT_EQ(kErrInternal, error.code);
    EXPECT_EQ("Invalid parameter 'inDir' was specified in File_Embedded_OnFile::SetEncryptor()", error.param);
    EXPECT_EQ(nullptr, embedded->GetEncryptor(I_Encryptor::kEncrypt));

    embedded->SetEncryptor(encryptor, I_Encryptor::kEncrypt);
    EXPECT_EQ(encryptor, embedded->GetEncryptor(I_Encryptor::kEncrypt));
    EXPECT_EQ(nullptr, embedded->GetEncryptor(I_Encryptor::kDecrypt));
    EXPECT_EQ(nullptr, embedded->GetEncryptor(static_cast<I_Encryptor::EDirection>(7)));

    // Without a cached aspect nothing is rewritten and the flag stays clear.
    smart_ptr<I_Volume> ram(Create_VolumeOnRAM(1));
    ram->Create();
    smart_ptr<I_File_Embedded> inMemory = Embedded(NewFile(ram, EmbName(3, 1), "plain"));
    inMemory->SetEncryptor(encryptor, I_Encryptor::kEncrypt);
    inMemory->ApplyEncryptionAttributes();
    EXPECT_FALSE(inMemory->get_EncryptionAttributesApplied());
}

TEST_F(EmbeddedFileTest, ApplyingEncryptionRewritesThePlainFile)
{
    const smart_ptr<EncryptionKey> key(new EncryptionKey(reinterpret_cast<const uint8_t*>("a key"), 5));
    const std::string plain = Pattern(5000, 9);
    {
        smart_ptr<I_File> file = NewFile(mVolume, EmbName(3, 1), plain);
        smart_ptr<I_File_Embedded> embedded = Embedded(file);
        const smart_ptr<I_Encryptor> encryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
        embedded->SetEncryptor(encryptor, I_Encryptor::kEncrypt);
        // Setting the encryptor does not touch what is already stored; the flag turns true only
        // once ApplyEncryptionAttributes has rewritten the file.
        EXPECT_FALSE(embedded->get_EncryptionAttributesApplied());
        embedded->ApplyEncryptionAttributes();
        EXPECT_TRUE(embedded->get_EncryptionAttributesApplied());
        embedded->SetEncryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt), I_Encryptor::kDecrypt);
        file->Close();

        std::string expected = plain;
        encryptor->ProcessBlock(reinterpret_cast<uint8_t*>(&expected[0]), static_cast<uint32_t>(expected.size()));
        // This check keeps the next one honest: a cipher that changed nothing would satisfy the
        // equality with plain bytes.
        EXPECT_NE(plain, StoredBytes(file, plain.size()));
        EXPECT_EQ(expected, StoredBytes(file, plain.size()));
    }
    // The volume is closed and opened again so that the text has to come back from the stored,
    // encrypted bytes. Reading needs only the decrypting direction.
    mVolume->Close();
    mVolume->Open();
    smart_ptr<I_File> file = mVolume->MakeEmbeddedFile(EmbName(3, 1));
    Embedded(file)->SetEncryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt),
                                 I_Encryptor::kDecrypt);
    file->Open();
    std::string back(plain.size(), '\0');
    MakeNewFileIterator(file, 1)->Read(&back[0], static_cast<uint32_t>(back.size()));
    EXPECT_EQ(plain, back);
}

TEST_F(EmbeddedFileTest, AReplacedCipherLivesWhileCachedPagesNameIt)
{
    struct Row
    {
        bool apply;     // ApplyEncryptionAttributes before the file closes
        int8_t written; // the cipher the closing writes the page under
    };
    // Without applying, the dirty page keeps the cipher it was written under, so a byte b is
    // stored as b+1. Applying moves the file to the second cipher, so the same byte is stored as
    // b+2.
    for (const Row& row : {Row{false, 1}, Row{true, 2}})
    {
        SCOPED_TRACE(row.apply);
        // Declared before the file so that it is destroyed after it; a cipher released by the file
        // at the end of the pass still finds its counter.
        int live = 0;
        smart_ptr<I_File> file = NewFile(mVolume, EmbName(3, row.apply ? 2 : 1));
        smart_ptr<I_File_Embedded> embedded = Embedded(file);
        embedded->SetEncryptor(smart_ptr<I_Encryptor>(new CountedCipher(1, &live)), I_Encryptor::kEncrypt);
        const std::string plain = Pattern(4096, 3);
        MakeNewFileIterator(file, 1)->Write(plain.data(), static_cast<uint32_t>(plain.size()));

        // The dirty page names the first cipher, which only the file holds now.
        embedded->SetEncryptor(smart_ptr<I_Encryptor>(new CountedCipher(2, &live)), I_Encryptor::kEncrypt);
        EXPECT_EQ(2, live);
        if (row.apply)
        {
            embedded->ApplyEncryptionAttributes();
            // After the rewrite no page needs the first cipher, so it is released at once and not
            // only at Close.
            EXPECT_EQ(1, live);
        }
        file->Close();
        // Close has written the page in both cases, which leaves just the cipher set last.
        // Replacing that with null brings the count to 0.
        EXPECT_EQ(1, live);
        EXPECT_EQ(Shifted(plain, row.written), StoredBytes(file, plain.size()));
        embedded->SetEncryptor(nullptr, I_Encryptor::kEncrypt);
        EXPECT_EQ(0, live);
    }
}

TEST_F(EmbeddedFileTest, AFileThatOutlivesItsVolumeDropsItsDirtyPages)
{
    smart_ptr<I_File> file = NewFile(mVolume, EmbName(3, 1));
    MakeNewFileIterator(file, 1)->Write("never written", 13);
    ASSERT_NE(0u, gCache->get_DirtyPageCount());
    mVolume = nullptr;
    smart_ptr<I_File_Embedded> embedded = Embedded(file);
    EXPECT_EQ(nullptr, embedded->get_Volume());
    EXPECT_FALSE(file->get_IsReadOnly());
    // The count is taken before the file goes away, because the test expects exactly one warning
    // from its destruction.
    const int64_t warnings = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    // Both references point to the same file, so it is destroyed only when the second is cleared.
    // Its dirty pages then have nowhere to go and must leave the shared cache.
    embedded = nullptr;
    file = nullptr;
    EXPECT_EQ(warnings + 1, gKernelStatistics.Get(Kernel_Statistics::kWarnings));
    EXPECT_EQ(0u, gCache->get_DirtyPageCount());
}

} // namespace
} // namespace qmx
