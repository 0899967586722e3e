// The Fixed Binary and VarBinary fields over the table fixture: their maximum lengths
// and limits, NULL and bytes through the storage, the catalogue's "MaxLength", the
// diagnosis of a Fixed Binary column, and the upgrades of format 2.4 columns (cut
// Fixed Binary files, VarBinary slots in either byte order, damaged slots).
#include "engine/schema/fields/ZFixedBinary.h"
#include "engine/schema/fields/ZVarBinary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/values/I_ValueBinary.h"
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

// Type numbers as MakeNewField takes them and get_Type returns them. NewField casts the result to
// ZBinary, so these two are the numbers it accepts.
constexpr uint32_t kFixedBinary = 21;
constexpr uint32_t kVarBinary = 22;
// Tells NewField to add no Prop_MaxLen, so that the field falls back to its default length. The
// type is int64_t so that this mark lies outside the uint32_t range of real lengths.
constexpr int64_t kNoMaxLen = -1;
// Read returns this text for NULL, which keeps NULL apart from the empty value "". A test must not
// store these six characters as data.
const char* const kNull = "<NULL>";

// Narrows character by character, so it is exact for ASCII text only; a wider character loses its
// high bits.
std::string Ascii(const String& text)
{
    std::string bytes;
    for (int32_t i = 0; i < text.length(); ++i)
        bytes += static_cast<char>(text.c_str()[i]);
    return bytes;
}

// Returns the code of the xException that `run` throws, or 0 when it returns normally. `first` and
// `second` take parameters 1 and 2 of the exception and keep their old content when nothing is
// thrown. An exception of another type passes through and fails the test.
uint32_t ErrorCode(const std::function<void()>& run, std::string* first = nullptr, std::string* second = nullptr)
{
    try
    {
        run();
    }
    catch (const xException& e)
    {
        if (first)
            *first = Ascii(e.get_Param(1));
        if (second)
            *second = Ascii(e.get_Param(2));
        return e.get_ErrorCode();
    }
    return 0;
}

// Creates binary fields over the fixture's table and moves bytes through the value of the field:
// Write fills that value and stores it, Read loads it from the storage. Tests that depend on byte
// order or on an index call UseVolumes before they create a field.
class ZBinaryTest : public test::FieldStorageFixture
{
protected:
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        // Installed after the base SetUp, so that the ICU services are the ones in place when the
        // test body runs. TearDown installs the test services again once the fixture is down.
        test::InstallIcuServices();
    }

    void TearDown() override
    {
        FieldStorageFixture::TearDown();
        test::InstallTestServices();
    }

    // Drops the references the test holds on its fields. A ZBinary& from NewField must not be
    // relied on after this.
    void ReleaseFields() override { fields.clear(); }

    // Gives the storage data, index and temporary volumes of one byte order. Call it before
    // NewField, because a field creates its storage there.
    void UseVolumes(bool bigEndian)
    {
        // Its own statement puts the data volume first; the order in which the two AddVolume calls
        // below run is not fixed by the language.
        const smart_ptr<I_Volume> data = AddVolume("data.dat", bigEndian);
        table->get_TestStorage().UseVolumes(data, AddVolume("index.ind", bigEndian), AddVolume("temp.tmp", bigEndian));
    }

    // Takes a field through creation in the order it needs: properties, FinishCreate, then its
    // storage. A refused length or flag throws before the field reaches `fields`, so a failed call
    // leaves nothing in the vector.
    ZBinary& NewField(uint32_t type, int64_t maxLen, uint16_t flags = 0, const char* name = "b")
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        // Any value but -1 is passed on, cut to 32 bits: -2147483648 arrives as 0x80000000, which
        // lets a test hand over a length with the top bit set.
        if (maxLen != kNoMaxLen)
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(maxLen))));
        smart_ptr<ZBinary> field(dynamic_cast<ZBinary*>(MakeNewField(String(name), type)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), type, flags, properties);
        // The storage is created after FinishCreate, which has by then settled type, flags and
        // length.
        field->get_Storage()->Create();
        fields.push_back(field);
        return *field;
    }

    // The cast is to a reference, so a field of the wrong class throws std::bad_cast instead of
    // giving a null pointer.
    ZVarBinary& NewVarBinary(int64_t maxLen, uint16_t flags = 0)
    {
        return dynamic_cast<ZVarBinary&>(NewField(kVarBinary, maxLen, flags));
    }

    // The name "Fixed" is part of the heading that the diagnosis test looks for.
    ZFixedBinary& NewFixedBinary(int64_t maxLen)
    {
        return dynamic_cast<ZFixedBinary&>(NewField(kFixedBinary, maxLen, 0, "Fixed"));
    }

    // Sets the logical count of the table and the physical count of its storage together, so that
    // the two agree on which record numbers exist.
    void Records(uint32_t count)
    {
        table->put_RecordCount(count);
        table->get_TestStorage().put_PhysicalRecordCount(count);
    }

    // Stores `bytes` up to the first zero byte, since strlen gives the length; nullptr stores NULL
    // and "" the empty value.
    static void Write(ZBinary& field, uint32_t recId, const char* bytes)
    {
        const smart_ptr<I_Value> value = field.get_Value();
        // The value object is shared by successive reads and writes of the field. Starting from
        // NULL drops what the last one left, and is already the whole job for nullptr.
        value->put_IsNull(true);
        if (bytes)
        {
            // No bytes make a nullable value NULL; the empty value is not NULL.
            static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary))
                ->put_Data(reinterpret_cast<const uint8_t*>(bytes), static_cast<uint32_t>(std::strlen(bytes)));
            value->put_IsNull(false);
        }
        field.WriteValue(recId);
    }

    // Loads the record into the value of the field, replacing what was there.
    static std::string Read(ZBinary& field, uint32_t recId)
    {
        field.ReadValue(recId);
        const smart_ptr<I_Value> value = field.get_Value();
        // The length comes from the value and not from a terminator, so padding or stray bytes in
        // the result would show.
        return value->get_IsNull() ? kNull : std::string(reinterpret_cast<const char*>(value->begin()), value->get_Length());
    }

    // Keeps the created fields alive while tests use the plain references from NewField.
    std::vector<smart_ptr<ZBinary>> fields;
};

