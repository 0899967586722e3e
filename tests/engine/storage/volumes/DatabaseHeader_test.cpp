/*
 * Checks how a database header is written, read and probed, down to single bytes. The fixture
 * gives a test a temporary folder, where Store and Load handle raw bytes while WriteHeaderFile and
 * ReadHeaderFile pass a header object through File_Posix, so that one side checks the other. Later
 * tests build files with the header at byte 1024, behind the volume header, and question them with
 * the probe functions; Probe turns an answer or an exception into text, so that one table of cases
 * covers both. The expected values assume a little-endian machine.
 */
#include "engine/storage/volumes/DatabaseHeader.h"

#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/support/TestServices.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace qmx
{
namespace
{

constexpr uint32_t kNotADatabase = 0x59509;

// An untouched header: four bytes of magic, six little-endian 16-bit fields and 64 bytes of
// key-check text. The fields are bits 0x20 at byte 4, format version 0x260 (608) at 6, schema
// version 1 at 8, mode 4 at 10, IsStructureEncrypted at 12 and the text's length at 14. The
// explicit 16 is needed because the literal holds zero bytes, where a plain conversion would stop.
const std::string kDefaultBytes =
    std::string("\x5A\x4C\x4B\x56\x20\x00\x60\x02\x01\x00\x04\x00\x00\x00\x00\x00", 16) + std::string(64, '\0');

class DatabaseHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // mkdtemp replaces the six X in place, so the pattern must be a writable array. If it
        // fails, the assertion ends SetUp, and GoogleTest skips the test body but still calls
        // TearDown.
        char pattern[] = "/tmp/zk_dbheader_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        mFolder = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(mFolder); }

    std::string Path(const char* name) const { return mFolder + "/" + name; }

    smart_ptr<I_Location> Location(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(Path(name).c_str()));
    }

    void Store(const char* name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    std::string Load(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // A new file `name` holding `prefix` (the volume header's place) and then the
    // header as Write puts it.
    void WriteHeaderFile(const char* name, DatabaseHeader& header, bool swap, const std::string& prefix = "")
    {
        Store(name, prefix);
        smart_ptr<I_File> file(new File_Posix);
        file->put_Location(Location(name));
        file->Open();
        file->put_Pos(prefix.size());
        header.Write(file, swap);
        file->Close();
    }

    // The header read from the file at `offset` with the swap flag; the exception
    // code it threw (0 for none) and its first text.
    uint32_t ReadHeaderFile(const char* name, DatabaseHeader& header, bool swap, std::string* text = nullptr,
                            uint64_t offset = 0)
    {
        smart_ptr<I_File> file(new File_Posix);
        file->put_Location(Location(name));
        file->Open();
        file->put_Pos(offset);
        uint32_t code = 0;
        try
        {
            header.Read(file, swap);
        }
        catch (const xOSFileError& e)
        {
            code = e.get_ErrorCode();
            if (text)
                *text = Narrow(e.get_Param(1));
        }
        file->Close();
        return code;
    }

public:
    // Keeps the low byte of each character, which suits the ASCII paths and numbers compared here.
    // It is public and static because Probe, outside the fixture, calls it too.
    static std::string Narrow(const String& text)
    {
        std::string out;
        for (int32_t i = 0; i < text.length(); ++i)
            out += static_cast<char>(text.c_str()[i]);
        return out;
    }

protected:
    std::string mFolder;
};

TEST_F(DatabaseHeaderTest, WritesEightyBytesInTheVolumesByteOrder)
{
    DatabaseHeader header;
    WriteHeaderFile("plain", header, false);
    EXPECT_EQ(kDefaultBytes, Load("plain"));

    header.put_EncryptionString("ABCDEFGH", 8);
    WriteHeaderFile("swapped", header, true);
    std::string expected = kDefaultBytes;
    // Bytes 4 to 15 with the two bytes of each field exchanged: 608 is 60 02 in kDefaultBytes and
    // 02 60 here. The magic and the key-check text keep their order. Setting the text puts 8 in
    // its length field but leaves IsStructureEncrypted at 0.
    expected.replace(4, 12, std::string("\x00\x20\x02\x60\x00\x01\x00\x04\x00\x00\x00\x08", 12));
    expected.replace(16, 8, "ABCDEFGH");
    EXPECT_EQ(expected, Load("swapped"));
    // Had Write exchanged the fields in place without undoing it, this would be 0x6002, or 24578.
    EXPECT_EQ(608, header.get_FormatVersion()) << "Write leaves the object as it was";
}

TEST_F(DatabaseHeaderTest, ReadsBackWhatWasWrittenAndExchangesBytesOnlyWhenAsked)
{
    DatabaseHeader written;
    written.put_Bits(0x1234);
    written.put_SchemaVersion(0x0102);
    written.put_Mode(kDscDat_Blb_Ind);
    written.put_IsStructureEncrypted(1);
    written.put_EncryptionString("key-text", 8);
    WriteHeaderFile("h", written, true);

    DatabaseHeader same;
    ASSERT_EQ(0u, ReadHeaderFile("h", same, true));
    EXPECT_EQ(0x1234, same.get_Bits());
    EXPECT_EQ(608, same.get_FormatVersion());
    EXPECT_EQ(0x0102, same.get_SchemaVersion());
    EXPECT_EQ(kDscDat_Blb_Ind, same.get_Mode());
    EXPECT_EQ(1, same.get_IsStructureEncrypted());
    EXPECT_EQ(std::string("key-text") + std::string(56, '\0'), std::string(same.get_EncryptionString(), 64));

    DatabaseHeader exchanged;
    ASSERT_EQ(0u, ReadHeaderFile("h", exchanged, false));
    // 0x1234 was stored as 12 34, which reads as 0x3412 without the exchange. The text's length 8
    // likewise arrives as 0x0800, far above 64, yet the text still comes through.
    EXPECT_EQ(0x3412, exchanged.get_Bits());
    EXPECT_EQ(0x6002, exchanged.get_FormatVersion());
    EXPECT_EQ(0x0201, exchanged.get_SchemaVersion());
    EXPECT_EQ(0x0600, exchanged.get_Mode());
    EXPECT_EQ(0x0100, exchanged.get_IsStructureEncrypted());
    EXPECT_EQ(std::string("key-text"), std::string(exchanged.get_EncryptionString(), 8));
}

TEST_F(DatabaseHeaderTest, AKeyCheckLengthOfZeroReadsAsNotEncrypted)
{
    std::string bytes = kDefaultBytes;
    bytes[12] = 1; // IsStructureEncrypted 1, key-check length 0
    Store("h", bytes);
    DatabaseHeader header;
    ASSERT_EQ(0u, ReadHeaderFile("h", header, false));
    // The zero length at byte 14 overrides the flag; in the test above the flag survives because
    // the length is 8.
    EXPECT_EQ(0, header.get_IsStructureEncrypted());
}

TEST_F(DatabaseHeaderTest, TheKeyCheckTextIsCutToSixtyFourBytesAndStopsAtAZeroByte)
{
    const std::string hundred(100, 'k');
    DatabaseHeader header;
    header.put_EncryptionString(hundred.data(), 100);
    WriteHeaderFile("long", header, false);
    const std::string longBytes = Load("long");
    EXPECT_EQ(std::string("\x40\x00", 2), longBytes.substr(14, 2));
    EXPECT_EQ(std::string(64, 'k'), longBytes.substr(16));

    std::string withZero(20, 'z');
    withZero[10] = '\0';
    header.put_EncryptionString(withZero.data(), 20);
    WriteHeaderFile("zero", header, false);
    const std::string zeroBytes = Load("zero");
    // The length stays 0x14, the 20 that was passed, though just ten characters are stored. The
    // same header held 64 times 'k' before, so the 54 zero bytes also show that a new text wipes
    // the old one.
    EXPECT_EQ(std::string("\x14\x00", 2), zeroBytes.substr(14, 2));
    EXPECT_EQ(std::string(10, 'z') + std::string(54, '\0'), zeroBytes.substr(16));
}

TEST_F(DatabaseHeaderTest, AShortHeaderOrAnotherMagicIsNotADatabase)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string otherMagic = kDefaultBytes;
    otherMagic[3] = 'X';
    const Case cases[] = {{"short", kDefaultBytes.substr(0, 79)}, {"magic", otherMagic}, {"empty", ""}};
    for (const Case& c : cases)
    {
        Store(c.name, c.bytes);
        DatabaseHeader header;
        std::string text;
        EXPECT_EQ(kNotADatabase, ReadHeaderFile(c.name, header, false, &text)) << c.name;
        EXPECT_EQ(Path(c.name), text) << c.name;
        // A new header starts with 608, so the 0 shows that a failed Read does not leave the
        // defaults behind.
        EXPECT_EQ(0, header.get_FormatVersion()) << c.name;
    }
}

// What a probe answered: its value as text, or the class, code and texts it threw.
std::string Probe(const std::function<std::string()>& probe)
{
    try
    {
        return probe();
    }
    catch (const xDBError& e)
    {
        return "xDBError " + std::to_string(e.get_ErrorCode()) + " " + DatabaseHeaderTest::Narrow(e.get_Param(1)) +
               " " + DatabaseHeaderTest::Narrow(e.get_Param(2));
    }
    catch (const xOSFileError& e)
    {
        return "xOSFileError " + std::to_string(e.get_ErrorCode());
    }
}

TEST_F(DatabaseHeaderTest, TheProbesReadTheVersionAndTheFieldsOfAFile)
{
    // Takes the place of a volume header of 1024 bytes. Its zero word at byte 4 names no earlier
    // generation, so the probes go on to the database header behind it.
    const std::string zeros(1024, '\0');
    DatabaseHeader header;
    header.put_SchemaVersion(7);
    header.put_Mode(kDscDatBlbInd);
    header.put_IsStructureEncrypted(1);
    header.put_EncryptionString("12345678", 8);
    WriteHeaderFile("current.zdb", header, false, zeros);
    // A big-endian volume: first word 0xFFFF, the header's fields exchanged.
    WriteHeaderFile("bigendian.zdb", header, true, std::string("\xFF\xFF", 2) + zeros.substr(2));
    DatabaseHeader defaults;
    WriteHeaderFile("default.zdb", defaults, false, zeros);
    // Both files end too early: 1000 bytes stop before the header's place at 1024, and seven bytes
    // do not even complete the word at bytes 4 to 7.
    Store("thousand.zdb", std::string(1000, '\0'));
    Store("seven.zdb", std::string("\x00\x02\x00\x00\x90\x01\x00", 7));
    // Second byte 2: the word at byte 4 is little-endian, 400.
    Store("earlier.zdb", std::string("\x00\x02\x00\x00\x90\x01\x00\x00", 8) + std::string(2000, 'x'));
    // Otherwise it is taken big-endian: 00 00 01 90 is 400 as well.
    Store("earlier-be.zdb", std::string("\xFF\xFF\x00\x00\x00\x00\x01\x90", 8));
    // Version 0 is refused by the four probes as not a database, whereas 300 is a valid answer
    // from GetDatabaseVersion and an error from the other three.
    DatabaseHeader versionZero;
    versionZero.put_FormatVersion(0);
    WriteHeaderFile("zero.zdb", versionZero, false, zeros);
    DatabaseHeader version300;
    version300.put_FormatVersion(300);
    WriteHeaderFile("v300.zdb", version300, false, zeros);

    struct Case
    {
        const char* name;
        std::string version, schema, mode, encrypted;
    };
    const std::string notADatabase = "xOSFileError " + std::to_string(kNotADatabase);
    // The eight bytes of earlier-be.zdb are enough for the answer 400: a nonzero word at byte 4
    // settles the version without a header at 1024.
    const Case cases[] = {
        {"current.zdb", "608", "7", "1", "1"},
        {"bigendian.zdb", "608", "7", "1", "1"},
        {"default.zdb", "608", "1", "4", "0"},
        {"thousand.zdb", notADatabase, notADatabase, notADatabase, notADatabase},
        {"seven.zdb", notADatabase, notADatabase, notADatabase, notADatabase},
        {"zero.zdb", notADatabase, notADatabase, notADatabase, notADatabase},
        {"earlier.zdb", "400", "xDBError 333058 400 608", "xDBError 333058 400 608", "xDBError 333058 400 608"},
        {"earlier-be.zdb", "400", "xDBError 333058 400 608", "xDBError 333058 400 608", "xDBError 333058 400 608"},
        {"v300.zdb", "300", "xDBError 333058 300 608", "xDBError 333058 300 608", "xDBError 333058 300 608"},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<I_Location> at = Location(c.name);
        EXPECT_EQ(c.version, Probe([&] { return std::to_string(GetDatabaseVersion(at)); })) << c.name;
        EXPECT_EQ(c.schema, Probe([&] { return std::to_string(GetSchemaVersion(at)); })) << c.name;
        EXPECT_EQ(c.mode, Probe([&] { return std::to_string(GetDatabaseMode(at)); })) << c.name;
        EXPECT_EQ(c.encrypted, Probe([&] { return std::to_string(GetIsStructureEncrypted(at)); })) << c.name;
    }
}

TEST_F(DatabaseHeaderTest, AProbeOfAMissingFilePassesTheOpenErrorOn)
{
    const smart_ptr<I_Location> at = Location("missing.zdb");
    try
    {
        GetDatabaseVersion(at);
        FAIL() << "no error";
    }
    catch (const xOSFileError& e)
    {
        EXPECT_EQ(0x59502u, e.get_ErrorCode());
    }
}

TEST_F(DatabaseHeaderTest, AnEarlierGenerationLeavesTheHeaderUnread)
{
    // A sound header with schema version 5 at byte 1024, behind the generation word 0x121.
    std::string bytes = std::string("\x00\x02\x00\x00\x21\x01\x00\x00", 8) + std::string(1016, '\0') + kDefaultBytes;
    bytes[1024 + 8] = 5;
    Store("earlier.zdb", bytes);
    DatabaseHeader header;
    header.put_SchemaVersion(9);
    // Bytes 21 01 00 00 read as 0x121, which is returned in place of a header version. The object
    // keeps its 9; a 5 would mean that the header behind was read after all.
    EXPECT_EQ(0x121, Read_DB_CustomHeader(Location("earlier.zdb"), &header));
    EXPECT_EQ(9, header.get_SchemaVersion());
    EXPECT_EQ(608, header.get_FormatVersion());
}

} // namespace
} // namespace qmx
