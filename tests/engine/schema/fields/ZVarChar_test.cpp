// The VarChar field over the table fixture: its maximum length and the limit of 2044,
// NULL in the null-bit file, texts in the VarChar file, undoing an insertion, and the
// upgrade of old VarChar files (native and big-endian volumes, damaged pages).
#include "engine/schema/fields/ZVarChar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/VarCharStorage.h"
#include "engine/storage/files/VarCharFile.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

constexpr uint32_t kVarChar = 20;
constexpr int64_t kNoMaxLen = -1;

std::string Ascii(const String& text)
{
    std::string bytes;
    for (int32_t i = 0; i < text.length(); ++i)
        bytes += static_cast<char>(text.c_str()[i]);
    return bytes;
}

class ZVarCharTest : public test::FieldStorageFixture
{
protected:
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        test::InstallIcuServices();
    }

    void TearDown() override
    {
        FieldStorageFixture::TearDown();
        test::InstallTestServices();
    }

    void ReleaseFields() override { fields.clear(); }

    void UseVolumes(bool bigEndian = false)
    {
        const smart_ptr<I_Volume> data = AddVolume("data.dat", bigEndian);
        table->get_TestStorage().UseVolumes(data, AddVolume("index.ind", bigEndian), AddVolume("temp.tmp", bigEndian));
    }

    ZVarChar& NewField(int64_t maxLen, uint16_t flags = kFldNullable, const char* name = "v")
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        if (maxLen != kNoMaxLen)
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(maxLen))));
        smart_ptr<ZVarChar> field(dynamic_cast<ZVarChar*>(MakeNewField(String(name), kVarChar)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kVarChar, flags, properties);
        Storage(*field).Create();
        fields.push_back(field);
        return *field;
    }

    static VarCharStorage& Storage(const ZVarChar& field) { return dynamic_cast<VarCharStorage&>(*field.get_Storage()); }

    static void Write(ZVarChar& field, uint32_t recId, const char16_t* text)
    {
        if (text)
            field.get_Value()->put_String(String(text));
        else
            field.get_Value()->put_IsNull(true);
        field.WriteValue(recId);
    }

    static std::string Read(ZVarChar& field, uint32_t recId)
    {
        field.ReadValue(recId);
        const smart_ptr<I_Value> value = field.get_Value();
        return value->get_IsNull() ? "<NULL>" : Ascii(value->get_String(-1));
    }

    // The number of records the VarChar file holds.
    static uint32_t RecordCount(VarCharFile& file)
    {
        const uint32_t pages = file.get_LogicalPageCount();
        if (pages == 0)
            return 0;
        EXPECT_TRUE(file.GoToLogicalPage(pages));
        return file.get_VarCharPage()->get_LastRecID();
    }

    static std::string Record(VarCharFile& file, uint32_t recId)
    {
        char buffer[4096];
        return std::string(buffer, file.ReadRecord(recId, buffer, sizeof(buffer)));
    }

    std::vector<smart_ptr<ZVarChar>> fields;
};

TEST_F(ZVarCharTest, TheMaximumLengthIsAtMost2044)
{
    UseVolumes();
    ZVarChar& field = NewField(kNoMaxLen, kFldNullable, "Name");
    EXPECT_EQ(kVarChar, field.get_Type());
    EXPECT_EQ("VarChar", Ascii(field.get_TypeString("en_US")));
    EXPECT_EQ(20u, field.get_MaxLength());
    try
    {
        field.put_MaxLength(2045);
        ADD_FAILURE() << "2045 taken";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x80511u, e.get_ErrorCode());
        EXPECT_EQ("Name", Ascii(e.get_Param(1)));
    }
    EXPECT_EQ(20u, field.get_MaxLength());

    // The current length changes nothing: no new files, no catalogue write.
    VarCharFile* file = field.get_VarCharFile();
    const uint32_t writes = table->get_TestSchema().get_WriteCount();
    EXPECT_TRUE(field.put_MaxLength(20));
    EXPECT_EQ(file, field.get_VarCharFile());
    EXPECT_EQ(writes, table->get_TestSchema().get_WriteCount());

    table->put_RecordCount(2);
    Write(field, 1, u"kept");
    EXPECT_TRUE(field.put_MaxLength(2044));
    EXPECT_EQ(2044u, field.get_MaxLength());
    EXPECT_NE(file, field.get_VarCharFile());
    EXPECT_EQ("kept", Read(field, 1));
    const std::u16string longest(2044, u'x');
    Write(field, 2, longest.c_str());
    field.ReadValue(2);
    EXPECT_EQ(2044, field.get_Value()->get_String(-1).length());

    EXPECT_EQ(2044u, NewField(5000, 0, "Long").get_MaxLength());
}