// A missing length gives 40 for both types. A length above the limit is cut at creation and not
// refused: 5000 becomes 2044 for VarBinary, 70000 becomes 65535 for Fixed Binary.
TEST_F(ZBinaryTest, MaximumLengthsComeFromMaxLenWithinEachTypesLimit)
{
    const struct
    {
        uint32_t type;
        int64_t maxLen;
        uint32_t expected;
    } cases[] = {
        {kFixedBinary, kNoMaxLen, 40}, {kVarBinary, kNoMaxLen, 40}, {kFixedBinary, 16, 16},
        {kVarBinary, 16, 16},          {kVarBinary, 5000, 2044},    {kFixedBinary, 70000, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " maxLen " + std::to_string(c.maxLen));
        // A fresh table for each case, so that no field of an earlier case is left over.
        Restart();
        ZBinary& field = NewField(c.type, c.maxLen);
        EXPECT_EQ(c.type, field.get_Type());
        EXPECT_EQ(c.expected, field.get_MaxLength());
        // The length in force is published, not the one asked for: 2044 and not 5000.
        EXPECT_EQ(int32_t(c.expected), field.get_Properties()->get_Property(String("maxlen"))->get_Long());
    }

    std::string name;
    // The expression is -2147483648, which differs from kNoMaxLen and is therefore passed on as
    // 0x80000000. This length is refused with an error naming the field, where 5000 was merely
    // cut.
    EXPECT_EQ(0x80511u, ErrorCode([&] { NewField(kVarBinary, -1 - int64_t(0x7FFFFFFF), 0, "Negative"); }, &name));
    EXPECT_EQ("Negative", name);
}

// Changing the length of an existing field is stricter than creating one: 2045 throws here,
// although creation with 5000 silently gives 2044.
TEST_F(ZBinaryTest, VarBinaryLengthsChangeUpTo2044AndKeepTheBytes)
{
    UseVolumes(false);
    ZVarBinary& field = NewVarBinary(kNoMaxLen, 0);
    Records(1);
    Write(field, 1, "kept");
    // Raises the limit from the default 40 while a record is stored; the read below shows that its
    // bytes survive.
    EXPECT_TRUE(field.put_MaxLength(2044));
    EXPECT_EQ(2044u, field.get_MaxLength());
    EXPECT_EQ("kept", Read(field, 1));
    std::string name;
    EXPECT_EQ(0x80511u, ErrorCode([&] { field.put_MaxLength(2045); }, &name));
    EXPECT_EQ("b", name);
    // A refused change leaves the old maximum in force.
    EXPECT_EQ(2044u, field.get_MaxLength());
    // A value of exactly the maximum length must fit, so the limit counts data bytes alone.
    const std::string longest(2044, 'x');
    Write(field, 1, longest.c_str());
    EXPECT_EQ(longest, Read(field, 1));

    ZFixedBinary& fixed = NewFixedBinary(4);
    // 65536 is one more than the Fixed Binary limit of 65535.
    EXPECT_EQ(0x80511u, ErrorCode([&] { fixed.put_MaxLength(65536); }));
    EXPECT_EQ(4u, fixed.get_MaxLength());
}

