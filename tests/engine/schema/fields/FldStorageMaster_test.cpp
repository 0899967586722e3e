// Storage masters over real volumes: the slot layouts and their byte order, null
// bits, the Fixed Binary length check, the String slot's zeroed tail and the type
// table of the factories.
#include "engine/schema/fields/FldStorageMaster.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/values/Value_string.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/StorageTestField.h"

namespace qmx
{
namespace
{

using test::Hex;
using test::StorageTestField;

// Type codes as the value factory and CreateStorageMaster take them; the type table in the last
// test uses the same numbering.
constexpr uint32_t kLong = 8;
constexpr uint32_t kDouble = 13;
constexpr uint32_t kString = 19;
constexpr uint32_t kFixedBinary = 21;

// Drives a storage master directly through a StorageTestField and then looks at the raw bytes of
// the column and null-bit files, so a layout error cannot hide behind a matching error in the read
// path. A test calls MakeField first; Column and NullBytes read the files it created.
class FldStorageMasterTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { field = nullptr; }

    // A field over `value` whose files lie in a new volume of that byte order,
    // created for `records` record slots.
    void MakeField(const smart_ptr<I_Value>& value, uint16_t flags, bool bigEndian, uint32_t records)
    {
        // One volume serves for data, index and temporary files. It has to be in place, and the
        // record count set, before Create makes the files, because Create sizes them for that many
        // slots.
        const smart_ptr<I_Volume> volume = AddVolume(bigEndian ? "big.dat" : "little.dat", bigEndian);
        table->get_TestStorage().UseVolumes(volume, volume, volume);
        table->get_TestStorage().put_PhysicalRecordCount(records);
        field = smart_ptr<StorageTestField>(new StorageTestField(*table, value, flags));
        field->Storage().Create();
    }

    // `position` is a byte offset in the column, not a record number. Record r starts at (r - 1) *
    // slot size, so record 3 of a Long column is at byte 8.
    std::string Column(uint64_t position, uint32_t count) const
    {
        std::string bytes(count, '\0');
        field->Storage().get_File()->Read(&bytes[0], position, count);
        return bytes;
    }

    // The null-bit file's bytes, as hex.
    std::string NullBytes() const
    {
        // Takes the whole file. Record r is bit r - 1, counted from the lowest bit of the first
        // byte, so "06" means that records 2 and 3 are NULL.
        FileOfBits& nulls = *field->Storage().get_NullFile();
        std::string bytes(static_cast<size_t>(nulls.get_Length()), '\0');
        nulls.Read(&bytes[0], 0, static_cast<uint32_t>(bytes.size()));
        return Hex(bytes);
    }

    smart_ptr<StorageTestField> field;
};

// Strings have a factory of their own that takes the length in characters. For other types a
// length of 0 means that the type has a fixed size, and null is passed instead of a pointer to it.
smart_ptr<I_Value> NewValue(uint32_t type, uint16_t flags = 0, uint32_t length = 0)
{
    const int32_t chars = static_cast<int32_t>(length);
    if (type == kString)
        return smart_ptr<I_Value>(internal::CreateValue_String(flags, chars, nullptr));
    return smart_ptr<I_Value>(internal::CreateValue(type, flags, length ? &length : nullptr));
}

// One layout to check. `length` counts characters for a String and bytes for a Fixed Binary, and
// is 0 for numbers. `offset` is (recId - 1) * slot size; `little` and `big` are the slot's bytes
// as hex on a plain and on a swapped volume.
struct SlotCase
{
    const char* what;
    uint32_t type;
    uint32_t length;
    uint32_t recId;
    uint64_t offset;
    const char* little;
    const char* big;
};

TEST_F(FldStorageMasterTest, SlotsLieAtFixedOffsetsAndOnlyNumbersFollowTheVolumeByteOrder)
{
    // Slot sizes are 4 for a Long, 8 for a Double, 3 * 2 = 6 for the String and 2 + 10 = 12 for
    // the Fixed Binary, whose first two bytes hold the length. The String's characters and that
    // length prefix keep the low byte first on both volumes, so their two columns are equal.
    const SlotCase cases[] = {
        {"Long", kLong, 0, 3, 8, "04 03 02 01", "01 02 03 04"},
        {"Double", kDouble, 0, 2, 8, "00 00 00 00 00 00 F0 3F", "3F F0 00 00 00 00 00 00"},
        {"String", kString, 3, 2, 6, "61 00 E9 00 00 00", "61 00 E9 00 00 00"},
        {"Fixed Binary", kFixedBinary, 10, 1, 0, "03 00 61 62 63 00 00 00 00 00 00 00",
         "03 00 61 62 63 00 00 00 00 00 00 00"},
    };
    for (const SlotCase& c : cases)
    {
        for (const bool big : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (big ? " on a swapped volume" : ""));
            const smart_ptr<I_Value> value = NewValue(c.type, 0, c.length);
            MakeField(value, 0, big, 3);
            // Without this check a volume that ignored the requested byte order would make the
            // swapped half of the test meaningless.
            ASSERT_EQ(big, field->Storage().get_File()->get_NeedByteSwap());
            switch (c.type)
            {
            case kLong:
                value->put_Long(0x01020304);
                break;
            case kDouble:
                value->put_Double(1.0);
                break;
            case kString:
                value->put_String(String(u"a\u00E9"));
                break;
            default:
                value->put_String("abc", "abc" + 3);
                break;
            }
            // The value's storage size is also the slot width, and WriteValue returns that number
            // of bytes even when the text is shorter than the slot.
            const uint32_t w = value->get_StorageSize();
            EXPECT_EQ(w, field->Master()->WriteValue(c.recId, value));
            EXPECT_EQ(big ? c.big : c.little, Hex(Column(c.offset, w)));

            const smart_ptr<I_Value> back = value->Clone(false);
            field->Master()->ReadValue(c.recId, back);
            EXPECT_EQ(0, back->Compare(*value, static_cast<COMPARE_TYPE>(0)));
            // The length is checked on its own: the String comes back with 2 characters and the
            // Fixed Binary with 3 bytes, not with the full width of their slots.
            EXPECT_EQ(value->get_Length(), back->get_Length());
            // Starts over by hand so that the next round gets new volumes and a new field. The
            // framework's own TearDown then matches the last SetUp.
            TearDown();
            SetUp();
        }
    }
}