TEST_F(ZVarCharTest, NullIsABitOfTheNullFileAndRecordsPastItAreNotNull)
{
    ZVarChar& field = NewField(10);
    table->put_RecordCount(3);
    Write(field, 1, nullptr);
    Write(field, 2, u"abc");
    Write(field, 3, u"");
    EXPECT_EQ("<NULL>", Read(field, 1));
    EXPECT_EQ("abc", Read(field, 2));
    EXPECT_EQ("", Read(field, 3));
    // UTF-16 units without a storage converter.
    EXPECT_EQ(std::string("a\0b\0c\0", 6), Record(*field.get_VarCharFile(), 2));

    // A null-bit file that ends before record 2: the VarChar file decides.
    Storage(field).get_NullFile()->Truncate(0);
    EXPECT_EQ("abc", Read(field, 2));

    // A field made nullable later keeps its texts and takes NULL from then on.
    ZVarChar& later = NewField(10, 0, "later");
    table->put_RecordCount(3);
    Write(later, 1, u"kept");
    later.put_Nullable(true);
    EXPECT_TRUE(later.get_Nullable());
    EXPECT_EQ("kept", Read(later, 1));
    Write(later, 2, nullptr);
    EXPECT_EQ("<NULL>", Read(later, 2));
}

// The copies of a run of records are what reading each record gives: NULLs, empty
// texts, texts over several pages, a stored record longer than a value holds or of
// an odd length, records past the end of the null bits, from a first record past 1.
// A field whose texts go through a converter copies nothing.
TEST_F(ZVarCharTest, RecordCopiesAreWhatReadingEachRecordGives)
{
    ZVarChar& field = NewField(40);
    const uint32_t count = 150;
    table->put_RecordCount(count);
    for (uint32_t recId = 1; recId <= count; ++recId)
    {
        const std::u16string text(recId % 7 == 0 ? 0 : recId % 41, char16_t(u'a' + recId % 26));
        Write(field, recId, recId % 5 == 0 ? nullptr : text.c_str());
    }
    VarCharFile& file = *field.get_VarCharFile();
    ASSERT_GT(file.get_LogicalPageCount(), 1u);
    const std::string tooLong(200, 'x');
    file.WriteRecord(3, tooLong.data(), static_cast<uint32_t>(tooLong.size()));
    file.WriteRecord(4, "odd", 3);
    // The null bits end after record 80: the records past them are not NULL.
    Storage(field).get_NullFile()->Truncate(10);

    RecordCopies copies;
    ASSERT_TRUE(field.ReadRecords(2, count - 1, copies));
    EXPECT_EQ(2u, copies.unit);
    ASSERT_EQ(count - 1, copies.records.size());
    const smart_ptr<I_Value> one = field.get_Value()->Clone(false);
    for (uint32_t recId = 2; recId <= count; ++recId)
    {
        SCOPED_TRACE(recId);
        field.ReadValue(recId, one);
        const RecordCopies::Record& copy = copies.records[recId - 2];
        EXPECT_EQ(one->get_IsNull(), copy.isNull);
        EXPECT_EQ(0u, copy.start % 2);
        ASSERT_LE(size_t(copy.start) + copy.length, copies.bytes.size());
        if (!copy.isNull)
        {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(one->begin()), one->get_ByteLength()),
                      std::string(copies.bytes.data() + copy.start, copy.length));
        }
    }
    EXPECT_EQ(80u, copies.records[1].length) << "cut to the room of a value of 40 characters";
    EXPECT_EQ(3u, copies.records[2].length);
    EXPECT_FALSE(copies.records[85 - 2].isNull) << "written NULL past the null bits";

    ASSERT_TRUE(field.ReadRecords(1, 0, copies));
    EXPECT_TRUE(copies.records.empty());

    ZVarChar& converted = NewField(10, kFldNullable, "converted");
    converted.put_StorageEncoding("UTF-8");
    Write(converted, 1, u"abc");
    EXPECT_FALSE(converted.ReadRecords(1, 1, copies));
}