// An index entry takes 2 + maximum length bytes and at most half an index page.
TEST_F(ZBinaryTest, AFixedBinaryFieldTooLongForAnIndexEntryIsNotIndexed)
{
    UseVolumes(false);
    std::string name;
    // 2 + 2047 = 2049 bytes is one too many for an entry, while 2046 further down gives 2048 and
    // passes.
    EXPECT_EQ(0x80511u, ErrorCode([&] { NewField(kFixedBinary, 2047, kFldIndexed, "Wide"); }, &name));
    EXPECT_EQ("Wide", name);
    // The failed creation must not leave a field of that name in the table.
    EXPECT_FALSE(table->get_Field(String("Wide")));

    // Without an index 3000 bytes are allowed. The limit comes into play when an index is asked
    // for, by put_Indexed or by put_Unique.
    ZFixedBinary& wide = NewFixedBinary(3000);
    EXPECT_EQ(0x80511u, ErrorCode([&] { wide.put_Indexed(true); }));
    EXPECT_EQ(0x80511u, ErrorCode([&] { wide.put_Unique(true); }));
    EXPECT_FALSE(wide.get_Indexed());

    ZBinary& indexed = NewField(kFixedBinary, 2046, kFldIndexed, "Indexed");
    EXPECT_TRUE(indexed.get_Indexed());
    // The limit also holds the other way round: a field that already has an index cannot grow past
    // 2046.
    EXPECT_EQ(0x80511u, ErrorCode([&] { indexed.put_MaxLength(2047); }));
    EXPECT_EQ(2046u, indexed.get_MaxLength());
}

// Three records hold the three states that must stay distinct: bytes, the empty value and NULL.
// Both types must tell the last two apart.
TEST_F(ZBinaryTest, BytesAndNullRoundTripThroughTheStorage)
{
    for (const uint32_t type : {kFixedBinary, kVarBinary})
    {
        SCOPED_TRACE(type);
        Restart();
        ZBinary& field = NewField(type, 8, kFldNullable);
        // Set before the writes, so that records 1 to 3 exist.
        Records(3);
        Write(field, 1, "\x01\x02");
        Write(field, 2, "");
        Write(field, 3, nullptr);
        EXPECT_EQ("\x01\x02", Read(field, 1));
        EXPECT_EQ("", Read(field, 2));
        EXPECT_EQ(kNull, Read(field, 3));
        // NULL and then bytes again in the same record.
        Write(field, 3, "abc");
        EXPECT_EQ("abc", Read(field, 3));
    }
    // A deleted VarBinary record keeps no bytes.
    ZVarBinary& field = NewVarBinary(8, kFldNullable);
    // Uses the table of the last loop pass, which still has its 3 records, so record 1 can be
    // written at once.
    Write(field, 1, "gone");
    field.OnDeleteRecord(1);
    char buffer[8];
    // Asks the file below the field, because ReadValue alone would not show whether bytes were
    // left behind. The result is the number of bytes read.
    EXPECT_EQ(0u, field.get_VarCharFile()->ReadRecord(1, buffer, sizeof(buffer)));
}