TEST_F(FldStorageMasterTest, AStringSlotKeepsNoBytesPastItsText)
{
    const smart_ptr<I_Value> value = NewValue(kString, 0, 3);
    MakeField(value, 0, false, 1);
    value->put_String(String(u"abc"));
    // "a" with the rest of the buffer still holding "c" of the text before.
    value->begin()[2] = 0;
    value->begin()[3] = 0;
    // The buffer was edited directly, so the value still believes it has three characters.
    // LocateEnd finds the new end at the zero unit and sets the length to 1, while the "c" in the
    // third place stays in memory.
    static_cast<Value_string&>(*value).LocateEnd();
    ASSERT_EQ(1u, value->get_Length());
    field->Master()->WriteValue(1, value);
    // Copying the buffer as it is would store 61 00 00 00 63 00. The write has to clear what
    // follows the text.
    EXPECT_EQ("61 00 00 00 00 00", Hex(Column(0, 6)));
}

TEST_F(FldStorageMasterTest, NullBitsMarkNullRecordsAndAnythingPastTheFileIsNotNull)
{
    const smart_ptr<I_Value> value = NewValue(kLong, kFldNullable);
    MakeField(value, kFldNullable, false, 3);
    const smart_ptr<FileOfBits> nulls = field->Storage().get_NullFile();
    ASSERT_TRUE(nulls);
    // The records of a new nullable field start out NULL: three records set bits 0 to 2, which is
    // 07.
    ASSERT_EQ("07", NullBytes());

    // Writing NULL sets the bit and still stores the value's 4 bytes.
    value->put_Long(0x11223344);
    // The order matters: putting a number makes the value not NULL, as the put_Long(5) below
    // relies on, so the NULL mark has to come last.
    value->put_IsNull(true);
    EXPECT_EQ(4u, field->Master()->WriteValue(2, value));
    const std::string stored(reinterpret_cast<const char*>(value->begin()), 4);
    EXPECT_EQ(Hex(stored), Hex(Column(4, 4)));
    value->put_Long(5);
    field->Master()->WriteValue(1, value);
    // Record 1 cleared bit 0, so 07 became 06. Record 2 was written as NULL and record 3 was not
    // touched.
    EXPECT_EQ("06", NullBytes());

    const smart_ptr<I_Value> back = value->Clone(false);
    EXPECT_EQ(4u, field->Master()->ReadValue(2, back));
    EXPECT_TRUE(back->get_IsNull());
    field->Master()->ReadValue(1, back);
    EXPECT_FALSE(back->get_IsNull());
    EXPECT_EQ(5, back->get_Long());

    // Record 9 lies past the 1-byte null file: not NULL, its slot is read.
    const int32_t nine = 9;
    // Byte 32 is (9 - 1) * 4, the slot of record 9. The column was created with 12 bytes, so this
    // write puts the slot past its old end while the null-bit file keeps its single byte.
    field->Storage().get_File()->Write(reinterpret_cast<const char*>(&nine), 32, 4);
    field->Master()->ReadValue(9, back);
    EXPECT_FALSE(back->get_IsNull());
    EXPECT_EQ(9, back->get_Long());

    const smart_ptr<BitSet> found = field->Master()->FindNulls();
    ASSERT_TRUE(found);
    // The set is bounded by the 3 records, not by the 8 bits that the null file's byte has room
    // for.
    EXPECT_EQ(3u, found->get_MaxValue());
    EXPECT_FALSE(found->Include(1));
    EXPECT_TRUE(found->Include(2));
    EXPECT_TRUE(found->Include(3));
}