// The copies read only the pages of records that are not NULL: a damaged page whose
// records are all NULL is never read, one that holds a value fails the copy.
TEST_F(ZVarCharTest, RecordCopiesReadOnlyThePagesOfValues)
{
    ZVarChar& field = NewField(40);
    const uint32_t count = 150;
    table->put_RecordCount(count);
    const std::u16string text(30, u'v');
    for (uint32_t recId = 1; recId <= count; ++recId)
        Write(field, recId, text.c_str());
    VarCharFile& file = *field.get_VarCharFile();
    const uint32_t pages = file.get_LogicalPageCount();
    ASSERT_GT(pages, 1u);
    ASSERT_TRUE(file.GoToLogicalPage(pages));
    const uint32_t lastPageFirst = file.get_VarCharPage()->get_FirstRecID();
    file.Flush();
    for (uint32_t recId = lastPageFirst; recId <= count; ++recId)
        Write(field, recId, nullptr);
    ASSERT_TRUE(file.GoToLogicalPage(pages));
    VarCharPage& page = *file.get_VarCharPage();
    page.UpgradeLockToWrite();
    page.put_ItemCount(VarCharPage::kPageSize);
    page.Flush();

    RecordCopies copies;
    ASSERT_TRUE(field.ReadRecords(1, count, copies));
    ASSERT_EQ(count, copies.records.size());
    EXPECT_EQ(60u, copies.records[lastPageFirst - 2].length);
    for (uint32_t recId = lastPageFirst; recId <= count; ++recId)
        EXPECT_TRUE(copies.records[recId - 1].isNull) << recId;

    Storage(field).get_NullFile()->Set(count, false);
    try
    {
        field.ReadRecords(1, count, copies);
        ADD_FAILURE() << "the damaged page was read";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x99503u, e.get_ErrorCode());
    }
}

TEST_F(ZVarCharTest, UndoingAnInsertionShortensTheStorageOrWritesNull)
{
    ZVarChar& field = NewField(10);
    table->put_RecordCount(3);
    Write(field, 1, u"one");
    Write(field, 2, u"two");
    Write(field, 3, u"three");

    // The table took its last record back: the storage follows its count.
    table->get_TestStorage().put_PhysicalRecordCount(2);
    field.UndoInsert(3);
    EXPECT_EQ(2u, RecordCount(*field.get_VarCharFile()));
    EXPECT_EQ(1u, field.get_ValueMode());
    EXPECT_EQ("two", Read(field, 2));

    // An insertion into a slot the table keeps: the record becomes NULL.
    field.UndoInsert(2);
    EXPECT_EQ("<NULL>", Read(field, 2));
    EXPECT_EQ(2u, RecordCount(*field.get_VarCharFile()));

    field.OnDeleteRecord(1);
    EXPECT_EQ("", Record(*field.get_VarCharFile(), 1));
}

TEST_F(ZVarCharTest, DiagnosisChecksTheVarCharFileAgainstTheTable)
{
    ZVarChar& field = NewField(10, kFldNullable, "Note");
    table->put_RecordCount(3);
    Write(field, 2, u"abc");
    const smart_ptr<test::RecordingTextStream> report(new test::RecordingTextStream());
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(report), kVerbose_Normal));
    EXPECT_NE(std::string::npos, report->get_Text().find("==========> Field: Note , type VarChar\n"))
        << report->get_Text();

    // The table claims more records than the file holds.
    table->get_TestStorage().put_PhysicalRecordCount(5);
    report->Clear();
    EXPECT_FALSE(field.Diagnose(smart_ptr<I_OStream>(report), kVerbose_Normal));
    EXPECT_NE(std::string::npos, report->get_Text().find("VarCharFile")) << report->get_Text();
}

// An old VarChar file: the page map entries (physical pages) at 4092 + 4N and data
// pages of 8192 bytes from P x 8192 - 4096, counts and offsets in the given order.
class OldFile
{
public:
    explicit OldFile(bool bigEndian) : mBigEndian(bigEndian) {}

    void MapPage(uint32_t logical, uint32_t physical) { Put32(4092 + 4 * logical, physical); }

    // A data page with the strings laid out one after another.
    void DataPage(uint32_t physical, const std::vector<std::string>& strings)
    {
        const uint32_t base = physical * 8192 - 4096;
        std::vector<uint32_t> offsets{0};
        std::string data;
        for (const std::string& text : strings)
        {
            data += text;
            offsets.push_back(static_cast<uint32_t>(data.size()));
        }
        Put(base, data);
        Put16(base + 8190, static_cast<uint16_t>(strings.size()));
        for (uint32_t k = 0; k < offsets.size(); ++k)
            Put16(base + 8188 - 2 * k, static_cast<uint16_t>(offsets[k]));
    }

    void Put16(uint32_t at, uint16_t value)
    {
        const uint16_t stored = mBigEndian ? static_cast<uint16_t>(value >> 8 | value << 8) : value;
        Put(at, std::string(reinterpret_cast<const char*>(&stored), 2));
    }

    void Put32(uint32_t at, uint32_t value)
    {
        const uint32_t stored = mBigEndian ? __builtin_bswap32(value) : value;
        Put(at, std::string(reinterpret_cast<const char*>(&stored), 4));
    }

    void Put(uint32_t at, const std::string& bytes)
    {
        if (mBytes.size() < at + bytes.size())
            mBytes.resize(at + bytes.size());
        std::memcpy(mBytes.data() + at, bytes.data(), bytes.size());
    }