// The length lives in the field and in the catalogue. WriteProperties copies it out, and the check
// compares the two and throws when they differ.
TEST_F(ZBinaryTest, TheCatalogueHoldsAndChecksMaxLength)
{
    for (const uint32_t type : {kFixedBinary, kVarBinary})
    {
        SCOPED_TRACE(type);
        Restart();
        ZBinary& field = NewField(type, 12, 0, "Key");
        // The schema finds its entries by this interface of the field, so the same `item` serves
        // for reading and for overwriting the entry.
        const smart_ptr<I_SchemaStorable> item(static_cast<I_SchemaStorable*>(&field));
        field.WriteProperties();
        bool found = false;
        EXPECT_EQ("12", Ascii(table->get_TestSchema().GetProperty(item, kSysItem_MaxLength, &found)));
        // Passes without a throw while both sides say 12.
        field.Check_AllFlags_Presented_In_Schema();
        uint16_t flags = 0;
        smart_ptr<I_PropertyContainer> properties;
        field.CollectProperties(flags, properties);
        ASSERT_TRUE(properties);
        EXPECT_EQ(12, properties->get_Property(String("maxlen"))->get_Long());

        // Makes the catalogue disagree with the field, 13 against 12. The error must name both the
        // field and the attribute.
        table->get_TestSchema().SetProperty(item, kSysItem_MaxLength, 13);
        std::string name;
        std::string attribute;
        EXPECT_EQ(0x8050Fu, ErrorCode([&] { field.Check_AllFlags_Presented_In_Schema(); }, &name, &attribute));
        EXPECT_EQ("Key", name);
        EXPECT_EQ("MaxLength", attribute);
    }
}

// Works on the column file directly: the length is forced to a chosen size and the field is then
// asked to upgrade or to diagnose it.
class FixedBinaryFileTest : public ZBinaryTest
{
protected:
    // A field of maximum length 10 (slots of 12 bytes) over 3 records, its column
    // `length` bytes long.
    ZFixedBinary& ColumnOf(uint64_t length)
    {
        ZFixedBinary& field = NewFixedBinary(10);
        Records(3);
        // Comes last, so that creating the storage or setting the counts cannot alter the forced
        // length.
        Column(field).put_Length(length, true);
        return field;
    }

    static I_LogicalFile& Column(ZFixedBinary& field) { return *field.get_Storage()->get_File(); }
};

// Three slots of 12 bytes make 36. Only 38, which is 36 + 2, is cut; 40 is too long by another
// amount and 2 is too short, so both stay as they are.
TEST_F(FixedBinaryFileTest, TheUpgradeCutsOnlyAFileTwoBytesTooLong)
{
    const struct
    {
        uint64_t length;
        uint64_t after;
    } cases[] = {{38, 36}, {36, 36}, {40, 40}, {2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        Restart();
        ZFixedBinary& field = ColumnOf(c.length);
        field.Convert_24_25();
        EXPECT_EQ(c.after, Column(field).get_Length());
    }
}

TEST_F(FixedBinaryFileTest, DiagnosisReportsALengthOfPartSlotsAndDamagedSlots)
{
    // 36 bytes are exactly 3 slots, the state that must pass.
    ZFixedBinary& field = ColumnOf(36);
    const smart_ptr<test::RecordingTextStream> report(new test::RecordingTextStream());
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(report), kVerbose_High)) << report->get_Text();
    EXPECT_NE(std::string::npos, report->get_Text().find("==========> Field: Fixed , type Fixed Binary\n"))
        << report->get_Text();

    // One byte more than 3 slots: the report gives the length found and the length expected.
    Column(field).put_Length(37, true);
    // Cleared between runs, so that a match below can come only from the latest diagnosis.
    report->Clear();
    EXPECT_FALSE(field.Diagnose(smart_ptr<I_OStream>(report), kVerbose_High));
    EXPECT_NE(std::string::npos, report->get_Text().find("The file length is 37. Must be 36\n")) << report->get_Text();

    // Record 2 claims 11 bytes: reported, and record 3 is still read.
    Column(field).put_Length(36, true);
    const uint16_t eleven = 11;
    // Slots take 12 bytes, so record 2 starts at byte 12, with its 2-byte count first. 11 exceeds
    // the maximum of 10.
    Column(field).put_Pos(12);
    Column(field).Write(reinterpret_cast<const char*>(&eleven), 2);
    report->Clear();
    EXPECT_FALSE(field.Diagnose(smart_ptr<I_OStream>(report), kVerbose_High));
    EXPECT_NE(std::string::npos, report->get_Text().find(" Must be 10.\n")) << report->get_Text();
    // The file is 36 bytes again, so the damaged count must be the only complaint.
    EXPECT_EQ(std::string::npos, report->get_Text().find("The file length")) << report->get_Text();
}