TEST_F(FldStorageMasterTest, AFixedBinaryLengthPastTheSlotIsRefusedWithTheFieldRecordAndLength)
{
    const smart_ptr<I_Value> value = NewValue(kFixedBinary, 0, 10);
    MakeField(value, 0, false, 2);
    ASSERT_EQ(12u, value->get_StorageSize());
    // The slot has room for 10 bytes, so 10 is the largest length accepted and 11 the smallest
    // refused; 0xFFFF is the largest the two-byte prefix can hold.
    const struct
    {
        uint16_t length;
        bool refused;
    } cases[] = {{10, false}, {11, true}, {0xFFFF, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        // Overwrites just the length prefix of record 2, whose slot starts at byte 12 because each
        // slot takes 2 + 10 bytes.
        field->Storage().get_File()->Write(reinterpret_cast<const char*>(&c.length), 12, 2);
        const smart_ptr<I_Value> back = value->Clone(false);
        try
        {
            field->Master()->ReadValue(2, back);
            // Reached only when nothing was thrown, so a length that should have been refused
            // fails here, and one refused without cause fails in the handler.
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(c.length, back->get_Length());
        }
        catch (const xInternalError& e)
        {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(0x9952Cu, e.get_ErrorCode());
            // The parameters are the field's name, the record number and the length found, in that
            // order.
            EXPECT_EQ("f", test::Utf8(e.get_Param(1)));
            EXPECT_EQ("2", test::Utf8(e.get_Param(2)));
            EXPECT_EQ(std::to_string(c.length), test::Utf8(e.get_Param(3)));
        }
    }
}

TEST_F(FldStorageMasterTest, TheFactoriesFollowTheTypeTable)
{
    // kNone means that the factory gives no master, kPlain one that ignores null bits, kNulls one
    // that answers FindNulls, and kMethod one for computed values.
    enum EMaster
    {
        kNone,
        kPlain,
        kNulls,
        kMethod
    };
    // Nullability does not always lead to kNulls. Types 23, 24 and 25 get a plain master although
    // nullable, type 31 has a master only when it is not nullable, and type 28 has one only as a
    // method.
    const struct
    {
        uint32_t type;
        bool nullable;
        bool method;
        EMaster expected;
    } cases[] = {
        {0, false, false, kNone},   {1, true, false, kNone},     {2, true, false, kNulls},  {8, false, false, kPlain},
        {13, true, false, kNulls},  {14, false, false, kNone},   {15, false, true, kNone},  {18, true, false, kNulls},
        {19, true, false, kNulls},  {21, false, false, kPlain},  {23, true, false, kPlain}, {24, true, false, kPlain},
        {25, true, false, kPlain},  {23, false, true, kNone},    {24, false, true, kMethod}, {25, false, true, kNone},
        {26, false, false, kNone},  {28, false, false, kNone},   {28, false, true, kMethod}, {29, false, true, kMethod},
        {30, true, false, kNulls},  {30, false, true, kNone},    {31, false, false, kPlain}, {31, true, false, kNone},
        {31, false, true, kNone},   {32, false, false, kNone},
    };
    // One nullable Long field lends its storage to every master made below. Since its null-bit
    // file exists, a FindNulls that returns nothing is due to the kind of master and not to a
    // missing file.
    const smart_ptr<I_Value> value = NewValue(kLong, kFldNullable);
    MakeField(value, kFldNullable, false, 2);
    value->put_Long(0x01020304);
    value->put_IsNull(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.nullable ? " nullable" : "")
                                        << (c.method ? " method" : ""));
        const smart_ptr<I_FldStorageMaster> master(
            CreateStorageMaster(c.type, c.nullable, c.method, smart_ptr<FldStorage>(&field->Storage())));
        // HasStorageMaster has to agree with the factory on each row, since a caller can ask it
        // without making a master.
        EXPECT_EQ(c.expected != kNone, HasStorageMaster(c.type, c.nullable, c.method));
        if (c.expected == kNone)
        {
            EXPECT_FALSE(master);
            continue;
        }
        ASSERT_TRUE(master);
        EXPECT_EQ(c.expected == kNulls, bool(master->FindNulls()));
        if (c.expected != kMethod)
            continue;
        // A computed value is never stored: the files keep their bytes.
        const std::string before = Column(0, 8);
        // The write reports the usual 4 bytes although it stores none, so callers cannot tell from
        // the result that the value was dropped.
        EXPECT_EQ(4u, master->WriteValue(1, value));
        EXPECT_EQ(Hex(before), Hex(Column(0, 8)));
        EXPECT_EQ("03", NullBytes());
    }
}

} // namespace
} // namespace qmx