    // Into the column's file from byte 4096 on; the header stays the current one.
    void WriteInto(I_File& file) const
    {
        if (mBytes.size() > 4096)
            file.Write(mBytes.data() + 4096, uint64_t(4096), static_cast<uint32_t>(mBytes.size() - 4096));
    }

private:
    bool mBigEndian;
    std::vector<char> mBytes = std::vector<char>(4096 + 8192 * 3);
};

class ZVarCharUpgradeTest : public ZVarCharTest
{
protected:
    // A field whose column holds the old file: the storage is closed, the old bytes
    // written and the storage opened again, as a database of the old format opens.
    ZVarChar& OldField(const OldFile& old, bool bigEndian)
    {
        UseVolumes(bigEndian);
        ZVarChar& field = NewField(20, 0, "Old");
        const smart_ptr<I_File> raw = Storage(field).get_File()->get_FileStorage();
        Storage(field).Close();
        raw->Open();
        old.WriteInto(*raw);
        raw->Flush();
        Storage(field).Open();
        return field;
    }

    std::vector<std::string> Records(ZVarChar& field)
    {
        VarCharFile& file = *field.get_VarCharFile();
        std::vector<std::string> records;
        for (uint32_t id = 1, count = RecordCount(file); id <= count; ++id)
            records.push_back(Record(file, id));
        return records;
    }
};

TEST_F(ZVarCharUpgradeTest, OldPagesBecomeRecordsInPageOrderInEitherByteOrder)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "native");
        Restart();
        OldFile old(bigEndian);
        old.MapPage(1, 3);
        old.MapPage(2, 2);
        old.DataPage(3, {"hello", "", "worldly"});
        old.DataPage(2, {"x", "yz"});
        ZVarChar& field = OldField(old, bigEndian);
        VarCharFile* before = field.get_VarCharFile();
        field.Convert_20_23();
        EXPECT_NE(before, field.get_VarCharFile());
        EXPECT_EQ((std::vector<std::string>{"hello", "", "worldly", "x", "yz"}), Records(field));
        // The new file is the field's column now, and takes new values.
        table->get_TestStorage().put_PhysicalRecordCount(6);
        field.get_VarCharFile()->WriteRecord(6, "new", 3);
        EXPECT_EQ("new", Record(*field.get_VarCharFile(), 6));
    }
}

TEST_F(ZVarCharUpgradeTest, TheOffsetsOfAPageGiveTheLengthsOfItsStrings)
{
    // Count 3 and offsets 0, 5, 5, 12 at 8188, 8186, 8184, 8182.
    OldFile old(false);
    old.MapPage(1, 2);
    old.Put(2 * 8192 - 4096, "abcdefghijkl");
    const uint32_t base = 2 * 8192 - 4096;
    old.Put16(base + 8190, 3);
    old.Put16(base + 8188, 0);
    old.Put16(base + 8186, 5);
    old.Put16(base + 8184, 5);
    old.Put16(base + 8182, 12);
    ZVarChar& field = OldField(old, false);
    field.Convert_20_23();
    EXPECT_EQ((std::vector<std::string>{"abcde", "", "fghijkl"}), Records(field));
}

TEST_F(ZVarCharUpgradeTest, AnEmptyPageMapGivesAnEmptyFile)
{
    OldFile old(false);
    old.MapPage(1, 0);
    old.MapPage(2, 2);
    old.DataPage(2, {"never"});
    ZVarChar& field = OldField(old, false);
    field.Convert_20_23();
    EXPECT_EQ(0u, RecordCount(*field.get_VarCharFile()));
}

TEST_F(ZVarCharUpgradeTest, ADamagedPageStopsTheUpgradeAndKeepsTheRecordsBeforeIt)
{
    const uint32_t second = 3 * 8192 - 4096;
    const struct
    {
        const char* damage;
        uint32_t at;
        uint16_t value;
    } cases[] = {
        {"a count whose offsets pass the page's start", second + 8190, 4095},
        {"a count of offsets reaching into the strings", second + 8190, 4000},
        {"falling offsets", second + 8184, 1},
        {"an offset inside the offsets table", second + 8184, 8186},
        {"a first offset past the data", second + 8188, 8190},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        Restart();
        OldFile old(false);
        old.MapPage(1, 2);
        old.MapPage(2, 3);
        old.MapPage(3, 2);
        old.DataPage(2, {"first", "second"});
        old.DataPage(3, {"ab", "cdef", "g"});
        old.Put16(c.at, c.value);
        ZVarChar& field = OldField(old, false);
        field.Convert_20_23();
        EXPECT_EQ((std::vector<std::string>{"first", "second"}), Records(field));
    }
}

} // namespace
} // namespace qmx