// Format 2.4 VarBinary columns: slots of maximum length + 2 bytes from byte 0.
class VarBinaryUpgradeTest : public ZBinaryTest
{
protected:
    // A field of maximum length 4 whose column holds exactly `bytes`.
    ZVarBinary& OldField(const std::string& bytes, bool bigEndian)
    {
        // Comes before the field is created, since the byte order of the volume decides how the
        // upgrade reads the counts.
        UseVolumes(bigEndian);
        ZVarBinary& field = NewVarBinary(4, 0);
        VarCharStorage& storage = dynamic_cast<VarCharStorage&>(*field.get_Storage());
        // The file beneath the paged file. It is fetched while the storage is open and kept by the
        // smart pointer across Close.
        const smart_ptr<I_File> raw = storage.get_File()->get_FileStorage();
        // The storage is closed while the bytes change underneath it and opened again afterwards,
        // so that it starts from the new content.
        storage.Close();
        raw->Open();
        // Removes what Create wrote; otherwise its remains would follow a shorter `bytes`.
        raw->put_Length(0, true);
        if (!bytes.empty())
            raw->Write(bytes.data(), uint64_t(0), static_cast<uint32_t>(bytes.size()));
        // Flushed before the storage opens, so that the bytes are in the file when it looks.
        raw->Flush();
        storage.Open();
        return field;
    }

    // A slot: the count in the volume's order, then the data padded to 4 bytes.
    static std::string Slot(uint16_t count, const std::string& data, bool bigEndian = false)
    {
        // Swaps the two bytes: 3, or 0x0003, becomes 0x0300, which a little-endian machine stores
        // as 00 03.
        const uint16_t stored = bigEndian ? static_cast<uint16_t>(count >> 8 | count << 8) : count;
        std::string slot(reinterpret_cast<const char*>(&stored), 2);
        // `data` must hold at most 4 bytes, because the unsigned difference would wrap for more.
        // `count` need not match the data, which is how damaged slots are made.
        return slot + data + std::string(4 - data.size(), '\0');
    }

    // Lists the stored records from 1 to the last number in the file. Inside this class it hides
    // Records(uint32_t) of the base class.
    static std::vector<std::string> Records(ZVarBinary& field)
    {
        VarCharFile& file = *field.get_VarCharFile();
        std::vector<std::string> records;
        const uint32_t pages = file.get_LogicalPageCount();
        // The comma operator first moves to the last page and then takes the last record number
        // from it. A file without pages has no current page to ask, hence the test for 0.
        const uint32_t count = pages == 0 ? 0 : (file.GoToLogicalPage(pages), file.get_VarCharPage()->get_LastRecID());
        for (uint32_t id = 1; id <= count; ++id)
        {
            char buffer[16];
            // The string constructor gets the address of the buffer and copies from it only after
            // ReadRecord has filled it.
            records.push_back(std::string(buffer, file.ReadRecord(id, buffer, sizeof(buffer))));
        }
        return records;
    }
};

// A slot takes 2 + 4 = 6 bytes. A tail of 2 bytes has a count but no data and gives no record.
// Four bytes of the slot for "wxyz" leave the count and "wx", so "wx" is kept. The count 0xFFFF
// exceeds 4 and gives an empty record, which keeps "c" at number 3.
TEST_F(VarBinaryUpgradeTest, SlotsBecomeRecords)
{
    const struct
    {
        const char* name;
        std::string file;
        bool bigEndian;
        std::vector<std::string> records;
    } cases[] = {
        {"empty file", "", false, {}},
        {"two bytes", Slot(2, "").substr(0, 2), false, {}},
        {"full slots", Slot(2, "ab") + Slot(0, "") + Slot(4, "wxyz"), false, {"ab", "", "wxyz"}},
        {"a 2-byte tail", Slot(1, "a") + Slot(3, "bcd") + std::string("\x05\x00", 2), false, {"a", "bcd"}},
        {"the other byte order", Slot(3, "abc", true) + Slot(1, "d", true), true, {"abc", "d"}},
        {"a last slot cut short", Slot(1, "a") + Slot(4, "wxyz").substr(0, 4), false, {"a", "wx"}},
        {"a damaged slot", Slot(2, "ab") + Slot(0xFFFF, "") + Slot(1, "c"), false, {"ab", "", "c"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        ZVarBinary& field = OldField(c.file, c.bigEndian);
        // Kept for comparison only: the upgrade gives the field another file object, so this
        // pointer must not be dereferenced afterwards.
        VarCharFile* before = field.get_VarCharFile();
        field.Convert_24_25();
        EXPECT_NE(before, field.get_VarCharFile());
        EXPECT_EQ(c.records, Records(field));
    }
}

} // namespace
} // namespace qmx
